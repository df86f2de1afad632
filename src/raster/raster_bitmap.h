// The rasterizer's pixel store and the small value types every raster
// operation shares: color modes, colors and status codes.
//
// Pixel coordinates are integers with y growing downwards: row 0 is the top
// row of the page image, whatever the memory order of the rows.
#pragma once

#include <cstdint>
#include <memory>

// Pixel layout of a bitmap (the numeric values are part of the interface).
//
//   mode   bytes per row (before padding)   layout of one row
//   Mono1  (width + 7) / 8                  1 bit per pixel, most significant
//                                           bit = leftmost pixel; a set bit is
//                                           white (reads as 255), clear black
//   Mono8  width                            1 byte gray, 0 black .. 255 white
//   Rgb8   3 * width                        3 bytes per pixel: R, G, B
//   Bgr8   3 * width                        3 bytes per pixel: B, G, R
enum class RasterColorMode : int { Mono1 = 0, Mono8 = 1, Rgb8 = 2, Bgr8 = 3 };

// Color components per mode: 1, 1, 3, 3.
constexpr int rasterComponentCount(RasterColorMode mode) {
  return (mode == RasterColorMode::Rgb8 || mode == RasterColorMode::Bgr8) ? 3 : 1;
}

// Bytes one row of `width` pixels needs in `mode`, without padding.
int64_t rasterBytesPerRow(RasterColorMode mode, int width);

// The 8-bit compositing rules' division by 255 of a product of two bytes:
// x / 255 rounded to nearest, except for a few x above 255 * 128, which
// come out one lower. Every pixel routine uses this same rounding.
inline int div255(int x) { return (x + (x >> 8) + 128) >> 8; }

// A color as the rasterizer works with it: c[0] is the gray value in the
// Mono1 and Mono8 modes; in both RGB modes c is always red, green, blue (only
// the pixel store of a Bgr8 bitmap reverses the bytes).
struct RasterColor {
  uint8_t c[3] = {0, 0, 0};

  static constexpr RasterColor gray(uint8_t g) { return RasterColor{{g, g, g}}; }
  static constexpr RasterColor rgb(uint8_t r, uint8_t g, uint8_t b) { return RasterColor{{r, g, b}}; }
  uint8_t operator[](int i) const { return c[i]; }
  uint8_t& operator[](int i) { return c[i]; }
  bool operator==(const RasterColor&) const = default;
};

// Result codes of rasterizer operations. Callers mostly ignore them; any code
// other than Ok means nothing was drawn.
enum class RasterStatus : int {
  Ok = 0,
  NoCurrentPoint = 1,     // line, curve or close without a subpath start
  EmptyPath = 2,
  BadPath = 3,            // new subpath while the open one holds a single point
  NoSavedState = 4,       // popState without a matching pushState
  GlyphNotAvailable = 6,
  ModeMismatch = 7,       // source and destination bitmap modes differ
  SingularMatrix = 8,
  PathTooLong = 9,        // the path would pass its point limit; the page's work budget is spent
};

// A rectangular pixel store with an optional 8-bit alpha plane. Owns both
// blocks; not copyable.
//
// Rows: row y starts at row(y) == data() + y * rowSize(). rowSize() is the
// signed distance between consecutive rows: the mode's bytes per row rounded
// up to a multiple of the row padding, negated for a bottom-up bitmap (row 0
// is then the last row in memory and lowestAddress() is row height - 1).
//
// Alpha: when present, width * height bytes, one per pixel, rows unpadded and
// always top-down (alphaRow(y) == alpha() + y * width()); 255 is opaque.
//
// Construction never fails quietly: a width or height below 1 is raised to 1;
// a size whose byte count does not fit in 31 bits throws GMemException, as
// does running out of memory. New pixels and alpha bytes are zero (the
// drawing engine's clearTo sets the intended start values).
class RasterBitmap {
 public:
  RasterBitmap(int width, int height, int rowPadding, RasterColorMode mode, bool withAlpha,
               bool topDown = true);
  ~RasterBitmap();
  RasterBitmap(const RasterBitmap&) = delete;
  RasterBitmap& operator=(const RasterBitmap&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Signed row stride in bytes (negative when bottom-up).
  int rowSize() const { return rowSize_; }
  // Bytes of pixel data in one row (without padding): see RasterColorMode.
  int bytesPerRow() const { return bytesPerRow_; }
  RasterColorMode mode() const { return mode_; }
  bool isTopDown() const { return rowSize_ > 0; }
  // Start of row 0 (the top row).
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint8_t* row(int y) { return data_ + static_cast<int64_t>(y) * rowSize_; }
  const uint8_t* row(int y) const { return data_ + static_cast<int64_t>(y) * rowSize_; }
  // First byte of the pixel block in memory (row 0 top-down, else the last
  // row); the block is |rowSize()| * height() bytes long.
  uint8_t* lowestAddress() { return block_.get(); }
  const uint8_t* lowestAddress() const { return block_.get(); }
  // The alpha plane, or null when the bitmap has none.
  uint8_t* alpha() { return alpha_.get(); }
  const uint8_t* alpha() const { return alpha_.get(); }
  uint8_t* alphaRow(int y) { return alpha_.get() + static_cast<int64_t>(y) * width_; }
  const uint8_t* alphaRow(int y) const { return alpha_.get() + static_cast<int64_t>(y) * width_; }

  // Reads pixel (x, y) into *out as a RasterColor (Mono1: 255 for a set bit,
  // else 0; Bgr8 reversed to R, G, B). Outside the bitmap *out is left
  // untouched and false is returned.
  bool readPixel(int x, int y, RasterColor* out) const;

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };

  int width_;
  int height_;
  int rowSize_;
  int bytesPerRow_;
  RasterColorMode mode_;
  std::unique_ptr<uint8_t[], FreeDeleter> block_;
  std::unique_ptr<uint8_t[], FreeDeleter> alpha_;
  uint8_t* data_;
  int64_t budgetBytes_ = 0;    // reserved from the page's memory ceiling
  uint64_t budgetSerial_ = 0;  // of the budget they were reserved from
};
