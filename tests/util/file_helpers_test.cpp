/*
 * Tests the file helpers: the home folder, taking the directory part of a path, joining paths,
 * creating temporary files, and readLine. ScopedEnv changes one environment variable and restores
 * it when the scope ends, so later tests see the original HOME and TMPDIR. kLineCases is run
 * against both an ordinary file and an in-memory embedded resource, so the two read paths must
 * split lines the same way.
 */
#include "util/file_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "embedded_fixture.h"
#include "util/resource_file.h"

namespace {

std::string bytes(const ByteString& s) { return std::string(s.chars(), s.length()); }

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  // The old value is saved before setenv or unsetenv can change it. A null value unsets the
  // variable instead of setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into old_, because the pointer getenv returns may be overwritten by
    // the setenv that follows.
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // If the variable did not exist before, it is removed rather than left set to the test value.
  ~ScopedEnv() {
    if (hadOld_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name passed in must outlive the ScopedEnv.
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

TEST(FileHelpersTest, HomeDirectoryFallsBackToDot) {
  {
    // The inner scope restores HOME before the unset case below, so the two checks do not affect
    // each other.
    ScopedEnv env("HOME", "/home/someone");
    EXPECT_EQ(bytes(homeDirectory()), "/home/someone");
  }
  ScopedEnv env("HOME", nullptr);
  EXPECT_EQ(bytes(homeDirectory()), ".");
}

TEST(FileHelpersTest, DirectoryPart) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Backslash, slash and colon all act as separators. A slash or backslash is dropped from the
  // result, while a colon is kept. A lone leading "/" therefore leaves "", and a name with no
  // separator gives "".
  const Case cases[] = {
      {"/usr/share/fonts/a.pfb", "/usr/share/fonts"},
      {"dir/sub\\name", "dir"},         // '/' wins over a later '\\'
      {"C:\\fonts\\arial.ttf", "C:\\fonts"},
      {"C:arial.ttf", "C:"},            // up to and including the ':'
      {"a:b:c", "a:b:"},
      {"plain.ttf", ""},
      {"/top", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(bytes(directoryPart(ByteString(c.path))), c.expected);
  }
}

// joinPath changes its first argument in place and returns it. It removes ".." and "." parts and
// makes a relative path absolute from the current folder.
TEST(FileHelpersTest, JoinPathGivesAnAbsoluteNormalisedPath) {
  ByteString path("/usr/share/../lib");
  EXPECT_EQ(&joinPath(path, "fonts"), &path);
  EXPECT_EQ(bytes(path), "/usr/lib/fonts");

  ByteString relative("sub");
  joinPath(relative, "./file.txt");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  std::string expected = std::string(cwd) + "/sub/file.txt";
  // A current folder of "/" would otherwise give a doubled slash in the expected text.
  if (std::string(cwd) == "/") expected = "/sub/file.txt";
  EXPECT_EQ(bytes(relative), expected);
}

TEST(FileHelpersTest, CreateTempFileMakesNewDistinctFiles) {
  // TMPDIR is pointed at a fresh folder, so the names created can be checked for their prefix and
  // the folder removed at the end.
  char dirTemplate[] = "/tmp/tavrel-temp-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  ScopedEnv env("TMPDIR", dirTemplate);

  ByteString name1, name2;
  FILE* f1 = nullptr;
  FILE* f2 = nullptr;
  ASSERT_TRUE(createTempFile(&name1, &f1, "wb", ".pfa"));
  ASSERT_TRUE(createTempFile(&name2, &f2, "w+b", nullptr));
  EXPECT_NE(bytes(name1), bytes(name2));
  std::string prefix = std::string(dirTemplate) + "/x";
  // Names are the temp folder plus "/x", followed by the optional suffix, here ".pfa". Both files
  // must exist on disk once the calls return.
  EXPECT_EQ(bytes(name1).substr(0, prefix.size()), prefix);
  EXPECT_EQ(bytes(name1).substr(name1.length() - 4), ".pfa");
  EXPECT_EQ(access(name1.chars(), F_OK), 0);
  EXPECT_EQ(access(name2.chars(), F_OK), 0);

  // The second file is open for writing and reading ("w+b").
  ASSERT_GE(std::fputs("data", f2), 0);
  std::rewind(f2);
  char back[8] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof(back), f2), 4u);
  EXPECT_STREQ(back, "data");
  std::fclose(f1);
  std::fclose(f2);
  unlink(name1.chars());
  unlink(name2.chars());
  rmdir(dirTemplate);
}

// A TMPDIR that does not exist makes createTempFile return false rather than use another folder.
TEST(FileHelpersTest, CreateTempFileFailsInAMissingFolder) {
  ScopedEnv env("TMPDIR", "/nonexistent-tavrel-folder");
  ByteString name;
  FILE* f = nullptr;
  EXPECT_FALSE(createTempFile(&name, &f, "wb", nullptr));
}

// Reads every line of the file with the given buffer size.
std::vector<std::string> readAllLines(ResourceFile* file, int size) {
  std::vector<std::string> lines;
  // The vector holds at least one byte so data() points at real memory even for size 0. readLine
  // itself still receives the caller's size.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 1));
  while (char* line = readLine(buffer.data(), size, file)) lines.emplace_back(line);
  return lines;
}

struct LineCase {
  std::string content;
  int size;
  std::vector<std::string> lines;
};

// A line ends after an LF, after a CR not followed by LF, or once size - 1 bytes are stored. With
// size 4, "ab\r\ncd" fills three bytes with "ab\r", so the LF starts the next line. Empty data
// gives no lines.
const LineCase kLineCases[] = {
    {"ab\r\ncd", 64, {"ab\r\n", "cd"}},
    {"ab\r\ncd", 4, {"ab\r", "\n", "cd"}},   // no room for the LF after CR
    {"a\rb\nc\n", 64, {"a\r", "b\n", "c\n"}},
    {"a\r", 64, {"a\r"}},                     // CR at the end of the data
    {"\n\n", 64, {"\n", "\n"}},
    {"abcdef", 3, {"ab", "cd", "ef"}},        // size - 1 bytes at most
    {"", 64, {}},
};

TEST(FileHelpersTest, ReadLineFromAnOrdinaryFile) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::PrintToString(c.content) + " size " + std::to_string(c.size));
    char path[] = "/tmp/tavrel-lines-XXXXXX";
    // mkstemp creates the file and writes its name into path, which is later passed to
    // openResourceFile and unlink.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.content.data(), c.content.size()), static_cast<ssize_t>(c.content.size()));
    close(fd);
    ResourceFile* file = openResourceFile(path, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAllLines(file, c.size), c.lines);
    closeResourceFile(file);
    unlink(path);
  }
}

