// The JPEG decoder on arbitrary data. The first byte picks the
// "ColorTransform" parameter (absent, 0, 1 or 2); the rest is the JPEG
// stream. The output is read through the bulk and the byte interfaces on two
// passes (restart), which must agree, up to a cap so huge frames stay quick.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filters/filter_chain.h"
#include "filters/memory_source.h"
#include "pdf/object/pdf_dict.h"
#include "stream_drain.h"

namespace {

constexpr int64_t kMaxOutput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  PdfObject params = PdfObject::makeNull();
  if (data[0] % 4 != 0) {
    params = PdfObject::makeDict(nullptr);
    params.getDict()->insert("ColorTransform", PdfObject::makeInt(data[0] % 4 - 1));
  }
  std::unique_ptr<PdfStream> s =
      makeDecoder("DCTDecode", MemorySource::copyOf(data + 1, static_cast<int64_t>(size - 1)), params);
  s->restart();
  const DrainResult first = drainBulk(s.get(), kMaxOutput, 1, 5);
  s->restart();
  const DrainResult second = drainBytes(s.get(), kMaxOutput);
  if (first.bytes != second.bytes || first.hash != second.hash) __builtin_trap();
  return 0;
}
