// SampleReader: unpacks image rows into one byte per sample for the raster
// device.
//
// Depths 1, 2, 4 and 8 give the sample values themselves (0..2^bits-1), most
// significant bits first; each row starts on a byte boundary of the input.
// 16-bit samples give their high byte (the 8-bit value of the sample), so
// the caller sees them as 8-bit samples. Other depths up to 16 are unpacked
// the same way as 2 and 4 when below 8, and reduced to their top 8 bits when
// above. Input missing at the end of the data reads as 0xFF bytes. Invalid
// parameters (non-positive sizes, depth outside 1..16, a row too large to
// count) make isValid() false and readRow() return null.
//
// The stream is borrowed; the reader only reads it.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"

class PdfStream;

class SampleReader {
public:
  SampleReader(PdfStream* stream, int32_t width, int32_t components, int32_t bits);

  bool isValid() const { return valid_; }
  // Restarts the stream.
  void restart();
  // The next row: width * components samples (for 1 bit, the buffer is
  // rounded up to a multiple of 8 samples). Valid until the next call.
  const uint8_t* readRow();
  int32_t samplesPerRow() const { return samplesPerRow_; }

private:
  PdfStream* stream_;
  int32_t samplesPerRow_ = 0;
  int32_t bits_ = 0;
  int32_t inputRowBytes_ = 0;
  bool valid_ = false;
  CheckedVector<uint8_t> row_;
  CheckedVector<uint8_t> input_;
};
