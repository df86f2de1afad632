// Text objects, text state, positioning and text showing.
#include <cmath>
#include <cstdio>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/pdf_array.h"
#include "util/work_budget.h"

namespace {

// The character at the start of p[0..left) (left > 0); the byte count is
// kept within 1..left whatever the font answers.
int32_t decodeChar(const PdfFont& font, const char* p, int32_t left, DecodedChar* ch) {
  // The font's byte count is clamped to 1..left. A zero or negative answer becomes 1 and an answer
  // past the end becomes left (5 with left 3 gives 3), so every caller's loop moves forward and
  // never reads past the string.
  int32_t n = font.decodeNextChar(p, left, ch);
  return n < 1 ? 1 : n > left ? left : n;
}

}  // namespace

// Resets the text matrix to identity and both the line start and current point to the origin. It
// also marks the font pending, so the next showing operator reports it to the device again.
void ContentInterpreter::opBeginText(PdfObject*, int32_t) {
  GraphicsState* s = state_.get();
  s->setTextMatrix(1, 0, 0, 1, 0, 0);
  s->setLineStart(0, 0);
  s->setCurrentPoint(0, 0);
  device_->onTextMatrixChanged(s);
  device_->onTextPositionChanged(s);
  fontChanged_ = true;
}

void ContentInterpreter::opEndText(PdfObject*, int32_t) { device_->endTextBlock(state_.get()); }

void ContentInterpreter::opSetCharSpacing(PdfObject* args, int32_t) {
  state_->setCharSpacing(args[0].getNum());
  device_->onCharSpacingChanged(state_.get());
}

void ContentInterpreter::opSetFont(PdfObject* args, int32_t) {
  PdfFont* font = lookupFont(args[0].getName());
  if (!font) return;
  if (printCommands_) {
    const ByteString* name = font->name();
    std::printf("  font: tag=%s name='%s' %g\n", font->tag().chars(), name ? name->chars() : "???",
                args[1].getNum());
    std::fflush(stdout);
  }
  // The size comes from the second operand. The device only hears of the new font through
  // prepareTextShow at the next showing operator.
  state_->setFont(font, args[1].getNum());
  fontChanged_ = true;
}

void ContentInterpreter::opSetTextLeading(PdfObject* args, int32_t) { state_->setLeading(args[0].getNum()); }

void ContentInterpreter::opSetTextRender(PdfObject* args, int32_t) {
  state_->setRenderMode(args[0].getInt());
  device_->onTextRenderModeChanged(state_.get());
}

void ContentInterpreter::opSetTextRise(PdfObject* args, int32_t) {
  state_->setTextRise(args[0].getNum());
  device_->onTextRiseChanged(state_.get());
}

void ContentInterpreter::opSetWordSpacing(PdfObject* args, int32_t) {
  state_->setWordSpacing(args[0].getNum());
  device_->onWordSpacingChanged(state_.get());
}

void ContentInterpreter::opSetHorizScaling(PdfObject* args, int32_t) {
  // The operand is a percentage: 100 is stored as 1.0 and 50 as 0.5.
  state_->setHorizontalScaling(args[0].getNum() * 0.01);
  device_->onHorizontalScaleChanged(state_.get());
  fontChanged_ = true;
}

// Moves the line start by (tx, ty) in text space; the current point follows.
void ContentInterpreter::moveText(double tx, double ty) {
  GraphicsState* s = state_.get();
  // The line start accumulates in text space: line start (10, 700) moved by (0, -14) becomes (10,
  // 686). The current point is that position passed through textTransform.
  double lx = s->lineStartX() + tx;
  double ly = s->lineStartY() + ty;
  s->setLineStart(lx, ly);
  double x, y;
  s->textTransform(lx, ly, &x, &y);
  s->setCurrentPoint(x, y);
  device_->onTextPositionChanged(s);
}

// A leading of 12 moves the line start by (0, -12).
void ContentInterpreter::nextLine() { moveText(0, -state_->leading()); }

