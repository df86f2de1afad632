#include "filters/jpeg_idct.h"

#include <cstring>

namespace jpegidct {

namespace {

// sqrt(2) in 12 bits, half of it, sin and cos of 3pi/8, cos and sin of
// 3pi/16, cos and sin of pi/16.
constexpr int32_t kSqrt2 = 5793;
constexpr int32_t kHalfSqrt2 = 2896;
constexpr int32_t kSin3Pi8 = 3784;
constexpr int32_t kCos3Pi8 = 1567;
constexpr int32_t kCos3Pi16 = 3406;
constexpr int32_t kSin3Pi16 = 2276;
constexpr int32_t kCosPi16 = 4017;
constexpr int32_t kSinPi16 = 799;

inline uint8_t clampSample(int32_t x) {
  int32_t v = ((x + 8) >> 4) + 128;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One 1-D pass over 8 values p[0], p[step], ... The row pass keeps 4 more
// fractional bits (products with >> 8, odd inputs times 16) than the column
// pass (>> 12).
template <int kShift, int kOddScale>
inline void transform1d(int32_t* p, int step) {
  constexpr int32_t kRound = 1 << (kShift - 1);
  const int32_t x0 = p[0], x1 = p[step], x2 = p[2 * step], x3 = p[3 * step];
  const int32_t x4 = p[4 * step], x5 = p[5 * step], x6 = p[6 * step], x7 = p[7 * step];
  // stage 4
  int32_t t0 = (kSqrt2 * x0 + kRound) >> kShift;
  int32_t t1 = (kSqrt2 * x4 + kRound) >> kShift;
  int32_t t2 = x2;
  int32_t t3 = x6;
  int32_t t4 = (kHalfSqrt2 * (x1 - x7) + kRound) >> kShift;
  int32_t t7 = (kHalfSqrt2 * (x1 + x7) + kRound) >> kShift;
  int32_t t5 = x3 * kOddScale;
  int32_t t6 = x5 * kOddScale;
  // stage 3
  int32_t u = (t0 - t1 + 1) >> 1;
  t0 = (t0 + t1 + 1) >> 1;
  t1 = u;
  u = (kSin3Pi8 * t2 + kCos3Pi8 * t3 + kRound) >> kShift;
  t2 = (kCos3Pi8 * t2 - kSin3Pi8 * t3 + kRound) >> kShift;
  t3 = u;
  u = (t4 - t6 + 1) >> 1;
  t4 = (t4 + t6 + 1) >> 1;
  t6 = u;
  u = (t7 - t5 + 1) >> 1;
  t7 = (t7 + t5 + 1) >> 1;
  t5 = u;
  // stage 2
  u = (t0 - t3 + 1) >> 1;
  t0 = (t0 + t3 + 1) >> 1;
  t3 = u;
  u = (t1 - t2 + 1) >> 1;
  t1 = (t1 + t2 + 1) >> 1;
  t2 = u;
  u = (kSin3Pi16 * t4 + kCos3Pi16 * t7 + 2048) >> 12;
  t4 = (kCos3Pi16 * t4 - kSin3Pi16 * t7 + 2048) >> 12;
  t7 = u;
  u = (kSinPi16 * t5 + kCosPi16 * t6 + 2048) >> 12;
  t5 = (kCosPi16 * t5 - kSinPi16 * t6 + 2048) >> 12;
  t6 = u;
  // stage 1
  p[0] = t0 + t7;
  p[7 * step] = t0 - t7;
  p[step] = t1 + t6;
  p[6 * step] = t1 - t6;
  p[2 * step] = t2 + t5;
  p[5 * step] = t2 - t5;
  p[3 * step] = t3 + t4;
  p[4 * step] = t3 - t4;
}

}  // namespace

uint8_t dcOnlySample(int32_t dc) {
  // Row 0 becomes (dc * sqrt2 + 512) >> 10 everywhere, the other rows 0; each
  // column then has only its DC value left.
  int32_t r = (dc * kSqrt2 + 512) >> 10;
  return clampSample((r * kSqrt2 + 8192) >> 14);
}

void transformBlock(int32_t* block, uint8_t* out, int32_t stride) {
  for (int r = 0; r < 8; ++r) {
    int32_t* p = block + 8 * r;
    if ((p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0) {
      int32_t v = (p[0] * kSqrt2 + 512) >> 10;
      for (int i = 0; i < 8; ++i) p[i] = v;
      continue;
    }
    transform1d<8, 16>(p, 1);
  }
  for (int c = 0; c < 8; ++c) {
    int32_t* p = block + c;
    if ((p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56]) == 0) {
      uint8_t v = clampSample((p[0] * kSqrt2 + 8192) >> 14);
      for (int i = 0; i < 8; ++i) out[i * stride + c] = v;
      continue;
    }
    transform1d<12, 1>(p, 8);
    for (int i = 0; i < 8; ++i) out[i * stride + c] = clampSample(p[8 * i]);
  }
}

}  // namespace jpegidct
