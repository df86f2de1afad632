/*
 * Converts one Type 2 charstring at a time into Type 1 operators, writing them into out_ and
 * enciphering the result in place. run decodes operand bytes onto a 48-entry stack that it shares
 * with every subroutine it descends into, and hands each operator to op, which emits the matching
 * Type 1 operators and then empties the stack. The first drawing or hint operator emits hsbw
 * through ensureWidth, and each moveto or endchar closes the open subpath first. Subroutine calls
 * are expanded inline, so the output never calls a subroutine. convert resets the per-glyph state
 * but not fontOps_, so that bound covers every glyph one converter handles.
 */
#include "raster/compact_charstring_converter.h"

#include <cmath>

#include "raster/font_file_limits.h"
#include "util/checked_math.h"

// stack_ has 48 entries; the assert ties that size to the limit run checks before each push.
static_assert(limits::kMaxCffOperands == 48, "the converter's stack holds 48 operands");

namespace {

// Type 1 operator codes (escaped ones as 1200 + second byte).
enum Type1Op : int {
  // Escaped codes add 1200 to the byte after the escape byte 12, the same codes emitOp writes back
  // as two bytes.
  kT1Hstem = 1, kT1Vstem = 3, kT1Vmoveto = 4, kT1Rlineto = 5, kT1Hlineto = 6, kT1Vlineto = 7,
  kT1Rrcurveto = 8, kT1Closepath = 9, kT1Hsbw = 13, kT1Endchar = 14, kT1Rmoveto = 21,
  kT1Hmoveto = 22, kT1Seac = 1206, kT1Div = 1212,
};

}  // namespace

