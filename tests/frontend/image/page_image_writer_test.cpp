// The output stage end to end: a RasterBitmap in, files on disk out, read
// back for their names, formats, sizes, depths, resolutions and tags.
#include "frontend/image/page_image_writer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "frontend/image/depth_reduction.h"
#include "frontend/image/multipage_tiff.h"
#include "image_test_support.h"
#include "raster/raster_bitmap.h"

namespace {

// Color modes other than Mono1 and Mono8, which here means Bgr8 and Rgb8, are treated as 24 bits.
int depthOf(RasterColorMode mode) {
  return mode == RasterColorMode::Mono1 ? 1 : (mode == RasterColorMode::Mono8 ? 8 : 24);
}

// Builds a filled bitmap, passing padding and topDown straight to the RasterBitmap constructor.
// topDown false gives the bottom-up layout whose negative rowSize
// BottomUpBitmapIsReadFromItsTopRow checks.
std::unique_ptr<RasterBitmap> page(int w, int h, RasterColorMode mode,
                                   const std::function<KitColor(int, int)>& color, int padding = 4,
                                   bool topDown = true) {
  auto bitmap = std::make_unique<RasterBitmap>(w, h, padding, mode, false, topDown);
  fillBitmap(*bitmap, color);
  return bitmap;
}

// Outside the red 4 x 4 corner, cells 5 pixels wide and 3 tall alternate between white and a color
// that varies with x and y, so swapped or shifted pixels show.
KitColor scene(int x, int y) {
  if (x < 4 && y < 4) return rgb(255, 0, 0);  // red corner tells RGB from BGR
  return ((x / 5 + y / 3) % 2) ? rgb(20 + x, 200, 90 + y) : kWhite;
}

// Calls the stage with the run's usual arguments; fields change per test.
struct Call {
  // Defaults: page 1, no shared multipage file, 150 x 150 DPI, compression code 32773 (which
  // tiffCompressionTag passes through unchanged), quality 100, no trimming and default settings.
  int pageNumber = 1;
  FILE* multipageFile = nullptr;
  MultipageTiff* multipage = nullptr;
  int xDpi = 150;
  int yDpi = 150;
  int compression = 32773;
  int quality = 100;
  bool trim = false;
  ImageOutputSettings settings;

  // Without a multipage object, each call uses a fresh local MultipageTiff, so no state carries
  // between writes. A negative bitsPerPixel takes the bitmap's own depth from depthOf; passing a
  // different depth is how a failing page is provoked.
  bool write(const RasterBitmap& bitmap, const std::string& path, int bitsPerPixel = -1) {
    MultipageTiff local;
    return writePageImage(pageNumber, bitmap, path.c_str(), multipageFile, multipage ? *multipage : local,
                          xDpi, yDpi, bitsPerPixel < 0 ? depthOf(bitmap.mode()) : bitsPerPixel,
                          compression, quality, trim, settings);
  }
};

TEST(PageImageWriterTest, EveryExtensionWritesItsFormatFromEveryColorMode) {
  const RasterColorMode modes[] = {RasterColorMode::Mono1, RasterColorMode::Mono8, RasterColorMode::Bgr8,
                                   RasterColorMode::Rgb8};
  // Mixed-case spellings (BMP, TIFF, Jpeg) check that the format is chosen whatever the case of
  // the extension.
  const char* extensions[] = {"png", "BMP", "tga", "pcx", "pnm", "tif", "TIFF", "gif", "jpg", "Jpeg"};
  ScratchFolder dir;
  for (RasterColorMode mode : modes) {
    auto bitmap = page(33, 17, mode, scene);
    KitImage expected = makeKitImage(33, 17, depthOf(mode), scene);
    for (const char* ext : extensions) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " ." << ext);
      std::string path = dir.at(std::string("page.") + ext);
      Call call;
      call.xDpi = 300;
      call.yDpi = 200;
      ASSERT_TRUE(call.write(*bitmap, path));
      DecodedImage file = readAny(path);
      ASSERT_TRUE(file.ok);
      ASSERT_EQ(file.width, 33);
      ASSERT_EQ(file.height, 17);
      std::string e = ext;
      bool lossy = e == "jpg" || e == "Jpeg";
      // JPEG is lossy and a 24-bit GIF is reduced to a palette, so only the other formats are
      // compared pixel for pixel.
      bool paletted = e == "gif" && depthOf(mode) == 24;
      if (!lossy && !paletted) {
        for (int y = 0; y < 17; ++y) {
          for (int x = 0; x < 33; ++x) ASSERT_EQ(file.at(x, y), expected.pixel(x, y)) << x << "," << y;
        }
      }
      // Stored resolution is checked only for these formats.
      if (lossy || e == "png" || e == "BMP" || e == "pcx" || e == "tif") {
        EXPECT_EQ(std::lround(file.xDpi), 300);
        EXPECT_EQ(std::lround(file.yDpi), 200);
      }
      // Pixel (1, 1) lies in the red corner: a high red with low green and blue rules out a
      // swapped channel order.
      KitColor corner = file.at(1, 1);
      if (depthOf(mode) == 24) {
        EXPECT_TRUE(corner.r > 200 && corner.g < 60 && corner.b < 60);
      }
      // Each file is removed after checking, so an empty folder at the end shows that no extra
      // files were written.
      std::remove(path.c_str());
    }
  }
  EXPECT_TRUE(dir.files().empty());
}

