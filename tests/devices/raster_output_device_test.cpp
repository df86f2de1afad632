// RasterOutputDevice driven by the content interpreter over small content
// streams (pages, colors, fills, strokes, clips) and by direct calls
// (transparency groups, soft masks, Type 3 glyph frames), checked on the
// pixels of the page bitmap.
#include "devices/raster_output_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/content/color_space.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "pdf/content/pdf_function.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/object/pdf_dict.h"
#include "device_pixels.h"
#include "fake_font.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

// The colors the probes compare against; kWhite is also the paper color that makeDevice passes, so
// unpainted pixels read as kWhite.
const RasterColor kWhite = RasterColor::gray(255);
const RasterColor kBlack = RasterColor::gray(0);
const RasterColor kRed = RasterColor::rgb(255, 0, 0);
const RasterColor kBlue = RasterColor::rgb(0, 0, 255);

std::unique_ptr<RasterOutputDevice> makeDevice(RasterColorMode mode) {
  return std::make_unique<RasterOutputDevice>(mode, 1, false, kWhite, true, true);
}

// Runs content as one page of box (points) at dpi, device y downwards.
void renderPage(RasterOutputDevice& device, TestObjects& objs, const std::string& content,
                const std::string& resources = "", double dpi = 72,
                BoxRect box = BoxRect{0, 0, 100, 100}) {
  // An empty resources string becomes a null object. The interpreter then gets a null resource
  // dictionary, as it does for any text that does not parse to a dictionary.
  PdfObject res = resources.empty() ? PdfObject::makeNull() : objs.parse(resources);
  ContentInterpreter interp(&objs, &device, 1, res.isDict() ? res.getDict() : nullptr, dpi, dpi,
                            box, nullptr, 0, nullptr, nullptr);
  // Each call runs a full page, so the device starts and finishes a page per renderPage. Tests
  // that call it twice on one device check how state carries from one page to the next.
  interp.runContent(objs.stream(content), true);
}

TEST(RasterOutputDeviceTest, PageBitmapFollowsThePageSizeAndIsReused) {
  auto device = makeDevice(RasterColorMode::Bgr8);
  TestObjects objs;
  const BoxRect letter{0, 0, 612, 792};
  renderPage(*device, objs, "", "", 150, letter);
  // The bitmap size is points times dpi over 72: 612 * 150 / 72 = 1275 wide and 792 * 150 / 72 =
  // 1650 high.
  ASSERT_EQ(device->bitmap()->width(), 1275);
  ASSERT_EQ(device->bitmap()->height(), 1650);
  const RasterBitmap* first = device->bitmap();

  renderPage(*device, objs, "0 0 1 rg 0 0 10 10 re f", "", 150, letter);
  // A page of the same size keeps the same bitmap object, so the pointer taken before the second
  // page is still equal.
  EXPECT_EQ(device->bitmap(), first);
  // Pixels of the earlier page do not survive into the next one.
  renderPage(*device, objs, "", "", 150, letter);
  // Device y is downwards, so (5, 1645) is near the bottom-left corner. The blue 10-point square
  // of the previous page covered it (about 21 pixels at 150 dpi), so white here means the page was
  // cleared.
  EXPECT_EQ(show(pixel(*device, 5, 1645)), show(kWhite));

  // A turned page swaps the sides; a tiny page is at least one pixel.
  renderPage(*device, objs, "", "", 72, BoxRect{0, 0, 200, 100});
  EXPECT_EQ(device->bitmap()->width(), 200);
  EXPECT_EQ(device->bitmap()->height(), 100);
  // 0.2 points at 72 dpi is 0.2 of a pixel and the height is 0. Both sides are raised to one
  // pixel, so the bitmap is never empty.
  renderPage(*device, objs, "", "", 72, BoxRect{0, 0, 0.2, 0});
  EXPECT_EQ(device->bitmap()->width(), 1);
  EXPECT_EQ(device->bitmap()->height(), 1);
}