void ContentInterpreter::opTextMove(PdfObject* args, int32_t) { moveText(args[0].getNum(), args[1].getNum()); }

void ContentInterpreter::opTextMoveSet(PdfObject* args, int32_t) {
  // Leading is set to the negated vertical offset before the move: ty = -14 gives leading 14. A
  // later nextLine then repeats the same step down.
  state_->setLeading(-args[1].getNum());
  moveText(args[0].getNum(), args[1].getNum());
}

void ContentInterpreter::opTextNextLine(PdfObject*, int32_t) { nextLine(); }

void ContentInterpreter::opSetTextMatrix(PdfObject* args, int32_t) {
  GraphicsState* s = state_.get();
  double m[6];
  for (int i = 0; i < 6; ++i) m[i] = args[i].getNum();
  s->setTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  // Unlike moveText, the current point is taken straight from the matrix's translation entries,
  // and the line start returns to zero.
  s->setLineStart(0, 0);
  s->setCurrentPoint(m[4], m[5]);
  device_->onTextMatrixChanged(s);
  device_->onTextPositionChanged(s);
  fontChanged_ = true;
}

// Common start of the showing operators: false without a font. Sends the
// pending font change.
bool ContentInterpreter::prepareTextShow() {
  // Without a font, every showing operator returns here before beginTextOperator, so no move,
  // spacing change or device call happens.
  if (!state_->font()) return false;
  if (fontChanged_) {
    device_->onFontChanged(state_.get());
    fontChanged_ = false;
  }
  return true;
}

// One string as a whole text operator.
void ContentInterpreter::showTextOperator(const ByteString& s) {
  device_->beginTextOperator(state_.get());
  showString(s);
  device_->endTextOperator(state_.get());
}

void ContentInterpreter::opShowText(PdfObject* args, int32_t) {
  if (!prepareTextShow()) return;
  showTextOperator(args[0].getString());
}

void ContentInterpreter::opMoveShowText(PdfObject* args, int32_t) {
  if (!prepareTextShow()) return;
  // The font check comes first, so a missing font also cancels the line move.
  nextLine();
  showTextOperator(args[0].getString());
}

void ContentInterpreter::opMoveSetShowText(PdfObject* args, int32_t) {
  if (!prepareTextShow()) return;
  GraphicsState* s = state_.get();
  // The word spacing is the first operand and the character spacing the second; the string is the
  // third. Both spacings are stored only after the font check passes.
  s->setWordSpacing(args[0].getNum());
  s->setCharSpacing(args[1].getNum());
  device_->onWordSpacingChanged(s);
  device_->onCharSpacingChanged(s);
  nextLine();
  showTextOperator(args[2].getString());
}

void ContentInterpreter::opShowSpaceText(PdfObject* args, int32_t) {
  if (!prepareTextShow()) return;
  device_->beginTextOperator(state_.get());
  const PdfArray& array = *args[0].getArray();
  for (int32_t i = 0; i < array.size(); ++i) {
    PdfObject element = array.at(i);
    if (element.isString()) {
      showString(element.getString());
    } else if (element.isNum()) {
      GraphicsState* s = state_.get();
      double k = element.getNum();
      double size = std::fabs(s->fontSize());
      if (s->font()->writingMode() == 1) s->advanceTextPoint(0, -k / 1000 * size);
      else s->advanceTextPoint(-k / 1000 * size * s->horizontalScaling(), 0);
      device_->onTextShifted(s, k);
    }
  }
  device_->endTextOperator(state_.get());
}

