// The drawing engine, pixel pipe, blend functions and halftone screens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/blend_functions.h"
#include "raster/coverage_buffer.h"
#include "raster/halftone_screen.h"
#include "raster/raster_engine.h"
#include "raster/raster_stroker.h"
#include "raster_scenes.h"
#include "util/gmem.h"
#include "util/limits.h"

namespace raster_test {
namespace {

int countColor(const RasterBitmap& b, uint8_t gray) {
  int n = 0;
  RasterColor c;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) n += b.readPixel(x, y, &c) && c.c[0] == gray;
  }
  return n;
}

RasterPath line(double x0, double y0, double x1, double y1) {
  RasterPath p;
  p.beginSubpath(x0, y0);
  p.appendLine(x1, y1);
  return p;
}

TEST(RasterEngineTest, StateStackAndSetterGuards) {
  RasterBitmap b(10, 10, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, false);
  EXPECT_EQ(e.popState(), RasterStatus::NoSavedState);
  e.setFlatness(0.2);
  EXPECT_EQ(e.state().flatness, 1.0);
  e.setFlatness(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(e.state().flatness, 1.0);
  e.setFlatness(3);
  e.setFillAlpha(7);
  EXPECT_EQ(e.state().fillAlpha, 1.0);
  e.setFillAlpha(-1);
  EXPECT_EQ(e.state().fillAlpha, 0.0);
  const double dash[] = {1, 2};
  e.setDash(dash, 0, 5);
  EXPECT_TRUE(e.state().dash.empty());
  e.pushState();
  e.setFlatness(5);
  e.setDash(dash, 2, 1);
  e.intersectClipWithRect(0, 0, 3, 3);
  EXPECT_EQ(e.popState(), RasterStatus::Ok);
  EXPECT_EQ(e.state().flatness, 3);
  EXPECT_TRUE(e.state().dash.empty());
  EXPECT_EQ(e.clip().xMax(), 9.999);
}

TEST(RasterEngineTest, EmptyPathsAndModeMismatches) {
  RasterBitmap b(8, 8, 1, RasterColorMode::Rgb8, true);
  RasterBitmap gray(8, 8, 1, RasterColorMode::Mono8, true);
  RasterEngine e(&b, true);
  e.clearTo(RasterColor::rgb(1, 2, 3), 9);
  e.resetModifiedRegion();
  RasterPath empty;
  EXPECT_EQ(e.fill(empty, false), RasterStatus::EmptyPath);
  EXPECT_EQ(e.stroke(empty), RasterStatus::EmptyPath);
  EXPECT_EQ(e.compositeBitmap(gray, 0, 0, 0, 0, 8, 8, false, false), RasterStatus::ModeMismatch);
  EXPECT_EQ(e.copyRegionFrom(gray, 0, 0, 0, 0, 8, 8), RasterStatus::ModeMismatch);
  RasterColor c;
  b.readPixel(3, 3, &c);
  EXPECT_EQ(c, RasterColor::rgb(1, 2, 3));
  EXPECT_EQ(b.alphaRow(3)[3], 9);
  EXPECT_GT(e.modifiedXMin(), e.modifiedXMax());
}

TEST(RasterEngineTest, HalfAlphaOverOpaqueWhite) {
  RasterBitmap b(20, 20, 1, RasterColorMode::Bgr8, true);
  RasterEngine e(&b, true);
  e.clearTo(RasterColor::rgb(255, 255, 255), 255);
  e.setFillAlpha(0.5);
  e.setFillColor(RasterColor::rgb(0, 0, 0));
  e.resetModifiedRegion();
  ASSERT_EQ(e.fill(rectPath(2, 2, 18, 18), false), RasterStatus::Ok);
  RasterColor c;
  b.readPixel(10, 10, &c);
  // aS = 128: (127 * 255 + 128 * 0) / 255 = 127.
  EXPECT_EQ(c, RasterColor::rgb(127, 127, 127));
  EXPECT_EQ(b.alphaRow(10)[10], 255);
  EXPECT_EQ(e.lastClipResult(), ClipResult::AllInside);
  EXPECT_EQ(e.modifiedXMin(), 2);
  EXPECT_EQ(e.modifiedYMax(), 18);  // the edge's own subpixels in row 18
}

TEST(RasterEngineTest, TransparentPageKeepsCoverageInAlpha) {
  RasterBitmap b(8, 8, 1, RasterColorMode::Mono8, true);
  RasterEngine e(&b, true);
  e.clearTo(RasterColor::gray(255), 0);
  e.setFillColor(RasterColor::gray(0));
  e.fill(rectPath(2, 2, 4.25, 6), false);
  EXPECT_EQ(b.alphaRow(3)[3], 255);
  EXPECT_EQ(b.row(3)[3], 0);
  // Subpixel columns 16 and 17 (the edge's) are covered in each subrow:
  // count 8, shape 0.5^1.5 -> aS = round(255 * 0.3536) = 90.
  EXPECT_EQ(b.alphaRow(3)[4], 90);
  EXPECT_EQ(b.alphaRow(3)[5], 0);
  e.flattenOntoBackdrop(RasterColor::gray(255));
  EXPECT_EQ(b.alphaRow(3)[4], 255);
  EXPECT_EQ(b.row(3)[4], 255 - 90);
  EXPECT_EQ(b.row(3)[6], 255);
}

TEST(RasterEngineTest, Mono1ThroughTheDispersedScreen) {
  HalftoneParams params;
  params.size = 4;
  RasterBitmap b(16, 16, 1, RasterColorMode::Mono1, false);
  RasterEngine e(&b, false, params);
  const HalftoneScreen& s = e.screen();
  ASSERT_EQ(s.size(), 4);
  e.setFillColor(RasterColor::gray(128));
  e.fill(rectPath(0, 0, 16, 16), false);
  // Half the pixels of a 50% gray print white, in a regular pattern.
  EXPECT_EQ(countColor(b, 255), 128);
  RasterColor c, d;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      b.readPixel(x, y, &c);
      b.readPixel(x + 8, y + 4, &d);
      EXPECT_EQ(c, d);
    }
  }
  // Within 5 of the largest threshold: all white.
  e.setFillColor(RasterColor::gray(static_cast<uint8_t>(s.maxValue() - 5)));
  e.fill(rectPath(0, 0, 16, 16), false);
  EXPECT_EQ(countColor(b, 255), 256);
  e.setFillColor(RasterColor::gray(static_cast<uint8_t>(s.maxValue() - 6)));
  e.fill(rectPath(0, 0, 16, 16), false);
  EXPECT_LT(countColor(b, 255), 256);
}

