// The standard fonts the raster device draws with when a PDF font is neither
// embedded nor found among the display fonts, and the "m" widths that let
// it narrow a substitute to the width of the font it stands in for.
#pragma once

#include <cstdint>

struct SubstituteFont {
  const char* name;
  double mWidth;  // advance of glyph "m", text space units
};

inline constexpr int32_t kSubstituteFontCount = 12;
extern const SubstituteFont kSubstituteFonts[kSubstituteFontCount];

// Font descriptor flag bits (ISO 32000-1, 9.8.2) the choice reads; bit n of
// the standard numbering is 1 << (n - 1).
inline constexpr int32_t kFontFlagFixedPitch = 1 << 0;
inline constexpr int32_t kFontFlagSerif = 1 << 1;
inline constexpr int32_t kFontFlagSymbolic = 1 << 2;
inline constexpr int32_t kFontFlagItalic = 1 << 6;
inline constexpr int32_t kFontFlagForceBold = 1 << 18;

// Row of the substitute for a font with these flags: Courier (8) for a
// fixed-pitch font, else Times (4) for a serif font, else Helvetica (0);
// plus 2 for force-bold, plus 1 for italic.
int32_t substituteFontIndex(int32_t flags);

// Factor for the horizontal glyph matrix entries of substitute `index`
// when the font's own "m" is mWidth wide: mWidth / table width when
// 0.01 < mWidth < 0.9 x table width, else 1 (also for a bad index).
double substituteWidthFactor(int32_t index, double mWidth);
