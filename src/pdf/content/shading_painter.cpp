/*
 * Turns each shading kind into many flat-colored paths, each filled through fill(), which sets the
 * state's fill color, tells the device, fills and clears the path. paint() resets the component
 * count and the piece budget, then dispatches on the shading type. The function, axial and radial
 * painters first offer the shading to the device and subdivide on their own only when it declines.
 * Function rectangles split in four until flat or tiny. Axial and radial bands are cut on a
 * 256-step grid by bisecting until their end colors are near.
 */
#include "pdf/content/shading_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf/content/axial_shading.h"
#include "pdf/content/function_shading.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/output_device.h"
#include "pdf/content/patch_mesh_shading.h"
#include "pdf/content/radial_shading.h"
#include "pdf/content/triangle_mesh_shading.h"
#include "util/limits.h"

namespace {

// The component-wise mean is summed in 64 bits, so two large fixed-point values cannot overflow. n
// limits how many components are averaged.
ColorValue average(const ColorValue& a, const ColorValue& b, int32_t n) {
  ColorValue c;
  for (int32_t i = 0; i < n; ++i) c.c[i] = static_cast<int32_t>((int64_t{a.c[i]} + b.c[i]) / 2);
  return c;
}

// The axial/radial parameter at a grid step, and its color: parameters
// outside 0..1 take the end colors.
struct AxisColors {
  const Shading& shading;
  double t0, t1, sMin, sMax;
  // Maps grid steps 0..kGridSteps linearly onto sMin..sMax. For example, sMin -0.5 and sMax 1.5
  // put step 64 at 0 and step 192 at 1.
  double at(int32_t step) const { return sMin + step * (sMax - sMin) / ShadingPainter::kGridSteps; }
  ColorValue color(int32_t step) const {
    // Steps before 0 or past 1 clamp, so the extended regions repeat the end colors. s then maps
    // onto t0..t1 as the function input.
    const double s = std::clamp(at(step), 0.0, 1.0);
    const double t = t0 + s * (t1 - t0);
    ColorValue c;
    shading.functionColor(&t, 1, &c);
    return c;
  }
};

}  // namespace

ShadingPainter::ShadingPainter(GraphicsState* state, OutputDevice* device) : state_(state), device_(device) {}

void ShadingPainter::paint(const Shading& shading) {
  // components_ bounds what near() compares, and a space reporting 0 components still compares
  // one.
  components_ = std::clamp(shading.colorSpace()->componentCount(), 1, kMaxColorComponents);
  // The piece budget counts per paint call.
  pieces_ = 0;
  switch (shading.shadingType()) {
    case 1: paintFunction(static_cast<const FunctionShading&>(shading)); break;
    case 2: paintAxial(static_cast<const AxialShading&>(shading)); break;
    case 3: paintRadial(static_cast<const RadialShading&>(shading)); break;
    case 4:
    case 5: paintTriangles(static_cast<const TriangleMeshShading&>(shading)); break;
    case 6:
    case 7: paintPatches(static_cast<const PatchMeshShading&>(shading)); break;
    default: break;
  }
  // Leaves the path empty whichever branch ran, including the device-handled ones and unknown
  // types.
  state_->clearPath();
}

bool ShadingPainter::near(const ColorValue& a, const ColorValue& b) const {
  for (int32_t i = 0; i < components_; ++i) {
    // Differences are taken in 64 bits. Colors count as near only when every compared component is
    // within kColorDelta, so 0 and 256 are near while 0 and 257 are not.
    if (std::abs(int64_t{a.c[i]} - b.c[i]) > kColorDelta) return false;
  }
  return true;
}

bool ShadingPainter::belowPixel(const double* xs, const double* ys, int32_t count) const {
  double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
  for (int32_t i = 0; i < count; ++i) {
    double x, y;
    state_->transform(xs[i], ys[i], &x, &y);
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
  }
  // Compares the width and height of the transformed points' bounding box; both must be under one
  // unit.
  return xMax - xMin < 1 && yMax - yMin < 1;
}

// Once pieces_ reaches the limit, the subdivisions emit their current piece whole instead of
// splitting it further.
bool ShadingPainter::budgetLeft() const { return pieces_ < limits::kMaxShadingPieces; }

void ShadingPainter::fill(const ColorValue& color, bool evenOdd) {
  state_->setFillColor(color);
  device_->onFillColorChanged(state_);
  if (evenOdd) device_->fillPathEvenOdd(state_);
  else device_->fillPath(state_);
  state_->clearPath();
  // Every fill counts toward the budget, including axial and radial bands, whose loops never check
  // it themselves.
  ++pieces_;
}