TEST(RasterOutputDeviceTest, UnpaintedPixelsEndAsPaperColor) {
  for (RasterColorMode mode : {RasterColorMode::Bgr8, RasterColorMode::Mono8}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // A non-white paper color makes it possible to tell paper from a default white fill.
    RasterOutputDevice device(mode, 1, false, RasterColor::rgb(250, 240, 230), true, true);
    TestObjects objs;
    renderPage(device, objs, "0 g 0 0 50 100 re f");
    const RasterBitmap& bitmap = *device.bitmap();
    ASSERT_NE(bitmap.alpha(), nullptr);
    // Alpha is 255 both where the page was filled (x 10) and where it was not (x 80): the paper
    // counts as opaque.
    EXPECT_EQ(bitmap.alphaRow(10)[80], 255);
    EXPECT_EQ(bitmap.alphaRow(10)[10], 255);
    RasterColor c = pixel(device, 80, 10);
    if (mode == RasterColorMode::Bgr8) {
      EXPECT_EQ(show(c), "250,240,230");
      // Stored blue, green, red.
      EXPECT_EQ(bitmap.row(10)[3 * 80], 230);
    } else {
      // Mono8 keeps 250, the paper's first component, and not a luminance of the three values.
      EXPECT_EQ(c[0], 250);
    }
    // x 10 lies inside the black rectangle 0..50, which covers the page's full height.
    EXPECT_EQ(pixel(device, 10, 10)[0], 0);
  }
}

// One content stream and the colors it must leave at device points (y
// downwards on a 100 x 100 page).
struct PaintCase {
  // Passed to SCOPED_TRACE so a failing probe names its case.
  const char* name;
  const char* content;
  struct Probe {
    // Device pixel coordinates. For a 100-point page at 72 dpi, PDF y equals 100 minus probe y.
    int x, y;
    RasterColor color;
  } probes[3];
};

TEST(RasterOutputDeviceTest, FillsStrokesAndClipsReachTheBitmap) {
  // Worked probes: in the first case, (30,70) is PDF (30,30), inside the 10..60 square. In the
  // curve case the Bézier peaks at y 75, so (50,40), which is PDF y 60, is inside. At x 5 the
  // curve is only about 35 high, so (5,20), which is PDF y 80, is outside. In "fill and stroke", B
  // fills black first and then strokes white 10 wide over the edge at x 20 (15..25).
  const PaintCase cases[] = {
      {"nonzero fill", "1 0 0 rg 10 10 50 50 re f",
       {{30, 70, kRed}, {80, 70, kWhite}, {30, 20, kWhite}}},
      {"nested squares, nonzero", "0 0 100 100 re 25 25 50 50 re f",
       {{50, 50, kBlack}, {10, 10, kBlack}, {90, 90, kBlack}}},
      {"nested squares, even-odd", "0 0 100 100 re 25 25 50 50 re f*",
       {{50, 50, kWhite}, {10, 10, kBlack}, {90, 90, kBlack}}},
      {"stroke", "0 0 1 RG 10 w 0 50 m 100 50 l S",
       {{50, 50, kBlue}, {50, 47, kBlue}, {50, 40, kWhite}}},
      {"dashed stroke", "[10 10] 0 d 6 w 0 50 m 100 50 l S",
       {{5, 50, kBlack}, {15, 50, kWhite}, {25, 50, kBlack}}},
      {"curve fill", "0 0 1 rg 0 0 m 0 100 100 100 100 0 c f",
       {{50, 40, kBlue}, {50, 10, kWhite}, {5, 20, kWhite}}},
      {"clip", "20 20 30 30 re W n 0 0 1 rg 0 0 100 100 re f",
       {{30, 70, kBlue}, {10, 70, kWhite}, {60, 40, kWhite}}},
      {"even-odd clip", "0 0 100 100 re 25 25 50 50 re W* n 0 0 1 rg 0 0 100 100 re f",
       {{50, 50, kWhite}, {10, 10, kBlue}, {90, 90, kBlue}}},
      {"clip undone by Q", "q 20 20 30 30 re W n Q 0 0 1 rg 0 0 100 100 re f",
       {{30, 70, kBlue}, {10, 70, kBlue}, {90, 10, kBlue}}},
      {"color restored by Q", "1 0 0 rg q 0 0 1 rg Q 0 0 100 100 re f",
       {{30, 70, kRed}, {10, 70, kRed}, {90, 10, kRed}}},
      {"fill and stroke", "1 G 10 w 0 g 20 20 60 60 re B",
       {{50, 50, kBlack}, {20, 50, kWhite}, {10, 50, kWhite}}},
  };
  // A fresh device and object set per case, so no clip, color or bitmap leaks between cases.
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = makeDevice(RasterColorMode::Bgr8);
    TestObjects objs;
    renderPage(*device, objs, c.content);
    for (const auto& probe : c.probes) {
      SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
      // The colors are compared as strings through show, so a failure prints the whole color.
      EXPECT_EQ(show(pixel(*device, probe.x, probe.y)), show(probe.color));
    }
  }
}

