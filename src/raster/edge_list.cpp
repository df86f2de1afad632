#include "raster/edge_list.h"

#include <algorithm>
#include <cmath>

#include "raster/curve_flattener.h"
#include "raster/raster_path.h"
#include "util/gmem.h"
#include "util/limits.h"
#include "util/work_budget.h"

namespace {

double sanitize(double v) {
  if (v >= -limits::kMaxRasterCoordinate && v <= limits::kMaxRasterCoordinate) return v;
  if (v > 0) return limits::kMaxRasterCoordinate;
  if (v < 0) return -limits::kMaxRasterCoordinate;
  return 0;  // NaN
}

// Snaps the hinted coordinate of the points (stroke adjustment). Every hint is
// evaluated on the unsnapped coordinates before any point moves; one hint
// whose control segments are not both vertical or both horizontal cancels
// them all.
void applyStrokeHints(const RasterPath& path, std::vector<PathPoint>& pts) {
  const auto& hints = path.hints();
  if (hints.empty()) return;
  const int n = static_cast<int>(pts.size());
  struct Snap {
    bool vertical;
    double lo, mid, hi, newLo, newMid, newHi;
    int first, last;
  };
  std::vector<Snap> snaps;
  snaps.reserve(hints.size());
  for (const StrokeHint& h : hints) {
    if (h.control0 < 0 || h.control0 + 1 >= n || h.control1 < 0 || h.control1 + 1 >= n) return;
    const PathPoint& a0 = pts[h.control0];
    const PathPoint& a1 = pts[h.control0 + 1];
    const PathPoint& b0 = pts[h.control1];
    const PathPoint& b1 = pts[h.control1 + 1];
    Snap s;
    double c0, c1;
    if (a0.x == a1.x && b0.x == b1.x) {
      s.vertical = true;
      c0 = a0.x, c1 = b0.x;
    } else if (a0.y == a1.y && b0.y == b1.y) {
      s.vertical = false;
      c0 = a0.y, c1 = b0.y;
    } else {
      return;
    }
    s.lo = std::min(c0, c1);
    s.hi = std::max(c0, c1);
    s.mid = (s.lo + s.hi) * 0.5;
    double w = std::floor(s.hi - s.lo + 0.5);
    if (w == 0) w = 1;
    s.newLo = std::floor(s.lo + 0.5);
    s.newHi = s.newLo + w - 0.01;
    s.newMid = (s.newLo + s.newHi) * 0.5;
    s.first = std::max(h.firstPoint, 0);
    s.last = std::min(h.lastPoint, n - 1);
    snaps.push_back(s);
  }
  const std::vector<PathPoint> original = pts;
  for (const Snap& s : snaps) {
    for (int i = s.first; i <= s.last; ++i) {
      const double v = s.vertical ? original[i].x : original[i].y;
      double* out = s.vertical ? &pts[i].x : &pts[i].y;
      if (v > s.lo - 0.01 && v < s.lo + 0.01) {
        *out = s.newLo;
      } else if (v > s.mid - 0.01 && v < s.mid + 0.01) {
        *out = s.newMid;
      } else if (v > s.hi - 0.01 && v < s.hi + 0.01) {
        *out = s.newHi;
      }
    }
  }
}

}  // namespace

void EdgeList::addSegment(double x0, double y0, double x1, double y1, int flags) {
  if (segments_.size() >= static_cast<size_t>(limits::kMaxEdgeSegments)) {
    // A path this complex is more work than a page may spend: with a page
    // budget the budget is used up (the page stops drawing and says so);
    // without one it is an impossible allocation.
    if (!exhaustWork()) throw GMemException();
    truncated_ = true;
    return;
  }
  EdgeSegment s{x0, y0, x1, y1, 0, 0, flags};
  if (y0 == y1) {
    s.flags |= kEdgeHorizontal;
    if (x0 == x1) s.flags |= kEdgeVertical;
  } else if (x0 != x1) {
    s.dxdy = (x1 - x0) / (y1 - y0);
    s.dydx = 1 / s.dxdy;
  } else {
    s.flags |= kEdgeVertical;
  }
  if (y1 < y0) s.flags |= kEdgeFlipped;
  segments_.push_back(s);
}

