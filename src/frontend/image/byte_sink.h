// ByteSink: little helper for the encoders of our own formats (BMP, TGA,
// PCX, PNM): writes bytes and little-endian integers to an open file and
// remembers whether any write failed. Does not own the file.
#pragma once

#include <cstdint>
#include <cstdio>

class ByteSink {
 public:
  explicit ByteSink(FILE* file) : file_(file) {}

  void bytes(const void* data, size_t n) {
    if (ok_ && n && std::fwrite(data, 1, n, file_) != n) ok_ = false;
  }
  void u8(unsigned v) {
    if (ok_ && std::fputc(static_cast<int>(v & 0xff), file_) == EOF) ok_ = false;
  }
  void u16le(unsigned v) {
    u8(v);
    u8(v >> 8);
  }
  void u32le(uint32_t v) {
    u16le(v & 0xffff);
    u16le(v >> 16);
  }
  void zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) u8(0);
  }
  bool ok() const { return ok_; }

 private:
  FILE* file_;
  bool ok_ = true;
};
