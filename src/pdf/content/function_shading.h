// FunctionShading: shading type 1, colors from a function of (x, y) over a
// domain rectangle mapped by the shading matrix. See shading.h.
#pragma once

#include "pdf/content/shading.h"

class FunctionShading : public Shading {
public:
  static std::unique_ptr<Shading> parse(const PdfDict& dict);
  std::unique_ptr<Shading> clone() const override { return std::unique_ptr<Shading>(new FunctionShading(*this)); }

  // x0, x1, y0, y1.
  const double* domain() const { return domain_; }
  const double* matrix() const { return matrix_; }

private:
  FunctionShading() = default;
  FunctionShading(const FunctionShading&) = default;

  double domain_[4] = {0, 1, 0, 1};
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
};
