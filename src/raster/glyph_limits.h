// Bounds the font engine puts on glyph sizes, so a hostile font (an absurd
// bounding box, a huge text matrix) cannot allocate without bound.
#pragma once

#include <cstdint>

namespace limits {

// Bytes of one glyph cache slot (a 512 x 512 anti-aliased glyph); fonts whose
// glyph box needs larger slots render every glyph afresh (8 ways of such
// slots would cost over 2 MiB per scaled font).
inline constexpr int64_t kMaxGlyphSlotBytes = int64_t{1} << 18;
// Bytes of glyph data one scaled font's cache may grow to by adding sets
// (with up to kMaxGlyphCacheSets sets); 16 cached scaled fonts then hold at
// most 16 MiB of glyphs.
inline constexpr int64_t kMaxGlyphCacheBytes = int64_t{1} << 20;
// Sets a glyph cache grows to: with 8 ways, the four sub-pixel variants of
// the ~100 codes a text font uses fit without evicting each other.
inline constexpr int kMaxGlyphCacheSets = 128;
// Bytes of one rendered glyph bitmap (an 8192 x 8192 anti-aliased glyph);
// larger glyphs are not drawn.
inline constexpr int64_t kMaxGlyphBitmapBytes = int64_t{1} << 26;
// Largest entry of a glyph's 16.16 render transform, in units of the pixel
// size: FreeType's fixed-point arithmetic needs them inside 32 bits.
inline constexpr double kMaxGlyphTransformEntry = 32767.0;

}  // namespace limits
