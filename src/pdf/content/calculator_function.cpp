/*
 * Builds a type 4 function by reading the whole program stream into memory and compiling it once.
 * evaluate runs the compiled program and clamps each output. A missing "Range", a non-stream
 * object or an oversized program leaves the program uncompiled, so it has no code.
 */
#include "pdf/content/calculator_function.h"

#include <vector>

#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"
#include "util/limits.h"

CalculatorFunction::CalculatorFunction(const PdfObject& object, const PdfDict& dict) {
  if (!readDomainAndRange(dict) || !hasRange_ || !object.isStream()) return;
  PdfStream* stream = object.getStream();
  std::vector<uint8_t> text;
  uint8_t buf[4096];
  stream->restart();
  for (;;) {
    int32_t n = stream->readSome(buf, sizeof buf);
    if (n <= 0) break;
    // The program is abandoned as soon as it passes limits::kMaxCalculatorProgramBytes; the stream
    // is still finished.
    if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(limits::kMaxCalculatorProgramBytes)) {
      stream->finish();
      return;
    }
    text.insert(text.end(), buf, buf + n);
  }
  stream->finish();
  valid_ = program_.compile(text.data(), text.size());
}

std::unique_ptr<PdfFunction> CalculatorFunction::clone() const { return std::make_unique<CalculatorFunction>(*this); }

void CalculatorFunction::evaluate(const double* inputs, double* outputs) const {
  program_.run(inputs, m_, outputs, n_);
  for (int32_t i = 0; i < n_; ++i) outputs[i] = clampToRange(i, outputs[i]);
}
