#include "raster/clip_mask.h"

#include <algorithm>
#include <cstring>

#include "raster/coverage_buffer.h"
#include "raster/span_scanner.h"

namespace {
// Page rows a mask keeps (its row index is a vector by row); taller pages
// clip their lower rows through the scanner.
constexpr int kMaxMaskRows = 1 << 16;
}  // namespace

ClipMask::~ClipMask() = default;

const uint8_t* ClipMask::rowBits(SpanScanner& scanner, int y) {
  if (static_cast<size_t>(y) >= rows_.size()) rows_.resize(static_cast<size_t>(y) + 1);
  std::vector<uint8_t>& row = rows_[static_cast<size_t>(y)];
  if (row.empty()) {
    scratch_->fill();
    scanner.clipCoverageRow(scratch_.get(), 0, pageWidth_ - 1, y);
    row.resize(static_cast<size_t>(4 * rowBytes_));
    for (int i = 0; i < 4; ++i) {
      std::memcpy(row.data() + i * rowBytes_, scratch_->row(i), static_cast<size_t>(rowBytes_));
    }
  }
  return row.data();
}

void ClipMask::clipCoverageRow(SpanScanner& scanner, CoverageBuffer* buffer, int x0, int x1,
                               int y) {
  if (pageWidth_ == 0) {
    pageWidth_ = buffer->pageWidth();
    rowBytes_ = (buffer->bitWidth() + 7) / 8;
    scratch_ = std::make_unique<CoverageBuffer>(pageWidth_);
  }
  x0 = std::max(x0, 0);
  x1 = std::min(x1, pageWidth_ - 1);
  if (buffer->pageWidth() != pageWidth_ || y < 0 || y >= kMaxMaskRows) {
    scanner.clipCoverageRow(buffer, x0, x1, y);
    return;
  }
  if (x0 > x1) return;
  const uint8_t* mask = rowBits(scanner, y);
  // Page pixel x is the high nibble of byte x / 2 for even x, the low one
  // for odd x; the range is nibble aligned.
  const int b0 = x0 >> 1, b1 = x1 >> 1;
  const uint8_t first = (x0 & 1) ? 0x0f : 0xff;
  const uint8_t last = (x1 & 1) ? 0xff : 0xf0;
  for (int i = 0; i < 4; ++i) {
    uint8_t* p = buffer->row(i);
    const uint8_t* m = mask + i * rowBytes_;
    if (b0 == b1) {
      const uint8_t keep = first & last;
      p[b0] &= static_cast<uint8_t>(m[b0] | ~keep);
      continue;
    }
    p[b0] &= static_cast<uint8_t>(m[b0] | ~first);
    for (int b = b0 + 1; b < b1; ++b) p[b] &= m[b];
    p[b1] &= static_cast<uint8_t>(m[b1] | ~last);
  }
}
