// Fonts built from font dictionaries: kind detection, standard-14 metrics
// and aliases, encodings and Differences, widths, glyph-name Unicode values,
// CID widths and vertical metrics, CIDToGIDMap, ToUnicode and the
// document's font cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/global_settings.h"
#include "pdf/content/composite_font.h"
#include "pdf/content/document_font_cache.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/content/simple_font.h"
#include "pdf/content/standard_font_tables.h"
#include "pdf/content/standard_fonts.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

// Each test gets fresh GlobalSettings, installed as the global ones, so font construction that
// reads settings never sees an object from another test.
class FontTest : public ::testing::Test {
protected:
  void SetUp() override {
    settings_ = std::make_unique<GlobalSettings>(ByteString(""));
    setGlobalSettings(settings_.get());
  }
  // The global pointer is cleared because settings_ is destroyed with the fixture.
  void TearDown() override { setGlobalSettings(nullptr); }

  // The text is parsed through objs_, so references in it resolve to objects the test defined;
  // each font gets tag F1 and, unless given, identity 7 0.
  std::unique_ptr<PdfFont> font(const std::string& dict, ObjectRef id = {7, 0}) {
    PdfObject obj = objs_.parse(dict);
    EXPECT_TRUE(obj.isDict()) << dict;
    return makeFont(&objs_, ByteString("F1"), id, *obj.getDict());
  }
  // The downcast is checked only by the non-composite expectation; callers then read simple-font
  // tables through it.
  SimpleFont* simple(const std::unique_ptr<PdfFont>& f) {
    EXPECT_FALSE(f->isComposite());
    return static_cast<SimpleFont*>(f.get());
  }
  // Only the first character of bytes is decoded; the expectation fails when nothing was consumed.
  DecodedChar decode(const PdfFont& f, const std::string& bytes) {
    DecodedChar ch;
    int32_t n = f.decodeNextChar(bytes.data(), static_cast<int32_t>(bytes.size()), &ch);
    EXPECT_GE(n, 1);
    return ch;
  }

  TestObjects objs_;
  std::unique_ptr<GlobalSettings> settings_;
};

TEST_F(FontTest, KindsFromSubtypeAndFontFiles) {
  // Objects 20 and 21 are FontFile3 programs told apart by their stream Subtype; 22 has no Subtype
  // and is used as a FontFile2.
  objs_.define(20, objs_.stream("xx", "/Subtype /Type1C"));
  objs_.define(21, objs_.stream("xx", "/Subtype /OpenType"));
  objs_.define(22, objs_.stream("xx"));
  struct Case {
    const char* dict;
    FontKind kind;
    int32_t program;
  } cases[] = {
      {"<< /Subtype /Type1 >>", FontKind::Type1, -1},
      {"<< /Subtype /MMType1 >>", FontKind::Type1, -1},
      {"<< /Subtype /Type3 >>", FontKind::Type3, -1},
      {"<< /Subtype /TrueType >>", FontKind::TrueType, -1},
      {"<< /Subtype /Unknown >>", FontKind::Unknown, -1},
      {"<< /Subtype /Type1 /FontDescriptor << /FontFile3 20 0 R >> >>", FontKind::Type1C, 20},
      {"<< /Subtype /TrueType /FontDescriptor << /FontFile3 21 0 R >> >>", FontKind::TrueTypeOpenType, 21},
      {"<< /Subtype /Type1 /FontDescriptor << /FontFile3 21 0 R >> >>", FontKind::Type1COpenType, 21},
      {"<< /Subtype /Type1 /FontDescriptor << /FontFile2 22 0 R >> >>", FontKind::TrueType, 22},
      // A Type 0 font whose descendant is unusable becomes a TrueType-kind font.
      {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType9 >>] >>",
       FontKind::TrueType, -1},
      // An embedded CMap stream is not read: the same fallback.
      {"<< /Subtype /Type0 /Encoding 22 0 R /DescendantFonts [<< /Subtype /CIDFontType2 /CIDSystemInfo "
       "<< /Registry (Adobe) /Ordering (Identity) >> >>] >>",
       FontKind::TrueType, -1},
  };
  // Every case, including Unknown and the Type 0 fallbacks, must still give a valid font. The
  // program number is the embedded stream's object number, or -1 when there is none. The kind
  // follows the FontFile key over the Subtype: FontFile2 under Type1 gives TrueType, and the same
  // OpenType stream gives Type1COpenType or TrueTypeOpenType depending on the Subtype.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    auto f = font(c.dict);
    ASSERT_TRUE(f && f->isValid());
    EXPECT_EQ(f->kind(), c.kind);
    EXPECT_EQ(f->embeddedProgram().num, c.program);
  }
}

