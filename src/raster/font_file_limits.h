// Bounds the font file readers (TrueType, Type 1, CFF) put on hostile font
// programs, each with the reason it exists.
#pragma once

#include <cstdint>

namespace limits {

// Lines the Type 1 header scan examines before giving up on the name and
// encoding, lines of a custom encoding, and bytes of one line examined.
inline constexpr int kType1HeaderLines = 100;
inline constexpr int kType1EncodingLines = 300;
inline constexpr int kType1LineBytes = 255;
// Operands one CFF DICT operator or one Type 2 charstring operator may take
// (the Type 2 format allows 48 on the argument stack; DICT arrays are short).
inline constexpr int kMaxCffOperands = 48;
// Type 2 subroutine nesting (the Type 2 format's limit is 10); deeper calls
// end the glyph, so self-calling subroutines terminate.
inline constexpr int kMaxCffSubrDepth = 10;
// Charstring operators executed for one glyph, counting those run inside
// subroutines: bounds the work a glyph of mutually calling subroutines costs.
inline constexpr int32_t kMaxCffCharstringOps = 100000;
// Charstring operators executed while writing one whole font as Type 1:
// bounds the work (and output) of a font of many tiny glyphs that each run
// into the per-glyph bound. Real fonts stay far below (a 65,535-glyph CJK
// font runs a few million). Glyphs past it are written empty.
inline constexpr int64_t kMaxCffFontCharstringOps = int64_t{1} << 24;
// Font DICTs of a CID-keyed CFF (FDSelect holds 8-bit indices).
inline constexpr int32_t kMaxCffFontDicts = 256;

}  // namespace limits
