// The drawing engine: fills and strokes paths into one RasterBitmap through
// the PixelPipe, under a stack of drawing states with their clips.
//
//   RasterBitmap page(w, h, 1, RasterColorMode::Bgr8, true);
//   RasterEngine engine(&page, /*vectorAntialias=*/true);
//   engine.clearTo(RasterColor::rgb(255, 255, 255), 0);
//   engine.setFillColor(RasterColor::rgb(200, 0, 0));
//   engine.fill(path, /*evenOdd=*/false);
//
// The engine borrows the bitmap (it must outlive the engine) and owns its
// states. Paths are in user space; the state's transform maps them to device
// pixels (y down). Every operation returns a RasterStatus; anything other
// than Ok means nothing was drawn. Hostile geometry (NaN, huge coordinates,
// degenerate dash patterns) draws something defined or nothing, never fails;
// a fill whose scan conversion would exceed limits::kMaxFillCrossings draws
// nothing.
//
// Image, image-mask and glyph drawing are built on the pipe and clip hooks
// near the end of the class (makePipe, drawClippedPixel, ...).
#pragma once

#include <memory>
#include <vector>

#include "raster/clip_region.h"
#include "raster/coverage_buffer.h"
#include "raster/edge_list.h"
#include "raster/halftone_screen.h"
#include "raster/pixel_pipe.h"
#include "raster/raster_bitmap.h"
#include "raster/raster_path.h"
#include "raster/raster_state.h"

class ScaledFont;
struct GlyphImage;

class RasterEngine {
 public:
  // With vectorAntialias, fills and clips use 4x4 supersampling. The screen
  // is built from params, or shared with another engine (it is immutable).
  // A bitmap wider or taller than limits::kMaxRasterExtent throws GMemException.
  RasterEngine(RasterBitmap* bitmap, bool vectorAntialias,
               const HalftoneParams& params = HalftoneParams());
  RasterEngine(RasterBitmap* bitmap, bool vectorAntialias,
               std::shared_ptr<const HalftoneScreen> screen);
  ~RasterEngine();
  RasterEngine(const RasterEngine&) = delete;
  RasterEngine& operator=(const RasterEngine&) = delete;

  // ---- state ----
  void setTransform(const RasterMatrix& m) { state_->transform = m; }
  void setStrokeSource(std::unique_ptr<ColorSource> source);
  void setFillSource(std::unique_ptr<ColorSource> source);
  void setStrokeColor(const RasterColor& color);
  void setFillColor(const RasterColor& color);
  void setScreen(std::shared_ptr<const HalftoneScreen> screen);
  void setBlendFunction(BlendFunction blend) { state_->blend = blend; }
  // Alphas are clamped to 0..1 (NaN counts as 1).
  void setStrokeAlpha(double alpha);
  void setFillAlpha(double alpha);
  void setLineWidth(double width) { state_->lineWidth = width; }
  void setLineCap(LineCap cap) { state_->lineCap = cap; }
  void setLineJoin(LineJoin join) { state_->lineJoin = join; }
  void setMiterLimit(double limit) { state_->miterLimit = limit; }
  // Values below 1.0 (and NaN) are stored as 1.0.
  void setFlatness(double flatness);
  // Copies count entries; count <= 0 (or a null array) means solid lines.
  void setDash(const double* dash, int count, double phase);
  void setStrokeAdjust(bool on) { state_->strokeAdjust = on; }
  // Takes ownership (null removes the mask). The mask is a Mono8 bitmap of
  // the page's size whose bytes multiply the source alpha.
  void installSoftMask(std::unique_ptr<RasterBitmap> mask);
  // Draws as a non-isolated transparency group over backdrop (borrowed; its
  // alpha plane is read at this bitmap's (x, y) + (dx, dy)).
  void markNonIsolatedGroup(const RasterBitmap* backdrop, int dx, int dy);
  void pushState();
  RasterStatus popState();  // NoSavedState when nothing was pushed

