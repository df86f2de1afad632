// Scan conversion and clipping on hostile geometry, and the page work
// budget in the rasterizer. Each case must end in well under a second;
// the test's time-out shows a bound that broke.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/clip_region.h"
#include "raster/coverage_buffer.h"
#include "raster/edge_list.h"
#include "raster/raster_engine.h"
#include "raster/span_scanner.h"
#include "raster_scenes.h"
#include "util/gmem.h"
#include "util/limits.h"
#include "util/work_budget.h"

namespace raster_test {
namespace {

// A zigzag of n lines between the top (y0) and bottom (y1) of a band of
// width w: the top points move right and the bottom points left, so every
// line crosses every other one and the crossing order reverses down the band.
RasterPath crossingLines(int n, double w, double y0, double y1) {
  RasterPath p;
  const double dx = w / (n / 2 + 1);
  p.beginSubpath(0, y0);
  for (int k = 0; k < n / 2; ++k) {
    p.appendLine(w - k * dx, y1);
    p.appendLine((k + 1) * dx, y0);
  }
  p.closeSubpath();
  return p;
}

// 200,000 edges that all cross within 8 rows: walking down, each row's
// crossings arrive in the reverse of the order they had a few rows up.
// Sorting them by insertion would take 2e10 moves; the spans must be those
// of a scanner that builds each row from scratch.
TEST(HostileScanTest, CrossingOrderThatReversesSortsInNLogN) {
  for (const bool evenOdd : {false, true}) {
    SCOPED_TRACE(evenOdd ? "even-odd" : "nonzero");
    EdgeList edges(crossingLines(200000, 1000, 0, 8), kIdentityMatrix, 1, true);
    edges.sort();
    SpanScanner walking(&edges, evenOdd);
    walking.setMergeThreshold(INT64_MAX);  // sorted rows, not merged ones
    for (int y = walking.yMin(); y <= walking.yMax(); ++y) {
      SCOPED_TRACE(y);
      SpanScanner fresh(&edges, evenOdd);
      const std::vector<Span> expected = spansOf(fresh, y);
      EXPECT_EQ(spansOf(walking, y), expected);
      EXPECT_FALSE(expected.empty());
    }
  }
}

// Rows asked for going down with gaps (a fill that skips empty rows under a
// clip path) carry the crossing list down instead of reading again every
// segment between the first live edge and the row: here two page-high
// edges come first, so reading again would cost every segment above the
// row, for each row asked (1.6e9 reads, a few seconds). The work budget
// counts the segments read.
TEST(HostileScanTest, RowsAskedWithGapsDoNotReadEverySegmentAgain) {
  constexpr int kHeight = 40000;
  RasterPath path;
  path.beginSubpath(0, 0);
  path.appendLine(1, kHeight);
  path.appendLine(2, 0);
  path.closeSubpath();
  for (int k = 0; k < kHeight; ++k) {  // a small square in every row
    path.beginSubpath(10, k + 0.25);
    path.appendLine(11, k + 0.25);
    path.appendLine(11, k + 0.75);
    path.appendLine(10, k + 0.75);
    path.closeSubpath();
  }
  EdgeList edges(path, kIdentityMatrix, 1, true);
  edges.sort();
  SpanScanner skipping(&edges, false);
  WorkBudget budget(0, 0);
  WorkBudgetScope scope(&budget);
  int checked = 0;
  for (int y = 0; y < kHeight; y += 2) {
    const std::vector<Span> spans = spansOf(skipping, y);
    ASSERT_EQ(spans.size(), 2u) << y;
    if (y % 4000 == 0) {
      SCOPED_TRACE(y);
      SpanScanner fresh(&edges, false);
      EXPECT_EQ(spans, spansOf(fresh, y));
      ++checked;
    }
  }
  EXPECT_EQ(checked, kHeight / 4000);
  // Each segment read about once, each row's few crossings counted (32
  // units each in a list this long); reading again would count 1.6e9.
  EXPECT_LT(budget.used(), 50 * static_cast<int64_t>(edges.size()));
}

// A crossing of a long edge list costs more than one of a short list (its
// edge is read from memory the caches no longer hold), and the page's work
// budget counts it so: kCrossingUnits + segments / kSegmentsPerCrossingUnit
// units, at most kMaxCrossingUnits.
TEST(HostileScanTest, CrossingsOfLongEdgeListsCostMoreWork) {
  struct Case {
    int lines;
    int64_t unitsPerCrossing;
  };
  const int32_t perUnit = limits::kSegmentsPerCrossingUnit;
  const Case cases[] = {{2000, limits::kCrossingUnits},
                        {3 * perUnit, limits::kCrossingUnits + 3},
                        {40 * perUnit, limits::kMaxCrossingUnits}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EdgeList edges(crossingLines(c.lines, 100, 0, 40), kIdentityMatrix, 1, true);
    edges.sort();
    ASSERT_GE(edges.size(), c.lines);
    SpanScanner scanner(&edges, false);
    WorkBudget budget(0, 0);
    WorkBudgetScope scope(&budget);
    std::vector<Span> spans = spansOf(scanner, 20);
    ASSERT_FALSE(spans.empty());
    // The first row reads every segment (all start above it) once more.
    const int64_t crossingUnits = budget.used() - edges.size();
    const int64_t crossings = crossingUnits / c.unitsPerCrossing;
    EXPECT_EQ(crossingUnits % c.unitsPerCrossing, 0);
    EXPECT_GE(crossings, c.lines);  // every line crosses the row
    EXPECT_LE(crossings, edges.size());
  }
}

// Saving the state copies each clip path's scanner restarted, without
// reading the edges again: the copy of a scanner left anywhere gives every
// row as a fresh scanner does, merged rows included.
TEST(HostileScanTest, RestartedScannersAnswerAsFreshOnes) {
  EdgeList edges(crossingLines(3000, 200, 0, 40), kIdentityMatrix, 1, true);
  edges.sort();
  for (const bool evenOdd : {false, true}) {
    SCOPED_TRACE(evenOdd ? "even-odd" : "nonzero");
    SpanScanner walked(&edges, evenOdd);
    for (int y = walked.yMin(); y <= (walked.yMin() + walked.yMax()) / 2; ++y) spansOf(walked, y);
    const std::unique_ptr<SpanScanner> copy = walked.restartedCopy();
    EXPECT_EQ(copy->yMin(), walked.yMin());
    EXPECT_EQ(copy->xMax(), walked.xMax());
    SpanScanner fresh(&edges, evenOdd);
    for (int y = fresh.yMin(); y <= fresh.yMax(); ++y) {
      SCOPED_TRACE(y);
      EXPECT_EQ(spansOf(*copy, y), spansOf(fresh, y));
    }
  }
}

// Many edges per row are merged by column instead of sorted. The merged
// rows must give the sorted rows' spans and point and span tests: walking
// down into the crossing band and out of it again, and in any row order,
// with horizontal and vertical edges among the sloped ones.
TEST(HostileScanTest, MergedRowsAnswerAsSortedRows) {
  RasterPath path = crossingLines(3000, 200, 10, 30);
  path.beginSubpath(20, 0);  // a tall frame around the band
  path.appendLine(180, 0);
  path.appendLine(180, 40);
  path.appendLine(20, 40);
  path.closeSubpath();
  path.beginSubpath(5, 2);  // a sloped sliver
  path.appendLine(190, 38.5);
  path.appendLine(191, 38.5);
  path.closeSubpath();
  EdgeList edges(path, kIdentityMatrix, 1, true);
  edges.sort();
  for (const bool evenOdd : {false, true}) {
    SCOPED_TRACE(evenOdd ? "even-odd" : "nonzero");
    SpanScanner merged(&edges, evenOdd), sorted(&edges, evenOdd);
    sorted.setMergeThreshold(INT64_MAX);
    std::vector<int> rows;
    for (int y = merged.yMin() - 1; y <= merged.yMax() + 1; ++y) rows.push_back(y);
    for (int y = merged.yMax() + 1; y >= merged.yMin() - 1; y -= 3) rows.push_back(y);
    int mergedRows = 0;
    for (const int y : rows) {
      SCOPED_TRACE(y);
      const std::vector<Span> spans = spansOf(merged, y);
      ASSERT_EQ(spans, spansOf(sorted, y));
      mergedRows += merged.rowMerged();
      ASSERT_FALSE(sorted.rowMerged());
      for (int x = -1; x <= 201; x += 7) {
        ASSERT_EQ(merged.containsPoint(x, y), sorted.containsPoint(x, y)) << "x " << x;
        ASSERT_EQ(merged.containsSpan(x, x + 9, y), sorted.containsSpan(x, x + 9, y)) << "x " << x;
      }
    }
    // The band's rows (twice over) were merged, the others were not.
    EXPECT_GT(mergedRows, 20);
    EXPECT_LT(mergedRows, static_cast<int>(rows.size()) - 20);
  }
}

// Clip tests of whole rows (compositing, glyphs, aliased fills) walk each
// clip path's row once; they must answer as containsPoint does pixel by
// pixel, with and without anti-aliasing, inside the clip rectangle and
// beyond it, on merged rows and on sorted ones.
TEST(HostileScanTest, InsideRowsAnswerAsContainsPoint) {
  for (const bool antialias : {false, true}) {
    for (const bool evenOdd : {false, true}) {
      SCOPED_TRACE(testing::Message() << (antialias ? "anti-aliased" : "aliased") << (evenOdd ? " even-odd" : " nonzero"));
      ClipRegion clip(2.5, 1.2, 195.3, 58.7, antialias);
      clip.intersectPath(crossingLines(antialias ? 400 : 1200, 200, 3, 57), kIdentityMatrix, 1, evenOdd);
      ASSERT_EQ(clip.pathCount(), 1);
      std::vector<uint8_t> inside(206);
      int in = 0;
      for (int y = -1; y <= 61; ++y) {
        clip.insideRow(-3, 202, y, inside.data());
        for (int x = -3; x <= 202; ++x) {
          ASSERT_EQ(inside[x + 3] != 0, clip.containsPoint(x, y)) << "x " << x << " y " << y;
          in += inside[x + 3] != 0;
        }
      }
      EXPECT_GT(in, 1000);
      EXPECT_LT(in, 200 * 56);
    }
  }
}

// Testing points against a clip path is work even when every point is
// outside (an image drawn again and again under a clip that leaves it out):
// the page's budget counts each point tested, also in a row whose crossings
// are already built.
TEST(HostileScanTest, PointsTestedAgainstAClipPathCountAsWork) {
  ClipRegion clip(2.5, 1.2, 195.3, 58.7, false);
  clip.intersectPath(crossingLines(1200, 200, 3, 57), kIdentityMatrix, 1, false);
  ASSERT_EQ(clip.pathCount(), 1);
  std::vector<uint8_t> inside(206);
  WorkBudget budget(0, 0);
  WorkBudgetScope scope(&budget);
  clip.insideRow(-3, 202, 30, inside.data());
  const int64_t before = budget.used();
  clip.insideRow(-3, 202, 30, inside.data());
  EXPECT_GE(budget.used() - before, 190);  // the columns inside the clip's box
  EXPECT_LE(budget.used() - before, 206);
}

// The 4 coverage bits of page pixel x in subrow i.
int nibble(const CoverageBuffer& b, int i, int x) {
  return (b.row(i)[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f;
}

// A clip path of many edges keeps its coverage once made: clipping through
// it clears exactly the bits the path's scanner clears, for any column range
// and in any row order.
TEST(HostileScanTest, KeptClipCoverageMatchesTheScanner) {
  const RasterPath star = crossingLines(600, 64, 1, 30);
  ClipRegion clip(0, 0, 63.999, 31.999, true);
  clip.intersectPath(star, kIdentityMatrix, 1, true);
  ASSERT_EQ(clip.pathCount(), 1);
  EdgeList edges(star, kIdentityMatrix, 1, true);
  edges.scaleForCoverage();
  edges.sort();
  SpanScanner scanner(&edges, true);
  CoverageBuffer viaClip(64), viaScanner(64);
  struct Range {
    int x0, x1;
  };
  const Range ranges[] = {{0, 63}, {3, 3}, {4, 9}, {7, 40}, {60, 63}};
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 31; y >= 0; y -= 1 + pass) {  // bottom up, twice over
      for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << "row " << y << " columns " << r.x0 << ".." << r.x1);
        viaClip.fill();
        viaScanner.fill();
        int x0 = r.x0, x1 = r.x1;
        clip.clipCoverageRow(&viaClip, &x0, &x1, y);
        scanner.clipCoverageRow(&viaScanner, r.x0, r.x1, y);
        // Only the columns asked for count (the scanner may clear more).
        for (int i = 0; i < 4; ++i) {
          for (int x = r.x0; x <= r.x1; ++x) {
            EXPECT_EQ(nibble(viaClip, i, x), nibble(viaScanner, i, x)) << "subrow " << i << " x " << x;
          }
        }
      }
    }
  }
}

