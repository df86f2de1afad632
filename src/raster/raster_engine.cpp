/*
 * Implements the engine's state setters, path fills, clipped run and pixel drawing, and
 * whole-bitmap operations over one borrowed RasterBitmap. A fill turns the path into an EdgeList
 * and lets a SpanScanner produce spans or 4x4 coverage rows. Those are checked against the current
 * state's ClipRegion, and the surviving pixels go to a PixelPipe built by makePipe; notePainted
 * then grows the modified box. Drawing state lives in state_, which pushState and popState
 * exchange with the saved_ stack. The coverage buffer, the counts_ and inside_ scratch rows, the
 * cached coverage row and the group backdrop belong to the engine and survive those exchanges.
 * clearTo, compositeBitmap, flattenOntoBackdrop and copyRegionFrom work directly on rows and the
 * alpha plane.
 */
#include "raster/raster_engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "raster/edge_list.h"
#include "raster/span_scanner.h"
#include "util/gmem.h"
#include "util/limits.h"
#include "util/work_budget.h"

namespace {

double clampAlpha(double a) {
  if (std::isnan(a)) return 1.0;
  return std::clamp(a, 0.0, 1.0);
}

}  // namespace

// Builds a fresh screen from params and forwards to the shared-screen constructor, so both
// constructors run the same size check and setup.
RasterEngine::RasterEngine(RasterBitmap* bitmap, bool vectorAntialias, const HalftoneParams& params)
    : RasterEngine(bitmap, vectorAntialias, std::make_shared<const HalftoneScreen>(params)) {}

RasterEngine::RasterEngine(RasterBitmap* bitmap, bool vectorAntialias,
                           std::shared_ptr<const HalftoneScreen> screen)
    : bitmap_(bitmap), antialias_(vectorAntialias), antialiasAvailable_(vectorAntialias) {
  // Subpixel rows and columns (4 per pixel) are ints in the scanner and the
  // clip.
  if (bitmap->width() > limits::kMaxRasterExtent || bitmap->height() > limits::kMaxRasterExtent) {
    // Thrown before state_ or the coverage buffer is allocated.
    throw GMemException();
  }
  // A null screen falls back to one built from default parameters, so state_->screen is non-null
  // after construction.
  if (!screen) screen = std::make_shared<const HalftoneScreen>(HalftoneParams());
  state_ = std::make_unique<RasterState>(bitmap->width(), bitmap->height(), vectorAntialias,
                                         std::move(screen));
  // Only an anti-aliased engine gets a coverage buffer; setVectorAntialias ANDs with
  // antialiasAvailable_, so antialias_ can never be true while this buffer is null.
  if (vectorAntialias) coverage_ = std::make_unique<CoverageBuffer>(bitmap->width());
  // Starts with an empty region, i.e. minimum above maximum.
  resetModifiedRegion();
}

RasterEngine::~RasterEngine() = default;

// ---- state ----

void RasterEngine::setStrokeSource(std::unique_ptr<ColorSource> source) {
  // A null source is ignored and the current source stays in place.
  if (source) state_->strokeSource = std::move(source);
}

void RasterEngine::setFillSource(std::unique_ptr<ColorSource> source) {
  if (source) state_->fillSource = std::move(source);
}

void RasterEngine::setStrokeColor(const RasterColor& color) {
  state_->strokeSource = std::make_unique<SolidColorSource>(color);
}

void RasterEngine::setFillColor(const RasterColor& color) {
  state_->fillSource = std::make_unique<SolidColorSource>(color);
}

void RasterEngine::setScreen(std::shared_ptr<const HalftoneScreen> screen) {
  // Ignoring null keeps the state's screen non-null.
  if (screen) state_->screen = std::move(screen);
}

void RasterEngine::setStrokeAlpha(double alpha) { state_->strokeAlpha = clampAlpha(alpha); }

void RasterEngine::setFillAlpha(double alpha) { state_->fillAlpha = clampAlpha(alpha); }

