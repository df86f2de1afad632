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

namespace {

constexpr int64_t kMaxOutput = 1 << 20;

int64_t readBulk(PdfStream* s, uint32_t* hash) {
  uint8_t buf[8192];
  int64_t total = 0;
  int32_t want = 1;
  for (int32_t n; total < kMaxOutput;) {
    // Never past the cap, so both passes stop at the same byte.
    if (want > kMaxOutput - total) want = static_cast<int32_t>(kMaxOutput - total);
    if ((n = s->readSome(buf, want)) <= 0) break;
    for (int32_t i = 0; i < n; ++i) *hash = *hash * 31 + buf[i];
    total += n;
    want = want * 5 % 8191 + 1;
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
  if (size < 1) return 0;
  PdfObject params = PdfObject::makeNull();
  if (data[0] % 4 != 0) {
    params = PdfObject::makeDict(nullptr);
    params.getDict()->insert("ColorTransform", PdfObject::makeInt(data[0] % 4 - 1));
  }
  std::unique_ptr<PdfStream> s =
      makeDecoder("DCTDecode", MemorySource::copyOf(data + 1, static_cast<int64_t>(size - 1)), params);
  uint32_t h1 = 0, h2 = 0;
  s->restart();
  int64_t first = readBulk(s.get(), &h1);
  s->restart();
  int64_t second = readBytes(s.get(), &h2);
  if (first != second || h1 != h2) __builtin_trap();
  return 0;
}
