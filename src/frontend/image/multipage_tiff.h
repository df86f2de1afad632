// MultipageTiff: the run's persistent multipage image. It keeps one libtiff
// writer open on the run's multipage file across pages and writes each page
// handed to it as the next directory, reading the page's pixels in place
// (nothing is copied beyond one row at a time).
//
// Lifetime: created before the first page, alive for the whole run. The
// file belongs to the caller, who must call finish() before closing it; the
// destructor finishes a writer that is still open, so it too must run while
// the file is open (or after finish()).
#pragma once

#include <cstdio>

#include "frontend/image/kit_image.h"

typedef struct tiff TIFF;

class MultipageTiff {
 public:
  MultipageTiff() = default;
  ~MultipageTiff();
  MultipageTiff(const MultipageTiff&) = delete;
  MultipageTiff& operator=(const MultipageTiff&) = delete;

  // Writes page as the next page of the TIFF on file. The first call opens
  // the writer on file in append mode (pages follow any TIFF pages already
  // in it); a call with another file finishes the current writer first.
  // Pages written through one writer are numbered 1, 2, 3 ...: SubfileType
  // page, PageNumber (n, n), PageName "Page n". A failed page takes no
  // number. False when the writer cannot be opened or the page fails.
  bool appendPage(FILE* file, const KitImage& page);

  // Completes the file and closes the writer (the file stays open). Does
  // nothing when no writer is open. False when the final flush fails.
  bool finish();

  bool isOpen() const { return tif_ != nullptr; }
  int pagesWritten() const { return pages_; }

 private:
  FILE* file_ = nullptr;
  TIFF* tif_ = nullptr;
  int pages_ = 0;
};
