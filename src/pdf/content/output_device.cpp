/*
 * Supplies the default behaviour of the device base class. It keeps a page transform and its
 * inverse for coordinate conversion, replays the state notifications on request, and leaves the
 * other painting and notification hooks empty or returning false. The single-image hooks are the
 * ones that do work: for inline data they read and drop the image's bytes so the content stream
 * stays aligned.
 */
#include "pdf/content/output_device.h"

#include "pdf/content/graphics_state.h"
#include "pdf/content/image_color_map.h"
#include "pdf/object/pdf_stream.h"
#include "util/checked_math.h"

namespace {

// Reads and discards the bytes of an inline image: rows of bytesPerRow bytes.
// Stops early at the end of the data.
void skipInlineData(PdfStream* data, int64_t bytesPerRow, int32_t height) {
  // A missing stream or a non-positive size reads nothing and does not restart the stream.
  if (!data || bytesPerRow <= 0 || height <= 0) return;
  // An impossible size reads to the end of the data.
  int64_t total = checkedMul<int64_t>(bytesPerRow, height).value_or(INT64_MAX);
  data->restart();
  for (; total > 0; --total)
    if (data->nextByte() < 0) break;
  data->finish();
}

}  // namespace

void OutputDevice::setBaseTransform(const double m[6]) {
  for (int i = 0; i < 6; ++i) base_[i] = m[i];
  // det holds the reciprocal of the determinant, so each inverse term is a multiplication.
  // Example: m = {2, 0, 0, 2, 10, 20} gives det 0.25 and inverse {0.5, 0, 0, 0.5, -5, -10}.
  double det = 1 / (m[0] * m[3] - m[1] * m[2]);
  inverse_[0] = m[3] * det;
  inverse_[1] = -m[1] * det;
  inverse_[2] = -m[2] * det;
  inverse_[3] = m[0] * det;
  inverse_[4] = (m[2] * m[5] - m[3] * m[4]) * det;
  inverse_[5] = (m[1] * m[4] - m[0] * m[5]) * det;
}

bool OutputDevice::acceptPageSlice(PdfPage*, double, double, int32_t, bool, bool, int32_t, int32_t, int32_t,
                                   int32_t, bool, PdfCatalog*, AbortCallback, void*) {
  // Accepting by default means every page is drawn unless a device overrides this.
  return true;
}
void OutputDevice::beginPage(int32_t, GraphicsState*) {}
void OutputDevice::finishPage() {}
void OutputDevice::flushPending() {}

void OutputDevice::deviceToUser(double dx, double dy, double* ux, double* uy) {
  // Applies the stored inverse as an affine map; with the example above, device (20, 40) maps to
  // user (5, 10).
  const double* i = inverse_;
  *ux = dx * i[0] + dy * i[2] + i[4];
  *uy = dx * i[1] + dy * i[3] + i[5];
}

void OutputDevice::userToDevice(double ux, double uy, int32_t* dx, int32_t* dy) {
  // Adds 0.5 before saturatingTruncate so that positive results round to nearest: user (5, 10)
  // under the example base gives 20.5 and 40.5, hence (20, 40).
  const double* m = base_;
  *dx = saturatingTruncate(ux * m[0] + uy * m[2] + m[4] + 0.5);
  *dy = saturatingTruncate(ux * m[1] + uy * m[3] + m[5] + 0.5);
}

void OutputDevice::onStatePushed(GraphicsState*) {}
void OutputDevice::onStatePopped(GraphicsState*) {}

void OutputDevice::refreshAllState(GraphicsState* state) {
  // The fill and stroke color spaces are sent before their colors, so a device reading a color
  // finds its space current. The transform and the text parameters other than the font are not
  // part of this replay.
  onDashChanged(state);
  onFlatnessChanged(state);
  onLineJoinChanged(state);
  onLineCapChanged(state);
  onMiterLimitChanged(state);
  onLineWidthChanged(state);
  onStrokeAdjustChanged(state);
  onFillColorSpaceChanged(state);
  onFillColorChanged(state);
  onStrokeColorSpaceChanged(state);
  onStrokeColorChanged(state);
  onBlendModeChanged(state);
  onFillAlphaChanged(state);
  onStrokeAlphaChanged(state);
  onFillOverprintChanged(state);
  onStrokeOverprintChanged(state);
  onTransferChanged(state);
  onFontChanged(state);
}

void OutputDevice::onTransformChanged(GraphicsState*, const double*) {}
void OutputDevice::onDashChanged(GraphicsState*) {}
void OutputDevice::onFlatnessChanged(GraphicsState*) {}
void OutputDevice::onLineJoinChanged(GraphicsState*) {}
void OutputDevice::onLineCapChanged(GraphicsState*) {}
void OutputDevice::onMiterLimitChanged(GraphicsState*) {}
void OutputDevice::onLineWidthChanged(GraphicsState*) {}
void OutputDevice::onStrokeAdjustChanged(GraphicsState*) {}
void OutputDevice::onFillColorSpaceChanged(GraphicsState*) {}
void OutputDevice::onStrokeColorSpaceChanged(GraphicsState*) {}
void OutputDevice::onFillColorChanged(GraphicsState*) {}
void OutputDevice::onStrokeColorChanged(GraphicsState*) {}
void OutputDevice::onBlendModeChanged(GraphicsState*) {}
void OutputDevice::onFillAlphaChanged(GraphicsState*) {}
void OutputDevice::onStrokeAlphaChanged(GraphicsState*) {}
void OutputDevice::onFillOverprintChanged(GraphicsState*) {}
void OutputDevice::onStrokeOverprintChanged(GraphicsState*) {}
void OutputDevice::onTransferChanged(GraphicsState*) {}
void OutputDevice::onFontChanged(GraphicsState*) {}
void OutputDevice::onTextMatrixChanged(GraphicsState*) {}
void OutputDevice::onCharSpacingChanged(GraphicsState*) {}
void OutputDevice::onTextRenderModeChanged(GraphicsState*) {}
void OutputDevice::onTextRiseChanged(GraphicsState*) {}
void OutputDevice::onWordSpacingChanged(GraphicsState*) {}
void OutputDevice::onHorizontalScaleChanged(GraphicsState*) {}
void OutputDevice::onTextPositionChanged(GraphicsState*) {}
void OutputDevice::onTextShifted(GraphicsState*, double) {}

