#include "filters/jbig2_generic_region.h"

#include <cstring>
#include <memory>

#include "filters/ccitt_fax_decoder.h"
#include "filters/memory_source.h"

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

// The adaptive pixels at their nominal places: next to the fixed pixels
// of the rows above, so the running windows take them in and no pixel is
// read on its own (almost every encoder keeps them there).
bool nominalAdaptivePixels(int templateId, const int32_t (&at)[4][2]) {
  static constexpr int32_t kNominal[4][4][2] = {{{3, -1}, {-3, -1}, {2, -2}, {-2, -2}},
                                              {{3, -1}, {0, 0}, {0, 0}, {0, 0}},
                                              {{2, -1}, {0, 0}, {0, 0}, {0, 0}},
                                              {{2, -1}, {0, 0}, {0, 0}, {0, 0}}};
  const int used = templateId == 0 ? 4 : 1;
  for (int i = 0; i < used; ++i) {
    if (at[i][0] != kNominal[templateId][i][0] || at[i][1] != kNominal[templateId][i][1]) return false;
  }
  return true;
}

template <int T, bool Skip, bool Nominal>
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
  // An adaptive pixel: its row (null outside the bitmap) and column.
  auto at = [w](const uint8_t* r, int32_t x) -> uint32_t {
    return r && static_cast<uint32_t>(x) < static_cast<uint32_t>(w) ? (r[x >> 3] >> (7 - (x & 7))) & 1u : 0u;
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
    const uint8_t* atRow[4];
    for (int i = 0; i < 4; ++i) atRow[i] = y + aty[i] >= 0 && y + aty[i] < h ? bm->row(y + aty[i]) : nullptr;
    uint32_t l0 = 0, l1 = 0, l2 = 0;
    if constexpr (Nominal) {
      // Windows one pixel wider on the right (and for template 0 one on
      // the left of the row above, and both sides two rows up).
      if constexpr (T == 0 || T == 1) l1 = px(r1, 0) << 2 | px(r1, 1) << 1 | px(r1, 2);
      if constexpr (T == 2 || T == 3) l1 = px(r1, 0) << 1 | px(r1, 1);
      if constexpr (T == 0 || T == 1) l2 = px(r2, 0) << 1 | px(r2, 1);
      if constexpr (T == 2) l2 = px(r2, 0);
    } else {
      if constexpr (T == 0 || T == 1) l1 = px(r1, 0) << 1 | px(r1, 1);
      if constexpr (T == 2 || T == 3) l1 = px(r1, 0);
      if constexpr (T == 0 || T == 2) l2 = px(r2, 0);
      if constexpr (T == 1) l2 = px(r2, 0) << 1 | px(r2, 1);
    }
    for (int32_t x = 0; x < w; ++x) {
      if ((x & 1023) == 1023 && mq.exhausted()) return;
      uint32_t ctx;
      if constexpr (Nominal && T == 0) {
        l1 = ((l1 << 1) | px(r1, x + 3)) & 0x7F;
        l2 = ((l2 << 1) | px(r2, x + 2)) & 0x1F;
        ctx = l0 | l1 << 4 | l2 << 11;
      } else if constexpr (Nominal && T == 1) {
        l1 = ((l1 << 1) | px(r1, x + 3)) & 0x3F;
        l2 = ((l2 << 1) | px(r2, x + 2)) & 0xF;
        ctx = l0 | l1 << 3 | l2 << 9;
      } else if constexpr (Nominal && T == 2) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x1F;
        l2 = ((l2 << 1) | px(r2, x + 1)) & 0x7;
        ctx = l0 | l1 << 2 | l2 << 7;
      } else if constexpr (Nominal) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x3F;
        ctx = l0 | l1 << 4;
      } else if constexpr (T == 0) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x1F;
        l2 = ((l2 << 1) | px(r2, x + 1)) & 0x7;
        ctx = l0 | at(atRow[0], x + atx[0]) << 4 | l1 << 5 |
              at(atRow[1], x + atx[1]) << 10 |
              at(atRow[2], x + atx[2]) << 11 | l2 << 12 |
              at(atRow[3], x + atx[3]) << 15;
      } else if constexpr (T == 1) {
        l1 = ((l1 << 1) | px(r1, x + 2)) & 0x1F;
        l2 = ((l2 << 1) | px(r2, x + 2)) & 0xF;
        ctx = l0 | at(atRow[0], x + atx[0]) << 3 | l1 << 4 | l2 << 9;
      } else if constexpr (T == 2) {
        l1 = ((l1 << 1) | px(r1, x + 1)) & 0xF;
        l2 = ((l2 << 1) | px(r2, x + 1)) & 0x7;
        ctx = l0 | at(atRow[0], x + atx[0]) << 2 | l1 << 3 | l2 << 7;
      } else {
        l1 = ((l1 << 1) | px(r1, x + 1)) & 0x1F;
        ctx = l0 | at(atRow[0], x + atx[0]) << 4 | l1 << 5;
      }
      int bit;
      if constexpr (Skip)
        bit = p.skip->pixel(x, y) ? 0 : mq.decodeBit(&cx[ctx]);
      else
        bit = mq.decodeBit(&cx[ctx]);
      l0 = ((l0 << 1) | static_cast<uint32_t>(bit)) & Tp::kRow0Mask;
      if (bit) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
    }
  }
}

}  // namespace

