/*
 * Builds the scenes that the golden-image and hostile-geometry tests draw: path helpers, a color
 * picker that follows the bitmap's mode, and eight draw functions, each exercising one group of
 * engine features, listed by name in allScenes. A test calls startScene to clear the page to
 * transparent white, then a scene's draw function, then finishScene to flatten the page onto
 * opaque white. The draw functions change line, dash and clip state without restoring all of it,
 * so each scene needs its own engine, as the golden test gives it. The path helpers and
 * drawGrayRamp are also used directly by the tests.
 */
#include "raster_scenes.h"

#include <cmath>
#include <memory>

namespace raster_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Distance of a quarter-circle Bezier's control points from its end points, as a fraction of the
// radius: for r = 10 they sit 5.52 along each tangent.
constexpr double kArc = 0.55228475;

// Looks up the engine's bitmap mode so one scene gives gray values on the Mono pages and RGB
// values on the color pages.
RasterColor color(RasterEngine& e, int r, int g, int b, int gray) {
  return sceneColor(e.bitmap()->mode(), r, g, b, gray);
}

// The first point starts the subpath and each later one adds a line; an empty list gives an empty
// path. The strokes stay open unless close is set, so their end caps show.
RasterPath polyline(std::initializer_list<PathPoint> pts, bool close = false) {
  RasterPath p;
  bool first = true;
  for (const PathPoint& q : pts) {
    if (first) {
      p.beginSubpath(q.x, q.y);
      first = false;
    } else {
      p.appendLine(q.x, q.y);
    }
  }
  if (close) p.closeSubpath();
  return p;
}

// Overlapping shapes: nonzero on the left, even-odd on the right.
void drawFillRules(RasterEngine& e) {
  // Draws the same shapes twice, 48 pixels apart. Both circles of the ring run the same way, so
  // nonzero fills the hole (winding 2) while even-odd leaves it empty; the star's center pentagon
  // differs the same way.
  for (int side = 0; side < 2; ++side) {
    const bool evenOdd = side == 1;
    const double dx = 48.0 * side;
    e.setFillColor(color(e, 200, 30, 30, 60));
    e.fill(starPath(24 + dx, 20, 17), evenOdd);
    RasterPath squares = rectPath(4 + dx, 40, 24 + dx, 58);
    squares.appendPath(rectPath(12 + dx, 47, 32 + dx, 65));
    e.setFillColor(color(e, 30, 60, 200, 120));
    e.fill(squares, evenOdd);
    RasterPath ring = circlePath(26 + dx, 80, 13);
    ring.appendPath(circlePath(26 + dx, 80, 6));
    e.setFillColor(color(e, 20, 150, 60, 30));
    e.fill(ring, evenOdd);
  }
}

// Joins (rows: miter, round, bevel) by caps (columns: butt, round,
// projecting), then thin lines at the bottom.
void drawStrokes(RasterEngine& e) {
  e.setStrokeColor(color(e, 20, 20, 120, 0));
  e.setLineWidth(5);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Grid cells are 32 wide and 26 high. The casts rely on the join and cap enums being ordered
      // as in the comment above.
      const double cx = 32.0 * col, cy = 26.0 * row;
      e.setLineJoin(static_cast<LineJoin>(row));
      e.setLineCap(static_cast<LineCap>(col));
      e.stroke(polyline({{cx + 7, cy + 21}, {cx + 14, cy + 6}, {cx + 26, cy + 19}}));
    }
  }
  e.setLineCap(LineCap::Butt);
  e.setLineJoin(LineJoin::Miter);
  e.setStrokeColor(color(e, 180, 20, 20, 90));
  // Widths 0 and 0.5 both fall below one pixel, so the thin-line path of the stroker is drawn.
  e.setLineWidth(0);
  e.stroke(polyline({{3, 93}, {40, 81}, {44, 94}}));
  e.setLineWidth(0.5);
  e.stroke(polyline({{3, 86}, {46, 80}}));
  // The same off-grid square with and without stroke adjustment.
  e.setStrokeColor(color(e, 0, 0, 0, 0));
  e.setLineWidth(1.4);
  e.stroke(rectPath(52.3, 80.3, 68.6, 92.6));
  // Switched off again afterwards so that only the right-hand square is adjusted.
  e.setStrokeAdjust(true);
  e.stroke(rectPath(74.3, 80.3, 90.6, 92.6));
  e.setStrokeAdjust(false);
}

