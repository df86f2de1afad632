// Shading and pattern resources: what parses and what is refused, mesh
// streams (flags, lattices, truncation, Decode), function colors, and the
// pieces the interpreter sends for the edge cases of the painting rules.
#include "pdf/content/shading.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/patch_mesh_shading.h"
#include "pdf/content/pdf_pattern.h"
#include "pdf/content/shading_pattern.h"
#include "pdf/content/tiling_pattern.h"
#include "pdf/content/triangle_mesh_shading.h"
#include "recording_device.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

// An exponential function with exponent 1 that maps the input 0..1 straight onto one output
// running from 0 to 1. As a gray shading it is a full black-to-white ramp.
const char* kFn = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// Builds a valid axial shading and splices extra entries in before the closing brackets, so each
// case changes one entry while everything else stays parseable.
std::string axial(const std::string& extra) {
  return std::string("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function ") + kFn + " " + extra +
         " >>";
}

// Each case is parsed on its own, and parseShading must return null exactly when valid is false.
// Refusals cover the color space, the shading type (out of range or real), the functions, Coords
// that are too short for the type, and mesh types given as a plain dictionary instead of a stream.
TEST(ShadingParseTest, RefusesUnusableDictionaries) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // Thirty-three copies of the same function in one array; the case built from it must be refused.
  std::string fns33 = "[";
  for (int i = 0; i < 33; ++i) fns33 += kFn;
  fns33 += "]";
  const Case cases[] = {
      {"axial", axial(""), true},
      {"no color space", "<< /ShadingType 2 /Coords [0 0 1 0] /Function " + std::string(kFn) + " >>", false},
      {"unknown color space", "<< /ShadingType 2 /ColorSpace /Nonsense /Coords [0 0 1 0] /Function " +
                                  std::string(kFn) + " >>", false},
      {"type 0", "<< /ShadingType 0 /ColorSpace /DeviceGray >>", false},
      {"type 8", "<< /ShadingType 8 /ColorSpace /DeviceGray >>", false},
      {"real type", "<< /ShadingType 2.0 /ColorSpace /DeviceGray >>", false},
      {"no function", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] >>", false},
      {"bad function", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 7 >> >>",
       false},
      {"33 functions", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + fns33 + " >>",
       false},
      {"short coords", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1] /Function " + std::string(kFn) + " >>",
       false},
      {"radial needs six", "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " +
                               std::string(kFn) + " >>", false},
      {"mesh as a dictionary", "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                               "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1 0 1] >>", false},
      {"function shading", "<< /ShadingType 1 /ColorSpace /DeviceGray /Function " + std::string(kFn) + " >>", true},
  };
  TestObjects objs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is on nullness only, so a case passes whether the refusal comes from the
    // dictionary or from a sub-object.
    EXPECT_EQ(parseShading(objs.parse(c.text)) != nullptr, c.valid);
  }
}

