// OutputDevice: the abstract target the content interpreter draws on.
//
// The interpreter keeps the graphics state and calls these operations to say
// what changed (notifications read the new value from the state at once) and
// what to paint. Every operation has a default (mostly nothing), so a device
// overrides only what it needs; the four capability queries flipsYAxis,
// drawsGlyphsOneByOne, wantsType3GlyphProcs and, with a default of true,
// wantsNonTextContent decide how the interpreter feeds it.
//
// The device never owns the state, streams or objects it is given; they are
// valid for the duration of the call. Inline image data must be consumed by
// the device (the defaults skip exactly its bytes), so that the interpreter
// finds the content stream positioned after it.
#pragma once

#include <cstdint>

#include "pdf/content/color_value.h"
#include "pdf/object/object_ref.h"

class ByteString;
class ColorSpace;
class GraphicsState;
class ImageColorMap;
class PdfCatalog;
class PdfFunction;
class PdfLink;
class PdfObject;
class PdfPage;
class PdfStream;
class Shading;

// Asked between operators; true stops the content being run.
using AbortCallback = bool (*)(void* data);

class OutputDevice {
public:
  virtual ~OutputDevice() = default;

  // ---- capabilities ----
  // True when device y grows downwards.
  virtual bool flipsYAxis() = 0;
  // True: glyph by glyph through drawGlyph inside beginTextString and
  // endTextString. False: whole strings through drawWholeString.
  virtual bool drawsGlyphsOneByOne() = 0;
  virtual bool handlesTiledPatterns() { return false; }
  virtual bool handlesShadings() { return false; }
  virtual bool handlesFormObjects() { return false; }
  virtual bool wantsType3GlyphProcs() = 0;
  // False suppresses image XObjects and pattern fills.
  virtual bool wantsNonTextContent() { return true; }

  // ---- page ----
  // Stores the page transform and its inverse.
  virtual void setBaseTransform(const double m[6]);
  // Called before anything else for a page; false skips the page.
  virtual bool acceptPageSlice(PdfPage* page, double hResolution, double vResolution, int32_t rotate,
                               bool useMediaBox, bool crop, int32_t sliceX, int32_t sliceY,
                               int32_t sliceW, int32_t sliceH, bool printing, PdfCatalog* catalog,
                               AbortCallback abort, void* abortData);
  virtual void beginPage(int32_t pageNumber, GraphicsState* state);
  virtual void finishPage();
  virtual void flushPending();

  // ---- coordinates ----
  virtual void deviceToUser(double dx, double dy, double* ux, double* uy);
  virtual void userToDevice(double ux, double uy, int32_t* dx, int32_t* dy);

  // ---- state notifications ----
  virtual void onStatePushed(GraphicsState* state);
  virtual void onStatePopped(GraphicsState* state);
  // Sends the eighteen field notifications (see output_device.cpp for the order).
  virtual void refreshAllState(GraphicsState* state);
  // m is the matrix just concatenated; the state's CTM is already updated.
  virtual void onTransformChanged(GraphicsState* state, const double m[6]);
  virtual void onDashChanged(GraphicsState* state);
  virtual void onFlatnessChanged(GraphicsState* state);
  virtual void onLineJoinChanged(GraphicsState* state);
  virtual void onLineCapChanged(GraphicsState* state);
  virtual void onMiterLimitChanged(GraphicsState* state);
  virtual void onLineWidthChanged(GraphicsState* state);
  virtual void onStrokeAdjustChanged(GraphicsState* state);
  virtual void onFillColorSpaceChanged(GraphicsState* state);
  virtual void onStrokeColorSpaceChanged(GraphicsState* state);
  virtual void onFillColorChanged(GraphicsState* state);
  virtual void onStrokeColorChanged(GraphicsState* state);
  virtual void onBlendModeChanged(GraphicsState* state);
  virtual void onFillAlphaChanged(GraphicsState* state);
  virtual void onStrokeAlphaChanged(GraphicsState* state);
  virtual void onFillOverprintChanged(GraphicsState* state);
  virtual void onStrokeOverprintChanged(GraphicsState* state);
  virtual void onTransferChanged(GraphicsState* state);
  // Sent lazily, just before the next text-showing operator after a change.
  virtual void onFontChanged(GraphicsState* state);
  virtual void onTextMatrixChanged(GraphicsState* state);
  virtual void onCharSpacingChanged(GraphicsState* state);
  virtual void onTextRenderModeChanged(GraphicsState* state);
  virtual void onTextRiseChanged(GraphicsState* state);
  virtual void onWordSpacingChanged(GraphicsState* state);
  virtual void onHorizontalScaleChanged(GraphicsState* state);
  virtual void onTextPositionChanged(GraphicsState* state);
  // amount is the "TJ" number (thousandths of text space, unscaled).
  virtual void onTextShifted(GraphicsState* state, double amount);

