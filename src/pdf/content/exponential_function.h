// ExponentialPdfFunction (type 2): one input x, outputs C0 + x^N (C1 - C0).
#pragma once

#include "pdf/content/pdf_function.h"

class ExponentialPdfFunction : public PdfFunction {
public:
  explicit ExponentialPdfFunction(const PdfDict& dict);
  std::unique_ptr<PdfFunction> clone() const override;
  int32_t functionType() const override { return 2; }
  void evaluate(const double* inputs, double* outputs) const override;

private:
  double c0_[kMaxFunctionValues] = {};
  double c1_[kMaxFunctionValues] = {};
  double exponent_ = 1;
};
