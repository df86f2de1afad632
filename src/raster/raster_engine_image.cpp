// RasterEngine: sampled images and 1-bit image masks.
//
// Both resample the source to the device grid with integer steps: the
// destination is scaledWidth x scaledHeight pixels, and destination pixel
// (x, y) takes the box of source columns col(x) .. col(x + 1) - 1 and the
// source rows read for its row (at least one of each), where
// col(x) = x * (w / scaledWidth) + floor(x * (w mod scaledWidth) / scaledWidth)
// is the Bresenham accumulator of the column steps written in closed form.
// Shrinking averages the box, enlarging repeats samples and rows.
//
// Source rows are summed per column as they are read, so memory is one row
// of sums whatever the image height, and only destination pixels that can
// land on the bitmap are computed: the work is the source rows actually
// read plus the visible destination area. Rows of an opaque image that lie
// inside the clip are written straight into the bitmap (the pipe's opaque
// shortcut); everything else goes through the PixelPipe.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/raster_engine.h"
#include "util/limits.h"
#include "util/work_budget.h"

namespace {

// Source rows summed into one block; later rows of the same block are read
// but left out of the average, so a column sum (255 per row) fits 32 bits.
constexpr int64_t kMaxSummedRows = int64_t{1} << 24;

double clampCoordinate(double v) {
  if (!(v == v)) return 0;
  return std::clamp(v, -limits::kMaxRasterCoordinate, limits::kMaxRasterCoordinate);
}

int floorInt(double v) { return static_cast<int>(std::floor(clampCoordinate(v))); }
int ceilInt(double v) { return static_cast<int>(std::ceil(clampCoordinate(v))); }
int truncInt(double v) { return static_cast<int>(clampCoordinate(v)); }
int roundInt(double v) { return floorInt(v + 0.5); }

// Where the image lands: the integer scaling scheme of the set-up.
struct ImageGeometry {
  bool rotate = false;
  double xShear = 0, yShear = 0, yShear1 = 0;
  int tx = 0, ty = 0;
  int scaledWidth = 1, scaledHeight = 1;
  int xSign = 1, ySign = 1;
  int box[4] = {0, 0, 0, 0};  // device x0, y0, x1, y1
};

// The origin and extent on one axis: start, scale (signed), glyph mode.
void scaleAxis(double start, double scale, bool glyphMode, int* t, int* scaled) {
  int t1, t2;
  if (glyphMode) {
    if (scale >= 0) {
      t1 = floorInt(start + 0.5);
      t2 = floorInt(start + scale + 0.5) - 1;
    } else {
      t1 = floorInt(start + 0.5) - 1;
      t2 = floorInt(start + scale + 0.5);
    }
  } else {
    // Every pixel the image covers by more than 0.01 of its width; an edge
    // on (or within 0.01 of) a pixel boundary adds no pixel beyond it.
    if (scale >= 0) {
      t1 = floorInt(start + 0.01);
      t2 = std::max(t1, ceilInt(start + scale - 0.01) - 1);
    } else {
      t1 = ceilInt(start - 0.01) - 1;
      t2 = std::min(t1, floorInt(start + scale + 0.01));
    }
  }
  *t = t1;
  *scaled = std::abs(t2 - t1) + 1;
}

bool computeGeometry(const double* m, bool glyphMode, ImageGeometry* g) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!(std::fabs(det) >= 0.000001)) return false;
  double xScale, yScale;
  if (std::fabs(m[0]) >= std::fabs(m[1])) {
    g->rotate = false;
    xScale = m[0];
    yScale = m[3] - m[1] * m[2] / m[0];
    g->xShear = m[2] / yScale;
    g->yShear = m[1] / m[0];
  } else {
    g->rotate = true;
    xScale = -m[1];
    yScale = m[2] - m[0] * m[3] / m[1];
    g->xShear = -m[3] / yScale;
    g->yShear = -m[0] / m[1];
  }
  if (!std::isfinite(xScale) || !std::isfinite(yScale) || !std::isfinite(g->xShear) ||
      !std::isfinite(g->yShear) || !std::isfinite(m[4]) || !std::isfinite(m[5])) {
    return false;
  }
  scaleAxis(m[4], xScale, glyphMode, &g->tx, &g->scaledWidth);
  scaleAxis(m[5], yScale, glyphMode, &g->ty, &g->scaledHeight);
  g->xSign = xScale >= 0 ? 1 : -1;
  g->ySign = yScale >= 0 ? 1 : -1;
  g->yShear1 = g->xSign * g->yShear;

  const int ux = g->xSign * (g->scaledWidth - 1);
  const int lx = roundInt(g->xShear * g->ySign * (g->scaledHeight - 1));
  const int ly = g->ySign * (g->scaledHeight - 1);
  const int corners[4][2] = {{0, 0},
                             {ux, truncInt(g->yShear * ux)},
                             {lx, ly + truncInt(g->yShear * lx)},
                             {ux + lx, ly + truncInt(g->yShear * (ux + lx))}};
  for (int i = 0; i < 4; ++i) {
    const int u = corners[i][0], v = corners[i][1];
    const int dx = g->rotate ? g->tx + v : g->tx + u;
    const int dy = g->rotate ? g->ty - u : g->ty + v;
    if (i == 0 || dx < g->box[0]) g->box[0] = dx;
    if (i == 0 || dy < g->box[1]) g->box[1] = dy;
    if (i == 0 || dx > g->box[2]) g->box[2] = dx;
    if (i == 0 || dy > g->box[3]) g->box[3] = dy;
  }
  return true;
}

