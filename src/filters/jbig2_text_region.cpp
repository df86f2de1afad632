#include "filters/jbig2_text_region.h"

#include <algorithm>

#include "filters/jbig2_integer_decoder.h"
#include "filters/mq_decoder.h"
#include "util/limits.h"

namespace {

// Reference corners (REFCORNER).
enum Corner { kBottomLeft = 0, kTopLeft = 1, kBottomRight = 2, kTopRight = 3 };

}  // namespace

bool Jbig2TextRegion::decode(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& symbols, MqDecoder& mq,
                             Jbig2Bitmap* region) {
  // Flags (7.4.3.1.1), then the instance count.
  if (size < 2) return false;
  const uint32_t flags = static_cast<uint32_t>(data[0]) << 8 | data[1];
  const bool huffman = flags & 1;
  const bool refine = (flags >> 1) & 1;
  if (huffman || refine) return false;
  const int64_t strips = int64_t{1} << ((flags >> 2) & 3);
  const int corner = static_cast<int>((flags >> 4) & 3);
  const bool transposed = (flags >> 6) & 1;
  const auto op = static_cast<int>((flags >> 7) & 3);
  const bool defaultBlack = (flags >> 9) & 1;
  int64_t dsOffset = (flags >> 10) & 0x1F;
  if (dsOffset >= 16) dsOffset -= 32;
  if (size < 6) return false;
  const int64_t instances = static_cast<int64_t>(data[2]) << 24 | data[3] << 16 | data[4] << 8 | data[5];
  if (static_cast<int64_t>(symbols.size()) > limits::kMaxJbig2Symbols) return false;

  region->fill(defaultBlack);
  const auto combine = static_cast<Jbig2Combine>(op);
  mq.start(data + 6, size - 6);
  Jbig2IntegerDecoder iadt, iafs, iads, iait;
  Jbig2SymbolIdDecoder iaid(jbig2SymbolCodeLength(static_cast<int64_t>(symbols.size())));

  // Positions are kept in 64 bits and clamped so that hostile deltas can
  // neither overflow nor place anything (placement clips to the region).
  constexpr int64_t kFar = int64_t{1} << 40;
  auto clamp = [](int64_t v) { return v < -kFar ? -kFar : v > kFar ? kFar : v; };

  int64_t dt;
  if (!iadt.decode(mq, &dt)) return true;
  int64_t stripT = clamp(-dt * strips);
  int64_t firstS = 0;
  int64_t placed = 0;
  int64_t work = 0;
  while (placed < instances && !mq.exhausted()) {
    if (!iadt.decode(mq, &dt)) return true;
    stripT = clamp(stripT + dt * strips);
    int64_t dfs;
    if (!iafs.decode(mq, &dfs)) return true;
    firstS = clamp(firstS + dfs);
    int64_t s = firstS;
    for (bool first = true; placed < instances && !mq.exhausted(); first = false) {
      if (!first) {
        int64_t ds;
        if (!iads.decode(mq, &ds)) break;  // end of the strip
        s = clamp(s + ds + dsOffset);
      }
      int64_t ct = 0;
      if (strips > 1 && !iait.decode(mq, &ct)) return true;
      const int64_t t = clamp(stripT + ct);
      const uint32_t id = iaid.decode(mq);
      ++placed;
      if (id >= symbols.size()) continue;
      const Jbig2Bitmap& symbol = *symbols[id];
      const int64_t w = symbol.width(), h = symbol.height();
      // The S extent of the symbol, before or after placing it by corner.
      const int64_t extent = transposed ? h : w;
      const bool endsAtCorner =
          transposed ? (corner == kBottomLeft || corner == kBottomRight) : (corner == kTopRight || corner == kBottomRight);
      if (endsAtCorner) s = clamp(s + extent - 1);
      int64_t x, y;
      const bool right = corner == kTopRight || corner == kBottomRight;
      const bool bottom = corner == kBottomLeft || corner == kBottomRight;
      if (!transposed) {
        x = right ? s - w + 1 : s;
        y = bottom ? t - h + 1 : t;
      } else {
        x = right ? t - w + 1 : t;
        y = bottom ? s - h + 1 : s;
      }
      // The clipped size of the placement counts against the budget.
      const int64_t cols = std::min<int64_t>(x + w, region->width()) - std::max<int64_t>(x, 0);
      const int64_t rows = std::min<int64_t>(y + h, region->height()) - std::max<int64_t>(y, 0);
      if (cols > 0 && rows > 0) {
        work += (cols / 8 + 2) * rows;
        if (work > limits::kMaxJbig2TextPlacementBytes) return true;
        region->combine(symbol, x, y, combine);
      }
      if (!endsAtCorner) s = clamp(s + extent - 1);
    }
  }
  return true;
}
