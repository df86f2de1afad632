// JpxTagTree and JpxBitReader: the pieces of JPEG 2000 packet headers
// (ITU-T T.800 B.10): a bit reader with the stuffed bit after each 0xFF
// byte, and the tag trees that code code-block inclusion and missing
// bit-planes.
//
// Reading past the end of the data yields 0 bits and sets ended(); the
// caller stops at the next packet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/object/checked_allocator.h"

class JpxBitReader {
public:
  void start(const uint8_t* data, size_t size, size_t pos) {
    data_ = data;
    size_ = size;
    pos_ = pos;
    bits_ = 0;
    lastFF_ = false;
  }
  int bit() {
    if (bits_ == 0) {
      if (pos_ >= size_) {
        ended_ = true;
        return 0;
      }
      byte_ = data_[pos_++];
      bits_ = lastFF_ ? 7 : 8;
      lastFF_ = byte_ == 0xFF;
    }
    --bits_;
    return byte_ >> bits_ & 1;
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    while (n-- > 0) v = v << 1 | static_cast<uint32_t>(bit());
    return v;
  }
  // Ends a packet header: the rest of the byte, and the byte stuffed after
  // a final 0xFF.
  void align() {
    bits_ = 0;
    if (lastFF_) {
      if (pos_ < size_) ++pos_;
      lastFF_ = false;
    }
  }
  size_t position() const { return pos_; }
  void setPosition(size_t pos) {
    pos_ = pos;
    bits_ = 0;
    lastFF_ = false;
  }
  bool ended() const { return ended_; }
  void markEnded() { ended_ = true; }

private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, pos_ = 0;
  uint32_t byte_ = 0;
  int bits_ = 0;
  bool lastFF_ = false;
  bool ended_ = false;
};

class JpxTagTree {
public:
  // A tree over w x h leaves (w, h >= 1), every value unknown.
  void reset(int32_t w, int32_t h);
  // Decodes leaf (x, y) up to threshold: true when its value is below it.
  bool decode(JpxBitReader& br, int32_t x, int32_t y, int32_t threshold);
  // The leaf's value once decode() found it below some threshold.
  int32_t value(int32_t x, int32_t y) const { return nodes_[static_cast<size_t>(y) * width_ + x].value; }

private:
  struct Node {
    int32_t value;
    int32_t low;
    int32_t parent;
  };
  int32_t width_ = 0;
  CheckedVector<Node> nodes_;
};
