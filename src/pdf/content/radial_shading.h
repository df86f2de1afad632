// RadialShading: shading type 3, colors varying between the circles
// (x0, y0, r0) and (x1, y1, r1), optionally extended. See shading.h.
#pragma once

#include "pdf/content/shading.h"

class RadialShading : public Shading {
public:
  static std::unique_ptr<Shading> parse(const PdfDict& dict);
  std::unique_ptr<Shading> clone() const override { return std::unique_ptr<Shading>(new RadialShading(*this)); }

  // x0, y0, r0, x1, y1, r1.
  const double* coords() const { return coords_; }
  double t0() const { return t0_; }
  double t1() const { return t1_; }
  bool extendStart() const { return extend_[0]; }
  bool extendEnd() const { return extend_[1]; }

private:
  RadialShading() = default;
  RadialShading(const RadialShading&) = default;

  double coords_[6] = {};
  double t0_ = 0, t1_ = 1;
  bool extend_[2] = {false, false};
};