// Malformed Background or BBox entries are dropped without refusing the shading. The parse must
// still succeed while hasBackground and hasBox report false. For DeviceGray, a Background of two
// values or a bare number, and a BBox of three entries or with a name inside, each count as
// malformed.
TEST(ShadingParseTest, CommonEntries) {
  TestObjects objs;
  struct Case {
    std::string extra;
    bool background, box;
  };
  const Case cases[] = {{"/Background [0.5] /BBox [1 2 3 4]", true, true},
                        {"/Background [0.5 0.5] /BBox [1 2 3]", false, false},
                        {"/Background 1 /BBox [1 2 3 /x]", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    auto s = parseShading(objs.parse(axial(c.extra)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hasBackground(), c.background);
    EXPECT_EQ(s->hasBox(), c.box);
    if (c.background) {
      // Color components are fixed point with 1.0 as 65536, so the 0.5 of Background becomes 0.5 *
      // 65536 = 32768.
      EXPECT_EQ(s->background().c[0], 32768);
    }
    if (c.box) {
      // Index 3 is the fourth number of [1 2 3 4].
      EXPECT_EQ(s->box()[3], 4);
    }
    // A clone is independent and equal.
    auto copy = s->clone();
    EXPECT_EQ(copy->functionCount(), 1);
    EXPECT_EQ(copy->hasBox(), c.box);
  }
}

// With one output per function, function i writes component i. DeviceRGB has three components, so
// the third, with no function, stays 0.
TEST(ShadingParseTest, FunctionOutputsFillComponentsFromTheirIndex) {
  TestObjects objs;
  // Two one-output functions: components 0 and 1.
  auto s = parseShading(objs.parse(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function [") +
                                   "<< /FunctionType 2 /Domain [0 1] /C0 [0.25] /C1 [0.25] /N 1 >> " +
                                   "<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> ] >>"));
  ASSERT_TRUE(s);
  ColorValue c;
  const double t = 0.5;
  // The input is one value, t = 0.5. Both functions are constant (C0 equals C1), so they give 0.25
  // -> 16384 and 0.5 -> 32768 whatever t is.
  s->functionColor(&t, 1, &c);
  EXPECT_EQ(c.c[0], 16384);
  EXPECT_EQ(c.c[1], 32768);
  EXPECT_EQ(c.c[2], 0);
}

// Packs each int into one raw byte of the stream data, in order.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Eight bits per coordinate, component and flag. A Decode of 0..255 leaves each coordinate at its
// raw byte value, and maps the gray byte 0..255 onto 0..1.
const char* kMesh8 = "/ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                     "/Decode [0 255 0 255 0 1]";

// Each vertex is four bytes: flag, x, y, gray.
TEST(ShadingParseTest, FreeFormTrianglesFollowTheirFlags) {
  TestObjects objs;
  // Vertices 0-2 make a triangle; 3 (flag 1) joins 1 and 2; 4 (flag 2) joins
  // the first and third of the previous one (1 and 3); 5, 6, 7 start anew;
  // 8 is cut short.
  std::string data;
  const int flags[] = {0, 0, 0, 1, 2, 0, 1, 2};
  // Vertex i sits at (i, i), so a triangle's x values name the vertices it was built from.
  for (int i = 0; i < 8; ++i) data += bytes({flags[i], i, i, 0});
  // Two bytes cannot make a four-byte vertex, so this tail is dropped and the count stays 8.
  data += bytes({0, 9});
  auto s = parseShading(objs.stream(data, std::string("/ShadingType 4 ") + kMesh8));
  ASSERT_TRUE(s);
  const auto& mesh = static_cast<const TriangleMeshShading&>(*s);
  EXPECT_EQ(mesh.vertexCount(), 8);
  ASSERT_EQ(mesh.triangleCount(), 4);
  const int want[4][3] = {{0, 1, 2}, {1, 2, 3}, {1, 3, 4}, {5, 6, 7}};
  TriangleMeshShading::Vertex v[3];
  for (int t = 0; t < 4; ++t) {
    mesh.triangle(t, v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k].x, want[t][k]) << t << "," << k;
  }
}

// Each vertex is five bytes: 16-bit x = i, 16-bit y = 2i, and a 4-bit gray of 15 in the high
// nibble, with the low nibble as padding. Decode maps x to i, and y to 2i * 32767.5 / 65535 = i,
// so every vertex lies at (i, i).
TEST(ShadingParseTest, LatticeAndDecode) {
  TestObjects objs;
  // 3 per row, 7 vertices: two full rows, so four triangles. 16-bit
  // coordinates and 4-bit components (each vertex padded to a byte).
  std::string data;
  for (int i = 0; i < 7; ++i) data += bytes({0, i, 0, 2 * i, 0xf0});
  auto s = parseShading(objs.stream(data, "/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 16 "
                                          "/BitsPerComponent 4 /VerticesPerRow 3 /Decode [0 65535 0 32767.5 0 2]"));
  ASSERT_TRUE(s);
  const auto& mesh = static_cast<const TriangleMeshShading&>(*s);
  EXPECT_EQ(mesh.vertexCount(), 7);
  ASSERT_EQ(mesh.triangleCount(), 4);
  TriangleMeshShading::Vertex v[3];
  mesh.triangle(3, v);  // (k+1, k+3, k+4) with k = 1
  // Vertices 2 and 5 of the lattice, at x 2 and 5.
  EXPECT_EQ(v[0].x, 2);
  EXPECT_EQ(v[2].x, 5);
  // Raw y 10 times 32767.5 / 65535 gives 5.
  EXPECT_DOUBLE_EQ(v[2].y, 5);
  // The 4-bit maximum 15 maps to the Decode top value 2, which is 2 * 65536 in fixed point.
  EXPECT_EQ(v[2].color.c[0], 2 * 65536);

  // A row of fewer than two vertices, a non-integer row length and a missing VerticesPerRow each
  // refuse the lattice.
  for (const char* bad : {"/VerticesPerRow 1", "/VerticesPerRow 2.5", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseShading(objs.stream(data, std::string("/ShadingType 5 ") + bad +
                                                    " /ColorSpace /DeviceGray /BitsPerCoordinate 16 "
                                                    "/BitsPerComponent 4 /Decode [0 1 0 1 0 1]")));
  }
  // Widths outside 1..32 and short Decode arrays are refused.
  for (const char* bad : {"/BitsPerCoordinate 0 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]",
                          "/BitsPerCoordinate 33 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]",
                          "/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 1 0 1 0]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseShading(objs.stream(data, std::string("/ShadingType 5 /VerticesPerRow 3 /ColorSpace "
                                                            "/DeviceGray ") + bad)));
  }
}