void drawDashes(RasterEngine& e) {
  e.setStrokeColor(color(e, 30, 30, 30, 0));
  const double d63[] = {6, 3};
  e.setLineWidth(3);
  e.setDash(d63, 2, 0);
  e.stroke(polyline({{6, 8}, {90, 8}}));
  e.setLineCap(LineCap::Round);
  // Phase 4 starts 4 units into the first 6-unit dash, so the line opens with a 2-unit dash and
  // then a 3-unit gap.
  e.setDash(d63, 2, 4);
  e.stroke(polyline({{6, 17}, {90, 17}}));
  const double dots[] = {0, 6};
  // Zero-length dashes every 6 units, which only the round caps set above can show.
  e.setDash(dots, 2, 0);
  e.stroke(polyline({{6, 26}, {90, 26}}));
  e.setLineCap(LineCap::Butt);
  const double hair[] = {4, 2};
  e.setLineWidth(0);
  e.setDash(hair, 2, 0);
  e.stroke(polyline({{6, 34}, {90, 44}}));
  // A dashed curve and a dashed closed rectangle.
  e.setStrokeColor(color(e, 20, 90, 170, 70));
  e.setLineWidth(2);
  const double d53[] = {5, 3};
  e.setDash(d53, 2, 1);
  e.stroke(circlePath(26, 70, 18));
  e.setLineJoin(LineJoin::Miter);
  const double d3[] = {8, 2, 2, 2};
  e.setDash(d3, 4, 0);
  e.stroke(rectPath(54, 52, 90, 88));
  // Entries summing to zero: drawn solid.
  const double zero[] = {0, 0};
  e.setDash(zero, 2, 0);
  e.setStrokeColor(color(e, 170, 40, 40, 100));
  e.stroke(polyline({{60, 70}, {84, 70}}));
  // A null array with count 0 turns dashing off again.
  e.setDash(nullptr, 0, 0);
}

// Clip paths nested three deep, each level filled in a darker color, then
// the states are popped and a frame is drawn unclipped.
void drawNestedClips(RasterEngine& e) {
  // Each pushState is matched by a popState, and each clip intersects the one before it, so every
  // level fills only the overlap of all the clips above it.
  e.pushState();
  e.intersectClipWithPath(circlePath(48, 48, 40), false);
  e.setFillColor(color(e, 250, 220, 150, 220));
  e.fill(rectPath(0, 0, 96, 96), false);
  e.pushState();
  e.intersectClipWithPath(starPath(48, 50, 44), true);
  e.setFillColor(color(e, 240, 140, 40, 150));
  e.fill(rectPath(0, 0, 96, 96), false);
  e.pushState();
  RasterPath tilted = polyline({{48, 20}, {80, 52}, {48, 84}, {16, 52}}, true);
  e.intersectClipWithPath(tilted, false);
  // The rectangle's horizontal edges fall on half pixels, so the anti-aliased modes get partly
  // covered clip rows.
  e.intersectClipWithPath(rectPath(20, 30.5, 76, 70.5), false);
  e.setFillColor(color(e, 140, 40, 20, 40));
  e.fill(rectPath(0, 0, 96, 96), false);
  e.setStrokeColor(color(e, 255, 255, 255, 255));
  e.setLineWidth(0);
  for (int i = 0; i < 96; i += 6) e.stroke(polyline({{double(i), 0}, {double(i) + 40, 96}}));
  e.popState();
  e.popState();
  e.popState();
  e.setStrokeColor(color(e, 0, 0, 0, 0));
  e.setLineWidth(2);
  e.stroke(rectPath(3, 3, 93, 93));
}

void drawAlpha(RasterEngine& e) {
  e.setFillAlpha(0.5);
  e.setFillColor(color(e, 255, 0, 0, 40));
  e.fill(circlePath(36, 36, 24), false);
  e.setFillColor(color(e, 0, 160, 0, 120));
  e.fill(circlePath(60, 36, 24), false);
  e.setFillColor(color(e, 0, 0, 255, 0));
  e.setFillAlpha(0.25);
  e.fill(circlePath(48, 58, 24), false);
  e.setStrokeAlpha(0.6);
  e.setStrokeColor(color(e, 0, 0, 0, 0));
  e.setLineWidth(6);
  e.setLineCap(LineCap::Round);
  RasterPath p;
  p.beginSubpath(8, 88);
  p.appendCurve(30, 60, 60, 100, 88, 76);
  e.stroke(p);
}

