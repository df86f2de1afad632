// CcittFaxDecoder on arbitrary coded data. The first two bytes pick the
// parameters (K's sign, EndOfLine, EncodedByteAlign, EndOfBlock, BlackIs1,
// Columns, Rows); the rest is the coded data. The output is read through the
// bulk and the byte interfaces, twice (restart); both passes must agree and
// every row must have the same length.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filters/ccitt_fax_decoder.h"
#include "filters/memory_source.h"

namespace {

constexpr int64_t kMaxOutput = 256 << 10;

int64_t readBulk(PdfStream* s, uint32_t* hash) {
  uint8_t buf[8192];
  int64_t total = 0;
  int32_t want = 1;
  for (int32_t n; total < kMaxOutput && (n = s->readSome(buf, want)) > 0;) {
    for (int32_t i = 0; i < n; ++i) *hash = *hash * 31 + buf[i];
    total += n;
    want = want * 3 % 8191 + 1;
  }
  return total;
}

int64_t readBytes(PdfStream* s, uint32_t* hash) {
  int64_t total = 0;
  while (total < kMaxOutput) {
    int p = s->peekByte();
    int c = s->nextByte();
    if (p != c) __builtin_trap();
    if (c < 0) break;
    *hash = *hash * 31 + static_cast<uint32_t>(c);
    ++total;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const uint8_t shape = data[1];
  const int32_t k = (flags & 3) == 0 ? 0 : (flags & 3) == 1 ? -1 : 1 + (flags >> 6);
  // Small widths exercise the edges; 1728 and 2600 are real fax widths.
  static const int32_t kColumns[] = {1, 2, 7, 8, 13, 16, 31, 64, 100, 255, 1728, 2600, 0, -3, 5000, 40000};
  const int32_t columns = kColumns[shape & 15];
  const int32_t rows = (shape >> 4) * 3;
  CcittFaxDecoder fax(MemorySource::copyOf(data + 2, static_cast<int64_t>(size - 2)), k, flags & 4, flags & 8,
                      columns, rows, !(flags & 16), flags & 32);
  uint32_t first = 0, second = 0;
  fax.restart();
  const int64_t a = readBulk(&fax, &first);
  fax.restart();
  const int64_t b = readBytes(&fax, &second);
  if (a < kMaxOutput && b < kMaxOutput && (a != b || first != second)) __builtin_trap();
  const int64_t rowBytes = columns < 1 ? 1 : (columns + 7) / 8;
  if (a < kMaxOutput && a % rowBytes != 0) __builtin_trap();
  return 0;
}