int32_t Jbig2GenericRegion::contextCount(int32_t templateId) {
  return templateId == 0 ? 1 << 16 : templateId == 1 ? 1 << 13 : 1 << 10;
}

namespace {

template <bool Skip, bool Nominal>
void decodeWith(MqDecoder& mq, uint8_t* contexts, const Jbig2GenericParams& params, Jbig2Bitmap* bitmap) {
  switch (params.templateId) {
    case 0: decodeTemplate<0, Skip, Nominal>(mq, contexts, params, bitmap); break;
    case 1: decodeTemplate<1, Skip, Nominal>(mq, contexts, params, bitmap); break;
    case 2: decodeTemplate<2, Skip, Nominal>(mq, contexts, params, bitmap); break;
    default: decodeTemplate<3, Skip, Nominal>(mq, contexts, params, bitmap); break;
  }
}

}  // namespace

void Jbig2GenericRegion::decode(MqDecoder& mq, uint8_t* contexts, const Jbig2GenericParams& params,
                                Jbig2Bitmap* bitmap) {
  if (!bitmap->hasPixels()) return;
  const bool nominal = nominalAdaptivePixels(params.templateId >= 0 && params.templateId <= 2 ? params.templateId : 3, params.at);
  if (params.skip) {
    if (nominal) decodeWith<true, true>(mq, contexts, params, bitmap);
    else decodeWith<true, false>(mq, contexts, params, bitmap);
  } else {
    if (nominal) decodeWith<false, true>(mq, contexts, params, bitmap);
    else decodeWith<false, false>(mq, contexts, params, bitmap);
  }
}

size_t Jbig2GenericRegion::decodeMmr(const uint8_t* data, size_t size, Jbig2Bitmap* bitmap) {
  if (!bitmap->hasPixels()) return 0;
  // T.6 coding of the rows with black as 1, an EOFB optional.
  const int32_t w = bitmap->width();
  CcittFaxDecoder fax(std::make_unique<MemorySource>(data, 0, static_cast<int64_t>(size)), -1, false, false, w,
                      bitmap->height(), true, true);
  fax.restart();
  const int32_t stride = bitmap->stride();
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - (w & 7)) & 7));
  for (int32_t row = 0; row < bitmap->height(); ++row) {
    uint8_t* p = bitmap->row(row);
    if (fax.readBytes(p, stride) < stride) {
      std::memset(p, 0, static_cast<size_t>(stride));
      break;
    }
    p[stride - 1] &= lastMask;  // the bits after the last pixel stay 0
  }
  // The bits taken, and an EOFB (two end-of-line codes) if one follows.
  uint64_t bit = static_cast<uint64_t>(fax.bitsConsumed());
  auto peek24 = [&](uint64_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 24; ++i, ++at) v = v << 1 | (at / 8 < size ? (data[at / 8] >> (7 - at % 8)) & 1u : 0u);
    return v;
  };
  if (peek24(bit) == 0x001001) bit += 24;
  const size_t used = static_cast<size_t>((bit + 7) / 8);
  return used < size ? used : size;
}
