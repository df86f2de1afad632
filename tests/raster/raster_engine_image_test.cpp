// RasterEngine image and image-mask drawing: the integer scaling scheme,
// quarter turns, mirroring, clipping, status codes and the row protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/raster_engine.h"

namespace {

// A gray image held in memory, served row by row; counts the rows asked.
struct GrayImage {
  int w, h;
  std::vector<uint8_t> pixels;
  int next = 0;
  int endAfter = -1;  // report "the rest repeats" after this many rows

  static bool row(void* data, uint8_t* colors, uint8_t*) {
    auto* img = static_cast<GrayImage*>(data);
    const int y = std::min(img->next, img->h - 1);
    std::memcpy(colors, &img->pixels[static_cast<size_t>(y) * img->w], static_cast<size_t>(img->w));
    ++img->next;
    return img->endAfter < 0 || img->next < img->endAfter;
  }
  static bool maskRow(void* data, uint8_t* out) {
    auto* img = static_cast<GrayImage*>(data);
    for (int x = 0; x < img->w; ++x) out[x] = img->pixels[static_cast<size_t>(img->next) * img->w + x] ? 1 : 0;
    ++img->next;
    return true;
  }
};

// Source pixel (x, y) = f(x, y).
template <typename F>
GrayImage makeImage(int w, int h, F f) {
  GrayImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(f(x, y));
  return img;
}

RasterPath trianglePath(double x0, double y0, double x1, double y1, double x2, double y2) {
  RasterPath p;
  p.beginSubpath(x0, y0);
  p.appendLine(x1, y1);
  p.appendLine(x2, y2);
  p.closeSubpath();
  return p;
}

int gray(const RasterBitmap& b, int x, int y) {
  RasterColor c;
  EXPECT_TRUE(b.readPixel(x, y, &c));
  return c[0];
}

TEST(RasterEngineImageTest, ShrinkingAveragesBlocksAndEnlargingRepeatsSamples) {
  // 100 x 100 samples, each 2 x 2 block holding 0, 255, 255, 255.
  GrayImage img = makeImage(100, 100, [](int x, int y) { return (x % 2 == 0 && y % 2 == 0) ? 0 : 255; });
  RasterBitmap small(50, 50, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&small, false);
  e.clearTo(RasterColor::gray(7), 255);
  // 0.5 + 49 is floored with the 0.01 margins to columns 0..49.
  const double shrink[6] = {49, 0, 0, 49, 0.5, 0.5};
  ASSERT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 100, 100, shrink), RasterStatus::Ok);
  EXPECT_EQ(img.next, 100);
  for (int y : {0, 17, 49})
    for (int x : {0, 30, 49}) EXPECT_EQ(gray(small, x, y), 191) << x << "," << y;  // (0 + 3 * 255) / 4

  // 100 x 100 into 300 x 300: sample (x, y) covers 3 x 3 pixels.
  GrayImage ramp = makeImage(100, 100, [](int x, int y) { return (x + 2 * y) % 256; });
  RasterBitmap big(300, 300, 1, RasterColorMode::Mono8, false);
  RasterEngine e2(&big, false);
  const double enlarge[6] = {299, 0, 0, 299, 0.5, 0.5};
  ASSERT_EQ(e2.drawImage(GrayImage::row, &ramp, RasterColorMode::Mono8, false, 100, 100, enlarge), RasterStatus::Ok);
  EXPECT_EQ(ramp.next, 100);
  for (int y : {0, 1, 2, 150, 299})
    for (int x : {0, 2, 3, 151, 299}) EXPECT_EQ(gray(big, x, y), (x / 3 + 2 * (y / 3)) % 256) << x << "," << y;
}

struct OrientationCase {
  const char* name;
  double m[6];
  // Expected gray at (x, y) of a 10 x 10 bitmap for a 2 x 2 image whose
  // samples are 0 (top-left), 80 (top-right), 160 (bottom-left), 240.
  struct Probe {
    int x, y, value;
  } probes[4];
};

