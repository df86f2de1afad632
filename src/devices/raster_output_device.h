// RasterOutputDevice: the output device that turns the content
// interpreter's calls into pixels of a page bitmap.
//
//   RasterOutputDevice device(RasterColorMode::Bgr8, 1, false, RasterColor::gray(255), true, true);
//   device.startDocument(doc.xrefTable());
//   doc.renderPage(&device, 1, 150, 150, 0, false, true, false);
//   writeSomewhere(*device.bitmap());   // 1275 x 1650 for a Letter page
//
// Ownership: the device owns the page bitmap and keeps it from page to page
// while the page size stays the same (callers read it through bitmap() after
// each page and never keep it across pages); it owns the drawing engine,
// rebuilt at each page start, the bitmaps and engines of open transparency
// groups and Type 3 glyphs, and the Type 3 glyph caches, which live until
// the next startDocument. The interpreter's GraphicsState is borrowed during
// each call; the device moves its CTM while a group or glyph bitmap is the
// drawing target, as the interpreter expects.
//
// The page is drawn on a transparent bitmap in the gray and color modes
// and composited onto the paper color by finishPage; Mono1 pages are drawn
// straight onto the paper through the halftone screen.
//
// Nothing here fails loudly: engine status codes are ignored, groups,
// glyphs and soft masks that cannot be made are drawn without them, and
// calls out of order (an endGroup without a group, a page ended with groups
// still open) restore the page bitmap instead of drawing elsewhere.
// Bitmaps too large for memory throw GMemException, which ends the run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "devices/type3_glyph_cache.h"
#include "pdf/content/output_device.h"
#include "raster/halftone_screen.h"
#include "raster/raster_bitmap.h"
#include "raster/raster_path.h"

class ColorSpace;
class FontEngine;
class FontFile;
class FontSource;
struct FontFileKey;
enum class FontKind : int32_t;
class PdfFont;
class ScaledFont;
class GraphicsState;
class RasterEngine;
class XrefTable;

// An open (or ended but not yet composited) transparency group.
struct GroupFrame {
  int32_t x = 0, y = 0;                        // top-left corner in the enclosing bitmap
  std::unique_ptr<RasterBitmap> bitmap;        // the group's pixels
  std::unique_ptr<ColorSpace> blendingSpace;   // may be null
  bool isolated = false;
  RasterBitmap* savedBitmap = nullptr;         // the enclosing target
  std::unique_ptr<RasterEngine> savedEngine;   // held while the group is open
  bool open = true;                            // false after endGroup
  bool passThrough = false;                    // too deep: drawn straight into the enclosing bitmap
};

// A Type 3 glyph whose procedure is running.
struct Type3GlyphFrame {
  uint32_t code = 0;
  std::shared_ptr<Type3GlyphCache> cache;      // null when the glyph is not cached
  int32_t slot = -1;                           // slot being filled, or -1
  RasterBitmap* savedBitmap = nullptr;         // set while a glyph bitmap is the target
  std::unique_ptr<RasterEngine> savedEngine;
  std::unique_ptr<RasterBitmap> glyphBitmap;
  double savedTranslation[2] = {0, 0};         // CTM e, f
};

class RasterOutputDevice : public OutputDevice {
public:
  // mode: Mono1, Mono8 or Bgr8 (Rgb8 works too); rowPadding: bitmap row
  // alignment in bytes; reverseVideo inverts fill and stroke colors;
  // topDown: row 0 first in memory; allowAntialias: master switch for
  // vector (and later glyph) anti-aliasing.
  RasterOutputDevice(RasterColorMode mode, int rowPadding, bool reverseVideo,
                     const RasterColor& paperColor, bool topDown, bool allowAntialias);
  ~RasterOutputDevice() override;
  RasterOutputDevice(const RasterOutputDevice&) = delete;
  RasterOutputDevice& operator=(const RasterOutputDevice&) = delete;

