#include "filters/jpx_wavelet.h"

#include <algorithm>
#include <cstring>

namespace {

// 9/7 lifting constants and scaling (T.800 Table F.4). High-pass samples
// are scaled by 2/K: the coefficients come out of dequantisation at half
// the nominal high-band gain.
constexpr float kAlpha = -1.586134342059924f;
constexpr float kBeta = -0.052980118572961f;
constexpr float kGamma = 0.882911075530934f;
constexpr float kDelta = 0.443506852043971f;
constexpr float kK = 1.230174104914001f;
constexpr float kTwoInvK = static_cast<float>(2.0 / 1.230174104914001);

// One lifting step on a line: the low samples L[0, sn) take their high
// neighbours H[i - 1 + cas] and H[i + cas] (mirrored at the ends), the
// high samples take L[i - cas] and L[i + 1 - cas]. "Op" applies the step
// to one target from its two neighbours. The ends go through the mirrored
// path; the middle runs plain.
template <typename T, typename Op>
inline void liftLow(T* low, int32_t sn, const T* high, int32_t dn, int cas, Op op) {
  if (dn == 0) return;
  // low[i] neighbours: high[i - 1 + cas], high[i + cas], clamped to [0, dn).
  auto at = [&](int32_t j) { return high[j < 0 ? 0 : (j >= dn ? dn - 1 : j)]; };
  int32_t first = cas ? 0 : 1;                   // first i with both neighbours inside
  int32_t last = std::min(sn, dn - cas);         // one past the last such i
  if (last < first) last = first;
  for (int32_t i = 0; i < std::min(first, sn); ++i) low[i] = op(low[i], at(i - 1 + cas), at(i + cas));
  const T* h0 = high - 1 + cas;
  const T* h1 = high + cas;
  for (int32_t i = first; i < last; ++i) low[i] = op(low[i], h0[i], h1[i]);
  for (int32_t i = std::max(last, first); i < sn; ++i) low[i] = op(low[i], at(i - 1 + cas), at(i + cas));
}

template <typename T, typename Op>
inline void liftHigh(T* high, int32_t dn, const T* low, int32_t sn, int cas, Op op) {
  if (sn == 0) return;
  auto at = [&](int32_t j) { return low[j < 0 ? 0 : (j >= sn ? sn - 1 : j)]; };
  int32_t first = cas ? 1 : 0;
  int32_t last = std::min(dn, sn - 1 + cas);
  if (last < first) last = first;
  for (int32_t i = 0; i < std::min(first, dn); ++i) high[i] = op(high[i], at(i - cas), at(i + 1 - cas));
  const T* l0 = low - cas;
  const T* l1 = low + 1 - cas;
  for (int32_t i = first; i < last; ++i) high[i] = op(high[i], l0[i], l1[i]);
  for (int32_t i = std::max(last, first); i < dn; ++i) high[i] = op(high[i], at(i - cas), at(i + 1 - cas));
}

// Row lifting on whole rows: row pointers for low rows and high rows.
template <typename T, typename Op>
void liftLowRows(T* data, ptrdiff_t stride, int32_t width, int32_t sn, int32_t dn, int cas, Op op) {
  if (dn == 0) return;
  for (int32_t i = 0; i < sn; ++i) {
    int32_t a = i - 1 + cas, b = i + cas;
    a = a < 0 ? 0 : (a >= dn ? dn - 1 : a);
    b = b < 0 ? 0 : (b >= dn ? dn - 1 : b);
    T* l = data + i * stride;
    const T* h0 = data + (sn + a) * stride;
    const T* h1 = data + (sn + b) * stride;
    for (int32_t x = 0; x < width; ++x) l[x] = op(l[x], h0[x], h1[x]);
  }
}

template <typename T, typename Op>
void liftHighRows(T* data, ptrdiff_t stride, int32_t width, int32_t sn, int32_t dn, int cas, Op op) {
  if (sn == 0) return;
  for (int32_t i = 0; i < dn; ++i) {
    int32_t a = i - cas, b = i + 1 - cas;
    a = a < 0 ? 0 : (a >= sn ? sn - 1 : a);
    b = b < 0 ? 0 : (b >= sn ? sn - 1 : b);
    T* h = data + (sn + i) * stride;
    const T* l0 = data + a * stride;
    const T* l1 = data + b * stride;
    for (int32_t x = 0; x < width; ++x) h[x] = op(h[x], l0[x], l1[x]);
  }
}

// Interleaves a line held as low half then high half.
template <typename T>
void interleaveLine(T* line, int32_t sn, int32_t dn, int cas, T* scratch) {
  std::memcpy(scratch, line, sizeof(T) * (sn + dn));
  const T* low = scratch;
  const T* high = scratch + sn;
  for (int32_t i = 0; i < sn; ++i) line[2 * i + cas] = low[i];
  for (int32_t i = 0; i < dn; ++i) line[2 * i + 1 - cas] = high[i];
}

// Interleaves rows held as low rows then high rows (scratch: dn rows).
template <typename T>
void interleaveRows(T* data, ptrdiff_t stride, int32_t width, int32_t sn, int32_t dn, int cas, T* scratch) {
  const size_t rowBytes = sizeof(T) * width;
  for (int32_t i = 0; i < dn; ++i) std::memcpy(scratch + static_cast<ptrdiff_t>(i) * width, data + (sn + i) * stride, rowBytes);
  for (int32_t i = sn - 1; i >= 0; --i) {
    int32_t to = 2 * i + cas;
    if (to != i) std::memcpy(data + to * stride, data + i * stride, rowBytes);
  }
  for (int32_t i = 0; i < dn; ++i)
    std::memcpy(data + (2 * i + 1 - cas) * stride, scratch + static_cast<ptrdiff_t>(i) * width, rowBytes);
}

// Damaged data can make any coefficient; the sums wrap (two's complement)
// instead of overflowing, so garbage stays garbage and nothing undefined
// happens.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
struct Lift53Low {
  int32_t operator()(int32_t v, int32_t a, int32_t b) const {
    return wrapAdd(v, -(wrapAdd(wrapAdd(a, b), 2) >> 2));
  }
};
struct Lift53High {
  int32_t operator()(int32_t v, int32_t a, int32_t b) const { return wrapAdd(v, wrapAdd(a, b) >> 1); }
};
struct Lift97 {
  float c;
  float operator()(float v, float a, float b) const { return v - c * (a + b); }
};

}  // namespace

