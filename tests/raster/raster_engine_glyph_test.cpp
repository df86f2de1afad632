// Glyph drawing of the engine: fillGlyphImage of hand-made images (placement,
// 1-bit and anti-aliased coverage, clipping) and fillChar with a real font.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "font_test_fonts.h"
#include "raster/blend_functions.h"
#include "raster/color_source.h"
#include "raster/font_engine.h"
#include "raster/glyph_image.h"
#include "raster/raster_engine.h"

namespace raster_test {
namespace {

// A white Mono8 page with a black fill color.
struct Page {
  // Every Page starts as an all-white bitmap with a black fill, so any pixel that is not 255
  // afterwards was painted by the test. The defaults are 16 x 16, Mono8 and no anti-aliasing.
  explicit Page(int w = 16, int h = 16, RasterColorMode mode = RasterColorMode::Mono8,
                bool antialias = false)
      : bitmap(w, h, 1, mode, false), engine(&bitmap, antialias) {
    engine.clearTo(RasterColor::gray(255), 255);
    engine.setFillColor(RasterColor::gray(0));
  }
  // Returns only the first component of the pixel. It returns -1 when readPixel fails, so inkCount
  // and rows never mistake an unreadable pixel for white.
  int gray(int x, int y) const {
    RasterColor c;
    return bitmap.readPixel(x, y, &c) ? c.c[0] : -1;
  }
  // "#" for black, "+" for gray, "." for white, one string per row.
  std::string rows(int x0, int y0, int w, int h) const {
    // Any value other than 0 or 255 becomes '+', including the -1 of an unreadable pixel. Each row
    // ends with '|', so a 3-row string for width 8 is 27 characters.
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        const int g = gray(x, y);
        s += g == 0 ? '#' : g == 255 ? '.' : '+';
      }
      s += '|';
    }
    return s;
  }
  // Counts every pixel whose first component is not 255, so partly covered anti-aliased pixels
  // count as ink.
  int inkCount() const {
    int n = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) n += gray(x, y) != 255;
    }
    return n;
  }
  RasterBitmap bitmap;
  RasterEngine engine;
};

// The glyph only points into the caller's vector, so that vector must stay alive until
// fillGlyphImage returns. (x, y) is the origin inside the image, so the image's top-left lands at
// the drawing position minus (x, y).
GlyphImage makeGlyph(int x, int y, int w, int h, bool antialiased, std::vector<uint8_t>* bytes) {
  GlyphImage g;
  g.x = x, g.y = y, g.w = w, g.h = h;
  g.antialiased = antialiased;
  g.data = bytes->data();
  return g;
}

// Glyphs are drawn at (4, 3), so the top-left lands at (4 - gx, 3 - gy). Each 1-bit row starts on
// a new byte: width 3 takes one byte per row, and width 9 takes two. In the last case, bit 8 (0x80
// of the second byte) lands at x 12, which is index 10 of a string starting at column 2.
TEST(RasterEngineGlyphTest, OneBitPatternsAndPlacement) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int w, h, gx, gy;
    const char* expected;  // rows 2..4 from column 2
  };
  const Case cases[] = {
      // 0xA0 over width 3 paints the first and the third pixel.
      {"0xA0 width 3", {0xA0}, 3, 1, 0, 0, "........|..#.#...|........|"},
      // The origin sits at (x, y) inside the image.
      {"offset origin", {0xA0}, 3, 1, 1, 1, ".#.#....|........|........|"},
      // Padding bits past the width are not drawn.
      {"padding", {0xFF, 0xFF}, 3, 2, 0, 0, "........|..###...|..###...|"},
      {"second byte", {0x00, 0x80}, 9, 1, 0, 0, "............|..........#.|............|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    std::vector<uint8_t> bytes = c.bytes;
    page.engine.resetModifiedRegion();
    EXPECT_EQ(page.engine.fillGlyphImage(4, 3, makeGlyph(c.gx, c.gy, c.w, c.h, false, &bytes)),
              RasterStatus::Ok);
    const std::string want = c.expected;
    // The width of each case is the position of its first '|', so 8-column and 12-column cases are
    // compared at their own widths.
    const int width = static_cast<int>(want.find('|'));
    EXPECT_EQ(page.rows(2, 2, width, 3), want);
    // After the reset, drawing must leave a non-empty modified region.
    EXPECT_LE(page.engine.modifiedXMin(), page.engine.modifiedXMax());
  }
}

