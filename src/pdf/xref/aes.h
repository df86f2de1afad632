// AES block cipher (FIPS-197) with 128- and 256-bit keys: AES-128 decrypts
// "AESV2" data, AES-256 decrypts "AESV3" data and the AES-256 key records,
// and encryption serves the AES-256 password hash. Table-driven (one 32-bit
// table look-up per byte and round). Chaining modes live with the callers.
#pragma once

#include <cstdint>

class Aes {
public:
  static constexpr int kBlockSize = 16;

  // keyLength 16 (AES-128) or 32 (AES-256). Builds both the encryption and
  // the decryption key schedule. Any other length returns false and leaves
  // the cipher unusable (its blocks then come out as zeros).
  bool setKey(const uint8_t* key, int keyLength);

  void encryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const;
  void decryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const;

private:
  int rounds_ = 0;
  uint32_t encKey_[60] = {};
  uint32_t decKey_[60] = {};
};
