#include "frontend/image/gray_threshold.h"

#include <cmath>
#include <optional>

#include "frontend/image/row_conversion.h"

namespace {

constexpr int kGrayRed = 306;
constexpr int kGrayGreen = 601;
constexpr int kGrayBlue = 117;

inline int grayOf(const KitColor& c) { return (kGrayRed * c.r + kGrayGreen * c.g + kGrayBlue * c.b) >> 10; }

// ---- histogram methods; each returns a level t (black = 0..t) or nothing ----

struct Histogram {
  double p[256] = {};  // probability of each gray level
  int darkest = 255;
  int lightest = 0;
};

// Picks the middle of the run of levels that share the best score, so that
// empty bins between two populations do not pull the level to one side.
struct BestLevel {
  double score = 0;
  int first = -1;
  int last = -1;
  void offer(int t, double s, bool higherIsBetter) {
    if (first < 0 || (higherIsBetter ? s > score : s < score)) {
      score = s;
      first = last = t;
    } else if (s == score) {
      last = t;
    }
  }
  std::optional<int> level() const {
    if (first < 0) return std::nullopt;
    return (first + last) / 2;
  }
};

// Otsu (1979): maximal between-class variance.
std::optional<int> otsuLevel(const Histogram& h) {
  double meanAll = 0;
  for (int i = 0; i < 256; ++i) meanAll += i * h.p[i];
  BestLevel best;
  double w0 = 0, sum0 = 0;
  for (int t = 0; t < h.lightest; ++t) {
    w0 += h.p[t];
    sum0 += t * h.p[t];
    if (t < h.darkest) continue;
    double w1 = 1.0 - w0;
    if (w0 <= 0 || w1 <= 0) continue;
    double d = meanAll * w0 - sum0;
    best.offer(t, d * d / (w0 * w1), true);
  }
  return best.level();
}

// Kittler and Illingworth (1986): minimum error for two normal classes.
std::optional<int> minimumErrorLevel(const Histogram& h) {
  BestLevel best;
  for (int t = h.darkest; t < h.lightest; ++t) {
    double P[2] = {0, 0}, m[2] = {0, 0}, v[2] = {0, 0};
    for (int i = 0; i < 256; ++i) {
      int c = i > t;
      P[c] += h.p[i];
      m[c] += i * h.p[i];
    }
    if (P[0] <= 0 || P[1] <= 0) continue;
    m[0] /= P[0];
    m[1] /= P[1];
    for (int i = 0; i < 256; ++i) {
      int c = i > t;
      double d = i - m[c];
      v[c] += d * d * h.p[i];
    }
    v[0] /= P[0];
    v[1] /= P[1];
    if (v[0] <= 0 || v[1] <= 0) continue;
    double j = P[0] * std::log(v[0]) + P[1] * std::log(v[1]) -
               2 * (P[0] * std::log(P[0]) + P[1] * std::log(P[1]));
    best.offer(t, j, false);
  }
  return best.level();
}

// Kapur, Sahoo and Wong (1985): maximal sum of the two classes' entropies.
std::optional<int> maximumEntropyLevel(const Histogram& h) {
  BestLevel best;
  for (int t = h.darkest; t < h.lightest; ++t) {
    double P0 = 0;
    for (int i = 0; i <= t; ++i) P0 += h.p[i];
    double P1 = 1.0 - P0;
    if (P0 <= 0 || P1 <= 0) continue;
    double H = 0;
    for (int i = 0; i < 256; ++i) {
      if (h.p[i] <= 0) continue;
      double q = h.p[i] / (i <= t ? P0 : P1);
      H -= q * std::log(q);
    }
    best.offer(t, H, true);
  }
  return best.level();
}

// Ridler and Calvard (1978): the level halfway between the two class means,
// iterated from the overall mean until it stays put.
std::optional<int> intersectionLevel(const Histogram& h) {
  constexpr int kMaxRounds = 256;  // converges in a few rounds; guard only
  double mean = 0;
  for (int i = 0; i < 256; ++i) mean += i * h.p[i];
  int t = static_cast<int>(mean);
  for (int round = 0; round < kMaxRounds; ++round) {
    double P[2] = {0, 0}, m[2] = {0, 0};
    for (int i = 0; i < 256; ++i) {
      int c = i > t;
      P[c] += h.p[i];
      m[c] += i * h.p[i];
    }
    if (P[0] <= 0 || P[1] <= 0) return std::nullopt;
    int next = static_cast<int>((m[0] / P[0] + m[1] / P[1]) / 2);
    if (next == t) return t;
    t = next;
  }
  return t;
}

}  // namespace

bool applyGrayThreshold(KitImage& image, int level) {
  if (!image.isValid()) return false;
  KitImage out;
  if (!out.allocate(image.width(), image.height(), 1)) return false;
  // gray > L  <=>  (306 r + 601 g + 117 b) >= (L + 1) * 1024
  const int minWhiteSum = ((level & 255) + 1) << 10;
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 24) {
    int red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
      red[v] = kGrayRed * v;
      green[v] = kGrayGreen * v;
      blue[v] = kGrayBlue * v;
    }
    for (int32_t y = 0; y < image.height(); ++y) {
      const uint8_t* p = image.row(y);
      packBits(out.row(y), w, [&](int32_t x) {
        const uint8_t* q = p + 3 * x;
        return blue[q[0]] + green[q[1]] + red[q[2]] >= minWhiteSum;
      });
    }
  } else {
    // 1 and 8 bits: decide once per palette entry.
    bool white[256] = {};
    const auto& pal = image.palette();
    for (size_t i = 0; i < pal.size() && i < 256; ++i) {
      white[i] = kGrayRed * pal[i].r + kGrayGreen * pal[i].g + kGrayBlue * pal[i].b >= minWhiteSum;
    }
    for (int32_t y = 0; y < image.height(); ++y) {
      const uint8_t* p = image.row(y);
      if (image.bitsPerPixel() == 8) {
        packBits(out.row(y), w, [&](int32_t x) { return white[p[x]]; });
      } else {
        packBits(out.row(y), w, [&](int32_t x) { return white[bitPixel(p, x)]; });
      }
    }
  }
  image.swapPixels(out);
  return true;
}

int optimalThreshold(const KitImage& image) {
  if (!image.isValid() || image.bitsPerPixel() != 8) return -1;
  uint64_t counts[256] = {};
  for (int32_t y = 0; y < image.height(); ++y) {
    const uint8_t* p = image.row(y);
    for (int32_t x = 0; x < image.width(); ++x) ++counts[p[x]];
  }
  Histogram h;
  uint64_t grayCounts[256] = {};
  const auto& pal = image.palette();
  for (int i = 0; i < 256; ++i) grayCounts[grayOf(pal[i])] += counts[i];
  double total = static_cast<double>(image.width()) * image.height();
  for (int i = 0; i < 256; ++i) {
    if (!grayCounts[i]) continue;
    h.p[i] = grayCounts[i] / total;
    if (i < h.darkest) h.darkest = i;
    if (i > h.lightest) h.lightest = i;
  }
  // One gray level has no split; 127 keeps it as its nearest of black/white.
  if (h.darkest == h.lightest) return 127;

  int sum = 0, found = 0;
  for (auto level : {otsuLevel(h), minimumErrorLevel(h), maximumEntropyLevel(h), intersectionLevel(h)}) {
    if (level) {
      sum += *level;
      ++found;
    }
  }
  if (found) {
    int mean = (2 * sum + found) / (2 * found);
    if (mean > h.darkest && mean < h.lightest) return mean;
  }
  return (h.darkest + h.lightest) / 2;
}