void RasterEngine::setFlatness(double flatness) {
  // The test is written so that NaN fails it and also ends up as 1.0; e.g. 0.3 becomes 1.0, while
  // 2.5 is kept.
  state_->flatness = flatness >= 1.0 ? flatness : 1.0;
}

void RasterEngine::setDash(const double* dash, int count, double phase) {
  // Clearing first means a null array or count <= 0 leaves an empty pattern (solid lines); the
  // phase is stored either way.
  state_->dash.clear();
  if (dash && count > 0) state_->dash.assign(dash, dash + count);
  state_->dashPhase = phase;
}

void RasterEngine::installSoftMask(std::unique_ptr<RasterBitmap> mask) {
  // A null mask becomes a null shared_ptr, which makePipe passes on as no soft mask.
  state_->softMask = std::shared_ptr<const RasterBitmap>(std::move(mask));
}

void RasterEngine::markNonIsolatedGroup(const RasterBitmap* backdrop, int dx, int dy) {
  // The backdrop and offset are engine members, not state, so popState does not restore them; only
  // the inNonIsolatedGroup flag is saved and restored with the state.
  groupBackdrop_ = backdrop;
  groupX_ = dx;
  groupY_ = dy;
  state_->inNonIsolatedGroup = true;
}

void RasterEngine::pushState() {
  // After the swap, the saved entry is the previous state object itself and the copy becomes
  // current, so later changes touch only the copy and popState puts the untouched original back.
  saved_.push_back(std::make_unique<RasterState>(*state_));
  std::swap(saved_.back(), state_);
}

RasterStatus RasterEngine::popState() {
  if (saved_.empty()) return RasterStatus::NoSavedState;
  // The current state, with its clip and sources, is discarded.
  state_ = std::move(saved_.back());
  saved_.pop_back();
  return RasterStatus::Ok;
}

void RasterEngine::setVectorAntialias(bool on) {
  antialias_ = on && antialiasAvailable_;
}

void RasterEngine::resetModifiedRegion() {
  // Minimums past the last pixel and maximums at -1 form an inverted box that the first real
  // extension replaces on every side.
  modXMin_ = bitmap_->width();
  modYMin_ = bitmap_->height();
  modXMax_ = -1;
  modYMax_ = -1;
}

void RasterEngine::extendModifiedRegion(int x0, int y0, int x1, int y1) {
  // Inverted boxes, such as the one resetModifiedRegion leaves, are ignored, so extending by an
  // empty box changes nothing.
  if (x0 > x1 || y0 > y1) return;
  modXMin_ = std::min(modXMin_, x0);
  modYMin_ = std::min(modYMin_, y0);
  modXMax_ = std::max(modXMax_, x1);
  modYMax_ = std::max(modYMax_, y1);
}

void RasterEngine::notePainted(const PixelPipe& pipe) {
  extendModifiedRegion(pipe.paintedXMin(), pipe.paintedYMin(), pipe.paintedXMax(),
                       pipe.paintedYMax());
}

PixelPipe RasterEngine::makePipe(const ColorSource* source, double alpha, bool usesShape,
                                 bool nonIsolated) const {
  // The setup receives raw pointers taken from the state's screen and soft-mask shared_ptrs,
  // together with copies of its blend and group settings.
  PipeSetup s;
  s.bitmap = bitmap_;
  s.screen = state_->screen.get();
  s.source = source;
  s.blend = state_->blend;
  s.alpha = alpha;
  s.usesShape = usesShape;
  s.softMask = state_->softMask.get();
  s.groupBackdrop = groupBackdrop_;
  s.groupX = groupX_;
  s.groupY = groupY_;
  s.inNonIsolatedGroup = state_->inNonIsolatedGroup;
  s.nonIsolatedCompositing = nonIsolated;
  return PixelPipe(s);
}

// ---- filling and clipping ----

RasterStatus RasterEngine::fill(const RasterPath& path, bool evenOdd) {
  return fillWith(path, evenOdd, state_->fillSource.get(), state_->fillAlpha);
}

