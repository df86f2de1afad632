// ShadingPainter: paints a shading by cutting it into flat-colored pieces
// (strips, rings, rectangles, triangles, patches) that it fills through
// the device's fillPath, in the state's current user space and clip. The
// caller sets the fill color space to the shading's space and turns vector
// anti-aliasing off, so that abutting pieces leave no seams.
//
// Subdivision is bounded: function, triangle and patch pieces stop at depth
// 6, or once they are smaller than a device pixel (and each fill stops
// subdividing after limits::kMaxShadingPieces pieces), axial and radial fills at 256 bands, circles at 200 points.
// Leaves the state's path empty and its fill color changed.
//
// Borrows the state and the device for its lifetime.
#pragma once

#include <cstdint>

#include "pdf/content/color_value.h"

class AxialShading;
class FunctionShading;
class GraphicsState;
class OutputDevice;
class PatchMeshShading;
class RadialShading;
class Shading;
class TriangleMeshShading;

class ShadingPainter {
public:
  ShadingPainter(GraphicsState* state, OutputDevice* device);
  void paint(const Shading& shading);

  // Function, triangle and patch subdivision depth limit.
  static constexpr int32_t kMaxDepth = 6;
  // Axial and radial fills cut their parameter range on a grid of this many steps.
  static constexpr int32_t kGridSteps = 256;
  // Colors closer than this in every component (fixed point, 1/256) are
  // painted as one.
  static constexpr int32_t kColorDelta = 256;

private:
  struct MeshVertex;
  struct PatchData;

  void paintFunction(const FunctionShading& shading);
  void functionRect(const FunctionShading& shading, double x0, double y0, double x1, double y1,
                    const ColorValue corners[4], int32_t depth);
  void paintAxial(const AxialShading& shading);
  void paintRadial(const RadialShading& shading);
  void paintTriangles(const TriangleMeshShading& shading);
  void triangle(const MeshVertex v[3], int32_t depth);
  void paintPatches(const PatchMeshShading& shading);
  void patch(const Shading& shading, const PatchData& p, int32_t depth);

  bool near(const ColorValue& a, const ColorValue& b) const;
  // True when the points (user space) span less than a device pixel both
  // ways: splitting such a piece further could not show.
  bool belowPixel(const double* xs, const double* ys, int32_t count) const;
  bool budgetLeft() const;
  // Fills the state's path with color and clears the path.
  void fill(const ColorValue& color, bool evenOdd = false);

  GraphicsState* state_;
  OutputDevice* device_;
  int32_t components_ = 1;
  int64_t pieces_ = 0;
};
