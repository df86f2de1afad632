/*
 * Converts raster bitmaps into packed 8-bit sample buffers and writes them as PNG through libpng
 * or as binary PNM through stdio. It also reads PNGs back into the same buffer form and compares a
 * bitmap with a stored golden image. toImage is the shared representation: writePng encodes its
 * rows, and compareWithGolden checks its bytes against readPng's decoding of the golden file.
 * Because of that, writing and reading must agree on channel order and on expanding 1-bit gray to
 * 0/255. On any mismatch the actual image is written out for inspection.
 */
#include "raster_test_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace raster_test {

namespace {

// Deleter for FilePtr, so every early return closes the stdio file; a null pointer, as fopen
// returns on failure, is skipped.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// Builds row-major pixels with the colour components of each pixel followed by its optional alpha
// byte. For example, a 2x1 bitmap with 3 components and alpha gives 8 bytes: R G B A R G B A.
// Colour comes through readPixel, so the component order is whatever readPixel delivers, not the
// storage order of the mode.
PngImage toImage(const RasterBitmap& bitmap) {
  PngImage img;
  img.width = bitmap.width();
  img.height = bitmap.height();
  const int colorChannels = rasterComponentCount(bitmap.mode());
  const bool alpha = bitmap.alpha() != nullptr;
  img.channels = colorChannels + (alpha ? 1 : 0);
  // The size_t cast happens before the multiplication, so width * height * channels is computed
  // without int overflow.
  img.pixels.resize(static_cast<size_t>(img.width) * img.height * img.channels);
  size_t k = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      RasterColor c;
      bitmap.readPixel(x, y, &c);
      for (int i = 0; i < colorChannels; ++i) img.pixels[k++] = static_cast<char>(c.c[i]);
      // Alpha lives in a separate plane with one byte per pixel, so it is indexed by x within row
      // y rather than through readPixel.
      if (alpha) img.pixels[k++] = static_cast<char>(bitmap.alphaRow(y)[x]);
    }
  }
  return img;
}