// Every byte is one vertex, and the data holds 100 vertices more than the limit. The parse still
// succeeds and keeps exactly kMaxMeshVertices, instead of refusing the stream.
TEST(ShadingParseTest, MeshesStopAtTheirLimits) {
  TestObjects objs;
  // One byte per vertex (2-bit coordinates, a 1-bit component): more
  // vertices than are kept.
  const std::string data(static_cast<size_t>(limits::kMaxMeshVertices) + 100, '\x12');
  auto s = parseShading(objs.stream(data, "/ShadingType 5 /VerticesPerRow 2 /ColorSpace /DeviceGray "
                                          "/BitsPerCoordinate 2 /BitsPerComponent 1 /Decode [0 1 0 1 0 1]"));
  ASSERT_TRUE(s);
  EXPECT_EQ(static_cast<const TriangleMeshShading&>(*s).vertexCount(), limits::kMaxMeshVertices);
}

// Points are (x, y) byte pairs and colors are one gray byte each. The trailing 0, 1, 2 is a new
// patch's flag and a partial first point, so it is dropped and two patches remain.
TEST(ShadingParseTest, PatchesAndTheirContinuations) {
  TestObjects objs;
  // A Coons patch (flag, 12 points, 4 colors), a flag-2 continuation (8
  // points, 2 colors), then a truncated patch.
  std::string data = bytes({0});
  for (int i = 0; i < 12; ++i) data += bytes({i, 10 + i});
  data += bytes({10, 20, 30, 40, 2});
  for (int i = 0; i < 8; ++i) data += bytes({50 + i, 60 + i});
  data += bytes({70, 80, 0, 1, 2});
  auto s = parseShading(objs.stream(data, std::string("/ShadingType 6 ") + kMesh8));
  ASSERT_TRUE(s);
  const auto& mesh = static_cast<const PatchMeshShading&>(*s);
  ASSERT_EQ(mesh.patchCount(), 2);
  const auto& first = mesh.patch(0);
  const auto& second = mesh.patch(1);
  // Flag 2: the new p00..p03 are the old p33 p32 p31 p30; colors c33, c30.
  EXPECT_EQ(second.x[0][0], first.x[3][3]);
  EXPECT_EQ(second.x[0][3], first.x[3][0]);
  EXPECT_EQ(second.y[0][1], first.y[3][2]);
  // Corner colors form a 2x2 grid. The continuation's first two colors come from the previous
  // patch's [1][1] and [1][0] corners.
  EXPECT_EQ(second.color[0][0].c[0], first.color[1][1].c[0]);
  EXPECT_EQ(second.color[0][1].c[0], first.color[1][0].c[0]);
  // The first of the eight new points, with x 50, lands at x[1][3].
  EXPECT_EQ(second.x[1][3], 50);
  // Coons interior: a straight, evenly spaced boundary gives the grid point.
  std::string square = bytes({0, 0, 0, 0, 3, 0, 6, 0, 9, 3, 9, 6, 9, 9, 9, 9, 6, 9, 3, 9, 0, 6, 0, 3, 0, 0, 0, 0, 0});
  auto sq = parseShading(objs.stream(square, std::string("/ShadingType 6 ") + kMesh8));
  ASSERT_TRUE(sq);
  const auto& p = static_cast<const PatchMeshShading&>(*sq).patch(0);
  // With a straight, evenly spaced boundary, the Coons interior reduces to the grid, so each
  // interior point is a multiple of 3.
  EXPECT_NEAR(p.x[1][1], 3, 1e-9);
  EXPECT_NEAR(p.y[1][2], 6, 1e-9);
  EXPECT_NEAR(p.x[2][2], 6, 1e-9);
  // A continuation with nothing to continue ends the mesh.
  auto none = parseShading(objs.stream(bytes({1}) + data, std::string("/ShadingType 6 ") + kMesh8));
  ASSERT_TRUE(none);
  EXPECT_EQ(static_cast<const PatchMeshShading&>(*none).patchCount(), 0);
}

