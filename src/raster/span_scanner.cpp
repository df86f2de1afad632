#include "raster/span_scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/coverage_buffer.h"
#include "util/limits.h"
#include "util/work_budget.h"

namespace {

// floor(v) as an int for v inside the int range (edge coordinates are
// clamped well inside it): the same value as std::floor without the
// library's handling of huge values, on the path of every crossing.
inline int floorToInt(double v) {
  const int i = static_cast<int>(v);
  return i - (static_cast<double>(i) > v);
}

// The crossing of segment s (index i) with row y, or false when s ends above
// the row. Inlined into the row builders: a fill of many edges spends most
// of its time here, once per active edge and subrow.
inline bool crossingAt(const EdgeSegment& s, int i, int y, bool evenOdd, Crossing* c) {
  const double yd = y;
  const bool flipped = (s.flags & kEdgeFlipped) != 0;
  const double yA = flipped ? s.y1 : s.y0;
  const double yB = flipped ? s.y0 : s.y1;
  if (yB < yd) return false;
  const double lo = s.x1 < s.x0 ? s.x1 : s.x0;
  const double hi = s.x1 > s.x0 ? s.x1 : s.x0;
  double xa, xb;
  if (!(s.flags & (kEdgeHorizontal | kEdgeVertical))) {
    // Written as max-then-min so that NaN ends at lo, without branches.
    double a = s.x0 + (yd - s.y0) * s.dxdy;
    double b = s.x0 + (yd + 1 - s.y0) * s.dxdy;
    a = a > lo ? a : lo;
    a = a < hi ? a : hi;
    b = b > lo ? b : lo;
    b = b < hi ? b : hi;
    xa = a < b ? a : b;
    xb = a < b ? b : a;
  } else if (s.flags & kEdgeHorizontal) {
    xa = lo;
    xb = hi;
  } else {
    xa = xb = s.x0;
  }
  int count = 0;
  if (!(yd < yA) && !(yd >= yB) && !(s.flags & kEdgeHorizontal)) count = (evenOdd || flipped) ? 1 : -1;
  *c = {floorToInt(xa), floorToInt(xb), count, i};
  return true;
}

// The first column s reaches at the bottom of row y (a sloped segment), the
// top of row y + 1: a merged walk carries it to the next row.
inline int bottomColumn(const EdgeSegment& s, int y) {
  const double lo = s.x1 < s.x0 ? s.x1 : s.x0;
  const double hi = s.x1 > s.x0 ? s.x1 : s.x0;
  double b = s.x0 + (static_cast<double>(y) + 1 - s.y0) * s.dxdy;
  b = b > lo ? b : lo;
  b = b < hi ? b : hi;
  return floorToInt(b);
}

// crossingAt for row y given *carried, the bottomColumn of row y - 1, which
// is the column of the segment's top in row y (computed the same way, so
// the result is the same); sets *carried for row y + 1.
inline bool crossingBelow(const EdgeSegment& s, int i, int y, bool evenOdd, int* carried, Crossing* c) {
  if (s.flags & (kEdgeHorizontal | kEdgeVertical)) return crossingAt(s, i, y, evenOdd, c);
  const double yd = y;
  const bool flipped = (s.flags & kEdgeFlipped) != 0;
  const double yA = flipped ? s.y1 : s.y0;
  const double yB = flipped ? s.y0 : s.y1;
  if (yB < yd) return false;
  const int top = *carried;
  const int bottom = bottomColumn(s, y);
  *carried = bottom;
  const int count = (!(yd < yA) && !(yd >= yB)) ? ((evenOdd || flipped) ? 1 : -1) : 0;
  *c = {std::min(top, bottom), std::max(top, bottom), count, i};
  return true;
}

}  // namespace