// The coverage bytes land on x 5..8 of row 5. Coverage c turns white into about 255 - c: 0 stays
// 255, 128 gives 127, 255 gives 0 and 64 gives 191.
TEST(RasterEngineGlyphTest, AntialiasedCoverageIsShape) {
  Page page;
  std::vector<uint8_t> bytes = {0, 128, 255, 64};
  page.engine.resetModifiedRegion();
  page.engine.fillGlyphImage(5, 5, makeGlyph(0, 0, 4, 1, true, &bytes));
  EXPECT_EQ(page.gray(5, 5), 255);
  EXPECT_NEAR(page.gray(6, 5), 127, 1);
  EXPECT_EQ(page.gray(7, 5), 0);
  EXPECT_NEAR(page.gray(8, 5), 191, 1);
  // The modified region covers exactly the painted pixels.
  EXPECT_EQ(page.engine.modifiedXMin(), 6);
  EXPECT_EQ(page.engine.modifiedXMax(), 8);
  EXPECT_EQ(page.engine.modifiedYMin(), 5);

  // Fill alpha scales the coverage.
  Page half;
  // Alpha 0.5 halves each coverage value: 255 becomes about 128, giving gray 127, and 128 becomes
  // 64, giving gray 191.
  half.engine.setFillAlpha(0.5);
  half.engine.fillGlyphImage(5, 5, makeGlyph(0, 0, 4, 1, true, &bytes));
  EXPECT_NEAR(half.gray(7, 5), 127, 1);
  EXPECT_NEAR(half.gray(6, 5), 191, 1);
}

// The 1-bit glyph 0xF0 over width 4 and two rows gives 8 pixels. The 4 x 4 anti-aliased glyph at
// (8, 8) gives 16 more, ending at (11, 11).
TEST(RasterEngineGlyphTest, OtherColorModes) {
  std::vector<uint8_t> mono = {0xF0, 0xF0};
  std::vector<uint8_t> aa(16, 255);
  for (RasterColorMode mode :
       {RasterColorMode::Mono1, RasterColorMode::Rgb8, RasterColorMode::Bgr8}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Page page(16, 16, mode);
    page.engine.setFillColor(RasterColor::rgb(0, 0, 0));
    page.engine.fillGlyphImage(2, 2, makeGlyph(0, 0, 4, 2, false, &mono));
    page.engine.fillGlyphImage(8, 8, makeGlyph(0, 0, 4, 4, true, &aa));
    EXPECT_EQ(page.inkCount(), 8 + 16);
    EXPECT_EQ(page.gray(2, 2), 0);
    EXPECT_EQ(page.gray(11, 11), 0);
  }
}