TEST(RasterEngineTest, ClearToWritesStorageOrder) {
  struct Case {
    RasterColorMode mode;
    bool topDown;
    RasterColor color;
    uint8_t firstByte;
  };
  const Case cases[] = {
      {RasterColorMode::Mono1, true, RasterColor::gray(128), 0xff},
      {RasterColorMode::Mono1, false, RasterColor::gray(127), 0x00},
      {RasterColorMode::Mono8, false, RasterColor::gray(77), 77},
      {RasterColorMode::Rgb8, true, RasterColor::rgb(1, 2, 3), 1},
      {RasterColorMode::Bgr8, false, RasterColor::rgb(1, 2, 3), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    RasterBitmap b(5, 3, 4, c.mode, true, c.topDown);
    RasterEngine e(&b, false);
    e.clearTo(c.color, 42);
    EXPECT_EQ(b.lowestAddress()[0], c.firstByte);
    EXPECT_EQ(b.row(2)[0], c.firstByte);
    EXPECT_EQ(b.alphaRow(2)[4], 42);
    EXPECT_EQ(e.modifiedXMax(), 4);
    EXPECT_EQ(e.modifiedYMax(), 2);
  }
}

TEST(RasterEngineTest, StrokeWidthsAndDashes) {
  struct Case {
    const char* name;
    double width;
    std::vector<double> dash;
    int minBlack, maxBlack;
  };
  const Case cases[] = {
      // Without anti-aliasing a span covers every column its edges touch.
      {"hairline", 0, {}, 32, 32},
      {"dashed hairline", 0, {4, 4}, 20, 20},  // dashes 4-8, 12-16, 20-24, 28-32
      {"thin outline", 0.1, {}, 32, 32},
      {"wide", 3, {}, 128, 128},                // rows 5..8, columns 4..35
      {"dashed wide", 3, {2, 6}, 48, 48},
      {"zero-sum dash is solid", 3, {0, 0}, 128, 128},
      {"negative entries count as zero", 3, {-3, 0}, 128, 128},
      {"too many pieces is solid", 3, {1e-9, 1e-9}, 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterBitmap b(40, 12, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, false);
    e.clearTo(RasterColor::gray(255), 255);
    e.setLineWidth(c.width);
    e.setDash(c.dash.data(), static_cast<int>(c.dash.size()), 0);
    EXPECT_EQ(e.stroke(line(4, 6.5, 35, 6.5)), RasterStatus::Ok);
    const int black = countColor(b, 0);
    EXPECT_GE(black, c.minBlack);
    EXPECT_LE(black, c.maxBlack);
  }
}

// With stroke adjustment both sides of every segment land on whole pixels,
// so an axis-aligned stroke has no partly covered pixels at all, also where
// two segments meet in a join (the join's centre point and the neighbouring
// segment's end must snap together, or a sliver of the corner stays open).
// Mitred corners of a rectangle are square, so every pixel is 0 or 255.
TEST(RasterEngineTest, StrokeAdjustedRectangleHasSolidCorners) {
  for (double o : {0.0, 0.3, 0.5, 0.7}) {
    SCOPED_TRACE(::testing::Message() << "origin " << o);
    RasterBitmap b(60, 50, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, true);
    e.clearTo(RasterColor::gray(255), 255);
    e.setStrokeAdjust(true);
    e.setLineJoin(LineJoin::Miter);
    e.setLineWidth(4.1667);
    RasterPath p;
    p.beginSubpath(10.5 + o, 40.67 + o);
    p.appendLine(47.8 + o, 40.67 + o);
    p.appendLine(47.8 + o, 9.2 + o);
    p.appendLine(10.5 + o, 9.2 + o);
    p.closeSubpath();
    EXPECT_EQ(e.stroke(p), RasterStatus::Ok);
    EXPECT_GT(countColor(b, 0), 400);
    EXPECT_EQ(countColor(b, 0) + countColor(b, 255), 60 * 50);
  }
}

TEST(RasterEngineTest, StrokeAdjustmentDrawsThinRulesAsWholePixels) {
  // A vertical rule at x = 10.3: with stroke adjustment both sides snap
  // together to whole pixels and a rule thinner than a pixel still fills one
  // column completely (a table rule stays solid at any resolution); without
  // it the rule is only as dark as the area it covers.
  struct Case {
    double width;
    bool adjust;
    int darkest;  // gray of the darkest pixel in row 15 (0 = black)
    int column;   // where it is
    int dark;     // pixels of row 15 darker than 128
  };
  const Case cases[] = {
      {0.06, true, 0, 10, 1}, {0.57, true, 0, 10, 1}, {1.4, true, 0, 10, 1}, {2.6, true, 0, 9, 3},
      {0.06, false, 223, 10, 0}, {0.57, false, 89, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << (c.adjust ? " adjusted" : " plain"));
    RasterBitmap b(20, 30, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, true);
    e.clearTo(RasterColor::gray(255), 255);
    e.setStrokeAdjust(c.adjust);
    e.setLineWidth(c.width);
    ASSERT_EQ(e.stroke(line(10.3, 5, 10.3, 25)), RasterStatus::Ok);
    int darkest = 255, column = -1, dark = 0;
    for (int x = 0; x < b.width(); ++x) {
      RasterColor px;
      ASSERT_TRUE(b.readPixel(x, 15, &px));
      if (px.c[0] < darkest) darkest = px.c[0], column = x;
      dark += px.c[0] < 128;
    }
    EXPECT_EQ(darkest, c.darkest);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(dark, c.dark);
  }
}

TEST(RasterEngineTest, DashPhaseSkipsIntoThePattern) {
  RasterPath flat = line(0, 0, 10, 0);
  RasterPath dashed;
  // Phase 7 is 2 into the second period: the whole first dash is skipped,
  // so the path starts with a 3-unit gap, then dashes 3..5 and 8..10.
  ASSERT_TRUE(dashPath(flat, {2, 3}, 7, &dashed));
  ASSERT_EQ(dashed.length(), 4);
  EXPECT_DOUBLE_EQ(dashed.point(0).x, 3);
  EXPECT_DOUBLE_EQ(dashed.point(1).x, 5);
  EXPECT_DOUBLE_EQ(dashed.point(2).x, 8);
  EXPECT_DOUBLE_EQ(dashed.point(3).x, 10);
  EXPECT_TRUE(dashed.flags(2) & kPathSubpathStart);
  EXPECT_FALSE(dashPath(flat, {0, 0}, 0, &dashed));
  EXPECT_FALSE(dashPath(flat, {1, std::numeric_limits<double>::infinity()}, 0, &dashed));
  RasterPath huge = line(0, 0, 1e300, 0);
  EXPECT_FALSE(dashPath(huge, {1, 1}, 0, &dashed));
}

TEST(StrokeOutlineTest, MiterLimitAndReversals) {
  struct Case {
    const char* name;
    LineJoin join;
    double miterLimit;
    PathPoint turn;  // third point after (0,0) -> (10,0)
    bool tip;
  };
  const Case cases[] = {
      {"right angle miter", LineJoin::Miter, 10, {10, 10}, true},
      {"limit 1 bevels", LineJoin::Miter, 1.0, {10, 10}, false},
      {"bevel", LineJoin::Bevel, 10, {10, 10}, false},
      {"reversal never mitres", LineJoin::Miter, 1000, {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterPath p;
    p.beginSubpath(0, 0);
    p.appendLine(10, 0);
    p.appendLine(c.turn.x, c.turn.y);
    StrokeStyle style;
    style.width = 2;
    style.join = c.join;
    style.miterLimit = c.miterLimit;
    const RasterPath out = strokeOutline(p, style);
    // Pieces: segment (5 points), join (start + 2 or 3 + closing), segment.
    int joinStart = -1;
    for (int i = 1; i < out.length(); ++i) {
      if ((out.flags(i) & kPathSubpathStart) && out.point(i).x == 10 && out.point(i).y == 0) {
        joinStart = i;
        break;
      }
    }
    ASSERT_GE(joinStart, 0);
    int joinPoints = 0;
    for (int i = joinStart; i < out.length(); ++i) {
      ++joinPoints;
      if (out.flags(i) & kPathSubpathEnd) break;
    }
    EXPECT_EQ(joinPoints, c.tip ? 5 : 4);
  }
}

TEST(RasterEngineTest, HairlineClipResult) {
  RasterBitmap b(20, 20, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, false);
  e.stroke(line(2, 2, 10, 5));
  EXPECT_EQ(e.lastClipResult(), ClipResult::AllInside);
  e.stroke(line(30, 30, 40, 35));
  EXPECT_EQ(e.lastClipResult(), ClipResult::AllOutside);
  RasterPath both = line(2, 2, 10, 5);
  both.beginSubpath(30, 30);
  both.appendLine(40, 31);
  e.stroke(both);
  EXPECT_EQ(e.lastClipResult(), ClipResult::Partial);
}

TEST(BlendFunctionTest, SeparableModes) {
  struct Case {
    BlendMode mode;
    int s, d, expected;
  };
  const Case cases[] = {
      {BlendMode::Multiply, 200, 100, 78},    {BlendMode::Screen, 200, 100, 222},
      {BlendMode::Overlay, 200, 100, 156},    {BlendMode::Overlay, 100, 200, 189},
      {BlendMode::Darken, 200, 100, 100},     {BlendMode::Lighten, 200, 100, 200},
      {BlendMode::ColorDodge, 255, 10, 255},  {BlendMode::ColorDodge, 200, 100, 255},
      {BlendMode::ColorDodge, 100, 50, 82},   {BlendMode::ColorBurn, 0, 200, 0},
      {BlendMode::ColorBurn, 200, 100, 58},   {BlendMode::ColorBurn, 50, 100, 0},
      {BlendMode::HardLight, 200, 100, 189},  {BlendMode::SoftLight, 100, 200, 191},
      {BlendMode::SoftLight, 200, 100, 133},  {BlendMode::SoftLight, 200, 30, 60},
      {BlendMode::Difference, 100, 200, 100}, {BlendMode::Exclusion, 200, 100, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    BlendFunction f = blendFunctionFor(c.mode);
    ASSERT_NE(f, nullptr);
    const uint8_t s[3] = {static_cast<uint8_t>(c.s), 0, 0};
    const uint8_t d[3] = {static_cast<uint8_t>(c.d), 0, 0};
    uint8_t out[3] = {0, 0, 0};
    f(s, d, out, RasterColorMode::Mono8);
    EXPECT_EQ(out[0], c.expected);
  }
  EXPECT_EQ(blendFunctionFor(BlendMode::Normal), nullptr);
  EXPECT_EQ(blendFunctionFor(static_cast<BlendMode>(99)), nullptr);
}

TEST(BlendFunctionTest, HsvRoundTripsInEverySextant) {
  const int colors[][3] = {
      {250, 120, 10}, {120, 250, 10}, {10, 250, 120}, {10, 120, 250},
      {120, 10, 250}, {250, 10, 120}, {90, 90, 90},   {255, 0, 0},
  };
  for (const auto& c : colors) {
    SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]));
    int h, s, v, r, g, b;
    rgbToHsv(c[0], c[1], c[2], &h, &s, &v);
    hsvToRgb(h, s, v, &r, &g, &b);
    EXPECT_NEAR(r, c[0], 3);
    EXPECT_NEAR(g, c[1], 3);
    EXPECT_NEAR(b, c[2], 3);
  }
  // Gray bitmaps keep the backdrop under the non-separable modes.
  const uint8_t s[3] = {10, 0, 0}, d[3] = {200, 0, 0};
  uint8_t out[3] = {0, 0, 0};
  blendFunctionFor(BlendMode::Luminosity)(s, d, out, RasterColorMode::Mono8);
  EXPECT_EQ(out[0], 200);
}

TEST(HalftoneScreenTest, Constructions) {
  HalftoneParams p;
  p.size = 2;
  HalftoneScreen dispersed(p);
  ASSERT_EQ(dispersed.size(), 2);
  // Bayer 2x2 order from (1,1): values 1, 2, 3, 4 mapped onto 1..255.
  EXPECT_EQ(dispersed.threshold(1, 1), 1);
  EXPECT_EQ(dispersed.threshold(0, 0), 85);
  EXPECT_EQ(dispersed.threshold(1, 0), 170);
  EXPECT_EQ(dispersed.threshold(0, 1), 255);
  p.size = 3;
  EXPECT_EQ(HalftoneScreen(p).size(), 4);

  // A single cell gets a middle threshold instead of dividing by zero.
  p.size = 1;
  HalftoneScreen one(p);
  EXPECT_EQ(one.size(), 1);
  EXPECT_EQ(one.threshold(0, 0), 128);
  EXPECT_FALSE(one.test(0, 0, 100));
  EXPECT_TRUE(one.test(5, 7, 200));

  p.kind = HalftoneKind::Clustered;
  p.size = 7;
  HalftoneScreen clustered(p);
  EXPECT_EQ(clustered.size(), 6);

  p.kind = HalftoneKind::StochasticClustered;
  p.size = 3;
  p.dotRadius = 4;
  HalftoneScreen stochastic(p);
  EXPECT_EQ(stochastic.size(), 8);
  HalftoneScreen again(p);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(stochastic.threshold(i % 8, i / 8), again.threshold(i % 8, i / 8));

  // Hostile settings stay bounded and defined.
  p.size = 1 << 30;
  p.dotRadius = 1 << 30;
  p.kind = HalftoneKind::Dispersed;
  EXPECT_EQ(HalftoneScreen(p).size(), 256);
  p.kind = HalftoneKind::Clustered;
  p.gamma = std::numeric_limits<double>::quiet_NaN();
  p.blackThreshold = 0.5;
  HalftoneScreen clamped(p);
  EXPECT_EQ(clamped.size(), 256);
  EXPECT_GE(clamped.minValue(), 128);
}

TEST(HalftoneScreenTest, GammaAndThresholds) {
  HalftoneParams p;
  p.size = 4;
  p.gamma = 2.0;
  p.blackThreshold = 0.2;
  p.whiteThreshold = 0.8;
  HalftoneScreen s(p);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_GE(s.threshold(x, y), 51);
      EXPECT_LE(s.threshold(x, y), 204);
    }
  }
  EXPECT_TRUE(s.test(0, 0, 255));
  EXPECT_FALSE(s.test(0, 0, 0));
}