TEST(RasterOutputDeviceTest, ColorsConvertPerMode) {
  struct Case {
    RasterColorMode mode;
    const char* fill;
    RasterColor expected;
  };
  // Expected values round component times 255: 0.5 gives 127.5, rounded to 128. Red weighs 0.3 in
  // gray, 76.5 rounded to 77. 0.2, 0.4 and 0.6 give 51, 102 and 153.
  const Case cases[] = {
      {RasterColorMode::Mono8, "0.5 g", RasterColor::gray(128)},
      {RasterColorMode::Mono8, "1 0 0 rg", RasterColor::gray(77)},  // 0.3 red
      {RasterColorMode::Bgr8, "0.2 0.4 0.6 rg", RasterColor::rgb(51, 102, 153)},
      {RasterColorMode::Mono1, "0 g", kBlack},
      {RasterColorMode::Mono1, "1 g", kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    auto device = makeDevice(c.mode);
    TestObjects objs;
    // The whole page is first filled white, then the tested color is filled over all of it, so the
    // probe at (50,50) sees only the tested color.
    renderPage(*device, objs, std::string("1 g 0 0 100 100 re f ") + c.fill + " 0 0 100 100 re f");
    const RasterColor got = pixel(*device, 50, 50);
    if (c.mode == RasterColorMode::Bgr8) {
      EXPECT_EQ(show(got), show(c.expected));
    } else {
      EXPECT_EQ(got[0], c.expected[0]);
    }
  }

  // Reverse video inverts the painted colors, not the paper.
  RasterOutputDevice reverse(RasterColorMode::Bgr8, 1, true, kWhite, true, true);
  TestObjects objs;
  renderPage(reverse, objs, "0.2 0.4 0.6 rg 0 0 50 100 re f");
  // Each painted component is inverted: 255 - 51 = 204, 255 - 102 = 153 and 255 - 153 = 102.
  EXPECT_EQ(show(pixel(reverse, 20, 50)), "204,153,102");
  // x 80 is outside the 0..50 fill, so it still shows the paper color, unchanged by reverse video.
  EXPECT_EQ(show(pixel(reverse, 80, 50)), show(kWhite));
}

TEST(RasterOutputDeviceTest, Mono1PagesAreHalftoned) {
  auto device = makeDevice(RasterColorMode::Mono1);
  // Mono1 turns vector antialiasing off.
  EXPECT_FALSE(device->vectorAntialias());
  TestObjects objs;
  renderPage(*device, objs, "0.5 g 0 0 100 100 re f");
  // Mono1 bitmaps carry no alpha plane, unlike the Bgr8 and Mono8 pages tested above.
  EXPECT_EQ(device->bitmap()->alpha(), nullptr);
  int white = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) white += pixel(*device, x, y)[0] == 255;
  // Of the 256 pixels in the 16 x 16 corner, a 50% gray must leave between a quarter and three
  // quarters white, so a dither pattern is expected and a solid fill fails.
  EXPECT_GT(white, 64);
  EXPECT_LT(white, 192);
}

TEST(RasterOutputDeviceTest, SeparationNoneAndStrokeOutlineClip) {
  TestObjects objs;
  auto device = makeDevice(RasterColorMode::Bgr8);
  renderPage(*device, objs, "/N cs 1 scn 0 0 100 100 re f /N CS 1 SCN 5 w 0 0 100 100 re S",
             "<< /ColorSpace << /N [/Separation /None /DeviceGray "
             "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >> >>");
  // A Separation with colorant /None paints nothing, so neither the full-page fill nor the stroke
  // changes the page. The tint function inverting gray is never applied.
  EXPECT_EQ(show(pixel(*device, 50, 50)), show(kWhite));
  // x 0 lies under the 5-point stroke along the page edge, which must also leave white.
  EXPECT_EQ(show(pixel(*device, 0, 50)), show(kWhite));

  // The clip of a stroked path is the stroke's outline.
  device->startDocument(nullptr);
  GraphicsState state(72, 72, BoxRect{0, 0, 100, 100}, 0, true);
  device->beginPage(1, &state);
  device->refreshAllState(&state);
  state.setLineWidth(10);
  device->onLineWidthChanged(&state);
  state.path().moveTo(0, 50);
  state.path().lineTo(100, 50);
  // The 10-wide stroke around y 50 becomes a clip band from y 45 to 55. The path must be cleared
  // afterwards, or the square below would be appended to the line.
  device->clipToStrokeOutline(&state);
  state.clearPath();
  state.path().moveTo(0, 0);
  state.path().lineTo(100, 0);
  state.path().lineTo(100, 100);
  state.path().lineTo(0, 100);
  state.path().closeSubpath();
  device->fillPath(&state);
  device->finishPage();
  // Device (50,50) is in the band; (50,40) and (50,60) are PDF y 60 and 40, both outside, so the
  // full-page black fill stays white there.
  EXPECT_EQ(show(pixel(*device, 50, 50)), show(kBlack));
  EXPECT_EQ(show(pixel(*device, 50, 40)), show(kWhite));
  EXPECT_EQ(show(pixel(*device, 50, 60)), show(kWhite));
}

