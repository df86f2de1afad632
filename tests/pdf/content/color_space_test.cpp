// Color spaces: parsing, conversions against hand-computed values, and the
// image color map.
#include <gtest/gtest.h>

#include "pdf/content/color_space.h"
#include "pdf/content/image_color_map.h"
#include "pdf/content/indexed_color_space.h"
#include "test_objects.h"

namespace {

// Fills c[0], c[1] and so on in order through toFixed, the scale on which the conversions report
// kOne for full intensity.
ColorValue color(std::initializer_list<double> components) {
  ColorValue c;
  int i = 0;
  for (double v : components) c.c[i++] = toFixed(v);
  return c;
}

// Hand-computed results of the three conversions, each component on the fixed scale where kOne is
// full.
struct Expected {
  int32_t gray;
  RgbColor rgb;
  CmykColor cmyk;
};

// Conversions may differ from the hand values by rounding of the last bit.
void expectConversions(const ColorSpace& space, const ColorValue& c, const Expected& e, int32_t tolerance = 1) {
  // Gray, the three RGB channels and the four CMYK channels are all held to the same tolerance in
  // fixed units.
  EXPECT_NEAR(space.toGray(c), e.gray, tolerance);
  RgbColor rgb = space.toRgb(c);
  EXPECT_NEAR(rgb.r, e.rgb.r, tolerance);
  EXPECT_NEAR(rgb.g, e.rgb.g, tolerance);
  EXPECT_NEAR(rgb.b, e.rgb.b, tolerance);
  CmykColor cmyk = space.toCmyk(c);
  EXPECT_NEAR(cmyk.c, e.cmyk.c, tolerance);
  EXPECT_NEAR(cmyk.m, e.cmyk.m, tolerance);
  EXPECT_NEAR(cmyk.y, e.cmyk.y, tolerance);
  EXPECT_NEAR(cmyk.k, e.cmyk.k, tolerance);
}

// Fixed-point 1.0 and 0.5, with 16 fractional bits.
constexpr int32_t kOne = 65536;
constexpr int32_t kHalf = 32768;

}  // namespace

// Each space is parsed, checked for kind and component count, then converted both directly and
// through clone(), so a clone must keep every parameter. The abbreviations /G, /RGB and /CMYK
// parse as the device names, /G 1.5 clamps to kOne, and Pattern has 0 components and gives black.
// CalGray 0.25 expects 16384, which is 0.25 × 65536. For Lab L = 50, gray 28126 is 0.429169 ×
// 65536 and k is 65536 − 28126 = 37410.
TEST(ColorSpaceTest, ConversionsPerFamily) {
  TestObjects objs;
  struct Case {
    const char* space;
    ColorValue value;
    Expected expected;
    int32_t components;
    ColorSpaceKind kind;
  };
  const Case cases[] = {
      {"/DeviceGray", color({0.5}), {kHalf, {kHalf, kHalf, kHalf}, {0, 0, 0, kHalf}}, 1, ColorSpaceKind::DeviceGray},
      {"/G", color({1.5}), {kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}}, 1, ColorSpaceKind::DeviceGray},
      {"/DeviceRGB", color({1, 0, 0}), {19661, {kOne, 0, 0}, {0, kOne, kOne, 0}}, 3, ColorSpaceKind::DeviceRGB},
      {"/RGB", color({0.5, 0.5, 0.5}), {kHalf, {kHalf, kHalf, kHalf}, {0, 0, 0, kHalf}}, 3, ColorSpaceKind::DeviceRGB},
      {"/DeviceCMYK", color({0, 0, 0, 0}), {kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}}, 4, ColorSpaceKind::DeviceCMYK},
      {"/CMYK", color({0, 0, 0, 1}), {0, {8998, 7969, 8224}, {0, 0, 0, kOne}}, 4, ColorSpaceKind::DeviceCMYK},
      // Half cyan: half white plus half the cyan corner.
      {"/DeviceCMYK", color({0.5, 0, 0, 0}), {55706, {kHalf, 54997, 63481}, {kHalf, 0, 0, 0}}, 4,
       ColorSpaceKind::DeviceCMYK},
      {"[/CalGray << /Gamma 2.2 >>]", color({0.25}), {16384, {16384, 16384, 16384}, {0, 0, 0, 49152}}, 1,
       ColorSpaceKind::CalGray},
      {"[/CalRGB << /Gamma [2 2 2] /Matrix [1 0 0 0 1 0 0 0 1] >>]", color({1, 0, 0}),
       {19595, {kOne, 0, 0}, {0, kOne, kOne, 0}}, 3, ColorSpaceKind::CalRGB},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", color({100, 0, 0}), {kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}}, 3,
       ColorSpaceKind::Lab},
      {"[/Lab << /WhitePoint [1 1 1] >>]", color({0, 0, 0}), {0, {0, 0, 0}, {0, 0, 0, kOne}}, 3, ColorSpaceKind::Lab},
      // L = 50: Y = ((50 + 16) / 116)^3 = 0.184186, sqrt = 0.429169.
      {"[/Lab << /WhitePoint [1 1 1] >>]", color({50, 0, 0}),
       {28126, {28126, 28126, 28126}, {0, 0, 0, 37410}}, 3, ColorSpaceKind::Lab},
      {"/Pattern", color({1}), {0, {0, 0, 0}, {0, 0, 0, kOne}}, 0, ColorSpaceKind::Pattern},
      {"[/Pattern /DeviceRGB]", color({1, 1, 1}), {0, {0, 0, 0}, {0, 0, 0, kOne}}, 0, ColorSpaceKind::Pattern},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    auto space = parseColorSpace(objs.parse(c.space));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->kind(), c.kind);
    EXPECT_EQ(space->componentCount(), c.components);
    // Every case here is checked with tolerance 2 instead of the default 1.
    expectConversions(*space, c.value, c.expected, 2);
    expectConversions(*space->clone(), c.value, c.expected, 2);
  }
}

