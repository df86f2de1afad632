// Paths, flattening, edge lists, scan conversion, coverage and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/clip_region.h"
#include "raster/coverage_buffer.h"
#include "raster/curve_flattener.h"
#include "raster/edge_list.h"
#include "raster/raster_engine.h"
#include "raster/raster_path.h"
#include "raster/span_scanner.h"
#include "raster_scenes.h"

namespace raster_test {
namespace {

TEST(RasterPathTest, MisuseIsReportedAndLeavesThePathAlone) {
  RasterPath p;
  EXPECT_EQ(p.appendLine(1, 1), RasterStatus::NoCurrentPoint);
  EXPECT_EQ(p.appendCurve(1, 1, 2, 2, 3, 3), RasterStatus::NoCurrentPoint);
  EXPECT_EQ(p.closeSubpath(), RasterStatus::NoCurrentPoint);
  EXPECT_EQ(p.beginSubpath(0, 0), RasterStatus::Ok);
  EXPECT_EQ(p.beginSubpath(5, 5), RasterStatus::BadPath);
  EXPECT_EQ(p.length(), 1);
  EXPECT_EQ(p.appendCurve(1, 0, 2, 0, 3, 0), RasterStatus::Ok);
  EXPECT_EQ(p.flags(1), kPathCurveControl);
  EXPECT_EQ(p.flags(3), kPathSubpathEnd);
  EXPECT_EQ(p.flags(0), kPathSubpathStart);
  double x, y;
  ASSERT_TRUE(p.currentPoint(&x, &y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(p.closeSubpath(), RasterStatus::Ok);
  EXPECT_FALSE(p.currentPoint(&x, &y));
  EXPECT_EQ(p.appendLine(1, 1), RasterStatus::NoCurrentPoint);
}

TEST(RasterPathTest, CloseAddsALineOnlyWhenTheEndDiffers) {
  RasterPath open;
  open.beginSubpath(0, 0);
  open.appendLine(4, 0);
  open.appendLine(4, 4);
  open.closeSubpath();
  EXPECT_EQ(open.length(), 4);
  EXPECT_EQ(open.point(3).x, 0);

  RasterPath looped;
  looped.beginSubpath(0, 0);
  looped.appendLine(4, 0);
  looped.appendLine(0, 0);
  looped.closeSubpath();
  EXPECT_EQ(looped.length(), 3);
  EXPECT_TRUE(looped.flags(0) & kPathClosed);
  EXPECT_TRUE(looped.flags(2) & kPathClosed);
  EXPECT_TRUE(looped.flags(2) & kPathSubpathEnd);
}

TEST(RasterPathTest, AppendPathContinuesTheOtherOpenSubpath) {
  RasterPath a = rectPath(0, 0, 1, 1);
  RasterPath b;
  b.beginSubpath(5, 5);
  a.appendPath(b);
  EXPECT_EQ(a.length(), 6);
  EXPECT_EQ(a.appendLine(6, 6), RasterStatus::Ok);  // b's subpath is open in a
  a.translate(1, 2);
  EXPECT_EQ(a.point(5).x, 6);
  EXPECT_EQ(a.point(5).y, 7);
}

TEST(CurveFlattenerTest, PiecesDependOnFlatnessAndStayBounded) {
  struct Case {
    double size;
    double flatness;
    int minLines, maxLines;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1, 1, 1, 2},            // tiny: one split at most
      {100, 1, 8, 64},         // moderate
      {1e12, 1, 1024, 1024},   // huge: stops at the grid
      {100, 1e300, 1, 1},      // flatness squared overflows: one line
      {nan, 1, 1024, 1024},    // NaN never tests flat: grid limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    int lines = 0;
    double lastX = 0, lastY = 0;
    flattenCubic(0, 0, 0, c.size, c.size, c.size, c.size, 0, c.flatness, nullptr,
                 [&](double x, double y) {
                   ++lines;
                   lastX = x;
                   lastY = y;
                 });
    EXPECT_GE(lines, c.minLines);
    EXPECT_LE(lines, c.maxLines);
    if (!std::isnan(c.size)) {
      EXPECT_EQ(lastX, c.size);
      EXPECT_EQ(lastY, 0);
    }
  }
}

TEST(EdgeListTest, FlagsAndClosingEdges) {
  RasterPath p;
  p.beginSubpath(0, 0);
  p.appendLine(10, 0);
  p.appendLine(10, 5);
  const EdgeList open(p, kIdentityMatrix, 1, false);
  ASSERT_EQ(open.size(), 2);
  EXPECT_EQ(open[0].flags, kEdgeFirst | kEdgeOpenStart | kEdgeHorizontal);
  EXPECT_EQ(open[1].flags, kEdgeLast | kEdgeOpenEnd | kEdgeVertical);
  const EdgeList closed(p, kIdentityMatrix, 1, true);
  ASSERT_EQ(closed.size(), 3);
  EXPECT_EQ(closed[2].flags & (kEdgeLast | kEdgeFlipped), kEdgeLast | kEdgeFlipped);
  EXPECT_DOUBLE_EQ(closed[2].dxdy, 2.0);
}

TEST(EdgeListTest, HugeAndNanCoordinatesAreClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RasterPath p;
  p.beginSubpath(1e300, 2);
  p.appendLine(-3, -1e300);
  p.appendLine(nan, 3);  // the identity's zero times NaN makes both NaN
  const EdgeList e(p, kIdentityMatrix, 1, false);
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(e[0].x0, 1e7);
  EXPECT_EQ(e[0].y0, 2);
  EXPECT_EQ(e[0].y1, -1e7);
  EXPECT_EQ(e[1].x1, 0);
  EXPECT_EQ(e[1].y1, 0);
}

TEST(EdgeListTest, StrokeHintsSnapTogetherOrNotAtAll) {
  // A vertical bar 1.4 wide at x = 2.3; the hint snaps both sides.
  RasterPath bar = rectPath(2.3, 0, 3.7, 10);
  bar.addStrokeHint(1, 3, 0, 4);  // sides 1-2 (x = 3.7) and 3-4 (x = 2.3)
  const EdgeList snapped(bar, kIdentityMatrix, 1, true);
  EXPECT_EQ(snapped[0].x0, 2.0);   // L = floor(2.3 + 0.5)
  EXPECT_EQ(snapped[0].x1, 2.99);  // H = L + round(1.4) - 0.01

  RasterPath mixed = bar;
  mixed.appendPath(rectPath(20, 20, 25, 30));
  mixed.addStrokeHint(5, 5, 5, 9);  // fine: a horizontal edge with itself
  const EdgeList stillSnapped(mixed, kIdentityMatrix, 1, true);
  EXPECT_EQ(stillSnapped[0].x0, 2.0);

  RasterPath diagonal = mixed;
  diagonal.beginSubpath(0, 0);
  diagonal.appendLine(5, 5);
  diagonal.addStrokeHint(10, 10, 10, 11);  // a slanted control cancels all
  const EdgeList unsnapped(diagonal, kIdentityMatrix, 1, true);
  EXPECT_EQ(unsnapped[0].x0, 2.3);
}

TEST(SpanScannerTest, OverlappingSquaresUnderBothRules) {
  RasterPath p = rectPath(0, 0, 10, 10);
  p.appendPath(rectPath(5, 5, 15, 15));
  EdgeList e(p, kIdentityMatrix, 1, true);
  e.sort();
  SpanScanner nonzero(&e, false);
  EXPECT_EQ(nonzero.xMin(), 0);
  EXPECT_EQ(nonzero.xMax(), 15);
  EXPECT_EQ(nonzero.yMin(), 0);
  EXPECT_EQ(nonzero.yMax(), 15);
  EXPECT_EQ(spansOf(nonzero, 7), (std::vector<Span>{{0, 15}}));
  SpanScanner evenOdd(&e, true);
  // The overlap is outside, but the columns the inner edges touch stay.
  EXPECT_EQ(spansOf(evenOdd, 7), (std::vector<Span>{{0, 5}, {10, 15}}));
  EXPECT_TRUE(evenOdd.containsPoint(10, 7));   // on an edge
  EXPECT_FALSE(evenOdd.containsPoint(7, 7));
  EXPECT_TRUE(nonzero.containsPoint(7, 7));
  EXPECT_TRUE(nonzero.containsSpan(0, 15, 7));
  EXPECT_FALSE(evenOdd.containsSpan(0, 15, 7));
  EXPECT_TRUE(evenOdd.containsSpan(11, 15, 7));
  EXPECT_FALSE(evenOdd.containsSpan(0, 16, 7));
  // Going back up a row rebuilds the crossings.
  EXPECT_EQ(spansOf(evenOdd, 2), (std::vector<Span>{{0, 10}}));
}

TEST(SpanScannerTest, EmptyListGivesAnEmptyBox) {
  EdgeList e;
  SpanScanner s(&e, false);
  EXPECT_GT(s.xMin(), s.xMax());
  EXPECT_GT(s.yMin(), s.yMax());
  int x0, x1;
  EXPECT_FALSE(s.nextSpan(0, &x0, &x1));
}

TEST(CoverageTest, HalfCoveredPixelHasCountEight) {
  // Pixel 1 of the row is covered over its left half only.
  RasterPath p = rectPath(0, 0, 1.5, 1);
  EdgeList e(p, kIdentityMatrix, 1, true);
  e.scaleForCoverage();
  e.sort();
  SpanScanner s(&e, false);
  CoverageBuffer buf(4);
  int x0, x1;
  s.renderCoverageRow(&buf, 0, &x0, &x1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 1);
  // Bits 0..6 are set in each subrow: the edge at x = 6 touches bit 6.
  EXPECT_EQ(buf.count(0), 16);
  EXPECT_EQ(buf.count(1), 12);
  EXPECT_NEAR(coverageGamma()[8], std::pow(0.5, 1.5), 1e-12);
  EXPECT_EQ(coverageGamma()[16], 1.0);

  // An empty row reports xMin > xMax and leaves no bits behind.
  s.renderCoverageRow(&buf, 3, &x0, &x1);
  EXPECT_GT(x0, x1);
  EXPECT_EQ(buf.count(0), 0);
}

TEST(ClipRegionTest, RectanglePathsBecomeRectangles) {
  ClipRegion clip(0, 0, 99.999, 99.999, false);
  EXPECT_EQ(clip.classifyRect(10, 10, 20, 20), ClipResult::AllInside);
  clip.intersectPath(rectPath(10, 10, 50, 40), kIdentityMatrix, 1, false);
  EXPECT_EQ(clip.pathCount(), 0);
  EXPECT_EQ(clip.xMin(), 10);
  EXPECT_EQ(clip.yMax(), 40);
  EXPECT_EQ(clip.classifyRect(10, 10, 49, 39), ClipResult::AllInside);
  EXPECT_EQ(clip.classifyRect(10, 10, 50, 39), ClipResult::Partial);
  EXPECT_EQ(clip.classifyRect(50, 0, 60, 5), ClipResult::AllOutside);

  // A non-rectangular path is kept; then nothing is known to be inside.
  clip.intersectPath(starPath(30, 25, 15), kIdentityMatrix, 1, false);
  EXPECT_EQ(clip.pathCount(), 1);
  EXPECT_EQ(clip.classifyRect(29, 24, 30, 25), ClipResult::Partial);
  EXPECT_EQ(clip.classifySpan(28, 31, 25), ClipResult::AllInside);
  EXPECT_TRUE(clip.containsPoint(30, 25));
  EXPECT_FALSE(clip.containsPoint(11, 11));

  // Copies are independent.
  ClipRegion copy(clip);
  copy.intersectRect(0, 0, 5, 5);
  EXPECT_TRUE(clip.containsPoint(30, 25));
  EXPECT_FALSE(copy.containsPoint(30, 25));
}

TEST(ClipRegionTest, UpperBoundOnAPixelBoundaryExcludesThatPixel) {
  // The rectangle 10..50 x 10..40 covers pixels 10..49 and 10..39; a
  // fractional bound keeps the pixel it reaches into.
  ClipRegion clip(0, 0, 99.999, 99.999, false);
  clip.intersectRect(10, 10, 50, 40);
  EXPECT_TRUE(clip.containsPoint(49, 39));
  EXPECT_FALSE(clip.containsPoint(50, 20));
  EXPECT_FALSE(clip.containsPoint(20, 40));
  clip.intersectRect(10, 10, 45.5, 30.25);
  EXPECT_TRUE(clip.containsPoint(45, 30));
  EXPECT_FALSE(clip.containsPoint(46, 20));
  EXPECT_FALSE(clip.containsPoint(20, 31));

  // With anti-aliasing no coverage is left right of x = 8.
  ClipRegion aa(0, 0, 15.999, 3.999, true);
  aa.intersectRect(0, 0, 8, 4);
  CoverageBuffer buf(16);
  buf.fill();
  int x0 = 0, x1 = 15;
  aa.clipCoverageRow(&buf, &x0, &x1, 1);
  EXPECT_EQ(buf.count(7), 16);
  EXPECT_EQ(buf.count(8), 0);
  EXPECT_EQ(x1, 7);
}

TEST(ClipRegionTest, EmptyPathEmptiesTheClip) {
  ClipRegion clip(0, 0, 49.999, 49.999, true);
  RasterPath point;
  point.beginSubpath(3, 3);
  clip.intersectPath(point, kIdentityMatrix, 1, false);
  EXPECT_LT(clip.xMax(), clip.xMin());
  EXPECT_EQ(clip.classifyRect(0, 0, 49, 49), ClipResult::AllOutside);
  EXPECT_FALSE(clip.containsPoint(0, 0));
}

TEST(ClipRegionTest, AntialiasedClipSoftensCoverage) {
  ClipRegion clip(0, 0, 15.999, 3.999, true);
  // A triangle whose slanted edge crosses row 1.
  RasterPath tri;
  tri.beginSubpath(0, 0);
  tri.appendLine(8, 0);
  tri.appendLine(0, 8);
  tri.closeSubpath();
  clip.intersectPath(tri, kIdentityMatrix, 1, false);
  CoverageBuffer buf(16);
  buf.fill();
  int x0 = 0, x1 = 15;
  clip.clipCoverageRow(&buf, &x0, &x1, 1);
  EXPECT_EQ(buf.count(0), 16);
  EXPECT_GT(buf.count(6), 0);
  EXPECT_LT(buf.count(6), 16);
  EXPECT_EQ(buf.count(10), 0);
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

TEST(CurveCullingTest, InvisibleCurvePiecesBecomeSingleLines) {
  const RasterPath huge = circlePath(10, 10, 1e6);
  const double box[4] = {-2, -2, 22, 22};
  const EdgeList full(huge, kIdentityMatrix, 1, true);
  const EdgeList culled(huge, kIdentityMatrix, 1, true, box);
  EXPECT_GT(full.size(), 1000);
  EXPECT_LT(culled.size(), 100);
}

// Culling must not change a single visible pixel: the same shapes drawn
// through a 20 x 20 clip window and onto the whole page (whose visible box
// keeps far more of every curve) agree inside the window.
TEST(CurveCullingTest, VisiblePixelsDoNotDependOnTheVisibleBox) {
  RasterPath shapes = circlePath(10, 12, 30);           // mostly outside
  shapes.appendPath(circlePath(-40, 5, 45));            // bulges in from the left
  shapes.appendPath(circlePath(12, 10, 1e5, false));    // encloses everything
  RasterPath curl;
  curl.beginSubpath(-5, 25);
  curl.appendCurve(60, -40, -60, -40, 25, 30);          // loops above the window
  curl.closeSubpath();
  shapes.appendPath(curl);
  const int kOrigin = 90;
  for (bool antialias : {false, true}) {
    for (bool evenOdd : {false, true}) {
      SCOPED_TRACE(std::to_string(antialias) + std::to_string(evenOdd));
      RasterBitmap window(200, 200, 1, RasterColorMode::Mono8, false);
      RasterBitmap page(200, 200, 1, RasterColorMode::Mono8, false);
      for (RasterBitmap* b : {&window, &page}) {
        RasterEngine e(b, antialias);
        e.clearTo(RasterColor::gray(255), 255);
        if (b == &window) e.intersectClipWithRect(kOrigin, kOrigin, kOrigin + 20, kOrigin + 20);
        e.setTransform({1, 0, 0, 1, kOrigin, kOrigin});
        e.fill(shapes, evenOdd);
      }
      for (int y = kOrigin; y < kOrigin + 20; ++y) {
        for (int x = kOrigin; x < kOrigin + 20; ++x) {
          ASSERT_EQ(window.row(y)[x], page.row(y)[x]) << x << "," << y;
        }
      }
    }
  }
}

TEST(CurveCullingTest, HugeRoundJoinsStayCheap) {
  RasterBitmap b(30, 30, 1, RasterColorMode::Rgb8, true);
  RasterEngine e(&b, true);
  e.setLineWidth(1e9);
  e.setLineJoin(LineJoin::Round);
  e.setLineCap(LineCap::Round);
  RasterPath p;
  p.beginSubpath(0, 0);
  p.appendCurve(10, 40, 20, -40, 30, 0);
  // Without culling every join circle flattens to 4096 edges.
  EXPECT_EQ(e.stroke(p), RasterStatus::Ok);
  RasterColor c;
  b.readPixel(15, 15, &c);
  EXPECT_EQ(c, RasterColor::rgb(0, 0, 0));
}

}  // namespace
}  // namespace raster_test