SpanScanner::SpanScanner(const EdgeList* edges, bool evenOdd) : edges_(edges), evenOdd_(evenOdd) {
  crossings_.reserve(16);
  const int n = edges->size();
  if (n > 0) {
    double xLo = (*edges)[0].x0, xHi = xLo, yHi = (*edges)[0].lowerY();
    for (const EdgeSegment& s : edges->segments()) {
      xLo = std::min(xLo, std::min(s.x0, s.x1));
      xHi = std::max(xHi, std::max(s.x0, s.x1));
      yHi = std::max(yHi, s.lowerY());
    }
    xMin_ = static_cast<int>(std::floor(xLo));
    xMax_ = static_cast<int>(std::floor(xHi));
    yMin_ = static_cast<int>(std::floor((*edges)[0].upperY()));
    yMax_ = static_cast<int>(std::floor(yHi));
  }
  crossingUnits_ = std::min(limits::kCrossingUnits + n / limits::kSegmentsPerCrossingUnit,
                            limits::kMaxCrossingUnits);
  row_ = yMin_ - 1;
}

SpanScanner::SpanScanner(const SpanScanner& other, Restart)
    : edges_(other.edges_), evenOdd_(other.evenOdd_), xMin_(other.xMin_), yMin_(other.yMin_),
      xMax_(other.xMax_), yMax_(other.yMax_), crossingUnits_(other.crossingUnits_),
      mergeThreshold_(other.mergeThreshold_) {
  crossings_.reserve(16);
  row_ = yMin_ - 1;
}

std::unique_ptr<SpanScanner> SpanScanner::restartedCopy() const {
  return std::unique_ptr<SpanScanner>(new SpanScanner(*this, Restart{}));
}

void SpanScanner::coverageBox(int* x0, int* y0, int* x1, int* y1) const {
  *x0 = xMin_ / 4;
  *y0 = yMin_ / 4;
  *x1 = xMax_ / 4;
  *y1 = yMax_ / 4;
}

void SpanScanner::buildCrossings(int y) {
  const std::vector<EdgeSegment>& segs = edges_->segments();
  const int count = static_cast<int>(segs.size());
  // Going down keeps the crossing list: the segments that reach row y are
  // those of the last row that still do, and those starting below it.
  const bool forward = y > row_ && row_ >= yMin_;
  const bool nextRow = forward && y == row_ + 1;
  const int start = y < row_ ? 0 : firstSegment_;
  int i = start;
  const double yd = y;
  while (i < count && segs[i].y0 < yd && segs[i].y1 < yd) ++i;
  const int first = i;
  // Segments are sorted by their upper end, so the end of the candidates
  // only moves forward while rows go down.
  int stop = (y >= row_ && stopSegment_ > first) ? stopSegment_ : first;
  while (stop < count && segs[stop].upperY() < yd + 1) ++stop;
  // Segments read to find the crossings beyond those carried from the row
  // above, charged with the crossings.
  const int read = (first - start) + (stop - (forward ? std::max(first, stopSegment_) : first));

  Crossing c;
  const bool wasMerged = merged_;
  if (nextRow && wasMerged) {
    // A merged row's list is in segment order, read front to back; each
    // crossing's top column was computed as the bottom of the row above.
    const size_t n = crossings_.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      const int seg = crossings_[k].segment;
      int carried = carried_[k];
      if (seg >= first && crossingBelow(segs[seg], seg, y, evenOdd_, &carried, &c)) {
        crossings_[kept] = c;
        carried_[kept++] = carried;
      }
    }
    crossings_.resize(kept);
    carried_.resize(kept);
    for (int k = std::max(first, stopSegment_); k < stop; ++k) {
      if (crossingAt(segs[k], k, y, evenOdd_, &c)) {
        crossings_.push_back(c);
        carried_.push_back(bottomColumn(segs[k], y));
      }
    }
  } else if (forward) {
    // Walking down: the previous row's crossings are recomputed in place
    // and segments that started reaching this row are appended. One row
    // down, in x order the list is then nearly sorted; the segments are
    // visited in that order, scattered over the list, so a few are fetched
    // ahead.
    constexpr size_t kFetchAhead = 8;
    const size_t n = crossings_.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      if (k + kFetchAhead < n) __builtin_prefetch(&segs[crossings_[k + kFetchAhead].segment]);
      const int seg = crossings_[k].segment;
      if (seg >= first && crossingAt(segs[seg], seg, y, evenOdd_, &c)) crossings_[kept++] = c;
    }
    crossings_.resize(kept);
    for (int k = std::max(first, stopSegment_); k < stop; ++k) {
      if (crossingAt(segs[k], k, y, evenOdd_, &c)) crossings_.push_back(c);
    }
  } else {
    crossings_.clear();
    for (int k = first; k < stop; ++k) {
      if (crossingAt(segs[k], k, y, evenOdd_, &c)) crossings_.push_back(c);
    }
  }
  firstSegment_ = first;
  stopSegment_ = stop;

  merged_ = static_cast<int64_t>(crossings_.size()) >= mergeThreshold_ &&
            static_cast<int64_t>(crossings_.size()) >= static_cast<int64_t>(xMax_) - xMin_ + 1;
  if (merged_) {
    if (!(nextRow && wasMerged)) {
      // Entering merged rows: segment order, and each one's bottom column.
      if (forward) {
        std::sort(crossings_.begin(), crossings_.end(),
                  [](const Crossing& a, const Crossing& b) { return a.segment < b.segment; });
      }
      carried_.resize(crossings_.size());
      for (size_t k = 0; k < crossings_.size(); ++k) carried_[k] = bottomColumn(segs[crossings_[k].segment], y);
    }
    mergeByColumn();
  } else {
    sortCrossings(!nextRow || wasMerged);
  }
  chargeWork(static_cast<int64_t>(crossings_.size()) * crossingUnits_ + read);  // the page's work budget
  row_ = y;
  cursor_ = 0;
  windSum_ = 0;
}