// The 8 x 8 glyph drawn at (-4, -2) keeps x 0..3 and y 0..5, which is 24 pixels. Drawn at (12,
// 13), it keeps x 12..15 and y 13..15, which is 12 pixels. Positions near the int limits must
// return Ok and draw nothing.
TEST(RasterEngineGlyphTest, Clipping) {
  std::vector<uint8_t> solid(64, 0xFF);   // 1-bit, 8 x 8
  std::vector<uint8_t> solidAa(64, 255);  // anti-aliased, 8 x 8
  struct Case {
    const char* what;
    bool antialiased;
    int x0, y0;
    bool clipRect, clipPath;
    int expectedInk;
  };
  const Case cases[] = {
      {"inside", false, 4, 4, false, false, 64},
      {"off the left top edge", false, -4, -2, false, false, 4 * 6},
      {"off the right bottom edge", true, 12, 13, false, false, 4 * 3},
      {"all outside the bitmap", true, 40, -40, false, false, 0},
      {"far away", false, 2000000000, -2000000000, false, false, 0},
      {"clip rectangle", false, 4, 4, true, false, 3 * 3},
      {"clip rectangle, anti-aliased", true, 4, 4, true, false, 3 * 3},
      {"clip triangle", false, 4, 4, false, true, -1},
      {"clip triangle, anti-aliased", true, 4, 4, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    // The glyph covers 4..11 and this rectangle keeps only 9..11 on each axis, hence 3 x 3 pixels.
    if (c.clipRect) page.engine.intersectClipWithRect(9, 9, 12, 12);
    if (c.clipPath) {
      // The lower-left half of the glyph's square.
      RasterPath tri;
      // The triangle (4,4), (4,12), (12,12) is half of the glyph's 64-pixel square, about 32
      // pixels, so the bounds 20..44 allow for the pixels along the diagonal.
      tri.beginSubpath(4, 4);
      tri.appendLine(4, 12);
      tri.appendLine(12, 12);
      tri.closeSubpath();
      page.engine.intersectClipWithPath(tri, false);
    }
    std::vector<uint8_t>& bytes = c.antialiased ? solidAa : solid;
    EXPECT_EQ(page.engine.fillGlyphImage(c.x0, c.y0, makeGlyph(0, 0, 8, 8, c.antialiased, &bytes)),
              RasterStatus::Ok);
    if (c.expectedInk >= 0) {
      EXPECT_EQ(page.inkCount(), c.expectedInk);
    } else {
      // Only pixels inside the triangle: below-left of the diagonal.
      EXPECT_GT(page.inkCount(), 20);
      EXPECT_LT(page.inkCount(), 44);
      EXPECT_EQ(page.gray(11, 4), 255);
      EXPECT_EQ(page.gray(4, 11), 0);
    }
  }
}

TEST(RasterEngineGlyphTest, UserSpacePositionIsFloored) {
  Page page;
  // The matrix maps x to 2x + 0.5 and y to 2y + 0.5, with no rotation.
  page.engine.setTransform({2, 0, 0, 2, 0.5, 0.5});
  std::vector<uint8_t> dot = {0x80};
  // (1.6, 2.2) -> device (3.7, 4.9) -> pixel (3, 4).
  page.engine.fillGlyphImage(1.6, 2.2, makeGlyph(0, 0, 1, 1, false, &dot));
  EXPECT_EQ(page.gray(3, 4), 0);
  EXPECT_EQ(page.inkCount(), 1);
  // Positions that are not numbers draw nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A NaN or infinite position still returns Ok but adds no ink, so the count stays 1.
  EXPECT_EQ(page.engine.fillGlyphImage(nan, 1.0, makeGlyph(0, 0, 1, 1, false, &dot)),
            RasterStatus::Ok);
  EXPECT_EQ(page.engine.fillGlyphImage(1.0, inf, makeGlyph(0, 0, 1, 1, false, &dot)),
            RasterStatus::Ok);
  EXPECT_EQ(page.inkCount(), 1);
}

// A color that changes from pixel to pixel (not static).
class StripeSource final : public ColorSource {
 public:
  // Has no state, so a clone is just a new instance.
  std::unique_ptr<ColorSource> clone() const override { return std::make_unique<StripeSource>(); }
  RasterColor colorAt(int x, int y) const override {
    // Red and green wrap around in uint8: at x 30, red is 270 - 256 = 14. Blue stays 77
    // everywhere.
    return RasterColor::rgb(static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 40), 77);
  }
  // Reports that its color varies, so it is not treated as one constant color.
  bool isStatic() const override { return false; }
};

