// SampledPdfFunction (type 0): a table of samples over up to 16 inputs,
// interpolated multilinearly. All samples are read and scaled once when the
// function is built; samples missing from a short stream read as 0. Tables
// larger than limits::kMaxFunctionSamples make the function invalid.
#pragma once

#include <vector>

#include "pdf/content/pdf_function.h"

class SampledPdfFunction : public PdfFunction {
public:
  SampledPdfFunction(const PdfObject& object, const PdfDict& dict);
  std::unique_ptr<PdfFunction> clone() const override;
  int32_t functionType() const override { return 0; }
  void evaluate(const double* inputs, double* outputs) const override;

  static constexpr int32_t kMaxInputs = 16;

private:
  int32_t size_[kMaxInputs] = {};
  double encode_[kMaxInputs][2] = {};
  double decode_[kMaxFunctionValues][2] = {};
  int32_t multiplier_[kMaxInputs] = {};
  double scale_[kMaxInputs] = {};
  std::vector<double> samples_;
  // Evaluation scratch, one entry per corner of the interpolation cell.
  mutable std::vector<double> scratch_;
  mutable std::vector<size_t> cornerOffsets_;
};