TEST(PageImageWriterTest, PngKeepsTheDepthOfTheRun) {
  struct Case {
    RasterColorMode mode;
    int bitsPerPixel;
    bool gray;
  };
  ScratchFolder dir;
  for (Case c : {Case{RasterColorMode::Mono1, 1, true}, Case{RasterColorMode::Mono8, 8, true},
                 Case{RasterColorMode::Bgr8, 24, false}}) {
    SCOPED_TRACE(c.bitsPerPixel);
    std::string path = dir.at("p.png");
    // 1-bit and 8-bit gray pages must stay gray at their own depth, and a 24-bit page must be
    // written as 24-bit color.
    ASSERT_TRUE(Call{}.write(*page(10, 10, c.mode, scene), path));
    DecodedImage file = readPng(path);
    EXPECT_EQ(file.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(file.gray, c.gray);
  }
}

TEST(PageImageWriterTest, BottomUpBitmapIsReadFromItsTopRow) {
  ScratchFolder dir;
  for (RasterColorMode mode : {RasterColorMode::Mono1, RasterColorMode::Mono8, RasterColorMode::Bgr8}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Padding 8 and topDown false give a bottom-up bitmap; the file must still start with the
    // scene's top row.
    auto bitmap = page(21, 9, mode, scene, 8, false);
    ASSERT_LT(bitmap->rowSize(), 0);
    std::string path = dir.at("up.png");
    ASSERT_TRUE(Call{}.write(*bitmap, path));
    DecodedImage file = readPng(path);
    KitImage expected = makeKitImage(21, 9, depthOf(mode), scene);
    ASSERT_TRUE(file.ok);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 21; ++x) ASSERT_EQ(file.at(x, y), expected.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(PageImageWriterTest, UnknownExtensionWritesNothingButIsListed) {
  ScratchFolder dir;
  auto bitmap = page(8, 8, RasterColorMode::Mono8, scene);
  Call call;
  call.pageNumber = 7;
  call.settings.listFiles = true;
  std::string xyz = dir.at("out0007.xyz"), none = dir.at("out0007");
  testing::internal::CaptureStdout();
  // An unknown extension and a path with no extension both return false and create no file, yet
  // listing still prints each path.
  EXPECT_FALSE(call.write(*bitmap, xyz));
  EXPECT_FALSE(call.write(*bitmap, none));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Page 7 is: " + xyz + "\nPage 7 is: " + none + "\n");
  EXPECT_TRUE(dir.files().empty());
}

TEST(PageImageWriterTest, ListsEachWrittenPageButNotAPageThatCouldNotBeMade) {
  ScratchFolder dir;
  auto bitmap = page(8, 8, RasterColorMode::Bgr8, scene);
  Call call;
  call.settings.listFiles = true;
  call.pageNumber = 3;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(call.write(*bitmap, dir.at("a.png")));
  // b.png is neither written nor listed because the 8-bit request fails. c.png is written with
  // listing off, so only a.png is printed.
  EXPECT_FALSE(call.write(*bitmap, dir.at("b.png"), 8));  // the bitmap is not 8-bit
  call.settings.listFiles = false;
  EXPECT_TRUE(call.write(*bitmap, dir.at("c.png")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Page 3 is: " + dir.at("a.png") + "\n");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.png", "c.png"}));
}

// Prepared ahead (several workers), a page whose image could not be made
// still names its page and file for the run's report, and saving it writes
// and lists nothing.
TEST(PageImageWriterTest, PreparedPageThatCouldNotBeMadeKeepsItsName) {
  ScratchFolder dir;
  auto bitmap = page(8, 8, RasterColorMode::Bgr8, scene);
  ImageOutputSettings settings;
  settings.listFiles = true;
  PreparedPageImage prepared;
  const std::string path = dir.at("b.png");
  // Asking for 8 bits from a 24-bit bitmap makes preparation fail, but the page number 4 and the
  // path are still recorded.
  EXPECT_FALSE(preparePageImage(prepared, 4, *bitmap, path.c_str(), nullptr, 150, 150, 8, 32773,
                                100, false, settings, true));
  EXPECT_EQ(prepared.pageNumber, 4);
  EXPECT_EQ(prepared.path, path);
  MultipageTiff multipage;
  std::string failure;
  testing::internal::CaptureStdout();
  // Saving the failed page writes nothing and prints nothing, even with listing on. The reason
  // comes back through the failure string.
  EXPECT_FALSE(savePreparedPageImage(prepared, multipage, &failure));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(failure, "no page image");
  EXPECT_TRUE(dir.files().empty());
}

TEST(PageImageWriterTest, ForcedDpiNeedsBothValues) {
  struct Case {
    int forceX, forceY;
    int wantX, wantY;
  };
  ScratchFolder dir;
  auto bitmap = page(20, 20, RasterColorMode::Mono1, scene);
  // A forced resolution applies only when both values are non-zero. With either left at 0, the
  // run's 300 x 150 is kept.
  for (Case c : {Case{200, 100, 200, 100}, Case{200, 0, 300, 150}, Case{0, 100, 300, 150}}) {
    for (const char* ext : {"png", "tif", "jpg", "pcx", "bmp"}) {
      SCOPED_TRACE(testing::Message() << c.forceX << "x" << c.forceY << " ." << ext);
      Call call;
      call.xDpi = 300;
      call.yDpi = 150;
      call.settings.forceXDpi = c.forceX;
      call.settings.forceYDpi = c.forceY;
      std::string path = dir.at(std::string("f.") + ext);
      ASSERT_TRUE(call.write(*bitmap, path));
      DecodedImage file = readAny(path);
      EXPECT_EQ(std::lround(file.xDpi), c.wantX);
      EXPECT_EQ(std::lround(file.yDpi), c.wantY);
    }
  }
}

TEST(PageImageWriterTest, JpegQualityOutsideTenToHundredFallsBackToNinety) {
  // First luminance quantiser at each quality (libjpeg's scaling of 16).
  struct Case {
    int quality;
    int dcQuant;
  };
  ScratchFolder dir;
  auto bitmap = page(16, 16, RasterColorMode::Bgr8, scene);
  // Qualities 5, 9, 101, 0 and -4 give the quantiser of quality 90: libjpeg scales by 200 - 2 * 90
  // = 20 percent, and (16 * 20 + 50) / 100 = 3. Quality 10 scales by 5000 / 10 = 500 percent,
  // giving 80. Quality 100 scales by 0, and the entry is raised to 1.
  for (Case c : {Case{5, 3}, Case{9, 3}, Case{10, 80}, Case{100, 1}, Case{101, 3}, Case{0, 3}, Case{-4, 3}}) {
    SCOPED_TRACE(c.quality);
    Call call;
    call.quality = c.quality;
    std::string path = dir.at("q.jpg");
    ASSERT_TRUE(call.write(*bitmap, path));
    DecodedJpeg file = readJpeg(path);
    EXPECT_EQ(file.lumaDcQuant, c.dcQuant);
    EXPECT_EQ(file.components, 3);
    // No forced baseline: quality 10 keeps its largest quantiser, 121 * 5.
    if (c.quality == 10) {
      EXPECT_EQ(file.lumaMaxQuant, 605);
    }
  }
  // A gray page is written with one component.
  std::string path = dir.at("g.jpg");
  ASSERT_TRUE(Call{}.write(*page(16, 16, RasterColorMode::Mono8, scene), path));
  EXPECT_EQ(readJpeg(path).components, 1);
}

TEST(PageImageWriterTest, CompressionCodesMapToTiffTags) {
  struct Case {
    int compression;
    int tag;
  };
  // Codes 1 to 5 and 7 pass through as tags. Codes 0, 6, 32809, 88884 and -1 fall back to 32773.
  // Codes 88888886 and 88888887 map to tag 3, and 88888888 and 88888889 to tag 4.
  const Case cases[] = {{1, 1},         {2, 2},         {3, 3},          {4, 4},
                        {5, 5},         {7, 7},         {32773, 32773},  {0, 32773},
                        {6, 32773},     {32809, 32773}, {88884, 32773},  {-1, 32773},
                        {88888886, 3},  {88888887, 3},  {88888888, 4},   {88888889, 4}};
  ScratchFolder dir;
  auto bitmap = page(40, 30, RasterColorMode::Mono1, scene);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    EXPECT_EQ(tiffCompressionTag(c.compression), c.tag);
    Call call;
    call.compression = c.compression;
    std::string path = dir.at("c.tif");
    ASSERT_TRUE(call.write(*bitmap, path));
    std::vector<TiffPage> pages = readTiff(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, c.tag);
    // Only tag 3 files carry the Group 3 options field, and its value there is 4.
    EXPECT_EQ(pages[0].hasGroup3Options, c.tag == 3);
    if (c.tag == 3) {
      EXPECT_EQ(pages[0].group3Options, 4u);
    }
  }
}

TEST(PageImageWriterTest, FaxCodesShapeThePage) {
  struct Case {
    int compression;
    RasterColorMode mode;
    int width, height;
    int wantHeight;  // height * 1728 / width, truncated
    int tag;
    int yDpi;
  };
  // Height becomes height * 1728 / width, truncated. For example, 3300 * 1728 / 2550 = 2236.2
  // gives 2236, 333 * 1728 / 1000 = 575.4 gives 575, and 1 * 1728 / 3000 = 0 is raised to 1. Codes
  // ending in 9 or 7 give 196 DPI vertically; those ending in 8 or 6 give 98.
  const Case cases[] = {
      // 300 DPI US Letter.
      {88888889, RasterColorMode::Mono1, 2550, 3300, 2236, 4, 196},
      {88888888, RasterColorMode::Mono8, 850, 1100, 2236, 4, 98},
      {88888887, RasterColorMode::Bgr8, 1000, 333, 575, 3, 196},
      {88888886, RasterColorMode::Mono1, 3000, 1, 1, 3, 98},  // never less than one row
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    // The page is a checker of 40-pixel squares: a square is black where x / 40 + y / 40 is odd.
    auto bitmap = page(c.width, c.height, c.mode, [](int x, int y) { return (x / 40 + y / 40) % 2 ? kBlack : kWhite; });
    Call call;
    call.compression = c.compression;
    std::string path = dir.at("fax.tif");
    ASSERT_TRUE(call.write(*bitmap, path));
    std::vector<TiffPage> pages = readTiff(path);
    ASSERT_EQ(pages.size(), 1u);
    const TiffPage& p = pages[0];
    // Every fax code gives a 1728-pixel-wide, 1-bit page at 204 DPI across, whatever the input
    // mode.
    EXPECT_EQ(p.image.width, 1728);
    EXPECT_EQ(p.image.height, c.wantHeight);
    EXPECT_EQ(p.bitsPerSample, 1);
    EXPECT_EQ(p.compression, c.tag);
    EXPECT_EQ(p.image.xDpi, 204);
    EXPECT_EQ(p.image.yDpi, c.yDpi);
    EXPECT_EQ(p.hasGroup3Options, c.tag == 3);
    // Nearest-neighbour: the checker's squares scale by 1728 / width.
    if (c.height > 1) {
      // Source column 60 lies in the second square (40..79), which is black on row 0 because 60 /
      // 40 + 0 is odd. Scaled to the 1728 width it lands at 1728 * 60 / width, while column 0
      // stays white.
      int x = 1728 * 60 / c.width;  // inside the second square of the top row
      EXPECT_EQ(p.image.at(x, 0), kBlack);
      EXPECT_EQ(p.image.at(0, 0), kWhite);
    }
  }
  // Forced DPI overrides the fax resolution.
  Call call;
  call.compression = 88888889;
  call.settings.forceXDpi = 200;
  call.settings.forceYDpi = 100;
  std::string path = dir.at("forced.tif");
  ASSERT_TRUE(call.write(*page(100, 100, RasterColorMode::Mono1, scene), path));
  auto pages = readTiff(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].image.width, 1728);
  EXPECT_EQ(pages[0].image.xDpi, 200);
  EXPECT_EQ(pages[0].image.yDpi, 100);
}

