// The output image stage: turns one rendered page into its image file, or
// into the next page of the run's multipage TIFF.
//
// The conversion run calls writePageImage once per converted page:
//
//   MultipageTiff multipage;                       // before the first page
//   FILE* target = resourceStdioFile(multipageFile);  // "-multipage" and a .tif
//                                                  // name (opened "w+b"), else null
//   writePageImage(page, device.bitmap(), path, target, multipage,
//                  options.xResolution, options.yResolution, bitsPerPixel,
//                  options.compression, options.jpegQuality, options.trimImage);
//   ...
//   multipage.finish();                            // before closing target
//
// The process-wide settings ("-dither", "-forcebwtif", "-listfiles",
// "-threshold", "-forcexdpi", "-forceydpi") come from gProcessOptions unless
// given explicitly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frontend/image/image_format.h"
#include "frontend/image/kit_image.h"

class MultipageTiff;
class RasterBitmap;

// Internal TIFF compression codes for the fax-shaped output (1728 pixels
// wide, 204 DPI across): the command line maps "-compress 88880..88883" to
// these.
enum FaxCompressionCode : int32_t {
  kFaxGroup3Normal = 88888886,  // Group 3, 204 x 98 DPI
  kFaxGroup3Fine = 88888887,    // Group 3, 204 x 196 DPI
  kFaxGroup4Normal = 88888888,  // Group 4, 204 x 98 DPI
  kFaxGroup4Fine = 88888889,    // Group 4, 204 x 196 DPI
};
inline constexpr int32_t kFaxWidth = 1728;

// The process-wide option values the stage reads.
struct ImageOutputSettings {
  int32_t dither = 1;             // non-zero: error diffusion when reducing depth
  bool forceBlackWhiteTiff = false;
  bool listFiles = false;         // print "Page %d is: %s\n" after each page
  int32_t threshold = 0;          // black/white level for Group 3/4; 0 = automatic
  int32_t forceXDpi = 0;          // recorded DPI when both are > 0
  int32_t forceYDpi = 0;
};

// The values the command line stored in gProcessOptions.
ImageOutputSettings processImageOutputSettings();

// The TIFF Compression tag value for a "-compress" value (after the fax
// mapping): 1, 2, 3, 4, 5, 7 and 32773 as given, 3 or 4 for the fax codes,
// 32773 (PackBits) for anything else.
int tiffCompressionTag(int32_t compression);

// Writes one page. Arguments:
//   pageNumber     1-based, for the "-listfiles" line
//   bitmap         the rendered page; read only. Its mode must match
//                  bitsPerPixel (Mono1 = 1, Mono8 = 8, Bgr8 or Rgb8 = 24)
//   path           the page's output path; its extension picks the format
//                  (.tif .tiff .jpg .jpeg .gif .bmp .png .tga .pcx .pnm,
//                  any case); any other writes nothing
//   multipageFile  the run's open multipage TIFF file, or null. For a TIFF
//                  path with a file, the page is appended to it through
//                  multipageImage instead of being written to path
//   multipageImage the run's persistent multipage writer
//   xDpi, yDpi     resolution recorded in the file (unless forced)
//   bitsPerPixel   1, 8 or 24: the run's color mode
//   compression    "-compress" after the fax mapping (TIFF only)
//   jpegQuality    "-quality"; used when 10..100, else the default 90
//   trim           "-trimimage": crop white margins
// Returns true when the file (or the multipage page) was written. Nothing
// is printed except the "-listfiles" line, which appears whatever the
// outcome once the page image could be made. A failed conversion writes
// no file; a failed save removes what it had written (a regular file only).
// When false and failure is given, failure receives the reason (a short
// text without the path) for the caller to report.
bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim);
bool writePageImage(int32_t pageNumber, const RasterBitmap& bitmap, const char* path,
                    FILE* multipageFile, MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi,
                    int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim,
                    const ImageOutputSettings& settings, std::string* failure = nullptr);

// The stage's steps after the page image exists (resolution, trimming,
// format choice, conversions, save, "-listfiles"), on a KitImage made from
// the page. Used by writePageImage; the image is changed in place.
bool writeKitPage(KitImage& image, int32_t pageNumber, const char* path, FILE* multipageFile,
                  MultipageTiff& multipageImage, int32_t xDpi, int32_t yDpi, int32_t bitsPerPixel,
                  int32_t compression, int32_t jpegQuality, bool trim,
                  const ImageOutputSettings& settings, std::string* failure = nullptr);

// writePageImage in two halves, for pages rendered side by side: the first
// makes the page image (in this thread's kit image), converts it and, with
// encodeAhead, encodes a page for a file of its own in memory, all without
// touching the output; the second, in page order, saves the page (the
// multipage TIFF gets its pages only here) and prints the "-listfiles" line.
// Together they write the same bytes and report the same outcome as
// writePageImage. The prepared page refers to the kit image of the thread
// that prepared it and must be saved on that thread, before it prepares
// another.
struct PreparedPageImage {
  KitImage* image = nullptr;  // null: no page image was made
  int32_t pageNumber = 0;
  std::string path;
  FILE* multipageFile = nullptr;
  bool listFiles = false;
  std::optional<ImageFormat> format;  // none: converting failed
  std::string failure;                // why, when it failed
  bool encodedAhead = false;
  EncodedImage encoded;
};
// False when the page cannot be saved (the save then reports why).
bool preparePageImage(PreparedPageImage& page, int32_t pageNumber, const RasterBitmap& bitmap,
                      const char* path, FILE* multipageFile, int32_t xDpi, int32_t yDpi,
                      int32_t bitsPerPixel, int32_t compression, int32_t jpegQuality, bool trim,
                      const ImageOutputSettings& settings, bool encodeAhead);
bool savePreparedPageImage(PreparedPageImage& page, MultipageTiff& multipageImage,
                           std::string* failure = nullptr);
