// Every encoder of the kit: files are decoded back (PNG, JPEG, GIF and TIFF
// with their libraries) and compared pixel for pixel, with the stored depth,
// palette and resolution; TIFF tags per compression; multipage TIFF.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frontend/image/depth_reduction.h"
#include "frontend/image/image_format.h"
#include "frontend/image/multipage_tiff.h"
#include "frontend/image/standard_palette.h"
#include "frontend/image/tiff_writer.h"
#include "image_test_support.h"

namespace {

// Long runs and single pixels, so run-length coders see both.
KitColor art(int x, int y) {
  // Every fourth row (y = 0, 4, 8) is two long runs, white for x below 20 and then one red; the
  // other rows change at every pixel, e.g. x = 1, y = 1 gives (48, 5, 29).
  if (y % 4 == 0) return x < 20 ? kWhite : rgb(200, 30, 60);
  return rgb((x * 37 + y * 11) % 256, (x * 5) % 256, (y * 29) % 256);
}
// Black where x * x + y is a multiple of 3: (0, 0) and (1, 2) are black, (1, 0) and (0, 1) are
// white.
KitColor bilevel(int x, int y) { return (x * x + y) % 3 ? kWhite : kBlack; }

// The source images by kind: 1 bit, 8-bit gray, 8-bit standard palette, 24.
enum class Kind { Bit, Gray, Palette, Color };
// Used only to label SCOPED_TRACE messages; the default branch covers Kind::Color.
const char* name(Kind k) {
  switch (k) {
    case Kind::Bit: return "1-bit";
    case Kind::Gray: return "gray";
    case Kind::Palette: return "palette";
    default: return "24-bit";
  }
}

// The palette kind starts from the 24-bit art and is reduced to the 256-entry standard palette
// without dither. The x and y resolutions differ so that a format which swapped or merged the axes
// fails the resolution checks.
KitImage source(Kind kind, int w = 37, int h = 11) {
  KitImage image;
  switch (kind) {
    case Kind::Bit: image = makeKitImage(w, h, 1, bilevel); break;
    case Kind::Gray: image = makeKitImage(w, h, 8, art); break;
    case Kind::Palette:
      image = makeKitImage(w, h, 24, art);
      reduceBitDepth(image, 8, false);
      break;
    case Kind::Color: image = makeKitImage(w, h, 24, art); break;
  }
  image.setXDpi(300);
  image.setYDpi(150);
  return image;
}

// Exact pixels, or for lossy files a mean absolute channel error up to
// meanTolerance.
void expectSamePixels(const DecodedImage& file, const KitImage& image, double meanTolerance = 0) {
  // ASSERT in a void helper returns from the helper only; the calling test goes on with its later
  // checks.
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.width, image.width());
  ASSERT_EQ(file.height, image.height());
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      KitColor a = file.at(x, y), b = image.pixel(x, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      // With zero tolerance the first differing pixel stops the comparison. Otherwise only the
      // mean counts: the sum is divided by 3 * width * height, so one channel off by 30 in a
      // 10-pixel image gives a mean of 1.
      if (meanTolerance == 0) {
        ASSERT_EQ(a, b) << "x=" << x << " y=" << y;
      }
    }
  }
  EXPECT_LE(sum / (3.0 * image.width() * image.height()), meanTolerance);
}

