// Bounds the font engine puts on glyph sizes, so a hostile font (an absurd
// bounding box, a huge text matrix) cannot allocate without bound.
#pragma once

#include <cstdint>

namespace limits {

// Bytes of one glyph cache slot (a 512 x 512 anti-aliased glyph); fonts whose
// glyph box needs larger slots render every glyph afresh (8 ways of such
// slots would cost over 2 MiB per scaled font).
inline constexpr int64_t kMaxGlyphSlotBytes = int64_t{1} << 18;
// Bytes of one rendered glyph bitmap (an 8192 x 8192 anti-aliased glyph);
// larger glyphs are not drawn.
inline constexpr int64_t kMaxGlyphBitmapBytes = int64_t{1} << 26;
// Largest entry of a glyph's 16.16 render transform, in units of the pixel
// size: FreeType's fixed-point arithmetic needs them inside 32 bits.
inline constexpr double kMaxGlyphTransformEntry = 32767.0;

}  // namespace limits