// ---- transparency groups and soft masks, through direct calls ----

class GroupTest : public ::testing::Test {
protected:
  // Call before each use. Every call builds a new device and state, so the loops below can reuse
  // the fixture for several modes.
  void start(RasterColorMode mode) {
    device = makeDevice(mode);
    device->startDocument(nullptr);
    state = std::make_unique<GraphicsState>(72, 72, BoxRect{0, 0, 100, 100}, 0, true);
    device->beginPage(1, state.get());
    device->refreshAllState(state.get());
  }
  // Each state change is followed by its on...Changed call; the device sees the new fill color
  // only through that notification.
  void setFillRgb(double r, double g, double b) {
    state->setFillColorSpace(parseColorSpace(PdfObject::makeName("DeviceRGB")));
    ColorValue c;
    // Components are stored as fixed-point values, converted with toFixed.
    c.c[0] = toFixed(r);
    c.c[1] = toFixed(g);
    c.c[2] = toFixed(b);
    state->setFillColor(c);
    device->onFillColorChanged(state.get());
  }
  // Replaces the current path with one closed rectangle in user space and fills it at once.
  void fillRect(double x0, double y0, double x1, double y1) {
    state->clearPath();
    state->path().moveTo(x0, y0);
    state->path().lineTo(x1, y0);
    state->path().lineTo(x1, y1);
    state->path().lineTo(x0, y1);
    state->path().closeSubpath();
    device->fillPath(state.get());
  }
  // The soft mask is removed before each group, so content drawn inside a group is not masked by
  // an earlier applySoftMask.
  void beginGroup(const ColorSpace* space, bool isolated, const double* box = kFullBox) {
    device->removeSoftMask(state.get());
    device->beginGroup(state.get(), box, space, isolated, false, false);
  }

  // The default group box is the whole 100 x 100 page.
  static constexpr double kFullBox[4] = {0, 0, 100, 100};
  std::unique_ptr<RasterOutputDevice> device;
  std::unique_ptr<GraphicsState> state;
};

TEST_F(GroupTest, NonIsolatedGroupStartsFromThePageAndCompositesBack) {
  start(RasterColorMode::Bgr8);
  setFillRgb(1, 1, 0);
  fillRect(0, 0, 100, 100);
  beginGroup(nullptr, false);
  EXPECT_EQ(device->openGroupCount(), 1);
  // Half-transparent cyan over the yellow the group starts from: compositing
  // the group back must not count the page a second time.
  state->setFillOpacity(0.5);
  // Opacity changes, like color, only reach the device through a notification.
  device->onFillAlphaChanged(state.get());
  setFillRgb(0, 1, 1);
  fillRect(20, 20, 60, 60);
  device->endGroup(state.get());
  state->setFillOpacity(1);
  device->onFillAlphaChanged(state.get());
  // Opacity is set back to 1 before compositing, so only the fill's own 0.5 alpha shows in the
  // result.
  device->compositeGroup(state.get(), kFullBox);
  EXPECT_EQ(device->openGroupCount(), 0);
  device->finishPage();
  // Cyan at 0.5 over yellow: red 0.5 * 255 = 127.5 comes out 127, green stays 255 and blue 127.5
  // comes out 128. (40,60) is PDF (40,40), inside the cyan square.
  EXPECT_EQ(show(pixel(*device, 40, 60)), "127,255,128");
  EXPECT_EQ(show(pixel(*device, 10, 10)), "255,255,0");
}