// Narrows [*x0, *x1] to the x where lo <= a + b * x <= hi, with a pixel of
// margin for the truncations (callers still bound-check every pixel).
void narrowLinear(double a, double b, double lo, double hi, int64_t* x0, int64_t* x1) {
  lo -= 2;
  hi += 2;
  if (b == 0) {
    if (!(a >= lo && a <= hi)) *x1 = *x0 - 1;
    return;
  }
  double t0 = (lo - a) / b, t1 = (hi - a) / b;
  if (t0 > t1) std::swap(t0, t1);
  t0 = std::max(t0, static_cast<double>(*x0));
  t1 = std::min(t1, static_cast<double>(*x1));
  if (!(t0 <= t1)) {
    *x1 = *x0 - 1;
    return;
  }
  *x0 = static_cast<int64_t>(std::floor(t0));
  *x1 = static_cast<int64_t>(std::ceil(t1));
}

// sums[i] += row[i] * copies for i < n. Shrinking a large image spends its
// time here, once per source row: the blocks of 16 let the compiler use
// vector instructions (the pointers never overlap).
void addRow(uint32_t* __restrict sums, const uint8_t* __restrict row, size_t n, uint32_t copies) {
  constexpr size_t kBlock = 16;
  size_t i = 0;
  if (copies == 1) {
    for (; i + kBlock <= n; i += kBlock)
      for (size_t j = 0; j < kBlock; ++j) sums[i + j] += row[i + j];
  } else {
    for (; i + kBlock <= n; i += kBlock)
      for (size_t j = 0; j < kBlock; ++j) sums[i + j] += row[i + j] * copies;
  }
  for (; i < n; ++i) sums[i] += row[i] * copies;
}

// What is summed per source column: the mask's 0/1 bytes, or the color
// components and the alpha.
enum class SampleKind { Mask, Gray, Rgb };

template <SampleKind K>
constexpr int kColorCount = K == SampleKind::Rgb ? 3 : 1;

// One call of fillImageMask or drawImage.
template <SampleKind K>
class ImageDrawer {
 public:
  ImageDrawer(RasterEngine& engine, const ImageGeometry& g, int w, int h, bool hasAlpha)
      : e_(engine), g_(g), w_(w), h_(h), hasAlpha_(hasAlpha),
        outN_(rasterComponentCount(engine.bitmap()->mode())) {}

  template <typename ReadRow>
  void run(ReadRow readRow, ClipResult boxClass);

 private:
  static constexpr int kN = kColorCount<K>;

