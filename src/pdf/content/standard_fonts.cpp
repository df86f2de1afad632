/*
 * Holds the standard 14 fonts' metrics and two sorted lookups over them: aliases to standard
 * names, and glyph names to widths, both searched by bisection in byte order. findStandardFont
 * matches exact names only, so callers resolve aliases first. widthSubstituteFor maps descriptor
 * flags to a row of kStandardFonts through a fixed index table, which ties that table to the order
 * of the rows.
 */
#include "pdf/content/standard_fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pdf/content/standard_font_tables.h"

namespace {

struct FontAlias {
  const char* alias;
  const char* name;
};

// Sorted by alias (byte order) for bisection.
constexpr FontAlias kAliases[] = {
    {"Arial", "Helvetica"},
    {"Arial,Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique"},
    {"Arial,Italic", "Helvetica-Oblique"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique"},
    {"Arial-BoldMT", "Helvetica-Bold"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Arial-ItalicMT", "Helvetica-Oblique"},
    {"ArialMT", "Helvetica"},
    {"Courier,Bold", "Courier-Bold"},
    {"Courier,BoldItalic", "Courier-BoldOblique"},
    {"Courier,Italic", "Courier-Oblique"},
    {"CourierNew", "Courier"},
    {"CourierNew,Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique"},
    {"CourierNew,Italic", "Courier-Oblique"},
    {"CourierNew-Bold", "Courier-Bold"},
    {"CourierNew-BoldItalic", "Courier-BoldOblique"},
    {"CourierNew-Italic", "Courier-Oblique"},
    {"CourierNewPS-BoldItalicMT", "Courier-BoldOblique"},
    {"CourierNewPS-BoldMT", "Courier-Bold"},
    {"CourierNewPS-ItalicMT", "Courier-Oblique"},
    {"CourierNewPSMT", "Courier"},
    {"Helvetica,Bold", "Helvetica-Bold"},
    {"Helvetica,BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica,Italic", "Helvetica-Oblique"},
    {"Helvetica-BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica-Italic", "Helvetica-Oblique"},
    {"Symbol,Bold", "Symbol"},
    {"Symbol,BoldItalic", "Symbol"},
    {"Symbol,Italic", "Symbol"},
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman,Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman,Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman-Italic", "Times-Italic"},
    {"TimesNewRomanPS", "Times-Roman"},
    {"TimesNewRomanPS-Bold", "Times-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold"},
    {"TimesNewRomanPS-Italic", "Times-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic"},
    {"TimesNewRomanPSMT", "Times-Roman"},
    {"TimesNewRomanPSMT,Bold", "Times-Bold"},
    {"TimesNewRomanPSMT,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPSMT,Italic", "Times-Italic"},
};

// string_view compares through char_traits, which orders bytes as unsigned values, and the tables
// must be sorted in that same order. ',' (0x2C) sorts before '-' (0x2D), which is why "Arial,Bold"
// precedes "Arial-Bold".
bool lessThan(std::string_view a, std::string_view b) { return a < b; }

// Rows of kStandardFonts by width-substitute index: (fixed pitch ? 0 :
// serif ? 8 : 4) + (bold ? 2 : 0) + (italic ? 1 : 0).
constexpr int32_t kWidthSubstitutes[12] = {0, 3, 1, 2, 4, 7, 5, 6, 12, 11, 9, 10};

}  // namespace

// Rows are in alphabetical order, and each row points at the width table with the same index.
// kWidthSubstitutes addresses rows by position, so inserting or reordering rows requires updating
// it too. Metrics are in 1/1000 units.
const StandardFontMetrics kStandardFonts[kStandardFontCount] = {
    {"Courier", kStandardEncoding, 629, -157, {-23, -250, 715, 805}, &kStandardFontWidths[0]},
    {"Courier-Bold", kStandardEncoding, 629, -157, {-113, -250, 749, 801}, &kStandardFontWidths[1]},
    {"Courier-BoldOblique", kStandardEncoding, 629, -157, {-57, -250, 869, 801}, &kStandardFontWidths[2]},
    {"Courier-Oblique", kStandardEncoding, 629, -157, {-27, -250, 849, 805}, &kStandardFontWidths[3]},
    {"Helvetica", kStandardEncoding, 718, -207, {-166, -225, 1000, 931}, &kStandardFontWidths[4]},
    {"Helvetica-Bold", kStandardEncoding, 718, -207, {-170, -228, 1003, 962}, &kStandardFontWidths[5]},
    {"Helvetica-BoldOblique", kStandardEncoding, 718, -207, {-174, -228, 1114, 962}, &kStandardFontWidths[6]},
    {"Helvetica-Oblique", kStandardEncoding, 718, -207, {-170, -225, 1116, 931}, &kStandardFontWidths[7]},
    {"Symbol", kSymbolEncoding, 1010, -293, {-180, -293, 1090, 1010}, &kStandardFontWidths[8]},
    {"Times-Bold", kStandardEncoding, 683, -217, {-168, -218, 1000, 935}, &kStandardFontWidths[9]},
    {"Times-BoldItalic", kStandardEncoding, 683, -217, {-200, -218, 996, 921}, &kStandardFontWidths[10]},
    {"Times-Italic", kStandardEncoding, 683, -217, {-169, -217, 1010, 883}, &kStandardFontWidths[11]},
    {"Times-Roman", kStandardEncoding, 683, -217, {-168, -218, 1000, 898}, &kStandardFontWidths[12]},
    {"ZapfDingbats", kZapfDingbatsEncoding, 820, -143, {-1, -143, 981, 820}, &kStandardFontWidths[13]},
};

int32_t StandardFontMetrics::widthOf(std::string_view glyph) const {
  const GlyphWidth* begin = widths->glyphs;
  const GlyphWidth* end = begin + widths->count;
  // Bisection requires the glyph table to be sorted in the same byte order. lower_bound finds the
  // first entry not below glyph, and the exact compare that follows rejects near misses.
  const GlyphWidth* it = std::lower_bound(
      begin, end, glyph, [](const GlyphWidth& g, std::string_view n) { return lessThan(g.name, n); });
  return it != end && glyph == it->name ? it->width : -1;
}

const StandardFontMetrics* findStandardFont(std::string_view name) {
  // A linear scan of the 14 records, case-sensitive and exact.
  for (const StandardFontMetrics& f : kStandardFonts)
    if (name == f.name) return &f;
  return nullptr;
}

const char* standardFontForAlias(std::string_view name) {
  std::string packed;
  packed.reserve(name.size());
  // Spaces are stripped, so "Times New Roman,Bold" matches "TimesNewRoman,Bold" and gives
  // Times-Bold.
  for (char c : name)
    if (c != ' ') packed.push_back(c);
  const FontAlias* end = kAliases + std::size(kAliases);
  const FontAlias* it = std::lower_bound(kAliases, end, std::string_view(packed),
                                         [](const FontAlias& a, std::string_view n) { return lessThan(a.alias, n); });
  return it != end && packed == it->alias ? it->name : nullptr;
}

const StandardFontMetrics& widthSubstituteFor(int32_t flags) {
  // The bits are the PDF descriptor flags: 1 fixed pitch, 2 serif, 0x40 italic, 0x40000 force
  // bold, and fixed pitch wins over serif. Serif italic gives 8 + 1 = 9, which is row 11,
  // Times-Italic. Fixed pitch, bold and italic gives 3, which is row 2, Courier-BoldOblique.
  int32_t index = (flags & 1) ? 0 : (flags & 2) ? 8 : 4;
  if (flags & 0x40000) index += 2;
  if (flags & 0x40) index += 1;
  return kStandardFonts[kWidthSubstitutes[index]];
}
