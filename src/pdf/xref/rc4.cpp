/*
 * Runs the RC4 key schedule, which permutes the 256-entry state by the key and restarts the key
 * stream.
 */
#include "pdf/xref/rc4.h"

void Rc4::setKey(const uint8_t* key, int keyLength) {
  static const uint8_t kZero = 0;
  if (keyLength <= 0) {
    key = &kZero;
    keyLength = 1;
  }
  for (int k = 0; k < 256; ++k) state_[k] = uint8_t(k);
  uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    j = uint8_t(j + state_[k] + key[k % keyLength]);
    uint8_t t = state_[k];
    state_[k] = state_[j];
    state_[j] = t;
  }
  i_ = 0;
  j_ = 0;
}
