// PatchMeshShading: shading types 6 (Coons) and 7 (tensor-product), a mesh
// of bicubic patches read from the stream. With functions, a corner color's
// first component holds the parameter t. See shading.h.
//
// At most limits::kMaxMeshPatches patches are read; the rest of the stream
// is ignored.
#pragma once

#include "pdf/content/shading.h"

class PatchMeshShading : public Shading {
public:
  // Control points p[i][j]: the boundary runs p00 p01 p02 p03, p13 p23 p33,
  // p32 p31 p30, p20 p10. Corner colors: color[0][0] at p00, [0][1] at p03,
  // [1][1] at p33, [1][0] at p30.
  struct Patch {
    double x[4][4] = {}, y[4][4] = {};
    ColorValue color[2][2];
  };

  static std::unique_ptr<Shading> parse(const PdfObject& stream, const PdfDict& dict, int32_t type);
  std::unique_ptr<Shading> clone() const override {
    return std::unique_ptr<Shading>(new PatchMeshShading(*this));
  }

  int32_t patchCount() const { return static_cast<int32_t>(patches_.size()); }
  const Patch& patch(int32_t i) const { return patches_[i]; }

private:
  PatchMeshShading() = default;
  PatchMeshShading(const PatchMeshShading&) = default;

  std::vector<Patch> patches_;
};
