// Small scenes drawn through the public RasterEngine API, shared by the
// golden-image tests and the fuzz-free manual checks. Each scene draws into
// an engine over a 96 x 96 bitmap (any mode) whose page was cleared
// transparent white; finishScene merges it onto white as the output device
// does at the end of a page.
#pragma once

#include <string>
#include <vector>

#include "raster/raster_engine.h"
#include "raster/raster_path.h"
#include "raster/span_scanner.h"

namespace raster_test {

inline constexpr int kSceneSize = 96;

// Path helpers (user space = device space in the scenes).
RasterPath rectPath(double x0, double y0, double x1, double y1);
RasterPath circlePath(double cx, double cy, double r, bool clockwise = true);
RasterPath starPath(double cx, double cy, double r);  // self-intersecting pentagram

// The spans a scanner gives for row y, for comparing scanners.
struct Span {
  int x0, x1;
  bool operator==(const Span&) const = default;
};
inline std::vector<Span> spansOf(SpanScanner& s, int y) {
  std::vector<Span> out;
  int x0, x1;
  while (s.nextSpan(y, &x0, &x1)) out.push_back({x0, x1});
  return out;
}

// The color for a scene: gray g in the gray modes, (r, g, b) in RGB modes.
RasterColor sceneColor(RasterColorMode mode, int r, int g, int b, int gray);

struct Scene {
  std::string name;
  void (*draw)(RasterEngine& engine);
};
const std::vector<Scene>& allScenes();

// Makes the page: bitmap with alpha (except Mono1), cleared to white alpha 0.
void startScene(RasterEngine& engine);
void finishScene(RasterEngine& engine);

// A horizontal gray ramp (0 at the left, 255 at the right) filled column by
// column, for the halftone screens.
void drawGrayRamp(RasterEngine& engine);

}  // namespace raster_test
