// JPEG (JFIF) through libjpeg: sequential, with the library's
// default settings and the image's quality; one gray component for 1-bit
// and gray images, three for color. The DPI goes into the JFIF density.
// libjpeg reports errors by longjmp; nothing is printed.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "frontend/image/image_encoders.h"
#include "frontend/image/row_conversion.h"

namespace {

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}
void jpegSilentMessage(j_common_ptr) {}

// Objects touched after setjmp live in the caller's frame (see encodeJpeg).
bool compress(jpeg_compress_struct& cinfo, JpegErrorManager& errors, const KitImage& image,
              FILE* file, std::vector<uint8_t>& row) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  const SampleLayout layout = sampleLayoutOf(image);
  const bool direct = image.bitsPerPixel() == 24;  // B, G, R bytes as stored
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  if (layout == SampleLayout::Gray) {
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
  } else {
    cinfo.input_components = 3;
    cinfo.in_color_space = direct ? JCS_EXT_BGR : JCS_RGB;
  }
  jpeg_set_defaults(&cinfo);
  // No forced baseline: low qualities keep quantisers above 255.
  jpeg_set_quality(&cinfo, std::clamp(image.jpegQuality(), 0, 100), FALSE);
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = static_cast<UINT16>(std::clamp(image.xDpi(), 1, 0xffff));
  cinfo.Y_density = static_cast<UINT16>(std::clamp(image.yDpi(), 1, 0xffff));
  jpeg_start_compress(&cinfo, TRUE);
  const bool copyRows = !(direct || (image.bitsPerPixel() == 8 && layout == SampleLayout::Gray));
  if (copyRows) row.resize(static_cast<size_t>(image.width()) * cinfo.input_components);
  for (int32_t y = 0; y < image.height(); ++y) {
    JSAMPROW p;
    if (!copyRows) {
      p = const_cast<JSAMPROW>(image.row(y));  // libjpeg only reads it
    } else {
      if (layout == SampleLayout::Gray) {
        rowToGray(image, y, row.data());
      } else {
        rowToRgb(image, y, row.data());
      }
      p = row.data();
    }
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

bool encodeJpeg(const KitImage& image, FILE* file) {
  if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) return false;
  jpeg_compress_struct cinfo{};
  JpegErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegErrorExit;
  errors.base.output_message = jpegSilentMessage;
  std::vector<uint8_t> row;
  bool ok = compress(cinfo, errors, image, file, row);
  jpeg_destroy_compress(&cinfo);
  return ok && std::fflush(file) == 0;
}
