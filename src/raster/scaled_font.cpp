/*
 * Base of fonts rendered at one glyph matrix. It keeps the font file, both matrices and the
 * anti-alias flag. A subclass calls setGlyphBox, which sizes a fresh glyph cache. glyphImage looks
 * up the code at a normalised sub-pixel offset, renders through renderGlyph on a miss and stores
 * the result.
 */
#include "raster/scaled_font.h"

#include <utility>

ScaledFont::ScaledFont(std::shared_ptr<FontFile> file, const std::array<double, 4>& m,
                       const std::array<double, 4>& t, bool antialias)
    : file_(std::move(file)), m_(m), t_(t), antialias_(antialias) {}

ScaledFont::~ScaledFont() = default;

void ScaledFont::setGlyphBox(int xMin, int yMin, int xMax, int yMax) {
  xMin_ = xMin;
  yMin_ = yMin;
  xMax_ = xMax;
  yMax_ = yMax;
  // Replacing the cache drops every glyph rendered for the old box.
  cache_ = GlyphCache(xMin, yMin, xMax, yMax, antialias_);
}

bool ScaledFont::glyphImage(int code, int xFrac, int yFrac, GlyphImage* out) {
  // Sub-pixel variants only pay off for small anti-aliased glyphs; the
  // vertical position is always whole pixels.
  yFrac = 0;
  // Computed in 64 bits so extreme box values cannot overflow: yMin -10 and yMax 40 give 53, above
  // the limit, so xFrac becomes 0.
  const int64_t boxHeight = int64_t{yMax_} - yMin_ + 3;
  // & 3 keeps the fraction in 0..3.
  xFrac = (!antialias_ || boxHeight > kMaxSubpixelGlyphHeight) ? 0 : (xFrac & 3);
  const uint32_t key = static_cast<uint32_t>(code);
  if (cache_.lookup(key, xFrac, yFrac, out)) {
    ++hits_;
    return true;
  }
  ++misses_;
  // Cleared so a failed render leaves no image behind.
  out->ownedData.reset();
  out->data = nullptr;
  if (!renderGlyph(code, xFrac, yFrac, out)) return false;
  cache_.store(key, xFrac, yFrac, out);
  return true;
}
