/*
 * Writes a KitImage as one TIFF directory through libtiff, over a stdio FILE the caller already
 * has open. openTiffOnFile allocates a StdioHandle, which libtiff hands to every I/O callback and
 * which closeProc frees. writeTiffPage picks a storage form from the compression and depth, sets
 * the tags, converts each row into a scratch buffer and writes the directory. If a page fails
 * after its tags are set, abandonPage discards them, so the handle can still take another page or
 * be closed. encodeTiff is the single-page path: open, write one page, close, flush.
 */
#include "frontend/image/tiff_writer.h"

#include <sys/types.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/image/image_encoders.h"
#include "frontend/image/row_conversion.h"

namespace {

// ---- client-I/O adaptor over a stdio file (not owned) ----

enum class Direction { None, Reading, Writing };

// last holds the direction of the previous transfer, so switchDirection knows when a positioning
// call is needed.
struct StdioHandle {
  FILE* file;
  Direction last = Direction::None;
};

// C streams need a positioning call between a read and a write.
void switchDirection(StdioHandle* h, Direction next) {
  // A seek to the current position is enough to separate a read from a write. None means nothing
  // has been transferred since the start or since the last seek.
  if (h->last != Direction::None && h->last != next) fseeko(h->file, 0, SEEK_CUR);
  h->last = next;
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* h = static_cast<StdioHandle*>(handle);
  switchDirection(h, Direction::Reading);
  return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<size_t>(size), h->file));
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* h = static_cast<StdioHandle*>(handle);
  switchDirection(h, Direction::Writing);
  return static_cast<tmsize_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), h->file));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  auto* h = static_cast<StdioHandle*>(handle);
  // An explicit seek already counts as the positioning call, so the next transfer needs none.
  h->last = Direction::None;
  // libtiff reads -1 as failure. On success it gets the new absolute offset.
  if (fseeko(h->file, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(h->file));
}

int closeProc(thandle_t handle) {
  auto* h = static_cast<StdioHandle*>(handle);
  // The file is flushed but never closed, because the caller owns it. The handle that
  // openTiffOnFile allocated is freed here.
  int rc = std::fflush(h->file) == 0 ? 0 : -1;
  delete h;
  return rc;
}

toff_t sizeProc(thandle_t handle) {
  auto* h = static_cast<StdioHandle*>(handle);
  off_t here = ftello(h->file);
  // Measures the size by seeking to the end and then returns to the earlier position.
  fseeko(h->file, 0, SEEK_END);
  off_t size = ftello(h->file);
  fseeko(h->file, here, SEEK_SET);
  h->last = Direction::None;
  return static_cast<toff_t>(size);
}

// Always declines mapping, so libtiff falls back to the read and seek callbacks.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Returns without printing anything, which silences both errors and warnings.
int silentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// ---- page writing ----

bool isCcitt(int compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4;
}

enum class Storage { Bilevel, Gray, Palette, Rgb };

// Compressions libtiff can write (it also knows decode-only ones such as
// old-style JPEG and ThunderScan).
bool isWritable(int compression) {
  switch (compression) {
    case COMPRESSION_NONE: case COMPRESSION_CCITTRLE: case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: case COMPRESSION_LZW: case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_PACKBITS:
      // A listed codec also has to be compiled into libtiff. For example, JPEG is rejected when
      // libtiff was built without it.
      return TIFFIsCODECConfigured(static_cast<uint16_t>(compression)) != 0;
    default:
      return false;
  }
}

// Drops the tags set for a page that failed, so that neither the next page
// nor closing the file writes them as a directory.
bool abandonPage(TIFF* tif) {
  // Frees the tags of the current directory and starts an empty one. Returning false lets callers
  // write return abandonPage(tif).
  TIFFFreeDirectory(tif);
  TIFFCreateDirectory(tif);
  return false;
}

}  // namespace

TIFF* openTiffOnFile(FILE* file, const char* mode) {
  if (!file) return nullptr;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  // The handlers are attached before the open, so messages raised while opening are silenced too.
  TIFFOpenOptionsSetErrorHandlerExtR(options, silentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, silentHandler, nullptr);
  auto* handle = new StdioHandle{file};
  TIFF* tif = TIFFClientOpenExt("tavrel", mode, handle, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options);
  TIFFOpenOptionsFree(options);
  // On a failed open closeProc never runs, so the handle is freed here instead.
  if (!tif) delete handle;  // libtiff did not take it
  return tif;
}