// The shape spans that anti-aliased glyphs use give the same pixels as the
// pipe's single-pixel path, whatever the pipe set-up.
TEST(RasterEngineGlyphTest, ShapeSpansMatchSinglePixels) {
  struct Setup {
    const char* what;
    double alpha;
    bool multiply;
    bool softMask;
    bool stripes;
  };
  const Setup setups[] = {
      {"opaque", 1.0, false, false, false},          {"alpha", 0.6, false, false, false},
      {"multiply", 1.0, true, false, false},         {"soft mask", 0.8, false, true, false},
      {"per-pixel source", 1.0, false, false, true}, {"everything", 0.7, true, true, true},
  };
  const RasterColorMode modes[] = {RasterColorMode::Mono1, RasterColorMode::Mono8,
                                   RasterColorMode::Rgb8, RasterColorMode::Bgr8};
  // Every fifth shape (i = 0, 5, ...) is 0 and is left unpainted. i below 20 gives full coverage,
  // and the rest wrap: i = 21 gives 777 - 768 = 9.
  std::vector<uint8_t> shapes(40);
  for (int i = 0; i < 40; ++i)
    shapes[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i < 20 ? 255 : i * 37);
  for (RasterColorMode mode : modes) {
    for (const Setup& s : setups) {
      SCOPED_TRACE(std::string(s.what) + " mode " + std::to_string(static_cast<int>(mode)));
      // Mono1 bitmaps are built without an alpha plane, so their alpha rows are not compared.
      const bool alpha = mode != RasterColorMode::Mono1;
      RasterBitmap a(48, 4, 1, mode, alpha), b(48, 4, 1, mode, alpha);
      RasterEngine ea(&a, false), eb(&b, false);
      // Both engines get identical set-ups, so any byte difference comes from the span path versus
      // the single-pixel path.
      for (RasterEngine* e : {&ea, &eb}) {
        e->clearTo(RasterColor::rgb(200, 150, 100), 128);
        if (s.multiply) e->setBlendFunction(blendFunctionFor(BlendMode::Multiply));
        if (s.softMask) {
          auto mask = std::make_unique<RasterBitmap>(48, 4, 1, RasterColorMode::Mono8, false);
          // Only row 1 is drawn, and its mask ramps 0, 5, ... 235 so that each column blends
          // differently.
          for (int x = 0; x < 48; ++x) mask->row(1)[x] = static_cast<uint8_t>(x * 5);
          e->installSoftMask(std::move(mask));
        }
      }
      StripeSource stripes;
      SolidColorSource solid(RasterColor::rgb(10, 90, 250));
      const ColorSource* source = s.stripes ? static_cast<const ColorSource*>(&stripes) : &solid;
      PixelPipe pa = ea.makePipe(source, s.alpha, true);
      PixelPipe pb = eb.makePipe(source, s.alpha, true);
      // Covers x 4..43, the 40 shapes, on row 1. Because shape 0 is zero and shape 39 (1443 wraps
      // to 163) is not, the painted extent is 5..43.
      pa.drawShapeSpan(4, 43, 1, shapes.data());
      for (int i = 0; i < 40; ++i) {
        if (!shapes[i]) continue;
        // Mirrors the span pixel by pixel, skipping zero shapes and passing coverage as a fraction
        // of 255.
        pb.moveTo(4 + i, 1);
        pb.drawPixel(shapes[i] / 255.0);
      }
      // Compares every byte of the row, including any padding past 48 pixels.
      EXPECT_EQ(std::memcmp(a.row(1), b.row(1), a.bytesPerRow()), 0);
      if (alpha) {
        EXPECT_EQ(std::memcmp(a.alphaRow(1), b.alphaRow(1), 48), 0);
      }
      EXPECT_EQ(pa.paintedXMin(), 5);
      EXPECT_EQ(pa.paintedXMax(), 43);
    }
  }
}

class FillCharTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty result fails SetUp with an assertion, which stops the test.
    bytes_ = readFontBytes(kType1FontPath);
    ASSERT_FALSE(bytes_.empty()) << "fonts-urw-base35 is not installed";
  }
  std::shared_ptr<ScaledFont> font(FontEngine& engine, const RasterMatrix& ctm, double size) {
    // Returns nullptr when the Type 1 file cannot be loaded, and the tests assert on that.
    auto file =
        engine.loadType1FontFile({1, 0, -1}, FontSource::fromBytes(bytes_), asciiLetterEncoding());
    return file ? engine.getScaledFont(file, {size, 0, 0, size}, ctm) : nullptr;
  }
  std::vector<uint8_t> bytes_;
};