  // Reads n source rows into the column sums.
  template <typename ReadRow>
  void readBlock(ReadRow& readRow, int64_t n);
  // Output pixels xa..xb of the current block into colors_ / shapes_.
  void computeRow(int64_t xa, int64_t xb);
  template <typename T>
  void computeRowFrom(const T* sums, const T* alphaSums, int64_t xa, int64_t xb);
  void drawRow(int64_t y, int64_t xa, int64_t xb, ClipResult boxClass);
  // Device pixels d0..d1 of row dy (on the bitmap): colors and shapes are
  // the entries of d0, step the entries per pixel rightwards.
  void drawDeviceRow(int dy, int d0, int d1, const uint8_t* colors, const float* shapes, ptrdiff_t step,
                     ClipResult boxClass);
  // Output pixel i at device (dx, dy), through the clip.
  void drawPixelAt(int64_t i, int dx, int dy, ClipResult rowClass);
  // One pixel through the clip's own test (color: the entry; masks: unused).
  void drawClipped(int dx, int dy, const uint8_t* color, float shape, ClipResult rowClass);
  // Quarter-turned rows are device columns: kept in a tile of neighbouring
  // columns and drawn by device rows, so writes stay in the same cache lines.
  void queueColumn(int64_t y, int64_t xa, int64_t xb, int k1, int dx, ClipResult boxClass);
  void flushColumns(ClipResult boxClass);
  // The color of one computed entry (gray fills all three components).
  static RasterColor colorFrom(const uint8_t* p) {
    if constexpr (kN == 1) {
      return RasterColor::gray(p[0]);
    } else {
      return RasterColor::rgb(p[0], p[1], p[2]);
    }
  }

  RasterEngine& e_;
  const ImageGeometry& g_;
  int w_, h_;
  bool hasAlpha_;
  int outN_;  // bytes per bitmap pixel: gray rows may land on RGB bitmaps
  std::vector<uint8_t> row_, alphaRow_;
  std::vector<uint32_t> sums_, alphaSums_;
  int64_t blockRows_ = 0;
  bool ended_ = false;       // the source said every later row repeats row_
  bool sumsConstant_ = false;  // the sums hold row_ once, and it repeats
  bool plainRows_ = false;     // every block is one source row: no sums
  std::vector<uint8_t> colors_;
  std::vector<float> shapes_;
  bool fastOpaque_ = false;
  PixelPipe* pipe_ = nullptr;
  int64_t firstIndex_ = 0;
  static constexpr size_t kTileColumns = 16;
  struct TileColumn {
    int64_t y, xa, xb;
    int k1, dx;
  };
  std::vector<TileColumn> tile_;
  size_t tileCapacity_ = 0;  // entries per column slot
  std::vector<uint8_t> tileColors_;
  std::vector<float> tileShapes_;
};

template <SampleKind K>
template <typename ReadRow>
void ImageDrawer<K>::readBlock(ReadRow& readRow, int64_t n) {
  const size_t samples = static_cast<size_t>(w_) * kN;
  if (plainRows_) {
    // One source row per block: the row itself stands for the sums.
    if (!ended_ && !readRow(row_.data(), hasAlpha_ ? alphaRow_.data() : nullptr)) ended_ = true;
    blockRows_ = 1;
    return;
  }
  if (ended_ && sumsConstant_) return;  // the same block again
  std::fill(sums_.begin(), sums_.end(), 0u);
  if (hasAlpha_) std::fill(alphaSums_.begin(), alphaSums_.end(), 0u);
  blockRows_ = 0;
  auto add = [&](uint32_t copies) {
    addRow(sums_.data(), row_.data(), samples, copies);
    if (hasAlpha_) addRow(alphaSums_.data(), alphaRow_.data(), static_cast<size_t>(w_), copies);
    blockRows_ += copies;
  };
  for (int64_t r = 0; r < n; ++r) {
    if (ended_) {
      // Every remaining row repeats row_: add it once per row left (a block
      // made only of it is the row itself, kept for the blocks to come).
      if (blockRows_ == 0) {
        sumsConstant_ = true;
        add(1);
      } else {
        add(static_cast<uint32_t>(std::min(n - r, kMaxSummedRows - blockRows_)));
      }
      return;
    }
    if (!readRow(row_.data(), hasAlpha_ ? alphaRow_.data() : nullptr)) ended_ = true;
    if (blockRows_ < kMaxSummedRows) add(1);
  }
}

template <SampleKind K>
void ImageDrawer<K>::computeRow(int64_t xa, int64_t xb) {
  if (plainRows_) {
    computeRowFrom(row_.data(), alphaRow_.data(), xa, xb);
  } else {
    computeRowFrom(sums_.data(), alphaSums_.data(), xa, xb);
  }
}