void SpanScanner::mergeByColumn() {
  const size_t width = static_cast<size_t>(static_cast<int64_t>(xMax_) - xMin_ + 1);
  if (columns_.size() != width) columns_.assign(width, Column{});
  Column* columns = columns_.data();
  for (const Crossing& c : crossings_) {
    Column& col = columns[std::min(static_cast<size_t>(static_cast<int64_t>(c.x0) - xMin_), width - 1)];
    col.end = std::max(col.end, c.x1);
    col.count += c.count;
  }
  columnRow_.clear();
  for (size_t i = 0; i < width; ++i) {
    if (columns[i].end == Column::kNone) continue;
    columnRow_.push_back({xMin_ + static_cast<int>(i), columns[i].end, columns[i].count, -1});
    columns[i] = Column{};
  }
}

void SpanScanner::sortCrossings(bool fresh) {
  const size_t n = crossings_.size();
  auto byX0 = [](const Crossing& a, const Crossing& b) { return a.x0 < b.x0; };
  if (n > 24 && fresh) {
    std::sort(crossings_.begin(), crossings_.end(), byX0);
    return;
  }
  // Short or nearly sorted lists sort faster by insertion. Edges that all
  // cross each other reverse their order within a few rows, so the moves are
  // capped at a few per crossing; past the cap the rest is sorted in n log n.
  size_t movesLeft = 8 * n + 64;
  for (size_t k = 1; k < n; ++k) {
    const Crossing t = crossings_[k];
    size_t j = k;
    for (; j > 0 && crossings_[j - 1].x0 > t.x0; --j) crossings_[j] = crossings_[j - 1];
    crossings_[j] = t;
    const size_t moved = k - j;
    if (moved > movesLeft) {
      std::sort(crossings_.begin(), crossings_.end(), byX0);
      return;
    }
    movesLeft -= moved;
  }
}

