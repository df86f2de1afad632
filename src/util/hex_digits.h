// Hex digits in text (CMaps, Unicode tables, configuration files): the value
// of one digit, and the number a run of leading digits spells.
#pragma once

#include <cstdint>

// 0 to 15 for a hex digit of either case, -1 for anything else.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading hex digits of text[0..n) as a number (more than 8 digits wrap
// around); *digits gets how many there are. Stops at the first non-digit.
inline uint32_t parseHexPrefix(const char* text, int n, int* digits) {
  uint32_t v = 0;
  int i = 0;
  for (int d; i < n && (d = hexDigitValue(text[i])) >= 0; ++i) v = v * 16 + static_cast<uint32_t>(d);
  *digits = i;
  return v;
}
