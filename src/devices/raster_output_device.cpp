// RasterOutputDevice: construction, pages, state notifications, colors,
// paths and text. Transparency groups and soft masks are in
// raster_output_device_groups.cpp, Type 3 glyphs in
// raster_output_device_type3.cpp, images in raster_output_device_images.cpp.
#include "devices/raster_output_device.h"

#include <algorithm>
#include <cmath>

#include "config/global_settings.h"
#include "pdf/content/color_space.h"
#include "pdf/content/graphics_path.h"
#include "pdf/content/graphics_state.h"
#include "raster/blend_functions.h"
#include "raster/color_source.h"
#include "raster/font_engine.h"
#include "raster/raster_engine.h"
#include "util/gmem.h"
#include "util/limits.h"

namespace {

// Dash entries the engine receives; further entries are dropped.
constexpr int kMaxDashEntries = 20;

// A fixed-point color component (0..65536) as a byte.
uint8_t colorByte(int32_t v) {
  // The component is clamped before scaling, so the product with 255 stays in int32 range; adding
  // 32768 rounds to nearest, e.g. 32768 gives (8355840 + 32768) >> 16 = 128 and 65536 gives 255.
  const int32_t c = clampFixed(v);
  return static_cast<uint8_t>((c * 255 + 32768) >> 16);
}

// Pixels of a page extent: floor(v + 0.5), at least 1. Extents too large
// for an int stay too large, so the bitmap refuses them.
int pagePixels(double v) {
  // Written as a negated comparison so that NaN, zero and negative extents all fall here and give
  // one pixel.
  if (!(v >= 1.0)) return 1;
  if (v >= 2147483647.0) return 2147483647;
  // Rounds half up: 1275.4 gives 1275 and 1275.5 gives 1276.
  return static_cast<int>(std::floor(v + 0.5));
}

// Any cap value other than 1 or 2, including out-of-range ones, becomes Butt.
LineCap toLineCap(int32_t cap) {
  switch (cap) {
    case 1: return LineCap::Round;
    case 2: return LineCap::Projecting;
    default: return LineCap::Butt;
  }
}

// Any join value other than 1 or 2 becomes Miter.
LineJoin toLineJoin(int32_t join) {
  switch (join) {
    case 1: return LineJoin::Round;
    case 2: return LineJoin::Bevel;
    default: return LineJoin::Miter;
  }
}

// The state's path as the engine takes it: points stay in user space.
RasterPath convertPath(const GraphicsPath& path) {
  // The engine applies the CTM set through setTransform, so coordinates are copied unchanged.
  RasterPath out;
  for (int32_t i = 0; i < path.subpathCount(); ++i) {
    const Subpath& sub = path.subpath(i);
    const int32_t n = sub.pointCount();
    // Empty subpaths are dropped rather than starting an engine subpath with no point.
    if (n < 1) continue;
    out.beginSubpath(sub.x(0), sub.y(0));
    int32_t j = 1;
    while (j < n) {
      // A curve needs three points; when a curve point has fewer than three left (e.g. j = 2 with
      // n = 4), each remaining point becomes a straight line.
      if (sub.isCurvePoint(j) && j + 2 < n) {
        out.appendCurve(sub.x(j), sub.y(j), sub.x(j + 1), sub.y(j + 1), sub.x(j + 2), sub.y(j + 2));
        j += 3;
      } else {
        out.appendLine(sub.x(j), sub.y(j));
        ++j;
      }
    }
    if (sub.isClosed()) out.closeSubpath();
  }
  return out;
}

// A null space counts as painting, so fills and strokes with no color space still draw.
bool paintsNothing(const ColorSpace* space) { return space && space->paintsNothing(); }

}  // namespace

RasterOutputDevice::RasterOutputDevice(RasterColorMode mode, int rowPadding, bool reverseVideo,
                                       const RasterColor& paperColor, bool topDown,
                                       bool allowAntialias)
    : mode_(mode),
      rowPadding_(rowPadding),
      reverseVideo_(reverseVideo),
      paperColor_(paperColor),
      topDown_(topDown),
      allowAntialias_(allowAntialias) {
  GlobalSettings* settings = globalSettings();
  // Missing settings count as vector anti-aliasing on; Mono1 never gets it, whatever the settings
  // or the allowAntialias switch.
  vectorAntialias_ = allowAntialias && (!settings || settings->vectorAntialias()) &&
                     mode != RasterColorMode::Mono1;
  halftone_ = halftoneParamsFor(72, 72);
  // A 1x1 page and an engine exist from construction on, so bitmap() and the state callbacks have
  // a target before the first beginPage.
  pageBitmap_ = makeBitmap(1, 1, mode != RasterColorMode::Mono1);
  bitmap_ = pageBitmap_.get();
  engine_ = std::make_unique<RasterEngine>(bitmap_, vectorAntialias_, halftone_);
  engine_->clearTo(paperColor_, 0);
}