// Returns false when the file cannot be opened or when libpng reports an error; FilePtr closes the
// file on both paths.
bool writePng(const RasterBitmap& bitmap, const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng long-jumps back here on any later error, so the write structs are destroyed and the
  // caller gets false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  const PngImage img = toImage(bitmap);
  // Only a Mono1 bitmap without alpha is stored at bit depth 1. Every other combination uses 8-bit
  // samples, and the colour type follows the channel count: 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA.
  const bool mono1 = bitmap.mode() == RasterColorMode::Mono1;
  int colorType = PNG_COLOR_TYPE_GRAY;
  if (img.channels == 2) colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  if (img.channels == 3) colorType = PNG_COLOR_TYPE_RGB;
  if (img.channels == 4) colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  const bool packBits = mono1 && img.channels == 1;
  png_set_IHDR(png, info, img.width, img.height, packBits ? 1 : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 9 is zlib's maximum compression level.
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // The buffer is sized for 8-bit samples. A 1-bit row needs only (width+7)/8 of these bytes, and
  // the buffer is zero-filled before the bits are ORed in.
  std::vector<uint8_t> row(static_cast<size_t>(img.width) * img.channels);
  for (int y = 0; y < img.height; ++y) {
    // Row y of the packed buffer starts at y * width * channels.
    const uint8_t* src =
        reinterpret_cast<const uint8_t*>(img.pixels.data()) + static_cast<size_t>(y) * row.size();
    if (packBits) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < img.width; ++x) {
        // Packs nonzero samples MSB-first. For example, x=0 sets bit 0x80 of byte 0 and x=9 sets
        // bit 0x40 of byte 1, so any nonzero sample becomes a set (white) bit.
        if (src[x]) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    } else {
      std::copy(src, src + row.size(), row.begin());
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes P4 for Mono1, P5 for Mono8 and P6 for both RGB modes; alpha is never written. Success is
// judged only by the stream's error flag after everything has been written.
bool writePnm(const RasterBitmap& bitmap, const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  const int w = bitmap.width(), h = bitmap.height();
  switch (bitmap.mode()) {
    case RasterColorMode::Mono1:
      std::fprintf(f.get(), "P4\n%d %d\n", w, h);
      for (int y = 0; y < h; ++y) {
        // PBM: 1 is black, the inverse of Mono1.
        std::vector<uint8_t> row(bitmap.row(y), bitmap.row(y) + bitmap.bytesPerRow());
        // PBM stores black as 1, so each byte is inverted; this includes the bits in the last byte
        // beyond the width.
        for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
        std::fwrite(row.data(), 1, row.size(), f.get());
      }
      break;
    case RasterColorMode::Mono8:
      std::fprintf(f.get(), "P5\n%d %d\n255\n", w, h);
      // Only the first w bytes of each stored row are written, which drops any row padding.
      for (int y = 0; y < h; ++y) std::fwrite(bitmap.row(y), 1, w, f.get());
      break;
    case RasterColorMode::Rgb8:
    case RasterColorMode::Bgr8: {
      std::fprintf(f.get(), "P6\n%d %d\n255\n", w, h);
      std::vector<uint8_t> row(3 * static_cast<size_t>(w));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          RasterColor c;
          // Rgb8 and Bgr8 both go through readPixel, so both are written in readPixel's component
          // order.
          bitmap.readPixel(x, y, &c);
          row[3 * x] = c.c[0], row[3 * x + 1] = c.c[1], row[3 * x + 2] = c.c[2];
        }
        std::fwrite(row.data(), 1, row.size(), f.get());
      }
      break;
    }
  }
  return std::ferror(f.get()) == 0;
}

// Decodes a PNG into a PngImage: 16-bit samples are stripped to 8 bits and 1-bit gray is expanded
// to 0/255. Returns false if the file cannot be opened or libpng reports an error.
bool readPng(const std::string& path, PngImage* image) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  // The bit depth and colour type are read before png_read_update_info, so they describe the file
  // itself rather than the transformed output.
  const bool oneBit = bitDepth == 1 && colorType == PNG_COLOR_TYPE_GRAY;
  // The strip must be requested before png_read_update_info, so that the channel count and row
  // bytes reported afterwards describe 8-bit output.
  if (bitDepth == 16) png_set_strip_16(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  image->channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> row(rowBytes);
  // Clearing the pixels keeps a reused PngImage from carrying bytes over from an earlier read.
  image->pixels.clear();
  for (int y = 0; y < image->height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < image->width * image->channels; ++x) {
      // In 1-bit mode there is one channel, so x walks the pixels. For example, x=10 tests byte 1
      // with mask 0x80>>2 = 0x20, and a set bit yields 255.
      uint8_t v = oneBit ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
      image->pixels.push_back(static_cast<char>(v));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string compareWithGolden(const RasterBitmap& bitmap, const std::string& name) {
  const std::string golden = std::string(TAVREL_TEST_DATA_DIR) + "/raster/" + name + ".png";
  const char* regen = std::getenv("TAVREL_REGENERATE_GOLDENS");
  // Regeneration happens when the variable is set to anything other than an empty string or
  // exactly "0"; for example "1" or "yes" rewrites the golden, while "0" compares.
  if (regen && *regen && std::string(regen) != "0") {
    return writePng(bitmap, golden) ? std::string() : "cannot write " + golden;
  }
  // The comparison is made on decoded 8-bit samples, not on file bytes, so a golden that differs
  // only in compression still matches.
  const PngImage actual = toImage(bitmap);
  PngImage expected;
  std::string problem;
  if (!readPng(golden, &expected)) {
    problem = "missing golden " + golden + " (run with TAVREL_REGENERATE_GOLDENS=1)";
  } else if (expected.width != actual.width || expected.height != actual.height ||
             expected.channels != actual.channels) {
    problem = "size or channels differ from " + golden;
  } else if (expected.pixels != actual.pixels) {
    // Equal width, height and channels mean equal lengths, so this scan stops at the first
    // differing byte. For example, with 3 channels and width 10, i=35 gives pixel 11, which
    // reports x=1, y=1, channel 2.
    size_t i = 0;
    while (expected.pixels[i] == actual.pixels[i]) ++i;
    const size_t pixel = i / actual.channels;
    problem = "first difference at x=" + std::to_string(pixel % actual.width) +
              " y=" + std::to_string(pixel / actual.width) + " channel " +
              std::to_string(i % actual.channels) + ": expected " +
              std::to_string(static_cast<uint8_t>(expected.pixels[i])) + ", got " +
              std::to_string(static_cast<uint8_t>(actual.pixels[i]));
  }
  if (!problem.empty()) {
    // The actual image goes to the binary directory from the environment, or to /tmp. The write's
    // result is not checked, so the problem text is returned either way.
    const char* dir = std::getenv("TAVREL_BINARY_DIR");
    const std::string out = std::string(dir ? dir : "/tmp") + "/" + name + ".actual.png";
    writePng(bitmap, out);
    problem += " (actual image: " + out + ")";
  }
  return problem;
}

}  // namespace raster_test
