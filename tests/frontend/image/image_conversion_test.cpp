// Depth reduction (nearest color, error diffusion, the standard palette),
// the gray threshold and the automatic threshold.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>

#include "frontend/image/depth_reduction.h"
#include "frontend/image/gray_threshold.h"
#include "frontend/image/standard_palette.h"
#include "image_test_support.h"

namespace {

std::vector<KitColor> rowColors(const KitImage& image, int y) {
  std::vector<KitColor> out;
  for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
  return out;
}

using Row = std::vector<KitColor>;
constexpr KitColor W = kWhite;
constexpr KitColor B = kBlack;

TEST(StandardPaletteTest, HoldsCubeAndGrayRampAndSearchIsExact) {
  const auto& pal = standardPalette();
  ASSERT_EQ(pal.size(), 256u);
  EXPECT_EQ(pal[0], kBlack);
  EXPECT_EQ(pal[215], kWhite);
  for (size_t i = 0; i < pal.size(); ++i) {
    for (size_t j = i + 1; j < pal.size(); ++j) ASSERT_NE(pal[i], pal[j]) << i << " " << j;
  }
  // The fast search must agree with a plain scan (lower index on ties).
  auto scan = [&](int r, int g, int b) {
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      int dr = r - pal[i].r, dg = g - pal[i].g, db = b - pal[i].b;
      int d = dr * dr + dg * dg + db * db;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  };
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 5) ASSERT_EQ(nearestStandardIndex(r, g, b), scan(r, g, b)) << r << "," << g << "," << b;
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    int r = rng() % 256, g = rng() % 256, b = rng() % 256;
    ASSERT_EQ(nearestStandardIndex(r, g, b), scan(r, g, b)) << r << "," << g << "," << b;
  }
}

TEST(DepthReductionTest, NearestBlackOrWhiteWithoutDither) {
  // Gray splits at 128; color at r + g + b = 383 (squared-distance nearest).
  KitImage grays = makeKitImage(4, 1, 8, [](int x, int) { return gray(std::array{0, 127, 128, 255}[x]); });
  ASSERT_TRUE(reduceBitDepth(grays, 1, false));
  EXPECT_EQ(grays.bitsPerPixel(), 1);
  EXPECT_EQ(rowColors(grays, 0), (Row{B, B, W, W}));

  KitImage colors = makeKitImage(4, 1, 24, [](int x, int) {
    return std::array{rgb(255, 127, 0), rgb(255, 128, 0), rgb(0, 0, 255), rgb(200, 200, 0)}[x];
  });
  ASSERT_TRUE(reduceBitDepth(colors, 1, false));
  EXPECT_EQ(rowColors(colors, 0), (Row{B, W, B, W}));
}

TEST(DepthReductionTest, DiffusesErrorWithTheDocumentedWeightsBottomRowFirst) {
  struct Case {
    const char* name;
    int w, h, bpp;
    std::vector<std::vector<int>> grays;  // rows from the top (bpp 8)
    std::vector<Row> want;                // rows from the top
  };
  // Each pair pins one share: the receiving pixel sits one level below or
  // at 128 after the share, so any other weight or rounding flips it.
  const Case cases[] = {
      // 100 -> black, error 100; 7/16 of it is 43.
      {"7/16 along the row, reaching 128", 2, 1, 8, {{100, 85}}, {{B, W}}},
      {"7/16 along the row, reaching 127", 2, 1, 8, {{100, 84}}, {{B, B}}},
      // 200 -> white, error -55; 7/16 is -24 (truncated toward zero).
      {"negative share truncates toward zero", 2, 1, 8, {{200, 152}}, {{W, W}}},
      {"negative share, one lower", 2, 1, 8, {{200, 151}}, {{W, B}}},
      // The bottom row goes first; 4/16 of 100 is 25 for the pixel above.
      {"4/16 straight up, reaching 128", 1, 2, 8, {{103}, {100}}, {{W}, {B}}},
      {"4/16 straight up, reaching 127", 1, 2, 8, {{102}, {100}}, {{B}, {B}}},
      // 2/16 of 100 is 12 for the pixel up and to the left.
      {"2/16 up-left, reaching 128", 2, 2, 8, {{116, 255}, {255, 100}}, {{W, W}, {W, B}}},
      {"2/16 up-left, reaching 127", 2, 2, 8, {{115, 255}, {255, 100}}, {{B, W}, {W, B}}},
      // 1/16 of 100 is 6 for the pixel up and to the right (its left
      // neighbour ends at 255, so it passes on no error).
      {"1/16 up-right, reaching 128", 2, 2, 8, {{230, 122}, {100, 255}}, {{W, W}, {B, W}}},
      {"1/16 up-right, reaching 127", 2, 2, 8, {{230, 121}, {100, 255}}, {{W, B}, {B, W}}},
      // Shares are added to the stored values clamped to 0..255: 255 + 43
      // stays 255 and passes on no error, so the 127 after it stays black.
      {"clamped", 3, 1, 8, {{100, 255, 127}}, {{B, W, B}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitImage image = makeKitImage(c.w, c.h, c.bpp, [&](int x, int y) { return gray(c.grays[y][x]); });
    ASSERT_TRUE(reduceBitDepth(image, 1, true));
    for (int y = 0; y < c.h; ++y) EXPECT_EQ(rowColors(image, y), c.want[y]) << "row " << y;
  }
  // Each channel carries its own error: (200, 100, 50) -> black; the next
  // pixel (100, 100, 100) gets +87, +43, +21 and sums 451 -> white (300,
  // black, without).
  KitImage color = makeKitImage(2, 1, 24, [](int x, int) { return x == 0 ? rgb(200, 100, 50) : gray(100); });
  ASSERT_TRUE(reduceBitDepth(color, 1, true));
  EXPECT_EQ(rowColors(color, 0), (Row{B, W}));
}

TEST(DepthReductionTest, ColorToStandardPalette) {
  // (25, 0, 0) is nearest to ramp gray 6 (index 216); with dither the red
  // error builds up and some pixels take a reddish entry instead.
  const KitColor source = rgb(25, 0, 0);
  KitImage plain = makeKitImage(8, 8, 24, [&](int, int) { return source; });
  KitImage dithered = makeKitImage(8, 8, 24, [&](int, int) { return source; });
  ASSERT_TRUE(reduceBitDepth(plain, 8, false));
  ASSERT_TRUE(reduceBitDepth(dithered, 8, true));
  EXPECT_EQ(plain.bitsPerPixel(), 8);
  EXPECT_EQ(plain.palette(), standardPalette());
  double plainRed = 0, ditheredRed = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(plain.row(y)[x], 216);
      plainRed += plain.pixel(x, y).r;
      ditheredRed += dithered.pixel(x, y).r;
    }
  }
  EXPECT_NEAR(plainRed / 64, 6, 0.01);
  EXPECT_LT(std::abs(ditheredRed / 64 - 25), 6);  // closer to the source on average
}

