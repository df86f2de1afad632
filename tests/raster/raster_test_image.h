// Test helpers: RasterBitmap <-> PNG files and golden-image comparison.
//
// Goldens live in tests/data/raster/. A missing or different golden fails
// the test and writes the actual image next to the test binary
// (<name>.actual.png) for inspection. Setting TAVREL_REGENERATE_GOLDENS=1
// rewrites the goldens instead (look at them before committing).
#pragma once

#include <string>

#include "raster/raster_bitmap.h"

namespace raster_test {

// Writes bitmap as PNG: Mono1 as 1-bit gray, Mono8 as gray, both RGB modes
// as RGB (Bgr8 converted), plus an alpha channel when the bitmap has one.
bool writePng(const RasterBitmap& bitmap, const std::string& path);
// Writes bitmap as binary PNM (P4/P5/P6; alpha is dropped).
bool writePnm(const RasterBitmap& bitmap, const std::string& path);

// Decoded PNG pixels: rows of width * channels bytes, 8 bits per channel
// (1-bit gray expanded to 0/255).
struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string pixels;
};
bool readPng(const std::string& path, PngImage* image);
// The bitmap as it would read back from writePng.
PngImage toImage(const RasterBitmap& bitmap);

// Empty string when bitmap matches tests/data/raster/<name>.png exactly,
// else a description of the first difference.
std::string compareWithGolden(const RasterBitmap& bitmap, const std::string& name);

}  // namespace raster_test