template <SampleKind K>
template <typename T>
void ImageDrawer<K>::computeRowFrom(const T* sums, const T* alphaSums, int64_t xa, int64_t xb) {
  const int64_t sw = g_.scaledWidth;
  const int64_t xp = w_ / sw, xq = w_ % sw;
  const size_t count = static_cast<size_t>(xb - xa + 1);
  if (colors_.size() < count * kN) colors_.resize(count * kN);
  if (shapes_.size() < count) shapes_.resize(count);
  // 1 / block size, kept while the size repeats. The tiny addition keeps
  // exact quotients (765 / 3) from truncating one too low; block sizes
  // stay far below 10^7 in practice, where it cannot push a quotient up.
  uint64_t lastSize = 0;
  double inverse = 1;
  int64_t col = xa * xp + (xa * xq) / sw;
  int64_t x = xa;
  if constexpr (K != SampleKind::Mask) {
    if (xq == 0 && !hasAlpha_) {
      // Shrinking by a whole number of columns: every block before the
      // last columns has the same size, so the loop below reduces to sums
      // (the same arithmetic, without the per-pixel bookkeeping).
      const uint64_t size = static_cast<uint64_t>(blockRows_) * static_cast<uint64_t>(xp);
      const double blockInverse = 1.0 / static_cast<double>(size);
      const int64_t stop = std::min(xb, w_ / xp - 1);
      uint8_t* out = colors_.data();
      for (; x <= stop; ++x, col += xp) {
        const T* s = sums + col * kN;
        for (int k = 0; k < kN; ++k) {
          uint64_t acc = 0;
          for (int64_t c = 0; c < xp; ++c) acc += s[c * kN + k];
          *out++ = static_cast<uint8_t>(std::min(static_cast<double>(acc) * blockInverse + 1e-7, 255.0));
        }
        shapes_[static_cast<size_t>(x - xa)] = 1.0f;
      }
    }
  }
  if (xp == 0) {
    // Enlarging: every output pixel takes one source column, the columns
    // stepped by the accumulator instead of a division per pixel (the
    // arithmetic below is the general loop's for one-column blocks).
    const uint64_t size = static_cast<uint64_t>(blockRows_);
    const double blockInverse = 1.0 / static_cast<double>(size);
    int64_t rem = (xa * xq) % sw;
    for (; x <= xb; ++x) {
      const int64_t c0 = std::min<int64_t>(col, w_ - 1);
      const size_t i = static_cast<size_t>(x - xa);
      if constexpr (K == SampleKind::Mask) {
        const uint64_t acc = sums[c0];
        shapes_[i] = acc == 0 ? 0.0f : acc == size ? 1.0f : static_cast<float>(static_cast<double>(acc) / size);
      } else if (size == 1) {
        for (int k = 0; k < kN; ++k) colors_[i * kN + k] = static_cast<uint8_t>(sums[c0 * kN + k]);
        shapes_[i] = hasAlpha_ ? static_cast<float>(alphaSums[c0] / 255.0) : 1.0f;
      } else {
        for (int k = 0; k < kN; ++k) {
          colors_[i * kN + k] = static_cast<uint8_t>(
              std::min(static_cast<double>(sums[c0 * kN + k]) * blockInverse + 1e-7, 255.0));
        }
        shapes_[i] = hasAlpha_ ? static_cast<float>(static_cast<double>(alphaSums[c0]) * blockInverse / 255.0)
                               : 1.0f;
      }
      rem += xq;
      if (rem >= sw) {
        rem -= sw;
        ++col;
      }
    }
  }
  for (; x <= xb; ++x) {
    const int64_t next = (x + 1) * xp + ((x + 1) * xq) / sw;
    const int64_t cols = std::max<int64_t>(next - col, 1);
    const int64_t c0 = std::min<int64_t>(col, w_ - 1);
    const int64_t c1 = std::min<int64_t>(c0 + cols, w_);
    const uint64_t size = static_cast<uint64_t>(blockRows_) * static_cast<uint64_t>(c1 - c0);
    const size_t i = static_cast<size_t>(x - xa);
    if constexpr (K == SampleKind::Mask) {
      uint64_t acc = 0;
      for (int64_t c = c0; c < c1; ++c) acc += sums[c];
      // The whole block set counts as exactly 1, whatever the rounding.
      shapes_[i] = acc == 0 ? 0.0f : acc == size ? 1.0f : static_cast<float>(static_cast<double>(acc) / size);
    } else {
      uint8_t* out = colors_.data() + i * kN;
      if (size == 1) {
        for (int k = 0; k < kN; ++k) out[k] = static_cast<uint8_t>(sums[c0 * kN + k]);
        shapes_[i] = hasAlpha_ ? static_cast<float>(alphaSums[c0] / 255.0) : 1.0f;
      } else {
        if (size != lastSize) {
          lastSize = size;
          inverse = 1.0 / static_cast<double>(size);
        }
        uint64_t acc[kN] = {};
        for (int64_t c = c0; c < c1; ++c)
          for (int k = 0; k < kN; ++k) acc[k] += sums[c * kN + k];
        for (int k = 0; k < kN; ++k) {
          out[k] = static_cast<uint8_t>(std::min(static_cast<double>(acc[k]) * inverse + 1e-7, 255.0));
        }
        if (hasAlpha_) {
          uint64_t a = 0;
          for (int64_t c = c0; c < c1; ++c) a += alphaSums[c];
          shapes_[i] = static_cast<float>(static_cast<double>(a) * inverse / 255.0);
        } else {
          shapes_[i] = 1.0f;
        }
      }
    }
    col = next;
  }
}