// The same kind of path as a clip, then 200 strip fills under it: each fill
// reuses the clip's coverage instead of scan converting 20,000 crossing
// edges again. The strips together give the pixels of one fill of the page.
TEST(HostileScanTest, ComplexClipIsScanConvertedOnce) {
  const int w = 200, h = 100;
  RasterBitmap strips(w, h, 1, RasterColorMode::Mono8, false);
  RasterBitmap whole(w, h, 1, RasterColorMode::Mono8, false);
  const RasterPath clipPath = crossingLines(20000, w, 0, h);
  for (RasterBitmap* b : {&strips, &whole}) {
    RasterEngine e(b, true);
    e.clearTo(RasterColor::gray(255), 255);
    e.setFillColor(RasterColor::gray(0));
    e.intersectClipWithPath(clipPath, true);
    if (b == &strips) {
      // Each strip covers the subpixel columns of one pixel column.
      for (int i = 0; i < w; ++i) e.fill(rectPath(i, 0, i + 0.99, h), false);
    } else {
      e.fill(rectPath(0, 0, w - 0.01, h), false);
    }
  }
  int black = 0;
  for (int y = 0; y < h; ++y) {
    SCOPED_TRACE(y);
    ASSERT_EQ(std::memcmp(strips.row(y), whole.row(y), w), 0);
    for (int x = 0; x < w; ++x) black += whole.row(y)[x] == 0;
  }
  EXPECT_GT(black, w * h / 10);
}

