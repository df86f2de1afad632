// RecordingDevice: an OutputDevice that writes one line per call into a
// log, with the values the call carries or the state fields it announces,
// so tests can compare what the interpreter told the device.
#pragma once

#include <string>
#include <vector>

#include "pdf/content/output_device.h"

// Tests construct the device themselves and pass its address to the interpreter. Four of the five
// capability queries return the public flags below, so a test sets a flag before running content
// to choose the answers the interpreter receives.
class RecordingDevice : public OutputDevice {
public:
  // Entries stay in call order. Tests clear it before each run and read it through only(), which
  // keeps just the lines whose first word they name.
  std::vector<std::string> log;
  // Returned by drawsGlyphsOneByOne. It starts true, like type3Procs and nonText, while
  // formsByReference and type3Cached start false.
  bool oneByOne = true;
  bool type3Procs = true;
  bool nonText = true;
  // Returned by handlesFormObjects, so that query reports false unless a test sets this flag.
  bool formsByReference = false;
  bool type3Cached = false;  // beginType3Glyph answer

  // Lines whose first word is one of the given words.
  std::vector<std::string> only(std::initializer_list<const char*> words) const;

  // Fixed at true, unlike the four queries below it; no field can change this answer.
  bool flipsYAxis() override { return true; }
  // Each of these queries only reads its flag, so changing a flag between runs changes the answer
  // the next run gets.
  bool drawsGlyphsOneByOne() override { return oneByOne; }
  bool handlesFormObjects() override { return formsByReference; }
  bool wantsType3GlyphProcs() override { return type3Procs; }
  bool wantsNonTextContent() override { return nonText; }

  void setBaseTransform(const double m[6]) override;
  void beginPage(int32_t pageNumber, GraphicsState* state) override;
  void finishPage() override;
  void flushPending() override;
  void onStatePushed(GraphicsState* state) override;
  void onStatePopped(GraphicsState* state) override;
  void onTransformChanged(GraphicsState* state, const double m[6]) override;
  void onDashChanged(GraphicsState* state) override;
  void onFlatnessChanged(GraphicsState* state) override;
  void onLineJoinChanged(GraphicsState* state) override;
  void onLineCapChanged(GraphicsState* state) override;
  void onMiterLimitChanged(GraphicsState* state) override;
  void onLineWidthChanged(GraphicsState* state) override;
  void onStrokeAdjustChanged(GraphicsState* state) override;
  void onFillColorSpaceChanged(GraphicsState* state) override;
  void onStrokeColorSpaceChanged(GraphicsState* state) override;
  void onFillColorChanged(GraphicsState* state) override;
  void onStrokeColorChanged(GraphicsState* state) override;
  void onBlendModeChanged(GraphicsState* state) override;
  void onFillAlphaChanged(GraphicsState* state) override;
  void onStrokeAlphaChanged(GraphicsState* state) override;
  void onFillOverprintChanged(GraphicsState* state) override;
  void onStrokeOverprintChanged(GraphicsState* state) override;
  void onTransferChanged(GraphicsState* state) override;
  void onFontChanged(GraphicsState* state) override;
  void onTextMatrixChanged(GraphicsState* state) override;
  void onCharSpacingChanged(GraphicsState* state) override;
  void onTextRenderModeChanged(GraphicsState* state) override;
  void onTextRiseChanged(GraphicsState* state) override;
  void onWordSpacingChanged(GraphicsState* state) override;
  void onHorizontalScaleChanged(GraphicsState* state) override;
  void onTextPositionChanged(GraphicsState* state) override;
  void onTextShifted(GraphicsState* state, double amount) override;
  void strokePath(GraphicsState* state) override;
  void fillPath(GraphicsState* state) override;
  void fillPathEvenOdd(GraphicsState* state) override;
  void clipToPath(GraphicsState* state) override;
  void clipToPathEvenOdd(GraphicsState* state) override;
  void beginTextOperator(GraphicsState* state) override;
  void endTextOperator(GraphicsState* state) override;
  void beginTextString(GraphicsState* state, const ByteString& text) override;
  void endTextString(GraphicsState* state) override;
  void drawGlyph(GraphicsState* state, double x, double y, double dx, double dy, double originX, double originY,
                 uint32_t code, int32_t byteCount, const uint32_t* unicode, int32_t unicodeCount) override;
  void drawWholeString(GraphicsState* state, const ByteString& text) override;
  bool beginType3Glyph(GraphicsState* state, double x, double y, double dx, double dy, uint32_t code,
                       const uint32_t* unicode, int32_t unicodeCount) override;
  void endType3Glyph(GraphicsState* state) override;
  void endTextBlock(GraphicsState* state) override;
  void setType3GlyphWidth(GraphicsState* state, double wx, double wy) override;
  void setType3GlyphBox(GraphicsState* state, double wx, double wy, double llx, double lly, double urx,
                        double ury) override;
  void drawFormByReference(ObjectRef ref) override;
  void passPostScriptObject(PdfStream* postScript, PdfStream* level1) override;
  void removeSoftMask(GraphicsState* state) override;

private:
  // The format attribute counts the hidden this pointer as argument 1. That makes fmt argument 2,
  // with the variadic values starting at 3, so the compiler checks every call's values against
  // fmt.
  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void addColor(const char* what, const ColorSpace* space, const ColorValue& color);
  void addPath(const char* what, GraphicsState* state);
};