template <SampleKind K>
void ImageDrawer<K>::drawPixelAt(int64_t i, int dx, int dy, ClipResult rowClass) {
  const size_t k = static_cast<size_t>(i - firstIndex_);
  drawClipped(dx, dy, &colors_[k * kN], shapes_[k], rowClass);
}

template <SampleKind K>
void ImageDrawer<K>::drawRow(int64_t y, int64_t xa, int64_t xb, ClipResult boxClass) {
  RasterBitmap* bitmap = e_.bitmap();
  const int k1 = roundInt(g_.xShear * g_.ySign * static_cast<double>(y));
  double y10 = g_.ySign * static_cast<double>(y) + g_.yShear * k1;
  if (g_.yShear1 < 0) y10 += 0.999;
  firstIndex_ = xa;

  if (!g_.rotate && g_.yShear == 0) {
    // The row is one device row and one run of device columns.
    const int dy = g_.ty + truncInt(y10);
    if (dy < 0 || dy >= bitmap->height()) return;
    auto devX = [&](int64_t x) { return static_cast<int>(g_.tx + k1 + g_.xSign * x); };
    int d0 = devX(xa), d1 = devX(xb);
    if (d0 > d1) std::swap(d0, d1);
    d0 = std::max(d0, 0);
    d1 = std::min(d1, bitmap->width() - 1);
    if (d0 > d1) return;
    const size_t k = static_cast<size_t>(g_.xSign * (d0 - g_.tx - k1) - xa);
    drawDeviceRow(dy, d0, d1, colors_.data() + k * kN, shapes_.data() + k, g_.xSign, boxClass);
    return;
  }
  if (g_.rotate && g_.yShear == 0) {
    // One device column: drawn with its neighbours, row by row.
    queueColumn(y, xa, xb, k1, g_.tx + truncInt(y10), boxClass);
    return;
  }
  // Sheared: pixel by pixel.
  for (int64_t x = xa; x <= xb; ++x) {
    const int64_t x1 = k1 + g_.xSign * x;
    const int yOff = truncInt(y10 + g_.yShear1 * static_cast<double>(x));
    int dx, dy;
    if (g_.rotate) {
      dx = g_.tx + yOff;
      dy = static_cast<int>(g_.ty - x1);
    } else {
      dx = static_cast<int>(g_.tx + x1);
      dy = g_.ty + yOff;
    }
    drawPixelAt(x, dx, dy, boxClass);
  }
}

