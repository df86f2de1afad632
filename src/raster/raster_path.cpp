/*
 * Builds a path as parallel arrays of points and flag bytes. openSubpath_ holds the index of the
 * open subpath's first point, and equals length() when no subpath is open, which is how the
 * current point is defined. Lines and curves move the subpath-end flag from the old last point to
 * the new one. closeSubpath adds the closing line, marks both ends closed and leaves no current
 * point. All growth first passes reserveMore's point limit. flattenForStroke walks these flags to
 * rebuild a path with every curve replaced by lines.
 */
#include "raster/raster_path.h"

#include "raster/curve_flattener.h"
#include "util/gmem.h"
#include "util/limits.h"
#include "util/work_budget.h"

RasterPath::RasterPath() {
  points_.reserve(32);
  flags_.reserve(32);
}

bool RasterPath::reserveMore(int n) {
  // The sum is taken in 64 bits so a large n cannot overflow int before the comparison.
  if (static_cast<int64_t>(points_.size()) + n <= limits::kMaxRasterPathPoints) return true;
  // A path this long is more work than a page may spend: with a page
  // budget the budget is used up (the page stops drawing and says so) and
  // the path stops growing; without one it is an impossible allocation.
  if (!exhaustWork()) throw GMemException();
  return false;
}

void RasterPath::push(double x, double y, uint8_t flags) {
  points_.push_back({x, y});
  flags_.push_back(flags);
}

RasterStatus RasterPath::beginSubpath(double x, double y) {
  // Only a one-point open subpath blocks a restart; an open subpath with several points simply
  // ends where it is, since its last point still carries the end flag.
  if (onePointOpen()) return RasterStatus::BadPath;
  if (!reserveMore(1)) return RasterStatus::PathTooLong;
  // A lone point is both the start and the end of its subpath.
  push(x, y, kPathSubpathStart | kPathSubpathEnd);
  openSubpath_ = length() - 1;
  return RasterStatus::Ok;
}

RasterStatus RasterPath::appendLine(double x, double y) {
  if (!hasCurrentPoint()) return RasterStatus::NoCurrentPoint;
  if (!reserveMore(1)) return RasterStatus::PathTooLong;
  // The previous last point stops ending the subpath; the new point takes the end flag over.
  flags_.back() &= ~kPathSubpathEnd;
  push(x, y, kPathSubpathEnd);
  return RasterStatus::Ok;
}

RasterStatus RasterPath::appendCurve(double x1, double y1, double x2, double y2, double x3,
                                     double y3) {
  if (!hasCurrentPoint()) return RasterStatus::NoCurrentPoint;
  if (!reserveMore(3)) return RasterStatus::PathTooLong;
  flags_.back() &= ~kPathSubpathEnd;
  push(x1, y1, kPathCurveControl);
  push(x2, y2, kPathCurveControl);
  push(x3, y3, kPathSubpathEnd);
  return RasterStatus::Ok;
}

RasterStatus RasterPath::closeSubpath() {
  if (!hasCurrentPoint()) return RasterStatus::NoCurrentPoint;
  const int first = openSubpath_;
  // A subpath with only its start point gets no closing line, just the closed flags.
  if (length() - 1 > first) {
    const PathPoint& a = points_[first];
    const PathPoint& b = points_.back();
    if (a.x != b.x || a.y != b.y) appendLine(a.x, a.y);
  }
  flags_[first] |= kPathClosed;
  flags_.back() |= kPathClosed;
  // With openSubpath_ equal to length() there is no current point, so a following appendLine
  // returns NoCurrentPoint until beginSubpath is called.
  openSubpath_ = length();
  return RasterStatus::Ok;
}

void RasterPath::addStrokeHint(int control0, int control1, int firstPoint, int lastPoint) {
  hints_.push_back({control0, control1, firstPoint, lastPoint});
}

void RasterPath::appendPath(const RasterPath& other) {
  // All or nothing: when other would pass the limit, none of its points are added.
  if (!reserveMore(other.length())) return;
  const int base = length();
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  flags_.insert(flags_.end(), other.flags_.begin(), other.flags_.end());
  // other's open-subpath index is shifted by the old length; if other had none open, this lands on
  // the new length, so no current point remains.
  openSubpath_ = other.openSubpath_ + base;
}

void RasterPath::reserve(int n) {
  // Out-of-range sizes are ignored, since this is only a capacity hint.
  if (n <= 0 || n > limits::kMaxRasterPathPoints) return;
  points_.reserve(n);
  flags_.reserve(n);
}

void RasterPath::translate(double dx, double dy) {
  for (PathPoint& p : points_) {
    p.x += dx;
    p.y += dy;
  }
}

bool RasterPath::currentPoint(double* x, double* y) const {
  if (!hasCurrentPoint()) return false;
  *x = points_.back().x;
  *y = points_.back().y;
  return true;
}

RasterPath flattenForStroke(const RasterPath& path, const RasterMatrix& matrix, double flatness) {
  RasterPath out;
  const int n = path.length();
  int i = 0;
  while (i < n) {
    const uint8_t f = path.flags(i);
    const PathPoint& p = path.point(i);
    if (f & kPathSubpathStart) {
      out.beginSubpath(p.x, p.y);
      ++i;
    } else if ((f & kPathCurveControl) && i + 2 < n) {
      const PathPoint& p0 = path.point(i - 1);
      const PathPoint& c2 = path.point(i + 1);
      const PathPoint& p3 = path.point(i + 2);
      flattenCubic(p0.x, p0.y, p.x, p.y, c2.x, c2.y, p3.x, p3.y, flatness, &matrix,
                   [&out](double x, double y) { out.appendLine(x, y); });
      i += 3;
    } else {
      out.appendLine(p.x, p.y);
      ++i;
    }
    // i-1 is the last point consumed in this step, so a closed source subpath is closed in the
    // output at that same point.
    if ((path.flags(i - 1) & kPathSubpathEnd) && (path.flags(i - 1) & kPathClosed)) out.closeSubpath();
  }
  return out;
}