TEST_F(FontTest, StandardFontsAliasesAndWidthSubstitutes) {
  // "Arial,Bold" is Helvetica-Bold, with its AFM widths and ascent.
  auto arial = font("<< /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>");
  // name() gives the standard font chosen, while declaredName() keeps the dictionary's own text.
  ASSERT_TRUE(arial->name());
  EXPECT_STREQ(arial->name()->chars(), "Helvetica-Bold");
  EXPECT_STREQ(arial->declaredName()->chars(), "Arial,Bold");
  // Metrics come in thousandths: an ascent of 718 becomes 0.718, and the width of 'A' in
  // Helvetica-Bold, 722, becomes 0.722.
  EXPECT_DOUBLE_EQ(arial->ascent(), 0.718);
  EXPECT_DOUBLE_EQ(arial->descent(), -0.207);
  EXPECT_DOUBLE_EQ(simple(arial)->widths()[0x41], 0.722);
  EXPECT_DOUBLE_EQ(simple(arial)->widths()[0x20], 0.278);
  // Spaces between the words do not hide an alias.
  auto times = font("<< /Subtype /TrueType /BaseFont /Times#20New#20Roman,Bold >>");
  EXPECT_STREQ(times->name()->chars(), "Times-Bold");
  // No descriptor (serif by default) and no widths: Times-Roman widths.
  auto unknown = font("<< /Subtype /Type1 /BaseFont /NoSuchFont >>");
  // 0x6D is 'm', 778 units wide in Times-Roman.
  EXPECT_DOUBLE_EQ(simple(unknown)->widths()[0x6D], 0.778);
  // Fixed pitch bold italic: Courier-BoldOblique.
  auto mono = font("<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Flags 262209 >> >>");
  EXPECT_DOUBLE_EQ(simple(mono)->widths()[0x6D], 0.6);
  EXPECT_STREQ(widthSubstituteFor(0x40001 | 0x40).name, "Courier-BoldOblique");
  // Flags of 0 pick Helvetica, while a font with no descriptor at all gets Times-Roman widths, as
  // above.
  EXPECT_STREQ(widthSubstituteFor(0).name, "Helvetica");
  // Symbol keeps its own encoding.
  auto symbol = font("<< /Subtype /Type1 /BaseFont /Symbol >>");
  // Symbol has no Encoding entry, yet it reports an encoding and maps 'a' to alpha from its own
  // table.
  EXPECT_STREQ(simple(symbol)->glyphName('a'), "alpha");
  EXPECT_TRUE(simple(symbol)->hasEncoding());
  // A descriptor does not override the metrics of a standard font that is not embedded.
  auto helv = font("<< /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << /Ascent 900 >> >>");
  // Helvetica's own 718 wins over the descriptor's Ascent 900.
  EXPECT_DOUBLE_EQ(helv->ascent(), 0.718);
}

TEST_F(FontTest, EncodingsAndDifferences) {
  // In Differences a number sets the next code and each name takes one code: 1 gets a and 2 gets
  // b. Codes 300 and 301 lie outside one byte and are not stored, and 65 replaces the base
  // encoding's A with Zeta.
  auto f = font("<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding "
                "/Differences [1 /a /b 300 /c /d 65 /Zeta] >> >>");
  SimpleFont* s = simple(f);
  EXPECT_STREQ(s->glyphName(1), "a");
  EXPECT_STREQ(s->glyphName(2), "b");
  // Code 3 has no name: the base encoding leaves it empty, and /c went to code 300.
  EXPECT_EQ(s->glyphName(3), nullptr);
  EXPECT_STREQ(s->glyphName(65), "Zeta");
  // Codes not in Differences come from WinAnsiEncoding, here 0x80 and 0xAD.
  EXPECT_STREQ(s->glyphName(0x80), "Euro");
  EXPECT_STREQ(s->glyphName(0xAD), "hyphen");
  EXPECT_TRUE(s->hasEncoding());
  EXPECT_FALSE(s->usesMacRoman());
  auto mac = font("<< /Subtype /TrueType /Encoding /MacRomanEncoding >>");
  EXPECT_TRUE(simple(mac)->usesMacRoman());
  EXPECT_STREQ(simple(mac)->glyphName(0x8E), "eacute");
  // Defaults: StandardEncoding, WinAnsiEncoding for TrueType.
  EXPECT_STREQ(simple(font("<< /Subtype /Type1 >>"))->glyphName(0x27), "quoteright");
  EXPECT_STREQ(simple(font("<< /Subtype /TrueType >>"))->glyphName(0x27), "quotesingle");
  EXPECT_FALSE(simple(font("<< /Subtype /TrueType >>"))->hasEncoding());
  EXPECT_STREQ(kMacExpertEncoding[0x56], "ff");
  EXPECT_STREQ(kZapfDingbatsEncoding[0x21], "a1");
}