TEST_F(GroupTest, BlendModeInNonIsolatedGroupMixesWithThePage) {
  // Multiply inside a non-isolated group blends with the page under it even
  // though the group's own alpha starts at 0: cyan times yellow is green.
  start(RasterColorMode::Bgr8);
  setFillRgb(1, 1, 0);
  fillRect(0, 0, 100, 100);
  beginGroup(nullptr, false);
  // Blend mode 1 is Multiply, as the comment states; mode 0 restores Normal before the group ends.
  state->setBlendMode(1);  // Multiply
  device->onBlendModeChanged(state.get());
  setFillRgb(0, 1, 1);
  fillRect(20, 20, 60, 60);
  state->setBlendMode(0);
  device->onBlendModeChanged(state.get());
  device->endGroup(state.get());
  device->compositeGroup(state.get(), kFullBox);
  device->finishPage();
  // Multiply per component: cyan (0,255,255) times yellow (255,255,0) gives (0,255,0).
  EXPECT_EQ(show(pixel(*device, 40, 60)), "0,255,0");
  EXPECT_EQ(show(pixel(*device, 10, 10)), "255,255,0");
}

TEST_F(GroupTest, IsolatedGroupCompositesWithConstantAlphaInItsBox) {
  for (RasterColorMode mode : {RasterColorMode::Bgr8, RasterColorMode::Mono8, RasterColorMode::Mono1}) {
    SCOPED_TRACE(static_cast<int>(mode));
    start(mode);
    setFillRgb(0, 0, 1);
    fillRect(0, 0, 100, 100);
    // A group box in the lower right quarter, drawn at half opacity.
    const double box[4] = {50, 0, 100, 50};
    beginGroup(nullptr, true, box);
    // The CTM was moved onto the group bitmap, which covers the box only.
    EXPECT_EQ(state->ctm()[4], -50);
    setFillRgb(1, 1, 1);
    // The fill covers the whole page, but only the part inside the box reaches the group bitmap.
    fillRect(0, 0, 100, 100);
    device->endGroup(state.get());
    // endGroup puts the page CTM back before compositing.
    EXPECT_EQ(state->ctm()[4], 0);
    if (mode != RasterColorMode::Mono1) {
      state->setFillOpacity(0.5);
      device->onFillAlphaChanged(state.get());
    }
    device->compositeGroup(state.get(), box);
    device->finishPage();
    const RasterColor inside = pixel(*device, 75, 75);
    const RasterColor outside = pixel(*device, 25, 25);
    if (mode == RasterColorMode::Bgr8) {
      // White at 0.5 over blue: 127.5 rounds to 128 for red and green, and blue stays 255. (75,75)
      // is PDF (75,25), inside the box.
      EXPECT_EQ(show(inside), "128,128,255");
      EXPECT_EQ(show(outside), "0,0,255");
    } else if (mode == RasterColorMode::Mono8) {
      // Mono8 mixes gray values: (28 + 255) / 2 = 141, give or take one.
      EXPECT_NEAR(inside[0], (28 + 255) / 2, 1);
      EXPECT_EQ(outside[0], 28);  // 0.11 blue
    } else {
      // An isolated group only covers what it painted: the page outside the
      // group's painting keeps its dark halftone.
      EXPECT_EQ(inside[0], 255);
      int white = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) white += pixel(*device, x, y)[0] == 255;
      // Fewer than 800 of the 1600 pixels in the 40 x 40 upper-left corner may be white. Dark
      // blue, 28 in gray, must halftone mostly black.
      EXPECT_LT(white, 800);
    }
  }
}

TEST_F(GroupTest, IsolatedMono1GroupLeavesUnpaintedAreaAlone) {
  start(RasterColorMode::Mono1);
  beginGroup(nullptr, true);
  setFillRgb(0, 0, 0);
  fillRect(0, 0, 50, 100);
  device->endGroup(state.get());
  device->compositeGroup(state.get(), kFullBox);
  device->finishPage();
  // The left half was painted black in the group; the right half was never painted and stays paper
  // white.
  EXPECT_EQ(pixel(*device, 25, 50)[0], 0);
  EXPECT_EQ(pixel(*device, 75, 50)[0], 255);
}

