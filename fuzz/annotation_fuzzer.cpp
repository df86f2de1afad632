// Annotations from arbitrary bytes: the input is read as a sequence of PDF
// objects (streams with a direct "Length" included), numbered 1, 2, ...;
// object 1 is the page's "Annots" entry, object 2 the "OCProperties"
// dictionary and object 3 the "AcroForm" dictionary. The list is built, the
// widget appearances are rebuilt from the form's field tree, and every
// annotation is drawn on screen and for printing, so rectangles, flags,
// borders, "AP"/"AS" choices, optional content, field trees, default
// appearance strings and appearance streams of any shape are reached.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/content/annotation_list.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/optional_content.h"
#include "pdf/content/output_device.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "numbered_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NumberedObjects objs;
  objs.read(data, size);
  auto config = OptionalContent::parse(&objs, objs.fetch(2, 0));
  PdfObject form = objs.fetch(3, 0);
  AnnotationList list(&objs, form, objs.fetch(1, 0));
  if (form.isDict()) list.regenerateWidgetAppearances(*form.getDict());
  NullDevice device;
  const BoxRect page{0, 0, 100, 100};
  for (bool printing : {false, true}) {
    ContentInterpreter interp(&objs, &device, 1, nullptr, 72, 72, page, nullptr, 0, nullptr, nullptr);
    interp.setOptionalContent(config.get());
    for (int32_t i = 0; i < list.count(); ++i) list.at(i)->draw(&interp, printing);
  }
  return 0;
}