TEST_F(FontTest, WidthsFromTheDictionary) {
  // Widths are indexed by code minus FirstChar and divided by 1000: code 65 takes 500 and becomes
  // 0.5. A non-number, codes past the array and codes outside FirstChar..LastChar all take
  // MissingWidth, 250 giving 0.25.
  auto f = font("<< /Subtype /TrueType /FirstChar 65 /LastChar 70 /Widths [500 600 /x] "
                "/FontDescriptor << /MissingWidth 250 >> >>");
  const double* w = simple(f)->widths();
  EXPECT_DOUBLE_EQ(w[65], 0.5);
  EXPECT_DOUBLE_EQ(w[66], 0.6);
  EXPECT_DOUBLE_EQ(w[67], 0.25);  // not a number
  EXPECT_DOUBLE_EQ(w[68], 0.25);  // past the array
  EXPECT_DOUBLE_EQ(w[0], 0.25);
  // The widths differ, so flag bit 1 (fixed pitch) stays clear.
  EXPECT_EQ(f->flags() & 1, 0);
  DecodedChar ch = decode(*f, "B");
  EXPECT_EQ(ch.code, 66u);
  EXPECT_DOUBLE_EQ(ch.dx, 0.6);
  // Equal widths set the fixed-pitch flag; Type 3 widths use the font matrix.
  auto t3 = font("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /LastChar 1 "
                 "/Widths [50 50] /FontDescriptor << /Flags 32 >> >>");
  EXPECT_DOUBLE_EQ(simple(t3)->widths()[1], 0.5);
  EXPECT_EQ(t3->flags() & 1, 1);
}

TEST_F(FontTest, UnicodeFromGlyphNamesAndToUnicode) {
  // The CMap maps <41> to one value and <42> to two UTF-16 values; its bfrange uses four-digit
  // codes.
  objs_.define(30, objs_.stream("/CIDInit /ProcSet findresource begin 2 beginbfchar <41> <0062> "
                                "<42> <00660069> endbfchar 1 beginbfrange <0043> <0045> <0061> endbfrange end"));
  // Codes 1 to 3 get the names g65, ab12 and abc12. 'A' and 'a' keep their StandardEncoding names,
  // so 'A' shows that ToUnicode wins over the name and 'a' that the name is used when ToUnicode
  // has no entry.
  auto f = font("<< /Subtype /Type1 /Encoding << /Differences [1 /g65 /ab12 /abc12] >> /ToUnicode 30 0 R >>");
  struct Case {
    std::string bytes;
    std::vector<uint32_t> unicode;
  } cases[] = {
      {"\x01", {0x41}},       // g65: decimal 65
      {"\x02", {12}},         // digits at positions 3 and 4
      {"\x03", {}},           // five characters, digits at 4 and 5
      {"A", {0x62}},          // ToUnicode bfchar
      {"B", {0x66, 0x69}},    // two values
      {"a", {0x61}},          // glyph name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    DecodedChar ch = decode(*f, c.bytes);
    // ASSERT stops the case before the loop can read past the values that were decoded.
    ASSERT_EQ(ch.unicodeCount, static_cast<int32_t>(c.unicode.size()));
    for (size_t i = 0; i < c.unicode.size(); ++i) EXPECT_EQ(ch.unicode[i], c.unicode[i]);
  }
  // 8-bit codes need exactly two hex digits: <0043>..<0045> is dropped.
  EXPECT_EQ(decode(*f, "D").unicodeCount, 1);
  EXPECT_EQ(decode(*f, "D").unicode[0], 0x44u);
}

