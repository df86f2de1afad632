// Triangle and patch meshes (shading types 4 to 7).
#include <algorithm>

#include "pdf/content/graphics_state.h"
#include "pdf/content/output_device.h"
#include "pdf/content/patch_mesh_shading.h"
#include "pdf/content/shading_painter.h"
#include "pdf/content/triangle_mesh_shading.h"

// A vertex in user space with its fixed-point color.
struct ShadingPainter::MeshVertex {
  double x, y;
  ColorValue color;
};

// Bezier control points indexed [row][column]. color[r][c] belongs to the corner point x[3r][3c];
// for example, color[0][1] belongs to x[0][3].
struct ShadingPainter::PatchData {
  double x[4][4], y[4][4];
  ColorValue color[2][2];
};

namespace {

// Splits the cubic a0..a3 at 0.5 into out[0..6] (out[3] is shared).
void splitCubic(double a0, double a1, double a2, double a3, double out[7]) {
  // De Casteljau at t = 0.5: for 0, 0, 0, 8 the output is 0, 0, 0, 1, 2, 4, 8, where 1 is the
  // curve's midpoint.
  const double q1 = (a0 + a1) / 2, m = (a1 + a2) / 2, r2 = (a2 + a3) / 2;
  const double q2 = (q1 + m) / 2, r1 = (m + r2) / 2;
  out[0] = a0;
  out[1] = q1;
  out[2] = q2;
  out[3] = (q2 + r1) / 2;
  out[4] = r1;
  out[5] = r2;
  out[6] = a3;
}

// The 4 x 4 control grid halved in both directions: a 7 x 7 grid.
void splitGrid(const double p[4][4], double g[7][7]) {
  double rows[4][7];
  // Each row is split first, then each of the seven resulting columns, so the grid is halved in
  // both directions.
  for (int32_t i = 0; i < 4; ++i) splitCubic(p[i][0], p[i][1], p[i][2], p[i][3], rows[i]);
  for (int32_t j = 0; j < 7; ++j) {
    double col[7];
    splitCubic(rows[0][j], rows[1][j], rows[2][j], rows[3][j], col);
    // Row 3 and column 3 are shared, so the sub-grids start at indices 0 and 3.
    for (int32_t i = 0; i < 7; ++i) g[i][j] = col[i];
  }
}

// Like average in the painter, but always over all kMaxColorComponents, with a 64-bit sum.
ColorValue mid(const ColorValue& a, const ColorValue& b) {
  ColorValue c;
  for (int32_t i = 0; i < kMaxColorComponents; ++i) c.c[i] = static_cast<int32_t>((int64_t{a.c[i]} + b.c[i]) / 2);
  return c;
}

}  // namespace

void ShadingPainter::paintTriangles(const TriangleMeshShading& shading) {
  const int32_t count = shading.triangleCount();
  TriangleMeshShading::Vertex fetched[3];
  MeshVertex v[3];
  for (int32_t i = 0; i < count; ++i) {
    shading.triangle(i, fetched);
    // Each triangle starts at depth 0, and the fill budget is shared across all of them.
    for (int32_t k = 0; k < 3; ++k) v[k] = MeshVertex{fetched[k].x, fetched[k].y, fetched[k].color};
    triangle(v, 0);
  }
}

void ShadingPainter::triangle(const MeshVertex v[3], int32_t depth) {
  const double xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
  // Flatness checks v0 against v1 and v1 against v2 only.
  if (depth >= kMaxDepth || !budgetLeft() || (near(v[0].color, v[1].color) && near(v[1].color, v[2].color)) ||
      belowPixel(xs, ys, 3)) {
    GraphicsPath& path = state_->path();
    path.moveTo(v[0].x, v[0].y);
    path.lineTo(v[1].x, v[1].y);
    path.lineTo(v[2].x, v[2].y);
    path.closeSubpath();
    // A leaf takes its first vertex's color, not an average of its vertices.
    fill(v[0].color);
    return;
  }
  auto midpoint = [](const MeshVertex& a, const MeshVertex& b) {
    return MeshVertex{(a.x + b.x) / 2, (a.y + b.y) / 2, mid(a.color, b.color)};
  };
  // Midpoint colors are interpolated linearly, just as the edges are.
  const MeshVertex pq = midpoint(v[0], v[1]), qr = midpoint(v[1], v[2]), rp = midpoint(v[2], v[0]);
  const MeshVertex t0[3] = {v[0], pq, rp};
  const MeshVertex t1[3] = {pq, v[1], qr};
  // t2 is the inner triangle, and the four triangles together tile the parent.
  const MeshVertex t2[3] = {pq, qr, rp};
  const MeshVertex t3[3] = {rp, qr, v[2]};
  triangle(t0, depth + 1);
  triangle(t1, depth + 1);
  triangle(t2, depth + 1);
  triangle(t3, depth + 1);
}