void JpxWavelet::inverse53(int32_t* data, ptrdiff_t stride, const JpxLevelRect* levels, int n) {
  for (int r = 1; r <= n; ++r) {
    const JpxLevelRect& cur = levels[r];
    const JpxLevelRect& low = levels[r - 1];
    const int32_t w = cur.x1 - cur.x0, h = cur.y1 - cur.y0;
    if (w <= 0 || h <= 0) continue;
    const int32_t snx = low.x1 - low.x0, dnx = w - snx;
    const int32_t sny = low.y1 - low.y0, dny = h - sny;
    const int casx = cur.x0 & 1, casy = cur.y0 & 1;
    size_t need = std::max<size_t>(static_cast<size_t>(w), static_cast<size_t>(std::max(dny, 1)) * w);
    if (intScratch_.size() < need) intScratch_.resize(need);
    // Rows.
    for (int32_t y = 0; y < h; ++y) {
      int32_t* line = data + y * stride;
      if (w == 1) {
        if (casx) line[0] /= 2;
        continue;
      }
      liftLow(line, snx, line + snx, dnx, casx, Lift53Low());
      liftHigh(line + snx, dnx, line, snx, casx, Lift53High());
      interleaveLine(line, snx, dnx, casx, intScratch_.data());
    }
    // Columns, lifted a row at a time.
    if (h == 1) {
      if (casy)
        for (int32_t x = 0; x < w; ++x) data[x] /= 2;
      continue;
    }
    liftLowRows(data, stride, w, sny, dny, casy, Lift53Low());
    liftHighRows(data, stride, w, sny, dny, casy, Lift53High());
    interleaveRows(data, stride, w, sny, dny, casy, intScratch_.data());
  }
}

void JpxWavelet::inverse97(float* data, ptrdiff_t stride, const JpxLevelRect* levels, int n) {
  for (int r = 1; r <= n; ++r) {
    const JpxLevelRect& cur = levels[r];
    const JpxLevelRect& low = levels[r - 1];
    const int32_t w = cur.x1 - cur.x0, h = cur.y1 - cur.y0;
    if (w <= 0 || h <= 0) continue;
    const int32_t snx = low.x1 - low.x0, dnx = w - snx;
    const int32_t sny = low.y1 - low.y0, dny = h - sny;
    const int casx = cur.x0 & 1, casy = cur.y0 & 1;
    size_t need = std::max<size_t>(static_cast<size_t>(w), static_cast<size_t>(std::max(dny, 1)) * w);
    if (floatScratch_.size() < need) floatScratch_.resize(need);
    if (w > 1) {
      for (int32_t y = 0; y < h; ++y) {
        float* line = data + y * stride;
        for (int32_t i = 0; i < snx; ++i) line[i] *= kK;
        for (int32_t i = snx; i < w; ++i) line[i] *= kTwoInvK;
        liftLow(line, snx, line + snx, dnx, casx, Lift97{kDelta});
        liftHigh(line + snx, dnx, line, snx, casx, Lift97{kGamma});
        liftLow(line, snx, line + snx, dnx, casx, Lift97{kBeta});
        liftHigh(line + snx, dnx, line, snx, casx, Lift97{kAlpha});
        interleaveLine(line, snx, dnx, casx, floatScratch_.data());
      }
    }
    if (h > 1) {
      for (int32_t y = 0; y < sny; ++y) {
        float* row = data + y * stride;
        for (int32_t x = 0; x < w; ++x) row[x] *= kK;
      }
      for (int32_t y = sny; y < h; ++y) {
        float* row = data + y * stride;
        for (int32_t x = 0; x < w; ++x) row[x] *= kTwoInvK;
      }
      liftLowRows(data, stride, w, sny, dny, casy, Lift97{kDelta});
      liftHighRows(data, stride, w, sny, dny, casy, Lift97{kGamma});
      liftLowRows(data, stride, w, sny, dny, casy, Lift97{kBeta});
      liftHighRows(data, stride, w, sny, dny, casy, Lift97{kAlpha});
      interleaveRows(data, stride, w, sny, dny, casy, floatScratch_.data());
    }
  }
}
