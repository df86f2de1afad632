// The clip of one drawing state: a rectangle (double bounds and their
// floors) intersected with any number of clip paths, each an owned, sorted
// edge list with its winding rule and scanner. With anti-aliasing the paths
// are kept scaled by 4 so they can clip coverage rows with subpixel
// precision.
//
// Copies are deep as far as behaviour goes: the immutable edge lists are
// shared between copies, each copy has its own scanners; the coverage of a
// complex anti-aliased path is kept once made (ClipMask), shared between
// copies as well. An empty or
// degenerate clip path empties the clip instead of failing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/edge_list.h"
#include "raster/raster_bitmap.h"
#include "raster/raster_matrix.h"
#include "raster/span_scanner.h"

class ClipMask;
class CoverageBuffer;
class RasterPath;

enum class ClipResult : int { AllInside = 0, AllOutside = 1, Partial = 2 };

class ClipRegion {
 public:
  ClipRegion(double x0, double y0, double x1, double y1, bool antialias);
  ClipRegion(const ClipRegion& other);
  ClipRegion& operator=(const ClipRegion& other);
  ~ClipRegion();

  RasterStatus intersectRect(double x0, double y0, double x1, double y1);
  RasterStatus intersectPath(const RasterPath& path, const RasterMatrix& matrix, double flatness,
                             bool evenOdd);

  bool containsPoint(int x, int y);
  // inside[i] = containsPoint(x0 + i, y) for x0..x1, walking each clip path's
  // row once instead of once per pixel.
  void insideRow(int x0, int x1, int y, uint8_t* inside);
  // Integer pixel bounds, inclusive. Clip paths are not examined, so any clip
  // path makes the answer Partial at best.
  ClipResult classifyRect(int x0, int y0, int x1, int y1) const;
  ClipResult classifySpan(int x0, int x1, int y);
  // Clears the coverage bits of pixel row y outside the clip between columns
  // *x0 and *x1, which are narrowed to the clip rectangle when it cuts them.
  void clipCoverageRow(CoverageBuffer* buffer, int* x0, int* x1, int y);
  // The subpixels of pixel x (0..16) that clipCoverageRow leaves set in a
  // full buffer bitWidth bits wide, for a clip without paths.
  int rectCoverage(int x, int bitWidth) const;

  double xMin() const { return xMin_; }
  double yMin() const { return yMin_; }
  double xMax() const { return xMax_; }
  double yMax() const { return yMax_; }
  int xMinI() const { return xMinI_; }
  int yMinI() const { return yMinI_; }
  int xMaxI() const { return xMaxI_; }
  int yMaxI() const { return yMaxI_; }
  bool antialias() const { return antialias_; }
  int pathCount() const { return static_cast<int>(paths_.size()); }

 private:
  // The subpixel columns [*first, *end) the rectangle keeps in a coverage
  // row bitWidth bits wide.
  void keptColumns(int bitWidth, int* first, int* end) const;

  struct ClipPath {
    std::shared_ptr<const EdgeList> edges;
    bool evenOdd;
    std::unique_ptr<SpanScanner> scanner;
    std::shared_ptr<ClipMask> mask;  // complex anti-aliased paths only
  };
  void copyPathsFrom(const ClipRegion& other);
  void updateFloors();

  double xMin_, yMin_, xMax_, yMax_;
  int xMinI_, yMinI_, xMaxI_, yMaxI_;
  bool antialias_;
  std::vector<ClipPath> paths_;
};
