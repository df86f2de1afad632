// Objects from arbitrary bytes: the lexer and parser over the input (split
// into two content parts at a point the first byte chooses), with stream
// objects, a resolver and a decrypting hook, reading every object and the
// data of every stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "filters/decode_stage.h"
#include "filters/memory_source.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/object_decrypter.h"
#include "pdf/parser/pdf_parser.h"

namespace {

class FuzzResolver : public ObjectResolver {
public:
  PdfObject fetch(int32_t num, int32_t gen) override {
    if (num % 3 == 0) return PdfObject::makeInt(num + gen);
    if (num % 3 == 1) return PdfObject::makeName("Resolved");
    return PdfObject::makeNull();
  }
  bool streamEnd(int64_t start, int64_t* end) const override {
    if (start % 5 != 0) return false;
    *end = start + 7;
    return true;
  }
};

class XorStage : public DecodeStage {
public:
  using DecodeStage::DecodeStage;
  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override { inner_->restart(); }
  int nextByte() override {
    int c = inner_->nextByte();
    return c < 0 ? c : c ^ 0x5A;
  }
  int peekByte() override {
    int c = inner_->peekByte();
    return c < 0 ? c : c ^ 0x5A;
  }
};

class XorDecrypter : public ObjectDecrypter {
public:
  std::unique_ptr<PdfStream> decryptingStage(std::unique_ptr<PdfStream> encrypted, int32_t, int32_t) const override {
    return std::make_unique<XorStage>(std::move(encrypted));
  }
};

void drain(const PdfObject& obj) {
  if (!obj.isStream()) return;
  PdfStream* s = obj.getStream();
  s->restart();
  uint8_t buf[4096];
  int64_t total = 0;
  for (int32_t n; total < (4 << 20) && (n = s->readSome(buf, sizeof buf)) > 0;) total += n;
  s->finish();
}

void parseAll(const PdfObject& content, bool decrypt, FILE* sink) {
  FuzzResolver resolver;
  XorDecrypter decrypter;
  PdfParser parser(&resolver, std::make_unique<PdfLexer>(content), true);
  for (int i = 0; i < 10000; ++i) {
    PdfObject obj = parser.readObject(decrypt ? &decrypter : nullptr, 12, 0);
    if (obj.isEOF()) break;
    obj.printTo(sink);
    drain(obj);
    if (obj.isDict()) {
      PdfDict* d = obj.getDict();
      for (int32_t k = 0; k < d->size(); ++k) drain(d->valueAt(k));
    }
    if (obj.isCommand("ID")) {
      // Inline image data is read straight from the lexer, as the
      // interpreter does, up to "EI".
      PdfStream* data = parser.lexer()->currentStream();
      for (int prev = 0, c; data && (c = data->nextByte()) >= 0; prev = c)
        if (prev == 'E' && c == 'I') break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* sink = std::fopen("/dev/null", "w");
  if (size == 0) return 0;
  const size_t split = data[0] % (size + 1);
  const bool decrypt = data[0] & 0x80;

  PdfObject parts = PdfObject::makeArray(nullptr);
  parts.getArray()->append(PdfObject::makeStream(MemorySource::copyOf(data + 1, static_cast<int64_t>(split > 0 ? split - 1 : 0))));
  parts.getArray()->append(PdfObject::makeStream(MemorySource::copyOf(data + (split > 0 ? split : 1), static_cast<int64_t>(size - (split > 0 ? split : 1)))));
  parseAll(parts, decrypt, sink);

  // The whole input as one stream, as an object in a file is read.
  parseAll(PdfObject::makeStream(MemorySource::copyOf(data, static_cast<int64_t>(size))), decrypt, sink);
  return 0;
}