void ContentInterpreter::showString(const ByteString& s) {
  GraphicsState* st = state_.get();
  PdfFont* font = st->font();
  // Decides between per-glyph drawing and a single measured string.
  const bool oneByOne = device_->drawsGlyphsOneByOne();
  const double fs = st->fontSize(), cs = st->charSpacing(), ws = st->wordSpacing();
  const double h = st->horizontalScaling();
  const double* tm = st->textMatrix();
  const bool vertical = font->writingMode() == 1;
  // Hidden text only moves the current point: it is measured as a whole
  // string and nothing reaches the device.
  const bool hidden = contentHidden();

  if (oneByOne && !hidden) device_->beginTextString(st, s);
  // The rise offsets glyph positions along the text matrix's second column: rise 3 with tm[2] = 0
  // and tm[3] = 1 gives (0, 3). It is added to each drawn position but never to the advance.
  const double riseX = st->textRise() * tm[2];
  const double riseY = st->textRise() * tm[3];

  if (!hidden && font->kind() == FontKind::Type3 && device_->wantsType3GlyphProcs()) {
    showType3String(s, riseX, riseY);
  } else if (oneByOne && !hidden) {
    const char* p = s.chars();
    int32_t left = s.length();
    // For Type1 fonts, a leading 0xFE 0xFF byte pair is skipped before decoding.
    if (font->kind() == FontKind::Type1 && left >= 2 && static_cast<uint8_t>(p[0]) == 0xFE &&
        static_cast<uint8_t>(p[1]) == 0xFF) {
      p += 2;
      left -= 2;
    }
    // When chargeWork fails, the remaining glyphs are neither drawn nor advanced over.
    while (left > 0 && chargeWork(1)) {  // a glyph of the page's work budget
      DecodedChar ch;
      int32_t n = decodeChar(*font, p, left, &ch);
      // Word spacing applies only to a one-byte code equal to a space, not to a multi-byte code
      // that starts with that byte.
      bool space = n == 1 && *p == ' ';
      double dx, dy;
      if (!vertical) {
        // Horizontal advance is (width × size + char spacing + word spacing) × scaling. Width 0.5,
        // size 10, cs 1, a space with ws 2 and scaling 1 give 8.
        dx = (ch.dx * fs + cs + (space ? ws : 0)) * h;
        dy = ch.dy * fs;
      } else {
        dx = ch.dx * fs;
        dy = ch.dy * fs + cs + (space ? ws : 0);
      }
      double tdx, tdy, ox, oy;
      // The advance and the glyph origin offset are transformed as deltas, without translation.
      st->textTransformDelta(dx, dy, &tdx, &tdy);
      st->textTransformDelta(ch.originX * fs, ch.originY * fs, &ox, &oy);
      device_->drawGlyph(st, st->currentX() + riseX, st->currentY() + riseY, tdx, tdy, ox, oy, ch.code, n,
                         ch.unicode, ch.unicodeCount);
      st->advanceCurrentPoint(tdx, tdy);
      p += n;
      left -= n;
    }
  } else {
    // This path measures the whole string. For "a b" with widths 0.5, size 10, cs 1 and ws 2, it
    // gives (15 + 3 + 2) × h = 20, the same total the per-glyph loop would reach.
    double sumDx = 0, sumDy = 0;
    int32_t chars = 0, spaces = 0;
    const char* p = s.chars();
    int32_t left = s.length();
    while (left > 0) {
      DecodedChar ch;
      int32_t n = decodeChar(*font, p, left, &ch);
      sumDx += ch.dx;
      sumDy += ch.dy;
      ++chars;
      if (n == 1 && *p == ' ') ++spaces;
      p += n;
      left -= n;
    }
    double dx, dy;
    if (!vertical) {
      dx = (sumDx * fs + cs * chars + ws * spaces) * h;
      dy = sumDy * fs;
    } else {
      dx = sumDx * fs;
      dy = sumDy * fs + cs * chars + ws * spaces;
    }
    if (!hidden) device_->drawWholeString(st, s);
    double tdx, tdy;
    st->textTransformDelta(dx, dy, &tdx, &tdy);
    st->advanceCurrentPoint(tdx, tdy);
  }
  // A Type 3 glyph procedure may have replaced the state object.
  if (oneByOne && !hidden) device_->endTextString(state_.get());
  // Work is charged at 10 per byte on every path, hidden or not: a 20-byte string adds 200.
  addWork(10 * s.length());
}