  // ---- drawing ----
  // Every pixel gets color (Mono1: white when c[0] >= 128), the alpha plane
  // alpha.
  RasterStatus clearTo(const RasterColor& color, uint8_t alpha);
  RasterStatus stroke(const RasterPath& path);
  RasterStatus fill(const RasterPath& path, bool evenOdd);
  RasterStatus intersectClipWithPath(const RasterPath& path, bool evenOdd);
  RasterStatus intersectClipWithRect(double x0, double y0, double x1, double y1);
  // The outline whose nonzero fill is the stroke of path (user space). With
  // flattenFirst, curves are flattened and the dash pattern applied first.
  RasterPath buildStrokeOutline(const RasterPath& path, bool flattenFirst);
  // Composites the w x h block of src at (xSrc, ySrc) onto (xDest, yDest)
  // with the fill alpha (and src's alpha plane as shape). ModeMismatch when
  // the modes differ. Parts outside either bitmap are skipped.
  RasterStatus compositeBitmap(const RasterBitmap& src, int xSrc, int ySrc, int xDest, int yDest,
                               int w, int h, bool noClip, bool nonIsolated);
  // Merges the bitmap over a solid backdrop color using its alpha plane, then
  // makes the plane opaque. Nothing happens without an alpha plane.
  RasterStatus flattenOntoBackdrop(const RasterColor& backdrop);
  // Copies a block of src's pixels (same mode) and zeroes the copied part of
  // this bitmap's alpha plane.
  RasterStatus copyRegionFrom(const RasterBitmap& src, int xSrc, int ySrc, int xDest, int yDest,
                              int w, int h);

  // ---- accessors ----
  RasterBitmap* bitmap() const { return bitmap_; }
  const RasterState& state() const { return *state_; }
  const HalftoneScreen& screen() const { return *state_->screen; }
  std::shared_ptr<const HalftoneScreen> sharedScreen() const { return state_->screen; }
  bool vectorAntialias() const { return antialias_; }
  // Turning anti-aliasing on is ignored for an engine made without it.
  void setVectorAntialias(bool on);
  int modifiedXMin() const { return modXMin_; }
  int modifiedYMin() const { return modYMin_; }
  int modifiedXMax() const { return modXMax_; }
  int modifiedYMax() const { return modYMax_; }
  void resetModifiedRegion();
  ClipResult lastClipResult() const { return lastClipResult_; }

  // ---- hooks for image, mask and glyph drawing ----
  ClipRegion& clip() { return state_->clip; }
  // A pipe over this engine's bitmap with the current state's screen, blend
  // function, soft mask and group backdrop. source may be null when colors
  // are passed per pixel.
  PixelPipe makePipe(const ColorSource* source, double alpha, bool usesShape,
                     bool nonIsolated = false) const;
  // Adds the pipe's painted box to the modified region.
  void notePainted(const PixelPipe& pipe);
  void extendModifiedRegion(int x0, int y0, int x1, int y1);
  void setLastClipResult(ClipResult r) { lastClipResult_ = r; }
  // The coverage buffer (null without anti-aliasing) and the page row whose
  // clip coverage it holds for single-pixel drawing (-1 for none), in
  // columns coverageColumns_.
  CoverageBuffer* coverageBuffer() { return coverage_.get(); }
  int coverageBufferRow() const { return coverageRow_; }
  void invalidateCoverageRow() { coverageRow_ = -1; }
  // Draws one pixel of an image or mask with color (or the pipe's source
  // when color is null) and shape, honouring the clip: with anti-aliasing and
  // rowClass not AllInside the clip's coverage of the row softens the edge;
  // otherwise containsPoint decides unless rowClass is AllInside. Pixels
  // outside the bitmap are skipped.
  void drawClippedPixel(PixelPipe& pipe, int x, int y, const RasterColor* color, double shape,
                        ClipResult rowClass);
  // The clip's coverage count (0..16) of pixel (x, y), through the coverage
  // buffer, which keeps the row and columns it holds.
  int clipCoverageAt(int x, int y);
  // The clip's insideRow for columns x0..x1 of row y, in inside_ (index 0 is
  // column x0).
  const uint8_t* insideRow(int x0, int x1, int y);

