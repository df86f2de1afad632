// Text through the raster device: small pages whose fonts are embedded from
// Debian font packages (a Type 1 from fonts-urw-base35, a TrueType from
// fonts-dejavu-core, an OpenType CFF and the bare CFF inside it), CID fonts,
// standard fonts that are not embedded, Type 3 glyphs from the cache and
// every text render mode, checked on where the ink lands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "devices/raster_output_device.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/document_font_cache.h"
#include "platform/installed_fonts.h"
#include "raster/true_type_file.h"
#include "test_objects.h"

namespace {

const char kUrwDir[] = "/usr/share/fonts/type1/urw-base35/";
const char kOtfDir[] = "/usr/share/fonts/opentype/urw-base35/";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
         static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}
uint16_t be16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

// The offset and length of an sfnt table, or {0, 0}.
std::pair<uint32_t, uint32_t> sfntTable(const std::string& font, const char* tag) {
  const uint16_t tables = be16(font, 4);
  for (uint16_t i = 0; i < tables; ++i) {
    size_t rec = 12 + 16u * i;
    if (font.compare(rec, 4, tag) == 0) return {be32(font, rec + 8), be32(font, rec + 12)};
  }
  return {0, 0};
}

// Ink of a page: bounding boxes of the dark runs of columns (glyphs apart).
struct Blob {
  int x0, x1, y0, y1;
};

class TextTest : public ::testing::Test {
protected:
  void SetUp() override {
    settings_ = std::make_unique<GlobalSettings>(ByteString(""));
    const char* bin = std::getenv("TAVREL_BINARY_DIR");
    std::string resource = std::string(bin ? bin : ".") + "/Resource";
    settings_->registerBaseFonts(ByteString(resource.c_str()), ByteString(""), {});
    setGlobalSettings(settings_.get());
    device_ = std::make_unique<RasterOutputDevice>(RasterColorMode::Bgr8, 1, false, RasterColor::gray(255), true,
                                                   true);
    device_->startDocument(nullptr);
  }
  void TearDown() override { setGlobalSettings(nullptr); }

  void render(const std::string& content, const std::string& resources, double w = 200, double h = 100) {
    PdfObject res = objs_.parse(resources);
    ASSERT_TRUE(res.isDict());
    ContentInterpreter interp(&objs_, device_.get(), 1, res.getDict(), 72, 72, BoxRect{0, 0, w, h}, nullptr, 0,
                              nullptr, nullptr, fonts_.get());
    interp.runContent(objs_.stream(content), true);
  }

  RasterColor pixel(int x, int y) const {
    RasterColor c{{0, 0, 0}};
    device_->bitmap()->readPixel(x, y, &c);
    return c;
  }
  bool dark(int x, int y) const {
    RasterColor c = pixel(x, y);
    return c[0] + c[1] + c[2] < 3 * 128;
  }

  std::vector<Blob> blobs() const {
    std::vector<Blob> out;
    const RasterBitmap& b = *device_->bitmap();
    bool in = false;
    for (int x = 0; x <= b.width(); ++x) {
      int y0 = -1, y1 = -1;
      if (x < b.width()) {
        for (int y = 0; y < b.height(); ++y) {
          if (dark(x, y)) {
            if (y0 < 0) y0 = y;
            y1 = y;
          }
        }
      }
      if (y0 >= 0 && !in) {
        out.push_back({x, x, y0, y1});
        in = true;
      } else if (y0 >= 0) {
        Blob& blob = out.back();
        blob.x1 = x;
        blob.y0 = std::min(blob.y0, y0);
        blob.y1 = std::max(blob.y1, y1);
      } else {
        in = false;
      }
    }
    return out;
  }

  TestObjects objs_;
  std::unique_ptr<DocumentFontCache> fonts_ = std::make_unique<DocumentFontCache>();
  std::unique_ptr<GlobalSettings> settings_;
  std::unique_ptr<RasterOutputDevice> device_;
};

// Two H at 50 points from x = 10 on the baseline y = 30 (device row 70),
// advancing by the "Widths" entry (800: 40 pixels).
void expectTwoGlyphs(const std::vector<Blob>& ink, double advance) {
  ASSERT_EQ(ink.size(), 2u);
  EXPECT_GE(ink[0].x0, 10);
  EXPECT_LE(ink[0].x0, 16);
  EXPECT_NEAR(ink[1].x0 - ink[0].x0, advance, 1.01);
  EXPECT_NEAR(ink[0].y1, 69, 1.01);       // sits on the baseline
  EXPECT_NEAR(ink[0].y1 - ink[0].y0, 36, 2.01);  // cap height ~0.73 em
  EXPECT_EQ(ink[1].y0, ink[0].y0);
}

