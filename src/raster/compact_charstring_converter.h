// CompactCharstringConverter: turns the Type 2 charstring of one CFF glyph
// into an encrypted Type 1 charstring (used by CompactFontFile::writeAsType1).
//
// Bad input: operands beyond the Type 2 stack limit are dropped, subroutine
// calls past the nesting limit or to missing subroutines are ignored, and a
// glyph stops after a fixed number of operators; the output is then whatever
// was converted so far, ended as a glyph.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/compact_font_file.h"

class CompactCharstringConverter {
public:
  // Borrows font for the converter's lifetime.
  explicit CompactCharstringConverter(const CompactFontFile& font) : font_(font) {}

  // The Type 1 charstring (lenIV 4, encrypted) for the Type 2 charstring at
  // [start, start + length) of the font, with pd's subroutines and widths.
  std::vector<uint8_t> convert(int64_t start, int32_t length, const CompactFontFile::PrivateDict& pd);

private:
  struct Operand {
    double v = 0;
    bool fractional = false;
  };

  // Runs one charstring or subroutine; false once the glyph has ended.
  bool run(int64_t start, int64_t end, int depth);
  // Handles one operator; false when it ends the glyph.
  bool op(int code, int64_t* pos, int64_t end, int depth);
  void ensureWidth(int firstUsed);
  void emitNumber(const Operand& o);
  void emitOp(int code);
  void emit(std::initializer_list<Operand> operands, int code);
  void curve(const Operand& a, const Operand& b, const Operand& c, const Operand& d, const Operand& e,
             const Operand& f);
  void closeOpenPath();
  void stems(int first, int code);

  const CompactFontFile& font_;
  const CompactFontFile::PrivateDict* pd_ = nullptr;
  std::vector<uint8_t> out_;
  Operand stack_[48];
  int n_ = 0;
  int hints_ = 0;
  int32_t ops_ = 0;
  int64_t fontOps_ = 0;  // over all glyphs converted by this object
  bool widthDone_ = false;
  bool pathOpen_ = false;
  bool ended_ = false;
};
