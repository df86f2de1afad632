// The per-pixel compositing pipeline of the drawing engine: one PixelPipe is
// set up per drawing call and then run over spans or single pixels. It
// implements constant alpha, anti-aliasing shape, soft masks, blend modes,
// non-isolated groups and the halftone screen for Mono1 output, with the
// integer arithmetic of the 8-bit compositing rules:
//
//   aR = aS + aD - div255(aS * aD)
//   c  = ((a2 - aS) * cD + aS * cS) / a2                (normal blending)
//
// Everything that does not change during a call (color mode, transparency,
// blend function, static source color) is decided in the constructor; the
// span routines are specialized per color mode, and for plain source-over
// compositing (no blend function, group or non-isolated correction), and
// run without a switch.
//
// The pipe borrows everything it is given; all of it must outlive the pipe.
// Writes go only to pixels inside the bitmap: callers clip first (the span
// and pixel routines do not test bounds).
#pragma once

#include <cstdint>

#include "raster/blend_functions.h"
#include "raster/raster_bitmap.h"

class ColorSource;
class HalftoneScreen;

struct PipeSetup {
  RasterBitmap* bitmap = nullptr;
  const HalftoneScreen* screen = nullptr;  // required for Mono1 bitmaps
  // Null when the caller passes a color with every pixel (drawPixelColor).
  const ColorSource* source = nullptr;
  BlendFunction blend = nullptr;
  double alpha = 1.0;       // constant alpha 0..1
  bool usesShape = false;   // pixels carry a shape (coverage) 0..1
  // Mono8 soft mask of the bitmap's size, read at the same (x, y).
  const RasterBitmap* softMask = nullptr;
  // Backdrop of a non-isolated group: its alpha plane is read at
  // (x + groupX, y + groupY).
  const RasterBitmap* groupBackdrop = nullptr;
  int groupX = 0;
  int groupY = 0;
  bool inNonIsolatedGroup = false;
  // Apply the non-isolated correction (group compositing only).
  bool nonIsolatedCompositing = false;
};

class PixelPipe {
 public:
  explicit PixelPipe(const PipeSetup& setup);

  // Positions the cursors at (x, y); x, y must be inside the bitmap.
  void moveTo(int x, int y);
  // Run the pipe at the cursor and advance it by one pixel.
  void drawPixel();                  // full shape
  void drawPixel(double shape);      // shape 0..1 (ignored unless usesShape)
  void drawPixelColor(const RasterColor& color, double shape);
  void skip(int n);

  // Every pixel x0..x1 of row y (full shape). 0 <= x0 <= x1 < width.
  void drawSpan(int x0, int x1, int y);
  // Pixels x0..x1 of row y with coverage counts 0..16 (counts[x - x0]):
  // shape coverageGamma()[count]; count 0 leaves the pixel alone.
  void drawCoverageSpan(int x0, int x1, int y, const uint8_t* counts);
  // Pixels x0..x1 of row y with shapes 0..255 (shapes[x - x0], 255 = 1.0), as
  // anti-aliased glyphs carry them; shape 0 leaves the pixel alone. Needs a
  // pipe made with usesShape.
  void drawShapeSpan(int x0, int x1, int y, const uint8_t* shapes);

  // Box of all pixels written so far (x0 > x1 when none).
  int paintedXMin() const { return pxMin_; }
  int paintedYMin() const { return pyMin_; }
  int paintedXMax() const { return pxMax_; }
  int paintedYMax() const { return pyMax_; }

  // Exposed for the span routines (implementation detail).
  struct Impl;

 private:
  friend struct Impl;
  using SpanFn = void (*)(PixelPipe&, int x0, int x1);
  using CoverageFn = void (*)(PixelPipe&, int x0, int x1, const uint8_t* counts);
  using PixelFn = void (*)(PixelPipe&, const uint8_t* color, int aS);
  using ShapeFn = void (*)(PixelPipe&, int x0, int x1, const uint8_t* shapes);

  int sourceAlpha(double shape) const;
  void notePainted(int x0, int x1, int y);

  // Fixed for the call.
  RasterBitmap* bitmap_;
  const HalftoneScreen* screen_;
  const ColorSource* source_;  // non-null only for a per-pixel source
  BlendFunction blend_;
  RasterColorMode mode_;
  uint8_t staticColor_[3] = {0, 0, 0};
  double alphaIn_;       // alpha, or alpha * 255 when shaped without soft mask
  int alphaByte_;        // round(alpha * 255)
  int coverageAlpha_[17];  // round(alpha * 255 * gamma[n]) without soft mask
  bool usesShape_;
  bool noTransparency_;
  bool opaqueFull_;      // a fully covered pixel may take the opaque path
  int nonIsolatedCount_;
  const RasterBitmap* softMask_;
  const RasterBitmap* group_;
  int groupX_, groupY_;
  SpanFn spanFn_;
  CoverageFn coverageFn_;
  PixelFn pixelFn_;
  ShapeFn shapeFn_;

  // Cursors.
  int x_ = 0, y_ = 0;
  uint8_t* dst_ = nullptr;
  uint8_t mask_ = 0x80;
  uint8_t* alphaDst_ = nullptr;
  const uint8_t* smask_ = nullptr;  // null when outside the mask
  int smaskEnd_ = 0;                // first x past the mask's row
  const uint8_t* groupAlpha_ = nullptr;
  int groupEnd_ = 0;
  const uint8_t* screenRow_ = nullptr;
  int screenX_ = 0;

  int pxMin_, pyMin_, pxMax_, pyMax_;
};