bool writeTiffPage(TIFF* tif, const KitImage& image, const TiffPageLabel* label) {
  if (!tif || !image.isValid()) return false;
  const int compression = image.tiffCompression();
  if (!isWritable(compression)) return false;
  const int bpp = image.bitsPerPixel();
  const bool jpeg = compression == COMPRESSION_JPEG;
  Storage storage;
  // CCITT codecs force 1-bit storage at any depth, using each pixel's nearest of black and white.
  // Under JPEG a 1-bit image falls through to Gray, because sampleLayoutOf reports Gray for 1 bit.
  // An 8-bit image with a colored palette becomes RGB under JPEG.
  if (isCcitt(compression) || (bpp == 1 && !jpeg)) {
    storage = Storage::Bilevel;
  } else if (sampleLayoutOf(image) == SampleLayout::Gray) {
    storage = Storage::Gray;
  } else if (bpp == 8 && !jpeg) {
    storage = Storage::Palette;
  } else {
    storage = Storage::Rgb;
  }
  const int32_t w = image.width(), h = image.height();
  // For example, a 24-bit image under LZW is stored as Rgb, giving 3 samples of 8 bits and a
  // predictor.
  const uint16_t samples = storage == Storage::Rgb ? 3 : 1;
  const uint16_t bits = storage == Storage::Bilevel ? 1 : 8;

  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression));
  if (!ok) return abandonPage(tif);

  uint16_t photometric;
  switch (storage) {
    case Storage::Bilevel: photometric = PHOTOMETRIC_MINISWHITE; break;
    case Storage::Gray: photometric = PHOTOMETRIC_MINISBLACK; break;
    case Storage::Palette: photometric = PHOTOMETRIC_PALETTE; break;
    // JPEGCOLORMODE_RGB, set further down, lets libtiff take RGB rows and convert them to YCbCr
    // itself.
    default: photometric = jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB; break;
  }
  ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) != 0;
  std::vector<uint16_t> red, green, blue;
  if (ok && storage == Storage::Palette) {
    for (const KitColor& c : image.palette()) {
      // Multiplying by 257 spreads 0..255 over 0..65535, for example 255 * 257 = 65535. At 8 bits
      // libtiff reads 256 entries from each array.
      red.push_back(static_cast<uint16_t>(c.r * 257));
      green.push_back(static_cast<uint16_t>(c.g * 257));
      blue.push_back(static_cast<uint16_t>(c.b * 257));
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) != 0;
  }
  if (ok && jpeg) {
    // The quality is clamped into 1..100.
    ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(image.jpegQuality(), 1, 100)) &&
         (storage != Storage::Rgb || TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB));
  }
  if (ok && compression == COMPRESSION_CCITTFAX3) {
    ok = TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, static_cast<uint32_t>(GROUP3OPT_FILLBITS)) &&
         TIFFSetField(tif, TIFFTAG_FAXMODE, FAXMODE_CLASSIC);
  }
  // bits is 1 only for bilevel storage, so every 8-bit form gets the horizontal predictor under
  // LZW.
  if (ok && compression == COMPRESSION_LZW && bits >= 8) {
    ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) != 0;
  }
  ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(image.xDpi())) &&
       TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(image.yDpi())) &&
       TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (ok && label) {
    std::string name = "Page " + std::to_string(label->number);
    // Only the tag is clamped, not the name. For example, number 70000 gives PageName "Page 70000"
    // but PageNumber 65535.
    auto n = static_cast<uint16_t>(std::clamp(label->number, 0, 0xffff));
    ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE)) &&
         TIFFSetField(tif, TIFFTAG_PAGENUMBER, n, n) &&
         TIFFSetField(tif, TIFFTAG_PAGENAME, name.c_str());
  }
  // A fax page is one strip; other codecs take libtiff's default strip size.
  uint32_t rowsPerStrip = isCcitt(compression) ? static_cast<uint32_t>(h) : TIFFDefaultStripSize(tif, 0);
  // TIFFDefaultStripSize reads the size, depth and compression tags, so it is called only after
  // they are set.
  ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (!ok) return abandonPage(tif);

  // libtiff may change the row it is given (predictor), so rows go through
  // a scratch buffer.
  const size_t rowBytes = storage == Storage::Bilevel ? (static_cast<size_t>(w) + 7) / 8
                                                      : static_cast<size_t>(w) * samples;
  // At 1 bit this is (w + 7) / 8 bytes, for example 2 bytes for w = 10. Otherwise it is w times
  // the number of samples.
  std::vector<uint8_t> row(rowBytes);
  // For example, w = 10 gives 0xc0, which keeps the two real pixels of the last byte.
  const uint8_t padMask = (w & 7) ? static_cast<uint8_t>(0xff << (8 - (w & 7))) : 0xff;
  for (int32_t y = 0; y < h && ok; ++y) {
    switch (storage) {
      case Storage::Bilevel:
        rowToBilevel(image, y, row.data());
        // rowToBilevel sets white to 1, but MinIsWhite stores white as 0. Inverting also turns pad
        // bits to 1, which the mask then clears.
        for (uint8_t& b : row) b = static_cast<uint8_t>(~b);  // WhiteIsZero
        row[rowBytes - 1] &= padMask;                          // pad bits stay 0
        break;
      case Storage::Gray: rowToGray(image, y, row.data()); break;
      // The stored palette indices are already one byte per pixel, so rowBytes equals the image's
      // row size.
      case Storage::Palette: std::memcpy(row.data(), image.row(y), rowBytes); break;
      case Storage::Rgb: rowToRgb(image, y, row.data()); break;
    }
    // Rows are handed over in order from 0. TIFFWriteScanline returns 1 on success.
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  if (!ok) return abandonPage(tif);
  // Writes the tags and strips as a directory and opens a fresh one for any next page.
  return TIFFWriteDirectory(tif) != 0;
}

bool encodeTiff(const KitImage& image, FILE* file) {
  TIFF* tif = openTiffOnFile(file, "w");
  if (!tif) return false;
  bool ok = writeTiffPage(tif, image, nullptr);
  // closeProc flushes and frees the handle but leaves the file open for the caller.
  TIFFClose(tif);
  return ok && std::fflush(file) == 0;
}