// ---- type 1 ----

void ShadingPainter::paintFunction(const FunctionShading& shading) {
  // A device that paints function shadings itself takes over, and the subdivision runs only when
  // it declines.
  if (device_->handlesShadings() && device_->fillFunctionShading(state_, &shading)) return;
  const double* d = shading.domain();
  // Domain corners in the order that corners[] expects: (x0,y0), (x0,y1), (x1,y0), (x1,y1).
  const double xy[4][2] = {{d[0], d[2]}, {d[0], d[3]}, {d[1], d[2]}, {d[1], d[3]}};
  ColorValue corners[4];
  for (int32_t i = 0; i < 4; ++i) shading.functionColor(xy[i], 2, &corners[i]);
  functionRect(shading, d[0], d[2], d[1], d[3], corners, 0);
}

// corners: the colors at (x0, y0), (x0, y1), (x1, y0), (x1, y1).
void ShadingPainter::functionRect(const FunctionShading& shading, double x0, double y0, double x1, double y1,
                                  const ColorValue corners[4], int32_t depth) {
  // Flatness compares the four corners around the cycle only; the interior is not sampled.
  const bool flat = near(corners[0], corners[1]) && near(corners[1], corners[2]) &&
                    near(corners[2], corners[3]) && near(corners[3], corners[0]);
  const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
  const double* m = shading.matrix();
  // The rectangle's corners in perimeter order, mapped by the shading's matrix into user space for
  // both the path and belowPixel.
  const double px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
  double ux[4], uy[4];
  for (int32_t i = 0; i < 4; ++i) {
    ux[i] = m[0] * px[i] + m[2] * py[i] + m[4];
    uy[i] = m[1] * px[i] + m[3] * py[i] + m[5];
  }
  // At depth 0 a flat-looking rectangle still splits once, because four equal corners do not mean
  // the function is constant inside. Deeper down, flatness, the depth cap, an exhausted budget or
  // a sub-pixel size ends the split.
  if ((flat && depth > 0) || depth >= kMaxDepth || !budgetLeft() || belowPixel(ux, uy, 4)) {
    const double center[2] = {xm, ym};
    ColorValue color;
    // A leaf is filled with the color at its center, not an average of its corners.
    shading.functionColor(center, 2, &color);
    GraphicsPath& path = state_->path();
    path.moveTo(ux[0], uy[0]);
    for (int32_t i = 1; i < 4; ++i) path.lineTo(ux[i], uy[i]);
    path.closeSubpath();
    fill(color);
    return;
  }
  // The edge midpoints and the center; together with the corners they form the 3 x 3 sample grid
  // the four quadrants share.
  const double mids[5][2] = {{x0, ym}, {xm, y0}, {xm, ym}, {xm, y1}, {x1, ym}};
  ColorValue c[5];
  for (int32_t i = 0; i < 5; ++i) shading.functionColor(mids[i], 2, &c[i]);
  // c: (x0,ym) (xm,y0) (xm,ym) (xm,y1) (x1,ym).
  const ColorValue q0[4] = {corners[0], c[0], c[1], c[2]};
  const ColorValue q1[4] = {c[0], corners[1], c[2], c[3]};
  const ColorValue q2[4] = {c[1], c[2], corners[2], c[4]};
  const ColorValue q3[4] = {c[2], c[3], c[4], corners[3]};
  // Each quadrant reuses shared samples, so a split costs only five new function evaluations.
  functionRect(shading, x0, y0, xm, ym, q0, depth + 1);
  functionRect(shading, x0, ym, xm, y1, q1, depth + 1);
  functionRect(shading, xm, y0, x1, ym, q2, depth + 1);
  functionRect(shading, xm, ym, x1, y1, q3, depth + 1);
}

// ---- type 2 ----