TEST_F(GroupTest, LuminositySoftMaskShowsContentWhereTheGroupIsLight) {
  start(RasterColorMode::Bgr8);
  // A color space given to beginGroup makes the group usable as a luminosity mask; its lifetime is
  // only this statement.
  beginGroup(parseColorSpace(PdfObject::makeName("DeviceRGB")).get(), true);
  setFillRgb(1, 1, 1);
  fillRect(0, 0, 50, 100);  // left half white: visible
  setFillRgb(0.5, 0.5, 0.5);
  fillRect(50, 50, 100, 100);  // upper right gray: half visible
  device->endGroup(state.get());
  ColorValue black;
  // The mask is taken from the ended group: false selects luminosity, as opposed to alpha in the
  // test below. There is no transfer function, and the backdrop is black, so unpainted areas
  // measure 0.
  device->applySoftMask(state.get(), kFullBox, false, nullptr, black);
  setFillRgb(1, 0, 0);
  fillRect(0, 0, 100, 100);
  device->finishPage();
  EXPECT_EQ(show(pixel(*device, 25, 50)), show(kRed));
  EXPECT_EQ(show(pixel(*device, 75, 75)), show(kWhite));  // lower right: black mask
  // The mid gray gives luminosity 0.5: red stays 255, and white blended with half red gives 127
  // for green and blue.
  EXPECT_EQ(show(pixel(*device, 75, 25)), "255,127,127");
}

TEST_F(GroupTest, LuminosityBackdropAndTransferFunction) {
  start(RasterColorMode::Bgr8);
  // An empty group over a white backdrop measures white everywhere.
  const std::unique_ptr<ColorSpace> gray = parseColorSpace(PdfObject::makeName("DeviceGray"));
  beginGroup(gray.get(), true);
  device->endGroup(state.get());
  ColorValue white;
  // kFixedOne is 1.0 in fixed point, so the backdrop is white.
  white.c[0] = kFixedOne;
  // The transfer function inverts the luminosity: white becomes 0.
  TestObjects objs;
  const std::unique_ptr<PdfFunction> invert =
      parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"));
  ASSERT_NE(invert, nullptr);
  // Luminosity 1 everywhere goes through the inverting function to 0, so the red fill below is
  // masked out entirely.
  device->applySoftMask(state.get(), kFullBox, false, invert.get(), white);
  setFillRgb(1, 0, 0);
  fillRect(0, 0, 100, 100);
  // Once the mask is removed, the blue stripe at x 0..10 paints normally.
  device->removeSoftMask(state.get());
  setFillRgb(0, 0, 1);
  fillRect(0, 0, 10, 100);
  device->finishPage();
  EXPECT_EQ(show(pixel(*device, 50, 50)), show(kWhite));
  EXPECT_EQ(show(pixel(*device, 5, 50)), show(kBlue));
}

TEST_F(GroupTest, AlphaSoftMaskComesFromTheGroupAlpha) {
  for (RasterColorMode mode : {RasterColorMode::Bgr8, RasterColorMode::Mono8}) {
    SCOPED_TRACE(static_cast<int>(mode));
    start(mode);
    beginGroup(nullptr, true);
    // Black makes luminosity 0 everywhere, so only the alpha mode can show the content.
    setFillRgb(0, 0, 0);  // dark, but opaque: the alpha is what counts
    fillRect(0, 0, 50, 100);
    state->setFillOpacity(0.5);
    device->onFillAlphaChanged(state.get());
    // At 0.5 opacity this corner gives the mask alpha 0.5.
    fillRect(50, 50, 100, 100);
    device->endGroup(state.get());
    ColorValue black;
    device->applySoftMask(state.get(), kFullBox, true, nullptr, black);
    state->setFillOpacity(1);
    device->onFillAlphaChanged(state.get());
    setFillRgb(0, 0, 0);
    fillRect(0, 0, 100, 100);
    device->finishPage();
    // Left half: opaque in the group, so the black fill shows. Lower right: never painted, alpha
    // 0, so the paper stays at 255. Upper right: half alpha gives about 128.
    EXPECT_EQ(pixel(*device, 25, 50)[0], 0);
    EXPECT_EQ(pixel(*device, 75, 75)[0], 255);
    EXPECT_NEAR(pixel(*device, 75, 25)[0], 128, 1);
  }
}

