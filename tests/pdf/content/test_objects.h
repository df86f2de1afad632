// Builds PDF objects for tests from PDF syntax, and resolves references
// from a map of numbered objects.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

class TestObjects : public ObjectResolver {
public:
  // Parses one object (streams allowed, with a direct "Length"). The text
  // is kept alive as long as this builder, since streams read from it.
  PdfObject parse(const std::string& text) {
    texts_.push_back(text + "\n");
    const std::string& t = texts_.back();
    auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(t.data()), 0,
                                                 static_cast<int64_t>(t.size()));
    PdfParser parser(this, std::make_unique<PdfLexer>(std::move(source)), true);
    return parser.readObject();
  }

  // A stream object holding data, with extra dictionary entries.
  PdfObject stream(const std::string& data, const std::string& dictEntries = "") {
    return parse("<< /Length " + std::to_string(data.size()) + " " + dictEntries + " >>\nstream\n" + data +
                 "\nendstream");
  }

  // Makes object `num` (generation 0) fetchable as "num 0 R".
  void define(int32_t num, PdfObject obj) { objects_[num] = std::move(obj); }

  PdfObject fetch(int32_t num, int32_t) override {
    auto it = objects_.find(num);
    return it == objects_.end() ? PdfObject::makeNull() : it->second;
  }

private:
  std::deque<std::string> texts_;
  std::map<int32_t, PdfObject> objects_;
};

// The decoded bytes of a stream object, or "<none>" for anything else.
inline std::string streamText(const PdfObject& obj) {
  if (!obj.isStream()) return "<none>";
  std::string out;
  PdfStream* s = obj.getStream();
  s->restart();
  for (int c; (c = s->nextByte()) >= 0;) out.push_back(static_cast<char>(c));
  return out;
}