void ShadingPainter::paintPatches(const PatchMeshShading& shading) {
  const int32_t count = shading.patchCount();
  // Many patches are each small: start deeper, so that fewer splits follow.
  const int32_t startDepth = count > 128 ? 3 : count > 64 ? 2 : count > 16 ? 1 : 0;
  PatchData p;
  for (int32_t i = 0; i < count; ++i) {
    const PatchMeshShading::Patch& src = shading.patch(i);
    std::copy(&src.x[0][0], &src.x[0][0] + 16, &p.x[0][0]);
    std::copy(&src.y[0][0], &src.y[0][0] + 16, &p.y[0][0]);
    std::copy(&src.color[0][0], &src.color[0][0] + 4, &p.color[0][0]);
    patch(shading, p, startDepth);
  }
}

void ShadingPainter::patch(const Shading& shading, const PatchData& p, int32_t depth) {
  const bool flat = near(p.color[0][0], p.color[0][1]) && near(p.color[0][1], p.color[1][1]) &&
                    near(p.color[1][1], p.color[1][0]) && near(p.color[1][0], p.color[0][0]);
  // The 16 control points bound the patch, so a control grid smaller than a pixel means the patch
  // is too.
  if (flat || depth >= kMaxDepth || !budgetLeft() || belowPixel(&p.x[0][0], &p.y[0][0], 16)) {
    GraphicsPath& path = state_->path();
    path.moveTo(p.x[0][0], p.y[0][0]);
    // The outline follows row 0, then column 3, then row 3 backwards and column 0 backwards: the
    // four edge curves.
    path.curveTo(p.x[0][1], p.y[0][1], p.x[0][2], p.y[0][2], p.x[0][3], p.y[0][3]);
    path.curveTo(p.x[1][3], p.y[1][3], p.x[2][3], p.y[2][3], p.x[3][3], p.y[3][3]);
    path.curveTo(p.x[3][2], p.y[3][2], p.x[3][1], p.y[3][1], p.x[3][0], p.y[3][0]);
    path.curveTo(p.x[2][0], p.y[2][0], p.x[1][0], p.y[1][0], p.x[0][0], p.y[0][0]);
    path.closeSubpath();
    ColorValue color = p.color[0][0];
    if (shading.functionCount() > 0) {
      // When there are functions, the first color component holds the parametric value t, which is
      // turned into a real color here. The leaf uses its first corner's value.
      const double t = fromFixed(color.c[0]);
      shading.functionColor(&t, 1, &color);
    }
    fill(color);
    return;
  }
  double gx[7][7], gy[7][7];
  splitGrid(p.x, gx);
  splitGrid(p.y, gy);
  // Corner colors on a 3 x 3 grid: the corners, edge midpoints and center.
  ColorValue cg[3][3];
  cg[0][0] = p.color[0][0];
  cg[0][2] = p.color[0][1];
  cg[2][2] = p.color[1][1];
  cg[2][0] = p.color[1][0];
  // The edge midpoints and the center are bilinear means of the corners.
  cg[0][1] = mid(cg[0][0], cg[0][2]);
  cg[2][1] = mid(cg[2][0], cg[2][2]);
  cg[1][0] = mid(cg[0][0], cg[2][0]);
  cg[1][2] = mid(cg[0][2], cg[2][2]);
  cg[1][1] = mid(cg[0][1], cg[2][1]);
  PatchData sub;
  for (int32_t a = 0; a < 2; ++a) {
    for (int32_t b = 0; b < 2; ++b) {
      for (int32_t i = 0; i < 4; ++i) {
        for (int32_t j = 0; j < 4; ++j) {
          // Sub-patch (a, b) takes the 4 x 4 block at grid offset 3a, 3b.
          sub.x[i][j] = gx[3 * a + i][3 * b + j];
          sub.y[i][j] = gy[3 * a + i][3 * b + j];
        }
      }
      sub.color[0][0] = cg[a][b];
      sub.color[0][1] = cg[a][b + 1];
      sub.color[1][1] = cg[a + 1][b + 1];
      sub.color[1][0] = cg[a + 1][b];
      patch(shading, sub, depth + 1);
    }
  }
}
