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
#include "stream_drain.h"

namespace {

constexpr int64_t kMaxOutput = 256 << 10;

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
  fax.restart();
  const DrainResult first = drainBulk(&fax, kMaxOutput, 1, 3);
  fax.restart();
  const DrainResult second = drainBytes(&fax, kMaxOutput);
  const int64_t a = first.bytes;
  const int64_t b = second.bytes;
  if (a < kMaxOutput && b < kMaxOutput && (a != b || first.hash != second.hash)) __builtin_trap();
  const int64_t rowBytes = columns < 1 ? 1 : (columns + 7) / 8;
  if (a < kMaxOutput && a % rowBytes != 0) __builtin_trap();
  return 0;
}