RasterStatus RasterEngine::fillWith(const RasterPath& path, bool evenOdd, const ColorSource* source,
                                    double alpha) {
  if (path.empty()) return RasterStatus::EmptyPath;
  // A page whose work budget is spent draws nothing more.
  if (workExhausted()) return RasterStatus::Ok;
  ClipRegion& clip = state_->clip;
  // Nothing outside the clip rectangle is drawn; 2 pixels of margin keep
  // the edge pixels that floors and touching columns can reach.
  const double visible[4] = {clip.xMin() - 2, clip.yMin() - 2, clip.xMax() + 2, clip.yMax() + 2};
  EdgeList edges(path, state_->transform, state_->flatness, true, visible);
  // With anti-aliasing, the edges are scaled for coverage before sorting, so the scanner works on
  // subrows; withinScanBudget uses the same factor of 4.
  if (antialias_) edges.scaleForCoverage();
  edges.sort();
  SpanScanner scanner(&edges, evenOdd);
  int bx0, by0, bx1, by1;
  if (antialias_) {
    scanner.coverageBox(&bx0, &by0, &bx1, &by1);
  } else {
    bx0 = scanner.xMin(), by0 = scanner.yMin(), bx1 = scanner.xMax(), by1 = scanner.yMax();
  }
  const ClipResult boxClass = clip.classifyRect(bx0, by0, bx1, by1);
  // Recorded before the early return, so callers can see how the fill's box met the clip even when
  // nothing was drawn.
  lastClipResult_ = boxClass;
  if (boxClass == ClipResult::AllOutside) return RasterStatus::Ok;

  // Only rows shared by the box and the clip are scanned; e.g. box rows 0..900 under clip rows
  // 100..200 give 101 rows.
  const int yStart = std::max(by0, clip.yMinI());
  const int yEnd = std::min(by1, clip.yMaxI());
  // Both budget checks run before any pixel is touched, so a fill rejected here draws nothing at
  // all.
  if (!withinScanBudget(edges, yStart, yEnd)) return RasterStatus::Ok;
  if (!chargeWork(edges.size())) return RasterStatus::Ok;
  PixelPipe pipe = makePipe(source, alpha, antialias_);

  if (antialias_) {
    CoverageBuffer* cov = coverage_.get();
    // counts_ only grows, up to the bitmap width, and is reused by later fills.
    if (static_cast<int>(counts_.size()) < bitmap_->width()) counts_.resize(bitmap_->width());
    for (int y = yStart; y <= yEnd && !workExhausted(); ++y) {
      int x0, x1;
      scanner.renderCoverageRow(cov, y, &x0, &x1);
      if (x0 > x1) continue;
      // A box that is not entirely inside the clip has each row's coverage cut by the clip and
      // then clamped to the bitmap's columns; a row left empty is skipped.
      if (boxClass != ClipResult::AllInside) {
        clip.clipCoverageRow(cov, &x0, &x1, y);
        x0 = std::max(x0, 0);
        x1 = std::min(x1, bitmap_->width() - 1);
        if (x0 > x1) continue;
      }
      cov->counts(x0, x1, counts_.data());
      pipe.drawCoverageSpan(x0, x1, y, counts_.data());
    }
  } else {
    const int clipX0 = clip.xMinI(), clipX1 = clip.xMaxI();
    for (int y = yStart; y <= yEnd && !workExhausted(); ++y) {
      int x0, x1;
      while (scanner.nextSpan(y, &x0, &x1)) {
        if (boxClass == ClipResult::AllInside) {
          pipe.drawSpan(x0, x1, y);
          continue;
        }
        // Spans are trimmed to the clip rectangle and then classified; a span classed AllOutside
        // matches neither branch and is dropped.
        x0 = std::max(x0, clipX0);
        x1 = std::min(x1, clipX1);
        if (x0 > x1) continue;
        const ClipResult spanClass = clip.classifySpan(x0, x1, y);
        if (spanClass == ClipResult::AllInside) {
          pipe.drawSpan(x0, x1, y);
        } else if (spanClass == ClipResult::Partial) {
          drawClippedRuns(pipe, x0, x1, y);
        }
      }
    }
  }
  notePainted(pipe);
  return RasterStatus::Ok;
}

