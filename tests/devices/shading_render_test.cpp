// Shadings and patterns painted by the content interpreter onto the raster
// device: each shading type, Extend, Background, BBox, pattern strokes,
// tiling patterns (colored, uncolored, negative steps, rotated, nested in
// themselves, too many cells) and the smoothness of gradients. Checked on
// chosen pixels of a 100 x 100 point page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/raster_output_device.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/graphics_state.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

const RasterColor kWhite = RasterColor::gray(255);

class ShadingRenderTest : public ::testing::Test {
protected:
  // Runs content on a 100 x 100 point page at dpi.
  void render(const std::string& content, const std::string& resources, double dpi = 72) {
    device = std::make_unique<RasterOutputDevice>(RasterColorMode::Rgb8, 1, false, kWhite, true, true);
    device->startDocument(nullptr);
    PdfObject res = objs.parse(resources);
    ContentInterpreter interp(&objs, device.get(), 1, res.isDict() ? res.getDict() : nullptr, dpi, dpi,
                              BoxRect{0, 0, 100, 100}, nullptr, 0, nullptr, nullptr);
    interp.runContent(objs.stream(content), true);
    scale = dpi / 72;
  }

  // The pixel at user point (x, y) (y upwards).
  RasterColor at(double x, double y) const {
    RasterColor c{{1, 2, 3}};
    const int px = static_cast<int>(x * scale), py = device->bitmap()->height() - 1 - static_cast<int>(y * scale);
    EXPECT_TRUE(device->bitmap()->readPixel(px, py, &c)) << x << "," << y;
    return c;
  }
  RasterColor pixel(int x, int y) const {
    RasterColor c{{1, 2, 3}};
    device->bitmap()->readPixel(x, y, &c);
    return c;
  }

  // Expects the pixel at (x, y) within tolerance of (r, g, b).
  void expectNear(double x, double y, int r, int g, int b, int tolerance = 12) const {
    const RasterColor c = at(x, y);
    EXPECT_TRUE(std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance &&
                std::abs(c[2] - b) <= tolerance)
        << "at " << x << "," << y << ": " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " want " << r
        << "," << g << "," << b;
  }

  TestObjects objs;
  std::unique_ptr<RasterOutputDevice> device;
  double scale = 1;
};

const char* kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST_F(ShadingRenderTest, AxialHonoursExtend) {
  struct Case {
    const char* extend;
    bool start, end;
  };
  const Case cases[] = {{"[false false]", false, false}, {"[true true]", true, true},
                        {"[true false]", true, false}, {"[false true]", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extend);
    render("/S sh",
           std::string("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [25 0 75 0] /Extend ") +
               c.extend + " /Function " + kRedToBlue + " >> >> >>");
    expectNear(26, 50, 250, 0, 5);
    expectNear(50, 50, 128, 0, 128);
    expectNear(74, 50, 5, 0, 250);
    if (c.start) expectNear(5, 50, 255, 0, 0, 0);
    else expectNear(5, 50, 255, 255, 255, 0);
    if (c.end) expectNear(95, 50, 0, 0, 255, 0);
    else expectNear(95, 50, 255, 255, 255, 0);
  }
}

TEST_F(ShadingRenderTest, ShBoxClipsAndBackgroundIsIgnored) {
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                              "/Extend [true true] /BBox [0 0 50 50] /Background [0 1 0] /Function ") +
                      kRedToBlue + " >> >> >>");
  expectNear(25, 25, 191, 0, 64);
  expectNear(75, 25, 255, 255, 255, 0);
  expectNear(25, 75, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, FunctionShadingFollowsItsMatrix) {
  objs.define(5, objs.stream("{ 0 }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"));
  render("/S sh", "<< /Shading << /S << /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [100 0 0 100 0 0] "
                  "/Function 5 0 R >> >> >>");
  expectNear(10, 10, 26, 26, 0, 10);
  expectNear(90, 10, 230, 26, 0, 10);
  expectNear(10, 90, 26, 230, 0, 10);
  expectNear(60, 40, 153, 102, 0, 10);
}