// The extension is matched without regard to case, and only after the last dot of the last path
// component: "a.b.png" is PNG, "dir.png/noext" has none, a trailing dot gives none, and .pbm is
// not accepted.
TEST(ImageFormatTest, ExtensionChoosesFormat) {
  struct Case {
    const char* path;
    std::optional<ImageFormat> format;
  };
  const Case cases[] = {
      {"out.tif", ImageFormat::Tiff},   {"dir/OUT0001.TIFF", ImageFormat::Tiff},
      {"a.JpG", ImageFormat::Jpeg},     {"a.jpeg", ImageFormat::Jpeg},
      {"a.gif", ImageFormat::Gif},      {"a.Bmp", ImageFormat::Bmp},
      {"a.b.png", ImageFormat::Png},    {"a.tga", ImageFormat::Tga},
      {"a.PCX", ImageFormat::Pcx},      {"a.pnm", ImageFormat::Pnm},
      {"a.xyz", std::nullopt},          {"a.pbm", std::nullopt},
      {"noext", std::nullopt},          {"dir.png/noext", std::nullopt},
      {"a.png.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(imageFormatForPath(c.path), c.format);
  }
}

// Each Expect is what the decoded file holds for that source kind. TGA stores 1-bit images as
// 8-bit gray, PNM stores the palette image as 24-bit, BMP and PCX store gray as a 256-entry
// palette, and GIF has no 24-bit case.
TEST(ImageEncodersTest, LosslessFormatsRoundTripEveryDepth) {
  struct Expect {
    int bitsPerPixel;
    bool gray;
    int paletteSize;
    bool dpi;  // the format records the resolution
  };
  struct Case {
    const char* ext;
    Kind kind;
    Expect want;
  };
  const Case cases[] = {
      {"bmp", Kind::Bit, {1, false, 2, true}},       {"bmp", Kind::Gray, {8, false, 256, true}},
      {"bmp", Kind::Palette, {8, false, 256, true}}, {"bmp", Kind::Color, {24, false, 0, true}},
      {"png", Kind::Bit, {1, true, 0, true}},        {"png", Kind::Gray, {8, true, 0, true}},
      {"png", Kind::Palette, {8, false, 256, true}}, {"png", Kind::Color, {24, false, 0, true}},
      {"gif", Kind::Bit, {1, false, 2, false}},      {"gif", Kind::Gray, {8, false, 256, false}},
      {"gif", Kind::Palette, {8, false, 256, false}},
      {"tga", Kind::Bit, {8, true, 0, false}},       {"tga", Kind::Gray, {8, true, 0, false}},
      {"tga", Kind::Palette, {8, false, 256, false}}, {"tga", Kind::Color, {24, false, 0, false}},
      {"pcx", Kind::Bit, {1, false, 2, true}},       {"pcx", Kind::Gray, {8, false, 256, true}},
      {"pcx", Kind::Palette, {8, false, 256, true}}, {"pcx", Kind::Color, {24, false, 0, true}},
      {"pnm", Kind::Bit, {1, true, 0, false}},       {"pnm", Kind::Gray, {8, true, 0, false}},
      {"pnm", Kind::Palette, {24, false, 0, false}}, {"pnm", Kind::Color, {24, false, 0, false}},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    // At 37 pixels, 1-bit rows end mid-byte; 64 fills whole bytes; 300 is longer than one
    // 128-pixel run-length packet.
    for (int width : {37, 64, 300}) {  // odd, byte-aligned, past a 128-pixel packet
      SCOPED_TRACE(testing::Message() << c.ext << " " << name(c.kind) << " width " << width);
      KitImage image = source(c.kind, width);
      std::string path = dir.at(std::string("img.") + c.ext);
      // The dereference relies on imageFormatForPath knowing every extension listed in the cases.
      ASSERT_TRUE(saveImage(image, path.c_str(), *imageFormatForPath(path.c_str())));
      DecodedImage file = readAny(path);
      expectSamePixels(file, image);
      EXPECT_EQ(file.bitsPerPixel, c.want.bitsPerPixel);
      EXPECT_EQ(file.gray, c.want.gray);
      EXPECT_EQ(file.paletteSize, c.want.paletteSize);
      // Example: 150 DPI is 5905.5 pixels per metre; stored as 5906, it reads back as about
      // 150.012 DPI, which lround turns into 150.
      if (c.want.dpi) {  // pixels per metre round to within 0.013 DPI
        EXPECT_EQ(std::lround(file.xDpi), 300);
        EXPECT_EQ(std::lround(file.yDpi), 150);
      }
    }
  }
}

TEST(ImageEncodersTest, JpegKeepsComponentsDensityAndQuality) {
  // libjpeg scales the base luminance table (DC entry 16) by (200 - 2q)%
  // for q >= 50 and (5000 / q)% below: q 90 -> 3, q 100 -> 1, q 50 -> 16,
  // q 25 -> 32.
  struct Case {
    Kind kind;
    int quality;
    int components;
    int dcQuant;
    double meanError;  // the test image is noisy on purpose
  };
  const Case cases[] = {
      {Kind::Bit, 90, 1, 3, 8},      {Kind::Gray, 100, 1, 1, 2},
      {Kind::Palette, 90, 3, 3, 30}, {Kind::Color, 50, 3, 16, 40},
      {Kind::Color, 25, 3, 32, 50},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << name(c.kind) << " q" << c.quality);
    KitImage image = source(c.kind);
    image.setJpegQuality(c.quality);
    std::string path = dir.at("img.jpg");
    ASSERT_TRUE(saveImage(image, path.c_str(), ImageFormat::Jpeg));
    DecodedJpeg file = readJpeg(path);
    EXPECT_EQ(file.components, c.components);
    // The DC quantizer read from the file shows that the quality set on the image reached the
    // encoder.
    EXPECT_EQ(file.lumaDcQuant, c.dcQuant);
    // JPEG density is compared exactly, with no rounding as for the per-metre formats above.
    EXPECT_EQ(file.image.xDpi, 300);
    EXPECT_EQ(file.image.yDpi, 150);
    expectSamePixels(file.image, image, c.meanError);
  }
  // A smooth image at high quality stays close.
  KitImage smooth = makeKitImage(64, 64, 24, [](int x, int y) { return rgb(x * 4, y * 4, 128); });
  // The gradient climbs 4 levels per pixel on red and green, so at quality 100 a mean channel
  // error above 1.5 fails.
  smooth.setJpegQuality(100);
  std::string path = dir.at("smooth.jpg");
  ASSERT_TRUE(saveImage(smooth, path.c_str(), ImageFormat::Jpeg));
  expectSamePixels(readJpeg(path).image, smooth, 1.5);
}

