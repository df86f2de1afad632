// RasterOutputDevice: Type 3 glyphs. The interpreter runs a glyph's
// procedure with the CTM mapping glyph space to device space, origin at the
// glyph origin; the device finds (or makes) the cache for the font and that
// matrix and keeps a frame per running procedure.
#include <cmath>

#include "devices/raster_output_device.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "raster/raster_engine.h"

namespace {

// Rounds a device coordinate down or up into int; false when it does not fit.
bool toIntFloor(double v, int32_t* out) {
  if (!(v > -1e9 && v < 1e9)) return false;
  *out = static_cast<int32_t>(std::floor(v));
  return true;
}

bool toIntCeil(double v, int32_t* out) {
  if (!(v > -1e9 && v < 1e9)) return false;
  *out = static_cast<int32_t>(std::ceil(v));
  return true;
}

// The cache of font under the current CTM, with its glyph box; null when
// the box cannot be cached.
std::shared_ptr<Type3GlyphCache> makeCache(const PdfFont& font, const GraphicsState& state,
                                           bool antialiased) {
  double xt, yt;
  state.transform(0, 0, &xt, &yt);
  const double* bbox = font.fontBox();
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool validBox = true;
  if (bbox[0] == 0 && bbox[1] == 0 && bbox[2] == 0 && bbox[3] == 0) {
    // No bounding box: a generous box around the origin.
    xMin = xt - 5;
    xMax = xMin + 30;
    yMax = yt + 15;
    yMin = yMax - 45;
    validBox = false;
  } else {
    const double corners[4][2] = {
        {bbox[0], bbox[1]}, {bbox[0], bbox[3]}, {bbox[2], bbox[1]}, {bbox[2], bbox[3]}};
    for (int i = 0; i < 4; ++i) {
      double tx, ty;
      state.transform(corners[i][0], corners[i][1], &tx, &ty);
      if (i == 0 || tx < xMin) xMin = tx;
      if (i == 0 || tx > xMax) xMax = tx;
      if (i == 0 || ty < yMin) yMin = ty;
      if (i == 0 || ty > yMax) yMax = ty;
    }
  }
  int32_t boxX, boxY, floorX, floorY, ceilX, ceilY;
  if (!toIntFloor(xMin - xt, &boxX) || !toIntFloor(yMin - yt, &boxY) ||
      !toIntFloor(xMin, &floorX) || !toIntFloor(yMin, &floorY) || !toIntCeil(xMax, &ceilX) ||
      !toIntCeil(yMax, &ceilY)) {
    return nullptr;
  }
  const int64_t width = int64_t{ceilX} - floorX + 3;
  const int64_t height = int64_t{ceilY} - floorY + 3;
  if (width > INT32_MAX || height > INT32_MAX) return nullptr;
  const double* m = state.ctm();
  return Type3GlyphCache::make(font.identity(), m, boxX, boxY, static_cast<int32_t>(width),
                               static_cast<int32_t>(height), validBox, antialiased);
}

}  // namespace

bool RasterOutputDevice::beginType3Glyph(GraphicsState* state, double, double, double, double,
                                         uint32_t code, const uint32_t*, int32_t) {
  const PdfFont* font = state->font();
  if (!font) return false;
  const double* m = state->ctm();
  std::shared_ptr<Type3GlyphCache> cache = type3Caches_.find(font->identity(), m);
  if (!cache) {
    cache = makeCache(*font, *state, mode_ != RasterColorMode::Mono1);
    if (cache) type3Caches_.addFront(cache);
  }
  if (cache && cache->find(code) >= 0) {
    // ---- Seam: cached glyph drawing. ----
    // With the engine's glyph drawing, the cached bitmap is painted here at
    // the user-space origin in the fill color and true is returned. Slots
    // are only filled once that exists (see setType3GlyphBox), so no code
    // is found before then.
  }
  Type3GlyphFrame frame;
  frame.code = code;
  frame.cache = std::move(cache);
  type3Frames_.push_back(std::move(frame));
  return false;
}

// A glyph with "d0" sets its own colors and is never cached.
void RasterOutputDevice::setType3GlyphWidth(GraphicsState*, double, double) {}

void RasterOutputDevice::setType3GlyphBox(GraphicsState*, double, double, double, double, double,
                                          double) {
  // ---- Seam: glyph capture. ----
  // With the engine's glyph drawing, a "d1" glyph whose box fits the
  // cache's box claims the oldest slot of its set (Type3GlyphCache::claim),
  // the frame saves the page bitmap, engine and CTM translation, and the
  // procedure draws into a Mono1 or Mono8 glyph bitmap of the cache box
  // (sources 1 or 255, origin moved to the box offset); endType3Glyph then
  // stores the bitmap in the slot and paints it. Until then every Type 3
  // glyph procedure draws straight onto the page.
}

void RasterOutputDevice::endType3Glyph(GraphicsState*) {
  // With glyph capture, a frame holding a glyph bitmap restores the saved
  // bitmap, engine and CTM translation here before its glyph is painted.
  if (!type3Frames_.empty()) type3Frames_.pop_back();
}