// A soft mask ramping up from left to right, under a solid fill and a
// half-transparent stroke.
void drawSoftMask(RasterEngine& e) {
  // The unique_ptr moves the mask's ownership to the engine; the popState below removes it.
  auto mask = std::make_unique<RasterBitmap>(kSceneSize, kSceneSize, 1, RasterColorMode::Mono8, false);
  for (int y = 0; y < kSceneSize; ++y) {
    for (int x = 0; x < kSceneSize; ++x) {
      // The top half ramps from 0 at the left to 255 at column 95 (column 48 gives 48 * 255 / 95 =
      // 128), and the bottom half runs the other way.
      mask->row(y)[x] = static_cast<uint8_t>(y < 48 ? x * 255 / 95 : (95 - x) * 255 / 95);
    }
  }
  e.pushState();
  e.installSoftMask(std::move(mask));
  e.setFillColor(color(e, 20, 40, 160, 0));
  e.fill(rectPath(6, 6, 90, 90), false);
  e.setStrokeAlpha(0.5);
  e.setStrokeColor(color(e, 200, 20, 20, 255));
  e.setLineWidth(8);
  e.stroke(circlePath(48, 48, 28));
  e.popState();
  // Outside the saved state the mask is gone.
  e.setFillColor(color(e, 200, 160, 0, 128));
  e.fill(rectPath(40, 40, 56, 56), false);
}

// Every blend mode (0 = normal) over a two-color backdrop, 4 x 4 cells.
void drawBlendModes(RasterEngine& e) {
  for (int k = 0; k < kBlendModeCount; ++k) {
    // Four cells of 24 pixels per row: k = 5 puts its cell at (24, 24).
    const double x = 24.0 * (k % 4), y = 24.0 * (k / 4);
    // The backdrop of each cell is drawn normally and opaque, so the blend mode and alpha that the
    // previous cell left behind never reach it.
    e.setBlendFunction(nullptr);
    e.setFillAlpha(1);
    e.setFillColor(color(e, 230, 170, 40, 190));
    e.fill(rectPath(x + 1, y + 1, x + 12, y + 23), false);
    e.setFillColor(color(e, 40, 110, 200, 60));
    e.fill(rectPath(x + 12, y + 1, x + 23, y + 23), false);
    e.setBlendFunction(blendFunctionFor(static_cast<BlendMode>(k)));
    e.setFillColor(color(e, 200, 60, 130, 120));
    e.fill(rectPath(x + 5, y + 5, x + 19, y + 12), false);
    e.setFillAlpha(0.6);
    e.fill(circlePath(x + 12, y + 17, 4.5), false);
  }
  e.setBlendFunction(nullptr);
  e.setFillAlpha(1);
}

// An isolated and a non-isolated group drawn in their own bitmaps and
// composited back, as the output device does.
void drawGroups(RasterEngine& e) {
  RasterBitmap* page = e.bitmap();
  const RasterColorMode mode = page->mode();
  for (int i = 0; i < 6; ++i) {
    e.setFillColor(i % 2 ? color(e, 250, 200, 60, 200) : color(e, 60, 160, 220, 90));
    e.fill(rectPath(16.0 * i, 0, 16.0 * i + 16, 96), false);
  }
  for (int isolated = 0; isolated < 2; ++isolated) {
    const int gx = 8, gy = isolated ? 52 : 6, gw = 80, gh = 38;
    // The group matches the page's mode and has alpha only when the page does; it shares the
    // page's anti-aliasing and screen.
    RasterBitmap group(gw, gh, 1, mode, page->alpha() != nullptr);
    RasterEngine g(&group, e.vectorAntialias(), e.sharedScreen());
    if (isolated) {
      // The isolated group starts transparent; the non-isolated one starts from a copy of the page
      // under it and is told where that backdrop lies.
      g.clearTo(RasterColor(), 0);
    } else {
      g.copyRegionFrom(*page, gx, gy, 0, 0, gw, gh);
      g.markNonIsolatedGroup(page, gx, gy);
    }
    g.setBlendFunction(blendFunctionFor(BlendMode::Multiply));
    g.setFillAlpha(0.7);
    g.setFillColor(color(g, 200, 40, 40, 80));
    g.fill(circlePath(24, 19, 16), false);
    g.setFillColor(color(g, 40, 200, 40, 160));
    g.fill(circlePath(48, 19, 16), false);
    e.setFillAlpha(0.8);
    // The last argument is true only for the non-isolated group.
    e.compositeBitmap(group, 0, 0, gx, gy, gw, gh, false, !isolated);
    e.setFillAlpha(1);
  }
}

}  // namespace