TEST(FileHelpersTest, ReadLineFromAnEmbeddedResource) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::PrintToString(c.content) + " size " + std::to_string(c.size));
    EmbeddedFixture fixture;
    fixture.add("lines.txt", c.content);
    fixture.install();
    // Embedded rows are found by file name alone, ignoring case and folder, so this path finds
    // "lines.txt".
    ResourceFile* file = openResourceFile("/anywhere/LINES.TXT", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(resourceStdioFile(file), nullptr);  // really the in-memory file
    EXPECT_EQ(readAllLines(file, c.size), c.lines);
    closeResourceFile(file);
  }
}

// Size 1 leaves room only for the terminator, and size 0 for nothing. Both return null, and the
// final read shows neither consumed any byte.
TEST(FileHelpersTest, ReadLineWithNoRoomStoresNothing) {
  EmbeddedFixture fixture;
  fixture.add("x.txt", "abc\n");
  fixture.install();
  ResourceFile* file = openResourceFile("x.txt", "r");
  ASSERT_NE(file, nullptr);
  char buffer[4] = "zzz";
  EXPECT_EQ(readLine(buffer, 1, file), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(readLine(buffer, 0, file), nullptr);
  // Nothing was consumed.
  EXPECT_STREQ(readLine(buffer, 4, file), "abc");
  closeResourceFile(file);
}

}  // namespace