void ContentInterpreter::showType3String(const ByteString& s, double riseX, double riseY) {
  PdfFont* font = state_->font();
  const double fs = state_->fontSize(), cs = state_->charSpacing(), ws = state_->wordSpacing();
  const double h = state_->horizontalScaling();
  const double* m = state_->ctm();
  const double* tm = state_->textMatrix();
  // t is the 2×2 part of the text matrix combined with the CTM. g combines the font matrix with t,
  // then g[0] and g[2] are scaled by size × horizontal scaling and g[1] and g[3] by size.
  const double t[4] = {tm[0] * m[0] + tm[1] * m[2], tm[0] * m[1] + tm[1] * m[3], tm[2] * m[0] + tm[3] * m[2],
                       tm[2] * m[1] + tm[3] * m[3]};
  const double* f = font->fontMatrix();
  double g[4] = {f[0] * t[0] + f[1] * t[2], f[0] * t[1] + f[1] * t[3], f[2] * t[0] + f[3] * t[2],
                 f[2] * t[1] + f[3] * t[3]};
  g[0] *= fs * h;
  g[2] *= fs * h;
  g[1] *= fs;
  g[3] *= fs;

  // The position is tracked locally because each glyph runs between a save and a restore. After
  // every glyph, the current point, path start and line start are written back.
  double curX = state_->currentX(), curY = state_->currentY();
  const double lineX = state_->lineStartX(), lineY = state_->lineStartY();
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  const char* p = s.chars();
  int32_t left = s.length();
  while (left > 0 && chargeWork(1)) {  // a glyph of the page's work budget
    DecodedChar ch;
    int32_t n = decodeChar(*font, p, left, &ch);
    bool space = n == 1 && *p == ' ';
    // The advance always uses the horizontal formula here, whatever the writing mode.
    double dx = (ch.dx * fs + cs + (space ? ws : 0)) * h;
    double dy = ch.dy * fs;
    double tdx, tdy;
    state_->textTransformDelta(dx, dy, &tdx, &tdy);
    double x, y;
    state_->transform(curX + riseX, curY + riseY, &x, &y);

    saveGraphicsState();
    // The glyph's matrix is anchored at the glyph's device position, and the device is told the
    // change was an identity concatenation.
    state_->setTransform(g[0], g[1], g[2], g[3], x, y);
    device_->onTransformChanged(state_.get(), kIdentity);
    // When the device returns true, the glyph procedure is not run. Otherwise resources are pushed
    // and popped under the same condition, and endType3Glyph is called even when the procedure is
    // not a stream.
    if (!device_->beginType3Glyph(state_.get(), curX + riseX, curY + riseY, tdx, tdy, ch.code, ch.unicode,
                                  ch.unicodeCount)) {
      PdfObject proc = font->glyphProcedure(ch.code);
      const PdfDict* resources = font->glyphResources();
      if (resources) pushResources(resources);
      if (proc.isStream()) runEnclosed(proc);
      device_->endType3Glyph(state_.get());
      if (resources) popResources();
    }
    restoreGraphicsState();

    curX += tdx;
    curY += tdy;
    // The restore brings back the state from before the glyph, so the advanced point is set again
    // and a new path start is placed there.
    state_->setCurrentPoint(curX, curY);
    state_->path().moveTo(curX, curY);
    state_->setLineStart(lineX, lineY);
    p += n;
    left -= n;
  }
}

// The width operands pass straight to the device with the current state.
void ContentInterpreter::opSetCharWidth(PdfObject* args, int32_t) {
  device_->setType3GlyphWidth(state_.get(), args[0].getNum(), args[1].getNum());
}

// The six bounding-box operands pass to the device in order.
void ContentInterpreter::opSetCacheDevice(PdfObject* args, int32_t) {
  device_->setType3GlyphBox(state_.get(), args[0].getNum(), args[1].getNum(), args[2].getNum(),
                            args[3].getNum(), args[4].getNum(), args[5].getNum());
}
