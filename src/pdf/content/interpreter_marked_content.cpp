// Marked-content sections and optional content: "BDC /OC" sections whose
// group or membership dictionary is off hide what they contain.
//
// Only a count of open sections and the depth of the outermost hidden one
// are kept, so any nesting costs nothing and sections inside a hidden one
// are not even evaluated. Each content stream (page, form, glyph procedure,
// soft mask) has its own sections: an "EMC" never closes a section of the
// stream that ran it, and a section left open ends with its stream (until
// then it hides, as viewers do). A stream run from inside a hidden section
// (a soft mask set by "gs") starts visible, since it builds state rather
// than painting.
#include "pdf/content/content_interpreter.h"
#include "pdf/content/optional_content.h"

bool ContentInterpreter::isOptionalContentVisible(const PdfObject& ocEntry) const {
  return !optionalContent_ || ocEntry.isNull() || optionalContent_->isVisible(ocEntry);
}

ContentInterpreter::MarkedContentFrame ContentInterpreter::enterMarkedContent() {
  MarkedContentFrame outer{openSections_, hiddenFrom_};
  openSections_ = 0;
  hiddenFrom_ = 0;
  return outer;
}

void ContentInterpreter::leaveMarkedContent(const MarkedContentFrame& outer) {
  openSections_ = outer.open;
  hiddenFrom_ = outer.hiddenFrom;
}

void ContentInterpreter::beginMarkedSection(const PdfObject* args, int32_t numArgs) {
  ++openSections_;
  if (!optionalContent_ || hiddenFrom_ > 0 || numArgs != 2 || !args[0].isName("OC")) return;
  // The properties operand: a dictionary in the content, or the name of
  // one in the "Properties" resources (as stored, to keep its reference).
  PdfObject raw;
  if (args[1].isName()) {
    if (lookupResource(&ResourceScope::properties, args[1].getName(), &raw).isNull()) return;
  } else {
    raw = args[1];
  }
  if (!optionalContent_->isVisible(raw)) hiddenFrom_ = openSections_;
}

void ContentInterpreter::endMarkedSection() {
  if (openSections_ == 0) return;
  if (openSections_ == hiddenFrom_) hiddenFrom_ = 0;
  --openSections_;
}