std::vector<uint8_t> CompactCharstringConverter::convert(int64_t start, int32_t length,
                                                         const CompactFontFile::PrivateDict& pd) {
  pd_ = &pd;
  // These four bytes precede the charstring proper and are enciphered together with it below.
  out_.assign({73, 58, 147, 134});  // the four lenIV bytes
  n_ = 0;
  hints_ = 0;
  ops_ = 0;
  widthDone_ = false;
  pathOpen_ = false;
  ended_ = false;
  // Depth 0 is the glyph's own charstring; each subroutine call adds one.
  run(start, start + length, 0);
  if (!ended_) {
    // The charstring ran out, broke off or hit a bound: end the glyph anyway.
    ensureWidth(0);
    closeOpenPath();
    emitOp(kT1Endchar);
  }
  // The Type 1 charstring cipher (Adobe Type 1 Font Format, 7.2).
  uint16_t r = 4330;
  for (uint8_t& b : out_) {
    uint8_t c = static_cast<uint8_t>(b ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    b = c;
  }
  return std::move(out_);
}

// Loops until end, until a return operator moves the position to end, or until an operator, a
// failed read or an operator bound stops it; false stops the whole chain of callers.
bool CompactCharstringConverter::run(int64_t pos, int64_t end, int depth) {
  while (pos < end) {
    // Every token, operand or operator, counts against both the per-glyph and the per-font bound,
    // so a long chain of subroutine calls still ends the glyph.
    if (++ops_ > limits::kMaxCffCharstringOps || ++fontOps_ > limits::kMaxCffFontCharstringOps) return false;
    bool ok = true;
    int b0 = font_.getU8(pos++, &ok);
    if (!ok) return false;
    Operand o;
    // Byte 28 starts a 16-bit signed integer; single bytes 32..246 stand for -107..107, so byte
    // 139 is 0.
    if (b0 == 28) {
      o.v = static_cast<int16_t>(font_.getU16(pos, &ok));
      pos += 2;
    } else if (b0 >= 32 && b0 <= 246) {
      o.v = b0 - 139;
    } else if (b0 >= 247 && b0 <= 254) {
      int b1 = font_.getU8(pos++, &ok);
      // Bytes 247..250 give 108..1131 and 251..254 give -108..-1131; e.g. 248 followed by 136
      // gives 1 * 256 + 136 + 108 = 500.
      o.v = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
    } else if (b0 == 255) {
      // 16.16 fixed point.
      o.v = static_cast<int32_t>(font_.getU32(pos, &ok)) / 65536.0;
      // Only values with a fraction need the division form in emitNumber; whole 16.16 values are
      // written as integers.
      o.fractional = o.v != std::floor(o.v);
      pos += 4;
    } else {
      int code = b0;
      if (b0 == 12) {
        code = 1200 + font_.getU8(pos++, &ok);
        if (!ok) return false;
      }
      if (!op(code, &pos, end, depth)) return false;
      continue;
    }
    if (!ok) return false;
    // Operands past the stack limit are read but dropped.
    if (n_ < limits::kMaxCffOperands) stack_[n_++] = o;
  }
  return true;
}

void CompactCharstringConverter::emitNumber(const Operand& o) {
  // A fraction is written as v * 256 followed by 256 and div: byte 255 and four bytes of the
  // scaled value, then 255 0 0 1 0 for 256, then 12 12. Example: 1.5 becomes 384 256 div. The
  // range check keeps v * 256 within int32.
  if (o.fractional && o.v >= -32768 && o.v < 32768) {
    int32_t scaled = saturatingTruncate(o.v * 256);
    uint8_t b[12] = {255,
                     static_cast<uint8_t>(scaled >> 24), static_cast<uint8_t>(scaled >> 16),
                     static_cast<uint8_t>(scaled >> 8), static_cast<uint8_t>(scaled),
                     255, 0, 0, 1, 0, 12, 12};
    out_.insert(out_.end(), b, b + 12);
    return;
  }
  // Other values are rounded to the nearest integer and given the shortest form; e.g. 500 becomes
  // 248 136, while 2000 needs the five-byte form.
  int32_t v = saturatingTruncate(std::floor(o.v + 0.5));
  if (v >= -107 && v <= 107) {
    out_.push_back(static_cast<uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    out_.push_back(static_cast<uint8_t>(247 + (v - 108) / 256));
    out_.push_back(static_cast<uint8_t>((v - 108) % 256));
  } else if (v >= -1131 && v <= -108) {
    out_.push_back(static_cast<uint8_t>(251 + (-v - 108) / 256));
    out_.push_back(static_cast<uint8_t>((-v - 108) % 256));
  } else {
    // Negative values keep their two's complement bits in the four big-endian bytes.
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[5] = {255, static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    out_.insert(out_.end(), b, b + 5);
  }
}

// Codes of 1200 and up are escaped operators, written as 12 and then the second byte.
void CompactCharstringConverter::emitOp(int code) {
  if (code >= 1200) {
    out_.push_back(12);
    out_.push_back(static_cast<uint8_t>(code - 1200));
  } else {
    out_.push_back(static_cast<uint8_t>(code));
  }
}

void CompactCharstringConverter::emit(std::initializer_list<Operand> operands, int code) {
  for (const Operand& o : operands) emitNumber(o);
  emitOp(code);
}

// Emits "0 width hsbw" once, before anything else is drawn. firstUsed is 1
// when the operator had the extra width operand in front.
void CompactCharstringConverter::ensureWidth(int firstUsed) {
  // Only the first call emits anything; no later operator can carry a width.
  if (widthDone_) return;
  widthDone_ = true;
  Operand w;
  // A width operand sits at stack_[0] and is relative to nominalWidthX; without one the glyph
  // takes defaultWidthX. The first hsbw operand, the side bearing, is 0.
  if (firstUsed && n_ > 0) {
    w.v = pd_->nominalWidthX + stack_[0].v;
    w.fractional = stack_[0].fractional || pd_->nominalWidthX != std::floor(pd_->nominalWidthX);
  } else {
    w.v = pd_->defaultWidthX;
    w.fractional = w.v != std::floor(w.v);
  }
  emit({Operand{}, w}, kT1Hsbw);
}

void CompactCharstringConverter::closeOpenPath() {
  if (pathOpen_) emitOp(kT1Closepath);
  pathOpen_ = false;
}

void CompactCharstringConverter::curve(const Operand& a, const Operand& b, const Operand& c, const Operand& d,
                                       const Operand& e, const Operand& f) {
  emit({a, b, c, d, e, f}, kT1Rrcurveto);
}

// hstem/vstem pairs from stack_[first..n_): relative edges made absolute.
void CompactCharstringConverter::stems(int first, int code) {
  // pos tracks the top of the previous stem, because each pair's first value is relative to it.
  // Example: 10 20 5 -3 gives stems (10, 20) and, from bottom 35 with height -3, (32, 3).
  Operand pos;
  for (int i = first; i + 1 < n_; i += 2) {
    Operand bottom{pos.v + stack_[i].v, pos.fractional || stack_[i].fractional};
    Operand height = stack_[i + 1];
    Operand top{bottom.v + height.v, bottom.fractional || height.fractional};
    // A negative height is turned into its top edge and a positive height, so every emitted pair
    // has a non-negative height.
    if (height.v < 0) {
      emit({top, Operand{-height.v, height.fractional}}, code);
    } else {
      emit({bottom, height}, code);
    }
    pos = top;
    ++hints_;
  }
}

bool CompactCharstringConverter::op(int code, int64_t* pos, int64_t end, int depth) {
  auto sum = [](const Operand& a, const Operand& b) { return Operand{a.v + b.v, a.fractional || b.fractional}; };
  auto neg = [](const Operand& a) { return Operand{-a.v, a.fractional}; };
  const Operand zero;
  const Operand* a = stack_;
  bool keepGoing = true;
  switch (code) {
    case 1:     // hstem
    case 18:    // hstemhm
    case 3:     // vstem
    case 23: {  // vstemhm
      // An odd operand count means the first operand is the width.
      int first = n_ % 2;
      ensureWidth(first);
      stems(first, code == 1 || code == 18 ? kT1Hstem : kT1Vstem);
      break;
    }
    case 19:    // hintmask
    case 20: {  // cntrmask
      // Operands here are vstem pairs given without their operator: they
      // count as hints (for the mask length) but are not written.
      int first = n_ % 2;
      ensureWidth(first);
      // hints_ counts the stems declared so far, these implicit pairs included, and the mask has
      // one bit per stem rounded up to whole bytes; e.g. 9 stems skip 2 bytes. The mask bytes are
      // skipped, not copied.
      hints_ += (n_ - first) / 2;
      *pos += (hints_ + 7) / 8;  // the mask bytes
      break;
    }
    case 21: {  // rmoveto
      // rmoveto takes two deltas, so a third operand in front is the width; hmoveto and vmoveto
      // below take one.
      int first = n_ > 2 ? 1 : 0;
      ensureWidth(first);
      closeOpenPath();
      emit({a[first], a[first + 1]}, kT1Rmoveto);
      pathOpen_ = true;
      break;
    }
    case 22:    // hmoveto
    case 4: {   // vmoveto
      int first = n_ > 1 ? 1 : 0;
      ensureWidth(first);
      closeOpenPath();
      emit({a[first]}, code == 22 ? kT1Hmoveto : kT1Vmoveto);
      pathOpen_ = true;
      break;
    }
    case 5:  // rlineto
      ensureWidth(0);
      // Each pair becomes its own rlineto; a dangling odd operand is ignored.
      for (int i = 0; i + 1 < n_; i += 2) emit({a[i], a[i + 1]}, kT1Rlineto);
      break;
    case 6:    // hlineto
    case 7: {  // vlineto
      ensureWidth(0);
      bool horizontal = code == 6;
      // Each operand is one line and the direction alternates, starting horizontal for hlineto and
      // vertical for vlineto.
      for (int i = 0; i < n_; ++i, horizontal = !horizontal) emit({a[i]}, horizontal ? kT1Hlineto : kT1Vlineto);
      break;
    }
    case 8:  // rrcurveto
      ensureWidth(0);
      for (int i = 0; i + 5 < n_; i += 6) curve(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
      break;
    case 24: {  // rcurveline
      ensureWidth(0);
      int i = 0;
      // All but the last two operands form curves of six; the remaining pair is the final line.
      // Example: 8 operands give one curve and one line.
      for (; i + 5 < n_ - 2; i += 6) curve(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
      if (i + 1 < n_) emit({a[i], a[i + 1]}, kT1Rlineto);
      break;
    }
    case 25: {  // rlinecurve
      ensureWidth(0);
      int i = 0;
      // Lines take pairs until six operands remain for the closing curve.
      for (; i + 1 < n_ - 6; i += 2) emit({a[i], a[i + 1]}, kT1Rlineto);
      if (i + 5 < n_) curve(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
      break;
    }
    case 26: {  // vvcurveto: dx1? {dya dxb dyb dyc}+
      ensureWidth(0);
      int i = 0;
      Operand dx1 = zero;
      // With 4k + 1 operands the extra first one is the first curve's dx1; later curves start
      // vertically with dx 0.
      if (n_ % 4 == 1) dx1 = a[i++];
      for (; i + 3 < n_; i += 4) {
        curve(dx1, a[i], a[i + 1], a[i + 2], zero, a[i + 3]);
        dx1 = zero;
      }
      break;
    }
    case 27: {  // hhcurveto: dy1? {dxa dxb dyb dxc}+
      ensureWidth(0);
      int i = 0;
      Operand dy1 = zero;
      // As in vvcurveto with the axes swapped: an extra first operand is the first curve's dy1.
      if (n_ % 4 == 1) dy1 = a[i++];
      for (; i + 3 < n_; i += 4) {
        curve(a[i], dy1, a[i + 1], a[i + 2], a[i + 3], zero);
        dy1 = zero;
      }
      break;
    }
    case 30:    // vhcurveto
    case 31: {  // hvcurveto
      ensureWidth(0);
      bool horizontal = code == 31;
      for (int i = 0; i + 3 < n_; i += 4, horizontal = !horizontal) {
        // The last curve may carry one more delta, for its final point.
        Operand last = n_ - i == 5 ? a[i + 4] : zero;
        // Directions alternate: a horizontal start ends vertically, so last is the final x delta;
        // a vertical start puts last in the final y delta.
        if (horizontal) {
          curve(a[i], zero, a[i + 1], a[i + 2], last, a[i + 3]);
        } else {
          curve(zero, a[i], a[i + 1], a[i + 2], a[i + 3], last);
        }
      }
      break;
    }
    case 1235:  // flex: 12 deltas and a depth
      ensureWidth(0);
      // The two halves are written as plain curves; the flex depth in a[12] is not used.
      if (n_ >= 12) {
        curve(a[0], a[1], a[2], a[3], a[4], a[5]);
        curve(a[6], a[7], a[8], a[9], a[10], a[11]);
      }
      break;
    case 1234:  // hflex: dx1 dx2 dy2 dx3 dx4 dx5 dx6
      ensureWidth(0);
      if (n_ >= 7) {
        curve(a[0], zero, a[1], a[2], a[3], zero);
        // The second curve's dy is -dy2, so the flex ends at the height it started from.
        curve(a[4], zero, a[5], neg(a[2]), a[6], zero);
      }
      break;
    case 1236:  // hflex1: dx1 dy1 dx2 dy2 dx3 dx4 dx5 dy5 dx6
      ensureWidth(0);
      if (n_ >= 9) {
        curve(a[0], a[1], a[2], a[3], a[4], zero);
        // The final dy is minus the sum of dy1, dy2 and dy5, which brings the end back to the
        // starting y.
        curve(a[5], zero, a[6], a[7], a[8], neg(sum(sum(a[1], a[3]), a[7])));
      }
      break;
    case 1237:  // flex1: five delta pairs and d6
      ensureWidth(0);
      if (n_ >= 11) {
        Operand dx = zero, dy = zero;
        for (int i = 0; i < 10; i += 2) {
          dx = sum(dx, a[i]);
          dy = sum(dy, a[i + 1]);
        }
        curve(a[0], a[1], a[2], a[3], a[4], a[5]);
        // When the five pairs move mostly horizontally, d6 is the last dx and the last dy returns
        // to the start height; otherwise d6 is the last dy and the last dx returns to the start.
        if (std::fabs(dx.v) > std::fabs(dy.v)) {
          curve(a[6], a[7], a[8], a[9], a[10], neg(dy));
        } else {
          curve(a[6], a[7], a[8], a[9], neg(dx), a[10]);
        }
      }
      break;
    case 10:    // callsubr
    case 29: {  // callgsubr
      // The subroutine number is the top operand, popped before the call.
      if (n_ == 0) break;
      Operand index = stack_[--n_];
      const CompactFontFile::Index* subrs = nullptr;
      int32_t bias = 0;
      if (code == 10) {
        if (pd_->hasSubrs) {
          subrs = &pd_->subrs;
          bias = pd_->subrsBias;
        }
      } else {
        subrs = &font_.gsubrIndex_;
        bias = font_.gsubrBias_;
      }
      // These returns, and the two below, come before the reset at the end of op, so a skipped
      // call leaves the remaining operands for the next operator.
      if (!subrs || depth >= limits::kMaxCffSubrDepth) return true;  // operands stay for the caller
      bool ok = true;
      // Example: with 100 local subroutines the bias is 107, so operand -107 calls subroutine 0.
      int64_t i = static_cast<int64_t>(saturatingTruncate(index.v)) + bias;
      if (i < 0 || i >= subrs->count) return true;
      CompactFontFile::IndexEntry e = font_.indexEntry(*subrs, static_cast<int32_t>(i), &ok);
      // Returning run's result skips the stack reset, so operands a subroutine leaves behind go to
      // the caller's next operator, and an endchar or bound reached inside it stops the caller as
      // well.
      if (!ok) return true;
      // The subroutine works on the same operand stack.
      return run(e.start, e.start + e.length, depth + 1);
    }
    // Moving the position to end finishes the subroutine's run loop; returning before the reset
    // keeps its operands.
    case 11:  // return
      *pos = end;
      return true;
    case 14: {  // endchar
      // Counts 1 and 5 carry a width in front; four remaining operands make an accented character,
      // written as seac with a zero first operand.
      int first = n_ == 1 || n_ == 5 ? 1 : 0;
      ensureWidth(first);
      closeOpenPath();
      if (n_ - first == 4) {
        emit({zero, a[first], a[first + 1], a[first + 2], a[first + 3]}, kT1Seac);
      } else {
        emitOp(kT1Endchar);
      }
      keepGoing = false;
      ended_ = true;
      break;
    }
    // Their operands are discarded by the reset below.
    default:  // arithmetic, storage and reserved operators: operands dropped
      break;
  }
  n_ = 0;
  return keepGoing;
}
