// RasterOutputDevice: Type 3 glyphs. The interpreter runs a glyph's
// procedure with the CTM mapping glyph space to device space, origin at the
// glyph origin; the device finds (or makes) the cache for the font and that
// matrix and keeps a frame per running procedure.
#include <cmath>
#include <cstring>

#include "devices/device_bounds.h"
#include "devices/raster_output_device.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "raster/glyph_image.h"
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
  DeviceBounds b;
  bool validBox = true;
  if (bbox[0] == 0 && bbox[1] == 0 && bbox[2] == 0 && bbox[3] == 0) {
    // No bounding box: a generous box around the origin.
    b.xMin = xt - 5;
    b.xMax = b.xMin + 30;
    b.yMax = yt + 15;
    b.yMin = b.yMax - 45;
    validBox = false;
  } else {
    b = transformedBounds(state, bbox[0], bbox[1], bbox[2], bbox[3]);
  }
  int32_t boxX, boxY, floorX, floorY, ceilX, ceilY;
  if (!toIntFloor(b.xMin - xt, &boxX) || !toIntFloor(b.yMin - yt, &boxY) ||
      !toIntFloor(b.xMin, &floorX) || !toIntFloor(b.yMin, &floorY) || !toIntCeil(b.xMax, &ceilX) ||
      !toIntCeil(b.yMax, &ceilY)) {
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

// Paints the glyph in slot of cache at the user-space origin (the
// interpreter has moved the CTM origin to the glyph origin), in the fill
// color.
void RasterOutputDevice::drawCachedType3Glyph(const Type3GlyphCache& cache, int32_t slot) {
  GlyphImage glyph;
  glyph.x = -cache.boxX();
  glyph.y = -cache.boxY();
  glyph.w = cache.width();
  glyph.h = cache.height();
  glyph.antialiased = cache.antialiased();
  glyph.data = cache.slotData(slot);
  engine_->fillGlyphImage(0.0, 0.0, glyph);
}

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
  if (cache) {
    int32_t slot = cache->find(code);
    if (slot >= 0) {
      drawCachedType3Glyph(*cache, slot);
      return true;
    }
  }
  Type3GlyphFrame frame;
  frame.code = code;
  frame.cache = std::move(cache);
  type3Frames_.push_back(std::move(frame));
  return false;
}

// A glyph with "d0" sets its own colors and is never cached.
void RasterOutputDevice::setType3GlyphWidth(GraphicsState*, double, double) {}

void RasterOutputDevice::setType3GlyphBox(GraphicsState* state, double, double, double llx, double lly,
                                          double urx, double ury) {
  if (type3Frames_.empty()) return;
  Type3GlyphFrame& frame = type3Frames_.back();
  if (!frame.cache || frame.slot >= 0 || frame.glyphBitmap) return;
  Type3GlyphCache& cache = *frame.cache;
  double xt, yt;
  state->transform(0, 0, &xt, &yt);
  const DeviceBounds b = transformedBounds(*state, llx, lly, urx, ury);
  // A glyph outside the cache box is drawn straight onto the page.
  if (!(b.xMin - xt >= cache.boxX() && b.yMin - yt >= cache.boxY() &&
        b.xMax - xt <= cache.boxX() + cache.width() && b.yMax - yt <= cache.boxY() + cache.height())) {
    return;
  }
  frame.slot = cache.claim(frame.code);

  const bool mono = mode_ == RasterColorMode::Mono1;
  frame.glyphBitmap = std::make_unique<RasterBitmap>(cache.width(), cache.height(), 1,
                                                     mono ? RasterColorMode::Mono1 : RasterColorMode::Mono8,
                                                     false, true);
  frame.savedBitmap = bitmap_;
  std::shared_ptr<const HalftoneScreen> screen = engine_->sharedScreen();
  frame.savedEngine = std::move(engine_);
  bitmap_ = frame.glyphBitmap.get();
  engine_ = std::make_unique<RasterEngine>(bitmap_, mono ? false : vectorAntialias_, std::move(screen));
  engine_->clearTo(RasterColor::gray(0), 0);
  applyDrawingState(state);
  const RasterColor ink = RasterColor::gray(mono ? 1 : 255);
  engine_->setFillColor(ink);
  engine_->setStrokeColor(ink);

  const double* m = state->ctm();
  frame.savedTranslation[0] = m[4];
  frame.savedTranslation[1] = m[5];
  state->setTransform(m[0], m[1], m[2], m[3], -cache.boxX(), -cache.boxY());
  onTransformChanged(state, state->ctm());
}

void RasterOutputDevice::endType3Glyph(GraphicsState* state) {
  if (type3Frames_.empty()) return;
  Type3GlyphFrame& frame = type3Frames_.back();
  if (frame.glyphBitmap && frame.savedEngine) {
    Type3GlyphCache& cache = *frame.cache;
    const RasterBitmap& glyph = *frame.glyphBitmap;
    const int32_t rowBytes = cache.antialiased() ? cache.width() : (cache.width() + 7) / 8;
    uint8_t* slot = cache.slotData(frame.slot);
    for (int32_t y = 0; y < cache.height(); ++y)
      std::memcpy(slot + static_cast<size_t>(y) * rowBytes, glyph.row(y), static_cast<size_t>(rowBytes));
    engine_ = std::move(frame.savedEngine);
    bitmap_ = frame.savedBitmap;
    const double* m = state->ctm();
    state->setTransform(m[0], m[1], m[2], m[3], frame.savedTranslation[0], frame.savedTranslation[1]);
    onTransformChanged(state, state->ctm());
    drawCachedType3Glyph(cache, frame.slot);
  }
  type3Frames_.pop_back();
}
