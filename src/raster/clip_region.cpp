/*
 * Keeps a drawing state's clip as a rectangle in double coordinates plus integer floors, narrowed
 * by intersectRect and by clip paths that intersectPath turns into sorted edge lists with one
 * SpanScanner each. Queries check the rectangle first and then ask every path's scanner, at four
 * times the pixel coordinates when anti-aliasing is on, because the edges were scaled before
 * sorting. updateFloors must run after every change to the double bounds, since containsPoint and
 * insideRow read only the integer copies. Copies share edge lists and masks but each holds its own
 * scanners.
 */
#include "raster/clip_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/clip_mask.h"
#include "raster/coverage_buffer.h"
#include "raster/raster_path.h"
#include "util/limits.h"

namespace {

// Floor of a clip bound; bounds are finite but may come from huge user
// rectangles, so they are kept inside the raster coordinate range.
int floorBound(double v) {
  // The negated comparison also catches NaN, which goes to the lower bound together with huge
  // negative values.
  if (!(v >= -limits::kMaxRasterCoordinate)) return static_cast<int>(-limits::kMaxRasterCoordinate);
  if (v > limits::kMaxRasterCoordinate) return static_cast<int>(limits::kMaxRasterCoordinate);
  return static_cast<int>(std::floor(v));
}

// Clip paths with at least this many edges keep their coverage in a
// ClipMask; simpler ones are cheaper to scan convert again per fill.
constexpr int kMinMaskedClipSegments = 256;

}  // namespace

// Corners may come in any order; they are sorted into min and max before the floors are derived.
ClipRegion::ClipRegion(double x0, double y0, double x1, double y1, bool antialias)
    : antialias_(antialias) {
  xMin_ = std::min(x0, x1);
  xMax_ = std::max(x0, x1);
  yMin_ = std::min(y0, y1);
  yMax_ = std::max(y0, y1);
  updateFloors();
}

ClipRegion::ClipRegion(const ClipRegion& other)
    : xMin_(other.xMin_),
      yMin_(other.yMin_),
      xMax_(other.xMax_),
      yMax_(other.yMax_),
      xMinI_(other.xMinI_),
      yMinI_(other.yMinI_),
      xMaxI_(other.xMaxI_),
      yMaxI_(other.yMaxI_),
      antialias_(other.antialias_) {
  // Edge lists and masks are shared, but each copy gets its own scanner from restartedCopy, so no
  // two regions use the same scanner object.
  copyPathsFrom(other);
}

ClipRegion& ClipRegion::operator=(const ClipRegion& other) {
  if (this == &other) return *this;
  xMin_ = other.xMin_, yMin_ = other.yMin_, xMax_ = other.xMax_, yMax_ = other.yMax_;
  xMinI_ = other.xMinI_, yMinI_ = other.yMinI_, xMaxI_ = other.xMaxI_, yMaxI_ = other.yMaxI_;
  antialias_ = other.antialias_;
  // copyPathsFrom appends, so the old paths must be dropped first.
  paths_.clear();
  copyPathsFrom(other);
  return *this;
}

ClipRegion::~ClipRegion() = default;

void ClipRegion::copyPathsFrom(const ClipRegion& other) {
  paths_.reserve(other.paths_.size());
  for (const ClipPath& p : other.paths_) {
    paths_.push_back(
        {p.edges, p.evenOdd, p.scanner->restartedCopy(), p.mask});
  }
}

// Example: xMin 2.3 and xMax 5.0 give xMinI 2 and xMaxI 4, since pixel 5 starts at the bound; xMax
// 5.2 gives xMaxI 5. The max with the lower floor keeps a rectangle thinner than a pixel, such as
// 2.3..2.6, at one column.
void ClipRegion::updateFloors() {
  xMinI_ = floorBound(xMin_);
  yMinI_ = floorBound(yMin_);
  // The last pixel column (row) the rectangle reaches into: an upper bound
  // on a pixel boundary excludes the pixel that starts there.
  xMaxI_ = std::max(xMinI_, floorBound(std::ceil(xMax_) - 1));
  yMaxI_ = std::max(yMinI_, floorBound(std::ceil(yMax_) - 1));
  // An inverted rectangle skips that max and takes the floor of its upper bound directly, so it is
  // not widened back to one pixel.
  if (xMax_ < xMin_) xMaxI_ = floorBound(xMax_);
  if (yMax_ < yMin_) yMaxI_ = floorBound(yMax_);
}