template <SampleKind K>
void ImageDrawer<K>::drawDeviceRow(int dy, int d0, int d1, const uint8_t* colors, const float* shapes,
                                   ptrdiff_t step, ClipResult boxClass) {
  PixelPipe& pipe = *pipe_;
  RasterBitmap* bitmap = e_.bitmap();
  ClipRegion& clip = e_.clip();
  if (!chargeWork(d1 - d0 + 1)) return;  // pixels of the page's work budget
  ClipResult rowClass = boxClass;
  int i0 = d0, i1 = d1;  // the part known to be inside the clip
  if (boxClass != ClipResult::AllInside) {
    rowClass = clip.classifySpan(d0, d1, dy);
    if (rowClass == ClipResult::AllOutside) return;
    if (rowClass == ClipResult::Partial) {
      i1 = i0 - 1;
      if (clip.pathCount() == 0 && dy >= clip.yMin() && dy + 1.0 <= clip.yMax()) {
        i0 = std::max(d0, static_cast<int>(std::ceil(clip.xMin())));
        i1 = std::min(d1, static_cast<int>(std::floor(clip.xMax())) - 1);
      }
      // No inside part: every pixel takes the edge path below.
      if (i0 > i1) i0 = d1 + 1, i1 = d1;
    }
  }
  auto edgePixel = [&](int dx) {
    const ptrdiff_t k = (dx - d0) * step;
    drawClipped(dx, dy, colors + k * kN, shapes[k], ClipResult::Partial);
  };
  for (int dx = d0; dx < std::min(i0, d1 + 1); ++dx) edgePixel(dx);
  for (int dx = std::max(i1 + 1, d0); dx <= d1; ++dx) edgePixel(dx);
  if (i0 > i1) return;
  ptrdiff_t k = (i0 - d0) * step;
  if constexpr (K == SampleKind::Mask) {
    // Runs of fully set pixels are spans; the rest pixel by pixel.
    int dx = i0;
    while (dx <= i1) {
      const float s = shapes[k];
      if (s >= 1.0f) {
        int end = dx;
        ptrdiff_t kk = k;
        while (end + 1 <= i1 && shapes[kk + step] >= 1.0f) ++end, kk += step;
        pipe.drawSpan(dx, end, dy);
        k = kk + step;
        dx = end + 1;
        continue;
      }
      if (s > 0) {
        pipe.moveTo(dx, dy);
        pipe.drawPixel(s);
      }
      ++dx;
      k += step;
    }
  } else if (fastOpaque_) {
    const RasterColorMode mode = bitmap->mode();
    uint8_t* dst = bitmap->row(dy) + static_cast<size_t>(i0) * outN_;
    const uint8_t* src = colors + k * kN;
    const ptrdiff_t srcStep = step * kN;
    const int n = i1 - i0 + 1;
    if (kN < outN_) {
      // Gray rows on an RGB bitmap.
      for (int j = 0; j < n; ++j, src += srcStep, dst += 3) dst[0] = dst[1] = dst[2] = src[0];
    } else if (mode == RasterColorMode::Mono8) {
      if (step > 0) {
        std::memcpy(dst, src, static_cast<size_t>(n));
      } else {
        for (int j = 0; j < n; ++j, src += srcStep) dst[j] = src[0];
      }
    } else if (mode == RasterColorMode::Rgb8) {
      if (step > 0) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 3);
      } else {
        for (int j = 0; j < n; ++j, src += srcStep, dst += 3) std::memcpy(dst, src, 3);
      }
    } else {
      for (int j = 0; j < n; ++j, src += srcStep, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    }
    if (bitmap->alpha()) std::memset(bitmap->alphaRow(dy) + i0, 255, static_cast<size_t>(n));
    e_.extendModifiedRegion(i0, dy, i1, dy);
  } else {
    pipe.moveTo(i0, dy);
    for (int dx = i0; dx <= i1; ++dx, k += step) {
      const float s = shapes[k];
      if (s <= 0) {
        pipe.skip(1);
        continue;
      }
      pipe.drawPixelColor(colorFrom(colors + k * kN), s);
    }
  }
}

template <SampleKind K>
void ImageDrawer<K>::drawClipped(int dx, int dy, const uint8_t* color, float shape, ClipResult rowClass) {
  if (shape <= 0) return;
  if constexpr (K == SampleKind::Mask) {
    e_.drawClippedPixel(*pipe_, dx, dy, nullptr, shape, rowClass);
  } else {
    const RasterColor c = colorFrom(color);
    e_.drawClippedPixel(*pipe_, dx, dy, &c, shape, rowClass);
  }
}

template <SampleKind K>
void ImageDrawer<K>::queueColumn(int64_t y, int64_t xa, int64_t xb, int k1, int dx, ClipResult boxClass) {
  // A tile holds neighbouring columns of one offset; anything else starts
  // a new one.
  if (!tile_.empty() && (tile_.size() == kTileColumns || k1 != tile_.back().k1 || y != tile_.back().y + 1)) {
    flushColumns(boxClass);
  }
  const size_t capacity = static_cast<size_t>(xb - xa + 1);
  if (tileCapacity_ < capacity) {
    // Grown only between tiles: the slots keep a common stride.
    flushColumns(boxClass);
    tileCapacity_ = capacity;
    tileColors_.resize(kTileColumns * tileCapacity_ * kN);
    tileShapes_.resize(kTileColumns * tileCapacity_);
  }
  const size_t at = tile_.size();
  std::memcpy(&tileColors_[at * tileCapacity_ * kN], colors_.data(), capacity * kN);
  std::memcpy(&tileShapes_[at * tileCapacity_], shapes_.data(), capacity * sizeof(float));
  tile_.push_back({y, xa, xb, k1, dx});
}

