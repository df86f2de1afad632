#include "util/resource_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "embedded_fixture.h"
#include "platform/paths.h"

namespace {

std::string readAll(ResourceFile* file) {
  std::string out;
  char chunk[5];
  size_t n;
  while ((n = readResourceFile(chunk, 1, sizeof(chunk), file)) > 0) out.append(chunk, n);
  return out;
}

TEST(ResourceFileTest, EmbeddedLookupByFileNameInReadModesOnly) {
  EmbeddedFixture fixture;
  fixture.add("Adobe-Japan1.cidToUnicode", "cid data");
  fixture.addAbsent("rc");
  fixture.install();
  struct Case {
    const char* path;
    const char* mode;
    bool embedded;
  };
  const Case cases[] = {
      {"C:\\any\\folder\\Adobe-Japan1.cidToUnicode", "r", true},
      {"adobe-japan1.CIDTOUNICODE", "rb", true},
      {"/some/dir/Adobe-Japan1.cidToUnicode", "r", true},
      {"/nonexistent-tavrel/Adobe-Japan1.cidToUnicode", "r+", false},  // real file system
      {"/nonexistent-tavrel/Adobe-Japan1", "r", false},
      {"/nonexistent-tavrel/rc", "r", false},  // a row of length 0 counts as absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    ResourceFile* file = openResourceFile(c.path, c.mode);
    if (c.embedded) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(readAll(file), "cid data");
    } else {
      EXPECT_EQ(file, nullptr);
    }
    closeResourceFile(file);
  }
}

TEST(ResourceFileTest, MemoryFilePositionsAndBytes) {
  EmbeddedFixture fixture;
  fixture.add("data.bin", std::string("\x00\xff\x10xyz", 6));
  fixture.install();
  ResourceFile* file = openResourceFile("data.bin", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ungetResourceByte('q', file), -1);  // at position 0
  EXPECT_EQ(getResourceByte(file), 0x00);
  EXPECT_EQ(getResourceByte(file), 0xff);
  EXPECT_EQ(tellResourceFile(file), 2);
  EXPECT_EQ(ungetResourceByte(0xff, file), 0xff);
  EXPECT_EQ(tellResourceFile(file), 1);
  EXPECT_EQ(seekResourceFile(file, -1, SEEK_END), 5);
  EXPECT_EQ(getResourceByte(file), 'z');
  EXPECT_EQ(getResourceByte(file), -1);
  EXPECT_EQ(seekResourceFile(file, 10, SEEK_SET), 10);  // no clamping
  char buffer[4];
  EXPECT_EQ(readResourceFile(buffer, 1, 4, file), 0u);
  EXPECT_EQ(getResourceByte(file), -1);
  EXPECT_EQ(seekResourceFile(file, -7, SEEK_CUR), 3);
  EXPECT_EQ(readResourceFile(buffer, 1, 4, file), 3u);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
  closeResourceFile(file);
  closeResourceFile(nullptr);
}

TEST(ResourceFileTest, MissingFileIsNeverTakenFromTheTempFolder) {
  char dir[] = "/tmp/tavrel-res-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", dir, 1);
  std::string inTemp = std::string(dir) + "/tavrel-fallback.cmap";
  FILE* f = std::fopen(inTemp.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("found", f);
  std::fclose(f);

  // The name is missing here and beside the program; a file of that name
  // planted in the folder anyone can write to is not taken.
  for (const char* mode : {"r", "rb", "r+"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(openResourceFile("tavrel-fallback.cmap", mode), nullptr);
  }
  // Modes that create files never fall back: nothing may be created beside
  // the program or in the temporary folder under the missing path.
  for (const char* mode : {"wb", "w", "a", "ab", "w+b", "a+", "W+"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(openResourceFile("/nonexistent-tavrel/tavrel-write.cmap", mode), nullptr);
    std::string besideProgram = platform::moduleDirectory() + "/tavrel-write.cmap";
    EXPECT_NE(access(besideProgram.c_str(), F_OK), 0);
    unlink(besideProgram.c_str());
  }

  unlink(inTemp.c_str());
  rmdir(dir);
  if (old.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", old.c_str(), 1);
}

// A missing file is looked for beside the program under its name alone:
// there, then encoding/, Resource/ and Resource/CMap/, the first that opens
// winning. Files are added from the last place to the first, so each step
// shows that the newer, earlier place is taken.
TEST(ResourceFileTest, MissingFileFallsBackBesideTheProgramInOrder) {
  const std::string dir = platform::dataDirectory();
  const std::string name = "tavrel-fallback-order.cmap";
  const char* const places[] = {"Resource/CMap/", "Resource/", "encoding/", ""};
  std::vector<std::string> madeDirs, madeFiles;
  for (const char* sub : {"encoding", "Resource", "Resource/CMap"}) {
    const std::string d = dir + "/" + sub;
    if (mkdir(d.c_str(), 0700) == 0) madeDirs.insert(madeDirs.begin(), d);
  }
  for (const char* place : places) {
    SCOPED_TRACE(place);
    const std::string file = dir + "/" + place + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(place, f);
    std::fclose(f);
    madeFiles.push_back(file);
    for (const char* mode : {"r", "rb"}) {
      ResourceFile* opened = openResourceFile(("/nonexistent-tavrel/" + name).c_str(), mode);
      ASSERT_NE(opened, nullptr);
      char buffer[32] = {};
      readResourceFile(buffer, 1, sizeof buffer - 1, opened);
      EXPECT_EQ(std::string(buffer), place);
      closeResourceFile(opened);
    }
  }
  for (const std::string& f : madeFiles) unlink(f.c_str());
  for (const std::string& d : madeDirs) rmdir(d.c_str());
}

}  // namespace
