// A FreeType face at one glyph matrix: its own FreeType size object, the
// render transform (glyph matrix / pixel size) and the outline transform
// (text matrix / its vertical scale), both in 16.16 fixed point.
//
// A size FreeType cannot set leaves the font usable but empty: every glyph
// image and outline is then unavailable.
#pragma once

#include <memory>

#include "raster/free_type_font_file.h"
#include "raster/scaled_font.h"

struct FT_SizeRec_;

class FreeTypeScaledFont : public ScaledFont {
 public:
  FreeTypeScaledFont(std::shared_ptr<FreeTypeFontFile> file, const std::array<double, 4>& m,
                     const std::array<double, 4>& t, bool antialias);
  ~FreeTypeScaledFont() override;

  std::optional<RasterPath> glyphOutline(int code) override;
  bool usable() const { return usable_; }

 protected:
  bool renderGlyph(int code, int xFrac, int yFrac, GlyphImage* out) override;

 private:
  // The face's glyph index for code, or -1 when nothing is to be drawn.
  int glyphFor(int code) const;

  FreeTypeFontFile* ftFile_;  // borrowed: the base holds the reference
  FT_SizeRec_* size_ = nullptr;
  bool usable_ = false;
  double textScale_ = 0;
  long renderMatrix_[4] = {0, 0, 0, 0};  // xx, xy, yx, yy (16.16)
  long outlineMatrix_[4] = {0, 0, 0, 0};
};