// Each text must parse to nullptr: unknown or non-name families, empty arrays, an Indexed highest
// index outside 0..255, a lookup string shorter than (highest + 1) × components (1 needs 2 × 3 = 6
// bytes but gets 3), a non-string lookup, a Separation or DeviceN with a missing or bad tint
// function or colorant names, and a Pattern with two bases.
TEST(ColorSpaceTest, ParseFailures) {
  TestObjects objs;
  const char* cases[] = {
      "/Foo", "42", "[]", "[/Foo]", "[1 2]",
      "[/CalGray 5]",
      "[/ICCBased << /N 3 >>]",                                   // not a stream
      "[/Indexed /DeviceRGB 256 <00>]",                           // highest index too large
      "[/Indexed /DeviceRGB -1 <00>]",
      "[/Indexed /DeviceRGB 1 <000000>]",                         // lookup string too short
      "[/Indexed /DeviceRGB 1 42]",
      "[/Indexed /Foo 0 <00>]",
      "[/Indexed /DeviceRGB 0]",
      "[/Separation /Spot /DeviceCMYK]",
      "[/Separation 1 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>]",
      "[/Separation /Spot /Foo << /FunctionType 2 /Domain [0 1] /N 1 >>]",
      "[/Separation /Spot /DeviceCMYK /Foo]",
      "[/DeviceN /A /DeviceCMYK /Identity]",
      "[/DeviceN [/A 1] /DeviceCMYK /Identity]",
      "[/DeviceN [] /DeviceCMYK /Identity]",
      "[/Pattern /DeviceRGB /DeviceRGB]",
      "[/Pattern /Foo]",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseColorSpace(objs.parse(text)), nullptr);
  }
  // Device names in an array ignore further elements.
  EXPECT_TRUE(parseColorSpace(objs.parse("[/DeviceRGB 1 2 3]")));
  // An Indexed space that is its own base ends at the nesting limit.
  objs.define(5, objs.parse("[/Indexed 5 0 R 1 <0000>]"));
  // Fetching object 5 makes the parser meet the self-reference as its own base and recurse, and
  // the nesting limit ends that with nullptr instead of an endless loop.
  EXPECT_EQ(parseColorSpace(objs.fetch(5, 0)), nullptr);
}

