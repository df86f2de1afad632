/*
 * Implements KitImage's buffer management and pixel operations. rowBytesFor is the one check on
 * size and depth, used by allocate and createFromRows. allocate reuses a buffer of the same byte
 * count. createFromRows copies caller rows with any row step. crop builds the result in a fresh
 * image and commits it through swapPixels, so a failure leaves the original intact. 1-bit rows
 * keep their leftmost pixel in the high bit, and bits past the width in the last byte are cleared
 * by createFromRows and crop.
 */
#include "frontend/image/kit_image.h"

#include <cstring>
#include <new>

#include "util/checked_math.h"
#include "util/limits.h"

namespace {

// Mask that keeps the bits of the pixels of the last byte of a 1-bit row.
uint8_t lastByteMask(int32_t width) {
  // Only the high bits of the last byte hold pixels. For width 10, used is 2 and the mask is 0xc0;
  // for a width that is a multiple of 8, the whole byte is kept.
  int used = width & 7;
  return used == 0 ? 0xff : static_cast<uint8_t>(0xff << (8 - used));
}

}  // namespace

// Rows carry no padding: width 10 takes 2 bytes at 1 bit and 30 at 24 bits. The result is -1 for a
// non-positive size, any other depth, or a total that overflows or exceeds the output limit.
int64_t KitImage::rowBytesFor(int32_t width, int32_t height, int bitsPerPixel) {
  if (width <= 0 || height <= 0) return -1;
  int64_t rowBytes;
  switch (bitsPerPixel) {
    case 1: rowBytes = (int64_t{width} + 7) / 8; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = int64_t{width} * 3; break;
    default: return -1;
  }
  auto total = checkedMul<int64_t>(rowBytes, height);
  if (!total || *total > limits::kMaxOutputImageBytes) return -1;
  return rowBytes;
}

// Depths other than 1 and 8 get an empty palette, so 24-bit images carry none.
std::vector<KitColor> KitImage::grayPalette(int bitsPerPixel) {
  std::vector<KitColor> palette;
  if (bitsPerPixel == 1) {
    palette = {KitColor{0, 0, 0}, KitColor{255, 255, 255}};
  } else if (bitsPerPixel == 8) {
    palette.resize(256);
    for (int i = 0; i < 256; ++i) {
      auto v = static_cast<uint8_t>(i);
      palette[i] = KitColor{v, v, v};
    }
  }
  return palette;
}

bool KitImage::allocate(int32_t width, int32_t height, int bitsPerPixel) {
  int64_t rowBytes = rowBytesFor(width, height, bitsPerPixel);
  if (rowBytes < 0) return false;
  size_t total = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  // A buffer of the same size is used again: pages of a document are
  // mostly one size, and fresh memory costs its page faults.
  std::unique_ptr<uint8_t[]> block;
  // Only the byte count has to match, not the shape. For example, the 4000 bytes of a 100 x 40
  // 8-bit image serve a 1000 x 4 one. The old contents are not cleared.
  if (pixels_ && rowBytes_ * static_cast<size_t>(height_) == total) {
    block = std::move(pixels_);
  } else {
    block.reset(new (std::nothrow) uint8_t[total]);
  }
  // The fields are assigned only after this point, so a failed allocation leaves the image as it
  // was.
  if (!block) return false;
  pixels_ = std::move(block);
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  rowBytes_ = static_cast<size_t>(rowBytes);
  // Every allocation resets the palette to gray for the new depth, so callers that want another
  // palette must set it afterwards.
  palette_ = grayPalette(bitsPerPixel);
  return true;
}