TEST_F(TextTest, EmbeddedFontKindsPlaceGlyphsAndAdvanceByWidths) {
  std::string otf = readFile(std::string(kOtfDir) + "NimbusSans-Regular.otf");
  auto cff = sfntTable(otf, "CFF ");
  ASSERT_GT(cff.second, 0u);
  std::string dejavu = readFile(kDejaVu);
  ASSERT_FALSE(dejavu.empty());
  struct Case {
    const char* name;
    std::string program;
    const char* fileKey;
    const char* streamEntries;
    const char* fontEntries;
    const char* text;
  } cases[] = {
      {"Type 1", readFile(std::string(kUrwDir) + "NimbusSans-Regular.t1"), "FontFile", "", "/Subtype /Type1", "(HH)"},
      {"Type 1 with Differences", readFile(std::string(kUrwDir) + "NimbusSans-Regular.t1"), "FontFile", "",
       "/Subtype /Type1 /Encoding << /Differences [72 /H 1 /H] >>", "<0101>"},
      {"TrueType", dejavu, "FontFile2", "", "/Subtype /TrueType", "(HH)"},
      {"TrueType WinAnsi", dejavu, "FontFile2", "", "/Subtype /TrueType /Encoding /WinAnsiEncoding", "(HH)"},
      {"OpenType CFF", otf, "FontFile3", "/Subtype /OpenType", "/Subtype /Type1", "(HH)"},
      {"bare CFF", otf.substr(cff.first, cff.second), "FontFile3", "/Subtype /Type1C", "/Subtype /Type1", "(HH)"},
  };
  int32_t num = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.program.empty());
    ++num;
    objs_.define(num, objs_.stream(c.program, c.streamEntries));
    // Widths: 800 for code 1 and code 72 (the others 0).
    std::string widths = "[800";
    for (int code = 2; code <= 72; ++code) widths += code == 72 ? " 800" : " 0";
    widths += "]";
    std::string font = std::string("<< ") + c.fontEntries + " /BaseFont /Emb /FirstChar 1 /LastChar 72 /Widths " + widths +
           " /FontDescriptor << /Flags 32 /" + c.fileKey + " " + std::to_string(num) + " 0 R >> >>";
    objs_.define(num + 1000, objs_.parse(font));
    render(std::string("BT /F 50 Tf 10 30 Td ") + c.text + " Tj ET",
           "<< /Font << /F " + std::to_string(num + 1000) + " 0 R >> >>");
    expectTwoGlyphs(blobs(), 40);
  }
}

TEST_F(TextTest, SymbolicTrueTypeUsesTheThreeZeroCmap) {
  std::string font = readFile(kDejaVu);
  auto cmap = sfntTable(font, "cmap");
  ASSERT_GT(cmap.second, 0u);
  // Every (3, 1) subtable becomes (3, 0), every Unicode-platform one (1, 1):
  // the program then has only a symbolic Windows cmap.
  const uint16_t count = be16(font, cmap.first + 2);
  bool patched = false;
  for (uint16_t i = 0; i < count; ++i) {
    size_t rec = cmap.first + 4 + 8u * i;
    if (be16(font, rec) == 3 && be16(font, rec + 2) == 1) {
      font[rec + 3] = 0;
      patched = true;
    } else if (be16(font, rec) == 0) {
      font[rec + 1] = 1;
      font[rec + 3] = 1;
    }
  }
  ASSERT_TRUE(patched);
  objs_.define(10, objs_.stream(font));
  objs_.define(11, objs_.parse("<< /Subtype /TrueType /BaseFont /Sym /FirstChar 72 /LastChar 72 /Widths [800] "
                               "/FontDescriptor << /Flags 4 /FontFile2 10 0 R >> >>"));
  render("BT /F 50 Tf 10 30 Td (HH) Tj ET", "<< /Font << /F 11 0 R >> >>");
  expectTwoGlyphs(blobs(), 40);
}