// The undefined reference is tried before any object exists. Without /Alternate, /N picks the
// device space, so N 3 converts like DeviceRGB; N 2 has nothing to fall back on; N 0 is rejected
// even with an alternate; N 40 with a gray alternate still reports 32 components.
TEST(ColorSpaceTest, IccBasedUsesAlternateOrDeviceSpace) {
  TestObjects objs;
  EXPECT_EQ(parseColorSpace(objs.parse("[/ICCBased 1 0 R]")), nullptr);  // the reference leads nowhere

  objs.define(1, objs.stream("profile", "/N 3"));
  objs.define(2, objs.stream("profile", "/N 2"));
  objs.define(3, objs.stream("profile", "/N 40 /Alternate /DeviceGray"));
  objs.define(4, objs.stream("profile", "/N 2 /Alternate /DeviceRGB /Range [0 1 -1 -0.5]"));
  objs.define(5, objs.stream("profile", "/N 0 /Alternate /DeviceGray"));

  auto space = parseColorSpace(objs.parse("[/ICCBased 1 0 R]"));
  ASSERT_TRUE(space);
  EXPECT_EQ(space->kind(), ColorSpaceKind::ICCBased);
  EXPECT_EQ(space->componentCount(), 3);
  // Red converts to the same values as the DeviceRGB red case, here with the default tolerance of
  // 1.
  expectConversions(*space, color({1, 0, 0}), {19661, {kOne, 0, 0}, {0, kOne, kOne, 0}});

  EXPECT_EQ(parseColorSpace(objs.parse("[/ICCBased 2 0 R]")), nullptr);  // N = 2, no alternate
  EXPECT_EQ(parseColorSpace(objs.parse("[/ICCBased 5 0 R]")), nullptr);  // no components

  auto wide = parseColorSpace(objs.parse("[/ICCBased 3 0 R]"));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->componentCount(), 32);

  // Default color from the ranges: 0 inside [0 1], the maximum for a range
  // entirely below zero.
  auto ranged = parseColorSpace(objs.parse("[/ICCBased 4 0 R]"));
  ASSERT_TRUE(ranged);
  ColorValue def;
  ranged->defaultColor(&def);
  EXPECT_EQ(def.c[0], 0);
  EXPECT_EQ(def.c[1], -kHalf);
}

TEST(ColorSpaceTest, IndexedLooksUpAndClamps) {
  TestObjects objs;
  // The index is trunc(value + 0.5), clamped to 0..highest: 200 clamps to 1 (green) and -3 clamps
  // to 0 (red).
  auto space = parseColorSpace(objs.parse("[/Indexed /DeviceRGB 1 <FF0000 00FF00>]"));
  ASSERT_TRUE(space);
  EXPECT_EQ(space->kind(), ColorSpaceKind::Indexed);
  RgbColor red = space->toRgb(color({0}));
  EXPECT_EQ(red.r, kOne);
  EXPECT_EQ(red.g, 0);
  RgbColor green = space->toRgb(color({1}));
  EXPECT_EQ(green.g, kOne);
  RgbColor roundedUp = space->toRgb(color({0.5}));  // index = trunc(0.5 + 0.5)
  EXPECT_EQ(roundedUp.g, kOne);
  RgbColor beyond = space->toRgb(color({200}));
  EXPECT_EQ(beyond.g, kOne);
  RgbColor below = space->toRgb(color({-3}));
  EXPECT_EQ(below.r, kOne);

  // 255 is the largest highest index; a stream lookup shorter than the
  // table reads zeros.
  auto full = parseColorSpace(objs.parse("[/Indexed /DeviceRGB 255 <" + std::string(1536, '8') + ">]"));
  ASSERT_TRUE(full);
  // 1536 hex digits of 8 make 768 bytes of 0x88, exactly 256 entries × 3, so entry 255's blue is
  // 0x88 / 255 in fixed point.
  EXPECT_EQ(full->toRgb(color({255})).b, toFixed(0x88 / 255.0));
  // The lookup stream holds two bytes for four gray entries; index 0 reads 0xff, full white, and
  // index 3 lies past the data and reads zero.
  objs.define(9, objs.stream("\xff\x7f", ""));
  auto streamed = parseColorSpace(objs.parse("[/Indexed /DeviceGray 3 9 0 R]"));
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->toGray(color({0})), kOne);
  EXPECT_EQ(streamed->toGray(color({3})), 0);
}