const uint8_t* RasterEngine::insideRow(int x0, int x1, int y) {
  // inside_ grows to the longest row requested and is reused, so the returned pointer stays valid
  // only until the next call.
  const size_t n = static_cast<size_t>(x1 - x0 + 1);
  if (inside_.size() < n) inside_.resize(n);
  state_->clip.insideRow(x0, x1, y, inside_.data());
  return inside_.data();
}

void RasterEngine::drawClippedRuns(PixelPipe& pipe, int x0, int x1, int y) {
  // The pointer is shifted back by x0 so that it can be indexed by column: inside[x0] is the first
  // byte written.
  const uint8_t* inside = insideRow(x0, x1, y) - x0;
  int x = x0;
  // e.g. x0 = 10 with flags 0,1,1,0,1,1 draws the runs 11..12 and 14..15.
  while (x <= x1) {
    while (x <= x1 && !inside[x]) ++x;
    const int runStart = x;
    while (x <= x1 && inside[x]) ++x;
    if (runStart < x) pipe.drawSpan(runStart, x - 1, y);
  }
}

bool RasterEngine::withinScanBudget(const EdgeList& edges, int yStart, int yEnd) const {
  // Rows are subrows with anti-aliasing.
  const double scale = antialias_ ? 4 : 1;
  // Each segment costs the rows it overlaps within [top, bottom] plus one; e.g. without
  // anti-aliasing, rows 0..3 give top 0 and bottom 4, and a segment spanning y 2..10 adds 4 - 2 +
  // 1 = 3.
  const double top = yStart * scale, bottom = (yEnd + 1) * scale;
  double work = 0;
  for (const EdgeSegment& s : edges.segments()) {
    const double a = std::max(s.upperY(), top), b = std::min(s.lowerY(), bottom);
    if (b >= a) work += b - a + 1;
  }
  return work <= static_cast<double>(limits::kMaxFillCrossings);
}

RasterStatus RasterEngine::intersectClipWithPath(const RasterPath& path, bool evenOdd) {
  return state_->clip.intersectPath(path, state_->transform, state_->flatness, evenOdd);
}

RasterStatus RasterEngine::intersectClipWithRect(double x0, double y0, double x1, double y1) {
  return state_->clip.intersectRect(x0, y0, x1, y1);
}

// Columns on each side of a pixel whose clip coverage clipCoverageAt
// computes with it when the row changes.
constexpr int kCoverageWindow = 32;

int RasterEngine::clipCoverageAt(int x, int y) {
  // A pixel in the held row and columns reuses the buffer; anything else reloads it.
  if (y != coverageRow_ || x < coverageColumns_[0] || x > coverageColumns_[1]) {
    // A new row takes the columns near x: a rotated image goes down the
    // page pixel by pixel, and the whole row each time would cost its
    // width per pixel. A row asked again takes all of its columns.
    int x0 = 0, x1 = bitmap_->width() - 1;
    // A repeated row whose x fell outside the held columns keeps 0..width-1; e.g. on a 1000-pixel
    // row, x = 10 on a new row holds columns 0..42, and x = 50 on that same row then reloads all
    // of 0..999.
    if (y != coverageRow_) {
      x0 = std::max(x0, x - kCoverageWindow);
      x1 = std::min(x1, x + kCoverageWindow);
    }
    coverage_->clear();
    // All four subrows are set over the held pixels' subcolumns (4*x0 to 4*x1+3), so the buffer
    // starts fully covered and the clip only takes coverage away.
    for (int i = 0; i < 4; ++i) coverage_->setBits(i, 4 * x0, 4 * x1 + 3);
    coverageRow_ = y;
    coverageColumns_[0] = x0;
    coverageColumns_[1] = x1;
    // The held range is stored before this call, which may change its local x0 and x1.
    state_->clip.clipCoverageRow(coverage_.get(), &x0, &x1, y);
  }
  return coverage_->count(x);
}