TEST(RasterEngineImageTest, ImagesCoverThePixelsTheyTouch) {
  // A one-sample black image placed over x = start .. start + scale in a
  // white row: the first and last pixel painted. An edge on a pixel
  // boundary (within 0.01) adds no pixel beyond it.
  struct Case {
    const char* name;
    double start, scale;
    int first, last;
  } cases[] = {
      {"aligned", 2, 5, 2, 6},
      {"aligned, mirrored", 7, -5, 2, 6},
      {"fractional edges", 1.6, 3, 1, 4},
      {"fractional, mirrored", 4.6, -3, 1, 4},
      {"nearly aligned", 2.005, 4.99, 2, 6},
      {"thinner than a pixel", 3, 0.004, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrayImage img = makeImage(1, 1, [](int, int) { return 0; });
    RasterBitmap b(10, 3, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, false);
    e.clearTo(RasterColor::gray(255), 255);
    const double m[6] = {c.scale, 0, 0, 1, c.start, 1};
    ASSERT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 1, 1, m), RasterStatus::Ok);
    int first = -1, last = -1;
    for (int x = 0; x < 10; ++x) {
      if (gray(b, x, 1) != 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    // Rows: y = 1 .. 2 covers row 1 only.
    EXPECT_EQ(gray(b, c.first, 0), 255);
    EXPECT_EQ(gray(b, c.first, 2), 255);
  }
}

TEST(RasterEngineImageTest, MirroringAndQuarterTurns) {
  const OrientationCase cases[] = {
      {"upright", {10, 0, 0, 10, 0, 0}, {{2, 2, 0}, {7, 2, 80}, {2, 7, 160}, {7, 7, 240}}},
      {"mirrored left-right", {-10, 0, 0, 10, 10, 0}, {{7, 2, 0}, {2, 2, 80}, {7, 7, 160}, {2, 7, 240}}},
      {"upside down", {10, 0, 0, -10, 0, 10}, {{2, 7, 0}, {7, 7, 80}, {2, 2, 160}, {7, 2, 240}}},
      // Width along +y, height along -x: top row on the right, read downwards.
      {"quarter turn", {0, 10, -10, 0, 10, 0}, {{7, 2, 0}, {7, 7, 80}, {2, 2, 160}, {2, 7, 240}}},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.name);
    GrayImage img = makeImage(2, 2, [](int x, int y) { return 80 * x + 160 * y; });
    RasterBitmap b(10, 10, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, false);
    e.clearTo(RasterColor::gray(255), 255);
    ASSERT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 2, 2, c.m), RasterStatus::Ok);
    EXPECT_EQ(img.next, 2);
    for (const auto& p : c.probes) EXPECT_EQ(gray(b, p.x, p.y), p.value) << p.x << "," << p.y;
  }
}

TEST(RasterEngineImageTest, ShearMovesRowsSideways) {
  GrayImage img = makeImage(1, 1, [](int, int) { return 0; });
  RasterBitmap b(40, 20, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, false);
  e.clearTo(RasterColor::gray(255), 255);
  // A 10 x 10 square whose bottom edge is shifted 10 pixels right.
  const double m[6] = {10, 0, 10, 10, 5, 5};
  ASSERT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 1, 1, m), RasterStatus::Ok);
  EXPECT_EQ(gray(b, 7, 6), 0);
  EXPECT_EQ(gray(b, 7, 13), 255);  // the lower rows moved right
  EXPECT_EQ(gray(b, 22, 13), 0);
  EXPECT_EQ(gray(b, 22, 6), 255);
}