template <SampleKind K>
void ImageDrawer<K>::flushColumns(ClipResult boxClass) {
  if (tile_.empty()) return;
  RasterBitmap* bitmap = e_.bitmap();
  const int n = static_cast<int>(tile_.size());
  // Columns left to right (a negative y step walks the device leftwards).
  const int first = tile_.front().dx < tile_.back().dx ? 0 : n - 1;
  const int dir = first == 0 ? 1 : -1;
  const int dxLeft = tile_[static_cast<size_t>(first)].dx;
  const int64_t k1 = tile_.front().k1;
  // dy = ty - k1 - xSign * x over every column's x range.
  int64_t yLo = INT64_MAX, yHi = INT64_MIN;
  for (const TileColumn& c : tile_) {
    const int64_t a = g_.ty - k1 - g_.xSign * c.xa, b = g_.ty - k1 - g_.xSign * c.xb;
    yLo = std::min({yLo, a, b});
    yHi = std::max({yHi, a, b});
  }
  yLo = std::max<int64_t>(yLo, 0);
  yHi = std::min<int64_t>(yHi, bitmap->height() - 1);
  // Under a clip path every pixel takes its own coverage (a short row's
  // classification looks at its top sub-row only).
  const bool perPixel = boxClass != ClipResult::AllInside && e_.clip().pathCount() != 0;
  uint8_t rowColors[kTileColumns * 3];
  float rowShapes[kTileColumns];
  for (int64_t dy = yLo; dy <= yHi; ++dy) {
    const int64_t x = g_.xSign * (g_.ty - k1 - dy);
    // The pixels of this device row, left to right; runs of columns that
    // reach it are drawn as rows.
    int runStart = -1;
    for (int p = 0; p <= n; ++p) {
      bool present = false;
      if (p < n) {
        const size_t j = static_cast<size_t>(first + dir * p);
        const TileColumn& c = tile_[j];
        present = x >= c.xa && x <= c.xb && c.dx >= 0 && c.dx < bitmap->width();
        if (present) {
          const size_t i = static_cast<size_t>(x - c.xa);
          std::memcpy(rowColors + p * kN, &tileColors_[(j * tileCapacity_ + i) * kN], kN);
          rowShapes[p] = tileShapes_[j * tileCapacity_ + i];
        }
      }
      if (present && runStart < 0) runStart = p;
      if (!present && runStart >= 0) {
        if (perPixel) {
          for (int q = runStart; q < p; ++q) drawClipped(dxLeft + q, static_cast<int>(dy), rowColors + q * kN, rowShapes[q],
                                                     ClipResult::Partial);
        } else {
          drawDeviceRow(static_cast<int>(dy), dxLeft + runStart, dxLeft + p - 1, rowColors + runStart * kN,
                        rowShapes + runStart, 1, boxClass);
        }
        runStart = -1;
      }
    }
  }
  tile_.clear();
}
template <SampleKind K>
template <typename ReadRow>
void ImageDrawer<K>::run(ReadRow readRow, ClipResult boxClass) {
  const size_t samples = static_cast<size_t>(w_) * kN;
  row_.assign(samples, 0);
  sums_.assign(samples, 0);
  if (hasAlpha_) {
    alphaRow_.assign(static_cast<size_t>(w_), 0);
    alphaSums_.assign(static_cast<size_t>(w_), 0);
  }
  const RasterState& state = e_.state();
  const bool antialias = e_.vectorAntialias();
  PixelPipe pipe = [&] {
    if constexpr (K == SampleKind::Mask) {
      return e_.makePipe(state.fillSource.get(), state.fillAlpha, true);
    } else {
      const bool shaped = hasAlpha_ || (antialias && boxClass != ClipResult::AllInside);
      return e_.makePipe(nullptr, state.fillAlpha, shaped);
    }
  }();
  pipe_ = &pipe;
  fastOpaque_ = K != SampleKind::Mask && !hasAlpha_ && e_.bitmap()->mode() != RasterColorMode::Mono1 &&
                state.fillAlpha == 1.0 && !state.softMask && !state.blend && !state.inNonIsolatedGroup;
  if (antialias) e_.invalidateCoverageRow();

  // The device area that can be painted: the clip rectangle on the bitmap.
  ClipRegion& clip = e_.clip();
  const double vx0 = std::max(0, clip.xMinI()), vx1 = std::min(e_.bitmap()->width() - 1, clip.xMaxI());
  const double vy0 = std::max(0, clip.yMinI()), vy1 = std::min(e_.bitmap()->height() - 1, clip.yMaxI());

  const int64_t sh = g_.scaledHeight, sw = g_.scaledWidth;
  const int64_t yp = h_ / sh, yq = h_ % sh;
  plainRows_ = yp == 0 || (yp == 1 && yq == 0);
  int64_t previousStep = 1;
  for (int64_t y = 0; y < sh; ++y) {
    const int64_t yStep = yp + ((y + 1) * yq) / sh - (y * yq) / sh;
    const int64_t n = yp > 0 ? yStep : previousStep;
    previousStep = yStep;
    if (n > 0) readBlock(readRow, n);
    if (blockRows_ == 0) continue;

    // The destination columns of this row that can reach the visible area.
    const int k1 = roundInt(g_.xShear * g_.ySign * static_cast<double>(y));
    double y10 = g_.ySign * static_cast<double>(y) + g_.yShear * k1;
    if (g_.yShear1 < 0) y10 += 0.999;
    int64_t xa = 0, xb = sw - 1;
    if (g_.rotate) {
      narrowLinear(g_.tx + y10, g_.yShear1, vx0, vx1, &xa, &xb);
      narrowLinear(static_cast<double>(g_.ty) - k1, -g_.xSign, vy0, vy1, &xa, &xb);
    } else {
      narrowLinear(static_cast<double>(g_.tx) + k1, g_.xSign, vx0, vx1, &xa, &xb);
      narrowLinear(g_.ty + y10, g_.yShear1, vy0, vy1, &xa, &xb);
    }
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, sw - 1);
    if (xa > xb) continue;
    computeRow(xa, xb);
    drawRow(y, xa, xb, boxClass);
  }
  flushColumns(boxClass);
  e_.notePainted(pipe);
  pipe_ = nullptr;
}