// The 1-bit pixels of the first page of a TIFF, as white flags.
std::vector<bool> whiteMap(const std::string& path) {
  std::vector<TiffPage> pages = readTiff(path);
  EXPECT_EQ(pages.size(), 1u);
  // Returns empty after the page-count expectation fails, so callers compare against an empty map
  // instead of reading a missing page.
  if (pages.empty()) return {};
  EXPECT_EQ(pages[0].bitsPerSample, 1);
  std::vector<bool> out;
  // The KitImage overload below walks rows top to bottom and left to right, so the two maps can be
  // compared element for element.
  for (const KitColor& c : pages[0].image.pixels) out.push_back(c == kWhite);
  return out;
}

std::vector<bool> whiteMap(const KitImage& image) {
  std::vector<bool> out;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y) == kWhite);
  }
  return out;
}

TEST(PageImageWriterTest, GroupThreeAndFourMakeBlackAndWhite) {
  ScratchFolder dir;
  // Gray page of two levels, 60 and 100: the automatic level falls between
  // them; the nearest black/white would make both black.
  auto grayTwoLevels = [](int x, int y) { return gray((x + y) % 3 ? 100 : 60); };
  // Writes the two-level page and asserts that a pixel is white exactly when it is a 100 pixel and
  // the chosen level lets 100 through.
  auto expectGray = [&](int threshold, bool hundredIsWhite, int compression, int dither = 1) {
    SCOPED_TRACE(testing::Message() << "threshold " << threshold << " compression " << compression);
    Call call;
    call.compression = compression;
    call.settings.threshold = threshold;
    call.settings.dither = dither;
    std::string path = dir.at("g.tif");
    ASSERT_TRUE(call.write(*page(24, 12, RasterColorMode::Mono8, grayTwoLevels), path));
    std::vector<bool> white = whiteMap(path);
    ASSERT_EQ(white.size(), 24u * 12u);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 24; ++x) {
        bool is100 = (x + y) % 3 != 0;
        ASSERT_EQ(white[y * 24 + x], is100 && hundredIsWhite) << x << "," << y;
      }
    }
  };
  expectGray(0, true, 4);     // automatic
  // Group 3 must split the two levels the same way Group 4 does.
  expectGray(0, true, 3);
  expectGray(128, false, 4);  // both levels at or below 128
  // 70 lies between the two levels, so only the 100 pixels turn white.
  expectGray(70, true, 4);
  expectGray(-5, false, 4, 0);  // no level: nearest black/white without dither
  // ...and with dither on, error diffusion: not all black.
  {
    Call call;
    call.compression = 4;
    call.settings.threshold = -5;
    std::string path = dir.at("d.tif");
    ASSERT_TRUE(call.write(*page(24, 12, RasterColorMode::Mono8, grayTwoLevels), path));
    std::vector<bool> white = whiteMap(path);
    // With the same negative threshold and dither left at its default, at least one pixel must
    // come out white, which nearest black and white alone never gives on this page.
    EXPECT_NE(std::count(white.begin(), white.end(), true), 0);
  }

  // A color page: the automatic level does not exist at 24 bits, so the
  // page is reduced with error diffusion (or to the nearest with -dither 0).
  auto colorScene = [](int x, int y) { return rgb(x * 9, 128, y * 20); };
  // The file is compared with reduceBitDepth to 1 bit on the same scene, with diffusion on for
  // dither 1 and off for dither 0.
  for (int dither : {1, 0}) {
    SCOPED_TRACE(dither);
    Call call;
    call.compression = 4;
    call.settings.dither = dither;
    std::string path = dir.at("c.tif");
    ASSERT_TRUE(call.write(*page(24, 12, RasterColorMode::Bgr8, colorScene), path));
    KitImage expected = makeKitImage(24, 12, 24, colorScene);
    ASSERT_TRUE(reduceBitDepth(expected, 1, dither != 0));
    EXPECT_EQ(whiteMap(path), whiteMap(expected));
  }
}