TEST_F(TextTest, CidTrueTypeFontWithCidToGidMap) {
  std::string font = readFile(kDejaVu);
  auto tt = makeTrueTypeFile(reinterpret_cast<const uint8_t*>(font.data()), static_cast<int32_t>(font.size()));
  ASSERT_TRUE(tt && tt->parsed());
  int cmap = tt->findCmap(3, 1);
  ASSERT_GE(cmap, 0);
  int h = tt->glyphForCode(cmap, 'H');
  ASSERT_GT(h, 0);
  // CID 1 -> the glyph of H; CID 0 and 2 -> nothing.
  std::string map = {0, 0, static_cast<char>(h >> 8), static_cast<char>(h & 255), 0, 0};
  objs_.define(20, objs_.stream(font));
  objs_.define(21, objs_.stream(map));
  for (const char* encoding : {"Identity-H", "Identity-V"}) {
    SCOPED_TRACE(encoding);
    objs_.define(22, objs_.parse(std::string("<< /Subtype /Type0 /BaseFont /Cid /Encoding /") + encoding +
                                 " /DescendantFonts [<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) "
                                 "/Ordering (Identity) >> /DW 1000 /W [1 [800]] /DW2 [880 -800] /CIDToGIDMap 21 0 R "
                                 "/FontDescriptor << /Flags 4 /FontFile2 20 0 R >> >>] >>"));
    device_->startDocument(nullptr);
    fonts_ = std::make_unique<DocumentFontCache>();
    if (encoding[9] == 'H') {
      render("BT /F 50 Tf 10 30 Td <00010001> Tj ET", "<< /Font << /F 22 0 R >> >>");
      expectTwoGlyphs(blobs(), 40);
    } else {
      // Vertical: both glyphs in one column, the second 40 pixels lower,
      // each origin moved left by half the default width (25 pixels) and
      // down by the default vertical origin (44 pixels).
      render("BT /F 50 Tf 40 150 Td <00010001> Tj ET", "<< /Font << /F 22 0 R >> >>", 200, 200);
      std::vector<Blob> ink = blobs();
      ASSERT_EQ(ink.size(), 1u);
      EXPECT_GE(ink[0].x0, 15);
      EXPECT_LE(ink[0].x0, 21);
      EXPECT_NEAR(ink[0].y1, 200 - (150 - 44 - 40) - 1, 1.01);
      EXPECT_NEAR(ink[0].y1 - ink[0].y0, 36 + 40, 2.01);
    }
  }
}