// Bounds only ever shrink here; disjoint rectangles leave a max below its min, which updateFloors
// handles.
RasterStatus ClipRegion::intersectRect(double x0, double y0, double x1, double y1) {
  const double xLo = std::min(x0, x1), xHi = std::max(x0, x1);
  const double yLo = std::min(y0, y1), yHi = std::max(y0, y1);
  if (xLo > xMin_) xMin_ = xLo;
  if (xHi < xMax_) xMax_ = xHi;
  if (yLo > yMin_) yMin_ = yLo;
  if (yHi < yMax_) yMax_ = yHi;
  updateFloors();
  return RasterStatus::Ok;
}

// The edge list is tested before any scaling, so a closed loop of four alternating axis-aligned
// edges is recognized in device pixels and becomes a rectangle intersection instead of a path; its
// opposite corners are the starts of edges 0 and 2.
RasterStatus ClipRegion::intersectPath(const RasterPath& path, const RasterMatrix& matrix,
                                       double flatness, bool evenOdd) {
  auto edges = std::make_shared<EdgeList>(path, matrix, flatness, true);
  const EdgeList& e = *edges;
  if (e.size() == 4) {
    const EdgeSegment& s0 = e[0];
    const EdgeSegment& s1 = e[1];
    const EdgeSegment& s2 = e[2];
    const EdgeSegment& s3 = e[3];
    auto vert = [](const EdgeSegment& s) { return s.x0 == s.x1; };
    auto horiz = [](const EdgeSegment& s) { return s.y0 == s.y1; };
    auto joined = [](const EdgeSegment& a, const EdgeSegment& b) {
      return a.x1 == b.x0 && a.y1 == b.y0;
    };
    const bool sides = (vert(s0) && horiz(s1) && vert(s2) && horiz(s3)) ||
                       (horiz(s0) && vert(s1) && horiz(s2) && vert(s3));
    if (sides && joined(s0, s1) && joined(s1, s2) && joined(s2, s3) && joined(s3, s0)) {
      return intersectRect(s0.x0, s0.y0, s2.x0, s2.y0);
    }
  }
  // An empty edge list empties the clip: xMax becomes xMin - 1, whose floor lies one below xMinI,
  // so every integer range test fails.
  if (e.empty()) {
    xMax_ = xMin_ - 1;
    yMax_ = yMin_ - 1;
    updateFloors();
    return RasterStatus::Ok;
  }
  // Scaling comes before sorting so the sorted order holds for the coordinates the scanner sees;
  // every later path query multiplies pixel coordinates by 4.
  if (antialias_) edges->scaleForCoverage();
  edges->sort();
  // A clip of many edges keeps its coverage once made (see ClipMask).
  std::shared_ptr<ClipMask> mask;
  // Only anti-aliased clips with 256 or more edges get a mask; the others keep a null mask and
  // scan again on each call.
  if (antialias_ && e.size() >= kMinMaskedClipSegments) mask = std::make_shared<ClipMask>();
  paths_.push_back(
      {edges, evenOdd, std::make_unique<SpanScanner>(edges.get(), evenOdd), std::move(mask)});
  return RasterStatus::Ok;
}

bool ClipRegion::containsPoint(int x, int y) {
  // With anti-aliasing, each path is tested at the pixel's top-left subpixel (4x, 4y).
  if (x < xMinI_ || x > xMaxI_ || y < yMinI_ || y > yMaxI_) return false;
  for (ClipPath& p : paths_) {
    const bool in = antialias_ ? p.scanner->containsPoint(4 * x, 4 * y)
                               : p.scanner->containsPoint(x, y);
    if (!in) return false;
  }
  return true;
}