TEST(RasterEngineTest, GroupsCompositeBack) {
  RasterBitmap page(10, 10, 1, RasterColorMode::Rgb8, true);
  RasterEngine e(&page, false);
  e.clearTo(RasterColor::rgb(200, 100, 50), 255);

  RasterBitmap group(4, 4, 1, RasterColorMode::Rgb8, true);
  RasterEngine g(&group, false);
  g.copyRegionFrom(page, 3, 3, 0, 0, 4, 4);
  EXPECT_EQ(group.alphaRow(0)[0], 0);
  g.markNonIsolatedGroup(&page, 3, 3);
  g.setFillColor(RasterColor::rgb(0, 0, 255));
  g.setFillAlpha(0.5);
  g.fill(rectPath(0, 0, 2, 4), false);
  EXPECT_EQ(group.alphaRow(0)[0], 128);
  // Unpainted pixels stay at alpha 0 and leave the page alone.
  EXPECT_EQ(e.compositeBitmap(group, 0, 0, 3, 3, 4, 4, false, true), RasterStatus::Ok);
  RasterColor c;
  page.readPixel(6, 6, &c);
  EXPECT_EQ(c, RasterColor::rgb(200, 100, 50));
  page.readPixel(3, 3, &c);
  // As if drawn directly: (127 * 50 + 128 * 255) / 255 = 152, up to rounding.
  EXPECT_EQ(c.c[2], 151);
  EXPECT_EQ(c.c[0], 99);
  // Blocks hanging over either bitmap are cut, not overrun.
  EXPECT_EQ(e.compositeBitmap(group, -2, 0, 8, 8, 40, 40, true, false), RasterStatus::Ok);
  EXPECT_EQ(e.copyRegionFrom(group, 0, 0, -3, 9, 40, 40), RasterStatus::Ok);
}

