// Jbig2Decoder on arbitrary segment data. The first byte says how many of
// the following bytes form the "JBIG2Globals" stream (0: none); the rest is
// the page's segment stream. The page is read through the bulk and the byte
// interfaces, twice (restart); both passes must agree.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filters/jbig2_decoder.h"
#include "filters/memory_source.h"
#include "stream_drain.h"

namespace {

constexpr int64_t kMaxOutput = 1 << 20;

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
  jbig2.restart();
  const DrainResult first = drainBulk(&jbig2, kMaxOutput, 4096, 0);
  jbig2.finish();
  jbig2.restart();
  const DrainResult second = drainBytes(&jbig2, kMaxOutput);
  if (first.bytes < kMaxOutput && second.bytes < kMaxOutput &&
      (first.bytes != second.bytes || first.hash != second.hash))
    __builtin_trap();
  return 0;
}
