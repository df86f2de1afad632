/*
 * Captures each call the content interpreter makes on an output device as a line of text in the
 * public log, so tests compare device behaviour as lists of strings. Each callback either formats
 * the arguments it is given or reads the state passed in: the CTM, the clip box, the path,
 * colours, text parameters. The add, addColor and addPath helpers build those lines, and only
 * filters the log by first word. The log is appended in call order and never cleared here; tests
 * clear it themselves.
 */
#include "recording_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pdf/content/color_space.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pattern_color_space.h"
#include "util/byte_string.h"

// The first word is the text before the first space, or the whole line when there is none, because
// find returns npos and substr then takes the rest. Matching lines keep their log order, a word
// listed twice copies a line twice, and an empty word list returns nothing.
std::vector<std::string> RecordingDevice::only(std::initializer_list<const char*> words) const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    std::string first = line.substr(0, line.find(' '));
    for (const char* w : words)
      if (first == w) out.push_back(line);
  }
  return out;
}

// Formats printf-style into a 512-byte buffer, and vsnprintf cuts longer lines to fit.
void RecordingDevice::add(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  log.emplace_back(buf);
}

// Prints one value per component of the space, so an RGB colour gives three numbers.
void RecordingDevice::addColor(const char* what, const ColorSpace* space, const ColorValue& color) {
  std::string line = what;
  // Pattern colors carry the components of the underlying space.
  if (space->kind() == ColorSpaceKind::Pattern) {
    // For a pattern space with an underlying space, the components are counted by that space;
    // without one, the pattern space's own count applies.
    const ColorSpace* under = static_cast<const PatternColorSpace*>(space)->underlying();
    if (under) space = under;
  }
  for (int32_t i = 0; i < space->componentCount(); ++i) line += " " + std::to_string(color.c[i]);
  log.push_back(line);
}

// Writes every subpath as its points. The first point gets an "M" prefix, curve points get "c",
// and line points get no prefix. A closed subpath is followed by " Z". For example, "0 0 2 2 re"
// logs as "M0,0 2,0 2,2 0,2 0,0 Z".
void RecordingDevice::addPath(const char* what, GraphicsState* state) {
  std::string line = what;
  const GraphicsPath& path = state->path();
  char buf[64];
  for (int32_t i = 0; i < path.subpathCount(); ++i) {
    const Subpath& sp = path.subpath(i);
    for (int32_t j = 0; j < sp.pointCount(); ++j) {
      std::snprintf(buf, sizeof buf, " %s%g,%g", j == 0 ? "M" : sp.isCurvePoint(j) ? "c" : "", sp.x(j), sp.y(j));
      line += buf;
    }
    if (sp.isClosed()) line += " Z";
  }
  log.push_back(line);
}

