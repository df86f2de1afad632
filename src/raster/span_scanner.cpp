#include "raster/span_scanner.h"

#include <algorithm>
#include <cmath>

#include "raster/coverage_buffer.h"
#include "util/work_budget.h"

namespace {

// Clamps v into [lo, hi]; NaN gives lo.
inline double clampInto(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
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
  row_ = yMin_ - 1;
}

void SpanScanner::coverageBox(int* x0, int* y0, int* x1, int* y1) const {
  *x0 = xMin_ / 4;
  *y0 = yMin_ / 4;
  *x1 = xMax_ / 4;
  *y1 = yMax_ / 4;
}

bool SpanScanner::crossingOf(int i, int y, Crossing* c) const {
  const EdgeSegment& s = edges_->segments()[i];
  const double yd = y;
  const double yA = s.upperY();
  const double yB = s.lowerY();
  if (yB < yd) return false;
  double xa, xb;
  if (s.flags & kEdgeHorizontal) {
    xa = std::min(s.x0, s.x1);
    xb = std::max(s.x0, s.x1);
  } else if (s.flags & kEdgeVertical) {
    xa = xb = s.x0;
  } else {
    const double lo = std::min(s.x0, s.x1), hi = std::max(s.x0, s.x1);
    xa = clampInto(s.x0 + (yd - s.y0) * s.dxdy, lo, hi);
    xb = clampInto(s.x0 + (yd + 1 - s.y0) * s.dxdy, lo, hi);
    if (xa > xb) std::swap(xa, xb);
  }
  int count = 0;
  if (!(yd < yA || yd >= yB || (s.flags & kEdgeHorizontal))) {
    count = (evenOdd_ || (s.flags & kEdgeFlipped)) ? 1 : -1;
  }
  *c = {static_cast<int>(std::floor(xa)), static_cast<int>(std::floor(xb)), count, i};
  return true;
}

void SpanScanner::buildCrossings(int y) {
  const std::vector<EdgeSegment>& segs = edges_->segments();
  const int count = static_cast<int>(segs.size());
  const bool nextRow = y == row_ + 1 && row_ >= yMin_;
  int i = y < row_ ? 0 : firstSegment_;
  const double yd = y;
  while (i < count && segs[i].y0 < yd && segs[i].y1 < yd) ++i;
  const int first = i;
  // Segments are sorted by their upper end, so the end of the candidates
  // only moves forward while rows go down.
  int stop = (y >= row_ && stopSegment_ > first) ? stopSegment_ : first;
  while (stop < count && segs[stop].upperY() < yd + 1) ++stop;

  Crossing c;
  if (nextRow) {
    // Walking down one row: the previous row's crossings, still in x order,
    // are recomputed in place; segments that started reaching this row are
    // appended. The list is then nearly sorted.
    size_t kept = 0;
    for (size_t k = 0; k < crossings_.size(); ++k) {
      const int seg = crossings_[k].segment;
      if (seg >= first && crossingOf(seg, y, &c)) crossings_[kept++] = c;
    }
    crossings_.resize(kept);
    for (int k = std::max(first, stopSegment_); k < stop; ++k) {
      if (crossingOf(k, y, &c)) crossings_.push_back(c);
    }
  } else {
    crossings_.clear();
    for (int k = first; k < stop; ++k) {
      if (crossingOf(k, y, &c)) crossings_.push_back(c);
    }
  }
  firstSegment_ = first;
  stopSegment_ = stop;

  sortCrossings(!nextRow);
  chargeWork(static_cast<int64_t>(crossings_.size()));  // the page's work budget
  row_ = y;
  cursor_ = 0;
  windSum_ = 0;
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
  const int n = static_cast<int>(crossings_.size());
  if (cursor_ >= n) return false;
  const Crossing& c = crossings_[cursor_++];
  int start = c.x0, end = c.x1;
  windSum_ += c.count;
  while (cursor_ < n && (crossings_[cursor_].x0 <= end || inside())) {
    const Crossing& d = crossings_[cursor_++];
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
  for (const Crossing& c : crossings_) {
    if (x < c.x0) break;
    if (x <= c.x1) return true;
    sum += c.count;
  }
  return evenOdd_ ? (sum & 1) != 0 : sum != 0;
}

bool SpanScanner::containsSpan(int x0, int x1, int y) {
  if (y != row_) buildCrossings(y);
  const int n = static_cast<int>(crossings_.size());
  int i = 0;
  int sum = 0;
  for (; i < n && crossings_[i].x1 < x0; ++i) sum += crossings_[i].count;
  int covered = x0 - 1;
  while (covered < x1) {
    if (i >= n) return false;
    const bool in = evenOdd_ ? (sum & 1) != 0 : sum != 0;
    if (crossings_[i].x0 > covered + 1 && !in) return false;
    covered = std::max(covered, crossings_[i].x1);
    sum += crossings_[i].count;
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