TEST(PageImageWriterTest, AllWhiteGrayPageStaysWhiteUnderGroupFour) {
  ScratchFolder dir;
  Call call;
  call.compression = 4;
  std::string path = dir.at("w.tif");
  ASSERT_TRUE(call.write(*page(30, 20, RasterColorMode::Mono8, [](int, int) { return kWhite; }), path));
  std::vector<bool> white = whiteMap(path);
  // All 600 pixels (30 x 20) must stay white: the automatic level must not turn a single-level
  // page black.
  EXPECT_EQ(std::count(white.begin(), white.end(), true), 600);
}

TEST(PageImageWriterTest, ForceBlackAndWhiteTiff) {
  ScratchFolder dir;
  // A gray ramp of 0, 12, ..., 228 across each row.
  auto bitmap = page(20, 20, RasterColorMode::Mono8, [](int x, int) { return gray(x * 12); });
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    Call call;
    call.compression = 5;
    call.settings.forceBlackWhiteTiff = force;
    std::string path = dir.at("bw.tif");
    ASSERT_TRUE(call.write(*bitmap, path));
    auto pages = readTiff(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, 5);
    // Forcing black and white stores 1 bit per sample, and the predictor tag reads 2 only on the
    // 8-bit page.
    EXPECT_EQ(pages[0].bitsPerSample, force ? 1 : 8);
    EXPECT_EQ(pages[0].predictor, force ? 1 : 2);
    // Other formats are not affected.
    std::string png = dir.at("bw.png");
    ASSERT_TRUE(call.write(*bitmap, png));
    // The PNG from the same call stays 8-bit whether or not the flag is set.
    EXPECT_EQ(readPng(png).bitsPerPixel, 8);
  }
}