EdgeList::EdgeList(const RasterPath& path, const RasterMatrix& matrix, double flatness,
                   bool closeSubpaths, const double* visibleBox) {
  const int n = path.length();
  segments_.reserve(std::max(32, n));
  std::vector<PathPoint> pts(n);
  for (int i = 0; i < n; ++i) {
    double x, y;
    transformPoint(matrix, path.point(i).x, path.point(i).y, &x, &y);
    pts[i] = {sanitize(x), sanitize(y)};
  }
  applyStrokeHints(path, pts);

  // Flags of an edge that starts after (or ends at) a point with these path
  // flags.
  auto startFlags = [closeSubpaths](uint8_t prevFlags) {
    int flags = 0;
    if (prevFlags & kPathSubpathStart) {
      flags = kEdgeFirst;
      if (!closeSubpaths && !(prevFlags & kPathClosed)) flags |= kEdgeOpenStart;
    }
    return flags;
  };
  auto endFlags = [closeSubpaths](uint8_t pointFlags) {
    int flags = 0;
    if (pointFlags & kPathSubpathEnd) {
      flags = kEdgeLast;
      if (!closeSubpaths && !(pointFlags & kPathClosed)) flags |= kEdgeOpenEnd;
    }
    return flags;
  };

  int subpathStart = 0;
  int i = 0;
  while (i < n && !truncated_) {
    const uint8_t f = path.flags(i);
    if (f & kPathSubpathStart) {
      subpathStart = i;
      ++i;
    } else if ((f & kPathCurveControl) && i + 2 < n) {
      const PathPoint& p0 = pts[i - 1];
      const int lastFlags = endFlags(path.flags(i + 2));
      double px = p0.x, py = p0.y;
      const PathPoint& c1 = pts[i];
      const PathPoint& c2 = pts[i + 1];
      const PathPoint& p3 = pts[i + 2];
      // The last piece is the one whose end point is exactly p3 at the final
      // grid step; count pieces first would need a second pass, so defer one.
      bool havePending = false;
      double qx0 = 0, qy0 = 0, qx1 = 0, qy1 = 0;
      int qflags = startFlags(path.flags(i - 1));
      flattenCubic(p0.x, p0.y, c1.x, c1.y, c2.x, c2.y, p3.x, p3.y, flatness, nullptr,
                   [&](double x, double y) {
                     if (havePending) {
                       addSegment(qx0, qy0, qx1, qy1, qflags);
                       qflags = 0;
                     }
                     qx0 = px, qy0 = py, qx1 = x, qy1 = y;
                     havePending = true;
                     px = x, py = y;
                   },
                   visibleBox);
      if (havePending) addSegment(qx0, qy0, qx1, qy1, qflags | lastFlags);
      i += 3;
    } else {
      addSegment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y,
                 startFlags(path.flags(i - 1)) | endFlags(f));
      ++i;
    }
    // Closing edge of a subpath whose end differs from its start.
    if (closeSubpaths && (path.flags(i - 1) & kPathSubpathEnd)) {
      const PathPoint& a = pts[i - 1];
      const PathPoint& b = pts[subpathStart];
      if (a.x != b.x || a.y != b.y) addSegment(a.x, a.y, b.x, b.y, kEdgeLast);
    }
  }
}

void EdgeList::scaleForCoverage() {
  for (EdgeSegment& s : segments_) {
    s.x0 *= 4;
    s.y0 *= 4;
    s.x1 *= 4;
    s.y1 *= 4;
  }
}

void EdgeList::sort() {
  std::sort(segments_.begin(), segments_.end(), [](const EdgeSegment& a, const EdgeSegment& b) {
    const double ya = a.upperY(), yb = b.upperY();
    if (ya != yb) return ya < yb;
    return a.upperX() < b.upperX();
  });
}
