// AxialShading: shading type 2, colors varying along the axis from
// (x0, y0) to (x1, y1), optionally extended past either end. See shading.h.
#pragma once

#include "pdf/content/shading.h"

class AxialShading : public Shading {
public:
  static std::unique_ptr<Shading> parse(const PdfDict& dict);
  std::unique_ptr<Shading> clone() const override { return std::unique_ptr<Shading>(new AxialShading(*this)); }

  // x0, y0, x1, y1.
  const double* coords() const { return coords_; }
  double t0() const { return t0_; }
  double t1() const { return t1_; }
  bool extendStart() const { return extend_[0]; }
  bool extendEnd() const { return extend_[1]; }

private:
  AxialShading() = default;
  AxialShading(const AxialShading&) = default;

  double coords_[4] = {};
  double t0_ = 0, t1_ = 1;
  bool extend_[2] = {false, false};
};

// "Domain" (two numbers) and "Extend" (two elements read as booleans), as
// axial and radial shadings share them.
void readAxisParameters(const PdfDict& dict, double* t0, double* t1, bool extend[2]);
