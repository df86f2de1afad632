// ShadingPattern: a pattern painted by a shading (ISO 32000-1, 8.7.4.4),
// with its matrix (identity when missing or malformed). The shading never
// changes once parsed, so clones share it (a mesh can be large and states
// are copied at every save).
#pragma once

#include "pdf/content/pdf_pattern.h"
#include "pdf/content/shading.h"

class PdfDict;

class ShadingPattern : public PdfPattern {
public:
  // Null when the "Shading" entry cannot be built.
  static std::unique_ptr<PdfPattern> parse(const PdfDict& dict);
  std::unique_ptr<PdfPattern> clone() const override;
  int32_t patternType() const override { return 2; }

  const Shading* shading() const { return shading_.get(); }
  const double* matrix() const { return matrix_; }

private:
  ShadingPattern() = default;

  std::shared_ptr<const Shading> shading_;
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
};