// A tiling pattern given as a plain dictionary, a shading pattern given as a stream, a pattern
// with an invalid shading, and an unknown pattern type are each refused.
TEST(PatternParseTest, TypesAndDefaults) {
  TestObjects objs;
  EXPECT_FALSE(parsePattern(objs.parse("<< /PatternType 1 /PaintType 1 >>")));
  EXPECT_FALSE(parsePattern(objs.stream("", "/PatternType 2 /Shading " + axial(""))));
  EXPECT_FALSE(parsePattern(objs.parse("<< /PatternType 2 /Shading << /ShadingType 9 >> >>")));
  EXPECT_FALSE(parsePattern(objs.parse("<< /PatternType 3 >>")));

  // Each malformed entry falls back instead of refusing the pattern. PaintType 3 reads as 1, the
  // two-number BBox leaves 1 at index 2, XStep /a reads as 1, the short Matrix leaves 1 at index
  // 0, and missing Resources read as null.
  auto tiling = parsePattern(objs.stream("", "/PatternType 1 /PaintType 3 /BBox [1 2] /XStep /a /Matrix [1 2 3]"));
  ASSERT_TRUE(tiling);
  ASSERT_EQ(tiling->patternType(), 1);
  const auto& t = static_cast<const TilingPattern&>(*tiling);
  EXPECT_EQ(t.paintType(), 1);
  EXPECT_EQ(t.box()[2], 1);
  EXPECT_EQ(t.xStep(), 1);
  EXPECT_EQ(t.matrix()[0], 1);
  EXPECT_TRUE(t.resources().isNull());

  // The pattern keeps its Matrix (translation 5, 5) and its parsed shading, and a clone carries
  // both.
  auto shading = parsePattern(objs.parse("<< /PatternType 2 /Matrix [2 0 0 2 5 5] /Shading " + axial("") + " >>"));
  ASSERT_TRUE(shading);
  auto copy = shading->clone();
  EXPECT_EQ(static_cast<const ShadingPattern&>(*copy).matrix()[4], 5);
  EXPECT_EQ(static_cast<const ShadingPattern&>(*copy).shading()->shadingType(), 2);
}

// What the interpreter sends for "sh": the edge cases of the painting rules.
class ShadingPiecesTest : public ::testing::Test {
protected:
  // Runs "/S sh" for page 1 at 72 by 72 on a 100 by 100 box. The log is cleared again after
  // construction so calls made while the interpreter is set up are not counted. The interpreter's
  // scope closes before filtering, so anything it logs on destruction is filtered too.
  std::vector<std::string> run(const std::string& resources) {
    device.log.clear();
    PdfObject res = objs.parse(resources);
    {
      ContentInterpreter interp(&objs, &device, 1, res.getDict(), 72, 72, BoxRect{0, 0, 100, 100}, nullptr, 0,
                                nullptr, nullptr);
      device.log.clear();
      interp.runContent(objs.stream("/S sh"), true);
    }
    // Only painting and fill-color lines are kept, so state callbacks do not change the counts.
    return device.only({"fill", "eofill", "fillColor"});
  }
  static int count(const std::vector<std::string>& lines, const char* word) {
    int n = 0;
    // The prefix test alone would also count "fillColor" lines as "fill". Requiring a space right
    // after the word rules that out, and a line that is exactly the word reads the terminating
    // null at that index, so it is not counted either.
    for (const auto& l : lines) n += l.rfind(word, 0) == 0 && l[std::string(word).size()] == ' ';
    return n;
  }
  TestObjects objs;
  RecordingDevice device;
};

// A constant color still yields two fill pieces. A 0-to-1 ramp across 100 units must give more
// than 200 pieces but no more than 256.
TEST_F(ShadingPiecesTest, AxialOfOneColorIsStillTwoStrips) {
  auto lines = run("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
                   "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> >> >> >>");
  EXPECT_EQ(count(lines, "fill"), 2);
  // A full black-to-white axis needs more strips, but at most 256.
  lines = run(std::string("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
                          "/Function ") + kFn + " >> >> >>");
  EXPECT_GT(count(lines, "fill"), 200);
  EXPECT_LE(count(lines, "fill"), 256);
}

// Each vertex is five bytes: flag, x, y and a big-endian 16-bit gray. The raw grays 0, 256 and 512
// differ so little that the triangle is painted as a single fill.
TEST_F(ShadingPiecesTest, TriangleWithinTheToleranceIsFlatWithTheFirstColor) {
  // Gray components 0, 256/65536 and 512/65536 of a 16-bit Decode [0 1].
  std::string data = bytes({0, 0, 0, 0, 0}) + bytes({0, 100, 0, 1, 0}) + bytes({0, 0, 100, 2, 0});
  objs.define(1, objs.stream(data, "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                   "/BitsPerComponent 16 /BitsPerFlag 8 /Decode [0 255 0 255 0 1.0000152590218967]"));
  // The shading is reached through the reference to object 1 defined just above.
  auto lines = run("<< /Shading << /S 1 0 R >> >>");
  EXPECT_EQ(count(lines, "fill"), 1);
  // A bigger step splits the triangle.
  std::string steep = bytes({0, 0, 0, 0, 0}) + bytes({0, 100, 0, 2, 0}) + bytes({0, 0, 100, 2, 0});
  objs.define(2, objs.stream(steep, "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                    "/BitsPerComponent 16 /BitsPerFlag 8 /Decode [0 255 0 255 0 1.0000152590218967]"));
  lines = run("<< /Shading << /S 2 0 R >> >>");
  EXPECT_GT(count(lines, "fill"), 1);
}

}  // namespace
