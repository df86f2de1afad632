// Bounds the font file readers (TrueType, Type 1, CFF) put on hostile font
// programs, each with the reason it exists.
#pragma once

#include <cstdint>

namespace limits {

// Table records a TrueType directory may name (numTables is 16 bit; real
// fonts have fewer than 50): bounds the directory scan and the repair.
inline constexpr int32_t kMaxTrueTypeTables = 512;
// cmap subtable records read from a cmap (real fonts have a handful).
inline constexpr int32_t kMaxTrueTypeCmaps = 256;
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
// Font DICTs of a CID-keyed CFF (FDSelect holds 8-bit indices).
inline constexpr int32_t kMaxCffFontDicts = 256;
// Glyph count of a CFF (charset entries are 16 bit).
inline constexpr int32_t kMaxCffGlyphs = 65536;

}  // namespace limits
