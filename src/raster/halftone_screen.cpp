#include "raster/halftone_screen.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "util/limits.h"

namespace {

// The classic C library generator (31-bit LCG, outputs 0..32767): seeded
// with 123 it reproduces the stochastic screen of the program this one
// replaces, independently of the host C library and without touching the
// process-wide rand() state.
class ScreenRandom {
 public:
  explicit ScreenRandom(uint32_t seed) : state_(seed) {}
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
  }

 private:
  uint32_t state_;
};

// Byte from a double: rounds half up, NaN gives fallback.
int roundToByte(double v, int fallback) {
  if (std::isnan(v)) return fallback;
  v = std::floor(v + 0.5);
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<int>(v);
}

void buildBayer(std::vector<uint8_t>& m, int s, int i, int j, int value, int delta, int offset) {
  if (delta == 0) {
    // A 1x1 screen has no spread of values: use a middle threshold.
    const int v = s > 1 ? 1 + (254 * (value - 1)) / (s * s - 1) : 128;
    m[i * s + j] = static_cast<uint8_t>(v);
    return;
  }
  const int d2 = delta / 2;
  buildBayer(m, s, i, j, value, d2, 4 * offset);
  buildBayer(m, s, (i + delta) % s, (j + delta) % s, value + offset, d2, 4 * offset);
  buildBayer(m, s, (i + delta) % s, j, value + 2 * offset, d2, 4 * offset);
  buildBayer(m, s, (i + 2 * delta) % s, (j + delta) % s, value + 3 * offset, d2, 4 * offset);
}

}  // namespace

HalftoneScreen::HalftoneScreen(const HalftoneParams& params) {
  const int maxSize = limits::kMaxHalftoneScreenSize;
  const int requested = std::clamp(params.size, 0, maxSize);
  switch (params.kind) {
    case HalftoneKind::Clustered:
      buildClustered(requested);
      break;
    case HalftoneKind::StochasticClustered:
      buildStochasticClustered(requested, std::clamp(params.dotRadius, 0, maxSize / 2));
      break;
    case HalftoneKind::Dispersed:
    default:
      buildDispersed(requested);
      break;
  }

  const double gamma = std::isnan(params.gamma) ? 1.0 : params.gamma;
  const int black = std::max(roundToByte(params.blackThreshold * 255.0, 0), 1);
  const int white = roundToByte(params.whiteThreshold * 255.0, 255);
  int lo = 255, hi = 0;
  for (uint8_t& e : matrix_) {
    int v = roundToByte(std::pow(e / 255.0, gamma) * 255.0, e);
    if (v < black) v = black;
    if (v > white) v = white;
    e = static_cast<uint8_t>(v);
    if (v < lo) {
      lo = v;
    } else if (v > hi) {
      hi = v;
    }
  }
  // A screen whose entries are all equal never raised the largest value.
  if (hi < lo) hi = lo;
  minValue_ = static_cast<uint8_t>(lo);
  maxValue_ = static_cast<uint8_t>(hi);
}

void HalftoneScreen::buildDispersed(int requested) {
  int s = 1;
  while (s < requested) s <<= 1;
  size_ = s;
  matrix_.assign(static_cast<size_t>(s) * s, 0);
  buildBayer(matrix_, s, s / 2, s / 2, 1, s / 2, 1);
}

