// Feeds arbitrary path commands, matrices, dash arrays, clip sequences, state
// pushes and pops, alphas, blend modes, soft masks and group composites to
// the drawing engine over a small bitmap. Numbers come either as small
// integers or as raw doubles (NaN, infinities and huge values included).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/blend_functions.h"
#include "raster/raster_engine.h"
#include "raster/raster_path.h"
#include "util/gmem.h"

namespace {

// Bounded reader: past the end byte() yields 0, so numbers read there are 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  // Mostly plain coordinates; sometimes raw IEEE doubles.
  double number() {
    const uint8_t sel = byte();
    // Selector bytes below 0xf0 (240 of 256) give a signed 16-bit value over 16: -2048 to
    // 2047.9375 in steps of 1/16.
    if (sel < 0xf0) return static_cast<int16_t>(byte() << 8 | byte()) / 16.0;
    // Selectors 0xf0 and up copy eight raw bytes into a double, so NaN, infinities and huge values
    // appear.
    double d = 0;
    uint8_t raw[8];
    for (uint8_t& b : raw) b = byte();
    std::memcpy(&d, raw, 8);
    return d;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

namespace {

void run(const uint8_t* data, size_t size) {
  Reader in(data, size);
  // Header bits: 0 and 1 the color mode, 2 antialiasing, 3 set means bottom-up. Bits 4 and 5 give
  // a value from 1 to 4: header 0x2d gives mode 1, antialiased, bottom-up, and (0x2d >> 4) % 4 + 1
  // = 3.
  const uint8_t header = in.byte();
  const auto mode = static_cast<RasterColorMode>(header & 3);
  const bool antialias = header & 4;
  const bool topDown = !(header & 8);
  // Both sides are 1 to 96 pixels, so no bitmap is empty.
  const int width = 1 + in.byte() % 96;
  const int height = 1 + in.byte() % 96;
  // The fifth argument is true for every mode but Mono1.
  RasterBitmap page(width, height, 1 + (header >> 4) % 4, mode, mode != RasterColorMode::Mono1,
                    topDown);
  HalftoneParams params;
  // Kind 0 to 2, size 0 to 39, dot radius 0 to 7; size 0 is reachable.
  params.kind = static_cast<HalftoneKind>(in.byte() % 3);
  params.size = in.byte() % 40;
  params.dotRadius = in.byte() % 8;
  RasterEngine engine(&page, antialias, params);
  engine.clearTo(RasterColor::rgb(255, 255, 255), 0);
  // Roughly half the page and at least 1 by 1. It uses the page engine's screen, so both share one
  // halftone.
  RasterBitmap side(1 + width / 2, 1 + height / 2, 1, mode, true);
  RasterEngine sideEngine(&side, antialias, engine.sharedScreen());
  sideEngine.clearTo(RasterColor::rgb(10, 200, 30), 128);

  RasterPath path;
  int ops = 0;
  // At most 399 operations, each chosen by a byte modulo 24. The path persists across operations
  // until case 21 replaces it.
  while (!in.done() && ++ops < 400) {
    switch (in.byte() % 24) {
      case 0: {
        const double x = in.number(), y = in.number();
        path.beginSubpath(x, y);
        break;
      }
      case 1: {
        const double x = in.number(), y = in.number();
        path.appendLine(x, y);
        break;
      }
      case 2: {
        double v[6];
        for (double& d : v) d = in.number();
        path.appendCurve(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      }
      case 3:
        path.closeSubpath();
        break;
      case 4:
        engine.fill(path, in.byte() & 1);
        break;
      case 5:
        engine.stroke(path);
        break;
      case 6:
        engine.intersectClipWithPath(path, in.byte() & 1);
        break;
      case 7: {
        double v[4];
        for (double& d : v) d = in.number();
        engine.intersectClipWithRect(v[0], v[1], v[2], v[3]);
        break;
      }
      case 8:
        engine.pushState();
        break;
      case 9:
        engine.popState();
        break;
      case 10: {
        RasterMatrix m;
        for (double& d : m) d = in.number();
        engine.setTransform(m);
        break;
      }
      case 11: {
        // Zero to eight dash lengths, then a phase. Lengths and phase can be NaN or negative.
        const int count = in.byte() % 9;
        std::vector<double> dash(count);
        for (double& d : dash) d = in.number();
        engine.setDash(dash.data(), count, in.number());
        break;
      }
      case 12:
        engine.setLineWidth(in.number());
        engine.setLineCap(static_cast<LineCap>(in.byte() % 3));
        engine.setLineJoin(static_cast<LineJoin>(in.byte() % 3));
        engine.setMiterLimit(in.number());
        break;
      case 13:
        engine.setFillAlpha(in.byte() / 255.0);
        // Fill alpha stays in 0 to 1. Stroke alpha is a raw number and may be out of range or NaN.
        engine.setStrokeAlpha(in.number());
        break;
      case 14:
        engine.setBlendFunction(blendFunctionFor(static_cast<BlendMode>(in.byte() % kBlendModeCount)));
        break;
      case 15: {
        const RasterColor c = RasterColor::rgb(in.byte(), in.byte(), in.byte());
        engine.setFillColor(c);
        // The stroke color is the fill color with its components rotated, so the two differ unless
        // all three are equal.
        engine.setStrokeColor(RasterColor::rgb(c.c[2], c.c[0], c.c[1]));
        break;
      }
      case 16: {
        // Page-sized mask filled with (seed + 7x + 3y) modulo 256: seed 250 at x 1, y 0 gives 257,
        // stored as 1. If the next byte's low bit is clear, nullptr is passed instead.
        auto mask = std::make_unique<RasterBitmap>(width, height, 1, RasterColorMode::Mono8, false);
        const uint8_t seed = in.byte();
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) mask->row(y)[x] = static_cast<uint8_t>(seed + x * 7 + y * 3);
        }
        engine.installSoftMask(in.byte() & 1 ? std::move(mask) : nullptr);
        break;
      }
      case 17:
        engine.setFlatness(in.number());
        break;
      case 18:
        engine.setStrokeAdjust(in.byte() & 1);
        break;
      case 19: {
        // Source offsets run from -16 to 47 and destination offsets from -32 to 95. Widths and
        // heights run from 0 to 255, so regions can hang off both bitmaps.
        const int xs = in.byte() % 64 - 16, ys = in.byte() % 64 - 16;
        const int xd = in.byte() % 128 - 32, yd = in.byte() % 128 - 32;
        const int w = in.byte(), h = in.byte();
        engine.compositeBitmap(side, xs, ys, xd, yd, w, h, in.byte() & 1, in.byte() & 1);
        // The same region is copied back from the page into the side bitmap with source and
        // destination swapped, so data flows both ways.
        sideEngine.copyRegionFrom(page, xd, yd, xs, ys, w, h);
        break;
      }
      case 20: {
        // The stroke outline of the current path is filled on the side bitmap, not the page.
        RasterPath outline = engine.buildStrokeOutline(path, in.byte() & 1);
        sideEngine.fill(outline, false);
        break;
      }
      case 21:
        path = RasterPath();
        break;
      case 22:
        engine.flattenOntoBackdrop(RasterColor::rgb(in.byte(), 128, 0));
        break;
      case 23:
        // Offsets from -16 to 47 let the group's placement fall partly outside the page.
        sideEngine.markNonIsolatedGroup(&page, in.byte() % 64 - 16, in.byte() % 64 - 16);
        sideEngine.fill(path, false);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Paths too large to rasterize end the drawing with GMemException, as
  // running out of memory does; the conversion run catches it per page.
  try {
    // run holds all engines and bitmaps locally, so the exception unwinds them and the input ends
    // normally.
    run(data, size);
  } catch (const GMemException&) {
  }
  return 0;
}
