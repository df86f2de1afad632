/*
 * Rows come in blocks of four (Helvetica, Times, Courier), each ordered plain, slanted, bold, bold
 * slanted, so substituteFontIndex can pick a row by adding offsets; for example, serif, force-bold
 * and italic flags give 4 + 2 + 1 = 7, Times-BoldItalic.
 */
#include "devices/substitute_font_table.h"

const SubstituteFont kSubstituteFonts[kSubstituteFontCount] = {
    {"Helvetica", 0.833},
    {"Helvetica-Oblique", 0.833},
    {"Helvetica-Bold", 0.889},
    {"Helvetica-BoldOblique", 0.889},
    {"Times-Roman", 0.788},
    {"Times-Italic", 0.722},
    {"Times-Bold", 0.833},
    {"Times-BoldItalic", 0.778},
    {"Courier", 0.6},
    {"Courier-Oblique", 0.6},
    {"Courier-Bold", 0.6},
    {"Courier-BoldOblique", 0.6},
};

int32_t substituteFontIndex(int32_t flags) {
  int32_t index = 0;
  if (flags & kFontFlagFixedPitch) {
    index = 8;
  } else if (flags & kFontFlagSerif) {
    index = 4;
  }
  if (flags & kFontFlagForceBold) index += 2;
  if (flags & kFontFlagItalic) index += 1;
  return index;
}

double substituteWidthFactor(int32_t index, double mWidth) {
  if (index < 0 || index >= kSubstituteFontCount) return 1.0;
  const double tableWidth = kSubstituteFonts[index].mWidth;
  // For example, Times-Roman (0.788) with mWidth 0.6 gives about 0.761, while mWidth 0.75 is not
  // below 0.709 and keeps 1.
  if (mWidth > 0.01 && mWidth < 0.9 * tableWidth) return mWidth / tableWidth;
  return 1.0;
}
