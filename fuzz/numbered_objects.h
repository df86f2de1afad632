// Fuzz-harness helpers: objects read in order from the input and known as
// "1 0 R", "2 0 R" ..., and an output device that draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "filters/memory_source.h"
#include "pdf/content/output_device.h"
#include "pdf/object/object_resolver.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

class NumberedObjects : public ObjectResolver {
public:
  // Objects read from the input; more are ignored.
  static constexpr int32_t kMaxObjects = 64;

  // Reads the objects of data[0..size) as objects 1, 2, ... (data must
  // outlive this resolver: streams read from it).
  void read(const uint8_t* data, size_t size) {
    auto source = std::make_unique<MemorySource>(data, 0, static_cast<int64_t>(size));
    PdfParser parser(this, std::make_unique<PdfLexer>(std::move(source)), true);
    for (int32_t n = 1; n <= kMaxObjects; ++n) {
      PdfObject obj = parser.readObject();
      if (obj.isEOF()) break;
      objects[n] = std::move(obj);
    }
  }
  PdfObject fetch(int32_t num, int32_t) override {
    auto it = objects.find(num);
    return it == objects.end() ? PdfObject::makeNull() : it->second;
  }
  std::map<int32_t, PdfObject> objects;
};

class NullDevice : public OutputDevice {
public:
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return true; }
  bool wantsType3GlyphProcs() override { return true; }
};
