/*
 * Builds a type 2 function from its dictionary and evaluates it. The constructor leaves valid_
 * unset on any malformed entry, and evaluate raises the clamped input to the exponent and blends
 * C0 toward C1 for each output.
 */
#include "pdf/content/exponential_function.h"

#include <cmath>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

ExponentialPdfFunction::ExponentialPdfFunction(const PdfDict& dict) {
  // Only single-input functions are accepted.
  if (!readDomainAndRange(dict) || m_ != 1) return;

  PdfObject c0 = dict.find("C0");
  int32_t n;
  if (c0.isArray()) {
    n = c0.getArray()->size();
    if (n > kMaxFunctionValues || (hasRange_ && n != n_)) return;
    for (int32_t i = 0; i < n; ++i)
      if (!c0.getArray()->getNum(i, &c0_[i])) return;
  } else {
    // Without C0 there is one output with C0 = 0, so a Range that declares more outputs is
    // rejected.
    if (hasRange_ && n_ != 1) return;
    n = 1;
    c0_[0] = 0;
  }
  PdfObject c1 = dict.find("C1");
  if (c1.isArray()) {
    if (c1.getArray()->size() != n) return;
    for (int32_t i = 0; i < n; ++i)
      if (!c1.getArray()->getNum(i, &c1_[i])) return;
  } else {
    // C1 may be omitted only for a single output, where it defaults to 1.
    if (n != 1) return;
    c1_[0] = 1;
  }
  double e;
  if (!dict.findNum("N", &e)) return;
  exponent_ = e;
  // n_ and valid_ are set only once every entry has been read.
  n_ = n;
  valid_ = true;
}

std::unique_ptr<PdfFunction> ExponentialPdfFunction::clone() const {
  return std::make_unique<ExponentialPdfFunction>(*this);
}

void ExponentialPdfFunction::evaluate(const double* inputs, double* outputs) const {
  double x = clampToDomain(0, inputs[0]);
  // Worked example: with N = 2, C0 = 0, C1 = 1 and x = 0.5, t = 0.25 and the output is 0.25.
  double t = std::pow(x, exponent_);
  for (int32_t i = 0; i < n_; ++i) {
    double v = c0_[i] + t * (c1_[i] - c0_[i]);
    outputs[i] = hasRange_ ? clampToRange(i, v) : v;
  }
}
