/*
 * Reads the vertices of a type 4 or type 5 shading stream and builds a list of index triples over
 * them. Type 4 assembles triangles as vertices arrive, steered by each vertex's flag. Type 5 reads
 * every vertex first and cuts them into a grid afterwards. triangle() later resolves the indices
 * and applies the functions.
 */
#include "pdf/content/triangle_mesh_shading.h"

#include "pdf/content/mesh_stream_reader.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

std::unique_ptr<Shading> TriangleMeshShading::parse(const PdfObject& stream, const PdfDict& dict, int32_t type) {
  std::unique_ptr<TriangleMeshShading> s(new TriangleMeshShading());
  if (!s->parseCommon(dict, type, false)) return nullptr;
  int32_t perRow = 0;
  if (type == 5) {
    PdfObject v = dict.find("VerticesPerRow");
    // Fewer than two vertices per row makes no cells (and zero would divide).
    if (!v.isInt() || v.getInt() < 2) return nullptr;
    perRow = v.getInt();
  }
  MeshStreamReader reader;
  if (!reader.open(stream.getStream(), dict, type == 4)) return nullptr;

  std::vector<Vertex>& verts = s->vertices_;
  int32_t pending[3];
  int32_t need = 3;  // vertices still missing from a triangle being started
  while (static_cast<int32_t>(verts.size()) < limits::kMaxMeshVertices) {
    uint32_t flag = 0;
    Vertex v;
    if (type == 4 && !reader.readFlag(&flag)) break;
    if (!reader.readPoint(&v.x, &v.y) || !reader.readColor(&v.color)) break;
    // Each vertex starts on a byte boundary, so the bits left over after its color are skipped.
    reader.alignToByte();
    const int32_t idx = static_cast<int32_t>(verts.size());
    verts.push_back(v);
    if (type == 5) continue;
    if (need == 0) {
      const std::array<int32_t, 3>& prev = s->triangles_.back();
      // Flag 1 reuses the previous triangle's second and third vertices, and flag 2 its first and
      // third; each adds one triangle per vertex. The flag is consulted only once a triangle is
      // complete.
      if (flag == 1) {
        s->triangles_.push_back({prev[1], prev[2], idx});
        continue;
      }
      if (flag == 2) {
        s->triangles_.push_back({prev[0], prev[2], idx});
        continue;
      }
      need = 3;  // flag 0 (or an undefined flag) starts a new triangle
    }
    // pending collects the vertices of a new triangle. A triangle still incomplete when reading
    // stops is never emitted.
    pending[3 - need] = idx;
    if (--need == 0) s->triangles_.push_back({pending[0], pending[1], pending[2]});
  }
  if (type == 5) {
    // Only whole rows are used. With 3 vertices per row and 6 vertices, the two cells give
    // {0,1,3}, {1,3,4}, {1,2,4} and {2,4,5}.
    const int32_t rows = static_cast<int32_t>(verts.size()) / perRow;
    for (int32_t i = 0; i + 1 < rows; ++i) {
      for (int32_t j = 0; j + 1 < perRow; ++j) {
        const int32_t k = i * perRow + j;
        s->triangles_.push_back({k, k + 1, k + perRow});
        s->triangles_.push_back({k + 1, k + perRow, k + perRow + 1});
      }
    }
  }
  return s;
}

void TriangleMeshShading::triangle(int32_t i, Vertex out[3]) const {
  // i must be below triangleCount(). With functions, the first stored component, converted by
  // fromFixed, is the parameter t that yields the color.
  for (int32_t k = 0; k < 3; ++k) {
    out[k] = vertices_[triangles_[i][k]];
    if (!functions_.empty()) {
      const double t = fromFixed(out[k].color.c[0]);
      functionColor(&t, 1, &out[k].color);
    }
  }
}