void ClipRegion::insideRow(int x0, int x1, int y, uint8_t* inside) {
  if (x1 < x0) return;
  const size_t n = static_cast<size_t>(x1 - x0 + 1);
  if (y < yMinI_ || y > yMaxI_) {
    std::memset(inside, 0, n);
    return;
  }
  // The rectangle's columns, then each path clears what it leaves out.
  const int a = std::clamp(xMinI_, x0, x1 + 1), b = std::clamp(xMaxI_ + 1, a, x1 + 1);
  std::memset(inside, 0, static_cast<size_t>(a - x0));
  std::memset(inside + (a - x0), 1, static_cast<size_t>(b - a));
  std::memset(inside + (b - x0), 0, static_cast<size_t>(x1 + 1 - b));
  if (a >= b) return;
  for (ClipPath& p : paths_) {
    if (antialias_) {
      // Anti-aliased paths are sampled once per pixel on subrow 4y, stepping four subpixel columns
      // per entry.
      p.scanner->clearOutside(4 * a, 4, b - a, 4 * y, inside + (a - x0));
    } else {
      p.scanner->clearOutside(a, 1, b - a, y, inside + (a - x0));
    }
  }
}

ClipResult ClipRegion::classifyRect(int x0, int y0, int x1, int y1) const {
  // Pixel x covers [x, x + 1), so a rect is outside once its right edge x1 + 1 is at or left of
  // xMin; it is inside only when it lies wholly within the double bounds and no path could cut it.
  if (x1 + 1.0 <= xMin_ || x0 > xMax_ || y1 + 1.0 <= yMin_ || y0 > yMax_) {
    return ClipResult::AllOutside;
  }
  if (x0 >= xMin_ && x1 + 1.0 <= xMax_ && y0 >= yMin_ && y1 + 1.0 <= yMax_ && paths_.empty()) {
    return ClipResult::AllInside;
  }
  return ClipResult::Partial;
}

ClipResult ClipRegion::classifySpan(int x0, int x1, int y) {
  if (x1 + 1.0 <= xMin_ || x0 > xMax_ || y + 1.0 <= yMin_ || y > yMax_) {
    return ClipResult::AllOutside;
  }
  // A span that the rectangle cuts is Partial without asking the paths; otherwise it is inside
  // only if every path holds the whole span, subpixels 4 * x0 to 4 * x1 + 3 when anti-aliased.
  if (!(x0 >= xMin_ && x1 + 1.0 <= xMax_ && y >= yMin_ && y + 1.0 <= yMax_)) {
    return ClipResult::Partial;
  }
  for (ClipPath& p : paths_) {
    const bool in = antialias_ ? p.scanner->containsSpan(4 * x0, 4 * x1 + 3, 4 * y)
                               : p.scanner->containsSpan(x0, x1, y);
    if (!in) return ClipResult::Partial;
  }
  return ClipResult::AllInside;
}

// Clamping xMin at -1 and xMax at bitWidth + 1 before scaling keeps both products within int range
// for huge bounds. Example: bounds 2.3 and 5.6 give first 9 and end 23.
void ClipRegion::keptColumns(int bitWidth, int* first, int* end) const {
  *first = std::min(static_cast<int>(std::floor(4 * std::max(xMin_, -1.0))), bitWidth);
  *end = std::max(static_cast<int>(std::ceil(4 * std::min(xMax_, bitWidth + 1.0))), 0);
}

// Pixel x owns subpixel columns 4x..4x + 3; the kept ones are counted and multiplied by the 4
// subrows. With first 9 and end 23, pixel 2 keeps columns 9..11, giving 4 * 3 = 12.
int ClipRegion::rectCoverage(int x, int bitWidth) const {
  int e, s;
  keptColumns(bitWidth, &e, &s);
  return 4 * std::max(0, std::min(4 * x + 4, s) - std::max(4 * x, e));
}

// Columns outside [first, end) are cleared in all subrows first; a side the rectangle cut is then
// moved to its integer floor, so the paths only scan columns the rectangle keeps. Masked paths
// reuse stored coverage, the others scan the row on each call.
void ClipRegion::clipCoverageRow(CoverageBuffer* buffer, int* x0, int* x1, int y) {
  int e, s;
  keptColumns(buffer->bitWidth(), &e, &s);
  if (4 * *x0 < e) {
    buffer->clearBitsAllRows(4 * *x0, e);
    *x0 = xMinI_;
  }
  if (s < 4 * *x1 + 4) {
    buffer->clearBitsAllRows(s, 4 * *x1 + 4);
    *x1 = xMaxI_;
  }
  for (ClipPath& p : paths_) {
    if (p.mask) {
      p.mask->clipCoverageRow(*p.scanner, buffer, *x0, *x1, y);
    } else {
      p.scanner->clipCoverageRow(buffer, *x0, *x1, y);
    }
  }
}