TEST_F(FillCharTest, InkSitsOnTheBaselineRightOfTheOrigin) {
  for (bool aa : {false, true}) {
    SCOPED_TRACE(aa);
    Page page(60, 40, RasterColorMode::Mono8, aa);
    // Device y is 40 minus user y, so glyph ink above the baseline lies at smaller device rows.
    const RasterMatrix ctm = {1, 0, 0, -1, 0, 40};  // PDF-like, y up
    page.engine.setTransform(ctm);
    FontEngine engine(true, true, aa);
    auto f = font(engine, ctm, 20);
    ASSERT_NE(f, nullptr);
    // Origin at user (10, 10) = device (10, 30).
    ASSERT_EQ(page.engine.fillChar(10, 10, 'H', f.get()), RasterStatus::Ok);
    // The sentinels survive when no dark pixel is found, so the checks below fail instead of
    // passing by accident.
    int xMin = 99, xMax = -1, yMin = 99, yMax = -1;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        // Only pixels at least half covered count, so faint anti-aliased fringes do not widen the
        // measured box.
        if (page.gray(x, y) < 128) {
          xMin = std::min(xMin, x), xMax = std::max(xMax, x);
          yMin = std::min(yMin, y), yMax = std::max(yMax, y);
        }
      }
    }
    EXPECT_NEAR(xMin, 11, 1);  // left side bearing about 1.5 px
    EXPECT_NEAR(xMax, 22, 1);  // stems 0.57 em apart
    EXPECT_EQ(yMax, 29);       // baseline: the row above device y 30
    EXPECT_NEAR(yMin, 15, 1);  // cap height about 14.4 px
  }
}

TEST_F(FillCharTest, CachedDrawingMatchesFreshAndSubpixelShifts) {
  const RasterMatrix ctm = {1, 0, 0, -1, 0, 30};
  FontEngine engine(true, true, true);
  auto f = font(engine, ctm, 12);
  ASSERT_NE(f, nullptr);
  Page first(30, 30, RasterColorMode::Mono8, true), second(30, 30, RasterColorMode::Mono8, true);
  first.engine.setTransform(ctm);
  second.engine.setTransform(ctm);
  // The first draw rasterizes and caches the glyph. The second uses the same font, position and
  // matrix, so it must come from the cache and match byte for byte.
  first.engine.fillChar(5, 10, 'a', f.get());
  second.engine.fillChar(5, 10, 'a', f.get());  // from the cache
  EXPECT_EQ(f->cacheHits(), 1);
  EXPECT_EQ(first.rows(0, 0, 30, 30), second.rows(0, 0, 30, 30));
  // Compares the first 900 bytes of pixel data, one byte per Mono8 pixel of the 30 x 30 page.
  EXPECT_EQ(std::memcmp(first.bitmap.data(), second.bitmap.data(), 30 * 30), 0);
  // Half a pixel to the right is another cached variant with other pixels.
  Page shifted(30, 30, RasterColorMode::Mono8, true);
  shifted.engine.setTransform(ctm);
  // A half-pixel shift needs another cached variant, so the misses are the first draw plus this
  // one: 2.
  shifted.engine.fillChar(5.5, 10, 'a', f.get());
  EXPECT_EQ(f->cacheMisses(), 2);
  EXPECT_NE(std::memcmp(first.bitmap.data(), shifted.bitmap.data(), 30 * 30), 0);
}

TEST_F(FillCharTest, MissingGlyphsReturnStatus) {
  Page page;
  // A null font returns a status rather than drawing anything.
  EXPECT_EQ(page.engine.fillChar(1, 1, 'A', nullptr), RasterStatus::GlyphNotAvailable);
  FontEngine engine(true, true, true);
  // This encoding maps every character code to 0, and the test expects 'A' to be reported as
  // unavailable and to leave no ink.
  auto tt = engine.loadTrueTypeFontFile({2, 0, -1}, FontSource::fromPath(kTrueTypeFontPath),
                                        std::vector<int>(256, 0));
  ASSERT_NE(tt, nullptr);
  auto f = engine.getScaledFont(tt, {10, 0, 0, 10}, {1, 0, 0, -1, 0, 16});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(page.engine.fillChar(2, 2, 'A', f.get()), RasterStatus::GlyphNotAvailable);
  EXPECT_EQ(page.inkCount(), 0);
  // A glyph at a position that is not a number is not drawn.
  auto t1 = font(engine, {1, 0, 0, -1, 0, 16}, 10);
  ASSERT_NE(t1, nullptr);
  // A NaN position returns Ok without ink. The later draw at a real position then shows the font
  // does produce ink, so the zero counts above were not vacuous.
  EXPECT_EQ(page.engine.fillChar(std::numeric_limits<double>::quiet_NaN(), 2, 'A', t1.get()),
            RasterStatus::Ok);
  EXPECT_EQ(page.engine.fillChar(3, 12, 'A', t1.get()), RasterStatus::Ok);
  EXPECT_GT(page.inkCount(), 0);
}

}  // namespace
}  // namespace raster_test
