// Adaptive flattening of one cubic Bezier on a fixed parameter grid of
// limits::kMaxCurveSubdivisionSteps steps: a piece is split at its middle (de
// Casteljau) until both of its control points lie within `flatness` of the
// midpoint of its end points, measured in device space, or the piece is one
// grid step long. So one curve never yields more than 1024 lines, whatever
// its coordinates (NaNs included).
#pragma once

#include <algorithm>

#include "raster/raster_matrix.h"
#include "util/limits.h"

// Calls emit(x, y) for the end point of each line piece in order (the start
// point is not emitted; the last call passes exactly (x3, y3)). Points stay in
// the input's space; when toDevice is non-null the flatness test transforms
// them through it first. Fixed stack arrays, no allocation.
// With cullBox (xMin, yMin, xMax, yMax, in the input's space, no transform),
// a piece whose four control points all lie beyond one side of the box is
// emitted as one line at once: nothing inside the box can tell the
// difference (it has the same end points, hence the same net crossings of
// every row, and stays outside the box), and huge invisible curves cost a
// few lines instead of 1024.
template <typename Emit>
void flattenCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double flatness, const RasterMatrix* toDevice, Emit&& emit,
                  const double* cullBox = nullptr) {
  constexpr int kSteps = limits::kMaxCurveSubdivisionSteps;
  // Piece starting at grid position p: its first point and two controls.
  double cx[kSteps + 1][3];
  double cy[kSteps + 1][3];
  int next[kSteps + 1];
  const double flat2 = flatness * flatness;

  int p1 = 0;
  int p2 = kSteps;
  cx[p1][0] = x0, cx[p1][1] = x1, cx[p1][2] = x2;
  cy[p1][0] = y0, cy[p1][1] = y1, cy[p1][2] = y2;
  cx[p2][0] = x3, cy[p2][0] = y3;
  next[p1] = p2;

  while (p1 < kSteps) {
    const double xl0 = cx[p1][0], xx1 = cx[p1][1], xx2 = cx[p1][2], xr3 = cx[p2][0];
    const double yl0 = cy[p1][0], yy1 = cy[p1][1], yy2 = cy[p1][2], yr3 = cy[p2][0];
    bool flat = p2 - p1 == 1;
    if (!flat && cullBox) {
      const double xLo = std::min(std::min(xl0, xx1), std::min(xx2, xr3));
      const double xHi = std::max(std::max(xl0, xx1), std::max(xx2, xr3));
      const double yLo = std::min(std::min(yl0, yy1), std::min(yy2, yr3));
      const double yHi = std::max(std::max(yl0, yy1), std::max(yy2, yr3));
      flat = xHi < cullBox[0] || yHi < cullBox[1] || xLo > cullBox[2] || yLo > cullBox[3];
    }
    if (!flat) {
      double mx = (xl0 + xr3) * 0.5, my = (yl0 + yr3) * 0.5;
      double ax = xx1, ay = yy1, bx = xx2, by = yy2;
      if (toDevice) {
        transformPoint(*toDevice, mx, my, &mx, &my);
        transformPoint(*toDevice, xx1, yy1, &ax, &ay);
        transformPoint(*toDevice, xx2, yy2, &bx, &by);
      }
      const double d1 = (ax - mx) * (ax - mx) + (ay - my) * (ay - my);
      const double d2 = (bx - mx) * (bx - mx) + (by - my) * (by - my);
      flat = d1 <= flat2 && d2 <= flat2;
    }
    if (flat) {
      emit(xr3, yr3);
      p1 = p2;
      p2 = next[p1];
      continue;
    }
    const double xl1 = (xl0 + xx1) * 0.5, yl1 = (yl0 + yy1) * 0.5;
    const double xh = (xx1 + xx2) * 0.5, yh = (yy1 + yy2) * 0.5;
    const double xr2 = (xx2 + xr3) * 0.5, yr2 = (yy2 + yr3) * 0.5;
    const double xl2 = (xl1 + xh) * 0.5, yl2 = (yl1 + yh) * 0.5;
    const double xr1 = (xh + xr2) * 0.5, yr1 = (yh + yr2) * 0.5;
    const double xr0 = (xl2 + xr1) * 0.5, yr0 = (yl2 + yr1) * 0.5;
    const int p3 = (p1 + p2) / 2;
    cx[p1][1] = xl1, cx[p1][2] = xl2;
    cy[p1][1] = yl1, cy[p1][2] = yl2;
    cx[p3][0] = xr0, cx[p3][1] = xr1, cx[p3][2] = xr2;
    cy[p3][0] = yr0, cy[p3][1] = yr1, cy[p3][2] = yr2;
    next[p1] = p3;
    next[p3] = p2;
    p2 = p3;
  }
}
