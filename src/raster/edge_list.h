// The device-space list of straight edges that every fill, clip path and
// hairline is converted into. Curves are flattened, stroke hints applied and
// coordinates sanitized (clamped to +-limits::kMaxRasterCoordinate, NaN -> 0)
// so the scan converter's integer floors are always defined.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/raster_matrix.h"

class RasterPath;

enum EdgeFlags : int {
  kEdgeFirst = 1,       // starts a subpath
  kEdgeLast = 2,        // ends a subpath
  kEdgeOpenStart = 4,   // starts at the first point of an open subpath
  kEdgeOpenEnd = 8,     // ends at the last point of an open subpath
  kEdgeHorizontal = 16,  // y0 == y1 (a point segment is also vertical)
  kEdgeVertical = 32,    // x0 == x1
  kEdgeFlipped = 64,     // y1 < y0
};

struct EdgeSegment {
  double x0, y0, x1, y1;  // in path direction
  double dxdy, dydx;      // 0 for horizontal and vertical segments
  int flags;

  double upperY() const { return (flags & kEdgeFlipped) ? y1 : y0; }
  double lowerY() const { return (flags & kEdgeFlipped) ? y0 : y1; }
  double upperX() const { return (flags & kEdgeFlipped) ? x1 : x0; }
};

class EdgeList {
 public:
  EdgeList() = default;
  // Transforms path by matrix, applies its stroke hints and flattens curves
  // with flatness (>= 1 from the engine). closeSubpaths adds the closing edge
  // of every subpath (fills, clips); hairlines pass false. For a fill,
  // visibleBox (device xMin, yMin, xMax, yMax, or null) lets curve pieces
  // entirely outside it become single lines (see flattenCubic).
  EdgeList(const RasterPath& path, const RasterMatrix& matrix, double flatness, bool closeSubpaths,
           const double* visibleBox = nullptr);

  // Multiplies every coordinate by 4 for 4x4 supersampling (slopes stay).
  void scaleForCoverage();
  // Orders segments by their upper end, then by that end's x.
  void sort();

  int size() const { return static_cast<int>(segments_.size()); }
  bool empty() const { return segments_.empty(); }
  const EdgeSegment& operator[](int i) const { return segments_[i]; }
  const std::vector<EdgeSegment>& segments() const { return segments_; }

  // Appends one segment, classifying it (tests and the clip use this).
  void addSegment(double x0, double y0, double x1, double y1, int flags);

 private:
  std::vector<EdgeSegment> segments_;
  bool truncated_ = false;  // the segment limit was reached under a page budget
};
