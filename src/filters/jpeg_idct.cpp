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

// Eight 32-bit lanes (GCC/Clang vector extension; plain SSE2 registers on
// x86-64) and eight bytes.
typedef int32_t V8 __attribute__((vector_size(32)));
typedef uint8_t V8u8 __attribute__((vector_size(8)));

inline uint8_t clampSample(int32_t x) {
  int32_t v = ((x + 8) >> 4) + 128;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One 1-D pass over 8 values x[0..7] (scalars for a row, vectors of eight
// lanes for all columns). The row pass keeps 4 more fractional bits
// (products with >> 8, odd inputs times 16) than the column pass (>> 12).
template <int kShift, int kOddScale, typename T>
inline void transform1d(T* x) {
  constexpr int32_t kRound = 1 << (kShift - 1);
  // stage 4
  T t0 = (kSqrt2 * x[0] + kRound) >> kShift;
  T t1 = (kSqrt2 * x[4] + kRound) >> kShift;
  T t2 = x[2];
  T t3 = x[6];
  T t4 = (kHalfSqrt2 * (x[1] - x[7]) + kRound) >> kShift;
  T t7 = (kHalfSqrt2 * (x[1] + x[7]) + kRound) >> kShift;
  T t5 = x[3] * kOddScale;
  T t6 = x[5] * kOddScale;
  // stage 3
  T u = (t0 - t1 + 1) >> 1;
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
  x[0] = t0 + t7;
  x[7] = t0 - t7;
  x[1] = t1 + t6;
  x[6] = t1 - t6;
  x[2] = t2 + t5;
  x[5] = t2 - t5;
  x[3] = t3 + t4;
  x[4] = t3 - t4;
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
    transform1d<8, 16>(p);
  }
  // Columns: all eight at once, lane by lane the same arithmetic as the
  // scalar pass; columns whose AC values are all 0 take the shortcut value.
  V8 x[8];
  for (int i = 0; i < 8; ++i) std::memcpy(&x[i], block + 8 * i, sizeof(V8));
  const V8 zeroAc = (x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0;
  const V8 flat = (x[0] * kSqrt2 + 8192) >> 14;
  transform1d<12, 1>(x);
  for (int i = 0; i < 8; ++i) {
    V8 v = (zeroAc & flat) | (~zeroAc & x[i]);
    v = ((v + 8) >> 4) + 128;
    v = v < 0 ? 0 : v;
    v = v > 255 ? 255 : v;
    V8u8 bytes = __builtin_convertvector(v, V8u8);
    std::memcpy(out + i * stride, &bytes, 8);
  }
}

}  // namespace jpegidct
