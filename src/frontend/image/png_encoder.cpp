// PNG through libpng: gray (1 or 8 bits), palette (8 bits) or RGB, with the
// resolution in a pHYs chunk (pixels per metre). libpng reports errors by
// longjmp; nothing is printed.
#include <png.h>

#include <cmath>
#include <vector>

#include "frontend/image/image_encoders.h"

namespace {

// zlib's fastest match search (levels 1-3 share it); 3 gives the smallest
// files of the three at the same speed on rendered pages.
constexpr int kPngCompressionLevel = 3;

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

png_uint_32 pixelsPerMetre(int dpi) {
  return dpi > 0 ? static_cast<png_uint_32>(std::lround(dpi * 10000.0 / 254.0)) : 0;
}

// Everything touched after setjmp lives outside this frame, so a longjmp
// out of libpng leaves no object half destroyed.
struct PngJob {
  const KitImage* image;
  std::vector<png_color> palette;
};

bool writePng(png_structp png, png_infop info, PngJob& job, FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  const KitImage& image = *job.image;
  png_init_io(png, file);
  int colorType, depth;
  if (image.bitsPerPixel() == 24) {
    colorType = PNG_COLOR_TYPE_RGB;
    depth = 8;
  } else if (image.bitsPerPixel() == 1 || image.hasGrayPalette()) {
    colorType = PNG_COLOR_TYPE_GRAY;
    depth = image.bitsPerPixel();
  } else {
    colorType = PNG_COLOR_TYPE_PALETTE;
    depth = 8;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), depth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
  }
  // Rendered pages are mostly flat areas that deflate finds as long matches
  // without any row filter; libpng's default (adaptive choice among all five
  // filters at level 6) costs four times as much for files about 15% smaller.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_pHYs(png, info, pixelsPerMetre(image.xDpi()), pixelsPerMetre(image.yDpi()),
               PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  for (int32_t y = 0; y < image.height(); ++y) {
    // libpng does not change the row, but its interface takes it mutable.
    png_write_row(png, const_cast<png_bytep>(image.row(y)));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool encodePng(const KitImage& image, FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  PngJob job{&image, {}};
  for (const KitColor& c : image.palette()) job.palette.push_back(png_color{c.r, c.g, c.b});
  bool ok = writePng(png, info, job, file);
  png_destroy_write_struct(&png, &info);
  return ok && std::fflush(file) == 0;
}
