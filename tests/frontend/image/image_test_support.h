// Shared helpers of the image output tests: a scratch folder, readers that
// decode written files back (PNG, JPEG, GIF and TIFF through their
// libraries; BMP, TGA, PCX and PNM by small readers of our own written from
// the format descriptions), and builders for test images.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/image/kit_image.h"

class RasterBitmap;

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> files() const;

 private:
  std::string path_;
};

// A decoded file: its size, how it stores pixels, its resolution and its
// pixels as RGB, rows top-down.
struct DecodedImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // as stored: 1, 8 (gray or palette index) or 24
  bool gray = false;     // stored as gray levels (no palette, not RGB)
  int paletteSize = 0;   // entries of the palette or color map, 0 when none
  double xDpi = 0;       // 0 when the format records none
  double yDpi = 0;
  std::vector<KitColor> pixels;

  KitColor at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

DecodedImage readPng(const std::string& path);
DecodedImage readGif(const std::string& path);
DecodedImage readBmp(const std::string& path);
DecodedImage readTga(const std::string& path);
DecodedImage readPcx(const std::string& path);
DecodedImage readPnm(const std::string& path);

struct DecodedJpeg {
  DecodedImage image;
  int components = 0;
  int lumaDcQuant = 0;   // first entry of quantisation table 0
  int lumaMaxQuant = 0;  // largest entry of quantisation table 0
};
DecodedJpeg readJpeg(const std::string& path);

struct TiffPage {
  DecodedImage image;
  int compression = 0;
  int photometric = 0;
  int bitsPerSample = 0;
  int samplesPerPixel = 0;
  bool hasGroup3Options = false;
  uint32_t group3Options = 0;
  int predictor = 1;
  int resolutionUnit = 0;
  uint32_t subfileType = 0;
  bool hasPageNumber = false;
  int pageNumber = 0;
  int pageTotal = 0;
  std::string pageName;
};
std::vector<TiffPage> readTiff(const std::string& path);

// Decodes by the extension of path (any of the kit's formats but TIFF,
// whose first page is returned).
DecodedImage readAny(const std::string& path);

// Builders. The function gets (x, y) with y from the top.
KitImage makeKitImage(int width, int height, int bitsPerPixel,
                      const std::function<KitColor(int, int)>& color);
void fillBitmap(RasterBitmap& bitmap, const std::function<KitColor(int, int)>& color);

inline KitColor gray(int v) {
  auto b = static_cast<uint8_t>(v);
  return KitColor{b, b, b};
}
inline KitColor rgb(int r, int g, int b) {
  return KitColor{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}
inline constexpr KitColor kWhite{255, 255, 255};
inline constexpr KitColor kBlack{0, 0, 0};
