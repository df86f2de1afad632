// RasterOutputDevice: transparency groups and soft masks (ISO 32000-1,
// 11.4 and 11.6.5). A group is drawn into a bitmap of its own, covering the
// group's box on the enclosing bitmap, and then either composited back
// (compositeGroup) or turned into a soft mask (applySoftMask).
#include <algorithm>
#include <cmath>

#include "devices/device_bounds.h"
#include "devices/raster_output_device.h"
#include "pdf/content/color_space.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_function.h"
#include "raster/raster_engine.h"
#include "util/limits.h"

namespace {

// floor or ceil of v clamped to [lo, hi]; NaN gives lo.
int clampedFloor(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(std::floor(v));
}

int clampedCeil(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(std::ceil(v));
}

uint8_t unitToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::floor(v * 255 + 0.5));
}

uint8_t fixedToByte(int32_t v) {
  return static_cast<uint8_t>((clampFixed(v) * 255 + 32768) >> 16);
}

}  // namespace

void RasterOutputDevice::beginGroup(GraphicsState* state, const double box[4],
                                    const ColorSpace* blendingSpace, bool isolated, bool,
                                    bool) {
  GroupFrame frame;
  frame.isolated = isolated;
  if (static_cast<int32_t>(groups_.size()) >= limits::kMaxOpenGroups) {
    frame.passThrough = true;
    groups_.push_back(std::move(frame));
    return;
  }

  // The box's corners on the current bitmap.
  const DeviceBounds b = transformedBounds(*state, box[0], box[1], box[2], box[3]);
  const double xMin = b.xMin, yMin = b.yMin, xMax = b.xMax, yMax = b.yMax;
  const int bw = bitmap_->width(), bh = bitmap_->height();
  const int x = clampedFloor(xMin, 0, bw);
  const int y = clampedFloor(yMin, 0, bh);
  const int right = clampedCeil(xMax, x, bw);
  const int bottom = clampedCeil(yMax, y, bh);
  int w = right + 1 > bw ? bw - x : right - x + 1;
  int h = bottom + 1 > bh ? bh - y : bottom - y + 1;
  w = std::max(w, 1);
  h = std::max(h, 1);

  frame.x = x;
  frame.y = y;
  if (blendingSpace) frame.blendingSpace = blendingSpace->clone();
  // Group bitmaps always carry alpha, also in Mono1 mode: without it an
  // isolated group would cover everything beneath its box when composited.
  frame.bitmap = makeBitmap(w, h, true);
  frame.savedBitmap = bitmap_;
  std::shared_ptr<const HalftoneScreen> screen = engine_->sharedScreen();
  frame.savedEngine = std::move(engine_);
  RasterBitmap* previous = frame.savedBitmap;
  bitmap_ = frame.bitmap.get();
  groups_.push_back(std::move(frame));

  engine_ = std::make_unique<RasterEngine>(bitmap_, vectorAntialias_, std::move(screen));
  if (isolated) {
    engine_->clearTo(RasterColor::gray(0), 0);
  } else {
    engine_->copyRegionFrom(*previous, x, y, 0, 0, w, h);
    engine_->markNonIsolatedGroup(previous, x, y);
  }
  state->shiftTransform(-x, -y);
  onTransformChanged(state, nullptr);
  // The group's content draws with the colors and line style in force.
  applyDrawingState(state);
}

void RasterOutputDevice::endGroup(GraphicsState* state) {
  if (groups_.empty() || !groups_.back().open) return;
  GroupFrame& frame = groups_.back();
  frame.open = false;
  if (frame.passThrough) return;
  engine_ = std::move(frame.savedEngine);
  bitmap_ = frame.savedBitmap;
  state->shiftTransform(frame.x, frame.y);
  onTransformChanged(state, nullptr);
}

