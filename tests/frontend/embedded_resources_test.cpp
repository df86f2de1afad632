// The resources compiled into the program, read through the file-open layer
// and the configuration they carry.
#include "frontend/embedded_resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "../config/temp_folder.h"
#include "config/global_settings.h"
#include "util/resource_file.h"

namespace {

std::string readAll(ResourceFile* file) {
  std::string out;
  char chunk[256];
  size_t n;
  while ((n = readResourceFile(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, n);
  return out;
}

class EmbeddedResourcesTest : public ::testing::Test {
protected:
  void SetUp() override { installEmbeddedResources(); }
  void TearDown() override { setEmbeddedResources(nullptr, 0, 0); }
  TempFolder temp_;
};

TEST_F(EmbeddedResourcesTest, BuiltInFilesOpenByNameInReadModesOnly) {
  ASSERT_EQ(kEmbeddedResourceCount, 22);
  struct Case {
    const char* path;
    const char* mode;
    const char* starts;  // first bytes of the embedded file; null: not embedded
  };
  const Case cases[] = {
      {"/nonexistent-tavrel/rc", "r", "# The configuration text"},
      {"C:\\any\\folder\\RC", "rb", "# The configuration text"},
      {"greek.NAMETOUNICODE", "r", "0391 Alpha\n"},
      {"/x/KOI8-R.unicodeMap", "rb", "0000 007f 00\n"},
      {"/x/TIS-620.unicodemap", "r", "0000 009f 00\n"},
      {"/nonexistent-tavrel/rc", "r+", nullptr},
      {"/nonexistent-tavrel/rc", "rb+", nullptr},
      {"/nonexistent-tavrel/EUC-JP.unicodeMap", "r", nullptr},  // a row without a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    ResourceFile* file = openResourceFile(c.path, c.mode);
    if (c.starts) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(readAll(file).rfind(c.starts, 0), 0u);
    } else {
      EXPECT_EQ(file, nullptr);
    }
    closeResourceFile(file);
  }

  // A write mode works on the real file system: it creates the file asked
  // for and never yields the built-in text.
  const std::string rc = temp_.at("rc");
  for (const char* mode : {"w", "wb", "a", "w+b"}) {
    SCOPED_TRACE(mode);
    ResourceFile* file = openResourceFile(rc.c_str(), mode);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(resourceStdioFile(file) != nullptr, true);
    seekResourceFile(file, 0, SEEK_SET);
    EXPECT_EQ(getResourceByte(file), -1);
    closeResourceFile(file);
  }
}

// The built-in configuration is read whatever "rc" is asked for, and the
// Unicode maps it registers encode text.
TEST_F(EmbeddedResourcesTest, BuiltInConfigurationRegistersTheLanguageFiles) {
  const std::string home = temp_.makeDir("home");
  temp_.write("home/rc", "textEncoding KOI8-R\n");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  GlobalSettings settings{ByteString("")};
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  EXPECT_EQ(std::string(settings.textEncodingName().chars()), "Latin1");

  struct Case {
    const char* encoding;
    uint32_t unicode;
    int code;  // -1: no code
  };
  const Case cases[] = {
      {"KOI8-R", 0x0410, 0xe1},        // CYRILLIC CAPITAL LETTER A
      {"KOI8-R", 0x0041, 0x41},
      {"KOI8-R", 0x03b1, -1},
      {"ISO-8859-7", 0x03b1, 0xe1},    // GREEK SMALL LETTER ALPHA
      {"ISO-8859-8", 0x05d0, 0xe0},    // HEBREW LETTER ALEF
      {"Windows-1255", 0x20aa, 0xa4},  // NEW SHEQEL SIGN
      {"TIS-620", 0x0e01, 0xa1},       // THAI CHARACTER KO KAI
      {"TIS-620", 0x0e5b, 0xfb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.unicode));
    SharedRef<UnicodeEncodingMap> map = settings.unicodeMapFor(ByteString(c.encoding));
    ASSERT_TRUE(map);
    char out[8];
    const int n = map->mapUnicode(c.unicode, out, sizeof out);
    if (c.code < 0) {
      EXPECT_EQ(n, 0);
    } else {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(static_cast<unsigned char>(out[0]), c.code);
    }
  }
}

}  // namespace