void RecordingDevice::setBaseTransform(const double m[6]) {
  // The base class is updated first, then the new matrix is logged.
  OutputDevice::setBaseTransform(m);
  add("setBaseTransform %g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5]);
}
void RecordingDevice::beginPage(int32_t pageNumber, GraphicsState*) { add("beginPage %d", pageNumber); }
void RecordingDevice::finishPage() { add("finishPage"); }
void RecordingDevice::flushPending() { add("flush"); }
void RecordingDevice::onStatePushed(GraphicsState*) { add("push"); }
void RecordingDevice::onStatePopped(GraphicsState*) { add("pop"); }
// Logs both the matrix being concatenated and the CTM that results from it.
void RecordingDevice::onTransformChanged(GraphicsState* s, const double m[6]) {
  const double* c = s->ctm();
  add("transform %g %g %g %g %g %g ctm %g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5], c[0], c[1], c[2],
      c[3], c[4], c[5]);
}
void RecordingDevice::onDashChanged(GraphicsState* s) {
  std::string line = "dash";
  char buf[32];
  for (double d : s->dashArray()) {
    std::snprintf(buf, sizeof buf, " %g", d);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, " phase %g", s->dashPhase());
  log.push_back(line + buf);
}
void RecordingDevice::onFlatnessChanged(GraphicsState* s) { add("flatness %d", s->flatness()); }
void RecordingDevice::onLineJoinChanged(GraphicsState* s) { add("lineJoin %d", s->lineJoin()); }
void RecordingDevice::onLineCapChanged(GraphicsState* s) { add("lineCap %d", s->lineCap()); }
void RecordingDevice::onMiterLimitChanged(GraphicsState* s) { add("miterLimit %g", s->miterLimit()); }
void RecordingDevice::onLineWidthChanged(GraphicsState* s) { add("lineWidth %g", s->lineWidth()); }
void RecordingDevice::onStrokeAdjustChanged(GraphicsState* s) { add("strokeAdjust %d", s->strokeAdjust()); }
void RecordingDevice::onFillColorSpaceChanged(GraphicsState* s) {
  add("fillSpace %d", static_cast<int>(s->fillColorSpace()->kind()));
}
void RecordingDevice::onStrokeColorSpaceChanged(GraphicsState* s) {
  add("strokeSpace %d", static_cast<int>(s->strokeColorSpace()->kind()));
}
void RecordingDevice::onFillColorChanged(GraphicsState* s) { addColor("fillColor", s->fillColorSpace(), s->fillColor()); }
void RecordingDevice::onStrokeColorChanged(GraphicsState* s) {
  addColor("strokeColor", s->strokeColorSpace(), s->strokeColor());
}
void RecordingDevice::onBlendModeChanged(GraphicsState* s) { add("blendMode %d", s->blendMode()); }
void RecordingDevice::onFillAlphaChanged(GraphicsState* s) { add("fillAlpha %g", s->fillOpacity()); }
void RecordingDevice::onStrokeAlphaChanged(GraphicsState* s) { add("strokeAlpha %g", s->strokeOpacity()); }
void RecordingDevice::onFillOverprintChanged(GraphicsState* s) { add("fillOverprint %d", s->fillOverprint()); }
void RecordingDevice::onStrokeOverprintChanged(GraphicsState* s) { add("strokeOverprint %d", s->strokeOverprint()); }
// Counts how many of the four transfer slots are set, so one shared function logs as "transfer 1".
void RecordingDevice::onTransferChanged(GraphicsState* s) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n += s->transferFunction(i) != nullptr;
  add("transfer %d", n);
}
void RecordingDevice::onFontChanged(GraphicsState* s) { add("font %g", s->fontSize()); }
void RecordingDevice::onTextMatrixChanged(GraphicsState* s) {
  const double* t = s->textMatrix();
  add("textMatrix %g %g %g %g %g %g", t[0], t[1], t[2], t[3], t[4], t[5]);
}
void RecordingDevice::onCharSpacingChanged(GraphicsState* s) { add("charSpacing %g", s->charSpacing()); }
void RecordingDevice::onTextRenderModeChanged(GraphicsState* s) { add("renderMode %d", s->renderMode()); }
void RecordingDevice::onTextRiseChanged(GraphicsState* s) { add("rise %g", s->textRise()); }
void RecordingDevice::onWordSpacingChanged(GraphicsState* s) { add("wordSpacing %g", s->wordSpacing()); }
void RecordingDevice::onHorizontalScaleChanged(GraphicsState* s) { add("hScale %g", s->horizontalScaling()); }
void RecordingDevice::onTextPositionChanged(GraphicsState* s) { add("textPos %g %g", s->currentX(), s->currentY()); }
void RecordingDevice::onTextShifted(GraphicsState* s, double amount) {
  add("shift %g at %g %g", amount, s->currentX(), s->currentY());
}
void RecordingDevice::strokePath(GraphicsState* s) { addPath("stroke", s); }
void RecordingDevice::fillPath(GraphicsState* s) { addPath("fill", s); }
void RecordingDevice::fillPathEvenOdd(GraphicsState* s) { addPath("eofill", s); }
// Logs the state's clip box after intersection, not the path, for example "clip 0 90 10 100" for a
// 5 by 5 clip under the doubled CTM.
void RecordingDevice::clipToPath(GraphicsState* s) {
  add("clip %g %g %g %g", s->clipXMin(), s->clipYMin(), s->clipXMax(), s->clipYMax());
}
void RecordingDevice::clipToPathEvenOdd(GraphicsState* s) {
  add("eoclip %g %g %g %g", s->clipXMin(), s->clipYMin(), s->clipXMax(), s->clipYMax());
}
void RecordingDevice::beginTextOperator(GraphicsState*) { add("beginText"); }
void RecordingDevice::endTextOperator(GraphicsState*) { add("endText"); }
void RecordingDevice::beginTextString(GraphicsState*, const ByteString& text) {
  add("beginString %d", text.length());
}
void RecordingDevice::endTextString(GraphicsState*) { add("endString"); }
// Only the code and its count are logged; the array argument and its length are ignored.
void RecordingDevice::drawGlyph(GraphicsState*, double x, double y, double dx, double dy, double ox, double oy,
                                uint32_t code, int32_t n, const uint32_t*, int32_t) {
  add("glyph %u/%d at %g %g adv %g %g origin %g %g", code, n, x, y, dx, dy, ox, oy);
}
void RecordingDevice::drawWholeString(GraphicsState* s, const ByteString& text) {
  add("string %d at %g %g", text.length(), s->currentX(), s->currentY());
}
// Returns the test-controlled type3Cached flag as the result of the call.
bool RecordingDevice::beginType3Glyph(GraphicsState* s, double x, double y, double dx, double dy, uint32_t code,
                                      const uint32_t*, int32_t) {
  const double* c = s->ctm();
  add("type3 %u at %g %g adv %g %g ctm %g %g %g %g %g %g", code, x, y, dx, dy, c[0], c[1], c[2], c[3], c[4], c[5]);
  return type3Cached;
}
void RecordingDevice::endType3Glyph(GraphicsState*) { add("endType3"); }
void RecordingDevice::endTextBlock(GraphicsState*) { add("ET"); }
void RecordingDevice::setType3GlyphWidth(GraphicsState*, double wx, double wy) { add("d0 %g %g", wx, wy); }
void RecordingDevice::setType3GlyphBox(GraphicsState*, double wx, double wy, double llx, double lly, double urx,
                                       double ury) {
  add("d1 %g %g %g %g %g %g", wx, wy, llx, lly, urx, ury);
}
void RecordingDevice::drawFormByReference(ObjectRef ref) { add("formRef %d %d", ref.num, ref.gen); }
// Logs 1 when a level1 stream is passed and 0 otherwise.
void RecordingDevice::passPostScriptObject(PdfStream*, PdfStream* level1) { add("postscript %d", level1 != nullptr); }
void RecordingDevice::removeSoftMask(GraphicsState*) { add("removeSoftMask"); }
