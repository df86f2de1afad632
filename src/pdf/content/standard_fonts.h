// The standard 14 fonts as simple fonts see them: metrics records with their
// default encodings and widths, the table of name aliases ("Arial,Bold" is
// Helvetica-Bold) and the width substitutes chosen by descriptor flags.
#pragma once

#include <cstdint>
#include <string_view>

struct GlyphWidthTable;

struct StandardFontMetrics {
  const char* name;
  const char* const* encoding;  // the font's default encoding (256 names)
  int32_t ascent, descent;      // 1/1000 text space units
  int32_t box[4];               // font bounding box, 1/1000 units
  const GlyphWidthTable* widths;

  // Advance of a glyph in 1/1000 units; -1 when the font has no such glyph.
  int32_t widthOf(std::string_view glyph) const;
};

inline constexpr int32_t kStandardFontCount = 14;
extern const StandardFontMetrics kStandardFonts[kStandardFontCount];

// The record named exactly name, or null.
const StandardFontMetrics* findStandardFont(std::string_view name);

// The standard name an alias stands for ("ArialMT" -> "Helvetica"), looked
// up with every space of name removed; null when name is no alias.
const char* standardFontForAlias(std::string_view name);

// The standard font whose widths stand in for a font without "Widths":
// Courier for fixed pitch, else Times for serif, else Helvetica, in the bold
// and italic cut the flags ask for.
const StandardFontMetrics& widthSubstituteFor(int32_t flags);