void RasterEngine::drawClippedPixel(PixelPipe& pipe, int x, int y, const RasterColor* color,
                                    double shape, ClipResult rowClass) {
  if (x < 0 || y < 0 || x >= bitmap_->width() || y >= bitmap_->height()) return;
  ClipRegion& clip = state_->clip;
  if (antialias_ && rowClass != ClipResult::AllInside) {
    // Rows outside the clip's rows are dropped without touching the coverage buffer.
    if (y < clip.yMinI() || y > clip.yMaxI()) return;
    // The rectangle alone needs no coverage buffer.
    const int n = clip.pathCount() == 0 ? clip.rectCoverage(x, coverage_->bitWidth()) : clipCoverageAt(x, y);
    if (n == 0) return;
    // The coverage count indexes coverageGamma(), and that entry scales the shape.
    shape *= coverageGamma()[n];
  } else if (rowClass != ClipResult::AllInside && !clip.containsPoint(x, y)) {
    return;
  }
  // Pixels can arrive in any order, so the cursor is placed before each one.
  pipe.moveTo(x, y);
  if (color) {
    pipe.drawPixelColor(*color, shape);
  } else {
    pipe.drawPixel(shape);
  }
}

// ---- whole-bitmap operations ----

RasterStatus RasterEngine::clearTo(const RasterColor& color, uint8_t alpha) {
  const int h = bitmap_->height();
  // rowSize may be negative for bottom-up rows; starting at lowestAddress and using its absolute
  // value spans the same block either way, so one memset covers every row.
  const int stride = std::abs(bitmap_->rowSize());
  uint8_t* block = bitmap_->lowestAddress();
  const size_t total = static_cast<size_t>(stride) * h;
  switch (bitmap_->mode()) {
    case RasterColorMode::Mono1:
      // A Mono1 byte holds 8 pixels, so the whole byte is 0xff or 0x00 depending on the top bit of
      // c[0]; e.g. 200 gives white and 100 gives black.
      std::memset(block, (color.c[0] & 0x80) ? 0xff : 0x00, total);
      break;
    case RasterColorMode::Mono8:
      std::memset(block, color.c[0], total);
      break;
    case RasterColorMode::Rgb8:
    case RasterColorMode::Bgr8:
      // Equal components let every byte of the row take the same value.
      if (color.c[0] == color.c[1] && color.c[1] == color.c[2]) {
        std::memset(block, color.c[0], total);
      } else {
        const bool bgr = bitmap_->mode() == RasterColorMode::Bgr8;
        // For BGR, the first and third bytes swap, so c[0] lands in the third byte.
        const uint8_t b0 = bgr ? color.c[2] : color.c[0];
        const uint8_t b2 = bgr ? color.c[0] : color.c[2];
        for (int y = 0; y < h; ++y) {
          uint8_t* p = block + static_cast<size_t>(y) * stride;
          for (int x = 0; x < bitmap_->width(); ++x, p += 3) {
            p[0] = b0;
            p[1] = color.c[1];
            p[2] = b2;
          }
        }
      }
      break;
  }
  if (bitmap_->alpha()) {
    // The alpha plane is cleared as width bytes per row.
    std::memset(bitmap_->alpha(), alpha, static_cast<size_t>(bitmap_->width()) * h);
  }
  extendModifiedRegion(0, 0, bitmap_->width() - 1, h - 1);
  return RasterStatus::Ok;
}

