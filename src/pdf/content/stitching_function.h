// StitchingPdfFunction (type 3): one input, split by bounds into k
// sub-functions (owned), each fed the input mapped through its encode pair.
#pragma once

#include <vector>

#include "pdf/content/pdf_function.h"

class StitchingPdfFunction : public PdfFunction {
public:
  // depth: nesting of this function inside other stitching functions.
  StitchingPdfFunction(const PdfDict& dict, int32_t depth);
  StitchingPdfFunction(const StitchingPdfFunction& other);
  std::unique_ptr<PdfFunction> clone() const override;
  int32_t functionType() const override { return 3; }
  void evaluate(const double* inputs, double* outputs) const override;

private:
  std::vector<std::unique_ptr<PdfFunction>> functions_;
  std::vector<double> bounds_;  // k + 1: domain min, the "Bounds", domain max
  std::vector<double> encode_;  // 2k
  std::vector<double> scale_;   // k
};
