/*
 * Sizes and allocates RasterBitmap's pixel block and optional alpha plane, reserves their size
 * from the current work budget, releases it on destruction, and reads single pixels back as
 * RasterColor.
 */
#include "raster/raster_bitmap.h"

#include <cstdlib>

#include "util/gmem.h"
#include "util/work_budget.h"

// Example: Mono1 with width 10 needs (10 + 7) / 8 = 2 bytes; Rgb8 with width 10 needs 30.
int64_t rasterBytesPerRow(RasterColorMode mode, int width) {
  switch (mode) {
    case RasterColorMode::Mono1:
      return (static_cast<int64_t>(width) + 7) / 8;
    case RasterColorMode::Mono8:
      return width;
    case RasterColorMode::Rgb8:
    case RasterColorMode::Bgr8:
      return 3 * static_cast<int64_t>(width);
  }
  return width;
}

namespace {

// Zeroed block of `bytes` bytes; the byte count must stay below 2^31 like
// every other checked allocation.
uint8_t* allocZeroed(int64_t bytes) {
  // Zero and negative sizes throw as well.
  if (bytes <= 0 || bytes >= 0x7fffffff) throw GMemException();
  void* p = std::calloc(static_cast<size_t>(bytes), 1);
  if (!p) throw GMemException();
  return static_cast<uint8_t*>(p);
}

}  // namespace

void RasterBitmap::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

RasterBitmap::RasterBitmap(int width, int height, int rowPadding, RasterColorMode mode,
                           bool withAlpha, bool topDown)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height), mode_(mode) {
  if (rowPadding < 1) rowPadding = 1;
  int64_t bytes = rasterBytesPerRow(mode, width_);
  // Rounds up to a multiple of rowPadding: 30 bytes with padding 4 give 33 - 33 % 4 = 32.
  int64_t padded = bytes + rowPadding - 1;
  padded -= padded % rowPadding;
  if (padded >= 0x7fffffff) throw GMemException();
  bytesPerRow_ = static_cast<int>(bytes);
  int stride = static_cast<int>(padded);
  // Bitmaps count against the page's memory ceiling; past it the page
  // stops drawing (the allocation itself still happens).
  const int64_t total = padded * height_ + (withAlpha ? int64_t{width_} * height_ : 0);
  // Only a successful reservation is recorded, so the destructor releases nothing it did not
  // reserve.
  if (WorkBudget* budget = WorkBudget::current(); budget && budget->reserveMemory(total)) {
    budgetBytes_ = total;
    budgetSerial_ = budget->serial();
  }
  block_.reset(allocZeroed(padded * height_));
  if (topDown) {
    rowSize_ = stride;
    data_ = block_.get();
  } else {
    // Bottom-up: row 0 is the last row in memory and the stride is negative.
    rowSize_ = -stride;
    data_ = block_.get() + padded * (height_ - 1);
  }
  if (withAlpha) alpha_.reset(allocZeroed(static_cast<int64_t>(width_) * height_));
}

RasterBitmap::~RasterBitmap() {
  WorkBudget* budget = WorkBudget::current();
  // The serial check keeps bytes from being released into a budget other than the one they were
  // reserved from.
  if (budgetBytes_ > 0 && budget && budget->serial() == budgetSerial_) {
    budget->releaseMemory(budgetBytes_);
  }
}

bool RasterBitmap::readPixel(int x, int y, RasterColor* out) const {
  // Coordinates outside the bitmap return false without touching *out.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  const uint8_t* p = row(y);
  switch (mode_) {
    case RasterColorMode::Mono1:
      out->c[0] = (p[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      break;
    case RasterColorMode::Mono8:
      out->c[0] = p[x];
      break;
    case RasterColorMode::Rgb8:
      p += 3 * x;
      out->c[0] = p[0];
      out->c[1] = p[1];
      out->c[2] = p[2];
      break;
    case RasterColorMode::Bgr8:
      p += 3 * x;
      out->c[0] = p[2];
      out->c[1] = p[1];
      out->c[2] = p[0];
      break;
  }
  return true;
}
