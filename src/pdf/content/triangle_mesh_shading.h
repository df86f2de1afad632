// TriangleMeshShading: shading types 4 (free-form) and 5 (lattice), a mesh
// of Gouraud-shaded triangles read from the stream. With functions, a
// vertex's first component holds the parameter t and the functions give the
// color when a triangle is fetched for painting. See shading.h.
//
// At most limits::kMaxMeshVertices vertices are read; the rest of the
// stream is ignored.
#pragma once

#include <array>

#include "pdf/content/shading.h"

class TriangleMeshShading : public Shading {
public:
  struct Vertex {
    double x = 0, y = 0;
    ColorValue color;
  };

  static std::unique_ptr<Shading> parse(const PdfObject& stream, const PdfDict& dict, int32_t type);
  std::unique_ptr<Shading> clone() const override {
    return std::unique_ptr<Shading>(new TriangleMeshShading(*this));
  }

  int32_t triangleCount() const { return static_cast<int32_t>(triangles_.size()); }
  int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  // The three vertices of triangle i, colors passed through the functions.
  void triangle(int32_t i, Vertex out[3]) const;

private:
  TriangleMeshShading() = default;
  TriangleMeshShading(const TriangleMeshShading&) = default;

  std::vector<Vertex> vertices_;
  std::vector<std::array<int32_t, 3>> triangles_;
};
