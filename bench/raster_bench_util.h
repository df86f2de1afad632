// Shared set-up for the rasterizer benchmarks: page bitmaps as the output
// device makes them (alpha plane except Mono1, vector anti-aliasing except
// Mono1) and seeded random geometry.
#pragma once

#include <memory>
#include <random>

#include "raster/raster_engine.h"
#include "raster/raster_path.h"

namespace raster_bench {

inline constexpr RasterColorMode kModes[] = {RasterColorMode::Mono1, RasterColorMode::Mono8,
                                             RasterColorMode::Rgb8, RasterColorMode::Bgr8};
inline const char* modeName(int mode) {
  static const char* names[] = {"Mono1", "Mono8", "Rgb8", "Bgr8"};
  return names[mode & 3];
}

// A US Letter page (8.5 x 11 in) at dpi, cleared as at page start.
struct Page {
  std::unique_ptr<RasterBitmap> bitmap;
  std::unique_ptr<RasterEngine> engine;
  Page(RasterColorMode mode, int dpi) {
    const int w = static_cast<int>(8.5 * dpi + 0.5), h = 11 * dpi;
    bitmap = std::make_unique<RasterBitmap>(w, h, 1, mode, mode != RasterColorMode::Mono1);
    HalftoneParams params;
    params.size = 4;
    engine = std::make_unique<RasterEngine>(bitmap.get(), mode != RasterColorMode::Mono1, params);
    engine->clearTo(RasterColor::rgb(255, 255, 255), 0);
  }
};

inline RasterColor benchColor(RasterColorMode mode) {
  return mode == RasterColorMode::Mono1 || mode == RasterColorMode::Mono8
             ? RasterColor::gray(96)
             : RasterColor::rgb(30, 90, 200);
}

}  // namespace raster_bench