// Each refusal must leave no file behind: a GIF of a 24-bit image, a TGA wider than its 16-bit
// width field, a TIFF compression libtiff does not write, and a PNG in a missing folder.
TEST(ImageEncodersTest, RefusalsLeaveNoFile) {
  ScratchFolder dir;
  std::string gif = dir.at("color.gif");
  EXPECT_FALSE(saveImage(source(Kind::Color), gif.c_str(), ImageFormat::Gif));
  EXPECT_FALSE(std::filesystem::exists(gif));
  std::string tga = dir.at("wide.tga");
  // 65536 is one past the largest width, 65535, that a 16-bit field can hold.
  KitImage wide = makeKitImage(65536, 1, 8, [](int, int) { return kWhite; });
  EXPECT_FALSE(saveImage(wide, tga.c_str(), ImageFormat::Tga));
  EXPECT_FALSE(std::filesystem::exists(tga));
  std::string tif = dir.at("odd.tif");
  KitImage odd = source(Kind::Gray);
  odd.setTiffCompression(32809);  // ThunderScan: libtiff cannot write it
  EXPECT_FALSE(saveImage(odd, tif.c_str(), ImageFormat::Tiff));
  EXPECT_FALSE(std::filesystem::exists(tif));
  EXPECT_FALSE(saveImage(source(Kind::Gray), dir.at("missing/dir.png").c_str(), ImageFormat::Png));
  EXPECT_TRUE(dir.files().empty());
}

// Pages encoded ahead of their save (several workers) must give the very
// file a direct save writes, refusals included; the TIFF writer seeks and
// reads back what it wrote, so the in-memory stream must behave as a file.
TEST(ImageEncodersTest, EncodingAheadWritesTheSameFile) {
  // Reads the whole file as a string, so two files can be compared byte for byte.
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* ext;
    Kind kind;
    // A nonzero value is passed to setTiffCompression; 0 leaves the image's default.
    int tiffCompression;  // 0: the default
  };
  const Case cases[] = {
      {"bmp", Kind::Palette, 0}, {"gif", Kind::Bit, 0},  {"jpg", Kind::Color, 0},
      {"png", Kind::Gray, 0},    {"png", Kind::Color, 0}, {"tga", Kind::Color, 0},
      {"pcx", Kind::Color, 0},   {"pnm", Kind::Bit, 0},   {"tif", Kind::Color, 5},
      {"tif", Kind::Bit, 4},     {"tif", Kind::Gray, 7},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ext << " " << name(c.kind) << " " << c.tiffCompression);
    // At 300 pixels wide, rows are longer than one 128-pixel packet, as in the round-trip test.
    KitImage image = source(c.kind, 300);
    if (c.tiffCompression) image.setTiffCompression(c.tiffCompression);
    const std::string direct = dir.at(std::string("direct.") + c.ext);
    const std::string ahead = dir.at(std::string("ahead.") + c.ext);
    const ImageFormat format = *imageFormatForPath(direct.c_str());
    ASSERT_TRUE(saveImage(image, direct.c_str(), format));
    // Encoding without a path must give the exact bytes of the direct save, and saving from those
    // bytes must give the same file again.
    const EncodedImage encoded = encodeImage(image, format);
    ASSERT_TRUE(encoded.accepted);
    EXPECT_TRUE(encoded.bytes == bytesOf(direct));
    // The fourth argument, a string pointer, is null here; the fifth hands over the encoding made
    // ahead of the save.
    ASSERT_TRUE(saveImage(image, ahead.c_str(), format, nullptr, &encoded));
    EXPECT_TRUE(bytesOf(ahead) == bytesOf(direct));
  }
  // A refusal found ahead is reported at the save as without it, and the
  // file it created is gone.
  const KitImage color = source(Kind::Color);
  const std::string gif = dir.at("refused.gif");
  const EncodedImage refused = encodeImage(color, ImageFormat::Gif);
  EXPECT_FALSE(refused.accepted);
  // The two strings take what saveImage reports for the refused GIF; the report must be the same
  // whether or not an encoding is handed over.
  std::string direct, ahead;
  EXPECT_FALSE(saveImage(color, gif.c_str(), ImageFormat::Gif, &direct));
  EXPECT_FALSE(saveImage(color, gif.c_str(), ImageFormat::Gif, &ahead, &refused));
  EXPECT_EQ(ahead, direct);
  EXPECT_FALSE(std::filesystem::exists(gif));
}

