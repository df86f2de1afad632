// Runs the built tavrel program in an empty folder and checks its exit code,
// both output streams and that a rejected command line touches no file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "usage_text.h"

namespace {

// Reads TAVREL_BINARY_DIR from the environment; when it is unset the path falls back to ./tavrel,
// resolved against the test process's own working folder.
std::string programPath() {
  const char* dir = std::getenv("TAVREL_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/tavrel";
}

// Returns the whole file as raw bytes; a file that cannot be opened reads as an empty string, so
// an absent stream file compares equal to "".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Collects entry names in readdir order, unsorted, without "." and ".."; a missing or unreadable
// folder gives an empty list.
std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// exitCode stays -1 when mkdtemp fails or when the child ends by a signal instead of a normal
// exit.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> filesLeft;  // in the working folder afterwards
};

// Runs the program with args in a fresh empty working folder; the streams go
// to files outside that folder.
Result runProgram(const std::vector<std::string>& args) {
  Result result;
  // mkdtemp rewrites the six X characters in this writable buffer; on failure the default Result,
  // with exit code -1, comes back.
  char base[] = "/tmp/tavrel-prog-XXXXXX";
  if (!mkdtemp(base)) return result;
  // The stream files sit beside work, not inside it, so they never show up in filesLeft.
  std::string work = std::string(base) + "/work";
  std::string outPath = std::string(base) + "/stdout";
  std::string errPath = std::string(base) + "/stderr";
  mkdir(work.c_str(), 0700);
  std::string program = programPath();

  // argv holds pointers into the strings of words, so words must stay alive and unchanged until
  // execv.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  // Child side: 127 marks a failure to open a stream file, to enter work or to exec, which is
  // distinct from the 99 and 1 the tests expect.
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(127);
    // Descriptors 1 and 2 are replaced before exec, so the program writes its stdout and stderr
    // straight into the two files.
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  // The listing is taken before cleanup, so it records exactly what the program left in its
  // working folder.
  result.filesLeft = listFolder(work);
  for (const std::string& name : result.filesLeft) unlink((work + "/" + name).c_str());
  rmdir(work.c_str());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  rmdir(base);
  return result;
}

// Both -mono and -gray together, a single file name, the two help flags and an unknown option must
// all give exit 99, the banner on stdout, the listing on stderr and an untouched folder.
TEST(TavrelProgramTest, RejectedCommandLinesPrintUsageAndExit99) {
  const std::vector<std::vector<std::string>> cases = {
      {"-mono", "-gray", "a.pdf", "b.tif"},
      {"a.pdf"},
      {"-?", "a.pdf", "b.png"},
      {"-h", "a.pdf", "b.png"},
      {"-foo", "a.pdf", "b.png"},
  };
  for (const auto& args : cases) {
    std::string trace;
    for (const std::string& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    Result r = runProgram(args);
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.out, kUsageBanner);
    EXPECT_EQ(r.err, kUsageListing);
    EXPECT_TRUE(r.filesLeft.empty());
  }
}

// A missing input is a run error, not a usage error: exit 1 with nothing on stdout and no file
// created; stderr is left unchecked.
TEST(TavrelProgramTest, MissingInputEndsWithExitCode1) {
  Result r = runProgram({"missing.pdf", "out.png"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.filesLeft.empty());
}

}  // namespace
