#include "filters/hex_decoder.h"

namespace {

// The C library's whitespace set (not the PDF one): space, TAB, LF, VT, FF, CR.
bool isHexSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void HexDecoder::resetStage() {
  lookAhead_ = -1;
  ended_ = false;
}

int HexDecoder::peekByte() {
  if (lookAhead_ >= 0) return lookAhead_;
  if (ended_) return -1;
  int c1;
  do c1 = inner_->nextByte();
  while (isHexSpace(c1));
  if (c1 == '>') {
    ended_ = true;
    return -1;
  }
  int c2;
  do c2 = inner_->nextByte();
  while (isHexSpace(c2));
  if (c2 == '>') {
    // An odd final digit keeps its value as the high half.
    ended_ = true;
    c2 = '0';
  }
  int x = 0;
  int v1 = hexValue(c1);
  if (v1 >= 0) {
    x = v1 << 4;
  } else if (c1 < 0) {
    ended_ = true;
  }
  int v2 = hexValue(c2);
  if (v2 >= 0) {
    x |= v2;
  } else if (c2 < 0) {
    ended_ = true;
    x = 0;
  }
  lookAhead_ = x;
  return x;
}

int HexDecoder::nextByte() {
  int c = peekByte();
  lookAhead_ = -1;
  return c;
}
