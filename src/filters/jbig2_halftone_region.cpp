/*
 * Decodes a halftone region in four steps. It reads the fixed header and fills the region with its
 * default pixel. It can mark the grid cells whose pattern falls wholly outside the region. It then
 * decodes the gray-scale image as Gray-coded bit-planes, with MMR or with one arithmetic decoder
 * and context array, and combines the pattern chosen by each cell's gray value at that cell's
 * position. The arithmetic state carries on from one plane to the next, while MMR planes move
 * through the data by the bytes each one took.
 */
#include "filters/jbig2_halftone_region.h"

#include <algorithm>

#include "filters/jbig2_generic_region.h"
#include "filters/jbig2_integer_decoder.h"
#include "filters/mq_decoder.h"
#include "pdf/object/checked_allocator.h"
#include "util/limits.h"

namespace {

// Big-endian unsigned value of the n bytes at p; n is at most 4 here.
uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool Jbig2HalftoneRegion::decode(const uint8_t* data, size_t size, const std::vector<Jbig2Bitmap>& patterns,
                                 MqDecoder& mq, Jbig2Bitmap* region) {
  // Flags, grid size, origin and vector (7.4.5.1).
  if (size < 21 || patterns.empty()) return false;
  // Flag bits: 0 MMR, 1-2 template, 3 skip, 4-6 combination operator, 7 default pixel.
  const uint8_t flags = data[0];
  const bool mmr = flags & 1;
  const int32_t templateId = (flags >> 1) & 3;
  const bool enableSkip = (flags >> 3) & 1;
  const int op = (flags >> 4) & 7;
  const bool defaultBlack = (flags >> 7) & 1;
  const int64_t gridW = be(data + 1, 4), gridH = be(data + 5, 4);
  // The grid origin is signed (cast through int32_t), so cells may start left of or above the
  // region; the vector is unsigned.
  const int64_t gridX = static_cast<int32_t>(be(data + 9, 4)), gridY = static_cast<int32_t>(be(data + 13, 4));
  const int64_t vecX = be(data + 17, 2), vecY = be(data + 19, 2);
  // The cell count check bounds the skip bitmap, each plane and the gray array, which are all
  // gridW by gridH.
  if (gridW == 0 || gridH == 0 || gridW * gridH > limits::kMaxJbig2HalftoneCells) return false;
  const uint8_t* coded = data + 21;
  size_t codedSize = size - 21;

  region->fill(defaultBlack);
  // Every pattern is taken to have the size of the first one.
  const int64_t patternW = patterns[0].width(), patternH = patterns[0].height();
  // Cell positions (6.6.5.2), in 1/256 pixel.
  auto cellX = [&](int64_t m, int64_t n) { return (gridX + m * vecY + n * vecX) >> 8; };
  auto cellY = [&](int64_t m, int64_t n) { return (gridY + m * vecX - n * vecY) >> 8; };

  // Cells whose pattern lies wholly outside the region are skipped (6.6.5.1).
  Jbig2Bitmap skip;
  if (enableSkip) {
    skip = Jbig2Bitmap(gridW, gridH);
    if (!skip.hasPixels()) return false;
    for (int64_t m = 0; m < gridH; ++m)
      for (int64_t n = 0; n < gridW; ++n) {
        const int64_t x = cellX(m, n), y = cellY(m, n);
        // A cell is skipped only when its pattern box misses the region in x or in y. Its skip bit
        // makes the generic decoder leave that cell's plane bits 0 without coding them.
        if (x + patternW <= 0 || x >= region->width() || y + patternH <= 0 || y >= region->height())
          skip.row(static_cast<int32_t>(m))[n >> 3] |= static_cast<uint8_t>(0x80 >> (n & 7));
      }
  }

  // The gray-scale image (C.5): bit-planes from the most significant,
  // each Gray-coded against the one before.
  const int32_t planes = jbig2SymbolCodeLength(static_cast<int64_t>(patterns.size()));
  CheckedVector<uint16_t> gray(static_cast<size_t>(gridW * gridH), 0);
  Jbig2GenericParams params;
  params.templateId = templateId;
  // These adaptive pixels are the nominal ones, so the generic decoder takes its running-window
  // path.
  params.at[0][0] = templateId <= 1 ? 3 : 2;
  params.at[0][1] = -1;
  params.at[1][0] = -3;
  params.at[1][1] = -1;
  params.at[2][0] = 2;
  params.at[2][1] = -2;
  params.at[3][0] = -2;
  params.at[3][1] = -2;
  params.skip = enableSkip ? &skip : nullptr;
  CheckedVector<uint8_t> contexts;
  if (!mmr) {
    contexts.assign(static_cast<size_t>(Jbig2GenericRegion::contextCount(templateId)), 0);
    // The contexts are cleared and the decoder started once; each plane then goes on with the same
    // coded stream and the contexts left by the plane before.
    mq.start(coded, codedSize);
  }
  Jbig2Bitmap previous;
  for (int32_t j = planes - 1; j >= 0; --j) {
    Jbig2Bitmap plane(gridW, gridH);
    if (!plane.hasPixels()) return false;
    if (mmr) {
      // Each MMR plane takes its own bytes, an end-of-block code included, so the next plane
      // starts after them.
      const size_t used = Jbig2GenericRegion::decodeMmr(coded, codedSize, &plane);
      coded += used;
      codedSize -= used;
    } else {
      Jbig2GenericRegion::decode(mq, contexts.data(), params, &plane);
    }
    // Gray decoding: each plane is XORed with the decoded plane above it before its bit is stored
    // as bit j of the cell's value.
    if (previous.hasPixels()) plane.combine(previous, 0, 0, Jbig2Combine::Xor);
    for (int64_t m = 0; m < gridH; ++m) {
      const uint8_t* row = plane.row(static_cast<int32_t>(m));
      uint16_t* g = gray.data() + m * gridW;
      for (int64_t n = 0; n < gridW; ++n)
        g[n] = static_cast<uint16_t>(g[n] | (((row[n >> 3] >> (7 - (n & 7))) & 1) << j));
    }
    previous = std::move(plane);
  }

  // Rendering (6.6.5.2).
  const auto combine = op <= 4 ? static_cast<Jbig2Combine>(op) : Jbig2Combine::Or;
  const int64_t last = static_cast<int64_t>(patterns.size()) - 1;
  int64_t work = 0;
  for (int64_t m = 0; m < gridH; ++m)
    for (int64_t n = 0; n < gridW; ++n) {
      const int64_t x = cellX(m, n), y = cellY(m, n);
      const int64_t cols = std::min<int64_t>(x + patternW, region->width()) - std::max<int64_t>(x, 0);
      const int64_t rows = std::min<int64_t>(y + patternH, region->height()) - std::max<int64_t>(y, 0);
      if (cols <= 0 || rows <= 0) continue;
      // work estimates the bytes touched by each placement; for example, 16 visible columns by 10
      // rows add (2 + 2) * 10 = 40. Past the limit the region is returned as drawn so far, still
      // as success.
      work += (cols / 8 + 2) * rows;
      if (work > limits::kMaxJbig2HalftonePlacementBytes) return true;
      // Gray values past the last pattern are clamped to it.
      const int64_t v = std::min<int64_t>(gray[static_cast<size_t>(m * gridW + n)], last);
      region->combine(patterns[static_cast<size_t>(v)], x, y, combine);
    }
  return true;
}
