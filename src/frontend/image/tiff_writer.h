// TIFF pages through libtiff, written over an already open stdio file.
//
// Tags of every page: size, samples, photometric (1 bit: WhiteIsZero;
// gray: BlackIsZero; palette; RGB, or YCbCr under JPEG), Compression from
// the image's tiffCompression(), X/Y resolution from its DPI with unit inch.
// Compression 3 also gets Group 3 options 4 (fill bits) and the classic fax
// mode; LZW on 8 or more bits per sample gets predictor 2; JPEG gets the
// image's quality. The CCITT codes (2, 3, 4) store a deeper image as its
// nearest black and white; JPEG stores a 1-bit image as 8-bit gray.
// A compression libtiff cannot write (old-style JPEG, ThunderScan, ...)
// makes the page fail before anything is written.
#pragma once

#include <cstdio>

#include "frontend/image/kit_image.h"

typedef struct tiff TIFF;

// Opens a libtiff handle on file (mode "w" or "a" as for TIFFOpen) through
// a client-I/O adaptor that reads, writes, seeks and sizes the stdio file.
// Closing the handle (TIFFClose) flushes the file but never closes it; the
// caller keeps the file open until the handle is closed. libtiff's errors
// and warnings are swallowed. Null when libtiff refuses.
TIFF* openTiffOnFile(FILE* file, const char* mode);

// Multipage labels: SubfileType page, PageNumber (number, number) and
// PageName "Page <number>".
struct TiffPageLabel {
  int number = 0;
};

// Writes image as the next directory of tif; label is null for a
// single-page file.
bool writeTiffPage(TIFF* tif, const KitImage& image, const TiffPageLabel* label);
