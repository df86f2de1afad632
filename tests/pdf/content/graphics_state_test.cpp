// Graphics state: page transforms, save/restore, the clip box, paths and
// blend modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/content/device_color_space.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_function.h"
#include "test_objects.h"

namespace {

const BoxRect kLetter{0, 0, 612, 792};

}  // namespace

TEST(GraphicsStateTest, PageTransformPerRotation) {
  struct Case {
    int32_t rotation;
    bool flipsY;
    double ctm[6];
    double width, height;
  };
  // 144 dpi (k = 2) over a box that does not start at the origin.
  const BoxRect box{10, 20, 110, 220};
  const Case cases[] = {
      {0, true, {2, 0, 0, -2, -20, 440}, 200, 400},
      {0, false, {2, 0, 0, 2, -20, -40}, 200, 400},
      {90, true, {0, 2, 2, 0, -40, -20}, 400, 200},
      {180, true, {-2, 0, 0, 2, 220, -40}, 200, 400},
      {270, true, {0, -2, -2, 0, 440, 220}, 400, 200},
      {45, true, {2, 0, 0, -2, -20, 440}, 200, 400},  // not a right angle: as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    GraphicsState s(144, 144, box, c.rotation, c.flipsY);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(s.ctm()[i], c.ctm[i]) << i;
    EXPECT_DOUBLE_EQ(s.pageWidth(), c.width);
    EXPECT_DOUBLE_EQ(s.pageHeight(), c.height);
    EXPECT_EQ(s.clipXMax(), c.width);
    EXPECT_EQ(s.clipYMax(), c.height);
    // Every corner of the box lands on a corner of the page.
    for (double x : {box.x1, box.x2}) {
      for (double y : {box.y1, box.y2}) {
        double dx, dy;
        s.transform(x, y, &dx, &dy);
        EXPECT_TRUE(dx == 0 || dx == c.width) << dx;
        EXPECT_TRUE(dy == 0 || dy == c.height) << dy;
      }
    }
  }
}

TEST(GraphicsStateTest, ConcatenationClampsHugeAndNaNValues) {
  GraphicsState s(72, 72, kLetter, 0, true);
  s.concatTransform(1e300, 0, 0, 1e300, 0, 0);
  EXPECT_EQ(s.ctm()[0], 1e10);
  EXPECT_EQ(s.ctm()[3], -1e10);
  s.setTransform(std::numeric_limits<double>::quiet_NaN(), 5, -1e20, 0, 0, 0);
  EXPECT_EQ(s.ctm()[0], -1e10);
  EXPECT_EQ(s.ctm()[1], 5);
  EXPECT_EQ(s.ctm()[2], -1e10);
}

TEST(GraphicsStateTest, SaveRestoreKeepsPathAndClonesOwnedObjects) {
  auto s = std::make_unique<GraphicsState>(72, 72, kLetter, 0, true);
  s->path().moveTo(0, 0);
  s->path().lineTo(10, 0);
  s->setCurrentPoint(10, 0);
  s->setLineWidth(3);
  s = GraphicsState::pushCopy(std::move(s));
  EXPECT_TRUE(s->hasSaved());
  s->path().lineTo(10, 10);
  s->setCurrentPoint(10, 10);
  s->setLineWidth(7);
  s->setFillColorSpace(std::make_unique<RgbColorSpace>());
  s = GraphicsState::popRestore(std::move(s));
  EXPECT_FALSE(s->hasSaved());
  // The path built on both sides of the save survives the restore ...
  ASSERT_EQ(s->path().subpathCount(), 1);
  EXPECT_EQ(s->path().subpath(0).pointCount(), 3);
  EXPECT_EQ(s->currentX(), 10);
  EXPECT_EQ(s->currentY(), 10);
  // ... while everything else comes back.
  EXPECT_EQ(s->lineWidth(), 3);
  EXPECT_EQ(s->fillColorSpace()->kind(), ColorSpaceKind::DeviceGray);
  // Restoring the bottom state returns it unchanged.
  GraphicsState* bottom = s.get();
  s = GraphicsState::popRestore(std::move(s));
  EXPECT_EQ(s.get(), bottom);
}

