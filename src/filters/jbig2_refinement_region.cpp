#include "filters/jbig2_refinement_region.h"

#include "filters/mq_decoder.h"

namespace {

// Context bit order of T.88 6.3.5.3 (Figures 12, 13); it matters, as the
// typical-prediction bit uses a fixed context value.
template <int T>
inline uint32_t context(const Jbig2Bitmap& cur, const Jbig2Bitmap& ref, int64_t x, int64_t y, int64_t rx, int64_t ry,
                        const Jbig2RefinementParams& p) {
  auto c = [&](int dx, int dy) { return static_cast<uint32_t>(cur.pixel(x + dx, y + dy)); };
  auto r = [&](int dx, int dy) { return static_cast<uint32_t>(ref.pixel(rx + dx, ry + dy)); };
  if constexpr (T == 0) {
    return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(p.at[0][0], p.at[0][1]) << 3 | r(1, 1) << 4 | r(0, 1) << 5 |
           r(-1, 1) << 6 | r(1, 0) << 7 | r(0, 0) << 8 | r(-1, 0) << 9 | r(1, -1) << 10 | r(0, -1) << 11 |
           r(p.at[1][0], p.at[1][1]) << 12;
  } else {
    return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(-1, -1) << 3 | r(1, 1) << 4 | r(0, 1) << 5 | r(1, 0) << 6 |
           r(0, 0) << 7 | r(-1, 0) << 8 | r(0, -1) << 9;
  }
}

// The 3x3 reference neighbourhood's common value, or -1 when it is mixed.
inline int typicalValue(const Jbig2Bitmap& ref, int64_t rx, int64_t ry) {
  const int v = ref.pixel(rx, ry);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (ref.pixel(rx + dx, ry + dy) != v) return -1;
  return v;
}

template <int T>
void decodeTemplate(MqDecoder& mq, uint8_t* cx, const Jbig2RefinementParams& p, const Jbig2Bitmap& ref, int64_t dx,
                    int64_t dy, Jbig2Bitmap* bm) {
  // The typical-prediction bit's context: template 0 the context of a lone
  // black reference pixel at the centre; template 1 that of a lone black
  // reference pixel right of it (as jbig2dec decodes it).
  constexpr uint32_t kLtpContext = T == 0 ? 0x100 : 0x040;
  int ltp = 0;
  for (int32_t y = 0; y < bm->height() && !mq.exhausted(); ++y) {
    uint8_t* out = bm->row(y);
    if (p.typicalPrediction) ltp ^= mq.decodeBit(&cx[kLtpContext]);
    const int64_t ry = y - dy;
    for (int32_t x = 0; x < bm->width(); ++x) {
      const int64_t rx = x - dx;
      int bit = -1;
      if (ltp) bit = typicalValue(ref, rx, ry);
      if (bit < 0) bit = mq.decodeBit(&cx[context<T>(*bm, ref, x, y, rx, ry, p)]);
      if (bit) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
    }
  }
}

}  // namespace

void Jbig2RefinementRegion::decode(MqDecoder& mq, uint8_t* contexts, const Jbig2RefinementParams& params,
                                   const Jbig2Bitmap& reference, int64_t dx, int64_t dy, Jbig2Bitmap* bitmap) {
  if (!bitmap->hasPixels()) return;
  if (params.templateId == 0)
    decodeTemplate<0>(mq, contexts, params, reference, dx, dy, bitmap);
  else
    decodeTemplate<1>(mq, contexts, params, reference, dx, dy, bitmap);
}