  // ---- images and image masks (raster_engine_image.cpp) ----
  // Row sources are called for the source rows strictly top to bottom. A
  // mask row is w bytes, 1 to paint and 0 to leave; an image row is w
  // pixels in the source mode's layout (1 gray byte, or R, G, B) plus, with
  // alpha, w alpha bytes. Returning false says that this row and every
  // later one are the same (the data ended): no further row is asked for.
  using ImageMaskRowSource = bool (*)(void* data, uint8_t* row);
  using ImageRowSource = bool (*)(void* data, uint8_t* colors, uint8_t* alpha);
  // m maps the unit square to device space, (0, 0) being the image's
  // top-left corner. Shrinking averages source blocks, enlarging repeats
  // samples; quarter turns and shear are followed. SingularMatrix when m
  // has no inverse; nothing outside the clip or the bitmap is touched.
  // Glyph mode rounds the edges to the nearest pixel.
  RasterStatus fillImageMask(ImageMaskRowSource source, void* data, int w, int h, const double m[6],
                             bool glyphMode);
  // sourceMode: Mono8 (gray rows, on any bitmap) or the bitmap's own RGB
  // mode (else ModeMismatch). Gray rows on an RGB bitmap draw as R = G = B,
  // with a third of the work.
  RasterStatus drawImage(ImageRowSource source, void* data, RasterColorMode sourceMode, bool hasAlpha,
                         int w, int h, const double m[6]);

  // ---- glyph drawing (raster_engine_glyph.cpp) ----
  // Paints the glyph of code at user-space point (x, y) with the fill color
  // and fill alpha, at the nearest quarter-pixel position the font caches.
  // GlyphNotAvailable when the font has no image for the code.
  RasterStatus fillChar(double x, double y, int code, ScaledFont* font);
  // Paints glyph with its origin at device pixel (x0, y0), through the clip
  // (anti-aliased glyphs blend their coverage as shape). Ok even when the
  // glyph lies entirely outside the clip.
  RasterStatus fillGlyphImage(int x0, int y0, const GlyphImage& glyph);
  // The same with the origin at user-space point (x, y), transformed by the
  // state and floored.
  RasterStatus fillGlyphImage(double x, double y, const GlyphImage& glyph);

 private:
  RasterStatus fillWith(const RasterPath& path, bool evenOdd, const ColorSource* source,
                        double alpha);
  void strokeHairline(const RasterPath& flat);
  // Draws the pixels x0..x1 of row y that the clip contains, run by run.
  void drawClippedRuns(PixelPipe& pipe, int x0, int x1, int y);
  // False when scanning rows yStart..yEnd of edges would exceed
  // limits::kMaxFillCrossings.
  bool withinScanBudget(const EdgeList& edges, int yStart, int yEnd) const;
  // Flattens and dashes for stroking (user space, no curves).
  RasterPath flattenAndDash(const RasterPath& path) const;

  RasterBitmap* bitmap_;
  bool antialias_;
  bool antialiasAvailable_;
  std::unique_ptr<RasterState> state_;
  std::vector<std::unique_ptr<RasterState>> saved_;
  std::unique_ptr<CoverageBuffer> coverage_;
  int coverageRow_ = -1;
  int coverageColumns_[2] = {0, -1};  // first and last column held
  std::vector<uint8_t> counts_;  // per-row coverage counts
  std::vector<uint8_t> inside_;  // per-row clip tests (ClipRegion::insideRow)
  int modXMin_, modYMin_, modXMax_, modYMax_;
  ClipResult lastClipResult_ = ClipResult::AllOutside;
  const RasterBitmap* groupBackdrop_ = nullptr;
  int groupX_ = 0, groupY_ = 0;
};