TEST(GraphicsStateTest, DeepSaveStackIsFreedWithoutRecursion) {
  auto s = std::make_unique<GraphicsState>(72, 72, kLetter, 0, true);
  s->setLineWidth(1);
  for (int i = 0; i < 100000; ++i) {
    s = GraphicsState::pushCopy(std::move(s));
    s->setLineWidth(i + 2);
  }
  // Every level is kept: unwinding half of them finds the width saved there.
  for (int i = 0; i < 50000; ++i) s = GraphicsState::popRestore(std::move(s));
  EXPECT_EQ(s->lineWidth(), 50001);
  EXPECT_TRUE(s->hasSaved());
  // Freeing the remaining 50,000 levels would overflow the stack (and crash
  // the test) if each state freed the next recursively.
  s.reset();
  EXPECT_EQ(s, nullptr);
}

TEST(GraphicsStateTest, ClipBoxShrinksOnly) {
  GraphicsState s(72, 72, kLetter, 0, true);  // y flipped: user y 792 is device 0
  s.path().moveTo(100, 100);
  s.path().lineTo(200, 100);
  s.path().curveTo(300, 150, 200, 300, 150, 300);  // control points count too
  s.intersectClipBoxWithPath();
  EXPECT_EQ(s.clipXMin(), 100);
  EXPECT_EQ(s.clipXMax(), 300);
  EXPECT_EQ(s.clipYMin(), 492);
  EXPECT_EQ(s.clipYMax(), 692);
  // A larger path cannot widen it again.
  s.clearPath();
  s.path().moveTo(-1000, -1000);
  s.path().lineTo(5000, 5000);
  s.intersectClipBoxWithPath();
  EXPECT_EQ(s.clipXMin(), 100);
  EXPECT_EQ(s.clipXMax(), 300);

  // The stroke variant widens the path's box by half the line width.
  GraphicsState t(72, 72, kLetter, 0, true);
  t.setLineWidth(10);
  t.path().moveTo(100, 100);
  t.path().lineTo(200, 100);
  t.intersectClipBoxWithStroke();
  EXPECT_EQ(t.clipXMin(), 95);
  EXPECT_EQ(t.clipXMax(), 205);
  EXPECT_EQ(t.clipYMin(), 687);
  EXPECT_EQ(t.clipYMax(), 697);

  // Without subpaths the box collapses to the device point of (0, 0).
  GraphicsState u(72, 72, kLetter, 0, true);
  u.path().moveTo(50, 50);
  u.intersectClipBoxWithPath();
  EXPECT_EQ(u.clipXMin(), 0);
  EXPECT_EQ(u.clipXMax(), 0);
  EXPECT_EQ(u.clipYMin(), 792);
  EXPECT_EQ(u.clipYMax(), 792);

  double box[4];
  s.userClipBox(box);
  EXPECT_DOUBLE_EQ(box[0], 100);
  EXPECT_DOUBLE_EQ(box[1], 100);
  EXPECT_DOUBLE_EQ(box[2], 300);
  EXPECT_DOUBLE_EQ(box[3], 300);
}

TEST(GraphicsStateTest, PathSubpathsAreCreatedLazily) {
  GraphicsPath p;
  EXPECT_FALSE(p.hasCurrentPoint());
  p.lineTo(1, 1);  // no current point: dropped
  EXPECT_FALSE(p.hasSubpaths());
  p.moveTo(5, 5);
  p.moveTo(6, 6);  // replaces the pending start
  EXPECT_TRUE(p.hasCurrentPoint());
  EXPECT_FALSE(p.hasSubpaths());
  p.closeSubpath();  // one-point subpath
  ASSERT_EQ(p.subpathCount(), 1);
  EXPECT_EQ(p.subpath(0).pointCount(), 1);
  EXPECT_TRUE(p.subpath(0).isClosed());
  p.moveTo(0, 0);
  p.lineTo(10, 0);
  p.curveTo(10, 5, 5, 10, 0, 0);  // ends on the start: close adds no point
  p.closeSubpath();
  ASSERT_EQ(p.subpathCount(), 2);
  const Subpath& sp = p.subpath(1);
  EXPECT_EQ(sp.pointCount(), 5);
  EXPECT_TRUE(sp.isCurvePoint(2));
  EXPECT_TRUE(sp.isCurvePoint(3));
  EXPECT_FALSE(sp.isCurvePoint(4));
}

