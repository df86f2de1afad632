// Optional content from arbitrary bytes: the input up to its first NUL byte
// is read as a sequence of PDF objects, numbered 1, 2, ... (object 1 is the
// "OCProperties" dictionary); every object is then asked about by reference
// and as a direct entry, and the rest of the input runs as a content stream
// whose "Properties" resources name every object (/P1, /P2, ...), so the
// marked-content operators reach groups, membership dictionaries and
// visibility expressions of any shape.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/optional_content.h"
#include "pdf/content/output_device.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "numbered_objects.h"

namespace {

std::unique_ptr<PdfStream> memory(const uint8_t* data, size_t size) {
  return std::make_unique<MemorySource>(data, 0, static_cast<int64_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t objectBytes = nul ? static_cast<size_t>(nul - data) : size;

  NumberedObjects objs;
  objs.read(data, objectBytes);
  auto config = OptionalContent::parse(&objs, objs.fetch(1, 0));
  if (!config) return 0;
  PdfObject properties = PdfObject::makeDict(&objs);
  for (const auto& [num, obj] : objs.objects) {
    (void)config->isVisible(PdfObject::makeRef(num, 0));
    (void)config->isVisible(obj);
    properties.getDict()->insert(("P" + std::to_string(num)).c_str(), PdfObject::makeRef(num, 0));
  }
  if (!nul) return 0;

  PdfObject resources = PdfObject::makeDict(&objs);
  resources.getDict()->insert("Properties", std::move(properties));
  NullDevice device;
  const BoxRect page{0, 0, 100, 100};
  ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 72, 72, page, nullptr, 0, nullptr, nullptr);
  interp.setOptionalContent(config.get());
  const size_t rest = size - objectBytes - 1;
  interp.runContent(PdfObject::makeStream(memory(nul + 1, rest)), true);
  return 0;
}
