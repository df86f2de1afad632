/*
 * Forwards each typed font load to the FreeType back end with a key, source and kind, and returns
 * null when there is no back end. Scaled fonts live in a 16-slot array kept in most-recently-used
 * order. getScaledFont searches that array and moves a hit to the front; on a miss it builds a new
 * font and pushes it in, dropping the last slot. glyphMatrixFor turns the text and engine matrices
 * into the glyph matrix, which serves both as part of the cache key and as the build parameter.
 */
#include "raster/font_engine.h"

#include <cmath>
#include <utility>

#include "raster/free_type_backend.h"

// FreeType serves every font kind, Type 1 included: enableT1lib has no
// effect.
FontEngine::FontEngine(bool /*enableT1lib*/, bool enableFreeType, bool antialias)
    : antialias_(antialias), freeType_(enableFreeType ? FreeTypeBackend::make() : nullptr) {}

FontEngine::~FontEngine() {
  // Scaled fonts go first: they hold the files, which hold the back end.
  for (auto& slot : slots_) slot.reset();
}

// Scans in recency order and returns the first match; only object number and generation are
// compared, so the substitute index is ignored, and files with no cached scaled font are not
// found.
std::shared_ptr<FontFile> FontEngine::findLoadedFontFile(const FontFileKey& key) const {
  for (const auto& font : slots_) {
    if (font && font->fontFile()->key().matches(key)) return font->fontFile();
  }
  return nullptr;
}

std::shared_ptr<FontFile> FontEngine::loadWithEncoding(const FontFileKey& key,
                                                       const FontSource& source, FontFileKind kind,
                                                       const std::vector<std::string>& encoding) {
  return freeType_ ? freeType_->loadWithEncoding(key, source, kind, encoding) : nullptr;
}

std::shared_ptr<FontFile> FontEngine::loadType1FontFile(const FontFileKey& key,
                                                        const FontSource& source,
                                                        const std::vector<std::string>& encoding) {
  return loadWithEncoding(key, source, FontFileKind::Type1, encoding);
}

std::shared_ptr<FontFile> FontEngine::loadCompactType1FontFile(
    const FontFileKey& key, const FontSource& source, const std::vector<std::string>& encoding) {
  return loadWithEncoding(key, source, FontFileKind::CompactType1, encoding);
}

std::shared_ptr<FontFile> FontEngine::loadOpenTypeCompactFontFile(
    const FontFileKey& key, const FontSource& source, const std::vector<std::string>& encoding) {
  return loadWithEncoding(key, source, FontFileKind::OpenTypeCompact, encoding);
}

std::shared_ptr<FontFile> FontEngine::loadCidFontFile(const FontFileKey& key,
                                                      const FontSource& source) {
  return freeType_ ? freeType_->loadCid(key, source, FontFileKind::Cid) : nullptr;
}

std::shared_ptr<FontFile> FontEngine::loadOpenTypeCidFontFile(const FontFileKey& key,
                                                              const FontSource& source) {
  return freeType_ ? freeType_->loadCid(key, source, FontFileKind::OpenTypeCid) : nullptr;
}

std::shared_ptr<FontFile> FontEngine::loadTrueTypeFontFile(const FontFileKey& key,
                                                           const FontSource& source,
                                                           std::vector<int> codeToGlyph) {
  return freeType_ ? freeType_->loadTrueType(key, source, std::move(codeToGlyph)) : nullptr;
}

std::array<double, 4> FontEngine::glyphMatrixFor(const std::array<double, 4>& t,
                                                 const RasterMatrix& c) {
  // This is t times the top-left 2x2 of c, with the y column negated: t = {12,0,0,12} under an
  // identity c gives {12, 0, 0, -12}, determinant -144, which is kept.
  std::array<double, 4> m = {t[0] * c[0] + t[1] * c[2], -(t[0] * c[1] + t[1] * c[3]),
                             t[2] * c[0] + t[3] * c[2], -(t[2] * c[1] + t[3] * c[3])};
  // Written so that NaN and infinite matrices also take the fallback.
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!(std::fabs(det) >= 0.01) || !std::isfinite(det)) m = {0.01, 0, 0, 0.01};
  return m;
}

std::shared_ptr<ScaledFont> FontEngine::getScaledFont(const std::shared_ptr<FontFile>& file,
                                                      const std::array<double, 4>& t,
                                                      const RasterMatrix& c) {
  if (!file) return nullptr;
  const std::array<double, 4> m = glyphMatrixFor(t, c);
  for (int i = 0; i < kScaledFontSlots; ++i) {
    const std::shared_ptr<ScaledFont>& font = slots_[i];
    // A hit needs the same FontFile object and exactly equal glyph and text matrices.
    if (font && font->fontFile() == file && font->glyphMatrix() == m && font->textMatrix() == t) {
      // Copied before shifting, because font refers into slots_[i], which the loop below
      // overwrites.
      std::shared_ptr<ScaledFont> hit = font;
      // Slots 0..i-1 move down one; for example, a hit in slot 3 sends slots 2, 1, 0 to 3, 2, 1,
      // and the hit goes to slot 0.
      for (int j = i; j > 0; --j) slots_[j] = std::move(slots_[j - 1]);
      slots_[0] = hit;
      return hit;
    }
  }
  std::shared_ptr<ScaledFont> made = file->makeScaledFont(file, m, t, antialias_);
  // A failed build leaves the cache untouched.
  if (!made) return nullptr;
  // The font in the last slot falls off here, releasing the cache's reference to it and, if that
  // was the last one, to its file.
  for (int j = kScaledFontSlots - 1; j > 0; --j) slots_[j] = std::move(slots_[j - 1]);
  slots_[0] = made;
  return made;
}