RasterOutputDevice::~RasterOutputDevice() {
  // Open frames hold the enclosing engines; drop them innermost first.
  unwindFrames();
}

// Called with no page open; the font engine is rebuilt and the flag forces the next glyph to
// reload its font.
void RasterOutputDevice::startDocument(XrefTable* xref) {
  xref_ = xref;
  resetFontEngine();
  type3Caches_.clear();
  fontUpdateNeeded_ = true;
}

// Screen type and size come from the settings when present; otherwise the resolutions choose, e.g.
// 300x300 dpi gives StochasticClustered with size 100 and dot radius 2, while 300x150 or 72x72
// gives Dispersed with size 4.
HalftoneParams RasterOutputDevice::halftoneParamsFor(double hResolution, double vResolution) {
  HalftoneParams params;
  ScreenType type = ScreenType::Unset;
  int size = -1;
  int dotRadius = -1;
  if (GlobalSettings* settings = globalSettings()) {
    type = settings->screenType();
    size = settings->screenSize();
    dotRadius = settings->screenDotRadius();
    params.gamma = settings->screenGamma();
    params.blackThreshold = settings->screenBlackThreshold();
    params.whiteThreshold = settings->screenWhiteThreshold();
  }
  if (type == ScreenType::Clustered) {
    params.kind = HalftoneKind::Clustered;
    if (size < 0) size = 10;
  } else if (type == ScreenType::StochasticClustered ||
             (type == ScreenType::Unset && hResolution > 299.9 && vResolution > 299.9)) {
    params.kind = HalftoneKind::StochasticClustered;
    if (size < 0) size = 100;
    if (dotRadius < 0) dotRadius = 2;
  } else {
    params.kind = HalftoneKind::Dispersed;
    if (size < 0) size = 4;
  }
  params.size = size;
  // Stays -1 for Clustered and Dispersed unless the settings give a radius.
  params.dotRadius = dotRadius;
  return params;
}

std::unique_ptr<RasterBitmap> RasterOutputDevice::makeBitmap(int width, int height,
                                                             bool withAlpha) const {
  // The engine refuses larger pages; refuse them before allocating.
  if (width > limits::kMaxRasterExtent || height > limits::kMaxRasterExtent) {
    // Width and height are checked separately against the same limit.
    throw GMemException();
  }
  return std::make_unique<RasterBitmap>(width, height, rowPadding_, mode_, withAlpha, topDown_);
}

// ---- page ----

void RasterOutputDevice::beginPage(int32_t, GraphicsState* state) {
  // Restores the page engine first, so the reset below drops the page engine and not one of a
  // group or glyph left open.
  unwindFrames();
  halftone_ = halftoneParamsFor(state->hResolution(), state->vResolution());
  const int width = pagePixels(state->pageWidth());
  const int height = pagePixels(state->pageHeight());

  // The engine is dropped before the bitmap it draws into may be freed.
  engine_.reset();
  // A same-sized page bitmap is reused; clearTo below repaints it, so nothing of the previous page
  // shows.
  if (!pageBitmap_ || pageBitmap_->width() != width || pageBitmap_->height() != height) {
    // Free the old page first: the new one may be large.
    pageBitmap_.reset();
    // Keeps bitmap_ from pointing at freed memory if makeBitmap throws.
    bitmap_ = nullptr;
    pageBitmap_ = makeBitmap(width, height, mode_ != RasterColorMode::Mono1);
  }
  bitmap_ = pageBitmap_.get();

  // A fresh engine starts from these defaults; the interpreter's later state callbacks bring it in
  // line with the content.
  engine_ = std::make_unique<RasterEngine>(bitmap_, vectorAntialias_, halftone_);
  const double* m = state->ctm();
  engine_->setTransform({m[0], m[1], m[2], m[3], m[4], m[5]});
  engine_->setStrokeColor(RasterColor::gray(0));
  engine_->setFillColor(RasterColor::gray(0));
  engine_->setLineCap(LineCap::Butt);
  engine_->setLineJoin(LineJoin::Miter);
  engine_->setDash(nullptr, 0, 0);
  engine_->setMiterLimit(10);
  engine_->setFlatness(1);
  GlobalSettings* settings = globalSettings();
  engine_->setStrokeAdjust(!settings || settings->strokeAdjust());
  engine_->clearTo(paperColor_, 0);
  // Text clipping never carries from one page into the next.
  textClipPath_.reset();
  fontUpdateNeeded_ = true;
}

