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
      {"/x/EUC-JP.unicodeMap", "r", "0000 007f 00\n"},
      {"/nonexistent-tavrel/Adobe-GB1.cidToUnicode", "r", nullptr},  // a row without a file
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

// The built-in configuration is read whatever "rc" is asked for (then the
// user's own file), and the Unicode maps it registers encode text.
TEST_F(EmbeddedResourcesTest, BuiltInConfigurationRegistersTheLanguageFiles) {
  const std::string home = temp_.makeDir("home");
  temp_.write("home/rc", "textEncoding KOI8-R\n");
  temp_.write("home/.config/tavrel/tavrel.conf", "pageWorkLimit 7\n");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  GlobalSettings settings{ByteString("")};
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  EXPECT_EQ(std::string(settings.textEncodingName().chars()), "Latin1");
  EXPECT_EQ(settings.pageWorkLimit(), 7);

  struct Case {
    const char* encoding;
    uint32_t unicode;
    uint32_t code;  // the bytes, most significant first
    int bytes;      // 0: no code
  };
  const Case cases[] = {
      {"KOI8-R", 0x0410, 0xe1, 1},        // CYRILLIC CAPITAL LETTER A
      {"KOI8-R", 0x0041, 0x41, 1},
      {"KOI8-R", 0x03b1, 0, 0},
      {"ISO-8859-7", 0x03b1, 0xe1, 1},    // GREEK SMALL LETTER ALPHA
      {"ISO-8859-8", 0x05d0, 0xe0, 1},    // HEBREW LETTER ALEF
      {"Windows-1255", 0x20aa, 0xa4, 1},  // NEW SHEQEL SIGN
      {"TIS-620", 0x0e01, 0xa1, 1},       // THAI CHARACTER KO KAI
      {"TIS-620", 0x0e5b, 0xfb, 1},
      // U+4E2D (middle), U+3042 (hiragana a), U+AC00 (hangul ga).
      {"EUC-CN", 0x4e2d, 0xd6d0, 2},
      {"EUC-CN", 0x0041, 0x41, 1},
      {"GBK", 0x4e2d, 0xd6d0, 2},
      {"GBK", 0x4e02, 0x8140, 2},  // outside GB 2312
      {"EUC-CN", 0x4e02, 0, 0},
      {"Big5", 0x4e2d, 0xa4a4, 2},
      {"Big5", 0x0041, 0, 0},
      {"Big5ascii", 0x0041, 0x41, 1},
      {"EUC-JP", 0x3042, 0xa4a2, 2},
      {"EUC-JP", 0xff71, 0x8eb1, 2},  // half-width katakana a
      {"Shift-JIS", 0x3042, 0x82a0, 2},
      {"Shift-JIS", 0xff71, 0xb1, 1},
      {"ISO-2022-JP", 0x3042, 0x2422, 2},
      {"ISO-2022-CN", 0x4e2d, 0x5650, 2},
      {"ISO-2022-KR", 0xac00, 0x3021, 2},
      {"ISO-2022-KR", 0x0041, 0x41, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.unicode));
    SharedRef<UnicodeEncodingMap> map = settings.unicodeMapFor(ByteString(c.encoding));
    ASSERT_TRUE(map);
    char out[8];
    const int n = map->mapUnicode(c.unicode, out, sizeof out);
    ASSERT_EQ(n, c.bytes);
    uint32_t code = 0;
    for (int i = 0; i < n; ++i) code = code << 8 | static_cast<unsigned char>(out[i]);
    EXPECT_EQ(code, c.code);
  }
}

}  // namespace
