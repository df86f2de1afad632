// KitImage storage, crop, nearest-neighbour resampling and trimming.
#include "frontend/image/kit_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "frontend/image/resample.h"
#include "frontend/image/trim.h"
#include "image_test_support.h"
#include "util/limits.h"

namespace {

// A distinct color per pixel, so any misplaced pixel shows.
KitColor pattern(int x, int y) { return rgb(x * 7 % 256, y * 13 % 256, (x + y) % 256); }
// Black and white checker of period 3 (not byte aligned).
KitColor checker(int x, int y) { return ((x / 3 + y) % 2) ? kWhite : kBlack; }

// Checks every pixel against the generator shifted by (dx, dy), so a cropped image can be compared
// with the function that drew the uncropped one. At 8 bits the expected color becomes the gray of
// its red channel. ASSERT_EQ inside a void helper returns from this helper only on the first
// mismatch, so the calling test records the failure and keeps running.
void expectPixels(const KitImage& image, int dx, int dy, KitColor (*f)(int, int), int bpp) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      KitColor want = f(x + dx, y + dy);
      if (bpp == 8) want = gray(want.r);
      ASSERT_EQ(image.pixel(x, y), want) << "x=" << x << " y=" << y;
    }
  }
}

TEST(KitImageTest, CreateCopiesRowsOfEveryDepthAndStride) {
  struct Case {
    int bpp;
    int64_t stride;  // 0: tight; negative: bottom-up store
  };
  // A stride of 0 means the tight row size. A stride of 8 at 1 bit leaves spare bytes after the 4
  // bytes that 29 pixels need. Negative strides store rows bottom-up, with a size larger than the
  // 29 or 87 bytes an 8- or 24-bit row needs.
  for (Case c : {Case{1, 0}, Case{1, 8}, Case{8, 0}, Case{8, -40}, Case{24, 0}, Case{24, -100}}) {
    SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " stride " << c.stride);
    const int w = 29, h = 5;
    KitImage tight = makeKitImage(w, h, c.bpp, c.bpp == 1 ? checker : pattern);
    int64_t tightBytes = static_cast<int64_t>(tight.rowBytes());
    int64_t stride = c.stride ? c.stride : tightBytes;
    // Lay the rows out with the stride, filling gaps with 0xA5 garbage.
    std::vector<uint8_t> store(static_cast<size_t>(std::llabs(stride)) * h, 0xa5);
    // For a negative stride row 0 sits in the last block, so row0 + y * stride walks backwards:
    // with h = 5 and stride -40, row 0 starts at byte 160 and row 4 at byte 0.
    uint8_t* row0 = stride > 0 ? store.data() : store.data() + (h - 1) * -stride;
    for (int y = 0; y < h; ++y) {
      std::memcpy(row0 + y * stride, tight.row(y), tight.rowBytes());
      // 29 one-bit pixels fill 5 bits of the last byte (29 = 3 * 8 + 5). Setting the low 3 bits
      // plants junk past the last pixel, which the check after creation expects to find cleared.
      if (c.bpp == 1) row0[y * stride + tight.rowBytes() - 1] |= 0x07;  // garbage pad bits
    }
    KitImage image;
    ASSERT_TRUE(image.createFromRows(row0, w, h, c.bpp, stride));
    // A fresh creation reports 96 DPI and JPEG quality 90.
    EXPECT_EQ(image.xDpi(), 96);
    EXPECT_EQ(image.jpegQuality(), 90);
    expectPixels(image, 0, 0, c.bpp == 1 ? checker : pattern, c.bpp);
    if (c.bpp == 1) {
      for (int y = 0; y < h; ++y) EXPECT_EQ(image.row(y)[image.rowBytes() - 1] & 0x07, 0);
      // A 1-bit image gets a two-entry palette, black first and white second.
      EXPECT_EQ(image.palette(), (std::vector<KitColor>{kBlack, kWhite}));
    }
  }
}

TEST(KitImageTest, CreatingOverAnImageStartsFromItsDefaults) {
  // Pages of one size reuse the image's memory; nothing else carries over.
  const int w = 29, h = 5;
  KitImage first = makeKitImage(w, h, 24, pattern);
  // The second image holds the transposed pattern, so any pixel kept from the first would fail the
  // comparison.
  KitImage second = makeKitImage(w, h, 24, [](int x, int y) { return pattern(y, x); });
  KitImage image;
  ASSERT_TRUE(image.createFromRows(first.row(0), w, h, 24, static_cast<int64_t>(first.rowBytes())));
  image.setXDpi(300);
  image.setJpegQuality(40);
  // Same size again: the 300 DPI and quality 40 set just above must not survive.
  ASSERT_TRUE(image.createFromRows(second.row(0), w, h, 24, static_cast<int64_t>(second.rowBytes())));
  EXPECT_EQ(image.xDpi(), 96);
  EXPECT_EQ(image.jpegQuality(), 90);
  expectPixels(image, 0, 0, [](int x, int y) { return pattern(y, x); }, 24);
  // Another size, then a refused shape: the image keeps the last good one.
  KitImage gray = makeKitImage(7, 3, 8, pattern);
  ASSERT_TRUE(image.createFromRows(gray.row(0), 7, 3, 8, static_cast<int64_t>(gray.rowBytes())));
  // A 4-byte stride is shorter than the 21 bytes a 7-pixel 24-bit row needs, so this call is
  // refused and the 7 x 3 gray content from the call before stays.
  EXPECT_FALSE(image.createFromRows(gray.row(0), 7, 3, 24, 4));
  EXPECT_EQ(image.width(), 7);
  expectPixels(image, 0, 0, pattern, 8);
}