void RasterOutputDevice::finishPage() {
  // A page whose content left groups or glyphs open still ends on the page.
  unwindFrames();
  // Mono1 pages were drawn straight onto the paper, so there is nothing to composite.
  if (mode_ != RasterColorMode::Mono1) engine_->flattenOntoBackdrop(paperColor_);
}

void RasterOutputDevice::unwindFrames() {
  // Nothing to restore when the page is already the target; the frames are still dropped.
  if (bitmap_ != pageBitmap_.get()) {
    // The outermost frame that left the page holds the page's engine.
    std::unique_ptr<RasterEngine> pageEngine;
    // Frames are searched from the front, so the outermost group that left the page wins over
    // inner ones.
    for (GroupFrame& frame : groups_) {
      if (frame.savedBitmap == pageBitmap_.get() && frame.savedEngine) {
        pageEngine = std::move(frame.savedEngine);
        break;
      }
    }
    for (Type3GlyphFrame& frame : type3Frames_) {
      // Only consulted when no group held the page engine, and the first matching glyph frame
      // wins.
      if (!pageEngine && frame.savedBitmap == pageBitmap_.get() && frame.savedEngine) {
        pageEngine = std::move(frame.savedEngine);
      }
    }
    bitmap_ = pageBitmap_.get();
    // If no frame held it, a fresh engine with default state replaces it.
    engine_ = pageEngine ? std::move(pageEngine)
                         : std::make_unique<RasterEngine>(bitmap_, vectorAntialias_, halftone_);
  }
  // Clearing destroys the frames' bitmaps and any engines still held.
  type3Frames_.clear();
  groups_.clear();
}

// ---- state ----

void RasterOutputDevice::onStatePushed(GraphicsState*) { engine_->pushState(); }

void RasterOutputDevice::onStatePopped(GraphicsState*) {
  engine_->popState();
  // The restored state may carry another font or text matrix.
  fontUpdateNeeded_ = true;
}

void RasterOutputDevice::refreshAllState(GraphicsState* state) {
  applyDrawingState(state);
  fontUpdateNeeded_ = true;
}

// Line style first, colors last; each call reads the state fresh, so the order only matters for
// what the engine does with each setter.
void RasterOutputDevice::applyDrawingState(GraphicsState* state) {
  onDashChanged(state);
  onLineJoinChanged(state);
  onLineCapChanged(state);
  onLineWidthChanged(state);
  onFlatnessChanged(state);
  onMiterLimitChanged(state);
  onStrokeAdjustChanged(state);
  onFillColorChanged(state);
  onStrokeColorChanged(state);
}

// The passed matrix is ignored; the full CTM is read from the state.
void RasterOutputDevice::onTransformChanged(GraphicsState* state, const double*) {
  const double* m = state->ctm();
  engine_->setTransform({m[0], m[1], m[2], m[3], m[4], m[5]});
}

void RasterOutputDevice::onDashChanged(GraphicsState* state) {
  const std::vector<double>& dash = state->dashArray();
  // Longer dash arrays are cut, e.g. 25 entries reach the engine as the first 20.
  const int count = static_cast<int>(std::min<size_t>(dash.size(), kMaxDashEntries));
  double entries[kMaxDashEntries];
  // Negative dash lengths become zero.
  for (int i = 0; i < count; ++i) entries[i] = dash[i] < 0 ? 0 : dash[i];
  engine_->setDash(entries, count, state->dashPhase());
}

void RasterOutputDevice::onFlatnessChanged(GraphicsState* state) {
  engine_->setFlatness(state->flatness());
}

void RasterOutputDevice::onLineJoinChanged(GraphicsState* state) {
  engine_->setLineJoin(toLineJoin(state->lineJoin()));
}

void RasterOutputDevice::onLineCapChanged(GraphicsState* state) {
  engine_->setLineCap(toLineCap(state->lineCap()));
}