RasterColor sceneColor(RasterColorMode mode, int r, int g, int b, int gray) {
  // Both gray modes take the gray value and ignore r, g and b; every other mode takes r, g and b.
  // The casts expect values 0..255.
  if (mode == RasterColorMode::Mono1 || mode == RasterColorMode::Mono8) {
    return RasterColor::gray(static_cast<uint8_t>(gray));
  }
  return RasterColor::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

RasterPath rectPath(double x0, double y0, double x1, double y1) {
  RasterPath p;
  p.beginSubpath(x0, y0);
  p.appendLine(x1, y0);
  p.appendLine(x1, y1);
  p.appendLine(x0, y1);
  p.closeSubpath();
  return p;
}

// Four Bezier quarters start and end at (cx + r, cy). With clockwise false, s = -1 mirrors every y
// offset, so the same circle is traced in the opposite direction.
RasterPath circlePath(double cx, double cy, double r, bool clockwise) {
  const double k = kArc * r;
  const double s = clockwise ? 1 : -1;
  RasterPath p;
  p.beginSubpath(cx + r, cy);
  p.appendCurve(cx + r, cy + s * k, cx + k, cy + s * r, cx, cy + s * r);
  p.appendCurve(cx - k, cy + s * r, cx - r, cy + s * k, cx - r, cy);
  p.appendCurve(cx - r, cy - s * k, cx - k, cy - s * r, cx, cy - s * r);
  p.appendCurve(cx + k, cy - s * r, cx + r, cy - s * k, cx + r, cy);
  p.closeSubpath();
  return p;
}

RasterPath starPath(double cx, double cy, double r) {
  RasterPath p;
  // Vertices are 144 degrees (4 pi / 5) apart, starting straight above the center in y-down
  // coordinates, so each line skips one point of a pentagon and the outline crosses itself.
  for (int i = 0; i < 5; ++i) {
    const double a = -kPi / 2 + i * 4 * kPi / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) {
      p.beginSubpath(x, y);
    } else {
      p.appendLine(x, y);
    }
  }
  p.closeSubpath();
  return p;
}

const std::vector<Scene>& allScenes() {
  // Built once on first call. The order is fixed: the aliased fill-rule test uses index 0 as
  // fill_rules.
  static const std::vector<Scene> scenes = {
      {"fill_rules", drawFillRules}, {"strokes", drawStrokes},    {"dashes", drawDashes},
      {"clip_nested", drawNestedClips}, {"alpha", drawAlpha},     {"soft_mask", drawSoftMask},
      {"blend_modes", drawBlendModes}, {"groups", drawGroups},
  };
  return scenes;
}

void startScene(RasterEngine& engine) {
  // Alpha 0 leaves the page transparent, so groups and blend modes see an empty backdrop until
  // finishScene.
  engine.clearTo(RasterColor::rgb(255, 255, 255), 0);
}

void finishScene(RasterEngine& engine) {
  engine.flattenOntoBackdrop(RasterColor::rgb(255, 255, 255));
}

void drawGrayRamp(RasterEngine& engine) {
  const int w = engine.bitmap()->width(), h = engine.bitmap()->height();
  for (int x = 0; x < w; ++x) {
    // Column x gets gray x * 255 / (w - 1): with w = 128, x = 64 gives 128 and x = 127 gives 255.
    // The width must be at least 2, or this divides by zero.
    engine.setFillColor(RasterColor::gray(static_cast<uint8_t>(x * 255 / (w - 1))));
    engine.fill(rectPath(x, 0, x + 1, h), false);
  }
}

}  // namespace raster_test