// Refused in order: zero width, zero height, an unsupported 16-bit depth, a 4-byte stride under
// the 12 bytes of a 4-pixel 24-bit row, and null pixels. With every call refused the image never
// becomes valid.
TEST(KitImageTest, CreateRefusesBadShapes) {
  uint8_t pixels[64] = {};
  KitImage image;
  EXPECT_FALSE(image.createFromRows(pixels, 0, 4, 8, 4));
  EXPECT_FALSE(image.createFromRows(pixels, 4, 0, 8, 4));
  EXPECT_FALSE(image.createFromRows(pixels, 4, 4, 16, 8));
  EXPECT_FALSE(image.createFromRows(pixels, 4, 4, 24, 4));  // rows would overlap
  EXPECT_FALSE(image.createFromRows(nullptr, 4, 4, 8, 4));
  EXPECT_FALSE(image.isValid());
}

TEST(KitImageTest, SizeLimitIsEnforcedWithoutAllocating) {
  // The byte count, not the pixel count, is bounded.
  const int64_t limit = limits::kMaxOutputImageBytes;
  // At 8 bits a 65536-pixel row is 65536 bytes, so limit / 65536 rows is the most that fits and
  // one more row gives -1. The same shape at 24 bits triples the bytes and is refused. The largest
  // int dimensions must give -1 rather than overflow.
  EXPECT_EQ(KitImage::rowBytesFor(65536, static_cast<int32_t>(limit / 65536), 8), 65536);
  EXPECT_EQ(KitImage::rowBytesFor(65536, static_cast<int32_t>(limit / 65536) + 1, 8), -1);
  EXPECT_EQ(KitImage::rowBytesFor(65536, static_cast<int32_t>(limit / 65536), 24), -1);
  EXPECT_EQ(KitImage::rowBytesFor(0x7fffffff, 0x7fffffff, 24), -1);
  KitImage image = makeKitImage(4, 4, 24, pattern);
  // A 1728 x 2147483647 target fails the size check, and the source is left as it was.
  EXPECT_FALSE(resampleNearest(image, 1728, 0x7fffffff));
  EXPECT_EQ(image.width(), 4);  // unchanged
}

// Crop bounds are inclusive: (left, 2) to (30, 6) keeps 31 - left columns and 5 rows. At 1 bit,
// lefts 3 and 13 start mid-byte, while 0 and 8 start on a byte boundary.
TEST(KitImageTest, CropKeepsTheRectangleAtEveryDepth) {
  for (int bpp : {1, 8, 24}) {
    for (int left : {0, 3, 8, 13}) {
      SCOPED_TRACE(testing::Message() << "bpp " << bpp << " left " << left);
      auto f = bpp == 1 ? checker : pattern;
      KitImage image = makeKitImage(40, 9, bpp, f);
      ASSERT_TRUE(image.crop(left, 2, 30, 6));
      EXPECT_EQ(image.width(), 31 - left);
      EXPECT_EQ(image.height(), 5);
      expectPixels(image, left, 2, f, bpp);
    }
  }
  KitImage image = makeKitImage(10, 10, 8, pattern);
  // Two refusals: left beyond right, then right 10 past the last column 9. The image keeps its
  // width.
  EXPECT_FALSE(image.crop(5, 0, 4, 9));
  EXPECT_FALSE(image.crop(0, 0, 10, 9));
  EXPECT_EQ(image.width(), 10);
}

