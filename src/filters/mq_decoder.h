// MqDecoder: the adaptive binary arithmetic decoder (MQ coder) of ITU-T
// T.88 Annex E and T.800 Annex C, shared by the JBIG2 and JPEG 2000
// decoders.
//
// The decoder reads a byte range it does not own; bytes past the end read
// as 0xFF, so damaged or short data still decodes to some bits and never
// reads outside the range. A context is one byte holding the probability
// state index (bits 1-6) and the more probable symbol (bit 0); contexts
// start at 0 and belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/limits.h"

class MqDecoder {
public:
  // Starts decoding data[0, size) (INITDEC).
  void start(const uint8_t* data, size_t size);
  // The same data, moved or grown (JPEG 2000 appends code-block data
  // between packets); decoding goes on at the same offset.
  void extend(const uint8_t* data, size_t size);
  // Decodes one bit with the given context (DECODE).
  int decodeBit(uint8_t* cx);
  // Bytes consumed so far (the decoder reads up to two bytes ahead).
  size_t position() const { return pos_; }
  // Whether decoding has run far past the end of the data (or of a marker):
  // a decoder mirrors its encoder's renormalisations and never needs more
  // than a few bytes beyond the coded data, so what it decodes now is
  // filler. Callers decoding large regions stop there.
  bool exhausted() const { return stalls_ > limits::kMaxArithmeticFillerBytes; }

  // A context in state s with more probable symbol mps.
  static constexpr uint8_t makeContext(int state, int mps) { return static_cast<uint8_t>(state << 1 | mps); }

private:
  void byteIn();
  uint8_t byteAt(size_t i) const { return i < size_ ? data_[i] : 0xFF; }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;  // offset of the current byte B
  uint32_t c_ = 0;
  uint32_t a_ = 0;
  int32_t ct_ = 0;
  int32_t stalls_ = 0;  // filler bytes fed after the data or a marker
};