TEST(PageImageWriterTest, CcittRunLengthOnAGrayPageStoresNearestBlackAndWhite) {
  ScratchFolder dir;
  Call call;
  call.compression = 2;
  std::string path = dir.at("rle.tif");
  ASSERT_TRUE(call.write(*page(20, 4, RasterColorMode::Mono8, [](int x, int) { return gray(x * 12); }), path));
  auto pages = readTiff(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].compression, 2);
  EXPECT_EQ(pages[0].bitsPerSample, 1);
  // Each pixel goes to the nearer of black and white, split at 128: x = 10 gives 120, black; x =
  // 11 gives 132, white.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(pages[0].image.at(x, 2), x * 12 >= 128 ? kWhite : kBlack);
}

TEST(PageImageWriterTest, TrimmingCropsMarginsAndKeepsBlankPages) {
  ScratchFolder dir;
  // The ink box covers x 10..49 and y 10..29, so a 40 x 20 crop is expected.
  auto framed = [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 30 ? rgb(0, 0, 128) : kWhite; };
  for (RasterColorMode mode : {RasterColorMode::Mono1, RasterColorMode::Mono8, RasterColorMode::Bgr8}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Call call;
    call.trim = true;
    std::string path = dir.at("t.png");
    ASSERT_TRUE(call.write(*page(60, 40, mode, framed), path));
    DecodedImage file = readPng(path);
    EXPECT_EQ(file.width, 40);
    EXPECT_EQ(file.height, 20);
    // A blank page keeps its full 60 x 40.
    ASSERT_TRUE(call.write(*page(60, 40, mode, [](int, int) { return kWhite; }), path));
    file = readPng(path);
    EXPECT_EQ(file.width, 60);
    EXPECT_EQ(file.height, 40);
  }
  // Trimming comes before fax shaping: the cropped box is what is widened.
  Call fax;
  fax.trim = true;
  fax.compression = 88888888;
  std::string path = dir.at("t.tif");
  ASSERT_TRUE(fax.write(*page(60, 40, RasterColorMode::Mono1, framed), path));
  auto pages = readTiff(path);
  ASSERT_EQ(pages.size(), 1u);
  // The 40 x 20 crop is widened to 1728, with its height scaled to 20 * 1728 / 40 = 864.
  EXPECT_EQ(pages[0].image.height, 20 * 1728 / 40);
  // Pixel (5, 5) comes from inside the box, whose dark color must read as black at 1 bit.
  EXPECT_EQ(pages[0].image.at(5, 5), kBlack);
}

