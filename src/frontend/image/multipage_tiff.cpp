/*
 * Keeps one libtiff handle open on the caller's file between pages. appendPage opens it on first
 * use and restarts numbering on another file; finish flushes the TIFF, closes the handle, then
 * flushes the stdio file.
 */
#include "frontend/image/multipage_tiff.h"

#include <tiffio.h>

#include "frontend/image/tiff_writer.h"

MultipageTiff::~MultipageTiff() { finish(); }

bool MultipageTiff::appendPage(FILE* file, const KitImage& page) {
  if (!file) return false;
  if (tif_ && file != file_) finish();
  if (!tif_) {
    tif_ = openTiffOnFile(file, "a");
    if (!tif_) return false;
    file_ = file;
    pages_ = 0;
  }
  TiffPageLabel label{pages_ + 1};
  if (!writeTiffPage(tif_, page, &label)) return false;
  ++pages_;
  return true;
}

bool MultipageTiff::finish() {
  if (!tif_) return true;
  bool ok = TIFFFlush(tif_) == 1;
  TIFFClose(tif_);  // the adaptor leaves the file open
  tif_ = nullptr;
  ok = std::fflush(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