TEST(RasterEngineImageTest, StatusCodesAndRowsRead) {
  RasterBitmap gray8(10, 10, 1, RasterColorMode::Mono8, false);
  RasterBitmap rgb(10, 10, 1, RasterColorMode::Bgr8, false);
  const double fine[6] = {10, 0, 0, 10, 0, 0};
  const double singular[6] = {10, 10, 10, 10, 0, 0};
  const double outside[6] = {10, 0, 0, 10, 50, 50};
  struct Case {
    const char* name;
    RasterBitmap* bitmap;
    RasterColorMode sourceMode;
    const double* m;
    RasterStatus status;
    int rows;
  } cases[] = {
      {"fine", &gray8, RasterColorMode::Mono8, fine, RasterStatus::Ok, 4},
      {"singular matrix", &gray8, RasterColorMode::Mono8, singular, RasterStatus::SingularMatrix, 0},
      {"outside the clip", &gray8, RasterColorMode::Mono8, outside, RasterStatus::Ok, 0},
      {"rgb rows on a gray bitmap", &gray8, RasterColorMode::Rgb8, fine, RasterStatus::ModeMismatch, 0},
      {"gray rows on an rgb bitmap", &rgb, RasterColorMode::Mono8, fine, RasterStatus::Ok, 4},
      {"rgb rows on a bgr bitmap", &rgb, RasterColorMode::Rgb8, fine, RasterStatus::ModeMismatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrayImage img = makeImage(3, 4, [](int, int) { return 0; });
    RasterEngine e(c.bitmap, true);
    EXPECT_EQ(e.drawImage(GrayImage::row, &img, c.sourceMode, false, 3, 4, c.m), c.status);
    EXPECT_EQ(img.next, c.rows);
  }
  // A source that says its rows repeat is not asked again, and its last
  // row fills the rest.
  GrayImage img = makeImage(2, 1000, [](int, int y) { return y == 0 ? 40 : 200; });
  img.endAfter = 1;
  RasterEngine e(&gray8, false);
  EXPECT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 2, 1000, fine), RasterStatus::Ok);
  EXPECT_EQ(img.next, 1);
  EXPECT_EQ(gray(gray8, 5, 9), 40);
}

TEST(RasterEngineImageTest, MasksPaintTheFillColorAndGlyphModeRoundsEdges) {
  // One set sample over 3 pixels from x = 1.6.
  auto drawnWidth = [](bool glyphMode) {
    GrayImage mask = makeImage(1, 1, [](int, int) { return 1; });
    RasterBitmap b(10, 4, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, false);
    e.clearTo(RasterColor::gray(255), 255);
    e.setFillColor(RasterColor::gray(0));
    const double m[6] = {3, 0, 0, 2, 1.6, 1};
    EXPECT_EQ(e.fillImageMask(GrayImage::maskRow, &mask, 1, 1, m, glyphMode), RasterStatus::Ok);
    int n = 0;
    for (int x = 0; x < 10; ++x) n += gray(b, x, 2) == 0;
    return n;
  };
  EXPECT_EQ(drawnWidth(false), 4);  // every pixel touched: floor(1.61) .. ceil(4.59) - 1
  EXPECT_EQ(drawnWidth(true), 3);   // rounded: floor(2.1) .. floor(5.1) - 1

  // Partly set blocks give partial shape when shrinking.
  GrayImage mask = makeImage(4, 1, [](int x, int) { return x < 3; });
  RasterBitmap b(2, 1, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, false);
  e.clearTo(RasterColor::gray(255), 255);
  e.setFillColor(RasterColor::gray(0));
  const double m[6] = {2, 0, 0, 1, 0, 0};
  EXPECT_EQ(e.fillImageMask(GrayImage::maskRow, &mask, 4, 1, m, true), RasterStatus::Ok);
  EXPECT_EQ(gray(b, 0, 0), 0);
  EXPECT_NEAR(gray(b, 1, 0), 128, 2);
}

