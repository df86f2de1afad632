#include "filters/jbig2_generic_region.h"

#include <cstring>

#include "filters/mq_decoder.h"

namespace {

// The fixed pixels of each template come from running windows over the two
// rows above and the current row, shifted one pixel per step; the adaptive
// pixels are read directly. Context bit order follows T.88 6.2.5.3 (it
// matters: the typical-prediction bit shares the context array).
template <int T>
struct Template;

template <>
struct Template<0> {
  static constexpr uint32_t kLtpContext = 0x9B25;
  static constexpr uint32_t kRow0Mask = 0xF;
};
template <>
struct Template<1> {
  static constexpr uint32_t kLtpContext = 0x0795;
  static constexpr uint32_t kRow0Mask = 0x7;
};
template <>
struct Template<2> {
  static constexpr uint32_t kLtpContext = 0x00E5;
  static constexpr uint32_t kRow0Mask = 0x3;
};
template <>
struct Template<3> {
  static constexpr uint32_t kLtpContext = 0x0195;
  static constexpr uint32_t kRow0Mask = 0xF;
};

template <int T>
void decodeTemplate(MqDecoder& mq, uint8_t* cx, const Jbig2GenericParams& p, Jbig2Bitmap* bm) {
  using Tp = Template<T>;
  const int32_t w = bm->width();
  const int32_t h = bm->height();
  const size_t stride = static_cast<size_t>(bm->stride());
  int32_t atx[4], aty[4];
  for (int i = 0; i < 4; ++i) {
    atx[i] = p.at[i][0];
    aty[i] = p.at[i][1];
  }
  auto px = [w](const uint8_t* r, int32_t x) -> uint32_t {
    return r && x < w ? (r[x >> 3] >> (7 - (x & 7))) & 1u : 0u;
  };
  int ltp = 0;
  // Rows after the coded data is used up stay white.
  for (int32_t y = 0; y < h && !mq.exhausted(); ++y) {
    uint8_t* out = bm->row(y);
    if (p.typicalPrediction) {
      ltp ^= mq.decodeBit(&cx[Tp::kLtpContext]);
      if (ltp) {
        // The row repeats the one above (white above the first row).
        if (y > 0)
          std::memcpy(out, bm->row(y - 1), stride);
        else
          std::memset(out, 0, stride);
        continue;
      }
    }
    const uint8_t* r1 = y >= 1 ? bm->row(y - 1) : nullptr;
    const uint8_t* r2 = y >= 2 ? bm->row(y - 2) : nullptr;
    uint32_t l0 = 0, l1 = 0, l2 = 0;
    if constexpr (T == 0 || T == 1) l1 = px(r1, 0) << 1 | px(r1, 1);
    if constexpr (T == 2 || T == 3) l1 = px(r1, 0);
    if constexpr (T == 0 || T == 2) l2 = px(r2, 0);
    if constexpr (T == 1) l2 = px(r2, 0) << 1 | px(r2, 1);
    for (int32_t x = 0; x < w; ++x) {
      if ((x & 1023) == 1023 && mq.exhausted()) return;
      uint32_t ctx;
      if constexpr (T == 0) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x1F;
        l2 = ((l2 << 1) | px(r2, x + 1)) & 0x7;
        ctx = l0 | static_cast<uint32_t>(bm->pixel(x + atx[0], y + aty[0])) << 4 | l1 << 5 |
              static_cast<uint32_t>(bm->pixel(x + atx[1], y + aty[1])) << 10 |
              static_cast<uint32_t>(bm->pixel(x + atx[2], y + aty[2])) << 11 | l2 << 12 |
              static_cast<uint32_t>(bm->pixel(x + atx[3], y + aty[3])) << 15;
      } else if constexpr (T == 1) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x1F;
        l2 = ((l2 << 1) | px(r2, x + 2)) & 0xF;
        ctx = l0 | static_cast<uint32_t>(bm->pixel(x + atx[0], y + aty[0])) << 3 | l1 << 4 | l2 << 9;
      } else if constexpr (T == 2) {
        l1 = ((l1 << 1) | px(r1, x + 1)) & 0xF;
        l2 = ((l2 << 1) | px(r2, x + 1)) & 0x7;
        ctx = l0 | static_cast<uint32_t>(bm->pixel(x + atx[0], y + aty[0])) << 2 | l1 << 3 | l2 << 7;
      } else {
        l1 = ((l1 << 1) | px(r1, x + 1)) & 0x1F;
        ctx = l0 | static_cast<uint32_t>(bm->pixel(x + atx[0], y + aty[0])) << 4 | l1 << 5;
      }
      const int bit = mq.decodeBit(&cx[ctx]);
      l0 = ((l0 << 1) | static_cast<uint32_t>(bit)) & Tp::kRow0Mask;
      if (bit) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
    }
  }
}

}  // namespace

int32_t Jbig2GenericRegion::contextCount(int32_t templateId) {
  return templateId == 0 ? 1 << 16 : templateId == 1 ? 1 << 13 : 1 << 10;
}

void Jbig2GenericRegion::decode(MqDecoder& mq, uint8_t* contexts, const Jbig2GenericParams& params,
                                Jbig2Bitmap* bitmap) {
  if (!bitmap->hasPixels()) return;
  switch (params.templateId) {
    case 0: decodeTemplate<0>(mq, contexts, params, bitmap); break;
    case 1: decodeTemplate<1>(mq, contexts, params, bitmap); break;
    case 2: decodeTemplate<2>(mq, contexts, params, bitmap); break;
    default: decodeTemplate<3>(mq, contexts, params, bitmap); break;
  }
}
