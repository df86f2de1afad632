// PdfLexer: turns the bytes of one stream, or of a list of content streams
// read one after another, into tokens (PdfObjects).
//
// Tokens: Integer, Real, String (literal or hex), Name, Boolean, Null, and
// Command for everything else ("[", "]", "<<", ">>", operators, "obj",
// "stream", ...). ")", "{", "}" and a lone ">" are Error tokens; the end of
// all data is an EndOfFile token. Nothing is ever printed or thrown
// (except GMemException).
//
// Several parts: byte reads (nextByte) go on into the next part at the end
// of one, but the look-ahead (peekByte) only sees the current part, so a
// number, name or keyword ends at a part boundary while a string continues
// into the next part. No separator is inserted between parts.
//
// Numbers: an integer token whose value fits in 32 bits (signed or
// unsigned, e.g. a permission value written as 4294967292) is that value
// taken modulo 2^32 as a signed Integer; a larger one becomes a Real of its
// value.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"

// 0x00, TAB, LF, FF, CR and space; false for values outside 0..255.
bool isPdfWhitespace(int c);
// % ( ) / < > [ ] { }
bool isPdfDelimiter(int c);

class PdfLexer : public CheckedNew {
public:
  // Reads one stream (a new one, or one more count of a shared one), which
  // the lexer holds and restarts.
  explicit PdfLexer(std::unique_ptr<PdfStream> stream);
  explicit PdfLexer(RefPtr<PdfStream> stream);
  // A Stream object as above; otherwise an Array whose elements are streams
  // (references are resolved when a part is reached; elements that are not
  // streams are read as empty parts). The first part is restarted. Any other
  // object gives a lexer that is at its end.
  explicit PdfLexer(const PdfObject& obj);
  PdfLexer(const PdfLexer&) = delete;
  PdfLexer& operator=(const PdfLexer&) = delete;
  // Finishes the current part.
  ~PdfLexer();

  PdfObject nextToken();
  // Consumes bytes up to and including LF, CR or CR LF, or to the end.
  void skipLine();
  // Consumes one byte (the separator after an inline image's "ID").
  void skipOneByte() { nextByte(); }
  // The current part's position, or -1 when no part is left.
  int64_t position();
  // The current part (borrowed), or null when all parts are read. Inline
  // image data is read straight from it.
  PdfStream* currentStream() { return current_.isStream() ? current_.getStream() : nullptr; }

  // The next byte, going on into the next part at the end of one; -1 at the
  // end of all parts.
  int nextByte();
  // The next byte of the current part only; -1 at its end.
  int peekByte() { return current_.isStream() ? current_.getStream()->peekByte() : -1; }

private:
  // Finishes the current part and moves to the next one (if any).
  bool nextPart();
  void openPart(int32_t index);

  PdfObject readNumber(int first);
  PdfObject readLiteralString();
  PdfObject readHexString();
  PdfObject readName();
  PdfObject readKeyword(int first);

  PdfObject parts_;    // an Array of streams (null when there is none)
  int32_t partIndex_ = 0;
  PdfObject current_;  // the current part (a Stream), None when exhausted
};