void OutputDevice::strokePath(GraphicsState*) {}
void OutputDevice::fillPath(GraphicsState*) {}
void OutputDevice::fillPathEvenOdd(GraphicsState*) {}
void OutputDevice::fillTiledPattern(GraphicsState*, const PdfObject&, int32_t, const PdfObject&, const double*,
                                    const double*, int32_t, int32_t, int32_t, int32_t, double, double) {}
// Returning false reports that the base device drew nothing.
bool OutputDevice::fillFunctionShading(GraphicsState*, const Shading*) { return false; }
bool OutputDevice::fillAxialShading(GraphicsState*, const Shading*) { return false; }
bool OutputDevice::fillRadialShading(GraphicsState*, const Shading*) { return false; }
void OutputDevice::clipToPath(GraphicsState*) {}
void OutputDevice::clipToPathEvenOdd(GraphicsState*) {}
void OutputDevice::clipToStrokeOutline(GraphicsState*) {}

void OutputDevice::beginTextOperator(GraphicsState*) {}
void OutputDevice::endTextOperator(GraphicsState*) {}
void OutputDevice::beginTextString(GraphicsState*, const ByteString&) {}
void OutputDevice::endTextString(GraphicsState*) {}
void OutputDevice::drawGlyph(GraphicsState*, double, double, double, double, double, double, uint32_t, int32_t,
                             const uint32_t*, int32_t) {}
void OutputDevice::drawWholeString(GraphicsState*, const ByteString&) {}
bool OutputDevice::beginType3Glyph(GraphicsState*, double, double, double, double, uint32_t, const uint32_t*,
                                   int32_t) {
  // False means the device holds no such glyph, so the glyph procedure is not skipped.
  return false;
}
void OutputDevice::endType3Glyph(GraphicsState*) {}
void OutputDevice::endTextBlock(GraphicsState*) {}

void OutputDevice::drawStencilMask(GraphicsState*, const PdfObject*, PdfStream* data, int32_t width,
                                   int32_t height, bool, bool isInline) {
  // Only inline data sits in the content stream; a referenced image has its own stream and needs
  // no skipping.
  if (!isInline || width <= 0) return;
  // One bit per pixel with rows padded to whole bytes: width 10 gives (10 + 7) / 8 = 2 bytes per
  // row, and height 5 then skips 10 bytes.
  skipInlineData(data, (static_cast<int64_t>(width) + 7) / 8, height);
}

void OutputDevice::drawRasterImage(GraphicsState*, const PdfObject*, PdfStream* data, int32_t width,
                                   int32_t height, const ImageColorMap* colorMap, const int32_t*,
                                   bool isInline) {
  // Without a color map the row size is unknown, so the inline data is left unread.
  if (!isInline || width <= 0 || !colorMap) return;
  // The product is formed in 64 bits; width 3 with 3 components of 8 bits is 72 bits, rounded up
  // to 9 bytes per row.
  int64_t bits = static_cast<int64_t>(width) * colorMap->componentCount() * colorMap->bitsPerComponent();
  skipInlineData(data, (bits + 7) / 8, height);
}

void OutputDevice::drawImageWithStencil(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                                        int32_t width, int32_t height, const ImageColorMap* colorMap,
                                        PdfStream*, int32_t, int32_t, bool) {
  // isInline is passed as false, so drawRasterImage returns at once and this default neither draws
  // nor reads anything.
  drawRasterImage(state, reference, data, width, height, colorMap, nullptr, false);
}

void OutputDevice::drawImageWithAlphaMask(GraphicsState* state, const PdfObject* reference, PdfStream* data,
                                          int32_t width, int32_t height, const ImageColorMap* colorMap,
                                          PdfStream*, int32_t, int32_t, const ImageColorMap*) {
  drawRasterImage(state, reference, data, width, height, colorMap, nullptr, false);
}

void OutputDevice::setType3GlyphWidth(GraphicsState*, double, double) {}
void OutputDevice::setType3GlyphBox(GraphicsState*, double, double, double, double, double, double) {}
void OutputDevice::drawFormByReference(ObjectRef) {}
void OutputDevice::passPostScriptObject(PdfStream*, PdfStream*) {}

void OutputDevice::beginGroup(GraphicsState*, const double*, const ColorSpace*, bool, bool, bool) {}
void OutputDevice::endGroup(GraphicsState*) {}
void OutputDevice::compositeGroup(GraphicsState*, const double*) {}
void OutputDevice::applySoftMask(GraphicsState*, const double*, bool, const PdfFunction*, const ColorValue&) {}
void OutputDevice::removeSoftMask(GraphicsState*) {}
// The base device keeps no soft mask, since applySoftMask does nothing here.
bool OutputDevice::softMaskActive() { return false; }

void OutputDevice::handleLink(PdfLink*, PdfCatalog*) {}
bool OutputDevice::vectorSmoothingEnabled() { return false; }
// The request is ignored, so vectorSmoothingEnabled stays false unless a device overrides both.
void OutputDevice::setVectorSmoothing(bool) {}