TEST_F(GroupTest, NestedGroupsAndCallsOutOfOrder) {
  start(RasterColorMode::Bgr8);
  // Calls without a group do nothing.
  device->endGroup(state.get());
  device->compositeGroup(state.get(), kFullBox);
  ColorValue black;
  device->applySoftMask(state.get(), kFullBox, false, nullptr, black);
  EXPECT_EQ(device->openGroupCount(), 0);

  beginGroup(nullptr, true);
  const double inner[4] = {10, 10, 30, 30};
  beginGroup(nullptr, false, inner);
  setFillRgb(1, 0, 0);
  fillRect(0, 0, 100, 100);
  device->endGroup(state.get());
  // The red fill lands only in the inner box 10..30 and is composited into the outer group, not
  // the page.
  device->compositeGroup(state.get(), inner);
  // The outer group is left open: the page still ends on the page bitmap.
  device->finishPage();
  EXPECT_EQ(device->openGroupCount(), 0);
  EXPECT_EQ(device->bitmap()->width(), 100);
  // (20,80) is PDF (20,20), inside the inner box. It stays white because the outer group that
  // holds the red is never composited.
  EXPECT_EQ(show(pixel(*device, 20, 80)), show(kWhite));

  // The next page starts clean.
  device->beginPage(2, state.get());
  device->finishPage();
  EXPECT_EQ(device->bitmap()->width(), 100);
}

TEST_F(GroupTest, GroupsBeyondTheNestingLimitDrawIntoTheEnclosingBitmap) {
  start(RasterColorMode::Bgr8);
  // Goes past the limit on open groups by 8.
  const int depth = limits::kMaxOpenGroups + 8;
  for (int i = 0; i < depth; ++i) beginGroup(nullptr, true);
  // The count includes the groups beyond the limit, so each later endGroup and compositeGroup pair
  // still matches one beginGroup.
  EXPECT_EQ(device->openGroupCount(), depth);
  setFillRgb(1, 0, 0);
  fillRect(0, 0, 50, 100);
  for (int i = 0; i < depth; ++i) {
    device->endGroup(state.get());
    device->compositeGroup(state.get(), kFullBox);
  }
  EXPECT_EQ(device->openGroupCount(), 0);
  // After all groups close, the CTM is back to the page's own.
  EXPECT_EQ(state->ctm()[4], 0);
  device->finishPage();
  EXPECT_EQ(show(pixel(*device, 25, 50)), show(kRed));
  EXPECT_EQ(show(pixel(*device, 75, 50)), show(kWhite));
}

TEST_F(GroupTest, GroupBoxesAreClampedToTheBitmap) {
  start(RasterColorMode::Bgr8);
  // An infinite box, one wholly off the page, an empty one, and NaN. Each must still make a full
  // begin, end and composite cycle.
  const double boxes[][4] = {{-1e300, -1e300, 1e300, 1e300}, {200, 200, 300, 300},
                             {0, 0, 0, 0}, {NAN, NAN, NAN, NAN}};
  for (const auto& box : boxes) {
    beginGroup(nullptr, true, box);
    setFillRgb(1, 0, 0);
    fillRect(0, 0, 100, 100);
    device->endGroup(state.get());
    device->compositeGroup(state.get(), box);
  }
  device->finishPage();
  EXPECT_EQ(device->openGroupCount(), 0);
}

// ---- Type 3 glyph caches ----

class FakeType3Font : public PdfFont {
public:
  // The font box is (bbox0, 0, bbox2, bbox2); equal bbox0 and bbox2 give an empty box.
  FakeType3Font(int32_t num, double bbox0, double bbox2)
      : PdfFont(ByteString("T3"), ObjectRef{num, 0}) {
    valid_ = true;
    kind_ = FontKind::Type3;
    fontBox_[0] = bbox0;
    fontBox_[1] = 0;
    fontBox_[2] = bbox2;
    fontBox_[3] = bbox2;
  }
  bool isComposite() const override { return false; }
  // Every byte decodes to character code 0 and consumes one byte.
  int32_t decodeNextChar(const char*, int32_t, DecodedChar* out) const override {
    out->code = 0;
    return 1;
  }
};

