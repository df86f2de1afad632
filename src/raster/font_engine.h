// Loads font programs through the font back ends and hands out ScaledFonts
// through a 16-entry most-recently-used cache. The raster output device makes
// one per document and decides which load operation a PDF font needs.
//
//   FontEngine engine(/*enableT1lib=*/true, /*enableFreeType=*/true, /*antialias=*/true);
//   auto file = engine.loadTrueTypeFontFile(key, FontSource::fromBytes(bytes), {});
//   auto font = engine.getScaledFont(file, {12, 0, 0, 12}, ctm);
//   rasterEngine.fillChar(x, y, code, font.get());
//
// FreeType serves every font kind; enableT1lib is accepted and has no effect.
// Bad or unreadable font programs make the load return null; nothing is
// printed. Loaded files are found again (findLoadedFontFile) while a cached
// scaled font refers to them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "raster/font_file.h"
#include "raster/raster_matrix.h"
#include "raster/scaled_font.h"

class FreeTypeBackend;

class FontEngine {
 public:
  static constexpr int kScaledFontSlots = 16;

  FontEngine(bool enableT1lib, bool enableFreeType, bool antialias);
  ~FontEngine();
  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  bool antialias() const { return antialias_; }
  // False when FreeType was disabled or failed to initialise: every load
  // then returns null.
  bool hasFreeType() const { return freeType_ != nullptr; }

  // The file of a cached scaled font whose key matches, else null.
  std::shared_ptr<FontFile> findLoadedFontFile(const FontFileKey& key) const;

  // encoding: the glyph name of each code 0..255 (missing or empty names
  // map to glyph 0); used to build the code-to-glyph map.
  std::shared_ptr<FontFile> loadType1FontFile(const FontFileKey& key, const FontSource& source,
                                              const std::vector<std::string>& encoding);
  std::shared_ptr<FontFile> loadCompactType1FontFile(const FontFileKey& key,
                                                     const FontSource& source,
                                                     const std::vector<std::string>& encoding);
  std::shared_ptr<FontFile> loadOpenTypeCompactFontFile(const FontFileKey& key,
                                                        const FontSource& source,
                                                        const std::vector<std::string>& encoding);
  // CID-keyed fonts: codes are CIDs, addressed directly.
  std::shared_ptr<FontFile> loadCidFontFile(const FontFileKey& key, const FontSource& source);
  std::shared_ptr<FontFile> loadOpenTypeCidFontFile(const FontFileKey& key,
                                                    const FontSource& source);
  // codeToGlyph maps codes to glyph indices (empty: the code is the glyph
  // index). Codes mapping to glyph 0 draw nothing.
  std::shared_ptr<FontFile> loadTrueTypeFontFile(const FontFileKey& key, const FontSource& source,
                                                 std::vector<int> codeToGlyph);

  // The scaled font of file for text matrix t = [t0 t1 t2 t3] (text space,
  // including font size and horizontal scaling) under the engine transform c
  // (the drawing engine's current transform). Cached scaled fonts are
  // reused; null when the back end cannot make one.
  std::shared_ptr<ScaledFont> getScaledFont(const std::shared_ptr<FontFile>& file,
                                            const std::array<double, 4>& t, const RasterMatrix& c);

  // The glyph matrix for t under c (determinants below 0.01 give
  // [0.01 0 0 0.01]).
  static std::array<double, 4> glyphMatrixFor(const std::array<double, 4>& t,
                                              const RasterMatrix& c);

 private:
  std::shared_ptr<FontFile> loadWithEncoding(const FontFileKey& key, const FontSource& source,
                                             FontFileKind kind,
                                             const std::vector<std::string>& encoding);

  bool antialias_;
  std::shared_ptr<FreeTypeBackend> freeType_;
  // Most recently used first; empty slots are null.
  std::array<std::shared_ptr<ScaledFont>, kScaledFontSlots> slots_;
};