void ShadingPainter::paintAxial(const AxialShading& shading) {
  // A device that paints axial shadings itself takes over here.
  if (device_->handlesShadings() && device_->fillAxialShading(state_, &shading)) return;
  double box[4];
  // The clip bounds the band range, so parts of the axis that no clip corner projects onto are
  // never painted.
  state_->userClipBox(box);
  const double* c = shading.coords();
  const double x0 = c[0], y0 = c[1];
  double dx = c[2] - c[0], dy = c[3] - c[1];
  // Near-zero axis components count as zero, so a nearly horizontal or vertical axis is treated as
  // exact.
  if (std::fabs(dx) < 0.01) dx = 0;
  if (std::fabs(dy) < 0.01) dy = 0;
  double tMin = 0, tMax = 0;
  // A zero-length axis leaves tMin and tMax at 0, so every step maps to the start color.
  if (dx != 0 || dy != 0) {
    const double mul = 1 / (dx * dx + dy * dy);
    tMin = HUGE_VAL;
    tMax = -HUGE_VAL;
    for (int32_t i = 0; i < 4; ++i) {
      const double x = box[(i & 1) ? 2 : 0], y = box[(i & 2) ? 3 : 1];
      // Projects a clip corner onto the axis, as a fraction of the axis length. With the axis
      // (0,0)-(10,0) and a 0..20 by 0..5 clip, the corners give 0 and 2, so tMax becomes 1 unless
      // the end is extended.
      const double t = ((x - x0) * dx + (y - y0) * dy) * mul;
      tMin = std::min(tMin, t);
      tMax = std::max(tMax, t);
    }
    if (tMin < 0 && !shading.extendStart()) tMin = 0;
    if (tMax > 1 && !shading.extendEnd()) tMax = 1;
    // The whole clip lies beyond an end that is not extended.
    if (!(tMin <= tMax)) return;
  }
  const AxisColors colors{shading, shading.t0(), shading.t1(), tMin, tMax};

  // Each cut is a line across the axis, long enough to cross the whole clip
  // box (the clip trims it), so that strips cover the box corners too.
  const double len = std::hypot(dx, dy);
  const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
  const double halfDiagonal = std::hypot(box[2] - box[0], box[3] - box[1]) / 2;
  auto cutLine = [&](int32_t step, double* ends) {
    const double t = colors.at(step);
    const double px = x0 + t * dx, py = y0 + t * dy;
    double nx = 0, ny = 0;
    if (len > 0) {
      // Half the box diagonal plus the point's distance from the box center bounds how far any box
      // point can be from the cut point. The extra 1 keeps the line's ends outside the box.
      const double reach = halfDiagonal + std::hypot(px - cx, py - cy) + 1;
      nx = -dy / len * reach;
      ny = dx / len * reach;
    }
    ends[0] = px - nx;
    ends[1] = py - ny;
    ends[2] = px + nx;
    ends[3] = py + ny;
  };

  int32_t i = 0;
  ColorValue ci = colors.color(0);
  double lineI[4];
  cutLine(0, lineI);
  while (i < kGridSteps) {
    // The first target is the grid midpoint while i is below it, and the end otherwise, so no
    // strip straddles step kGridSteps / 2.
    int32_t j = i < kGridSteps / 2 ? kGridSteps / 2 : kGridSteps;
    ColorValue cj = colors.color(j);
    // Bisects toward i until the end colors are near or the strip is one step wide; for example, 0
    // to 128 narrows to 64, then 32, and so on.
    while (j > i + 1 && !near(ci, cj)) {
      j = (i + j) / 2;
      cj = colors.color(j);
    }
    double lineJ[4];
    cutLine(j, lineJ);
    GraphicsPath& path = state_->path();
    // A quadrilateral between the two cut lines, walked so that its sides do not cross.
    path.moveTo(lineI[0], lineI[1]);
    path.lineTo(lineI[2], lineI[3]);
    path.lineTo(lineJ[2], lineJ[3]);
    path.lineTo(lineJ[0], lineJ[1]);
    path.closeSubpath();
    // Each strip takes the mean of its end colors over all components.
    fill(average(ci, cj, kMaxColorComponents));
    i = j;
    ci = cj;
    // The end line becomes the next strip's start line, so neighboring strips share an edge
    // exactly.
    std::copy(lineJ, lineJ + 4, lineI);
  }
}

// ---- type 3 ----

