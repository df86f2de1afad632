// KitImage: the in-memory image of the image-encoding kit. The output stage
// copies a page bitmap into one, converts it (crop, resample, depth
// reduction, threshold) and hands it to an encoder.
//
// Pixels: rows are stored top-down (row 0 is the top row of the page), each
// rowBytes() long with no padding beyond the last pixel's byte.
//   1 bit:  most significant bit leftmost; the bit is the palette index.
//           Bits past the last pixel of a row are always 0.
//   8 bits: one palette index per pixel.
//   24 bits: blue, green, red bytes per pixel (no palette).
// 1- and 8-bit images carry a palette (2 or 256 entries). A 1-bit image is
// always black and white (0 = black, 1 = white); a new 8-bit image gets the
// gray palette (entry i = gray i).
//
// The image owns its pixels. Every operation that cannot be done (zero size,
// a block beyond limits::kMaxOutputImageBytes, out of memory) returns false
// and leaves the image as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct KitColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const KitColor&) const = default;
};

// Default values of a new image's settings.
inline constexpr int kKitDefaultDpi = 96;
inline constexpr int kKitDefaultJpegQuality = 90;
inline constexpr int kKitDefaultTiffCompression = 32773;  // PackBits

// Pixel x of a 1-bit row: its bit, which is its palette index.
inline unsigned bitPixel(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

class KitImage {
 public:
  KitImage() = default;

  // Replaces the image with a copy of `height` top-down rows. Row y starts at
  // pixels + y * sourceRowSize (sourceRowSize may be negative for a
  // bottom-up store). bitsPerPixel is 1, 8 (gray bytes) or 24 (B, G, R).
  // The settings (DPI, quality, compression) are reset to their defaults.
  bool createFromRows(const uint8_t* pixels, int32_t width, int32_t height, int bitsPerPixel,
                      int64_t sourceRowSize);
  // Replaces the image with one of the given size and depth whose pixel
  // bytes are unspecified (the caller writes every byte of every row), with
  // the gray palette; the settings are kept.
  bool allocate(int32_t width, int32_t height, int bitsPerPixel);
  // Exchanges the pixels, size, depth and palette with other; the settings
  // (DPI, quality, compression) stay with each image.
  void swapPixels(KitImage& other) noexcept;

  bool isValid() const { return width_ > 0; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int bitsPerPixel() const { return bitsPerPixel_; }
  size_t rowBytes() const { return rowBytes_; }
  uint8_t* row(int32_t y) { return pixels_.get() + static_cast<size_t>(y) * rowBytes_; }
  const uint8_t* row(int32_t y) const { return pixels_.get() + static_cast<size_t>(y) * rowBytes_; }

  const std::vector<KitColor>& palette() const { return palette_; }
  // Sets the palette of an 8-bit image; it is cut or padded with black to
  // 256 entries. Ignored for 1 and 24 bits.
  void setPalette(std::vector<KitColor> palette);
  // True for the gray palette of the image's depth (see above).
  bool hasGrayPalette() const;

  // Color of pixel (x, y), y counted from the top row; through the palette
  // for 1 and 8 bits. Coordinates must be inside the image.
  KitColor pixel(int32_t x, int32_t y) const;

  // Replaces the image by columns left..right and rows top..bottom (both
  // inclusive, rows counted from the top); false when the rectangle is empty
  // or not inside the image.
  bool crop(int32_t left, int32_t top, int32_t right, int32_t bottom);

  int xDpi() const { return xDpi_; }
  int yDpi() const { return yDpi_; }
  void setXDpi(int dpi) { xDpi_ = dpi; }
  void setYDpi(int dpi) { yDpi_ = dpi; }
  // JPEG quality (0..100) used by the JPEG encoder.
  int jpegQuality() const { return jpegQuality_; }
  void setJpegQuality(int quality) { jpegQuality_ = quality; }
  // Value of the TIFF Compression tag the TIFF encoder writes.
  int tiffCompression() const { return tiffCompression_; }
  void setTiffCompression(int compression) { tiffCompression_ = compression; }

  // Bytes of one row of `width` pixels at `bitsPerPixel`, or -1 when the
  // whole block of `height` such rows would exceed kMaxOutputImageBytes.
  static int64_t rowBytesFor(int32_t width, int32_t height, int bitsPerPixel);
  // The gray palette for a depth of 1 or 8 bits (empty for 24).
  static std::vector<KitColor> grayPalette(int bitsPerPixel);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int bitsPerPixel_ = 0;
  size_t rowBytes_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
  std::vector<KitColor> palette_;
  int xDpi_ = kKitDefaultDpi;
  int yDpi_ = kKitDefaultDpi;
  int jpegQuality_ = kKitDefaultJpegQuality;
  int tiffCompression_ = kKitDefaultTiffCompression;
};
