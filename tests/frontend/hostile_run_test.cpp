// The built program on hostile pages and command lines: sizes that would
// overflow the rasterizer, output names that lead back to the input or to
// special files, configuration planted in the temporary folder, and output
// failures that must be reported, not passed over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_test_support.h"
#include "run_test_pdf.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProgramResult {
  int exitCode = -1000;  // as the shell sees it (-1 is 255); -1000 when killed
  int signal = 0;
  std::string err;
};

// Runs the built program with args; env holds "NAME=value" words added to
// the environment; the standard output goes to stdoutPath; it runs in
// workingFolder when one is given.
ProgramResult runProgram(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {},
                         const std::string& stdoutPath = "/dev/null",
                         const std::string& workingFolder = "") {
  const char* dir = std::getenv("TAVREL_BINARY_DIR");
  std::string program = std::string(dir ? dir : ".") + "/tavrel";
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char errName[] = "/tmp/tavrel-hostile-err-XXXXXX";
  const int errFd = mkstemp(errName);
  ProgramResult result;
  if (errFd < 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!freopen(stdoutPath.c_str(), "w", stdout)) _exit(127);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
    dup2(errFd, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(errFd);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.err = readFile(errName);
  unlink(errName);
  return result;
}

class HostileRunTest : public PdfFolderTest {};

// A page whose width in pixels times the 4 subpixels of anti-aliasing does
// not fit in int ends as a failed allocation (-1), not in a wild read, and
// without allocating the page first.
TEST_F(HostileRunTest, PagesTooWideForTheRasterizerEndAsAllocationFailures) {
  const std::string letter = pdf("a.pdf", letterPages(1));
  TestPage thin;
  thin.mediaBox = "0 0 260000000 0.4";
  thin.content = "0 g 0 0 100 0.4 re f";
  const std::string wide = pdf("wide.pdf", {thin});
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"-w beyond the rasterizer", {"-gray", "-w", "540000000", "-h", "1", letter,
                                    folder.at("o.pnm")}},
      {"page 260,000,000 pt wide", {wide, folder.at("o.png")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult r = runProgram(c.args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, "Page 1: out of memory; the run stops here.\n");
    EXPECT_EQ(folder.files().size(), 2u);
  }
}

// A page whose bitmap would pass the page memory ceiling is refused with a
// message; the other pages are converted and the run ends with 1.
TEST_F(HostileRunTest, PageBeyondTheMemoryCeilingIsRefused) {
  std::vector<TestPage> pages = letterPages(2);
  pages[0].mediaBox = "0 0 1000000 1000000";  // 77 GB at 10 dpi
  const std::string input = pdf("a.pdf", pages);
  const ProgramResult r = runProgram({"-r", "10", input, folder.at("b.png")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "Page 1: its bitmap needs more than the 4096 MB allowed per page; the page is "
            "skipped.\n");
  EXPECT_EQ(folder.files(), (std::vector<std::string>{"a.pdf", "b0002.png"}));
}

// A stroke whose outline would pass the path's point limit (7,000 curves
// flattened with flatness 0, joined with miters) spends the page's work
// budget: the page is written as drawn so far, the next page is converted
// and the run ends with 1, not as out of memory.
TEST_F(HostileRunTest, StrokeOutlinesBeyondThePathLimitSpendThePageBudget) {
  std::vector<TestPage> pages = letterPages(2);
  pages[0].content = "0 i 0 0 m";
  for (int i = 0; i < 7000; ++i) pages[0].content += " 600 800 0 800 600 0 c 0 0 l";
  pages[0].content += " S";
  const std::string input = pdf("a.pdf", pages);
  const ProgramResult r = runProgram({"-r", "36", input, folder.at("b.pnm")});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Page 1: the page's work limit (4000 million units) is spent; drawing stopped there.\n");
  EXPECT_EQ(folder.files(), (std::vector<std::string>{"a.pdf", "b0001.pnm", "b0002.pnm"}));
}

// The configuration is looked for at $HOME/rc and beside the program, never
// under the temporary folder that any local user can write to.
TEST_F(HostileRunTest, ConfigurationIsNeverReadFromTheTempFolder) {
  const std::string input = pdf("a.pdf", letterPages(1));
  const std::string home = folder.at("home");  // does not exist
  const std::string tmp = folder.at("tmp");
  const std::string planted = tmp + home + "/rc";
  ASSERT_EQ(std::system(("mkdir -p '" + tmp + home + "'").c_str()), 0);
  writeFile(planted, "printCommands yes\n");
  const std::string out = folder.at("stdout");
  const ProgramResult r =
      runProgram({"-r", "10", input, folder.at("b.png")}, {"HOME=" + home, "TMPDIR=" + tmp}, out);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(readFile(out), "");
}

// An output path that is the input file under any name (the same name, a
// symbolic or hard link, a numbered page's name) is refused before anything
// is written: the PDF stays as it was and the run ends with 1.
TEST_F(HostileRunTest, OutputThatIsTheInputIsRefusedBeforeAnythingIsWritten) {
  const std::string onePage = buildTestPdf(letterPages(1));
  const std::string threePages = buildTestPdf(letterPages(3));
  struct Case {
    const char* name;
    std::string inputName;
    const std::string* bytes;
    std::vector<std::string> options;
    std::string outputName;
    enum { Same, SymbolicLink, HardLink } link;
  };
  const Case cases[] = {
      {"PDF with an image name", "b.png", &onePage, {}, "b.png", Case::Same},
      {"multipage TIFF over the input", "c.tif", &threePages, {"-multipage"}, "c.tif", Case::Same},
      {"symbolic link to the input", "a.pdf", &onePage, {}, "l.png", Case::SymbolicLink},
      {"hard link to the input", "a.pdf", &onePage, {}, "h.png", Case::HardLink},
      {"numbered page name", "b0002.png", &threePages, {}, "b.png", Case::Same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string input = dir.at(c.inputName);
    writeFile(input, *c.bytes);
    const std::string output = dir.at(c.outputName);
    if (c.link == Case::SymbolicLink) {
      ASSERT_EQ(symlink(input.c_str(), output.c_str()), 0);
    }
    if (c.link == Case::HardLink) {
      ASSERT_EQ(link(input.c_str(), output.c_str()), 0);
    }
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-r", "10", input, output});
    const ProgramResult r = runProgram(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(input), *c.bytes);
    EXPECT_EQ(dir.files().size(), c.link == Case::Same ? 1u : 2u);
  }
}

// Only a regular file at the output name is removed first: a device node
// there stays (writing to a full device is then reported).
TEST_F(HostileRunTest, OnlyRegularFilesAreRemovedAtTheOutputName) {
  const std::string input = pdf("a.pdf", letterPages(1));
  const std::string node = folder.at("o.png");
  struct stat full;
  ASSERT_EQ(stat("/dev/full", &full), 0);
  if (mknod(node.c_str(), S_IFCHR | 0666, full.st_rdev) != 0) {
    GTEST_SKIP() << "mknod needs privileges: " << std::strerror(errno);
  }
  const ProgramResult r = runProgram({"-r", "10", input, node});
  struct stat st;
  ASSERT_EQ(lstat(node.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Page 1: cannot write '" + node + "': " + std::strerror(ENOSPC) + "\n");
}

// A page whose file cannot be written is reported with its path and reason
// and the run ends with 1; the other pages are still converted.
TEST_F(HostileRunTest, PagesThatCannotBeWrittenAreReported) {
  const std::string input = pdf("a.pdf", letterPages(1));
  const std::string tooWide = "Page 1: cannot write '%s': the image does not fit this file "
                              "format or could not be encoded\n";
  const std::string noFormat =
      "Page 1: cannot write '%s': no image format is written for this file extension\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string output;
    std::string message;  // %s stands for the output path
  };
  const Case cases[] = {
      {"missing folder", {}, "missing/o.png",
       std::string("Page 1: cannot write '%s': ") + std::strerror(ENOENT) + "\n"},
      {"name too long", {}, std::string(300, 'n') + ".png",
       std::string("Page 1: cannot write '%s': ") + std::strerror(ENAMETOOLONG) + "\n"},
      {"banner lists .pbm", {}, "o.pbm", noFormat},
      {"banner lists .ras", {}, "o.ras", noFormat},
      {"unknown extension", {}, "o.xyz", noFormat},
      {"TGA too wide", {"-gray", "-w", "70000", "-h", "1"}, "o.tga", tooWide},
      {"PCX too wide", {"-gray", "-w", "70000", "-h", "1"}, "o.pcx", tooWide},
      {"GIF too wide", {"-gray", "-w", "70000", "-h", "1"}, "o.gif", tooWide},
      {"JPEG too wide", {"-gray", "-w", "70000", "-h", "1"}, "o.jpg", tooWide},
      {"fax resample refused", {"-gray", "-w", "1", "-h", "10000", "-compress", "88881"}, "o.tif",
       "Page 1: cannot write '%s': the image could not be resampled to the fax width\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = folder.at(c.output);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {input, output});
    const ProgramResult r = runProgram(args);
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, output);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(folder.files(), std::vector<std::string>{"a.pdf"});
  }

  // A multipage TIFF that cannot be created ends the run before rendering.
  const std::string lost = folder.at("missing/m.tif");
  const ProgramResult multipage = runProgram({"-multipage", input, lost});
  EXPECT_EQ(multipage.exitCode, 1);
  EXPECT_EQ(multipage.err, "Cannot write '" + lost + "': " + std::strerror(ENOENT) + "\n");

  // Page 2 is too wide for TGA at 10 dpi; pages 1 and 3 are written.
  TestPage wide;
  wide.mediaBox = "0 0 500000 72";
  const std::string mixed = pdf("m.pdf", {letterPages(1)[0], wide, letterPages(1)[0]});
  const ProgramResult r = runProgram({"-r", "10", mixed, folder.at("m.tga")});
  EXPECT_EQ(r.exitCode, 1);
  std::string expected = tooWide;
  expected.replace(expected.find("Page 1"), 6, "Page 2");
  expected.replace(expected.find("%s"), 2, folder.at("m0002.tga"));
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(folder.files(), (std::vector<std::string>{"a.pdf", "m.pdf", "m0001.tga", "m0003.tga"}));
}

// An empty output name writes nothing (not "./.tif") and says so.
TEST_F(HostileRunTest, EmptyOutputNameWritesNothing) {
  const std::string input = pdf("a.pdf", letterPages(1));
  const ProgramResult r = runProgram({"-r", "10", input, ""}, {}, "/dev/null", folder.at(""));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Output name '' names no file; nothing was written.\n");
  EXPECT_EQ(folder.files(), std::vector<std::string>{"a.pdf"});
}

// AES-256 passwords may be 127 bytes long; both options take them whole.
TEST_F(HostileRunTest, LongAes256PasswordsOpenTheFile) {
  const std::string input =
      std::string(TAVREL_TEST_DATA_DIR) + "/pdf/encrypted/aes256-long-passwords.pdf";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int exitCode;
  };
  const Case cases[] = {
      {"user password of 100 bytes", {"-upw", std::string(100, 'u')}, 0},
      {"owner password of 127 bytes", {"-opw", std::string(127, 'o')}, 0},
      {"user password cut to 32 bytes", {"-upw", std::string(32, 'u')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = folder.at("p.png");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-r", "10", "-l", "1", input, output});
    EXPECT_EQ(runProgram(args).exitCode, c.exitCode);
    EXPECT_EQ(access(output.c_str(), F_OK) == 0, c.exitCode == 0);
    unlink(output.c_str());
  }
}

}  // namespace