bool KitImage::createFromRows(const uint8_t* pixels, int32_t width, int32_t height,
                              int bitsPerPixel, int64_t sourceRowSize) {
  if (!pixels) return false;
  const int64_t rowBytes = rowBytesFor(width, height, bitsPerPixel);
  if (rowBytes < 0) return false;
  size_t n = static_cast<size_t>(rowBytes);
  // The absolute step between source rows must be at least one row. A negative step walks from
  // pixels toward lower addresses, reading bottom-up source rows.
  if (sourceRowSize >= 0 ? static_cast<uint64_t>(sourceRowSize) < n
                         : static_cast<uint64_t>(-sourceRowSize) < n) {
    return false;  // rows would overlap: not a valid source layout
  }
  KitImage fresh;
  // Moving the old buffer into fresh, together with the size fields allocate compares, lets
  // allocate take the reuse path.
  if (pixels_ && rowBytes_ * static_cast<size_t>(height_) == n * static_cast<size_t>(height)) {
    // The old pixels serve the new image (allocate keeps a buffer of the
    // same size).
    fresh.pixels_ = std::move(pixels_);
    fresh.rowBytes_ = rowBytes_;
    fresh.height_ = height_;
  }
  if (!fresh.allocate(width, height, bitsPerPixel)) return false;
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(fresh.row(y), pixels + y * sourceRowSize, n);
  }
  if (bitsPerPixel == 1) {
    uint8_t mask = lastByteMask(width);
    // The unused low bits of each row's last byte are cleared, so no source bits remain past the
    // width.
    for (int32_t y = 0; y < height; ++y) fresh.row(y)[n - 1] &= mask;
  }
  *this = std::move(fresh);
  return true;
}

// Every field is exchanged, palette included; callers build a result in a separate image and
// commit it with this call.
void KitImage::swapPixels(KitImage& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(bitsPerPixel_, other.bitsPerPixel_);
  std::swap(rowBytes_, other.rowBytes_);
  std::swap(pixels_, other.pixels_);
  std::swap(palette_, other.palette_);
}

void KitImage::setPalette(std::vector<KitColor> palette) {
  // Only 8-bit images take a palette. Resizing to 256 truncates a longer one or pads a shorter one
  // with value-initialized entries.
  if (bitsPerPixel_ != 8) return;
  palette.resize(256);
  palette_ = std::move(palette);
}

bool KitImage::hasGrayPalette() const {
  if (bitsPerPixel_ != 1 && bitsPerPixel_ != 8) return false;
  // The comparison is exact, so a palette that differs in one entry from the gray ramp counts as
  // color.
  return palette_ == grayPalette(bitsPerPixel_);
}

KitColor KitImage::pixel(int32_t x, int32_t y) const {
  const uint8_t* p = row(y);
  switch (bitsPerPixel_) {
    case 1: return palette_[bitPixel(p, x)];
    case 8: return palette_[p[x]];
    // 24-bit pixels are stored B, G, R.
    default: return KitColor{p[3 * x + 2], p[3 * x + 1], p[3 * x]};
  }
}

bool KitImage::crop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The bounds are inclusive, so a crop with left == right and top == bottom yields a 1 x 1 image.
  if (!isValid() || left < 0 || top < 0 || right < left || bottom < top || right >= width_ ||
      bottom >= height_) {
    return false;
  }
  KitImage out;
  if (!out.allocate(right - left + 1, bottom - top + 1, bitsPerPixel_)) return false;
  out.palette_ = palette_;
  size_t n = out.rowBytes_;
  if (bitsPerPixel_ == 1) {
    // For left 11, copying starts at byte 1 with shift 3: each output byte takes the low 5 bits of
    // one source byte and the top 3 bits of the next.
    const int shift = left & 7;
    const size_t first = static_cast<size_t>(left >> 3);
    const uint8_t mask = lastByteMask(out.width_);
    for (int32_t y = 0; y < out.height_; ++y) {
      const uint8_t* src = row(top + y) + first;
      size_t srcLeft = rowBytes_ - first;  // bytes readable from src
      uint8_t* dst = out.row(y);
      if (shift == 0) {
        std::memcpy(dst, src, n);
      } else {
        for (size_t i = 0; i < n; ++i) {
          unsigned hi = src[i];
          // Past the end of the source row, zeros are shifted in.
          unsigned lo = i + 1 < srcLeft ? src[i + 1] : 0;
          dst[i] = static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
        }
      }
      // The mask clears bits that lie beyond the new width.
      dst[n - 1] &= mask;
    }
  } else {
    // That is 1 byte per pixel at 8 bits and 3 at 24 bits.
    size_t bytesPerPixel = static_cast<size_t>(bitsPerPixel_ / 8);
    for (int32_t y = 0; y < out.height_; ++y) {
      std::memcpy(out.row(y), row(top + y) + static_cast<size_t>(left) * bytesPerPixel, n);
    }
  }
  swapPixels(out);
  return true;
}