TEST(ColorSpaceTest, IndexedOverSeparation) {
  TestObjects objs;
  // Lookup bytes 00 and FF become tints 0 and 1 of the Separation, whose function turns tint t
  // into cyan t with no other ink.
  auto space = parseColorSpace(objs.parse(
      "[/Indexed [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]"
      " 1 <00FF>]"));
  ASSERT_TRUE(space);
  // Index 1: tint 1.0, full cyan.
  expectConversions(*space, color({1}), {45875, {0, 44459, 61426}, {kOne, 0, 0, 0}});
  // Index 0: tint 0, white.
  expectConversions(*space, color({0}), {kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}});
}

TEST(ColorSpaceTest, DeviceNWithCalculatorTint) {
  TestObjects objs;
  // (a, b) -> (a, b, a*b)
  objs.define(1, objs.stream("{ 2 copy mul }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"));
  auto space = parseColorSpace(objs.parse("[/DeviceN [/A /B] /DeviceRGB 1 0 R]"));
  ASSERT_TRUE(space);
  // The component count comes from the two colorant names, not from the three outputs of the
  // function.
  EXPECT_EQ(space->componentCount(), 2);
  RgbColor rgb = space->toRgb(color({0.5, 1}));
  EXPECT_EQ(rgb.r, kHalf);
  EXPECT_EQ(rgb.g, kOne);
  EXPECT_EQ(rgb.b, kHalf);
  EXPECT_EQ(space->toGray(color({0.5, 1})), 52101);
  ColorValue def;
  // DeviceN's default color is full tint, kOne, in every component.
  space->defaultColor(&def);
  EXPECT_EQ(def.c[0], kOne);
  EXPECT_EQ(def.c[1], kOne);
  // Neither colorant is /None, so the space paints.
  EXPECT_FALSE(space->paintsNothing());
}

