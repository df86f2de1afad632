/*
 * Tests the Type 1 header scanner: the font name, whether the built-in encoding is the standard
 * one, and the 256-entry code-to-name table. Installed fonts are checked against FreeType's
 * PostScript dictionary queries. Hand-written headers cover line endings, octal codes,
 * out-of-range codes, entries after the closing def, and how far the scanner reads.
 */
#include "raster/type1_font_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "font_test_support.h"

#include FT_TYPE1_TABLES_H

namespace {

Type1FontFile fromText(const std::string& text) {
  // The text is handed over byte for byte with no terminator added.
  return Type1FontFile(std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

TEST(Type1FontFileTest, InstalledFontsMatchFreeType) {
  const char* const fonts[] = {
      "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1",
      "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1",
      "/usr/share/fonts/type1/urw-base35/D050000L.t1",
      "/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1",
  };
  for (const char* path : fonts) {
    SCOPED_TRACE(path);
    // Skipping inside the loop ends the whole test at the first missing font.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-urw-base35 not installed";
    auto t1 = loadType1FontFile(path);
    ASSERT_TRUE(t1);
    FtFace ft(readFileBytes(path));
    ASSERT_TRUE(ft.ok());
    ASSERT_TRUE(t1->name());
    EXPECT_STREQ(t1->name(), FT_Get_Postscript_Name(ft.face()));
    const char* const* enc = t1->encoding();
    ASSERT_TRUE(enc);
    // FreeType's view of the built-in encoding: the standard one, or entry
    // by entry.
    FT_Long type = 0;
    // The encoding-type query must succeed, meaning it returns a positive size, before its value
    // can be compared.
    ASSERT_GT(FT_Get_PS_Font_Value(ft.face(), PS_DICT_ENCODING_TYPE, 0, &type, sizeof type), 0);
    EXPECT_EQ(t1->encodingIsStandard(), type == T1_ENCODING_TYPE_STANDARD);
    if (type == T1_ENCODING_TYPE_STANDARD) {
      // Spot checks of the standard table: 65 is "A", 251 is "germandbls", and 128 is unassigned
      // (null).
      EXPECT_STREQ(enc[65], "A");
      EXPECT_STREQ(enc[251], "germandbls");
      EXPECT_EQ(enc[128], nullptr);
      continue;
    }
    int named = 0;
    for (int code = 0; code < 256; ++code) {
      char buf[128] = {0};
      FT_Long n = FT_Get_PS_Font_Value(ft.face(), PS_DICT_ENCODING_ENTRY, static_cast<FT_UInt>(code), buf,
                                       sizeof buf);
      std::string want = n > 0 ? std::string(buf) : std::string();
      // ".notdef" and a missing entry are both normalised to empty on each side, so the two ways
      // of saying "no glyph" compare equal.
      if (want == ".notdef") want.clear();
      std::string got = enc[code] ? enc[code] : "";
      if (got == ".notdef") got.clear();
      EXPECT_EQ(got, want) << "code " << code;
      named += !got.empty();
    }
    // More than 90 named codes guards against both sides being empty.
    EXPECT_GT(named, 90);
  }
}

TEST(Type1FontFileTest, HeaderScanCases) {
  struct Case {
    const char* what;
    std::string text;
    const char* name;  // null: none
    bool standard;
    std::vector<std::pair<int, const char*>> entries;  // code, name (null: unnamed)
    bool hasEncoding;
  } cases[] = {
      {"standard encoding, CR LF lines",
       "%!PS-AdobeFont-1.0: Foo\r\n/FontName /Foo-Bold def\r\n/Encoding StandardEncoding def\r\n",
       "Foo-Bold", true, {{65, "A"}, {39, "quoteright"}, {128, nullptr}}, true},
      {"custom encoding with octal code, CR lines",
       "/FontName /Bar def\r/Encoding 256 array\r0 1 255 {1 index exch /.notdef put} for\r"
       "dup 8#101 /A put\r  dup 66 /Beta put\r\tdup 300 /Big put\rdup 67 /C put\rreadonly def\r"
       "dup 68 /D put\r",
       "Bar", false, {{65, "A"}, {66, "Beta"}, {67, "C"}, {68, nullptr}, {44, nullptr}}, true},
      {"name token ends at blank", "/FontName/Baz  def\n/Encoding StandardEncoding def\n", "Baz", true, {}, true},
      {"no FontName, no Encoding", "%!FontType1\n/FullName (x) def\n", nullptr, false, {}, false},
      {"encoding after 100 lines is not seen",
       std::string("/FontName /Late def\n") + std::string(120, '\n') + "/Encoding StandardEncoding def\n", "Late",
       false, {}, false},
      {"empty", "", nullptr, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Type1FontFile f = fromText(c.text);
    if (c.name) {
      ASSERT_TRUE(f.name());
      EXPECT_STREQ(f.name(), c.name);
    } else {
      EXPECT_EQ(f.name(), nullptr);
    }
    const char* const* enc = f.encoding();
    EXPECT_EQ(enc != nullptr, c.hasEncoding);
    EXPECT_EQ(f.encodingIsStandard(), c.standard);
    // Entries are only checked when an encoding table exists.
    if (!enc) continue;
    for (const auto& [code, name] : c.entries) {
      if (name) {
        ASSERT_TRUE(enc[code]) << code;
        EXPECT_STREQ(enc[code], name) << code;
      } else {
        EXPECT_EQ(enc[code], nullptr) << code;
      }
    }
  }
}