void ShadingPainter::paintRadial(const RadialShading& shading) {
  // A device that paints radial shadings itself takes over here.
  if (device_->handlesShadings() && device_->fillRadialShading(state_, &shading)) return;
  const double* c = shading.coords();
  const double xa = c[0], ya = c[1], ra = c[2], xb = c[3], yb = c[4], rb = c[5];
  const double dx = xb - xa, dy = yb - ya, dr = rb - ra;
  const double dist = std::hypot(dx, dy);
  double box[4];
  state_->userClipBox(box);

  // Enclosed: one end circle lies inside the other, so every circle
  // between them does too and the bands are rings.
  const bool enclosed = dist == 0 || (dr != 0 && dist <= std::fabs(dr));
  double alpha = 0, theta = 0;
  double sMin = 0, sMax = 1;
  if (!enclosed) {
    // alpha is the direction of the axis from circle A to circle B.
    alpha = std::atan2(dy, dx);
    // Half the opening angle of the cone the circles sweep.
    theta = std::asin(std::min(1.0, std::fabs(dr) / dist));
    // The sign follows asin(dr/dist), so for shrinking circles the tangent points lie less than a
    // right angle from the axis direction.
    if (ra > rb) theta = -theta;
    // Starting from sMin 1 and sMax 0 keeps the result at sMin no more than 1 and sMax no less
    // than 0.
    sMin = 1;
    sMax = 0;
    // For each box edge, the parameter at which the circle's far side crosses that edge and the
    // circle passes wholly beyond it. For example, box[0] - xa - ra over dx + dr solves xa + s dx
    // + ra + s dr = box[0].
    const double num[4] = {box[0] - xa - ra, box[2] - xa + ra, box[1] - ya - ra, box[3] - ya + ra};
    const double den[4] = {dx + dr, dx - dr, dy + dr, dy - dr};
    for (int32_t i = 0; i < 4; ++i) {
      // A zero denominator means that side of the circle never moves along that axis, so the edge
      // gives no bound.
      if (den[i] == 0) continue;
      const double s = num[i] / den[i];
      sMin = std::min(sMin, s);
      sMax = std::max(sMax, s);
    }
    if (dr != 0) {
      // This is where the radius reaches zero; ra 10 and rb 20 give -1. Past it radii would be
      // negative, so the range stops there on the side where the circles shrink.
      const double sZero = -ra / dr;
      if (ra < rb) sMin = std::max(sMin, sZero);
      if (ra > rb) sMax = std::min(sMax, sZero);
    }
    if (sMin < 0 && !shading.extendStart()) sMin = 0;
    if (sMax > 1 && !shading.extendEnd()) sMax = 1;
    // Nothing of the shading falls in the clip once the ends that are not extended are trimmed.
    if (!(sMin <= sMax)) return;
  }

  const double* m = state_->ctm();
  // The largest CTM entry approximates the device scale, so k is roughly the largest radius in
  // device pixels.
  const double scale = std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]), std::fabs(m[3])});
  const double maxRadius = std::max({std::fabs(ra), std::fabs(rb), std::fabs(ra + sMin * dr),
                                     std::fabs(ra + sMax * dr)});
  const double k = scale * maxRadius;
  int32_t n = 3;
  if (k >= 1) {
    // Chords stay within 0.1 device pixel of the circle.
    const double steps = std::numbers::pi / std::acos(1 - 0.1 / k);
    // This follows from the sagitta k(1 - cos a) of a chord spanning 2a. With k 10, acos(0.99) is
    // about 0.1415, giving 22 points. The count is capped at 200, a NaN also gives 200, and radii
    // under one pixel use 3 points.
    n = steps >= 200 || !(steps == steps) ? 200 : std::max(3, static_cast<int32_t>(steps));
  }

  const AxisColors colors{shading, shading.t0(), shading.t1(), sMin, sMax};
  auto circleAt = [&](double s, double* x, double* y, double* r) {
    *x = xa + s * dx;
    *y = ya + s * dy;
    *r = ra + s * dr;
  };
  // n points on the circle from angle a0 to a1.
  auto arc = [&](double x, double y, double r, double a0, double a1, bool first) {
    GraphicsPath& path = state_->path();
    for (int32_t i = 0; i < n; ++i) {
      // The point count includes both ends of the arc, and n is at least 3, so n - 1 is never
      // zero.
      const double a = a0 + (a1 - a0) * i / (n - 1);
      const double px = x + r * std::cos(a), py = y + r * std::sin(a);
      if (first && i == 0) path.moveTo(px, py);
      else path.lineTo(px, py);
    }
  };
  auto circle = [&](double x, double y, double r, bool clockwise) {
    GraphicsPath& path = state_->path();
    for (int32_t i = 0; i < n; ++i) {
      // The points are evenly spaced over a full turn without repeating the start; closeSubpath
      // joins the last point back to it.
      double a = 2 * std::numbers::pi * i / n;
      if (clockwise) a = -a;
      const double px = x + r * std::cos(a), py = y + r * std::sin(a);
      if (i == 0) path.moveTo(px, py);
      else path.lineTo(px, py);
    }
    path.closeSubpath();
  };

  // phi is the angle from the axis direction to where each circle touches the common tangent lines
  // of the swept circles.
  const double phi = theta + std::numbers::pi / 2;
  int32_t a = 0;
  ColorValue ca = colors.color(0);
  while (a < kGridSteps) {
    int32_t b = kGridSteps;
    ColorValue cb = colors.color(b);
    // Bisects like the axial strips, but also refuses one band over the whole range, so the first
    // band ends at the midpoint or earlier.
    while (b > a + 1 && (!near(ca, cb) || (a == 0 && b == kGridSteps))) {
      b = (a + b) / 2;
      cb = colors.color(b);
    }
    double xA, yA, rA, xB, yB, rB;
    circleAt(colors.at(a), &xA, &yA, &rA);
    circleAt(colors.at(b), &xB, &yB, &rB);
    const ColorValue avg = average(ca, cb, kMaxColorComponents);
    if (enclosed) {
      circle(xA, yA, rA, false);
      // The two circles wind in opposite directions, so under the nonzero rule the area inside
      // both cancels, leaving only the ring between them.
      circle(xB, yB, rB, true);
      fill(avg);
    } else {
      // The region swept between the circles: its front part (around the
      // axis direction) and its back part, each between the two arcs.
      arc(xA, yA, rA, alpha - phi, alpha + phi, true);
      // B's arc runs backwards, so the outline goes along A's arc, across, back along B's arc and
      // closes without crossing itself.
      arc(xB, yB, rB, alpha + phi, alpha - phi, false);
      state_->path().closeSubpath();
      fill(avg);
      // The back part covers the remaining angles, from alpha + phi around to alpha - phi plus a
      // full turn.
      arc(xA, yA, rA, alpha + phi, alpha + 2 * std::numbers::pi - phi, true);
      arc(xB, yB, rB, alpha + 2 * std::numbers::pi - phi, alpha + phi, false);
      state_->path().closeSubpath();
      fill(avg);
    }
    a = b;
    ca = cb;
  }

  // Non-enclosed shadings get their extensions from the widened s range above; only rings need
  // separate end fills.
  if (!enclosed) return;
  auto endColor = [&](bool end) {
    const double t = end ? shading.t1() : shading.t0();
    ColorValue col;
    shading.functionColor(&t, 1, &col);
    return col;
  };
  // Inside the smaller end circle.
  if ((shading.extendStart() && ra <= rb) || (shading.extendEnd() && rb < ra)) {
    // end picks the circle for this case: the start circle when the start is extended and no
    // larger than the end, otherwise the end circle.
    const bool end = !(shading.extendStart() && ra <= rb);
    circle(end ? xb : xa, end ? yb : ya, end ? rb : ra, false);
    fill(endColor(end));
  }
  // Outside the larger one, up to the clip box.
  if ((shading.extendStart() && ra > rb) || (shading.extendEnd() && rb >= ra)) {
    // end picks the larger circle's side the same way, taking the start when ra exceeds rb.
    const bool end = !(shading.extendStart() && ra > rb);
    // A margin keeps the rectangle's own edges out of sight: the clip trims
    // the fill, and an edge on the clip's border would cover the row or
    // column on it when the circle reaches past the box.
    const double margin = std::max(box[2] - box[0], box[3] - box[1]) / 8 + 1;
    GraphicsPath& path = state_->path();
    const double xl = end ? xb : xa, yl = end ? yb : ya, rl = end ? rb : ra;
    if (dist > 0 && dist == std::fabs(dr)) {
      // Internally tangent circles: every larger circle still passes
      // through the tangent point, so together they cover only the half
      // plane on the larger circle's side of the tangent line there.
      const double tx = xa - ra / dr * dx, ty = ya - ra / dr * dy;
      // In the internally tangent case the center moves exactly as fast as the radius grows, so
      // the larger center lies rl from the tangent point. u is therefore a unit vector from that
      // point toward the center.
      const double ux = (xl - tx) / rl, uy = (yl - ty) / rl;
      double reach = margin;
      for (double cx : {box[0], box[2]})
        for (double cy : {box[1], box[3]}) reach = std::max(reach, std::hypot(cx - tx, cy - ty) + margin);
      // Builds a square on the larger circle's side of the tangent line. Its first edge lies along
      // that line, reach to each side of the tangent point, and it extends reach along u. reach
      // covers every box corner plus the margin.
      path.moveTo(tx - uy * reach, ty + ux * reach);
      path.lineTo(tx + uy * reach, ty - ux * reach);
      path.lineTo(tx + uy * reach + ux * reach, ty - ux * reach + uy * reach);
      path.lineTo(tx - uy * reach + ux * reach, ty + ux * reach + uy * reach);
    } else {
      path.moveTo(box[0] - margin, box[1] - margin);
      path.lineTo(box[2] + margin, box[1] - margin);
      path.lineTo(box[2] + margin, box[3] + margin);
      path.lineTo(box[0] - margin, box[3] + margin);
    }
    path.closeSubpath();
    circle(xl, yl, rl, false);
    // An even-odd fill of the outer shape with the circle inside it paints everything except the
    // circle.
    fill(endColor(end), true);
  }
}