// Common checks: a drawable geometry whose box meets the clip.
bool prepare(RasterEngine& engine, const double* m, bool glyphMode, int w, int h, ImageGeometry* g,
             ClipResult* boxClass, RasterStatus* status) {
  *status = RasterStatus::Ok;
  if (!computeGeometry(m, glyphMode, g)) {
    *status = RasterStatus::SingularMatrix;
    return false;
  }
  if (w <= 0 || h <= 0) return false;
  *boxClass = engine.clip().classifyRect(g->box[0], g->box[1], g->box[2], g->box[3]);
  engine.setLastClipResult(*boxClass);
  return *boxClass != ClipResult::AllOutside;
}

}  // namespace

RasterStatus RasterEngine::fillImageMask(ImageMaskRowSource source, void* data, int w, int h,
                                         const double m[6], bool glyphMode) {
  ImageGeometry g;
  ClipResult boxClass;
  RasterStatus status;
  if (!prepare(*this, m, glyphMode, w, h, &g, &boxClass, &status)) return status;
  ImageDrawer<SampleKind::Mask> drawer(*this, g, w, h, false);
  drawer.run([source, data](uint8_t* row, uint8_t*) { return source(data, row); }, boxClass);
  return RasterStatus::Ok;
}

RasterStatus RasterEngine::drawImage(ImageRowSource source, void* data, RasterColorMode sourceMode,
                                     bool hasAlpha, int w, int h, const double m[6]) {
  const RasterColorMode mode = bitmap_->mode();
  const bool fits = sourceMode == RasterColorMode::Mono8 || sourceMode == mode;
  if (!fits) return RasterStatus::ModeMismatch;
  ImageGeometry g;
  ClipResult boxClass;
  RasterStatus status;
  if (!prepare(*this, m, false, w, h, &g, &boxClass, &status)) return status;
  auto read = [source, data](uint8_t* row, uint8_t* alpha) { return source(data, row, alpha); };
  if (rasterComponentCount(sourceMode) == 3) {
    ImageDrawer<SampleKind::Rgb> drawer(*this, g, w, h, hasAlpha);
    drawer.run(read, boxClass);
  } else {
    ImageDrawer<SampleKind::Gray> drawer(*this, g, w, h, hasAlpha);
    drawer.run(read, boxClass);
  }
  return RasterStatus::Ok;
}