// Standard TIFF compression codes: 1 none, 2 CCITT RLE, 3 Group 3, 4 Group 4, 5 LZW, 7 JPEG, 32773
// PackBits. Bi-level images are stored min-is-white except under JPEG, which stores 8-bit gray; a
// color image under Group 4 becomes 1-bit.
TEST(TiffWriterTest, TagsAndPixelsForEveryCompression) {
  struct Case {
    int compression;
    Kind kind;
    int photometric;
    int bitsPerSample;
    int samples;
    double meanError;  // JPEG is lossy; -1: a CCITT code stores the nearest black/white
  };
  const Case cases[] = {
      {1, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {1, Kind::Gray, PHOTOMETRIC_MINISBLACK, 8, 1, 0},
      {1, Kind::Palette, PHOTOMETRIC_PALETTE, 8, 1, 0},
      {1, Kind::Color, PHOTOMETRIC_RGB, 8, 3, 0},
      {2, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {3, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {4, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {4, Kind::Color, PHOTOMETRIC_MINISWHITE, 1, 1, -1},
      {5, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {5, Kind::Gray, PHOTOMETRIC_MINISBLACK, 8, 1, 0},
      {5, Kind::Palette, PHOTOMETRIC_PALETTE, 8, 1, 0},
      {5, Kind::Color, PHOTOMETRIC_RGB, 8, 3, 0},
      {7, Kind::Bit, PHOTOMETRIC_MINISBLACK, 8, 1, 8},
      {7, Kind::Gray, PHOTOMETRIC_MINISBLACK, 8, 1, 20},
      {7, Kind::Color, PHOTOMETRIC_YCBCR, 8, 3, 40},
      {32773, Kind::Bit, PHOTOMETRIC_MINISWHITE, 1, 1, 0},
      {32773, Kind::Color, PHOTOMETRIC_RGB, 8, 3, 0},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "compression " << c.compression << " " << name(c.kind));
    // 45 by 21, so 1-bit rows end mid-byte and the height is odd.
    KitImage image = source(c.kind, 45, 21);
    image.setTiffCompression(c.compression);
    std::string path = dir.at("img.tif");
    ASSERT_TRUE(saveImage(image, path.c_str(), ImageFormat::Tiff));
    std::vector<TiffPage> pages = readTiff(path);
    ASSERT_EQ(pages.size(), 1u);
    const TiffPage& p = pages[0];
    EXPECT_EQ(p.compression, c.compression);
    EXPECT_EQ(p.photometric, c.photometric);
    EXPECT_EQ(p.bitsPerSample, c.bitsPerSample);
    EXPECT_EQ(p.samplesPerPixel, c.samples);
    EXPECT_EQ(p.image.xDpi, 300);
    EXPECT_EQ(p.image.yDpi, 150);
    EXPECT_EQ(p.resolutionUnit, RESUNIT_INCH);
    // Only Group 3 files carry T4Options; the value 4 is its fill-bits flag.
    EXPECT_EQ(p.hasGroup3Options, c.compression == 3);
    if (c.compression == 3) {
      EXPECT_EQ(p.group3Options, 4u);
    }
    // Predictor 2 (horizontal differencing) is expected only for LZW at 8 bits per sample; 1-bit
    // LZW and the other compressions record 1.
    EXPECT_EQ(p.predictor, c.compression == 5 && c.bitsPerSample == 8 ? 2 : 1);
    // A single-file save writes no page number tag, unlike each page of a multipage file.
    EXPECT_FALSE(p.hasPageNumber);
    if (c.meanError >= 0) {
      expectSamePixels(p.image, image, c.meanError);
    } else {
      // A CCITT code keeps only black and white, split at r + g + b = 383: the art's red (200, 30,
      // 60) sums to 290 and reads back black, white sums to 765 and stays white.
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          KitColor s = image.pixel(x, y);
          ASSERT_EQ(p.image.at(x, y), s.r + s.g + s.b >= 383 ? kWhite : kBlack);
        }
      }
    }
  }
}

// The three pages differ in kind, size, compression and x resolution, so pages swapped or tags
// leaking between pages show up in the checks below.
TEST(MultipageTiffTest, AppendsNumberedPagesToTheOpenFile) {
  ScratchFolder dir;
  std::string path = dir.at("multi.tif");
  FILE* file = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  std::vector<KitImage> pages;
  pages.push_back(source(Kind::Bit, 40, 30));
  pages.push_back(source(Kind::Color, 17, 9));
  pages.push_back(source(Kind::Gray, 25, 50));
  const int compressions[] = {4, 5, 32773};
  {
    MultipageTiff multipage;
    for (int i = 0; i < 3; ++i) {
      pages[i].setTiffCompression(compressions[i]);
      pages[i].setXDpi(100 + i);
      // The open FILE is passed to each append; the writer is open from the first page on.
      ASSERT_TRUE(multipage.appendPage(file, pages[i]));
      EXPECT_TRUE(multipage.isOpen());
    }
    // A page libtiff cannot write takes no number.
    KitImage bad = source(Kind::Gray);
    // Compression 6, old-style JPEG, is one libtiff does not write; the refused page leaves the
    // count at 3.
    bad.setTiffCompression(6);
    EXPECT_FALSE(multipage.appendPage(file, bad));
    EXPECT_EQ(multipage.pagesWritten(), 3);
    EXPECT_TRUE(multipage.finish());
    EXPECT_FALSE(multipage.isOpen());
  }
  // The writer never closed the file: it is still usable.
  EXPECT_EQ(std::fseek(file, 0, SEEK_END), 0);
  EXPECT_GT(std::ftell(file), 0);
  ASSERT_EQ(std::fclose(file), 0);

  std::vector<TiffPage> read = readTiff(path);
  ASSERT_EQ(read.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].compression, compressions[i]);
    EXPECT_EQ(read[i].subfileType, static_cast<uint32_t>(FILETYPE_PAGE));
    EXPECT_TRUE(read[i].hasPageNumber);
    EXPECT_EQ(read[i].pageNumber, i + 1);
    // Each page records the count of pages so far as its total, not the final 3.
    EXPECT_EQ(read[i].pageTotal, i + 1);
    EXPECT_EQ(read[i].pageName, "Page " + std::to_string(i + 1));
    EXPECT_EQ(read[i].image.xDpi, 100 + i);
    expectSamePixels(read[i].image, pages[i]);
  }
}

// The inner block ends without finish, so the destructor must complete the file before fclose for
// readTiff to find one page.
TEST(MultipageTiffTest, DestructorFinishesAndEmptyRunWritesNothing) {
  ScratchFolder dir;
  std::string path = dir.at("one.tif");
  FILE* file = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  KitImage page = source(Kind::Bit);
  {
    MultipageTiff multipage;
    ASSERT_TRUE(multipage.appendPage(file, page));
  }
  std::fclose(file);
  ASSERT_EQ(readTiff(path).size(), 1u);

  // A writer that got no page finishes with success, and appending with a null file fails.
  MultipageTiff unused;
  EXPECT_TRUE(unused.finish());
  EXPECT_FALSE(unused.appendPage(nullptr, page));
}

}  // namespace
