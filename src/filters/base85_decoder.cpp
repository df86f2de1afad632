/*
 * Decodes ASCII85 on demand. fill reads one group from the inner stream into a four-byte buffer,
 * which nextByte and peekByte hand out. Once ended_ is set, fill returns no more data until
 * resetStage clears it.
 */
#include "filters/base85_decoder.h"

namespace {

// PDF whitespace: NUL, TAB, LF, FF, CR, space.
bool isSpace(int c) { return c == 0 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

}  // namespace

void Base85Decoder::resetStage() {
  outPos_ = outLen_ = 0;
  ended_ = false;
}

bool Base85Decoder::fill() {
  outPos_ = outLen_ = 0;
  if (ended_) return false;
  int c;
  do c = inner_->nextByte();
  while (isSpace(c));
  if (c == '~' || c < 0) {
    ended_ = true;
    return false;
  }
  if (c == 'z') {
    out_[0] = out_[1] = out_[2] = out_[3] = 0;
    outLen_ = 4;
    return true;
  }
  int chars[5];
  chars[0] = c;
  int k = 1;
  for (; k < 5; ++k) {
    do c = inner_->nextByte();
    while (isSpace(c));
    if (c == '~' || c < 0) break;
    chars[k] = c;
  }
  if (k < 5) {
    // Padding a short group with 'u' (digit 84) rounds its value up. Only the first k - 1 bytes
    // are kept, so the padding never changes them.
    for (int j = k; j < 5; ++j) chars[j] = 'u';
    ended_ = true;
  }
  uint32_t v = 0;
  for (int j = 0; j < 5; ++j) v = v * 85u + static_cast<uint32_t>(chars[j] - 33);
  out_[0] = static_cast<uint8_t>(v >> 24);
  out_[1] = static_cast<uint8_t>(v >> 16);
  out_[2] = static_cast<uint8_t>(v >> 8);
  out_[3] = static_cast<uint8_t>(v);
  outLen_ = k < 5 ? k - 1 : 4;
  // A lone final character (k = 1) gives zero bytes, so fill reports the end.
  return outLen_ > 0;
}

int Base85Decoder::nextByte() {
  if (outPos_ >= outLen_ && !fill()) return -1;
  return out_[outPos_++];
}

int Base85Decoder::peekByte() {
  if (outPos_ >= outLen_ && !fill()) return -1;
  return out_[outPos_];
}