TEST(ResampleTest, PicksSourcePixelsCountingRowsFromTheBottom) {
  // 4 x 3 source to 3 x 2: columns floor(x * 4 / 3) = 0, 1, 2; rows counted
  // from the bottom floor(yb * 3 / 2) = 0, 1, i.e. the bottom and middle
  // rows (counting from the top would pick the top row instead).
  for (int bpp : {1, 8, 24}) {
    SCOPED_TRACE(bpp);
    auto f = bpp == 1 ? checker : pattern;
    KitImage image = makeKitImage(4, 3, bpp, f);
    // The DPI set here must carry through the resample unchanged.
    image.setXDpi(300);
    ASSERT_TRUE(resampleNearest(image, 3, 2));
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.bitsPerPixel(), bpp);
    EXPECT_EQ(image.xDpi(), 300);
    // Output top row y = 0 is yb = 1 counted from the bottom, which picks source row floor(1 * 3 /
    // 2) = 1 from the bottom, i.e. row 1 from the top. Output row y = 1 is yb = 0, which picks the
    // bottom row, i.e. row 2 from the top.
    const int rows[2] = {1, 2};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        KitColor want = f(x, rows[y]);
        if (bpp == 8) want = gray(want.r);
        EXPECT_EQ(image.pixel(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(ResampleTest, EnlargesByRepeatingPixels) {
  KitImage image = makeKitImage(2, 2, 24, pattern);
  ASSERT_TRUE(resampleNearest(image, 5, 4));
  // x: floor(x * 2 / 5) = 0 0 0 1 1; rows from the bottom floor(yb / 2).
  const int cols[5] = {0, 0, 0, 1, 1};
  // Output y = 0 is yb = 3, and floor(3 / 2) = 1 from the bottom of the 2-row source, i.e. top row
  // 0. Output y = 2 is yb = 1, which gives 0, the bottom row, i.e. row 1.
  const int rows[4] = {0, 0, 1, 1};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixel(x, y), pattern(cols[x], rows[y]));
  }
  // A zero target width is refused.
  EXPECT_FALSE(resampleNearest(image, 0, 4));
}

// A white page with a box of ink; `inkAt` decides which pixels are ink.
KitImage pageWithInk(int w, int h, int bpp, const std::function<bool(int, int)>& inkAt) {
  // Ink is black at 1 and 8 bits. Only at 24 bits is it a near-white one channel below 255, which
  // checks that trimming counts any non-white pixel as ink.
  return makeKitImage(w, h, bpp, [&](int x, int y) {
    if (!inkAt(x, y)) return kWhite;
    return bpp == 24 ? rgb(255, 255, 254) : kBlack;  // one channel off is not white
  });
}

TEST(TrimTest, CropsToTheInkBox) {
  struct Case {
    const char* name;
    int w, h;
    std::function<bool(int, int)> ink;
    int left, top, right, bottom;  // expected box
  };
  // Expected boxes are inclusive, e.g. ink in x 10..39 and y 10..29 gives 10, 10, 39, 29. At width
  // 21 and 1 bit, pixel 20 is the only pixel in the third byte of its row.
  const Case cases[] = {
      {"10-pixel margins", 50, 40, [](int x, int y) { return x >= 10 && x < 40 && y >= 10 && y < 30; },
       10, 10, 39, 29},
      {"scattered ink", 50, 40, [](int x, int y) { return (x == 12 && y == 30) || (x == 37 && y == 5); },
       12, 5, 37, 30},
      {"one ink row", 50, 40, [](int x, int y) { return y == 20 && x >= 5 && x < 9; }, 5, 20, 8, 20},
      {"one ink pixel", 50, 40, [](int x, int y) { return x == 33 && y == 7; }, 33, 7, 33, 7},
      {"ink in the pad byte", 21, 3, [](int x, int y) { return x == 20 && y == 1; }, 20, 1, 20, 1},
  };
  for (const Case& c : cases) {
    for (int bpp : {1, 8, 24}) {
      SCOPED_TRACE(testing::Message() << c.name << ", bpp " << bpp);
      KitImage image = pageWithInk(c.w, c.h, bpp, c.ink);
      ASSERT_TRUE(trimWhiteMargins(image));
      ASSERT_EQ(image.width(), c.right - c.left + 1);
      ASSERT_EQ(image.height(), c.bottom - c.top + 1);
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // Inside the box a pixel is white exactly where the generator, shifted back by the box
          // origin, puts no ink.
          EXPECT_EQ(image.pixel(x, y) == kWhite, !c.ink(x + c.left, y + c.top));
        }
      }
    }
  }
}

TEST(TrimTest, LeavesAllWhiteAndFullBleedPagesAlone) {
  for (int bpp : {1, 8, 24}) {
    SCOPED_TRACE(bpp);
    KitImage blank = pageWithInk(30, 20, bpp, [](int, int) { return false; });
    ASSERT_TRUE(trimWhiteMargins(blank));
    EXPECT_EQ(blank.width(), 30);
    EXPECT_EQ(blank.height(), 20);
    // Trimming a blank page succeeds without changing it, and findTrimBox flags its box as empty.
    EXPECT_TRUE(findTrimBox(blank).empty);
    // Ink in two opposite corners spans the whole page.
    KitImage corners = pageWithInk(30, 20, bpp, [](int x, int y) {
      return (x == 0 && y == 0) || (x == 29 && y == 19);
    });
    ASSERT_TRUE(trimWhiteMargins(corners));
    EXPECT_EQ(corners.width(), 30);
    EXPECT_EQ(corners.height(), 20);
  }
}

}  // namespace
