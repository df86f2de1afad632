/*
 * Parses a shading pattern from its dictionary and copies it. The Shading entry must parse, while
 * Matrix is optional: when it is absent or malformed, matrix_ keeps the value the new pattern
 * started with.
 */
#include "pdf/content/shading_pattern.h"

#include <algorithm>

#include "pdf/object/pdf_dict.h"

std::unique_ptr<PdfPattern> ShadingPattern::parse(const PdfDict& dict) {
  std::unique_ptr<ShadingPattern> p(new ShadingPattern());
  p->shading_ = parseShading(dict.find("Shading"));
  if (!p->shading_) return nullptr;
  readNumberArray(dict, "Matrix", p->matrix_, 6);
  return p;
}

std::unique_ptr<PdfPattern> ShadingPattern::clone() const {
  std::unique_ptr<ShadingPattern> p(new ShadingPattern());
  p->shading_ = shading_;
  std::copy(matrix_, matrix_ + 6, p->matrix_);
  return p;
}