// A white 100 x 100 gray page whose fill color is black.
struct WhitePage {
  RasterBitmap b{100, 100, 1, RasterColorMode::Mono8, false};
  RasterEngine e{&b, true};
  WhitePage() {
    e.clearTo(RasterColor::gray(255), 255);
    e.setFillColor(RasterColor::gray(0));
  }
};

// A path that flattens to more edges than an edge list may hold is more
// work than a page may spend: under a page budget it spends the budget and
// draws nothing (later fills neither); without one it fails as an
// impossible allocation.
TEST(HostileScanTest, PathsBeyondTheEdgeLimitSpendThePageBudget) {
  RasterPath zigzag;
  zigzag.beginSubpath(0, 0);
  for (int i = 1; i <= limits::kMaxEdgeSegments; ++i) zigzag.appendLine(i % 2 ? 90 : 10, 0.00004 * i);
  zigzag.closeSubpath();
  WhitePage page;
  RasterEngine& e = page.e;
  {
    WorkBudget budget(4000000000, 0);
    WorkBudgetScope scope(&budget);
    EXPECT_EQ(e.fill(zigzag, false), RasterStatus::Ok);
    EXPECT_TRUE(budget.exhausted());
    EXPECT_EQ(e.intersectClipWithPath(zigzag, false), RasterStatus::Ok);
    e.fill(rectPath(0, 0, 100, 100), false);
  }
  RasterColor c;
  ASSERT_TRUE(page.b.readPixel(50, 50, &c));
  EXPECT_EQ(c.c[0], 255);
  EXPECT_THROW(e.fill(zigzag, false), GMemException);
}