  // ---- paths (the path is in the state) ----
  virtual void strokePath(GraphicsState* state);
  virtual void fillPath(GraphicsState* state);
  virtual void fillPathEvenOdd(GraphicsState* state);
  // Only called when handlesTiledPatterns(); end column and row exclusive.
  virtual void fillTiledPattern(GraphicsState* state, const PdfObject& content, int32_t paintType,
                                const PdfObject& resources, const double patternMatrix[6],
                                const double box[4], int32_t firstColumn, int32_t firstRow,
                                int32_t endColumn, int32_t endRow, double xStep, double yStep);
  // True when the device drew the shading itself.
  virtual bool fillFunctionShading(GraphicsState* state, const Shading* shading);
  virtual bool fillAxialShading(GraphicsState* state, const Shading* shading);
  virtual bool fillRadialShading(GraphicsState* state, const Shading* shading);
  // The state's clip box is already intersected with the path.
  virtual void clipToPath(GraphicsState* state);
  virtual void clipToPathEvenOdd(GraphicsState* state);
  virtual void clipToStrokeOutline(GraphicsState* state);

  // ---- text ----
  virtual void beginTextOperator(GraphicsState* state);
  virtual void endTextOperator(GraphicsState* state);
  virtual void beginTextString(GraphicsState* state, const ByteString& text);
  virtual void endTextString(GraphicsState* state);
  // Origin (x, y) and advance (dx, dy) in user space, the rise included;
  // (originX, originY) is the vertical-writing origin offset.
  virtual void drawGlyph(GraphicsState* state, double x, double y, double dx, double dy,
                         double originX, double originY, uint32_t code, int32_t byteCount,
                         const uint32_t* unicode, int32_t unicodeCount);
  virtual void drawWholeString(GraphicsState* state, const ByteString& text);
  // True: the device holds this glyph already and the glyph procedure is skipped.
  virtual bool beginType3Glyph(GraphicsState* state, double x, double y, double dx, double dy,
                               uint32_t code, const uint32_t* unicode, int32_t unicodeCount);
  virtual void endType3Glyph(GraphicsState* state);
  virtual void endTextBlock(GraphicsState* state);

  // ---- images ----
  // The defaults consume inline image data and ignore everything else.
  virtual void drawStencilMask(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                               int32_t width, int32_t height, bool invert, bool isInline);
  // colorKeyRanges: min/max pairs per component, or null.
  virtual void drawRasterImage(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                               int32_t width, int32_t height, const ImageColorMap* colorMap,
                               const int32_t* colorKeyRanges, bool isInline);
  // Defaults: drawRasterImage without the mask.
  virtual void drawImageWithStencil(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                                    int32_t width, int32_t height, const ImageColorMap* colorMap,
                                    PdfStream* mask, int32_t maskWidth, int32_t maskHeight,
                                    bool maskInvert);
  virtual void drawImageWithAlphaMask(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                                      int32_t width, int32_t height, const ImageColorMap* colorMap,
                                      PdfStream* mask, int32_t maskWidth, int32_t maskHeight,
                                      const ImageColorMap* maskColorMap);

  // ---- Type 3 glyphs, forms, PostScript ----
  virtual void setType3GlyphWidth(GraphicsState* state, double wx, double wy);
  virtual void setType3GlyphBox(GraphicsState* state, double wx, double wy, double llx, double lly,
                                double urx, double ury);
  // Only called when handlesFormObjects().
  virtual void drawFormByReference(ObjectRef ref);
  // level1 may be null.
  virtual void passPostScriptObject(PdfStream* postScript, PdfStream* level1);

  // ---- transparency ----
  virtual void beginGroup(GraphicsState* state, const double box[4], const ColorSpace* blendingSpace,
                          bool isolated, bool knockout, bool forSoftMask);
  virtual void endGroup(GraphicsState* state);
  virtual void compositeGroup(GraphicsState* state, const double box[4]);
  virtual void applySoftMask(GraphicsState* state, const double box[4], bool alpha,
                             const PdfFunction* transfer, const ColorValue& backdrop);
  virtual void removeSoftMask(GraphicsState* state);
  // Whether a soft mask from "gs" currently applies to drawing (default false).
  virtual bool softMaskActive();

  // ---- links and anti-aliasing ----
  virtual void handleLink(PdfLink* link, PdfCatalog* catalog);
  virtual bool vectorSmoothingEnabled();
  virtual void setVectorSmoothing(bool on);

  const double* baseTransform() const { return base_; }
  const double* inverseBaseTransform() const { return inverse_; }

private:
  double base_[6] = {1, 0, 0, 1, 0, 0};
  double inverse_[6] = {1, 0, 0, 1, 0, 0};
};