TEST(RasterEngineImageTest, AntialiasedClipGivesImagesSoftEdges) {
  GrayImage img = makeImage(1, 1, [](int, int) { return 0; });
  for (bool antialias : {true, false}) {
    SCOPED_TRACE(antialias);
    RasterBitmap b(20, 20, 1, RasterColorMode::Mono8, false);
    RasterEngine e(&b, antialias);
    e.clearTo(RasterColor::gray(255), 255);
    e.intersectClipWithPath(trianglePath(0, 0, 20, 0, 0, 20), false);
    img.next = 0;
    const double m[6] = {20, 0, 0, 20, 0, 0};
    ASSERT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 1, 1, m), RasterStatus::Ok);
    int partial = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) partial += gray(b, x, y) != 0 && gray(b, x, y) != 255;
    if (antialias) {
      EXPECT_GT(partial, 10);
    } else {
      EXPECT_EQ(partial, 0);
    }
    EXPECT_EQ(gray(b, 2, 2), 0);
    EXPECT_EQ(gray(b, 17, 17), 255);
  }
}

// A quarter-turned image is drawn pixel by pixel down the page, each pixel
// on a new row (or, when the clip keeps whole columns, a column at a time):
// its clip edges must come out as an upright image's do, under a clip path
// and under a clip rectangle alone, and its samples must land where they do
// without a clip.
TEST(RasterEngineImageTest, QuarterTurnedImagesClipLikeUprightOnes) {
  const double upright[6] = {40, 0, 0, 40, 0, 0};
  const double quarter[6] = {0, 40, -40, 0, 40, 0};
  auto draw = [](GrayImage& img, const double* m, bool antialias, int clip, bool mask = false) {
    auto b = std::make_unique<RasterBitmap>(40, 40, 1, RasterColorMode::Mono8, false);
    RasterEngine e(b.get(), antialias);
    e.clearTo(RasterColor::gray(255), 255);
    e.setFillColor(RasterColor::gray(0));
    if (clip == 1) e.intersectClipWithPath(trianglePath(1.3, 0.6, 38.2, 3.1, 4.7, 37.9), false);
    if (clip == 2) e.intersectClipWithRect(3.3, 2.6, 35.7, 36.2);
    img.next = 0;
    const RasterStatus status = mask ? e.fillImageMask(GrayImage::maskRow, &img, img.w, img.h, m, false)
                                     : e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, img.w, img.h, m);
    EXPECT_EQ(status, RasterStatus::Ok);
    std::vector<uint8_t> picture;
    for (int y = 0; y < 40; ++y) picture.insert(picture.end(), b->row(y), b->row(y) + 40);
    return picture;
  };
  GrayImage solid = makeImage(1, 1, [](int, int) { return 0; });
  GrayImage ramp = makeImage(5, 3, [](int x, int y) { return 30 * x + 70 * y; });
  for (const bool antialias : {true, false}) {
    for (const int clip : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (clip == 1 ? "clip path" : "clip rectangle")
                                      << (antialias ? ", anti-aliased" : ""));
      const std::vector<uint8_t> picture = draw(solid, upright, antialias, clip);
      EXPECT_EQ(draw(solid, quarter, antialias, clip), picture);
      GrayImage set = makeImage(1, 1, [](int, int) { return 1; });
      EXPECT_EQ(draw(set, quarter, antialias, clip, true), picture);  // a mask painting black
      const auto soft = std::count_if(picture.begin(), picture.end(), [](uint8_t v) { return v != 0 && v != 255; });
      EXPECT_EQ(soft > 20, antialias);
    }
    const std::vector<uint8_t> whole = draw(ramp, quarter, antialias, 0), clipped = draw(ramp, quarter, antialias, 2);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const size_t i = static_cast<size_t>(40 * y + x);
        if (x >= 4 && x <= 34 && y >= 3 && y <= 35) {
          EXPECT_EQ(clipped[i], whole[i]) << x << "," << y;
        } else if (x < 3 || x > 35 || y < 2 || y > 36) {
          EXPECT_EQ(clipped[i], 255) << x << "," << y;
        }
      }
    }
  }
}