TEST(RasterOutputDeviceType3Test, CachesPerFontAndMatrixMostRecentFirst) {
  auto device = makeDevice(RasterColorMode::Bgr8);
  device->startDocument(nullptr);
  GraphicsState state(72, 72, BoxRect{0, 0, 100, 100}, 0, true);
  device->beginPage(1, &state);
  FakeType3Font fonts[9] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1},
                            {6, 0, 1}, {7, 0, 1}, {8, 0, 1}, {9, 0, 1}};

  // Runs one glyph; true when it came from the cache (the procedure is skipped).
  auto glyph = [&](FakeType3Font& font, double scale) {
    state.setFont(&font, 1);
    // The y scale is negated and shifted by 90, so glyph space maps to the y-downward device.
    state.setTransform(scale, 0, 0, -scale, 10, 90);
    // A true return means the glyph was drawn from the cache, and the glyph box and end calls are
    // skipped.
    if (device->beginType3Glyph(&state, 0, 0, 1, 0, 'a', nullptr, 0)) return true;
    // These arguments match d1 with width 1 and a box from (0,0) to (1,1), as a glyph procedure
    // would give.
    device->setType3GlyphBox(&state, 1, 0, 0, 0, 1, 1);
    device->endType3Glyph(&state);
    return false;
  };
  EXPECT_FALSE(glyph(fonts[0], 10));
  EXPECT_TRUE(glyph(fonts[0], 10));
  ASSERT_EQ(device->type3Caches().size(), 1);
  glyph(fonts[0], 20);
  // The same font at another matrix gets a separate cache, placed at index 0.
  ASSERT_EQ(device->type3Caches().size(), 2);
  EXPECT_EQ(device->type3Caches().at(0).matrix()[0], 20);
  // The box: the transformed font box plus a margin.
  EXPECT_EQ(device->type3Caches().at(0).width(), 23);
  EXPECT_EQ(device->type3Caches().at(0).boxY(), -20);

  for (int i = 1; i < 8; ++i) glyph(fonts[i], 10);
  // After nine font and matrix pairs the list still holds eight, so eight is its capacity.
  ASSERT_EQ(device->type3Caches().size(), 8);
  // Using font 1 at scale 10 again moves it to the front; the ninth font
  // then drops the least recently used one (font 1 at scale 20).
  glyph(fonts[0], 10);
  EXPECT_FALSE(glyph(fonts[8], 10));
  ASSERT_EQ(device->type3Caches().size(), 8);
  EXPECT_EQ(device->type3Caches().at(0).font().num, 9);
  EXPECT_EQ(device->type3Caches().at(1).font().num, 1);
  // Whatever order the entries are dropped in, no scale-20 entry is left.
  for (int i = 0; i < 8; ++i) EXPECT_NE(device->type3Caches().at(i).matrix()[0], 20);

  // A font without a bounding box, and one whose box cannot be cached.
  FakeType3Font noBox(10, 0, 0), huge(11, -1e12, 1e12);
  glyph(noBox, 10);
  EXPECT_EQ(device->type3Caches().at(0).font().num, 10);
  EXPECT_FALSE(device->type3Caches().at(0).validBox());
  EXPECT_EQ(device->type3Caches().at(0).width(), 33);
  glyph(huge, 10);
  // The huge box makes no new entry; the font-10 cache stays at the front.
  EXPECT_EQ(device->type3Caches().at(0).font().num, 10);

  device->finishPage();
  device->startDocument(nullptr);
  // startDocument empties the cache list.
  EXPECT_EQ(device->type3Caches().size(), 0);
}

TEST(RasterOutputDeviceType3Test, GlyphProceduresDrawOnThePage) {
  FontDictionary::FontFactory previous = FontDictionary::setFontFactory(&FakeFont::make);
  TestObjects objs;
  // Object 7 is the glyph procedure for /a. d1 leaves the glyph uncolored, so its square takes the
  // page's red fill color.
  objs.define(7, objs.stream("1 0 0 0 1 1 d1 0 0 1 1 re f"));
  auto device = makeDevice(RasterColorMode::Bgr8);
  // Two glyphs of a unit square at 20 points: the squares land at x 10..30
  // and 30..50, y 10..30, in the fill color.
  renderPage(*device, objs, "1 0 0 rg BT /T 20 Tf 10 10 Td (aa) Tj ET",
             "<< /Font << /T << /Subtype /Type3 /Width 1 /FontMatrix [1 0 0 1 0 0] "
             "/CharProcs << /a 7 0 R >> >> >> >>");
  FontDictionary::setFontFactory(previous);
  EXPECT_EQ(show(pixel(*device, 20, 80)), show(kRed));
  // Width 1 at 20 points advances the second square to x 30..50; (40,80) is PDF (40,20), inside
  // it.
  EXPECT_EQ(show(pixel(*device, 40, 80)), show(kRed));
  EXPECT_EQ(show(pixel(*device, 60, 80)), show(kWhite));
  EXPECT_EQ(show(pixel(*device, 20, 60)), show(kWhite));
  // Both glyphs share one font and matrix, so a single cache serves the second glyph.
  EXPECT_EQ(device->type3Caches().size(), 1);
}

}  // namespace
