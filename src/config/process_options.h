// Option values that several layers read as process-wide settings rather than
// as arguments: the output image stage, the raster output device and the
// conversion run. The command line fills gProcessOptions once, before the
// conversion starts (and so before any "-j" worker thread exists);
// everything else only reads it, from any thread.
#pragma once

#include <cstdint>
#include <string>

struct ProcessOptions {
  int32_t dither = 1;               // "-dither": error diffusion when reducing bits per pixel
  bool forceBlackWhiteTiff = false; // "-forcebwtif": TIFF files are written 1-bit
  bool listFiles = false;           // "-listfiles": print each converted file's path
  int32_t threshold = 0;            // "-threshold": black/white lightness cut, 0 = automatic
  int32_t forceXDpi = 0;            // "-forcexdpi": X resolution recorded in files, 0 = not forced
  int32_t forceYDpi = 0;            // "-forceydpi": Y resolution recorded in files, 0 = not forced
  bool numberFileNames = false;     // "-suffix": always append the page number to file names
  bool checkHiddenText = false;     // "-checkhiddentext": skip pages that carry text
  std::string imageAntialias = "yes";  // "-aaimg": "no" (any case) turns image smoothing off
};

inline ProcessOptions gProcessOptions;
