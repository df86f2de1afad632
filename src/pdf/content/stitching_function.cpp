/*
 * Builds a type 3 function that splits its single input among sub-functions and evaluates the one
 * whose interval holds the input. The constructor returns early, leaving valid_ unset, on any
 * malformed entry. evaluate relies on the arrays it fills, so only a valid object, which has at
 * least one sub-function, may be evaluated. Copies clone each sub-function.
 */
#include "pdf/content/stitching_function.h"

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

StitchingPdfFunction::StitchingPdfFunction(const PdfDict& dict, int32_t depth) {
  if (!readDomainAndRange(dict) || m_ != 1) return;
  PdfObject funcs = dict.find("Functions");
  if (!funcs.isArray()) return;
  const PdfArray& array = *funcs.getArray();
  int32_t k = array.size();
  if (k < 1) return;
  for (int32_t i = 0; i < k; ++i) {
    std::unique_ptr<PdfFunction> f = parseFunction(array.at(i), depth + 1);
    if (!f) return;
    // Every sub-function after the first must take one input and give as many outputs as the
    // first.
    if (i > 0 && (f->inputCount() != 1 || f->outputCount() != functions_[0]->outputCount())) return;
    functions_.push_back(std::move(f));
  }
  PdfObject bounds = dict.find("Bounds");
  if (!bounds.isArray() || bounds.getArray()->size() != k - 1) return;
  bounds_.resize(static_cast<size_t>(k) + 1);
  bounds_[0] = domain_[0][0];
  for (int32_t i = 0; i < k - 1; ++i)
    if (!bounds.getArray()->getNum(i, &bounds_[static_cast<size_t>(i) + 1])) return;
  bounds_[static_cast<size_t>(k)] = domain_[0][1];
  PdfObject encode = dict.find("Encode");
  if (!encode.isArray() || encode.getArray()->size() != 2 * k) return;
  encode_.resize(2 * static_cast<size_t>(k));
  for (int32_t i = 0; i < 2 * k; ++i)
    if (!encode.getArray()->getNum(i, &encode_[static_cast<size_t>(i)])) return;
  // Each interval's linear map is precomputed. Domain 0..1 with Bounds [0.5] and Encode [0 1 0 1]
  // gives scale 2 for both halves, so x = 0.75 feeds the second function 0 + 0.25 × 2 = 0.5. A
  // zero-width interval gets scale 0 and always feeds its encode start.
  scale_.resize(static_cast<size_t>(k));
  for (size_t i = 0; i < scale_.size(); ++i) {
    double span = bounds_[i + 1] - bounds_[i];
    scale_[i] = span == 0 ? 0 : (encode_[2 * i + 1] - encode_[2 * i]) / span;
  }
  if (!hasRange_) n_ = functions_[0]->outputCount();
  valid_ = true;
}

StitchingPdfFunction::StitchingPdfFunction(const StitchingPdfFunction& other)
    : PdfFunction(other), bounds_(other.bounds_), encode_(other.encode_), scale_(other.scale_) {
  for (const auto& f : other.functions_) functions_.push_back(f->clone());
}

std::unique_ptr<PdfFunction> StitchingPdfFunction::clone() const {
  return std::make_unique<StitchingPdfFunction>(*this);
}

void StitchingPdfFunction::evaluate(const double* inputs, double* outputs) const {
  double x = clampToDomain(0, inputs[0]);
  size_t k = functions_.size();
  // The first interval whose upper bound exceeds x is used. An x equal to a bound therefore goes
  // to the right-hand function, and the domain maximum goes to the last one.
  size_t i = 0;
  while (i < k - 1 && !(x < bounds_[i + 1])) ++i;
  double in[kMaxFunctionValues] = {};
  in[0] = encode_[2 * i] + (x - bounds_[i]) * scale_[i];
  functions_[i]->evaluate(in, outputs);
}