TEST_F(FontTest, CompositeFontWidthsAndVerticalMetrics) {
  // %c is filled with H or V. In W, a non-number inside a bracket list is skipped without using up
  // a CID: 500 goes to CID 1 and 600 to CID 2. "10 20 300" gives CIDs 10 to 20 width 300, while
  // "30 /bad 40" sets nothing. Each W2 triple is w1y, vx, vy for one CID from 100 on.
  const char* dict =
      "<< /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-%c /DescendantFonts [<< /Subtype /CIDFontType0 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 800 "
      "/W [1 [500 /x 600] 10 20 300 30 /bad 40] /DW2 [900 -1100] /W2 [100 [-900 250 800 -950 260 810]] >> ] >>";
  char h[512], v[512];
  std::snprintf(h, sizeof h, dict, 'H');
  std::snprintf(v, sizeof v, dict, 'V');
  auto fh = font(h);
  ASSERT_TRUE(fh->isComposite());
  EXPECT_EQ(fh->kind(), FontKind::CidType0);
  EXPECT_EQ(fh->writingMode(), 0);
  // The collection joins Registry and Ordering with a hyphen.
  EXPECT_STREQ(static_cast<CompositeFont*>(fh.get())->collection().chars(), "Adobe-Identity");
  struct Case {
    uint32_t cid;
    double dx;
  } cases[] = {{1, 0.5}, {2, 0.6}, {3, 0.8}, {10, 0.3}, {20, 0.3}, {21, 0.8}, {0, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cid);
    // With Identity-H, a two-byte big-endian code is the CID itself.
    std::string bytes = {static_cast<char>(c.cid >> 8), static_cast<char>(c.cid & 255)};
    DecodedChar ch = decode(*fh, bytes);
    EXPECT_EQ(ch.code, c.cid);
    EXPECT_DOUBLE_EQ(ch.dx, c.dx);
    EXPECT_DOUBLE_EQ(ch.dy, 0);
  }
  auto fv = font(v);
  EXPECT_EQ(fv->writingMode(), 1);
  DecodedChar ch = decode(*fv, std::string("\x00\x65", 2));  // CID 101: the second triple
  EXPECT_DOUBLE_EQ(ch.dx, 0);
  EXPECT_DOUBLE_EQ(ch.dy, -0.95);
  EXPECT_DOUBLE_EQ(ch.originX, 0.26);
  EXPECT_DOUBLE_EQ(ch.originY, 0.81);
  // CID 5 has no W2 entry, so dy comes from DW2's -1100, originY from its 900, and originX is half
  // of the DW width 0.8, i.e. 0.4.
  ch = decode(*fv, std::string("\x00\x05", 2));  // defaults
  EXPECT_DOUBLE_EQ(ch.dy, -1.1);
  EXPECT_DOUBLE_EQ(ch.originX, 0.4);
  EXPECT_DOUBLE_EQ(ch.originY, 0.9);
  // A lone last byte still decodes (CID 0, one byte).
  DecodedChar last;
  EXPECT_EQ(fh->decodeNextChar("\x01", 1, &last), 1);
}

TEST_F(FontTest, CidToGidMapStream) {
  // Each CID takes two big-endian bytes: 0000 for CID 0, 0005 for CID 1, 0102 for CID 2; the
  // seventh byte has no partner.
  objs_.define(40, objs_.stream(std::string("\x00\x00\x00\x05\x01\x02\x07", 7)));
  auto f = font("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /CIDToGIDMap 40 0 R >>] >>");
  ASSERT_TRUE(f->isComposite());
  const auto& map = static_cast<CompositeFont*>(f.get())->cidToGlyph();
  ASSERT_EQ(map.size(), 3u);  // the odd last byte is dropped
  EXPECT_EQ(map[1], 5);
  EXPECT_EQ(map[2], 0x102);
  auto identity = font("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /CIDToGIDMap /Identity >>] >>");
  // /Identity stores no table, so the map is empty.
  EXPECT_TRUE(static_cast<CompositeFont*>(identity.get())->cidToGlyph().empty());
}

TEST_F(FontTest, CidToGidMapIsCutAtTheLimit) {
  // Every byte is 0x01, so each entry reads 0x0101, and the data holds three entries more than the
  // limit.
  std::string data(2 * (limits::kMaxCidToGidEntries + 3), '\x01');
  objs_.define(41, objs_.stream(data));
  auto f = font("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /CIDToGIDMap 41 0 R >>] >>");
  ASSERT_TRUE(f->isComposite());
  const auto& map = static_cast<CompositeFont*>(f.get())->cidToGlyph();
  EXPECT_EQ(map.size(), static_cast<size_t>(limits::kMaxCidToGidEntries));
  EXPECT_EQ(map.back(), 0x101);
}

