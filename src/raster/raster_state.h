// One drawing state of the RasterEngine: transform, colors, alphas, line
// style, dash pattern, clip, halftone screen, blend function and soft mask.
// pushState copies it; the copy owns deep copies of the color sources, the
// dash array and the clip. The halftone screen and the soft mask are
// immutable once installed and shared between a state and its copies.
#pragma once

#include <memory>
#include <vector>

#include "raster/blend_functions.h"
#include "raster/clip_region.h"
#include "raster/color_source.h"
#include "raster/halftone_screen.h"
#include "raster/raster_matrix.h"

class RasterBitmap;

enum class LineCap : int { Butt = 0, Round = 1, Projecting = 2 };
enum class LineJoin : int { Miter = 0, Round = 1, Bevel = 2 };

struct RasterState {
  RasterState(int bitmapWidth, int bitmapHeight, bool antialias,
              std::shared_ptr<const HalftoneScreen> screen);
  RasterState(const RasterState& other);
  RasterState& operator=(const RasterState&) = delete;

  RasterMatrix transform = kIdentityMatrix;
  std::unique_ptr<ColorSource> strokeSource;
  std::unique_ptr<ColorSource> fillSource;
  std::shared_ptr<const HalftoneScreen> screen;
  BlendFunction blend = nullptr;
  double strokeAlpha = 1.0;
  double fillAlpha = 1.0;
  double lineWidth = 0.0;
  LineCap lineCap = LineCap::Butt;
  LineJoin lineJoin = LineJoin::Miter;
  double miterLimit = 10.0;
  double flatness = 1.0;
  std::vector<double> dash;  // empty: solid
  double dashPhase = 0.0;
  bool strokeAdjust = false;
  ClipRegion clip;
  std::shared_ptr<const RasterBitmap> softMask;
  bool inNonIsolatedGroup = false;
};
