// Shadings ("sh") and pattern fills and strokes. Patterns and shadings are
// not painted yet: "sh" finds its shading and the pattern operations check
// their preconditions, then nothing is drawn.
#include "pdf/content/content_interpreter.h"
#include "pdf/content/pdf_pattern.h"

void ContentInterpreter::opShFill(PdfObject* args, int32_t) {
  if (contentHidden()) return;
  PdfObject shading = lookupShading(args[0].getName());
  if (shading.isNull()) return;
}

void ContentInterpreter::fillWithPattern(bool) {
  if (!device_->wantsNonTextContent() || !state_->fillPattern()) return;
}

void ContentInterpreter::strokeWithPattern() {
  if (!device_->wantsNonTextContent() || !state_->strokePattern()) return;
}