TEST(RasterEngineImageTest, GrayRowsOnRgbBitmapsDrawAsEqualComponents) {
  // The same ramp as gray rows and as R = G = B rows, through each way of
  // writing: upright opaque, shrunk, mirrored, quarter-turned, sheared,
  // with alpha and under an anti-aliased clip path.
  struct Source {
    const GrayImage* img;
    bool rgb;
    int next = 0;
    static bool row(void* data, uint8_t* colors, uint8_t* alpha) {
      auto* s = static_cast<Source*>(data);
      const int w = s->img->w, y = std::min(s->next++, s->img->h - 1);
      for (int x = 0; x < w; ++x) {
        const uint8_t v = s->img->pixels[static_cast<size_t>(y) * w + x];
        if (s->rgb) {
          colors[3 * x] = colors[3 * x + 1] = colors[3 * x + 2] = v;
        } else {
          colors[x] = v;
        }
        if (alpha) alpha[x] = static_cast<uint8_t>(60 + 7 * x);
      }
      return true;
    }
  };
  const GrayImage ramp = makeImage(23, 17, [](int x, int y) { return (11 * x + 5 * y * y) % 256; });
  const double matrices[][6] = {
      {37, 0, 0, 29, 1.5, 2.25}, {9, 0, 0, 7, 3, 4},     {-37, 0, 0, 29, 39, 2},
      {0, 30, -36, 0, 38, 1},    {30, 6, 11, 25, 2, 3},
  };
  for (const RasterColorMode mode : {RasterColorMode::Rgb8, RasterColorMode::Bgr8}) {
    for (const auto& m : matrices) {
      for (const bool alpha : {false, true}) {
        for (const bool clipped : {false, true}) {
          SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", matrix " << m[0] << " "
                                          << m[1] << (alpha ? ", alpha" : "") << (clipped ? ", clipped" : ""));
          auto draw = [&](bool rgbRows) {
            auto b = std::make_unique<RasterBitmap>(41, 35, 1, mode, false);
            RasterEngine e(b.get(), true);
            e.clearTo(RasterColor::rgb(10, 200, 90), 255);
            if (clipped) e.intersectClipWithPath(trianglePath(1.3, 0.6, 40.2, 3.1, 4.7, 33.9), false);
            Source src{&ramp, rgbRows};
            const RasterColorMode sourceMode = rgbRows ? mode : RasterColorMode::Mono8;
            EXPECT_EQ(e.drawImage(Source::row, &src, sourceMode, alpha, ramp.w, ramp.h, m), RasterStatus::Ok);
            std::vector<uint8_t> bytes;
            for (int y = 0; y < b->height(); ++y)
              bytes.insert(bytes.end(), b->row(y), b->row(y) + rasterBytesPerRow(mode, b->width()));
            return bytes;
          };
          EXPECT_EQ(draw(false), draw(true));
        }
      }
    }
  }
}

TEST(RasterEngineImageTest, HugeImagesCostTheirVisibleArea) {
  // 1,000,000 x 1,000,000 samples of constant rows onto 100 x 100 pixels,
  // and a tiny image blown up far beyond the bitmap.
  struct Wide {
    static bool row(void*, uint8_t* colors, uint8_t*) {
      std::memset(colors, 90, 1000000);
      return false;
    }
  };
  RasterBitmap b(100, 100, 1, RasterColorMode::Mono8, false);
  RasterEngine e(&b, true);
  const double page[6] = {100, 0, 0, 100, 0, 0};
  EXPECT_EQ(e.drawImage(Wide::row, nullptr, RasterColorMode::Mono8, false, 1000000, 1000000, page), RasterStatus::Ok);
  EXPECT_EQ(gray(b, 50, 50), 90);
  GrayImage img = makeImage(2, 2, [](int x, int y) { return 100 * x + 50 * y; });
  const double huge[6] = {1e9, 0, 3e8, 1e9, -5e8, -5e8};
  EXPECT_EQ(e.drawImage(GrayImage::row, &img, RasterColorMode::Mono8, false, 2, 2, huge), RasterStatus::Ok);
}

}  // namespace
