// Helpers for the lexer and parser tests: streams over literal bytes and a
// compact text form of objects.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/object/pdf_object.h"

namespace parsertest {

inline std::unique_ptr<PdfStream> memoryStream(const std::string& data) {
  return MemorySource::copyOf(data.data(), static_cast<int64_t>(data.size()));
}

// "kind:printed", e.g. "integer:12", "name:/A", "cmd:BT".
inline std::string describe(const PdfObject& obj) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  obj.printTo(f);
  std::fclose(f);
  std::string s = std::string(obj.kindName()) + ":" + std::string(buf, len);
  std::free(buf);
  return s;
}

}  // namespace parsertest