TEST_F(ShadingRenderTest, RadialEnclosedAndExtended) {
  for (bool extend : {false, true}) {
    SCOPED_TRACE(extend);
    render("/S sh", std::string("<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB "
                                "/Coords [50 50 0 50 50 40] /Function ") +
                        kRedToBlue + (extend ? " /Extend [true true]" : "") + " >> >> >>");
    expectNear(50.5, 50.5, 255, 0, 0, 10);
    expectNear(70, 50, 128, 0, 128);
    expectNear(50, 88, 13, 0, 242);
    if (extend) expectNear(3, 3, 0, 0, 255, 0);
    else expectNear(3, 3, 255, 255, 255, 0);
  }
  // The outer circle reaches past the page: the page's edge rows and
  // columns inside it keep their gradient colors (s = 49.5 / 80).
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB "
                              "/Coords [50 50 0 50 50 80] /Extend [true true] /Function ") +
                      kRedToBlue + " >> >> >>");
  expectNear(0.5, 50, 97, 0, 158);
  expectNear(50, 99.5, 97, 0, 158);
  expectNear(99.5, 50, 97, 0, 158);

  // Internally tangent circles (the start point on the end circle at x = 60):
  // the extended circles all pass through that point, so the end color
  // covers only the side of the tangent line where the end circle lies.
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB "
                              "/Coords [60 50 0 30 50 30] /Extend [true true] /Function ") +
                      kRedToBlue + " >> >> >>");
  expectNear(1, 50, 4, 0, 251, 10);    // s = 59 / 60
  expectNear(10, 95, 0, 0, 255, 0);    // extended, left of the tangent line
  expectNear(80, 50, 255, 255, 255, 0);  // right of it: nothing covers it
  expectNear(62, 95, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, RadialBetweenSeparateCircles) {
  // Equal radii, distinct centers: a swept band, later circles on top.
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB "
                              "/Coords [25 50 10 75 50 10] /Function ") +
                      kRedToBlue + " >> >> >>");
  expectNear(25, 50, 204, 0, 51);  // s = 0.2
  expectNear(50, 50, 77, 0, 178);  // s = 0.7
  expectNear(80, 50, 26, 0, 230);  // s = 0.9
  expectNear(50, 70, 255, 255, 255, 0);
  expectNear(92, 50, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, TriangleMeshes) {
  // Type 4: one triangle, red, green and blue corners; 8-bit flag,
  // coordinates and components.
  objs.define(1, objs.stream(bytes({0, 0, 0, 255, 0, 0, 0, 100, 0, 0, 255, 0, 0, 0, 100, 0, 0, 255}),
                             "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                             "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]"));
  render("/S sh", "<< /Shading << /S 1 0 R >> >>");
  expectNear(2, 2, 250, 3, 3, 16);
  expectNear(96, 2, 12, 240, 3, 16);
  expectNear(2, 96, 12, 3, 240, 16);
  expectNear(80, 80, 255, 255, 255, 0);

  // Type 5: a 2 x 2 lattice, red at the bottom, blue at the top.
  objs.define(2, objs.stream(bytes({0, 0, 255, 0, 0, 100, 0, 255, 0, 0, 0, 100, 0, 0, 255, 100, 100, 0, 0, 255}),
                             "/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                             "/VerticesPerRow 2 /Decode [0 255 0 255 0 1 0 1 0 1]"));
  render("/S sh", "<< /Shading << /S 2 0 R >> >>");
  expectNear(50, 2, 250, 0, 5);
  expectNear(30, 50, 128, 0, 128);
  expectNear(70, 97, 5, 0, 250);
}

// A flag, then the boundary of the square (0..100, y0..y1) in stream order,
// then (for tensor patches) the interior points.
std::string squarePatch(int flag, int y0, int y1, bool tensor, bool continued) {
  const int ym1 = y0 + (y1 - y0) / 3, ym2 = y0 + 2 * (y1 - y0) / 3;
  std::vector<int> pts = {0, y0, 0, ym1, 0, ym2, 0, y1, 33, y1, 67, y1, 100, y1, 100, ym2, 100, ym1, 100, y0,
                          67, y0, 33, y0};
  if (continued) {
    // Continuing from an edge: p00..p03 are taken; the others go up from y0 = the shared edge.
    pts = {100, ym1, 100, ym2, 100, y1, 67, y1, 33, y1, 0, y1, 0, ym2, 0, ym1};
  }
  if (tensor) {
    for (int v : {33, ym1, 33, ym2, 67, ym2, 67, ym1}) pts.push_back(v);
  }
  std::string s(1, static_cast<char>(flag));
  for (int v : pts) s.push_back(static_cast<char>(v));
  return s;
}

TEST_F(ShadingRenderTest, PatchMeshes) {
  for (int type : {6, 7}) {
    SCOPED_TRACE(type);
    // Corners c00 red at (0,0), c03 green at (0,100), c33 blue at (100,100),
    // c30 black at (100,0).
    const std::string patch = squarePatch(0, 0, 100, type == 7, false) +
                              bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    objs.define(3, objs.stream(patch, "/ShadingType " + std::to_string(type) +
                                          " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                          "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]"));
    render("/S sh", "<< /Shading << /S 3 0 R >> >>");
    expectNear(2, 2, 245, 5, 0, 16);
    expectNear(2, 97, 5, 245, 5, 16);
    expectNear(97, 97, 0, 5, 245, 16);
    expectNear(97, 2, 5, 0, 5, 16);
    expectNear(50, 50, 64, 64, 64, 16);
  }
}

TEST_F(ShadingRenderTest, PatchContinuesFromThePreviousEdge) {
  // A red lower half, then flag 1: the new patch starts on the edge p03..p33
  // (y = 50) with the old corner colors and ends in blue at the top.
  const std::string data = squarePatch(0, 0, 50, false, false) + bytes({255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}) +
                           squarePatch(1, 50, 100, false, true) + bytes({0, 0, 255, 0, 0, 255});
  objs.define(3, objs.stream(data, "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                                   "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]"));
  render("/S sh", "<< /Shading << /S 3 0 R >> >>");
  expectNear(50, 25, 255, 0, 0, 0);
  expectNear(50, 52, 245, 0, 10, 16);
  expectNear(50, 98, 10, 0, 245, 16);
}

TEST_F(ShadingRenderTest, ShadingPatternBackgroundAndBox) {
  // The shading ends at x = 30; its box ends at x = 50; the path covers the page.
  render("/Pattern cs /P scn 0 0 100 100 re f",
         std::string("<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                     "/Coords [0 0 30 0] /BBox [0 0 50 100] /Background [0 1 0] /Function ") +
             kRedToBlue + " >> >> >> >>");
  expectNear(1, 50, 250, 0, 5);
  expectNear(40, 50, 0, 255, 0, 0);
  expectNear(75, 50, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, ShadingPatternStrokesAndFollowsItsMatrix) {
  // The pattern matrix moves the axis to x = 50..100.
  render("/Pattern CS /P SCN 10 w 0 50 m 100 50 l S",
         std::string("<< /Pattern << /P << /PatternType 2 /Matrix [0.5 0 0 1 50 0] /Shading << /ShadingType 2 "
                     "/ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] /Function ") +
             kRedToBlue + " >> >> >> >>");
  expectNear(25, 50, 255, 0, 0, 0);
  expectNear(75, 50, 128, 0, 128);
  expectNear(75, 53, 128, 0, 128);
  expectNear(75, 60, 255, 255, 255, 0);
}

const char* kCell = "1 0 0 rg 0 0 10 10 re f";

TEST_F(ShadingRenderTest, TilingPatterns) {
  struct Case {
    const char* name;
    const char* content;
    const char* dict;
    const char* cell;
    struct Probe {
      double x, y;
      int r, g, b;
    } probes[4];
  };
  const Case cases[] = {
      {"negative steps", "/Pattern cs /P scn 0 0 100 100 re f",
       "/PaintType 1 /BBox [0 0 10 10] /XStep -20 /YStep -20", kCell,
       {{5, 5, 255, 0, 0}, {15, 15, 255, 255, 255}, {25, 5, 255, 0, 0}, {65, 45, 255, 0, 0}}},
      {"uncolored", "/C cs 0 0 1 /P scn 0 0 100 100 re f", "/PaintType 2 /BBox [0 0 10 10] /XStep 20 /YStep 20",
       "0 0 10 10 re f", {{5, 5, 0, 0, 255}, {15, 5, 255, 255, 255}, {45, 85, 0, 0, 255}, {50, 50, 255, 255, 255}}},
      {"rotated matrix", "/Pattern cs /P scn 0 0 100 100 re f",
       "/PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Matrix [0 1 -1 0 0 0]", "1 0 0 rg 0 0 5 20 re f",
       {{50, 2, 255, 0, 0}, {50, 12, 255, 255, 255}, {7, 22, 255, 0, 0}, {93, 44, 255, 0, 0}}},
      {"cell clipped to its box", "/Pattern cs /P scn 0 0 100 100 re f",
       "/PaintType 1 /BBox [0 0 10 10] /XStep 40 /YStep 40", "1 0 0 rg -5 -5 30 30 re f",
       {{5, 5, 255, 0, 0}, {15, 5, 255, 255, 255}, {45, 45, 255, 0, 0}, {30, 30, 255, 255, 255}}},
      {"pattern stroke", "/Pattern CS /P SCN 6 w 0 50 m 100 50 l S",
       "/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10", kCell,
       {{5, 50, 255, 0, 0}, {95, 51, 255, 0, 0}, {50, 58, 255, 255, 255}, {50, 30, 255, 255, 255}}},
      {"self-referencing cell", "/Pattern cs /P scn 0 0 100 100 re f",
       "/PaintType 1 /BBox [0 0 10 10] /XStep 20 /YStep 20",
       "/Pattern cs /P scn 0 0 10 10 re f 1 0 0 rg 0 0 5 5 re f",
       {{2, 2, 255, 0, 0}, {22, 42, 255, 0, 0}, {15, 15, 255, 255, 255}, {55, 55, 255, 255, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objs.define(7, objs.stream(c.cell, std::string("/PatternType 1 /TilingType 1 ") + c.dict));
    render(c.content, "<< /Pattern << /P 7 0 R >> /ColorSpace << /C [/Pattern /DeviceRGB] >> >>");
    for (const auto& p : c.probes) expectNear(p.x, p.y, p.r, p.g, p.b, 0);
  }
}

TEST_F(ShadingRenderTest, TilingWithEmptyClipDrawsNothing) {
  objs.define(7, objs.stream(kCell, "/PatternType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"));
  render("200 200 10 10 re W n /Pattern cs /P scn 0 0 100 100 re f", "<< /Pattern << /P 7 0 R >> >>");
  for (double x : {5.0, 50.0, 95.0}) expectNear(x, x, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, TooManyCellsPaintTheColorOfUncoloredPatternsOnly) {
  // 0.01-point steps over the page: ten million cells.
  objs.define(7, objs.stream("0 0 0.005 0.005 re f",
                             "/PatternType 1 /PaintType 2 /BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01"));
  objs.define(8, objs.stream(kCell, "/PatternType 1 /PaintType 1 /BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01"));
  const std::string res = "<< /Pattern << /U 7 0 R /K 8 0 R >> /ColorSpace << /C [/Pattern /DeviceRGB] >> >>";
  render("/C cs 0 1 0 /U scn 10 10 30 30 re f", res);
  expectNear(20, 20, 0, 255, 0, 0);
  expectNear(60, 60, 255, 255, 255, 0);
  render("/Pattern cs /K scn 10 10 30 30 re f", res);
  expectNear(20, 20, 255, 255, 255, 0);
}

TEST_F(ShadingRenderTest, CellCountAtTheLimit) {
  // Square cells over a 10 x 10 point area: a little under the cell limit
  // paints, a little over paints nothing (the pattern is colored).
  for (double factor : {0.8, 1.25}) {
    SCOPED_TRACE(factor);
    const double perSide = std::sqrt(static_cast<double>(limits::kMaxPatternTiles) * factor);
    const std::string step = std::to_string(10 / (perSide - 2));
    objs.define(8, objs.stream("1 0 0 rg 0 0 1 1 re f", "/PatternType 1 /PaintType 1 /BBox [0 0 " + step + " " +
                                                          step + "] /XStep " + step + " /YStep " + step));
    render("/Pattern cs /K scn 10 10 10 10 re f", "<< /Pattern << /K 8 0 R >> >>");
    if (factor < 1) expectNear(15, 15, 255, 0, 0, 8);
    else expectNear(15, 15, 255, 255, 255, 0);
  }
}

// At 300 dpi a gradient shows no seams between its strips: along the axis
// values never go back, across it they do not change, and neighbours differ
// by at most a few levels.
TEST_F(ShadingRenderTest, GradientsAreSmoothAndSeamless) {
  const char* kGray = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
                              "/Function ") + kGray + " >> >> >>", 300);
  const int w = device->bitmap()->width(), h = device->bitmap()->height();
  for (int y = 0; y < h; y += 7) {
    for (int x = 1; x < w; ++x) {
      const int a = pixel(x - 1, y)[0], b = pixel(x, y)[0];
      ASSERT_TRUE(b >= a && b - a <= 3) << x << "," << y << ": " << a << " then " << b;
      ASSERT_EQ(pixel(x, y)[0], pixel(x, 0)[0]) << x << "," << y;
    }
  }
  // A diagonal axis: strips at an angle, still monotonic both ways.
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 100] "
                              "/Function ") + kGray + " >> >> >>", 300);
  for (int y = 1; y < h; y += 5) {
    for (int x = 1; x < w; ++x) {
      const int here = pixel(x, y)[0];
      ASSERT_GE(here, pixel(x - 1, y)[0]) << x << "," << y;
      ASSERT_LE(here, pixel(x, y - 1)[0]) << x << "," << y;
    }
  }
  // A radial gradient: growing outwards from the center along a row.
  render("/S sh", std::string("<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceGray "
                              "/Coords [50 50 0 50 50 50] /Function ") + kGray + " >> >> >>", 300);
  const int cy = h / 2;
  for (int x = w / 2 + 1; x < w - 2; ++x) ASSERT_GE(pixel(x, cy)[0] + 1, pixel(x - 1, cy)[0]) << x;
}

TEST_F(ShadingRenderTest, TransparentShadingIsPaintedAsOneObject) {
  // A half-opaque gray ramp over white, by "sh" and as a shading pattern,
  // with constant alpha or a soft mask:
  // the strips' overlapping edge pixels must not be painted twice (darker
  // seams, a denser whole). Opaque, the ramp runs 0..255; at half opacity
  // over white 128..255, rising steadily.
  objs.define(1, objs.parse("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function "
                            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"));
  // A luminosity soft mask of 50% gray works like the constant alpha.
  objs.define(2, objs.stream("0.5 g 0 0 100 100 re f",
                             "/Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"));
  struct Case {
    const char* gs;
    const char* op;
  } cases[] = {{"/G gs", "/S sh"},
               {"/G gs", "/Pattern cs /P scn 0 0 100 100 re f"},
               {"/M gs", "/S sh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gs) + " " + c.op);
    render(std::string(c.gs) + " " + c.op,
           "<< /ExtGState << /G << /ca 0.5 >> /M << /SMask << /S /Luminosity /G 2 0 R >> >> >> "
           "/Shading << /S 1 0 R >> /Pattern << /P << /PatternType 2 /Shading 1 0 R >> >> >>");
    expectNear(50, 50, 191, 191, 191, 3);
    for (int x = 1; x < device->bitmap()->width(); ++x) {
      const int a = pixel(x - 1, 50)[0], b = pixel(x, 50)[0];
      ASSERT_TRUE(b >= a && b - a <= 3) << x << ": " << a << " then " << b;
    }
  }
}

TEST_F(ShadingRenderTest, ShadingsAreKnownByObjectNotByName) {
  // "/S" names a red shading on the page and a blue one in a form; both
  // are painted again and again in turns, over more shadings than are kept
  // parsed at once.
  auto flat = [](const char* rgb) {
    return std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
                       "<< /FunctionType 2 /Domain [0 1] /C0 [") + rgb + "] /C1 [" + rgb + "] /N 1 >> >>";
  };
  objs.define(1, objs.parse(flat("1 0 0")));
  objs.define(2, objs.parse(flat("0 0 1")));
  std::string others, paintOthers;
  for (int i = 0; i < 6; ++i) {
    objs.define(10 + i, objs.parse(flat("0 1 0")));
    others += " /O" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R";
    paintOthers += " /O" + std::to_string(i) + " sh";
  }
  objs.define(3, objs.stream("0 0 100 50 re W n /S sh",
                             "/Subtype /Form /BBox [0 0 100 100] /Resources << /Shading << /S 2 0 R >> >>"));
  std::string content;
  for (int i = 0; i < 3; ++i) content += "q 0 0 100 50 re W n" + paintOthers + " /S sh Q /F Do ";
  content += "q 0 50 100 50 re W n /S sh Q";
  render(content, "<< /Shading << /S 1 0 R" + others + " >> /XObject << /F 3 0 R >> >>");
  expectNear(50, 75, 255, 0, 0, 0);
  expectNear(50, 25, 0, 0, 255, 0);
}

}  // namespace
