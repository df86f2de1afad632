#include "frontend/image/page_image_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/process_options.h"
#include "frontend/image/depth_reduction.h"
#include "frontend/image/gray_threshold.h"
#include "frontend/image/image_format.h"
#include "frontend/image/multipage_tiff.h"
#include "frontend/image/resample.h"
#include "frontend/image/trim.h"
#include "raster/raster_bitmap.h"
#include "util/message_capture.h"

namespace {

constexpr int kFaxXDpi = 204;
constexpr int kFaxNormalYDpi = 98;
constexpr int kFaxFineYDpi = 196;
constexpr int kMinJpegQuality = 10;
constexpr int kMaxJpegQuality = 100;

bool isFaxCode(int32_t compression) {
  return compression >= kFaxGroup3Normal && compression <= kFaxGroup4Fine;
}

int depthOfMode(RasterColorMode mode) {
  switch (mode) {
    case RasterColorMode::Mono1: return 1;
    case RasterColorMode::Mono8: return 8;
    default: return 24;
  }
}

// Fax shape: 1728 pixels wide, height scaled alike (truncated), 204 DPI
// across and 98 or 196 down, 1 bit.
bool shapeForFax(KitImage& image, int32_t compression, bool dither) {
  double scaled = static_cast<double>(image.height()) * kFaxWidth / image.width();
  // A page far wider than high would round to no rows at all.
  auto height = static_cast<int32_t>(std::clamp(scaled, 1.0, 2147483647.0));
  if (!resampleNearest(image, kFaxWidth, height)) return false;
  bool fine = compression == kFaxGroup3Fine || compression == kFaxGroup4Fine;
  image.setXDpi(kFaxXDpi);
  image.setYDpi(fine ? kFaxFineYDpi : kFaxNormalYDpi);
  return image.bitsPerPixel() == 1 || reduceBitDepth(image, 1, dither);
}

// Records why a page was not written (the first reason wins) and fails.
bool fail(std::string* failure, const char* why) {
  if (failure && failure->empty()) *failure = why;
  return false;
}

constexpr const char* kNotConverted = "the image could not be converted for this format";

bool writeTiffBranch(KitImage& image, const char* path, FILE* multipageFile,
                     MultipageTiff& multipageImage, int32_t bitsPerPixel, int32_t compression,
                     const ImageOutputSettings& settings, std::string* failure) {
  const bool dither = settings.dither != 0;
  if (isFaxCode(compression) && !shapeForFax(image, compression, dither)) {
    return fail(failure, "the image could not be resampled to the fax width");
  }
  if (settings.forceBlackWhiteTiff && image.bitsPerPixel() != 1 &&
      !reduceBitDepth(image, 1, dither)) {
    return fail(failure, kNotConverted);
  }
  if ((compression == 3 || compression == 4) && bitsPerPixel > 1 && image.bitsPerPixel() != 1) {
    int level = settings.threshold != 0 ? settings.threshold : optimalThreshold(image);
    if (level > 0 && !applyGrayThreshold(image, level)) return fail(failure, kNotConverted);
    if (image.bitsPerPixel() != 1 && !reduceBitDepth(image, 1, dither)) {
      return fail(failure, kNotConverted);
    }
  }
  if (settings.forceXDpi > 0 && settings.forceYDpi > 0) {
    image.setXDpi(settings.forceXDpi);
    image.setYDpi(settings.forceYDpi);
  }
  image.setTiffCompression(tiffCompressionTag(compression));
  if (multipageFile) {
    errno = 0;
    if (multipageImage.appendPage(multipageFile, image)) return true;
    return fail(failure, std::ferror(multipageFile) && errno ? std::strerror(errno)
                                                             : "the multipage TIFF page failed");
  }
  return saveImage(image, path, ImageFormat::Tiff, failure);
}

bool convertAndSave(KitImage& image, const char* path, FILE* multipageFile,
                    MultipageTiff& multipageImage, int32_t bitsPerPixel, int32_t compression,
                    int32_t jpegQuality, bool trim, const ImageOutputSettings& settings,
                    std::string* failure) {
  if (trim && !trimWhiteMargins(image)) return fail(failure, "the image could not be trimmed");
  std::optional<ImageFormat> format = imageFormatForPath(path);
  if (!format) return fail(failure, "no image format is written for this file extension");
  switch (*format) {
    case ImageFormat::Tiff:
      return writeTiffBranch(image, path, multipageFile, multipageImage, bitsPerPixel, compression,
                             settings, failure);
    case ImageFormat::Jpeg:
      if (jpegQuality >= kMinJpegQuality && jpegQuality <= kMaxJpegQuality) {
        image.setJpegQuality(jpegQuality);
      }
      break;
    case ImageFormat::Gif:
      if (image.bitsPerPixel() > 8 && !reduceBitDepth(image, 8, settings.dither != 0)) {
        return fail(failure, kNotConverted);
      }
      break;
    default: break;
  }
  return saveImage(image, path, *format, failure);
}

}  // namespace