void HalftoneScreen::buildClustered(int requested) {
  int s = requested & ~1;
  if (s < 2) s = 2;
  const int h = s / 2;
  size_ = s;
  matrix_.assign(static_cast<size_t>(s) * s, 0);

  // Distances of the left half's cells from the dot centres.
  std::vector<double> dist(static_cast<size_t>(s) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < h; ++x) {
      double u, v;
      if (x + y < h - 1) {
        u = x + 0.5, v = y + 0.5;
      } else {
        u = x + 0.5 - h, v = y + 0.5 - h;
      }
      dist[y * h + x] = u * u + v * v;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < h; ++x) {
      double u, v;
      if (x < y) {
        u = x + 0.5 - h, v = y + 0.5;
      } else {
        u = x + 0.5, v = y + 0.5 - h;
      }
      dist[(h + y) * h + x] = u * u + v * v;
    }
  }
  // Cells in order of decreasing distance; among equal distances the first
  // in row-then-column order goes first.
  std::vector<int> order(dist.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dist[a] > dist[b]; });
  const int denom = 2 * s * h - 1;
  for (int i = 0; i < s * h; ++i) {
    const int y = order[i] / h, x = order[i] % h;
    matrix_[y * s + x] = static_cast<uint8_t>(1 + (254 * (2 * i)) / denom);
    const int py = y < h ? y + h : y - h;
    matrix_[py * s + x + h] = static_cast<uint8_t>(1 + (254 * (2 * i + 1)) / denom);
  }
}

void HalftoneScreen::buildStochasticClustered(int requested, int radius) {
  const int s = std::max({requested, 2 * radius, 1});
  size_ = s;
  const int cells = s * s;
  matrix_.assign(cells, 0);

  ScreenRandom random(123);
  std::vector<int> order(cells);
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < cells; ++i) {
    const int j = i + static_cast<int>((static_cast<int64_t>(random.next()) * (cells - i)) / 32768);
    std::swap(order[i], order[j]);
  }

  // Dot template; x * y (not a sum of squares) gives squarish dots.
  const int r = radius;
  std::vector<uint8_t> tmpl((r + 1) * (r + 1));
  for (int y = 0; y <= r; ++y) {
    for (int x = 0; x <= r; ++x) tmpl[y * (r + 1) + x] = x * y <= r * r;
  }
  auto wrap = [s](int v) { return ((v % s) + s) % s; };

  std::vector<uint8_t> covered(cells, 0);
  std::vector<int> dots;
  for (int cell : order) {
    if (covered[cell]) continue;
    dots.push_back(cell);
    const int cx = cell % s, cy = cell / s;
    for (int y = 0; y <= r; ++y) {
      for (int x = 0; x <= r; ++x) {
        if (!tmpl[y * (r + 1) + x]) continue;
        covered[wrap(cy + y) * s + wrap(cx + x)] = 1;
        covered[wrap(cy + y) * s + wrap(cx - x)] = 1;
        covered[wrap(cy - y) * s + wrap(cx + x)] = 1;
        covered[wrap(cy - y) * s + wrap(cx - x)] = 1;
      }
    }
  }

  // Nearest dot centre on the torus; ties keep the earlier dot.
  const int nDots = static_cast<int>(dots.size());
  std::vector<int> owner(cells);
  std::vector<int> ownerDist(cells);
  for (int cell = 0; cell < cells; ++cell) {
    const int x = cell % s, y = cell / s;
    int best = 0, bestDist = 0x7fffffff;
    for (int d = 0; d < nDots; ++d) {
      int dx = std::abs(x - dots[d] % s), dy = std::abs(y - dots[d] / s);
      dx = std::min(dx, s - dx);
      dy = std::min(dy, s - dy);
      const int dd = dx * dx + dy * dy;
      if (dd < bestDist) {
        bestDist = dd;
        best = d;
      }
    }
    owner[cell] = best;
    ownerDist[cell] = bestDist;
  }

  // Within each dot, cells nearer the centre get higher thresholds (they
  // turn black first).
  std::vector<std::vector<int>> members(nDots);
  for (int cell = 0; cell < cells; ++cell) members[owner[cell]].push_back(cell);
  for (auto& list : members) {
    std::stable_sort(list.begin(), list.end(),
                     [&](int a, int b) { return ownerDist[a] < ownerDist[b]; });
    const int n = static_cast<int>(list.size());
    for (int k = 0; k < n; ++k) {
      // A dot of one cell gets the highest threshold.
      const int v = n > 1 ? 255 - (254 * k) / (n - 1) : 255;
      matrix_[list[k]] = static_cast<uint8_t>(v);
    }
  }
}
