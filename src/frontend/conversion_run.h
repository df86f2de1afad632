// One conversion run: opens the input PDF, renders the selected pages and
// writes their images. The command line hands it the validated option values
// (after the "-r" override and the fax-code mapping of "-compress").
#pragma once

#include <cstdint>
#include <string>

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
  char ownerPassword[128] = "";      // "-opw": up to 127 bytes (AES-256)
  char userPassword[128] = "";       // "-upw": up to 127 bytes (AES-256)
  bool trimImage = false;
  bool forceBlackWhiteTiff = false;
  bool listFiles = false;
  int32_t threshold = 0;
  int32_t forceXDpi = 0;
  int32_t forceYDpi = 0;
  bool numberFileNames = false;  // "-suffix"
  bool checkHiddenText = false;
  // "-j": pages converted at the same time, each on its own thread with its
  // own document and bitmap; 0 means one per core. Output files, messages
  // and the exit code are those of a run with 1.
  int32_t jobs = 1;

  ByteString inputName;
  ByteString outputName;
};

// Runs the conversion and returns the process exit code:
//   0   every page of the range converted and written (a first page beyond
//       the last converts nothing);
//   1   the document could not be opened (missing or damaged file, wrong
//       password: nothing is printed); or, reported on stderr, no page
//       could be found in the document, the output
//       name is empty or leads to the input file (checked for every page's
//       path before anything is written), the multipage TIFF cannot be
//       created, or a page's file could not be written (the other pages are
//       still converted; "Page %d: cannot write '%s': %s");
//   -1  an exception (running out of memory, a page too large to draw)
//       escaped the rendering or writing of a page; stderr names the page.
// An existing output file of the output name is removed first, when it is a
// regular file.
int runConversion(const ConversionOptions& options);

// The resolution a page is rendered at, in dots per inch, from the options
// and the page's crop box size (points) and rotation (degrees):
//   - neither "-w" nor "-h": the y resolution on both axes;
//   - "-w" only / "-h" only: the width / height in pixels is met and the
//     other axis follows, keeping the aspect ratio;
//   - both: exactly "-w" x "-h" pixels;
//   - 90 and 270 degree pages measure the box turned;
//   - a zero resolution takes the other axis', 150 when both are zero.
// A page extent of zero (or one so small that the division overflows) gives
// no resolution: "-w" or "-h" is then ignored for that axis, which follows
// the other axis or the resolution options as if it had not been given.
struct PageResolution {
  double h = 150;
  double v = 150;
};
PageResolution pageRenderResolution(const ConversionOptions& options, double boxWidth,
                                    double boxHeight, int32_t rotation);

// The image path of page pageNumber: outputName with "%04d" of the page
// number appended to its base name when numbered, and ".tif" appended when
// its file name has no extension. Any length; folders may contain dots.
std::string pageOutputPath(const std::string& outputName, int32_t pageNumber, bool numbered);
