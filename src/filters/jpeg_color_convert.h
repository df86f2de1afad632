// Line converters of the JPEG decoder: they take one full-width row of
// samples per component (already upsampled) and write the pixel-interleaved
// output row. YCbCr to RGB uses the 16.16 fixed-point factors of JFIF
// (1.402, 0.34414, 0.71414, 1.772) with rounding; YCCK converts the first
// three components the same way and inverts them, giving CMYK.
#pragma once

#include <cstdint>

namespace jpegcolor {

// rows[c] points at width samples of component c.
using LineConverter = void (*)(const uint8_t* const* rows, int32_t width, uint8_t* out);

// The converter for an image of `components` (1..4) components, with or
// without the color transform (ignored for 1 and 2 components).
LineConverter pick(int components, bool transform);

}  // namespace jpegcolor
