#include "filters/mq_decoder.h"

namespace {

struct QeEntry {
  uint16_t qe;
  uint8_t nmps;
  uint8_t nlps;
  uint8_t switchMps;
};

// T.88 Table E.1 (T.800 Table C.2): probability estimates and the next
// states after a more or a less probable symbol.
constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

}  // namespace

void MqDecoder::start(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  pos_ = 0;
  stalls_ = 0;
  c_ = static_cast<uint32_t>(byteAt(0)) << 16;
  byteIn();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
}

void MqDecoder::extend(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
}

void MqDecoder::byteIn() {
  // T.88 E.3.4: after 0xFF a byte above 0x8F is a marker; the decoder then
  // feeds 1 bits without moving on. A 0xFF is followed by a stuffed bit.
  if (byteAt(pos_) == 0xFF) {
    if (byteAt(pos_ + 1) > 0x8F) {
      ++stalls_;
      c_ += 0xFF00;
      ct_ = 8;
    } else {
      ++pos_;
      c_ += static_cast<uint32_t>(byteAt(pos_)) << 9;
      ct_ = 7;
    }
  } else {
    ++pos_;
    c_ += static_cast<uint32_t>(byteAt(pos_)) << 8;
    ct_ = 8;
  }
}

int MqDecoder::decodeBit(uint8_t* cx) {
  const QeEntry& q = kQe[*cx >> 1];
  int mps = *cx & 1;
  int d;
  a_ -= q.qe;
  if ((c_ >> 16) < q.qe) {
    // The lower sub-interval: the less probable symbol unless the
    // intervals were exchanged (LPS_EXCHANGE).
    if (a_ < q.qe) {
      d = mps;
      *cx = static_cast<uint8_t>(q.nmps << 1 | mps);
    } else {
      d = 1 - mps;
      if (q.switchMps) mps = 1 - mps;
      *cx = static_cast<uint8_t>(q.nlps << 1 | mps);
    }
    a_ = q.qe;
  } else {
    c_ -= static_cast<uint32_t>(q.qe) << 16;
    if (a_ & 0x8000) return mps;
    // MPS_EXCHANGE.
    if (a_ < q.qe) {
      d = 1 - mps;
      if (q.switchMps) mps = 1 - mps;
      *cx = static_cast<uint8_t>(q.nlps << 1 | mps);
    } else {
      d = mps;
      *cx = static_cast<uint8_t>(q.nmps << 1 | mps);
    }
  }
  // RENORMD.
  do {
    if (ct_ == 0) byteIn();
    a_ <<= 1;
    c_ <<= 1;
    --ct_;
  } while ((a_ & 0x8000) == 0);
  return d;
}