TEST(PageImageWriterTest, GifOfAColorPageUsesTheStandardPalette) {
  ScratchFolder dir;
  auto reddish = [](int, int) { return rgb(25, 0, 0); };
  std::vector<KitColor> seen[2];
  for (int dither : {0, 1}) {
    Call call;
    call.settings.dither = dither;
    std::string path = dir.at("g.gif");
    ASSERT_TRUE(call.write(*page(16, 16, RasterColorMode::Bgr8, reddish), path));
    DecodedImage file = readGif(path);
    ASSERT_TRUE(file.ok);
    // A 24-bit page gets a 256-entry palette whether or not it is dithered.
    EXPECT_EQ(file.paletteSize, 256);
    for (const KitColor& c : file.pixels) {
      if (std::find(seen[dither].begin(), seen[dither].end(), c) == seen[dither].end()) seen[dither].push_back(c);
    }
  }
  EXPECT_EQ(seen[0], std::vector<KitColor>{gray(6)});  // nearest entry everywhere
  EXPECT_GT(seen[1].size(), 1u);                       // diffusion mixes entries
  // Gray and mono pages keep their own palettes.
  std::string path = dir.at("m.gif");
  ASSERT_TRUE(Call{}.write(*page(16, 16, RasterColorMode::Mono1, scene), path));
  EXPECT_EQ(readGif(path).paletteSize, 2);
  ASSERT_TRUE(Call{}.write(*page(16, 16, RasterColorMode::Mono8, scene), path));
  EXPECT_EQ(readGif(path).paletteSize, 256);
}

