// SHA-256, SHA-384 and SHA-512 (FIPS 180-4), used by the AES-256 standard
// security handler (revisions 5 and 6) to check passwords and derive the
// intermediate keys. Incremental: update() any number of times, then
// finish() once.
#pragma once

#include <cstddef>
#include <cstdint>

class Sha256 {
public:
  static constexpr int kDigestSize = 32;

  Sha256();
  void update(const uint8_t* data, size_t n);
  void finish(uint8_t digest[kDigestSize]);
  static void hash(const uint8_t* data, size_t n, uint8_t digest[kDigestSize]);

private:
  void transform(const uint8_t block[64]);

  uint32_t state_[8];
  uint64_t byteCount_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

// SHA-512, or SHA-384 when built with truncated384 (other initial values,
// 48-byte digest).
class Sha512 {
public:
  static constexpr int kDigestSize = 64;
  static constexpr int kDigestSize384 = 48;

  explicit Sha512(bool truncated384 = false);
  void update(const uint8_t* data, size_t n);
  // Writes 64 bytes, or 48 for SHA-384.
  void finish(uint8_t* digest);
  int digestSize() const { return truncated384_ ? kDigestSize384 : kDigestSize; }

private:
  void transform(const uint8_t block[128]);

  bool truncated384_;
  uint64_t state_[8];
  uint64_t byteCount_ = 0;  // messages here are far below 2^64 bytes
  uint8_t buffer_[128];
  size_t buffered_ = 0;
};
