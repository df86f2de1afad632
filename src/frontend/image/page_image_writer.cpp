/*
 * Turns one rendered page into an image file or the next page of the multipage TIFF, in two
 * halves. pageImageOf copies the bitmap into a per-thread KitImage. preparePage sets the
 * resolution, and convertForFile trims, picks the format from the path and applies format-specific
 * conversions; with encodeAhead, preparePage also encodes the page in memory.
 * savePreparedPageImage later appends to the multipage writer or saves to the path, then prints
 * the list line. The first failure reason is kept in a string carried with the page and handed to
 * the caller at save time.
 */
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

// The four fax codes are consecutive, so one range test covers them.
bool isFaxCode(int32_t compression) {
  return compression >= kFaxGroup3Normal && compression <= kFaxGroup4Fine;
}

// Every mode other than the two mono ones counts as 24-bit.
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
  // A 2550 x 3300 page gives 3300 * 1728 / 2550 = 2236.2, so it becomes 1728 x 2236.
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
  // Keeping the first text stops a later, more generic reason from hiding the real one; with a
  // null failure this only returns false.
  if (failure && failure->empty()) *failure = why;
  return false;
}

constexpr const char* kNotConverted = "the image could not be converted for this format";

// The conversions the TIFF output asks for (fax shape, black and white,
// threshold for Group 3/4, forced DPI) and its compression.
bool convertForTiff(KitImage& image, int32_t bitsPerPixel, int32_t compression,
                    const ImageOutputSettings& settings, std::string* failure) {
  const bool dither = settings.dither != 0;
  // Fax shaping runs first, so the black-and-white and threshold steps below then see a 1-bit
  // image and skip.
  if (isFaxCode(compression) && !shapeForFax(image, compression, dither)) {
    return fail(failure, "the image could not be resampled to the fax width");
  }
  if (settings.forceBlackWhiteTiff && image.bitsPerPixel() != 1 &&
      !reduceBitDepth(image, 1, dither)) {
    return fail(failure, kNotConverted);
  }
  // Plain codes 3 and 4 ask for Group 3/4 coding, which needs 1 bit; fax codes were already
  // reduced by shapeForFax, so this catches only plain codes on an 8- or 24-bit run.
  if ((compression == 3 || compression == 4) && bitsPerPixel > 1 && image.bitsPerPixel() != 1) {
    // A threshold of 0 lets optimalThreshold choose the level; a level of 0 or less skips
    // thresholding and leaves the reduction below to make the page 1-bit.
    int level = settings.threshold != 0 ? settings.threshold : optimalThreshold(image);
    if (level > 0 && !applyGrayThreshold(image, level)) return fail(failure, kNotConverted);
    // When no threshold was applied, or the image is still above 1 bit after it, depth reduction
    // finishes the job.
    if (image.bitsPerPixel() != 1 && !reduceBitDepth(image, 1, dither)) {
      return fail(failure, kNotConverted);
    }
  }
  // Repeated here because shapeForFax overwrites the resolution set in preparePage; one forced
  // value alone is ignored.
  if (settings.forceXDpi > 0 && settings.forceYDpi > 0) {
    image.setXDpi(settings.forceXDpi);
    image.setYDpi(settings.forceYDpi);
  }
  // kFaxGroup4Fine becomes tag 4, and an unknown value such as 6 becomes 32773.
  image.setTiffCompression(tiffCompressionTag(compression));
  return true;
}

