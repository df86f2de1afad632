// One conversion run: opens the input PDF, renders the selected pages and
// writes their images. The command line hands it the validated option values
// (after the "-r" override and the fax-code mapping of "-compress").
#pragma once

#include <cstdint>

#include "util/byte_string.h"

struct ConversionOptions {
  int32_t firstPage = 1;
  int32_t lastPage = 0;        // 0: the last page of the document
  int32_t resolution = 0;      // "-r" as given; 0 when not given
  int32_t xResolution = 150;   // after the "-r" override
  int32_t yResolution = 150;   // after the "-r" override
  int32_t imageWidth = 0;      // "-w" in pixels; 0 when not given
  int32_t imageHeight = 0;     // "-h" in pixels; 0 when not given
  bool mono = false;
  bool gray = false;
  int32_t dither = 1;
  // TIFF compression; the fax codes 88880..88884 are already replaced by the
  // internal codes 88888888, 88888889, 88888886, 88888887 and 3.
  int32_t compression = 32773;
  int32_t jpegQuality = 100;
  bool multipage = false;
  char fontAntialias[16] = "yes";    // "-aa"
  char vectorAntialias[16] = "yes";  // "-aavec"
  char imageAntialias[100] = "yes";  // "-aaimg"
  char ownerPassword[33] = "";       // "-opw"
  char userPassword[33] = "";        // "-upw"
  bool trimImage = false;
  bool forceBlackWhiteTiff = false;
  bool listFiles = false;
  int32_t threshold = 0;
  int32_t forceXDpi = 0;
  int32_t forceYDpi = 0;
  bool numberFileNames = false;  // "-suffix"
  bool checkHiddenText = false;

  ByteString inputName;
  ByteString outputName;
};

// Runs the conversion and returns the process exit code: 0 when the page loop
// ran to its end, 1 when the document could not be opened, -1 when an
// exception escaped the rendering of a page.
int runConversion(const ConversionOptions& options);
