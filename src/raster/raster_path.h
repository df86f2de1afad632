// A path in user space as the drawing engine receives it: subpaths of
// straight lines and cubic Bezier curves, plus the stroke hints that the
// stroker records for stroke adjustment.
//
// Misuse (a line without a current point, a subpath restarted while it holds
// a single point) is reported through RasterStatus and leaves the path as it
// was. Growing past limits::kMaxRasterPathPoints spends the page's work
// budget (PathTooLong, the path as it was) or, without a budget, throws
// GMemException.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/raster_bitmap.h"
#include "raster/raster_matrix.h"

// Per-point flag bits.
enum PathPointFlags : uint8_t {
  kPathSubpathStart = 1,  // first point of a subpath
  kPathSubpathEnd = 2,    // last point of a subpath (moves as lines are added)
  kPathClosed = 4,        // on the first and last point of a closed subpath
  kPathCurveControl = 8,  // one of the two control points of a cubic
};

// Snaps the points [firstPoint, lastPoint] of an outline so that the two
// control segments (each from its point index to the next point) land on
// whole pixels together; see EdgeList.
struct StrokeHint {
  int control0;
  int control1;
  int firstPoint;
  int lastPoint;
};

struct PathPoint {
  double x;
  double y;
};

class RasterPath {
 public:
  RasterPath();

  RasterStatus beginSubpath(double x, double y);
  RasterStatus appendLine(double x, double y);
  RasterStatus appendCurve(double x1, double y1, double x2, double y2, double x3, double y3);
  // Adds a line back to the first point when the last point differs, then
  // marks both closed; afterwards there is no current point.
  RasterStatus closeSubpath();
  void addStrokeHint(int control0, int control1, int firstPoint, int lastPoint);
  // Appends the points and flags of other (not its hints).
  void appendPath(const RasterPath& other);
  void translate(double dx, double dy);
  bool currentPoint(double* x, double* y) const;
  // Capacity hint for a path about to grow by about n points.
  void reserve(int n);

  int length() const { return static_cast<int>(points_.size()); }
  bool empty() const { return points_.empty(); }
  const PathPoint& point(int i) const { return points_[i]; }
  uint8_t flags(int i) const { return flags_[i]; }
  const std::vector<PathPoint>& points() const { return points_; }
  const std::vector<uint8_t>& flagList() const { return flags_; }
  const std::vector<StrokeHint>& hints() const { return hints_; }

 private:
  bool hasCurrentPoint() const { return openSubpath_ < length(); }
  bool onePointOpen() const { return openSubpath_ + 1 == length(); }
  void push(double x, double y, uint8_t flags);
  // False when n more points would pass the limit (see above).
  bool reserveMore(int n);

  std::vector<PathPoint> points_;
  std::vector<uint8_t> flags_;
  std::vector<StrokeHint> hints_;
  int openSubpath_ = 0;  // index of the first point of the open subpath
};

// A copy of path with every curve replaced by straight lines (user space).
// Flatness is measured in device space through matrix. Closed subpaths stay
// closed; hints are not copied.
RasterPath flattenForStroke(const RasterPath& path, const RasterMatrix& matrix, double flatness);
