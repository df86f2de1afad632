// Reads a decoded stream to its end (or to a cap) for the fuzz targets, so
// that two passes over the same stream (after restart) can be compared: one
// through the bulk interface with varying request sizes, one through the
// byte interface checking that peekByte always agrees with nextByte.
#pragma once

#include <cstdint>

#include "pdf/object/pdf_stream.h"

struct DrainResult {
  int64_t bytes = 0;
  uint32_t hash = 0;  // over the bytes read, in order
};

// Reads through readSome until the stream ends or `cap` bytes are read (never
// past it). The first request asks for `firstWant` bytes (1 to 8192); with a
// nonzero `step` the following ones vary as want = want * step % 8191 + 1,
// with step 0 they stay at firstWant.
inline DrainResult drainBulk(PdfStream* s, int64_t cap, int32_t firstWant, int32_t step) {
  uint8_t buf[8192];
  DrainResult r;
  int32_t want = firstWant;
  for (int32_t n; r.bytes < cap;) {
    const int32_t ask = want > cap - r.bytes ? static_cast<int32_t>(cap - r.bytes) : want;
    if ((n = s->readSome(buf, ask)) <= 0) break;
    for (int32_t i = 0; i < n; ++i) r.hash = r.hash * 31 + buf[i];
    r.bytes += n;
    if (step != 0) want = want * step % 8191 + 1;
  }
  return r;
}

// Reads byte by byte until the stream ends or `cap` bytes are read; traps if
// peekByte and the following nextByte disagree.
inline DrainResult drainBytes(PdfStream* s, int64_t cap) {
  DrainResult r;
  while (r.bytes < cap) {
    const int p = s->peekByte();
    const int c = s->nextByte();
    if (p != c) __builtin_trap();
    if (c < 0) break;
    r.hash = r.hash * 31 + static_cast<uint32_t>(c);
    ++r.bytes;
  }
  return r;
}
