/*
 * Checks the row layout, pixel reads and size limits of raster bitmaps. Each test builds bitmaps
 * in one colour mode, with row padding and top-down or bottom-up order. It then writes bytes
 * through row() or lowestAddress() and reads them back through readPixel.
 */
#include "raster/raster_bitmap.h"

#include <gtest/gtest.h>

#include "util/gmem.h"

namespace {

TEST(RasterBitmapTest, RowSizeFollowsModeAndPadding) {
  struct Case {
    RasterColorMode mode;
    int width;
    int padding;
    int bytesPerRow;
    int rowSize;
  };
  // Row bytes round up to the padding: Mono1 at width 9 needs 2 bytes, and Rgb8 at width 5 needs
  // 15, padded to 16 with padding 4; padding 0 leaves 12 as it is.
  const Case cases[] = {
      {RasterColorMode::Mono1, 9, 1, 2, 2},   {RasterColorMode::Mono1, 8, 4, 1, 4},
      {RasterColorMode::Mono8, 5, 1, 5, 5},   {RasterColorMode::Mono8, 5, 4, 5, 8},
      {RasterColorMode::Rgb8, 5, 4, 15, 16},  {RasterColorMode::Bgr8, 5, 1, 15, 15},
      {RasterColorMode::Rgb8, 4, 0, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SCOPED_TRACE(c.width);
    RasterBitmap top(c.width, 3, c.padding, c.mode, false, true);
    EXPECT_EQ(top.bytesPerRow(), c.bytesPerRow);
    EXPECT_EQ(top.rowSize(), c.rowSize);
    EXPECT_EQ(top.data(), top.lowestAddress());
    EXPECT_EQ(top.alpha(), nullptr);
    // With the fifth argument true an alpha plane is allocated at one byte per pixel, so
    // alphaRow(2) sits 2 * width bytes in.
    RasterBitmap bottom(c.width, 3, c.padding, c.mode, true, false);
    EXPECT_EQ(bottom.rowSize(), -c.rowSize);
    EXPECT_FALSE(bottom.isTopDown());
    // Bottom-up rows run backwards: with a height of 3, data() is the last row in memory, 2 rows
    // past the lowest address, and rowSize is negative.
    EXPECT_EQ(bottom.data(), bottom.lowestAddress() + 2 * c.rowSize);
    ASSERT_NE(bottom.alpha(), nullptr);
    EXPECT_EQ(bottom.alphaRow(2), bottom.alpha() + 2 * c.width);
  }
}

TEST(RasterBitmapTest, ReadPixelPerModeAndOrientation) {
  for (bool topDown : {true, false}) {
    SCOPED_TRACE(topDown);
    RasterBitmap mono1(10, 2, 1, RasterColorMode::Mono1, false, topDown);
    // Bits run most significant first, so byte 1 covers x 8 to 15 and 0x40 is x 9; a set bit reads
    // as 255.
    mono1.row(1)[1] = 0x40;  // pixel x = 9 of row 1
    RasterColor c = RasterColor::gray(7);
    ASSERT_TRUE(mono1.readPixel(9, 1, &c));
    EXPECT_EQ(c.c[0], 255);
    ASSERT_TRUE(mono1.readPixel(8, 1, &c));
    EXPECT_EQ(c.c[0], 0);

    RasterBitmap mono8(4, 3, 1, RasterColorMode::Mono8, false, topDown);
    mono8.row(2)[3] = 200;
    ASSERT_TRUE(mono8.readPixel(3, 2, &c));
    EXPECT_EQ(c.c[0], 200);

    RasterBitmap bgr(2, 2, 4, RasterColorMode::Bgr8, false, topDown);
    // At three bytes a pixel, x 1 starts at offset 3; Bgr8 stores blue first, so bytes 1, 2, 3
    // read back as rgb(3, 2, 1).
    uint8_t* p = bgr.row(0) + 3;
    p[0] = 1, p[1] = 2, p[2] = 3;
    ASSERT_TRUE(bgr.readPixel(1, 0, &c));
    EXPECT_EQ(c, RasterColor::rgb(3, 2, 1));

    RasterBitmap rgb(2, 2, 1, RasterColorMode::Rgb8, false, topDown);
    p = rgb.row(1);
    p[0] = 1, p[1] = 2, p[2] = 3;
    ASSERT_TRUE(rgb.readPixel(0, 1, &c));
    EXPECT_EQ(c, RasterColor::rgb(1, 2, 3));
  }
}

TEST(RasterBitmapTest, BottomUpRowZeroIsLastInMemory) {
  RasterBitmap b(3, 4, 1, RasterColorMode::Mono8, false, false);
  // Width 3 with padding 1 gives 3-byte rows, so offset 9 starts the fourth row in memory, which
  // is row 0 when bottom-up.
  b.lowestAddress()[3 * 3] = 99;  // last row in memory
  RasterColor c;
  ASSERT_TRUE(b.readPixel(0, 0, &c));
  EXPECT_EQ(c.c[0], 99);
}

TEST(RasterBitmapTest, OutsideReadsLeaveColorUntouched) {
  RasterBitmap b(3, 3, 1, RasterColorMode::Rgb8, false);
  const int points[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}};
  for (auto& pt : points) {
    RasterColor c = RasterColor::rgb(1, 2, 3);
    // A read outside the bitmap returns false and does not write to the colour.
    EXPECT_FALSE(b.readPixel(pt[0], pt[1], &c));
    EXPECT_EQ(c, RasterColor::rgb(1, 2, 3));
  }
}

TEST(RasterBitmapTest, ImpossibleSizesThrow) {
  // Sizes whose byte count overflows throw GMemException.
  EXPECT_THROW(RasterBitmap(100000, 100000, 1, RasterColorMode::Rgb8, false), GMemException);
  EXPECT_THROW(RasterBitmap(0x7fffffff, 1, 1, RasterColorMode::Rgb8, false), GMemException);
  // A zero width and a negative height are both raised to 1.
  RasterBitmap tiny(0, -5, 1, RasterColorMode::Mono8, true);
  EXPECT_EQ(tiny.width(), 1);
  EXPECT_EQ(tiny.height(), 1);
}

}  // namespace