void RasterOutputDevice::onMiterLimitChanged(GraphicsState* state) {
  engine_->setMiterLimit(state->miterLimit());
}

void RasterOutputDevice::onLineWidthChanged(GraphicsState* state) {
  engine_->setLineWidth(state->lineWidth());
}

// Stroke adjustment comes from the settings at page start.
void RasterOutputDevice::onStrokeAdjustChanged(GraphicsState*) {}

RasterColor RasterOutputDevice::convertColor(const ColorSpace* space,
                                             const ColorValue& color) const {
  // A missing space draws black, or white (255) in reverse video.
  if (!space) return RasterColor::gray(reverseVideo_ ? 255 : 0);
  auto byte = [this](int32_t v) {
    v = clampFixed(v);
    // Reverse video inverts in fixed point before the byte conversion, e.g. 0 becomes 65536 and
    // then 255.
    return colorByte(reverseVideo_ ? kFixedOne - v : v);
  };
  // Both gray modes take one gray value; every other mode gets RGB.
  if (mode_ == RasterColorMode::Mono1 || mode_ == RasterColorMode::Mono8) {
    return RasterColor::gray(byte(space->toGray(color)));
  }
  const RgbColor rgb = space->toRgb(color);
  return RasterColor::rgb(byte(rgb.r), byte(rgb.g), byte(rgb.b));
}

void RasterOutputDevice::onFillColorChanged(GraphicsState* state) {
  // Each change installs a new solid source; patterns and shadings do not come through here.
  engine_->setFillSource(std::make_unique<SolidColorSource>(
      convertColor(state->fillColorSpace(), state->fillColor())));
}

void RasterOutputDevice::onStrokeColorChanged(GraphicsState* state) {
  engine_->setStrokeSource(std::make_unique<SolidColorSource>(
      convertColor(state->strokeColorSpace(), state->strokeColor())));
}

void RasterOutputDevice::onBlendModeChanged(GraphicsState* state) {
  const int32_t mode = state->blendMode();
  // Mode 0, negatives and values at or past kBlendModeCount pass null to the engine.
  engine_->setBlendFunction(mode > 0 && mode < kBlendModeCount
                                ? blendFunctionFor(static_cast<BlendMode>(mode))
                                : nullptr);
}

void RasterOutputDevice::onFillAlphaChanged(GraphicsState* state) {
  engine_->setFillAlpha(state->fillOpacity());
}

void RasterOutputDevice::onStrokeAlphaChanged(GraphicsState* state) {
  engine_->setStrokeAlpha(state->strokeOpacity());
}

void RasterOutputDevice::onFontChanged(GraphicsState*) { fontUpdateNeeded_ = true; }

// ---- paths ----

void RasterOutputDevice::strokePath(GraphicsState* state) {
  // Space that paints nothing skips the stroke entirely, no engine call is made.
  if (paintsNothing(state->strokeColorSpace())) return;
  engine_->stroke(convertPath(state->path()));
}

void RasterOutputDevice::fillPath(GraphicsState* state) {
  if (paintsNothing(state->fillColorSpace())) return;
  engine_->fill(convertPath(state->path()), false);
}

void RasterOutputDevice::fillPathEvenOdd(GraphicsState* state) {
  if (paintsNothing(state->fillColorSpace())) return;
  engine_->fill(convertPath(state->path()), true);
}

void RasterOutputDevice::clipToPath(GraphicsState* state) {
  engine_->intersectClipWithPath(convertPath(state->path()), false);
}

void RasterOutputDevice::clipToPathEvenOdd(GraphicsState* state) {
  engine_->intersectClipWithPath(convertPath(state->path()), true);
}

void RasterOutputDevice::clipToStrokeOutline(GraphicsState* state) {
  // The stroke outline is then clipped with the nonzero rule.
  RasterPath outline = engine_->buildStrokeOutline(convertPath(state->path()), true);
  engine_->intersectClipWithPath(outline, false);
}

// ---- text ----

// drawGlyph and endTextBlock: raster_output_device_text.cpp.

// ---- anti-aliasing ----

bool RasterOutputDevice::vectorSmoothingEnabled() { return engine_->vectorAntialias(); }

// Guards against a null engine, unlike the other engine calls here.
bool RasterOutputDevice::softMaskActive() { return engine_ && engine_->state().softMask != nullptr; }

void RasterOutputDevice::setVectorSmoothing(bool on) { engine_->setVectorAntialias(on); }