  // Once per document, before its first page: remembers the table (for
  // embedded font streams) and forgets the Type 3 glyph caches.
  void startDocument(XrefTable* xref);

  // The page bitmap (the current drawing target between pages).
  RasterBitmap* bitmap() const { return bitmap_; }
  RasterColorMode colorMode() const { return mode_; }
  bool vectorAntialias() const { return vectorAntialias_; }
  const HalftoneParams& halftoneParams() const { return halftone_; }
  // Exposed for tests.
  int32_t openGroupCount() const { return static_cast<int32_t>(groups_.size()); }
  const Type3CacheList& type3Caches() const { return type3Caches_; }

  // ---- capabilities ----
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return true; }
  bool wantsType3GlyphProcs() override { return true; }
  bool wantsNonTextContent() override { return true; }

  // ---- page ----
  void beginPage(int32_t pageNumber, GraphicsState* state) override;
  void finishPage() override;

  // ---- state ----
  void onStatePushed(GraphicsState* state) override;
  void onStatePopped(GraphicsState* state) override;
  void refreshAllState(GraphicsState* state) override;
  void onTransformChanged(GraphicsState* state, const double m[6]) override;
  void onDashChanged(GraphicsState* state) override;
  void onFlatnessChanged(GraphicsState* state) override;
  void onLineJoinChanged(GraphicsState* state) override;
  void onLineCapChanged(GraphicsState* state) override;
  void onMiterLimitChanged(GraphicsState* state) override;
  void onLineWidthChanged(GraphicsState* state) override;
  void onStrokeAdjustChanged(GraphicsState* state) override;
  void onFillColorChanged(GraphicsState* state) override;
  void onStrokeColorChanged(GraphicsState* state) override;
  void onBlendModeChanged(GraphicsState* state) override;
  void onFillAlphaChanged(GraphicsState* state) override;
  void onStrokeAlphaChanged(GraphicsState* state) override;
  void onFontChanged(GraphicsState* state) override;

  // ---- paths ----
  void strokePath(GraphicsState* state) override;
  void fillPath(GraphicsState* state) override;
  void fillPathEvenOdd(GraphicsState* state) override;
  void clipToPath(GraphicsState* state) override;
  void clipToPathEvenOdd(GraphicsState* state) override;
  void clipToStrokeOutline(GraphicsState* state) override;

  // ---- text ----
  void drawGlyph(GraphicsState* state, double x, double y, double dx, double dy, double originX,
                 double originY, uint32_t code, int32_t byteCount, const uint32_t* unicode,
                 int32_t unicodeCount) override;
  bool beginType3Glyph(GraphicsState* state, double x, double y, double dx, double dy,
                       uint32_t code, const uint32_t* unicode, int32_t unicodeCount) override;
  void endType3Glyph(GraphicsState* state) override;
  void setType3GlyphWidth(GraphicsState* state, double wx, double wy) override;
  void setType3GlyphBox(GraphicsState* state, double wx, double wy, double llx, double lly,
                        double urx, double ury) override;
  void endTextBlock(GraphicsState* state) override;

  // ---- images ----
  void drawStencilMask(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                       int32_t width, int32_t height, bool invert, bool isInline) override;
  void drawRasterImage(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                       int32_t width, int32_t height, const ImageColorMap* colorMap,
                       const int32_t* colorKeyRanges, bool isInline) override;
  // (raster_output_device_images.cpp)
  void drawImageWithStencil(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                            int32_t width, int32_t height, const ImageColorMap* colorMap,
                            PdfStream* mask, int32_t maskWidth, int32_t maskHeight,
                            bool maskInvert) override;
  void drawImageWithAlphaMask(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                              int32_t width, int32_t height, const ImageColorMap* colorMap,
                              PdfStream* mask, int32_t maskWidth, int32_t maskHeight,
                              const ImageColorMap* maskColorMap) override;
  // The row layout images are drawn in: Mono8 for the gray modes, else the
  // bitmap's own.
  RasterColorMode imageSourceMode() const;
  // engine drawImage with the image row source (gray rows: one byte per
  // pixel whatever the page), anti-aliased clip edges off when "-aaimg" is
  // "no".
  void drawImageRows(void* source, bool grayRows, bool hasAlpha, int32_t width, int32_t height,
                     const double m[6]);

  // ---- transparency ----
  void beginGroup(GraphicsState* state, const double box[4], const ColorSpace* blendingSpace,
                  bool isolated, bool knockout, bool forSoftMask) override;
  void endGroup(GraphicsState* state) override;
  void compositeGroup(GraphicsState* state, const double box[4]) override;
  void applySoftMask(GraphicsState* state, const double box[4], bool alpha,
                     const PdfFunction* transfer, const ColorValue& backdrop) override;
  void removeSoftMask(GraphicsState* state) override;
  bool softMaskActive() override;

  // ---- anti-aliasing ----
  bool vectorSmoothingEnabled() override;
  void setVectorSmoothing(bool on) override;

