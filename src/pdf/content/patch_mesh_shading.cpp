#include "pdf/content/patch_mesh_shading.h"

#include "pdf/content/mesh_stream_reader.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

namespace {

struct GridIndex {
  int8_t i, j;
};

// The order in which a patch's points follow its flag (ISO 32000-1,
// 8.7.4.5.7): the twelve boundary points, then the four interior ones.
constexpr GridIndex kPointOrder[16] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                       {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
// Corner colors in stream order: c00, c03, c33, c30.
constexpr GridIndex kColorOrder[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Coons patches: the interior points from the boundary.
void coonsInterior(double p[4][4]) {
  p[1][1] = (-4 * p[0][0] + 6 * (p[0][1] + p[1][0]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[3][1] + p[1][3]) -
             p[3][3]) / 9;
  p[1][2] = (-4 * p[0][3] + 6 * (p[0][2] + p[1][3]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[3][2] + p[1][0]) -
             p[3][0]) / 9;
  p[2][1] = (-4 * p[3][0] + 6 * (p[3][1] + p[2][0]) - 2 * (p[3][3] + p[0][0]) + 3 * (p[0][1] + p[2][3]) -
             p[0][3]) / 9;
  p[2][2] = (-4 * p[3][3] + 6 * (p[3][2] + p[2][3]) - 2 * (p[3][0] + p[0][3]) + 3 * (p[0][2] + p[2][0]) -
             p[0][0]) / 9;
}

}  // namespace

std::unique_ptr<Shading> PatchMeshShading::parse(const PdfObject& stream, const PdfDict& dict, int32_t type) {
  std::unique_ptr<PatchMeshShading> s(new PatchMeshShading());
  if (!s->parseCommon(dict, type, false)) return nullptr;
  MeshStreamReader reader;
  if (!reader.open(stream.getStream(), dict, true)) return nullptr;
  const int32_t pointCount = type == 6 ? 12 : 16;

  while (static_cast<int32_t>(s->patches_.size()) < limits::kMaxMeshPatches) {
    uint32_t flag;
    if (!reader.readFlag(&flag)) break;
    Patch p;
    int32_t firstPoint = 0, firstColor = 0;
    if (flag >= 1 && flag <= 3 && !s->patches_.empty()) {
      // The shared edge of the previous patch becomes p00 p01 p02 p03.
      const Patch& q = s->patches_.back();
      static constexpr GridIndex kEdges[3][4] = {{{0, 3}, {1, 3}, {2, 3}, {3, 3}},
                                                 {{3, 3}, {3, 2}, {3, 1}, {3, 0}},
                                                 {{3, 0}, {2, 0}, {1, 0}, {0, 0}}};
      static constexpr GridIndex kCornerColors[3][2] = {{{0, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}};
      for (int32_t k = 0; k < 4; ++k) {
        const GridIndex e = kEdges[flag - 1][k];
        p.x[0][k] = q.x[e.i][e.j];
        p.y[0][k] = q.y[e.i][e.j];
      }
      p.color[0][0] = q.color[kCornerColors[flag - 1][0].i][kCornerColors[flag - 1][0].j];
      p.color[0][1] = q.color[kCornerColors[flag - 1][1].i][kCornerColors[flag - 1][1].j];
      firstPoint = 4;
      firstColor = 2;
    } else if (flag != 0) {
      // A continuation without a previous patch, or an undefined flag, has
      // no edge to continue from: the data cannot be followed further.
      break;
    }
    bool complete = true;
    for (int32_t k = firstPoint; k < pointCount && complete; ++k) {
      const GridIndex g = kPointOrder[k];
      complete = reader.readPoint(&p.x[g.i][g.j], &p.y[g.i][g.j]);
    }
    for (int32_t k = firstColor; k < 4 && complete; ++k) {
      const GridIndex g = kColorOrder[k];
      complete = reader.readColor(&p.color[g.i][g.j]);
    }
    if (!complete) break;
    reader.alignToByte();
    if (type == 6) {
      coonsInterior(p.x);
      coonsInterior(p.y);
    }
    s->patches_.push_back(p);
  }
  return s;
}
