// Geometry of wide strokes: dashing a flattened path and building the
// outline (sides, caps, joins) whose nonzero fill is the stroke. Both work in
// user space on paths without curves (see flattenForStroke).
#pragma once

#include <vector>

#include "raster/raster_path.h"
#include "raster/raster_state.h"

// Cuts a flattened path into its dashes. Returns false, leaving *out alone,
// when the pattern cannot be applied and the path is to be stroked solid:
// entries summing to 0 (or to infinity/NaN), or a pattern that would cut the
// path into more than limits::kMaxDashPieces pieces (also the case for
// infinite path lengths). Negative entries count as 0, a NaN phase as 0.
bool dashPath(const RasterPath& flat, const std::vector<double>& dash, double phase,
              RasterPath* out);

struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miterLimit = 10;
  bool strokeAdjust = false;  // record stroke hints for pixel snapping
};

// The outline of a flattened path: per segment a closed quadrilateral with
// caps at open ends, plus a join piece at every inner vertex. The pieces
// overlap; their nonzero union is the stroke.
RasterPath strokeOutline(const RasterPath& flat, const StrokeStyle& style);