// Trims the image and converts it for the format the path asks for; the
// format, or none (failure says why).
std::optional<ImageFormat> convertForFile(KitImage& image, const char* path,
                                          int32_t bitsPerPixel, int32_t compression,
                                          int32_t jpegQuality, bool trim,
                                          const ImageOutputSettings& settings,
                                          std::string* failure) {
  // Trimming runs before the format is known, so a path with an unsupported extension is still
  // trimmed first.
  if (trim && !trimWhiteMargins(image)) {
    fail(failure, "the image could not be trimmed");
    return std::nullopt;
  }
  std::optional<ImageFormat> format = imageFormatForPath(path);
  if (!format) {
    fail(failure, "no image format is written for this file extension");
    return std::nullopt;
  }
  bool ok = true;
  switch (*format) {
    case ImageFormat::Tiff:
      ok = convertForTiff(image, bitsPerPixel, compression, settings, failure);
      break;
    case ImageFormat::Jpeg:
      // A quality outside 10..100 leaves the image's own setting, which createFromRows resets to
      // 90.
      if (jpegQuality >= kMinJpegQuality && jpegQuality <= kMaxJpegQuality) {
        image.setJpegQuality(jpegQuality);
      }
      break;
    case ImageFormat::Gif:
      // GIF holds at most 8 bits, so 24-bit pages are reduced to 8 with the same dither choice; 1-
      // and 8-bit pages pass as they are.
      if (image.bitsPerPixel() > 8 && !reduceBitDepth(image, 8, settings.dither != 0)) {
        ok = fail(failure, kNotConverted);
      }
      break;
    // Every other format takes the image without conversion.
    default: break;
  }
  if (!ok) return std::nullopt;
  return format;
}

// Steps of writePageImage up to the save: the page image (null when it
// could not be made, page.failure saying why) is given its resolution and
// converted; with encodeAhead, a page for a file of its own is encoded in
// memory too.
void preparePage(PreparedPageImage& page, KitImage* made, int32_t pageNumber, const char* path,
                 FILE* multipageFile, int32_t xDpi, int32_t yDpi, int32_t bitsPerPixel,
                 int32_t compression, int32_t jpegQuality, bool trim,
                 const ImageOutputSettings& settings, bool encodeAhead) {
  // These are filled before any check so the save step always has the page's number, path and
  // target.
  page.pageNumber = pageNumber;
  page.path = path ? path : "";
  page.multipageFile = multipageFile;
  page.listFiles = settings.listFiles;
  // A null image keeps page.image null; pageImageOf has already recorded why.
  if (!made) return;
  KitImage& image = *made;
  // An invalid image or null path also leaves page.image null, so the save step prints no list
  // line for it.
  if (!image.isValid() || !path) {
    fail(&page.failure, "no page image");
    return;
  }
  page.image = &image;
  if (settings.forceXDpi > 0 && settings.forceYDpi > 0) {
    image.setXDpi(settings.forceXDpi);
    image.setYDpi(settings.forceYDpi);
  } else {
    image.setXDpi(xDpi);
    image.setYDpi(yDpi);
  }
  page.format = convertForFile(image, path, bitsPerPixel, compression, jpegQuality, trim, settings,
                               &page.failure);
  // A TIFF bound for the multipage file is never encoded ahead, because its pages must be appended
  // in page order at save time.
  const bool toMultipage = page.format == ImageFormat::Tiff && multipageFile;
  if (encodeAhead && page.format && !toMultipage) {
    // The encoded bytes travel with the page and are passed to saveImage when the page is saved.
    page.encoded = encodeImage(image, *page.format);
    page.encodedAhead = true;
  }
}

// Makes the page image from the bitmap in this thread's kit image.
KitImage* pageImageOf(const RasterBitmap& bitmap, int32_t bitsPerPixel, std::string* failure) {
  // The bitmap's mode must give the run's depth; on a mismatch no image is made.
  if (depthOfMode(bitmap.mode()) != bitsPerPixel) {
    fail(failure, "no page image");
    return nullptr;
  }
  // Kept for the next page of this thread, whose image usually has the
  // same size and reuses the memory.
  thread_local KitImage image;
  // createFromRows accepts a negative stride for a bottom-up bitmap, so the bitmap's row size is
  // passed unchanged.
  if (!image.createFromRows(bitmap.data(), bitmap.width(), bitmap.height(), bitsPerPixel,
                            bitmap.rowSize())) {
    fail(failure, "the page image could not be made (too large)");
    return nullptr;
  }
  if (bitmap.mode() == RasterColorMode::Rgb8) {
    // The kit keeps 24-bit pixels as blue, green, red.
    for (int32_t y = 0; y < image.height(); ++y) {
      uint8_t* p = image.row(y);
      // Swapping bytes 0 and 2 of each pixel turns R, G, B into B, G, R in place; Bgr8 rows are
      // already in that order.
      for (int32_t x = 0; x < image.width(); ++x, p += 3) std::swap(p[0], p[2]);
    }
  }
  // The pointer refers to this thread's image and stays valid only until the thread makes its next
  // page.
  return &image;
}

}  // namespace