private:
  // The halftone parameters of the settings for a page at these resolutions.
  static HalftoneParams halftoneParamsFor(double hResolution, double vResolution);
  std::unique_ptr<RasterBitmap> makeBitmap(int width, int height, bool withAlpha) const;
  // The state's fill or stroke color as the engine wants it.
  RasterColor convertColor(const ColorSpace* space, const ColorValue& color) const;
  // Line style and colors of state on the current engine (a fresh group
  // engine starts from them).
  void applyDrawingState(GraphicsState* state);
  // Restores the page bitmap and engine from every open group and glyph.
  void unwindFrames();
  // Builds the luminosity or alpha values of an ended group into mask.
  void fillSoftMask(const GroupFrame& frame, bool alpha, const PdfFunction* transfer,
                    RasterBitmap* mask) const;

  RasterColorMode mode_;
  int rowPadding_;
  bool reverseVideo_;
  RasterColor paperColor_;
  bool topDown_;
  bool allowAntialias_;
  bool vectorAntialias_;
  HalftoneParams halftone_;

  XrefTable* xref_ = nullptr;
  std::unique_ptr<RasterBitmap> pageBitmap_;
  RasterBitmap* bitmap_ = nullptr;  // the page, or an open group's or glyph's bitmap
  std::unique_ptr<RasterEngine> engine_;

  std::vector<GroupFrame> groups_;
  std::vector<Type3GlyphFrame> type3Frames_;
  Type3CacheList type3Caches_;

  // Fonts: set by a font change, a state pop and a full refresh; the font
  // update reads it at the next glyph.
  bool fontUpdateNeeded_ = true;
  // Glyph outlines of clipping text render modes, applied at "ET".
  std::unique_ptr<RasterPath> textClipPath_;

  // ---- text (raster_output_device_text.cpp) ----
  struct LoadedFont {
    std::shared_ptr<FontFile> file;  // null when the font cannot be drawn
    int32_t substituteIndex = -1;    // SubstituteFontTable row, or -1
  };
  // Paints slot of a Type 3 cache at the user-space origin.
  void drawCachedType3Glyph(const Type3GlyphCache& cache, int32_t slot);
  // A new font engine for the settings, forgetting every loaded font.
  void resetFontEngine();
  // Finds and loads the font file of a (non-Type 3) font.
  LoadedFont loadFont(PdfFont* font);
  // Loads source with the load operation of kind; null when it fails.
  std::shared_ptr<FontFile> loadWithKind(PdfFont* font, const FontFileKey& key, const FontSource& source,
                                         FontKind kind);
  // Makes currentFont_ for the state's font and text state.
  void updateFont(GraphicsState* state);

  std::unique_ptr<FontEngine> fontEngine_;
  // Every font of the document tried so far, by identity (failures too, so a
  // font that cannot load is not tried again).
  std::map<std::pair<int32_t, int32_t>, LoadedFont> loadedFonts_;
  std::shared_ptr<ScaledFont> currentFont_;
};