TEST(DepthReductionTest, RefusesTargetsNotBelowTheDepth) {
  struct Case {
    int bpp, target;
  };
  for (Case c : {Case{1, 1}, Case{8, 8}, Case{8, 24}, Case{24, 24}, Case{24, 4}, Case{1, 8}}) {
    SCOPED_TRACE(testing::Message() << c.bpp << " -> " << c.target);
    KitImage image = makeKitImage(3, 3, c.bpp, [](int, int) { return gray(90); });
    EXPECT_FALSE(reduceBitDepth(image, c.target, true));
    EXPECT_EQ(image.bitsPerPixel(), c.bpp);
  }
}

TEST(GrayThresholdTest, WhiteAboveTheLevelModulo256) {
  struct Case {
    KitColor color;
    int bpp;
    int level;
    bool white;
  };
  const Case cases[] = {
      {gray(100), 8, 100, false},   {gray(101), 8, 100, true},
      {gray(101), 8, 356, true},    {gray(100), 8, 356, false},  // 356 mod 256 = 100
      {gray(1), 8, 256, true},      {gray(0), 8, 256, false},
      {gray(255), 8, 255, false},   // nothing is above 255
      {rgb(0, 170, 0), 24, 99, false},  // (601 * 170) / 1024 = 99
      {rgb(0, 170, 0), 24, 98, true},
      {rgb(255, 0, 0), 24, 75, true},   // 306 * 255 / 1024 = 76
      {rgb(255, 0, 0), 24, 76, false},
      {rgb(0, 0, 255), 24, 28, true},   // 117 * 255 / 1024 = 29
      {rgb(0, 0, 255), 24, 29, false},
      {kWhite, 1, 200, true},       {kBlack, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.color.r) << "," << int(c.color.g) << "," << int(c.color.b)
                                    << " level " << c.level);
    KitImage image = makeKitImage(9, 2, c.bpp, [&](int, int) { return c.color; });
    ASSERT_TRUE(applyGrayThreshold(image, c.level));
    EXPECT_EQ(image.bitsPerPixel(), 1);
    EXPECT_EQ(image.pixel(8, 1), c.white ? kWhite : kBlack);
  }
}

TEST(OptimalThresholdTest, SplitsTwoPopulations) {
  std::mt19937 rng(3);
  KitImage image = makeKitImage(64, 64, 8, [&](int x, int) {
    return gray(x < 40 ? 30 + static_cast<int>(rng() % 21) : 190 + static_cast<int>(rng() % 21));
  });
  int level = optimalThreshold(image);
  EXPECT_GE(level, 50);
  EXPECT_LT(level, 190);
  ASSERT_TRUE(applyGrayThreshold(image, level));
  for (int x = 0; x < 64; ++x) EXPECT_EQ(image.pixel(x, 10), x < 40 ? kBlack : kWhite);
}

TEST(OptimalThresholdTest, EdgeCases) {
  auto levelOf = [](std::function<KitColor(int, int)> f, int bpp = 8) {
    return optimalThreshold(makeKitImage(16, 16, bpp, f));
  };
  // Two neighbouring levels: every split lands on the darker one.
  EXPECT_EQ(levelOf([](int x, int) { return gray(x < 8 ? 100 : 101); }), 100);
  // Pure black and white text: any level between them.
  int bw = levelOf([](int x, int y) { return gray((x + y) % 5 ? 255 : 0); });
  EXPECT_GT(bw, 0);
  EXPECT_LT(bw, 255);
  // A single level has no split: 127 keeps it at its nearest black/white,
  // so an all-white page stays white.
  EXPECT_EQ(levelOf([](int, int) { return gray(255); }), 127);
  EXPECT_EQ(levelOf([](int, int) { return gray(40); }), 127);
  // Only 8-bit images.
  EXPECT_EQ(levelOf([](int, int) { return gray(40); }, 24), -1);
  EXPECT_EQ(levelOf([](int, int) { return kWhite; }, 1), -1);
}

}  // namespace