ImageOutputSettings processImageOutputSettings() {
  ImageOutputSettings s;
  s.dither = gProcessOptions.dither;
  s.forceBlackWhiteTiff = gProcessOptions.forceBlackWhiteTiff;
  s.listFiles = gProcessOptions.listFiles;
  s.threshold = gProcessOptions.threshold;
  s.forceXDpi = gProcessOptions.forceXDpi;
  s.forceYDpi = gProcessOptions.forceYDpi;
  return s;
}

int tiffCompressionTag(int32_t compression) {
  switch (compression) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 32773: return compression;
    case kFaxGroup3Normal: case kFaxGroup3Fine: return 3;
    case kFaxGroup4Normal: case kFaxGroup4Fine: return 4;
    default: return 32773;
  }
}

bool writeKitPage(KitImage& image, int32_t pageNumber, const char* path, FILE* multipageFile,
                  MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi, int32_t bitsPerPixel,
                  int32_t compression, int32_t jpegQuality, bool trim,
                  const ImageOutputSettings& settings, std::string* failure) {
  if (!image.isValid() || !path) return fail(failure, "no page image");
  if (settings.forceXDpi > 0 && settings.forceYDpi > 0) {
    image.setXDpi(settings.forceXDpi);
    image.setYDpi(settings.forceYDpi);
  } else {
    image.setXDpi(xDpi);
    image.setYDpi(yDpi);
  }
  bool ok = convertAndSave(image, path, multipageFile, multipageImage, bitsPerPixel, compression,
                           jpegQuality, trim, settings, failure);
  if (settings.listFiles) {
    printMessage(stdout, "Page %d is: %s\n", pageNumber, path);
  }
  return ok;
}

bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim,
                    const ImageOutputSettings& settings, std::string* failure) {
  if (depthOfMode(bitmap.mode()) != bitsPerPixel) return fail(failure, "no page image");
  // Kept for the next page of this thread, whose image usually has the
  // same size and reuses the memory.
  thread_local KitImage image;
  if (!image.createFromRows(bitmap.data(), bitmap.width(), bitmap.height(), bitsPerPixel,
                            bitmap.rowSize())) {
    return fail(failure, "the page image could not be made (too large)");
  }
  if (bitmap.mode() == RasterColorMode::Rgb8) {
    // The kit keeps 24-bit pixels as blue, green, red.
    for (int32_t y = 0; y < image.height(); ++y) {
      uint8_t* p = image.row(y);
      for (int32_t x = 0; x < image.width(); ++x, p += 3) std::swap(p[0], p[2]);
    }
  }
  return writeKitPage(image, pageNumber, path, multipageFile, multipageImage, xDpi, yDpi,
                      bitsPerPixel, compression, jpegQuality, trim, settings, failure);
}

bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim) {
  return writePageImage(pageNumber, bitmap, path, multipageFile, multipageImage, xDpi, yDpi,
                        bitsPerPixel, compression, jpegQuality, trim, processImageOutputSettings());
}
