// The inverse DCT of the JPEG decoder: an integer, separable 8x8 transform
// (rows, then columns) with 12-bit constants, whose rows and columns with
// all-zero AC values take a shortcut. Output samples are level-shifted by
// 128 and clamped to 0..255.
#pragma once

#include <cstdint>

namespace jpegidct {

// Dequantised coefficients above this magnitude are clamped before the
// transform. No 8-bit encoder produces more than about 2048 (the largest
// DCT coefficient of 8-bit samples is 1024, rounding at most doubles it), and
// the bound keeps every intermediate product inside 32 bits for damaged data.
inline constexpr int32_t kMaxDequantized = 4095;

// Transforms one block of 64 dequantised coefficients in natural (row-major)
// order; the block is used as scratch. Writes 8 rows of 8 samples at out,
// rows stride bytes apart.
void transformBlock(int32_t* block, uint8_t* out, int32_t stride);

// The block whose only non-zero coefficient is the DC value dc: every sample
// is the same. Returns that sample.
uint8_t dcOnlySample(int32_t dc);

}  // namespace jpegidct