TEST_F(TextTest, StandardFontsThatAreNotEmbedded) {
  struct Case {
    const char* name;
    double advance;  // H in 1/1000 em at 50 points
  } cases[] = {{"Helvetica", 722 * 0.05}, {"Times-Roman", 722 * 0.05}, {"Courier", 600 * 0.05},
               {"Arial,Bold", 722 * 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render("BT /F 50 Tf 10 30 Td (HH) Tj ET",
           std::string("<< /Font << /F << /Subtype /Type1 /BaseFont /") + c.name + " >> >> >>");
    std::vector<Blob> ink = blobs();
    ASSERT_EQ(ink.size(), 2u);
    EXPECT_NEAR(ink[1].x0 - ink[0].x0, c.advance, 1.01);
    EXPECT_NEAR(ink[0].y1, 69, 1.01);
  }
  // An unknown name is drawn with the substitute its flags choose (here
  // Helvetica), never with nothing; a narrow "m" narrows the substitute.
  // (Two different widths: equal ones would mark the font fixed-pitch.)
  render("BT /F 50 Tf 10 30 Td (mn) Tj ET",
         "<< /Font << /F << /Subtype /TrueType /BaseFont /NoSuchFontAnywhere /FirstChar 109 /LastChar 110 "
         "/Widths [833 556] /FontDescriptor << /Flags 32 >> >> >> >>");
  std::vector<Blob> wide = blobs();
  ASSERT_EQ(wide.size(), 2u);
  render("BT /F 50 Tf 10 30 Td (mn) Tj ET",
         "<< /Font << /F << /Subtype /TrueType /BaseFont /NoSuchFontAnywhere2 /FirstChar 109 /LastChar 110 "
         "/Widths [500 330] /FontDescriptor << /Flags 32 >> >> >> >>");
  std::vector<Blob> narrow = blobs();
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_NEAR(narrow[1].x0 - narrow[0].x0, 25, 1.01);
  EXPECT_NEAR(wide[1].x0 - wide[0].x0, 833 * 0.05, 1.01);
  // The m is drawn 500/833 as wide.
  EXPECT_NEAR(narrow[0].x1 - narrow[0].x0, (wide[0].x1 - wide[0].x0) * 0.6, 2.01);
}

TEST_F(TextTest, DirectType3FontsOfTwoPagesKeepTheirOwnGlyphs) {
  // Both pages hold a direct Type 3 font under the same tag at the same
  // place in direct resources; the glyphs differ (left half, right half).
  const char* font =
      "<< /Font << /T << /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
      "/CharProcs << /g %s >> /Encoding << /Differences [97 /g] >> /FirstChar 97 /LastChar 97 /Widths [100] >> >> >>";
  char left[512], right[512];
  objs_.define(70, objs_.stream("100 0 0 0 100 100 d1 0 0 50 100 re f"));
  objs_.define(71, objs_.stream("100 0 0 0 100 100 d1 50 0 50 100 re f"));
  std::snprintf(left, sizeof left, font, "70 0 R");
  std::snprintf(right, sizeof right, font, "71 0 R");
  fonts_.reset();  // as a caller without a document cache
  render("BT /T 40 Tf 10 10 Td (a) Tj ET", left);
  EXPECT_TRUE(dark(15, 70));
  EXPECT_FALSE(dark(45, 70));
  render("BT /T 40 Tf 10 10 Td (a) Tj ET", right);
  EXPECT_FALSE(dark(15, 70));
  EXPECT_TRUE(dark(45, 70));
  EXPECT_EQ(device_->type3Caches().size(), 2);
}

TEST_F(TextTest, AnEmbeddedProgramThatCannotLoadFallsBackToTheSubstitute) {
  objs_.define(60, objs_.stream("this is no font program"));
  objs_.define(61, objs_.parse("<< /Subtype /TrueType /BaseFont /Broken /FirstChar 72 /LastChar 72 /Widths [800] "
                               "/FontDescriptor << /Flags 32 /FontFile2 60 0 R >> >>"));
  render("BT /F 50 Tf 10 30 Td (HH) Tj ET", "<< /Font << /F 61 0 R >> >>");
  std::vector<Blob> ink = blobs();
  ASSERT_EQ(ink.size(), 2u);
  EXPECT_NEAR(ink[1].x0 - ink[0].x0, 40, 1.01);
}

TEST_F(TextTest, EveryRenderModeFillsStrokesAndClips) {
  const std::string res = "<< /Font << /F << /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // Mode 0 first, to learn where the left stem of the H is.
  render("0 g BT /F 80 Tf 10 20 Td (H) Tj ET", res);
  const int row = 100 - 20 - 28;  // half the cap height above the baseline
  int a = -1, b = -1;
  for (int x = 0; x < 200; ++x) {
    if (dark(x, row)) {
      if (a < 0) a = x;
      b = x;
    } else if (a >= 0) {
      break;
    }
  }
  ASSERT_GE(b - a, 5);  // the stem is some 7 pixels wide
  const int mid = (a + b) / 2;
  struct Case {
    int mode;
    bool inkAtCenter, inkAtEdge, clips;
  } cases[] = {{0, true, true, false}, {1, false, true, false}, {2, true, true, false},
               {3, false, false, false}, {4, true, true, true}, {5, false, true, true},
               {6, true, true, true}, {7, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    render("0 g 0 G 2 w BT /F 80 Tf " + std::to_string(c.mode) + " Tr 10 20 Td (H) Tj ET", res);
    EXPECT_EQ(dark(mid, row), c.inkAtCenter);
    EXPECT_EQ(dark(a, row), c.inkAtEdge);
    EXPECT_FALSE(dark(150, 50));
    // Blue everywhere afterwards: only inside the glyph when the text clips.
    render("0 g 0 G 2 w BT /F 80 Tf " + std::to_string(c.mode) + " Tr 10 20 Td (H) Tj ET 0 0 1 rg 0 0 200 100 re f",
           res);
    RasterColor far = pixel(150, 50), inside = pixel(mid, row);
    EXPECT_EQ(far[2] == 255 && far[0] == 0, !c.clips) << int(far[0]) << "," << int(far[2]);
    EXPECT_EQ(far[0], c.clips ? 255 : 0);
    EXPECT_EQ(inside[2], 255);
    EXPECT_EQ(inside[0], 0);
  }
}

TEST_F(TextTest, Type3GlyphsComeFromTheCacheInTheCurrentColor) {
  objs_.define(30, objs_.stream("100 0 0 0 100 100 d1 0 0 100 100 re f"));
  objs_.define(31, objs_.parse("<< /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
                               "/CharProcs << /sq 30 0 R >> /Encoding << /Differences [97 /sq] >> "
                               "/FirstChar 97 /LastChar 97 /Widths [100] >>"));
  render("BT /T 20 Tf 10 10 Td 1 0 0 rg (a) Tj 0 0 1 rg (a) Tj 0 1 0 rg (a) Tj ET",
         "<< /Font << /T 31 0 R >> >>");
  ASSERT_EQ(device_->type3Caches().size(), 1);
  EXPECT_GE(device_->type3Caches().at(0).find('a'), 0);
  RasterColor r = pixel(20, 80), b = pixel(40, 80), g = pixel(60, 80);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(b[2], 255);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(g[1], 255);
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(pixel(80, 80)[1], 255);  // past the third glyph: white
  EXPECT_EQ(pixel(80, 80)[0], 255);
}

}  // namespace

namespace {

// A composite font that is not embedded, with a predefined CMap: the CIDs
// come from the Shift-JIS CMap, the glyphs from an installed CJK TrueType
// font registered for the collection (through the collection's
// CID-to-Unicode table and the font's Unicode cmap). Vertical writing
// advances downwards.
TEST_F(TextTest, PredefinedCMapWithAnInstalledCjkFont) {
  const char kFallback[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  if (readFile(kFallback).empty()) GTEST_SKIP() << "fonts-droid-fallback is not installed";
  const char* bin = std::getenv("TAVREL_BINARY_DIR");
  const std::string resource = std::string(bin ? bin : ".") + "/Resource";
  std::string rcPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tavrel-cjk-XXXXXX";
  int fd = mkstemp(rcPath.data());
  ASSERT_GE(fd, 0);
  const std::string rc = "cMapDir Adobe-Japan1 " + resource + "/CMap\ncidToUnicode Adobe-Japan1 " + resource +
                         "/cidToUnicode/Adobe-Japan1.cidToUnicode\n";
  ASSERT_EQ(write(fd, rc.data(), rc.size()), static_cast<ssize_t>(rc.size()));
  close(fd);
  settings_ = std::make_unique<GlobalSettings>(ByteString(rcPath.c_str()));
  unlink(rcPath.c_str());
  setGlobalSettings(settings_.get());
  settings_->registerCollectionFonts([&](const std::string& lang) {
    std::vector<platform::InstalledFontFace> faces;
    if (lang == "ja") {
      platform::InstalledFontFace face;
      face.family = "Droid Sans Fallback";
      face.file = kFallback;
      face.format = platform::FontFormat::TrueType;
      faces.push_back(face);
    }
    return faces;
  });

  for (const char* encoding : {"90ms-RKSJ-H", "90ms-RKSJ-V"}) {
    SCOPED_TRACE(encoding);
    objs_.define(30, objs_.parse(std::string("<< /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /") + encoding +
                                 " /DescendantFonts [<< /Subtype /CIDFontType2 /BaseFont /MS-Mincho "
                                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
                                 "/FontDescriptor << /FontName /MS-Mincho /Flags 4 >> >>] >>"));
    device_->startDocument(nullptr);
    fonts_ = std::make_unique<DocumentFontCache>();
    // Hiragana "a" twice (Shift-JIS 82A0), 40 points.
    if (encoding[10] == 'H') {
      render("BT /F 40 Tf 10 30 Td <82A082A0> Tj ET", "<< /Font << /F 30 0 R >> >>");
      std::vector<Blob> ink = blobs();
      ASSERT_EQ(ink.size(), 2u);
      EXPECT_NEAR(ink[1].x0 - ink[0].x0, 40, 6);  // full-width advance
      EXPECT_GT(ink[0].y1 - ink[0].y0, 20);      // real glyphs, not dots
    } else {
      render("BT /F 40 Tf 60 170 Td <82A082A0> Tj ET", "<< /Font << /F 30 0 R >> >>", 200, 200);
      std::vector<Blob> ink = blobs();
      ASSERT_EQ(ink.size(), 1u);                 // one column
      EXPECT_GT(ink[0].y1 - ink[0].y0, 60);      // two glyphs, one below the other
    }
  }
}

}  // namespace