TEST(GraphicsStateTest, BlendModeParsing) {
  TestObjects objs;
  struct Case {
    const char* text;
    bool ok;
    int32_t mode;
  };
  const Case cases[] = {
      {"/Multiply", true, 1},
      {"/Compatible", true, 0},
      {"/Luminosity", true, 15},
      {"/Bogus", false, -1},
      {"[/Bogus /Multiply]", true, 1},
      {"[/Bogus]", true, 0},
      {"[/Screen /Multiply]", true, 2},
      {"[1 /Multiply]", false, -1},
      {"42", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t mode = -1;
    EXPECT_EQ(GraphicsState::parseBlendMode(objs.parse(c.text), &mode), c.ok);
    if (c.ok) {
      EXPECT_EQ(mode, c.mode);
    }
  }
}

TEST(GraphicsStateTest, TextTransforms) {
  GraphicsState s(72, 72, kLetter, 0, false);  // identity CTM
  s.setFont(nullptr, 10);
  s.setTextMatrix(2, 0, 0, 3, 5, 7);
  EXPECT_DOUBLE_EQ(s.transformedFontSize(), 30);
  double m[4];
  s.fontTransform(m);
  EXPECT_DOUBLE_EQ(m[0], 20);
  EXPECT_DOUBLE_EQ(m[3], 30);
  s.setCurrentPoint(1, 1);
  s.advanceTextPoint(1, 1);
  EXPECT_DOUBLE_EQ(s.currentX(), 3);
  EXPECT_DOUBLE_EQ(s.currentY(), 4);
  s.shiftTransform(4, 6);
  EXPECT_EQ(s.ctm()[4], 4);
  EXPECT_EQ(s.clipXMin(), 4);
  EXPECT_EQ(s.clipYMax(), 798);
}

// "q" shares color spaces, patterns and transfer functions with the saved
// state: a transfer function of the largest allowed sample table (32 MB of
// samples) saved 2,000 times stays one table, where copies would need 64 GB.
TEST(GraphicsStateTest, SaveSharesImmutableParts) {
  TestObjects objs;
  PdfObject stream = objs.stream("", "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4194304] /BitsPerSample 8");
  std::unique_ptr<PdfFunction> transfer[4] = {parseFunction(stream), nullptr, nullptr, nullptr};
  ASSERT_TRUE(transfer[0]);
  auto state = std::make_unique<GraphicsState>(72, 72, kLetter, 0, true);
  state->setTransferFunctions(transfer);
  state->setStrokeColorSpace(std::make_unique<RgbColorSpace>());
  const PdfFunction* function = state->transferFunction(0);
  const ColorSpace* fillSpace = state->fillColorSpace();
  const ColorSpace* strokeSpace = state->strokeColorSpace();
  constexpr int kSaves = 2000;
  for (int i = 0; i < kSaves; ++i) state = GraphicsState::pushCopy(std::move(state));
  for (int i = 0; i <= kSaves; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(state->transferFunction(0), function);
    ASSERT_EQ(state->fillColorSpace(), fillSpace);
    ASSERT_EQ(state->strokeColorSpace(), strokeSpace);
    if (state->hasSaved()) state = GraphicsState::popRestore(std::move(state));
  }
  // A change after "q" leaves the saved state's object alone.
  state = GraphicsState::pushCopy(std::move(state));
  state->setFillColorSpace(std::make_unique<CmykColorSpace>());
  state = GraphicsState::popRestore(std::move(state));
  EXPECT_EQ(state->fillColorSpace(), fillSpace);
  EXPECT_EQ(state->fillColorSpace()->kind(), ColorSpaceKind::DeviceGray);
}
