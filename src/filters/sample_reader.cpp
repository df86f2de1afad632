#include "filters/sample_reader.h"

#include <array>
#include <cstring>

#include "pdf/object/pdf_stream.h"
#include "util/checked_math.h"

namespace {

// The 8 samples (0 or 1, most significant bit first) of each byte of a
// 1-bit row: large bilevel scans unpack a byte per copy.
constexpr std::array<std::array<uint8_t, 8>, 256> makeBitBytes() {
  std::array<std::array<uint8_t, 8>, 256> t{};
  for (int c = 0; c < 256; ++c)
    for (int b = 0; b < 8; ++b) t[c][b] = static_cast<uint8_t>((c >> (7 - b)) & 1);
  return t;
}
constexpr std::array<std::array<uint8_t, 8>, 256> kBitBytes = makeBitBytes();

}  // namespace

SampleReader::SampleReader(PdfStream* stream, int32_t width, int32_t components, int32_t bits)
    : stream_(stream), bits_(bits) {
  if (width <= 0 || components <= 0 || bits < 1 || bits > 16) return;
  auto samples = checkedMul(width, components);
  if (!samples) return;
  int64_t inputBits = static_cast<int64_t>(*samples) * bits;
  int64_t inputBytes = (inputBits + 7) / 8;
  // 1-bit rows are unpacked a whole input byte (8 samples) at a time.
  int64_t rowSize = bits == 1 ? inputBytes * 8 : *samples;
  if (inputBytes > INT32_MAX || rowSize > INT32_MAX) return;
  samplesPerRow_ = *samples;
  inputRowBytes_ = static_cast<int32_t>(inputBytes);
  row_.resize(static_cast<size_t>(rowSize));
  input_.resize(static_cast<size_t>(inputBytes));
  valid_ = true;
}

void SampleReader::restart() { stream_->restart(); }

const uint8_t* SampleReader::readRow() {
  if (!valid_) return nullptr;
  uint8_t* in = input_.data();
  int32_t got = stream_->readBytes(in, inputRowBytes_);
  // Input missing at the end of the data reads as 0xFF.
  if (got < inputRowBytes_) std::memset(in + got, 0xFF, static_cast<size_t>(inputRowBytes_ - got));

  uint8_t* out = row_.data();
  switch (bits_) {
    case 8:
      std::memcpy(out, in, static_cast<size_t>(samplesPerRow_));
      break;
    case 1:
      for (int32_t i = 0; i < inputRowBytes_; ++i) std::memcpy(out + 8 * i, kBitBytes[in[i]].data(), 8);
      break;
    case 16:
      // The high byte of each big-endian sample: its 8-bit value.
      for (int32_t i = 0; i < samplesPerRow_; ++i) out[i] = in[2 * i];
      break;
    default: {
      // Any other depth, most significant bits first; depths above 8 keep
      // their top 8 bits.
      const uint32_t mask = (1u << bits_) - 1;
      const int32_t shift = bits_ > 8 ? bits_ - 8 : 0;
      uint32_t acc = 0;
      int32_t accBits = 0;
      int32_t pos = 0;
      for (int32_t i = 0; i < samplesPerRow_; ++i) {
        while (accBits < bits_) {
          acc = (acc << 8) | in[pos++];
          accBits += 8;
        }
        uint32_t v = (acc >> (accBits - bits_)) & mask;
        accBits -= bits_;
        out[i] = static_cast<uint8_t>(v >> shift);
      }
      break;
    }
  }
  return out;
}