bool SpanScanner::takeSpan(int* x0, int* x1) {
  const std::vector<Crossing>& crossings = rowCrossings();
  const int n = static_cast<int>(crossings.size());
  if (cursor_ >= n) return false;
  const Crossing& c = crossings[cursor_++];
  int start = c.x0, end = c.x1;
  windSum_ += c.count;
  while (cursor_ < n && (crossings[cursor_].x0 <= end || inside())) {
    const Crossing& d = crossings[cursor_++];
    end = std::max(end, d.x1);
    windSum_ += d.count;
  }
  *x0 = start;
  *x1 = end;
  return true;
}

bool SpanScanner::nextSpan(int y, int* x0, int* x1) {
  if (y != row_) buildCrossings(y);
  return takeSpan(x0, x1);
}

bool SpanScanner::containsPoint(int x, int y) {
  if (y != row_) buildCrossings(y);
  int sum = 0;
  for (const Crossing& c : rowCrossings()) {
    if (x < c.x0) break;
    if (x <= c.x1) return true;
    sum += c.count;
  }
  return evenOdd_ ? (sum & 1) != 0 : sum != 0;
}

void SpanScanner::clearOutside(int x0, int step, int n, int y, uint8_t* inside) {
  if (y != row_) buildCrossings(y);
  chargeWork(n);  // a point tested is work as a pixel drawn is
  const std::vector<Crossing>& crossings = rowCrossings();
  const size_t count = crossings.size();
  size_t i = 0;
  int sum = 0;
  int reach = INT32_MIN;  // the widest x1 of the crossings passed
  for (int k = 0; k < n; ++k) {
    const int x = x0 + k * step;
    // As containsPoint: the crossings starting at or before x count, and
    // x is inside when one of them touches it.
    for (; i < count && crossings[i].x0 <= x; ++i) {
      sum += crossings[i].count;
      reach = std::max(reach, crossings[i].x1);
    }
    const bool in = reach >= x || (evenOdd_ ? (sum & 1) != 0 : sum != 0);
    if (!in) inside[k] = 0;
  }
}

bool SpanScanner::containsSpan(int x0, int x1, int y) {
  if (y != row_) buildCrossings(y);
  const std::vector<Crossing>& crossings = rowCrossings();
  const int n = static_cast<int>(crossings.size());
  int i = 0;
  int sum = 0;
  for (; i < n && crossings[i].x1 < x0; ++i) sum += crossings[i].count;
  int covered = x0 - 1;
  while (covered < x1) {
    if (i >= n) return false;
    const bool in = evenOdd_ ? (sum & 1) != 0 : sum != 0;
    if (crossings[i].x0 > covered + 1 && !in) return false;
    covered = std::max(covered, crossings[i].x1);
    sum += crossings[i].count;
    ++i;
  }
  return true;
}

void SpanScanner::renderCoverageRow(CoverageBuffer* buffer, int y, int* xMin, int* xMax) {
  buffer->clear();
  const int width = buffer->bitWidth();
  int lo = width;
  int hiExclusive = -1;
  for (int i = 0; i < 4; ++i) {
    buildCrossings(4 * y + i);
    int s, e;
    while (takeSpan(&s, &e)) {
      if (s < 0) s = 0;
      if (e > width - 1) e = width - 1;
      if (s > e) continue;
      buffer->setBits(i, s, e);
      lo = std::min(lo, s);
      hiExclusive = std::max(hiExclusive, e + 1);
    }
  }
  *xMin = lo / 4;
  *xMax = (hiExclusive - 1) / 4;
}

void SpanScanner::clipCoverageRow(CoverageBuffer* buffer, int x0, int x1, int y) {
  const int width = buffer->bitWidth();
  const int stop = 4 * x1 + 4;
  for (int i = 0; i < 4; ++i) {
    buildCrossings(4 * y + i);
    int cursor = 4 * x0;
    int s, e;
    while (cursor < stop && takeSpan(&s, &e)) {
      if (s > width) s = width;
      if (cursor < s) buffer->clearBits(i, cursor, s);
      if (e + 1 > cursor) cursor = e + 1;
    }
    if (cursor < stop) buffer->clearBits(i, cursor, stop);
  }
}