// Only a space whose colorants are all /None paints nothing; one real colorant among them, or a
// Separation named /Black, paints. The last case adds an attributes dictionary after the tint
// function, and every result must survive clone().
TEST(ColorSpaceTest, NoneColorantsPaintNothing) {
  TestObjects objs;
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  struct Case {
    std::string text;
    bool nothing;
  };
  const Case cases[] = {
      {"[/Separation /None /DeviceGray " + tint + "]", true},
      {"[/Separation /Black /DeviceGray " + tint + "]", false},
      {"[/DeviceN [/None /None] /DeviceGray " + tint + "]", true},
      {"[/DeviceN [/None /Cyan] /DeviceGray " + tint + " << >>]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto space = parseColorSpace(objs.parse(c.text));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->paintsNothing(), c.nothing);
    EXPECT_EQ(space->clone()->paintsNothing(), c.nothing);
  }
}

// CMYK's default is k = kOne. Lab's default puts L at 0 and a, b at 0 clamped into /Range: [10 20]
// gives 10 and [-30 -5] gives -5. Decode ranges are a low value and a width: L is 0 and 100, a is
// 10 and 20 − 10 = 10, b is -30 and −5 − (−30) = 25. Indexed spans 0 to the maximum sample passed
// in, 15 here, whatever its highest index of 3.
TEST(ColorSpaceTest, DefaultColorsAndDecodeRanges) {
  TestObjects objs;
  ColorValue c;
  parseColorSpace(objs.parse("/DeviceCMYK"))->defaultColor(&c);
  EXPECT_EQ(c.c[3], kOne);
  auto lab = parseColorSpace(objs.parse("[/Lab << /Range [10 20 -30 -5] >>]"));
  ASSERT_TRUE(lab);
  lab->defaultColor(&c);
  EXPECT_EQ(c.c[0], 0);
  EXPECT_EQ(c.c[1], 10 * kOne);
  EXPECT_EQ(c.c[2], -5 * kOne);
  double low[32], range[32];
  lab->defaultDecodeRanges(low, range, 255);
  EXPECT_EQ(low[0], 0);
  EXPECT_EQ(range[0], 100);
  EXPECT_EQ(low[1], 10);
  EXPECT_EQ(range[1], 10);
  EXPECT_EQ(low[2], -30);
  EXPECT_EQ(range[2], 25);
  auto indexed = parseColorSpace(objs.parse("[/Indexed /DeviceGray 3 <00112233>]"));
  indexed->defaultDecodeRanges(low, range, 15);
  EXPECT_EQ(low[0], 0);
  EXPECT_EQ(range[0], 15);
}

TEST(ImageColorMapTest, DecodeArraysAndTables) {
  TestObjects objs;
  {
    // Without a decode array, a 1-bit gray sample maps 0 to 0 and 1 to kOne.
    ImageColorMap map(1, nullptr, parseColorSpace(objs.parse("/DeviceGray")));
    ASSERT_TRUE(map.isValid());
    uint8_t s0 = 0, s1 = 1;
    EXPECT_EQ(map.pixelToGray(&s0), 0);
    EXPECT_EQ(map.pixelToGray(&s1), kOne);
  }
  {
    PdfObject decode = objs.parse("[1 0]");
    // Decode [1 0] swaps the ends, so sample 0 becomes full white.
    ImageColorMap map(1, &decode, parseColorSpace(objs.parse("/DeviceGray")));
    ASSERT_TRUE(map.isValid());
    uint8_t s0 = 0;
    EXPECT_EQ(map.pixelToGray(&s0), kOne);
  }
  // A decode array needs exactly two numbers per component; four numbers for one gray component, a
  // string element or a non-array all invalidate the map.
  for (const char* bad : {"[0 1 0 1]", "[0 (x)]", "42"}) {
    SCOPED_TRACE(bad);
    PdfObject decode = objs.parse(bad);
    ImageColorMap map(8, &decode, parseColorSpace(objs.parse("/DeviceGray")));
    EXPECT_FALSE(map.isValid());
  }
  {
    ImageColorMap map(8, nullptr, parseColorSpace(objs.parse("/DeviceRGB")));
    // 8-bit samples scale by 255, so 51 gives 51 / 255 = 0.2.
    uint8_t px[3] = {255, 0, 51};
    RgbColor rgb = map.pixelToRgb(px);
    EXPECT_EQ(rgb.r, kOne);
    EXPECT_EQ(rgb.g, 0);
    EXPECT_EQ(rgb.b, toFixed(0.2));
  }
}

TEST(ImageColorMapTest, IndexedAndSeparationTables) {
  TestObjects objs;
  // 2-bit samples over a 2-entry palette: samples 2 and 3 clamp to entry 1.
  ImageColorMap indexed(2, nullptr, parseColorSpace(objs.parse("[/Indexed /DeviceRGB 1 <FF0000 0000FF>]")));
  ASSERT_TRUE(indexed.isValid());
  // Samples 2 and 3 exceed the highest index 1 and clamp to entry 1, which is blue.
  for (uint8_t s : {1, 2, 3}) {
    RgbColor rgb = indexed.pixelToRgb(&s);
    EXPECT_EQ(rgb.b, kOne) << int(s);
  }
  uint8_t zero = 0;
  EXPECT_EQ(indexed.pixelToRgb(&zero).r, kOne);

  // The tint function runs from C0 1 to C1 0, so sample 255 (tint 1) gives gray 0 and sample 0
  // gives kOne.
  ImageColorMap separation(8, nullptr, parseColorSpace(objs.parse(
      "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]")));
  ASSERT_TRUE(separation.isValid());
  uint8_t full = 255;
  EXPECT_EQ(separation.pixelToGray(&full), 0);
  EXPECT_EQ(separation.pixelToGray(&zero), kOne);

  ImageColorMap lab(8, nullptr, parseColorSpace(objs.parse("[/Lab << /WhitePoint [1 1 1] >>]")));
  uint8_t labWhite[3] = {255, 128, 128};  // L = 100, a and b near 0
  // The tolerance of 700 lets a and b, decoded from sample 128, land near 0 without being exactly
  // 0.
  EXPECT_NEAR(lab.pixelToRgb(labWhite).g, kOne, 700);
  // 17 bits per component is refused.
  EXPECT_FALSE(ImageColorMap(17, nullptr, parseColorSpace(objs.parse("/DeviceGray"))).isValid());
  // 16-bit samples arrive as their top byte: 0x80 is half way.
  ImageColorMap deep(16, nullptr, parseColorSpace(objs.parse("/DeviceGray")));
  ASSERT_TRUE(deep.isValid());
  EXPECT_EQ(deep.bitsPerComponent(), 16);
  uint8_t half = 0x80;
  // 0x80 is 128 / 255 of full, about 32896, within 300 of kOne / 2.
  EXPECT_NEAR(deep.pixelToGray(&half), kOne / 2, 300);
}