RasterStatus RasterEngine::compositeBitmap(const RasterBitmap& src, int xSrc, int ySrc, int xDest,
                                           int yDest, int w, int h, bool noClip,
                                           bool nonIsolated) {
  if (src.mode() != bitmap_->mode()) return RasterStatus::ModeMismatch;
  const bool shaped = src.alpha() != nullptr;
  // No color source is used: each pixel's color is passed in, and shape comes from src's alpha
  // plane only when it has one.
  PixelPipe pipe = makePipe(nullptr, state_->fillAlpha, shaped, nonIsolated);
  // Only the part of the block inside both bitmaps.
  const int64_t i0 = std::max<int64_t>({0, -int64_t{xSrc}, -int64_t{xDest}});
  const int64_t j0 = std::max<int64_t>({0, -int64_t{ySrc}, -int64_t{yDest}});
  const int64_t i1 = std::min<int64_t>({w, int64_t{src.width()} - xSrc, int64_t{bitmap_->width()} - xDest});
  const int64_t j1 = std::min<int64_t>({h, int64_t{src.height()} - ySrc, int64_t{bitmap_->height()} - yDest});
  RasterColor c;
  for (int64_t j = j0; j < j1; ++j) {
    const int sy = static_cast<int>(ySrc + j), dy = static_cast<int>(yDest + j);
    const uint8_t* srcAlpha = shaped ? src.alphaRow(sy) : nullptr;
    // Drawing a pixel moves the pipe's cursor to the next one, so the cursor
    // is only placed after a pixel the clip left out.
    bool cursorPlaced = false;
    const uint8_t* inside = nullptr;
    if (!noClip && i0 < i1) {
      // Shifted back by i0 so that it is indexed by i, like the loop below.
      inside = insideRow(static_cast<int>(xDest + i0), static_cast<int>(xDest + i1 - 1), dy) - i0;
    }
    for (int64_t i = i0; i < i1; ++i) {
      const int sx = static_cast<int>(xSrc + i), dx = static_cast<int>(xDest + i);
      if (inside && !inside[i]) {
        cursorPlaced = false;
        continue;
      }
      src.readPixel(sx, sy, &c);
      if (!cursorPlaced) {
        pipe.moveTo(dx, dy);
        cursorPlaced = true;
      }
      pipe.drawPixelColor(c, shaped ? srcAlpha[sx] / 255.0 : 1.0);
    }
  }
  notePainted(pipe);
  return RasterStatus::Ok;
}

RasterStatus RasterEngine::flattenOntoBackdrop(const RasterColor& backdrop) {
  if (!bitmap_->alpha()) return RasterStatus::Ok;
  const int w = bitmap_->width(), h = bitmap_->height();
  const RasterColorMode mode = bitmap_->mode();
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bitmap_->row(y);
    const uint8_t* a = bitmap_->alphaRow(y);
    switch (mode) {
      case RasterColorMode::Mono1:
        for (int x = 0; x < w; ++x) {
          const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
          // The bit becomes 0 or 255, is blended, then thresholded at 128; e.g. alpha 128 over a
          // 255 backdrop with a black pixel gives div255(127 * 255) = 127, which is black.
          const int c = (p[x >> 3] & mask) ? 255 : 0;
          const int v = div255(a[x] * c + (255 - a[x]) * backdrop.c[0]);
          if (v >= 128) {
            p[x >> 3] |= mask;
          } else {
            p[x >> 3] &= static_cast<uint8_t>(~mask);
          }
        }
        break;
      case RasterColorMode::Mono8:
        for (int x = 0; x < w; ++x) {
          p[x] = static_cast<uint8_t>(div255(a[x] * p[x] + (255 - a[x]) * backdrop.c[0]));
        }
        break;
      case RasterColorMode::Rgb8:
      case RasterColorMode::Bgr8: {
        const bool bgr = mode == RasterColorMode::Bgr8;
        const int k0 = bgr ? backdrop.c[2] : backdrop.c[0];
        const int k1 = backdrop.c[1];
        const int k2 = bgr ? backdrop.c[0] : backdrop.c[2];
        // Pages are mostly blocks of pixels painted opaque or never painted:
        // those are settled 16 at a time.
        constexpr int kBlock = 16;
        uint8_t backdropBlock[3 * kBlock];
        for (int i = 0; i < kBlock; ++i) {
          backdropBlock[3 * i] = static_cast<uint8_t>(k0);
          backdropBlock[3 * i + 1] = static_cast<uint8_t>(k1);
          backdropBlock[3 * i + 2] = static_cast<uint8_t>(k2);
        }
        // The blend below is exact for alpha 0 and 255 too (it gives the
        // backdrop and the pixel), so mixed blocks need no branch per pixel.
        auto blend = [&](int x0, int x1) {
          uint8_t* q = p + 3 * x0;
          for (int x = x0; x < x1; ++x, q += 3) {
            const int av = a[x], ia = 255 - av;
            q[0] = static_cast<uint8_t>(div255(av * q[0] + ia * k0));
            q[1] = static_cast<uint8_t>(div255(av * q[1] + ia * k1));
            q[2] = static_cast<uint8_t>(div255(av * q[2] + ia * k2));
          }
        };
        int x = 0;
        for (; x + kBlock <= w; x += kBlock) {
          uint64_t half[2];
          std::memcpy(half, a + x, sizeof half);
          // The 16 alpha bytes are read as two 64-bit words: an AND of all ones means every pixel
          // is opaque and is kept, an OR of zero means none was painted and the block becomes the
          // backdrop, and anything else is blended.
          if ((half[0] & half[1]) == ~uint64_t{0}) continue;
          if ((half[0] | half[1]) == 0) {
            std::memcpy(p + 3 * x, backdropBlock, sizeof backdropBlock);
          } else {
            blend(x, x + kBlock);
          }
        }
        // Blends the last w % 16 pixels, or the whole row when w < 16.
        blend(x, w);
        break;
      }
    }
  }
  // Every pixel now carries its merged color, so the whole plane becomes opaque.
  std::memset(bitmap_->alpha(), 255, static_cast<size_t>(w) * h);
  return RasterStatus::Ok;
}

