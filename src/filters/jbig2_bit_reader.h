// Jbig2BitReader: most-significant-bit-first reads over a borrowed byte
// range, for the Huffman-coded parts of JBIG2 segments (ITU-T T.88 6.2.2,
// 7.4.3.1.7, B.2).
//
// Reading past the end returns 0 bits and sets failed(), which stays set;
// callers check it where a wrong value could make them loop or allocate.
#pragma once

#include <cstddef>
#include <cstdint>

class Jbig2BitReader {
public:
  Jbig2BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int bit() {
    if (pos_ >= size_) {
      failed_ = true;
      return 0;
    }
    const int b = (data_[pos_] >> (7 - bit_)) & 1;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
    }
    return b;
  }
  // n bits (0 to 32), first bit most significant.
  uint32_t bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | static_cast<uint32_t>(bit());
    return v;
  }
  // Drops the bits up to the next byte boundary.
  void align() {
    if (bit_ != 0) {
      bit_ = 0;
      ++pos_;
    }
  }
  // Skips n whole bytes from the next byte boundary; failed when they are
  // not all there.
  void skipBytes(uint64_t n) {
    align();
    if (n > size_ - pos_) {
      pos_ = size_;
      failed_ = true;
    } else {
      pos_ += static_cast<size_t>(n);
    }
  }
  // The offset of the next whole byte (after align()).
  size_t bytePosition() const { return pos_; }
  size_t bytesLeft() const { return pos_ < size_ ? size_ - pos_ : 0; }
  const uint8_t* data() const { return data_; }
  bool failed() const { return failed_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int bit_ = 0;
  bool failed_ = false;
};