// A path may hold limits::kMaxRasterPathPoints points. One more spends the
// page's budget and leaves the path as it was (stroke outlines of dashed
// paths reach this); without a budget it fails as an impossible allocation.
TEST(HostileScanTest, PathsBeyondThePointLimitSpendThePageBudget) {
  RasterPath path;
  path.beginSubpath(0, 0);
  for (int i = 1; i < limits::kMaxRasterPathPoints; ++i) {
    ASSERT_EQ(path.appendLine(i % 100, 0.00001 * i), RasterStatus::Ok);
  }
  {
    WorkBudget budget(4000000000, 0);
    WorkBudgetScope scope(&budget);
    EXPECT_EQ(path.appendLine(5, 5), RasterStatus::PathTooLong);
    EXPECT_EQ(path.appendCurve(1, 1, 2, 2, 3, 3), RasterStatus::PathTooLong);
    EXPECT_TRUE(budget.exhausted());
    EXPECT_EQ(path.length(), limits::kMaxRasterPathPoints);
  }
  EXPECT_THROW(path.appendLine(5, 5), GMemException);
}

// The rasterizer charges the page's work budget for segments, crossings
// and pixels; once it is spent nothing more is drawn, and a fresh budget
// draws again.
TEST(HostileScanTest, SpentWorkBudgetStopsDrawing) {
  WhitePage page;
  RasterBitmap& b = page.b;
  RasterEngine& e = page.e;
  {
    WorkBudget budget(30000, 0);
    WorkBudgetScope scope(&budget);
    e.fill(rectPath(0, 0, 100, 50), false);  // 5,000 pixels and 800 crossings
    EXPECT_FALSE(budget.exhausted());
    const int64_t afterOne = budget.used();
    EXPECT_GE(afterOne, 5000);
    for (int i = 0; i < 10 && !budget.exhausted(); ++i) e.fill(rectPath(0, 50, 100, 100), false);
    EXPECT_TRUE(budget.exhausted());
    e.setFillColor(RasterColor::gray(128));
    e.fill(rectPath(0, 0, 100, 100), false);  // not drawn
  }
  RasterColor c;
  ASSERT_TRUE(b.readPixel(50, 25, &c));
  EXPECT_EQ(c.c[0], 0);
  {
    WorkBudget budget(30000, 0);
    WorkBudgetScope scope(&budget);
    e.fill(rectPath(0, 0, 10, 10), false);
    EXPECT_FALSE(budget.exhausted());
  }
  ASSERT_TRUE(b.readPixel(5, 5, &c));
  EXPECT_EQ(c.c[0], 128);
  ASSERT_TRUE(b.readPixel(50, 25, &c));
  EXPECT_EQ(c.c[0], 0);
}

}  // namespace
}  // namespace raster_test