RasterStatus RasterEngine::copyRegionFrom(const RasterBitmap& src, int xSrc, int ySrc, int xDest,
                                          int yDest, int w, int h) {
  if (src.mode() != bitmap_->mode()) return RasterStatus::ModeMismatch;
  const int64_t i0 = std::max<int64_t>({0, -int64_t{xSrc}, -int64_t{xDest}});
  const int64_t j0 = std::max<int64_t>({0, -int64_t{ySrc}, -int64_t{yDest}});
  const int64_t i1 = std::min<int64_t>({w, int64_t{src.width()} - xSrc, int64_t{bitmap_->width()} - xDest});
  const int64_t j1 = std::min<int64_t>({h, int64_t{src.height()} - ySrc, int64_t{bitmap_->height()} - yDest});
  // Both bitmaps have the same layout: bytes are copied as they are, bits
  // one by one.
  const bool bits = bitmap_->mode() == RasterColorMode::Mono1;
  // Bytes per pixel for the byte-copy path; Mono1 rows take the bit path instead.
  const int pixelBytes = rasterComponentCount(bitmap_->mode());
  for (int64_t j = j0; j < j1; ++j) {
    const int sy = static_cast<int>(ySrc + j), dy = static_cast<int>(yDest + j);
    uint8_t* row = bitmap_->row(dy);
    const uint8_t* srcRow = src.row(sy);
    if (bits) {
      for (int64_t i = i0; i < i1; ++i) {
        const int64_t sx = xSrc + i, dx = xDest + i;
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (dx & 7));
        // Bits are addressed most significant first, so pixel 0 is 0x80 of byte 0.
        if (srcRow[sx >> 3] & (0x80 >> (sx & 7))) {
          row[dx >> 3] |= mask;
        } else {
          row[dx >> 3] &= static_cast<uint8_t>(~mask);
        }
      }
    } else if (i1 > i0) {
      // memmove also copes when the source and destination ranges overlap in memory.
      std::memmove(row + (xDest + i0) * pixelBytes, srcRow + (xSrc + i0) * pixelBytes,
                   static_cast<size_t>((i1 - i0) * pixelBytes));
    }
    if (bitmap_->alpha() && i1 > i0) {
      // Only the copied columns of each row get alpha 0; the rest of the plane is left as it was.
      std::memset(bitmap_->alphaRow(dy) + xDest + i0, 0, static_cast<size_t>(i1 - i0));
    }
  }
  return RasterStatus::Ok;
}