TEST_F(FontTest, Type3GlyphProceduresAndResources) {
  auto f = font("<< /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /square (0 0 m) >> /Encoding << /Differences [65 /square] >> "
                "/Resources << /Font << >> >> >>");
  // Code 'A' is named square by Differences, and CharProcs is looked up by that name; 'B' has no
  // procedure of its name. The procedure is a string here, not a stream.
  EXPECT_TRUE(f->glyphProcedure('A').isString());
  EXPECT_TRUE(f->glyphProcedure('B').isNull());
  EXPECT_NE(f->glyphResources(), nullptr);
  // The box is returned in glyph units, without the FontMatrix scaling.
  EXPECT_DOUBLE_EQ(f->fontBox()[2], 750);
}

TEST_F(FontTest, DocumentCacheSharesFontsAndKeepsDirectIdentitiesApart) {
  // Object 50 is one font dictionary reached by reference from both font dictionaries, under keys
  // A and X. The two B entries are direct and equal in content.
  objs_.define(50, objs_.parse("<< /Subtype /Type1 /BaseFont /Helvetica >>"));
  PdfObject fonts = objs_.parse("<< /A 50 0 R /B << /Subtype /Type1 /BaseFont /Courier >> >>");
  PdfObject fonts2 = objs_.parse("<< /X 50 0 R /B << /Subtype /Type1 /BaseFont /Courier >> >>");
  DocumentFontCache cache;
  FontDictionary d1(&objs_, nullptr, *fonts.getDict(), &cache);
  FontDictionary d2(&objs_, nullptr, *fonts2.getDict(), &cache);
  ASSERT_NE(d1.findFont("A"), nullptr);
  EXPECT_EQ(d1.findFont("A"), d2.findFont("X"));  // one font per reference
  EXPECT_EQ(d1.findFont("A")->identity(), (ObjectRef{50, 0}));
  ASSERT_NE(d1.findFont("B"), nullptr);
  ASSERT_NE(d2.findFont("B"), nullptr);
  // Direct fonts of direct dictionaries never share an identity.
  EXPECT_NE(d1.findFont("B")->identity(), d2.findFont("B")->identity());
  // Direct fonts in a dictionary with no reference get negative identity numbers below -1.
  EXPECT_LT(d1.findFont("B")->identity().num, -1);
  // The same dictionary object again is the same font.
  FontDictionary d3(&objs_, nullptr, *fonts.getDict(), &cache);
  EXPECT_EQ(d3.findFont("B"), d1.findFont("B"));
  // The cache holds three fonts: object 50 and the two direct Courier fonts.
  EXPECT_EQ(cache.size(), 3);
  // Direct entries of a referenced dictionary keep their stable identity.
  ObjectRef ref{60, 0};
  // When the font dictionary has a reference, here 60 0, its direct fonts get an identity derived
  // from it, so the expected value repeats from run to run. No cache is passed.
  FontDictionary d4(&objs_, &ref, *fonts.getDict());
  EXPECT_EQ(d4.findFont("B")->identity(), (ObjectRef{1, 100060}));
  // Without a cache direct fonts still get distinct identities.
  FontDictionary d5(&objs_, nullptr, *fonts.getDict());
  EXPECT_NE(d5.findFont("B")->identity(), d1.findFont("B")->identity());
}

TEST_F(FontTest, StandardWidthTablesAreSortedAndComplete) {
  // Each standard font must list more than 150 glyphs in strictly increasing name order, so no
  // name appears twice. Each name its encoding gives for codes 32 to 255 must have a width, since
  // widthOf returns -1 for a missing glyph.
  for (const StandardFontMetrics& f : kStandardFonts) {
    SCOPED_TRACE(f.name);
    ASSERT_GT(f.widths->count, 150);
    for (int32_t i = 1; i < f.widths->count; ++i)
      ASSERT_LT(std::string(f.widths->glyphs[i - 1].name), std::string(f.widths->glyphs[i].name));
    for (int code = 32; code < 256; ++code) {
      if (f.encoding[code]) {
        EXPECT_GE(f.widthOf(f.encoding[code]), 0) << f.encoding[code];
      }
    }
  }
  // widthOf returns raw AFM units, 667 here, not the scaled 0.667.
  EXPECT_EQ(findStandardFont("Helvetica")->widthOf("A"), 667);
  EXPECT_EQ(findStandardFont("Times-Roman")->widthOf("nosuchglyph"), -1);
  EXPECT_EQ(standardFontForAlias("CourierNewPS-BoldItalicMT"), std::string("Courier-BoldOblique"));
  EXPECT_EQ(standardFontForAlias("Verdana"), nullptr);
}

}  // namespace
