// A font file at one glyph matrix: renders glyph images (through its glyph
// cache) and glyph outlines for the drawing engine.
//
// Made by FontEngine::getScaledFont and shared through std::shared_ptr; the
// engine's 16-entry cache holds one reference. Holds a reference to its
// FontFile.
//
// Glyph images that glyphImage returns from the cache point into it: they stay
// valid until the next glyphImage call on the same font. A glyph the back end
// cannot render yields false (fillChar then draws nothing).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "raster/font_file.h"
#include "raster/glyph_cache.h"
#include "raster/glyph_image.h"
#include "raster/raster_path.h"

class ScaledFont {
 public:
  virtual ~ScaledFont();
  ScaledFont(const ScaledFont&) = delete;
  ScaledFont& operator=(const ScaledFont&) = delete;

  // The glyph of code at sub-pixel position (xFrac, yFrac), each 0..3
  // (quarter pixels). Without anti-aliasing, or when the glyph box is taller
  // than kMaxSubpixelGlyphHeight pixels, the fractions are ignored; vertical
  // fractions are never used.
  bool glyphImage(int code, int xFrac, int yFrac, GlyphImage* out);

  // The glyph's outline in text space scaled by the text matrix (for stroked
  // and clipping text render modes), or nullopt when there is none.
  virtual std::optional<RasterPath> glyphOutline(int code) = 0;

  const std::shared_ptr<FontFile>& fontFile() const { return file_; }
  // Device-space glyph transform (FontEngine::getScaledFont) and the
  // caller's text matrix.
  const std::array<double, 4>& glyphMatrix() const { return m_; }
  const std::array<double, 4>& textMatrix() const { return t_; }
  bool antialias() const { return antialias_; }
  // Glyph box in pixels relative to the glyph origin, x right and y up (the
  // glyph matrix's orientation).
  int glyphXMin() const { return xMin_; }
  int glyphYMin() const { return yMin_; }
  int glyphXMax() const { return xMax_; }
  int glyphYMax() const { return yMax_; }
  const GlyphCache& cache() const { return cache_; }
  // Counters for tests and benchmarks.
  int64_t cacheHits() const { return hits_; }
  int64_t cacheMisses() const { return misses_; }

  // Glyph boxes taller than this use sub-pixel position 0 only.
  static constexpr int kMaxSubpixelGlyphHeight = 50;

 protected:
  ScaledFont(std::shared_ptr<FontFile> file, const std::array<double, 4>& m,
             const std::array<double, 4>& t, bool antialias);
  // Sets the glyph box and builds an empty glyph cache for it.
  void setGlyphBox(int xMin, int yMin, int xMax, int yMax);
  // Renders a glyph afresh into out->ownedData (out->data pointing at it).
  virtual bool renderGlyph(int code, int xFrac, int yFrac, GlyphImage* out) = 0;

 private:
  std::shared_ptr<FontFile> file_;
  std::array<double, 4> m_;
  std::array<double, 4> t_;
  bool antialias_;
  int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  GlyphCache cache_;
  int64_t hits_ = 0;
  int64_t misses_ = 0;
};
