// RC4 stream cipher, as used by the PDF standard security handler (keys of
// 1 to 256 bytes; PDF uses 5 to 16). Encryption and decryption are the same
// operation: each byte is XORed with the next key-stream byte.
#pragma once

#include <cstddef>
#include <cstdint>

class Rc4 {
public:
  Rc4() = default;
  Rc4(const uint8_t* key, int keyLength) { setKey(key, keyLength); }

  // Runs the key schedule; keyLength <= 0 keys with a single zero byte.
  void setKey(const uint8_t* key, int keyLength);

  uint8_t nextKeyByte() {
    i_ = uint8_t(i_ + 1);
    uint8_t si = state_[i_];
    j_ = uint8_t(j_ + si);
    uint8_t sj = state_[j_];
    state_[i_] = sj;
    state_[j_] = si;
    return state_[uint8_t(si + sj)];
  }
  uint8_t process(uint8_t b) { return b ^ nextKeyByte(); }
  // In place over a buffer.
  void process(uint8_t* data, size_t n) {
    for (size_t k = 0; k < n; ++k) data[k] ^= nextKeyByte();
  }

private:
  uint8_t state_[256] = {};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};