// The values are read at call time, so each call sees the options as they stand then.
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

// Explicit tag values pass through; 88888887 gives 3, and 6 gives 32773.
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
  // encodeAhead is off, so the caller's image is converted and saved at once rather than the
  // thread's kit image.
  PreparedPageImage page;
  preparePage(page, &image, pageNumber, path, multipageFile, xDpi, yDpi, bitsPerPixel, compression,
              jpegQuality, trim, settings, false);
  return savePreparedPageImage(page, multipageImage, failure);
}

bool preparePageImage(PreparedPageImage& page, int32_t pageNumber, const RasterBitmap& bitmap,
                      const char* path, FILE* multipageFile, int32_t xDpi, int32_t yDpi,
                      int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim,
                      const ImageOutputSettings& settings, bool encodeAhead) {
  // The reset clears any image, failure or encoded bytes left in a reused page by an earlier page.
  page = PreparedPageImage{};
  KitImage* image = pageImageOf(bitmap, bitsPerPixel, &page.failure);
  preparePage(page, image, pageNumber, path, multipageFile, xDpi, yDpi, bitsPerPixel, compression,
              jpegQuality, trim, settings, encodeAhead);
  // True only when a format was chosen; on failure the reason stays in page.failure for the save
  // step.
  return page.format.has_value();
}

bool savePreparedPageImage(PreparedPageImage& page, MultipageTiff& multipageImage,
                           std::string* failure) {
  // Nothing is printed for a page whose image could not be made.
  if (!page.image) return fail(failure, page.failure.c_str());
  bool ok = false;
  if (!page.format) {
    ok = fail(failure, page.failure.c_str());
  } else if (*page.format == ImageFormat::Tiff && page.multipageFile) {
    // errno is cleared so an earlier value is not taken for the cause; strerror's text is used
    // only when the stream has an error and errno is set.
    errno = 0;
    ok = multipageImage.appendPage(page.multipageFile, *page.image);
    if (!ok) {
      fail(failure, std::ferror(page.multipageFile) && errno ? std::strerror(errno)
                                                             : "the multipage TIFF page failed");
    }
  } else {
    // Without bytes encoded ahead, null is passed instead of the empty encoded buffer.
    ok = saveImage(*page.image, page.path.c_str(), *page.format, failure,
                   page.encodedAhead ? &page.encoded : nullptr);
  }
  // The line is printed whatever the outcome once an image exists, showing the path even when the
  // page went into the multipage file.
  if (page.listFiles) printMessage(stdout, "Page %d is: %s\n", page.pageNumber, page.path.c_str());
  return ok;
}

// Runs both halves back to back on this thread with encodeAhead off, so the page is saved before
// this thread prepares another.
bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim,
                    const ImageOutputSettings& settings, std::string* failure) {
  PreparedPageImage page;
  preparePageImage(page, pageNumber, bitmap, path, multipageFile, xDpi, yDpi, bitsPerPixel,
                   compression, jpegQuality, trim, settings, false);
  return savePreparedPageImage(page, multipageImage, failure);
}

bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim) {
  // Reads the process options anew on each call and asks for no failure text.
  return writePageImage(pageNumber, bitmap, path, multipageFile, multipageImage, xDpi, yDpi,
                        bitsPerPixel, compression, jpegQuality, trim, processImageOutputSettings());
}
