// MD5 message digest (RFC 1321), used by the standard security handler to
// derive file and object keys. Incremental: update() any number of times,
// then finish() once. Not for new security designs; the PDF format needs it.
#pragma once

#include <cstddef>
#include <cstdint>

class Md5 {
public:
  static constexpr int kDigestSize = 16;

  Md5();
  void update(const uint8_t* data, size_t n);
  // Writes the 16-byte digest; the object must not be updated afterwards.
  void finish(uint8_t digest[kDigestSize]);

  // One-shot digest of a buffer.
  static void hash(const uint8_t* data, size_t n, uint8_t digest[kDigestSize]);

private:
  void transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bitCount_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};
