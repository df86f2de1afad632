// The JPEG 2000 decoder on arbitrary data. The first byte chooses whether
// the image dictionary has a "ColorSpace" (which decides whether a JP2
// palette is applied); the rest is the JP2 file or codestream. The format
// report runs first, then the output is read through the bulk and the byte
// interfaces on two passes (restart), which must agree, up to a cap.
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
  PdfObject dict = PdfObject::makeDict(nullptr);
  if (data[0] & 1) dict.getDict()->insert("ColorSpace", PdfObject::makeName("DeviceGray"));
  std::unique_ptr<PdfStream> s = makeDecoder(
      "JPXDecode", MemorySource::copyOf(data + 1, static_cast<int64_t>(size - 1), dict), PdfObject::makeNull());
  int bits = 0, mode = 0;
  s->reportImageFormat(&bits, &mode);
  s->restart();
  const DrainResult first = drainBulk(s.get(), kMaxOutput, 1, 5);
  s->restart();
  const DrainResult second = drainBytes(s.get(), kMaxOutput);
  if (first.bytes != second.bytes || first.hash != second.hash) __builtin_trap();
  s->finish();
  return 0;
}
