// Jbig2Decoder on arbitrary segment data. The first byte says how many of
// the following bytes form the "JBIG2Globals" stream (0: none); the rest is
// the page's segment stream. The page is read through the bulk and the byte
// interfaces, twice (restart); both passes must agree.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filters/jbig2_decoder.h"
#include "filters/memory_source.h"

namespace {

constexpr int64_t kMaxOutput = 1 << 20;

uint32_t readBulk(PdfStream* s, int64_t* total) {
  uint8_t buf[4096];
  uint32_t hash = 0;
  for (int32_t n; *total < kMaxOutput && (n = s->readSome(buf, sizeof buf)) > 0;) {
    for (int32_t i = 0; i < n; ++i) hash = hash * 31 + buf[i];
    *total += n;
  }
  return hash;
}

uint32_t readBytes(PdfStream* s, int64_t* total) {
  uint32_t hash = 0;
  while (*total < kMaxOutput) {
    int p = s->peekByte();
    int c = s->nextByte();
    if (p != c) __builtin_trap();
    if (c < 0) break;
    hash = hash * 31 + static_cast<uint32_t>(c);
    ++*total;
  }
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t globalsSize = data[0];
  if (globalsSize > size - 1) globalsSize = size - 1;
  PdfObject globals = globalsSize > 0
                          ? PdfObject::makeStream(MemorySource::copyOf(data + 1, static_cast<int64_t>(globalsSize)))
                          : PdfObject::makeNull();
  const size_t start = 1 + globalsSize;
  Jbig2Decoder jbig2(MemorySource::copyOf(data + start, static_cast<int64_t>(size - start)), globals);
  int64_t a = 0, b = 0;
  jbig2.restart();
  const uint32_t first = readBulk(&jbig2, &a);
  jbig2.finish();
  jbig2.restart();
  const uint32_t second = readBytes(&jbig2, &b);
  if (a < kMaxOutput && b < kMaxOutput && (a != b || first != second)) __builtin_trap();
  return 0;
}