TEST(RasterEngineTest, SoftMaskScalesAlpha) {
  RasterBitmap b(4, 1, 1, RasterColorMode::Mono8, true);
  RasterEngine e(&b, false);
  e.clearTo(RasterColor::gray(255), 255);
  auto mask = std::make_unique<RasterBitmap>(4, 1, 1, RasterColorMode::Mono8, false);
  const uint8_t m[4] = {0, 85, 170, 255};
  for (int x = 0; x < 4; ++x) mask->row(0)[x] = m[x];
  e.installSoftMask(std::move(mask));
  e.setFillColor(RasterColor::gray(0));
  e.fill(rectPath(0, 0, 3.5, 0.5), false);
  EXPECT_EQ(b.row(0)[0], 255);
  EXPECT_EQ(b.row(0)[1], 170);
  EXPECT_EQ(b.row(0)[2], 85);
  EXPECT_EQ(b.row(0)[3], 0);
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

// limits::kMaxFillCrossings: 60,000 page-high edges over 20,000 rows need
// 1.2e9 crossings, beyond the budget; the fill draws nothing (and returns at
// once instead of scanning for seconds).
TEST(RasterEngineTest, FillOverTheScanBudgetDrawsNothing) {
  RasterBitmap b(10, 20000, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, false);
  e.clearTo(RasterColor::gray(255), 255);
  e.setFillColor(RasterColor::gray(0));
  RasterPath comb;
  comb.beginSubpath(1, 0);
  for (int i = 0; i < 30000; ++i) {
    comb.appendLine(1 + (i % 8), 20000);
    comb.appendLine(1 + ((i + 1) % 8), 0);
  }
  comb.closeSubpath();
  EXPECT_EQ(e.fill(comb, false), RasterStatus::Ok);
  EXPECT_EQ(countColor(b, 255), 10 * 20000);
  // The same comb over 100 rows is well within the budget.
  RasterPath shortComb;
  shortComb.beginSubpath(1, 0);
  for (int i = 0; i < 300; ++i) {
    shortComb.appendLine(1 + (i % 8), 100);
    shortComb.appendLine(1 + ((i + 1) % 8), 0);
  }
  shortComb.closeSubpath();
  e.fill(shortComb, false);
  EXPECT_GT(countColor(b, 0), 0);
}

}  // namespace
}  // namespace raster_test

// 4 subpixels per pixel must fit in int: a wider page is refused as a failed
// allocation before any subpixel arithmetic runs.
TEST(RasterEngineTest, PagesBeyondTheRasterExtentAreRefused) {
  EXPECT_THROW(CoverageBuffer(limits::kMaxRasterExtent + 1), GMemException);
  EXPECT_THROW(CoverageBuffer(541666667), GMemException);
  // Mono1 keeps the wide row small (32 MB, never touched).
  RasterBitmap wide(limits::kMaxRasterExtent + 1, 1, 1, RasterColorMode::Mono1, false, true);
  EXPECT_THROW(RasterEngine(&wide, false), GMemException);
  EXPECT_THROW(RasterEngine(&wide, true), GMemException);
  // At the bound the anti-aliasing buffer is made (4 rows of 2^30 bits).
  EXPECT_NO_THROW(CoverageBuffer(limits::kMaxRasterExtent));
}