TEST(PageImageWriterTest, MultipageRunAppendsEveryPageToTheOpenFile) {
  ScratchFolder dir;
  std::string target = dir.at("out.tif");
  // One file is opened for the whole run and every TIFF page goes into it; each page's own .tif
  // path is listed but never created.
  FILE* file = std::fopen(target.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  MultipageTiff multipage;
  testing::internal::CaptureStdout();
  for (int p = 1; p <= 3; ++p) {
    Call call;
    call.pageNumber = p;
    call.multipageFile = file;
    call.multipage = &multipage;
    // Page 2 uses a fax code, so it is widened to 1728 but still stored with tag 4 like the
    // others.
    call.compression = p == 2 ? 88888889 : 4;
    call.settings.listFiles = true;
    char name[32];
    std::snprintf(name, sizeof name, "out%04d.tif", p);
    ASSERT_TRUE(call.write(*page(100 + p, 50, RasterColorMode::Mono8, scene), dir.at(name)));
    // A non-TIFF page of the same run goes to its own file.
    if (p == 3) {
      ASSERT_TRUE(call.write(*page(10, 10, RasterColorMode::Mono8, scene), dir.at("out0003.png")));
    }
  }
  std::string listed = testing::internal::GetCapturedStdout();
  // finish() completes the multipage file and runs while the FILE is still open, before fclose.
  ASSERT_TRUE(multipage.finish());
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(listed, "Page 1 is: " + dir.at("out0001.tif") + "\nPage 2 is: " + dir.at("out0002.tif") +
                        "\nPage 3 is: " + dir.at("out0003.tif") + "\nPage 3 is: " + dir.at("out0003.png") + "\n");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"out.tif", "out0003.png"}));
  std::vector<TiffPage> pages = readTiff(target);
  ASSERT_EQ(pages.size(), 3u);
  // Widths are 100 + p for pages 1 and 3, and 1728 for the fax-shaped page 2.
  const int widths[] = {101, 1728, 103};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].image.width, widths[i]);
    EXPECT_EQ(pages[i].compression, 4);
    EXPECT_EQ(pages[i].bitsPerSample, 1);
    // Each page carries its own number, the name "Page n" and the page subfile type.
    EXPECT_EQ(pages[i].pageNumber, i + 1);
    EXPECT_EQ(pages[i].pageName, "Page " + std::to_string(i + 1));
    EXPECT_EQ(pages[i].subfileType, static_cast<uint32_t>(FILETYPE_PAGE));
  }
  // Only page 2 gets the fax resolution of 196 DPI vertically.
  EXPECT_EQ(pages[1].image.yDpi, 196);
}

}  // namespace
