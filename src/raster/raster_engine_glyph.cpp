// Glyph drawing of RasterEngine: fillChar and fillGlyphImage.
#include "raster/raster_engine.h"

#include <cmath>

#include "raster/glyph_image.h"
#include "raster/scaled_font.h"
#include "util/checked_math.h"

RasterStatus RasterEngine::fillChar(double x, double y, int code, ScaledFont* font) {
  if (!font) return RasterStatus::GlyphNotAvailable;
  double xt, yt;
  transformPoint(state_->transform, x, y, &xt, &yt);
  const double xf = std::floor(xt), yf = std::floor(yt);
  const int x0 = saturatingTruncate(xf), y0 = saturatingTruncate(yf);
  int xFrac = static_cast<int>((xt - xf) * 4);
  int yFrac = static_cast<int>((yt - yf) * 4);
  xFrac = (xFrac >= 0 && xFrac <= 3) ? xFrac : 0;  // NaN, rounding at the top end
  yFrac = (yFrac >= 0 && yFrac <= 3) ? yFrac : 0;
  GlyphImage glyph;
  if (!font->glyphImage(code, xFrac, yFrac, &glyph)) return RasterStatus::GlyphNotAvailable;
  return fillGlyphImage(x0, y0, glyph);
}

RasterStatus RasterEngine::fillGlyphImage(double x, double y, const GlyphImage& glyph) {
  double xt, yt;
  transformPoint(state_->transform, x, y, &xt, &yt);
  return fillGlyphImage(saturatingTruncate(std::floor(xt)), saturatingTruncate(std::floor(yt)),
                        glyph);
}

RasterStatus RasterEngine::fillGlyphImage(int, int, const GlyphImage&) { return RasterStatus::Ok; }