void RasterOutputDevice::compositeGroup(GraphicsState*, const double*) {
  if (groups_.empty() || groups_.back().open) return;
  GroupFrame& frame = groups_.back();
  if (!frame.passThrough) {
    engine_->compositeBitmap(*frame.bitmap, 0, 0, frame.x, frame.y, frame.bitmap->width(),
                             frame.bitmap->height(), false, !frame.isolated);
  }
  groups_.pop_back();
}

void RasterOutputDevice::applySoftMask(GraphicsState*, const double*, bool alpha,
                                       const PdfFunction* transfer, const ColorValue& backdrop) {
  if (groups_.empty() || groups_.back().open) return;
  GroupFrame& frame = groups_.back();
  if (frame.passThrough) {
    groups_.pop_back();
    return;
  }
  if (!alpha && mode_ != RasterColorMode::Mono1) {
    // A luminosity mask is measured on the group composited over its
    // backdrop color (ISO 32000-1, 11.6.5.2): the color given in the
    // group's blending space, else black.
    RasterColor color = RasterColor::gray(0);
    if (frame.blendingSpace) {
      if (mode_ == RasterColorMode::Mono8) {
        color = RasterColor::gray(fixedToByte(frame.blendingSpace->toGray(backdrop)));
      } else {
        const RgbColor rgb = frame.blendingSpace->toRgb(backdrop);
        color = RasterColor::rgb(fixedToByte(rgb.r), fixedToByte(rgb.g), fixedToByte(rgb.b));
      }
    }
    RasterEngine flattener(frame.bitmap.get(), false, engine_->sharedScreen());
    flattener.flattenOntoBackdrop(color);
  }

  auto mask = std::make_unique<RasterBitmap>(bitmap_->width(), bitmap_->height(), 1,
                                             RasterColorMode::Mono8, false, true);
  fillSoftMask(frame, alpha, transfer, mask.get());
  engine_->installSoftMask(std::move(mask));
  groups_.pop_back();
}

void RasterOutputDevice::fillSoftMask(const GroupFrame& frame, bool alpha,
                                      const PdfFunction* transfer, RasterBitmap* mask) const {
  const RasterBitmap& group = *frame.bitmap;
  // The transfer function takes one input and gives one output; anything
  // else is ignored. Neighbouring pixels mostly repeat, so the last result
  // is kept.
  if (transfer && (transfer->inputCount() != 1 || transfer->outputCount() < 1)) transfer = nullptr;
  double lastIn = -1, lastOut = 0;
  auto applyTransfer = [&](double v) {
    if (!transfer) return v;
    if (v != lastIn) {
      double in[kMaxFunctionValues] = {v};
      double out[kMaxFunctionValues] = {};
      transfer->evaluate(in, out);
      lastIn = v;
      lastOut = out[0];
    }
    return lastOut;
  };

  const bool rgb = mode_ == RasterColorMode::Rgb8 || mode_ == RasterColorMode::Bgr8;
  const int x0 = std::max(0, -frame.x), y0 = std::max(0, -frame.y);
  const int x1 = std::min(group.width(), mask->width() - frame.x);
  const int y1 = std::min(group.height(), mask->height() - frame.y);
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = mask->row(y + frame.y) + frame.x;
    const uint8_t* groupAlpha = group.alpha() ? group.alphaRow(y) : nullptr;
    for (int x = x0; x < x1; ++x) {
      double value;
      if (alpha) {
        // An alpha mask is the group's own alpha (ISO 32000-1, 11.5.3).
        value = groupAlpha ? groupAlpha[x] / 255.0 : 1.0;
      } else {
        RasterColor c;
        group.readPixel(x, y, &c);
        value = rgb ? 0.3 * c.c[0] / 255.0 + 0.59 * c.c[1] / 255.0 + 0.11 * c.c[2] / 255.0
                    : c.c[0] / 255.0;
      }
      out[x] = unitToByte(applyTransfer(value));
    }
  }
}

void RasterOutputDevice::removeSoftMask(GraphicsState*) { engine_->installSoftMask(nullptr); }
