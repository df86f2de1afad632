// The device-space bounds of a user-space rectangle under a graphics
// state's CTM, for the output device's parts that size bitmaps from boxes
// (transparency groups, Type 3 glyph caches).
#pragma once

#include "pdf/content/graphics_state.h"

struct DeviceBounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The smallest axis-aligned box holding the four transformed corners of the
// rectangle (x0, y0)-(x1, y1); the corners may come in any order.
inline DeviceBounds transformedBounds(const GraphicsState& state, double x0, double y0, double x1, double y1) {
  const double corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
  DeviceBounds b;
  for (int i = 0; i < 4; ++i) {
    double tx, ty;
    state.transform(corners[i][0], corners[i][1], &tx, &ty);
    if (i == 0 || tx < b.xMin) b.xMin = tx;
    if (i == 0 || tx > b.xMax) b.xMax = tx;
    if (i == 0 || ty < b.yMin) b.yMin = ty;
    if (i == 0 || ty > b.yMax) b.yMax = ty;
  }
  return b;
}
