#include "pdf/parser/pdf_lexer.h"

#include <string_view>
#include <utility>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_stream.h"

namespace {

// Character classes: 0 regular, 1 whitespace, 2 delimiter.
constexpr uint8_t kRegular = 0;
constexpr uint8_t kWhitespace = 1;
constexpr uint8_t kDelimiter = 2;

struct CharClassTable {
  uint8_t cls[256] = {};
  constexpr CharClassTable() {
    for (int c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) cls[c] = kWhitespace;
    for (int c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) cls[c] = kDelimiter;
  }
};
constexpr CharClassTable kCharClass;

// True at the end of a name or keyword: the end of the part, whitespace or a
// delimiter.
inline bool endsToken(int c) { return c < 0 || kCharClass.cls[c] != kRegular; }

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Gathers token bytes in a 128-byte buffer that is flushed into a
// ByteString when full, so strings have no length limit.
class StringBuilder {
public:
  void put(int c) {
    if (n_ == kSize) flush();
    buf_[n_++] = static_cast<char>(c);
  }
  ByteString take() {
    flush();
    return std::move(s_);
  }

private:
  void flush() {
    s_.append(buf_, n_);
    n_ = 0;
  }
  static constexpr int32_t kSize = 128;
  char buf_[kSize];
  int32_t n_ = 0;
  ByteString s_;
};

}  // namespace

bool isPdfWhitespace(int c) { return c >= 0 && c <= 255 && kCharClass.cls[c] == kWhitespace; }

bool isPdfDelimiter(int c) { return c >= 0 && c <= 255 && kCharClass.cls[c] == kDelimiter; }

PdfLexer::PdfLexer(std::unique_ptr<PdfStream> stream) : PdfLexer(RefPtr<PdfStream>::adopt(stream.release())) {}

PdfLexer::PdfLexer(RefPtr<PdfStream> stream) {
  if (!stream) return;
  parts_ = PdfObject::makeArray(nullptr);
  parts_.getArray()->append(PdfObject::makeStream(std::move(stream)));
  openPart(0);
}

PdfLexer::PdfLexer(const PdfObject& obj) {
  if (obj.isStream()) {
    parts_ = PdfObject::makeArray(nullptr);
    parts_.getArray()->append(obj);
  } else if (obj.isArray()) {
    parts_ = obj;
  } else {
    return;
  }
  openPart(0);
}

PdfLexer::~PdfLexer() {
  if (current_.isStream()) current_.getStream()->finish();
}

// Makes the first stream at or after index the current part; elements that
// are not streams are passed over as empty parts.
void PdfLexer::openPart(int32_t index) {
  current_.release();
  PdfArray* parts = parts_.getArray();
  for (partIndex_ = index; partIndex_ < parts->size(); ++partIndex_) {
    PdfObject part = parts->at(partIndex_);
    if (part.isStream()) {
      current_ = std::move(part);
      current_.getStream()->restart();
      return;
    }
  }
}

bool PdfLexer::nextPart() {
  if (!current_.isStream()) return false;
  current_.getStream()->finish();
  openPart(partIndex_ + 1);
  return current_.isStream();
}

int PdfLexer::nextByte() {
  while (current_.isStream()) {
    int c = current_.getStream()->nextByte();
    if (c >= 0) return c;
    if (!nextPart()) break;
  }
  return -1;
}

int64_t PdfLexer::position() { return current_.isStream() ? current_.getStream()->position() : -1; }

void PdfLexer::skipLine() {
  for (;;) {
    int c = nextByte();
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      if (peekByte() == '\n') nextByte();
      return;
    }
  }
}

PdfObject PdfLexer::nextToken() {
  int c;
  for (;;) {
    c = nextByte();
    if (c < 0) return PdfObject::makeEndOfFile();
    if (c == '%') {
      // A comment runs to the next CR or LF, which is consumed with it.
      do c = nextByte();
      while (c >= 0 && c != '\n' && c != '\r');
      if (c < 0) return PdfObject::makeEndOfFile();
      continue;
    }
    if (kCharClass.cls[c] != kWhitespace) break;
  }

  switch (c) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    case '-': case '.':
      return readNumber(c);
    case '(':
      return readLiteralString();
    case '<':
      if (peekByte() == '<') {
        nextByte();
        return PdfObject::makeCommand("<<");
      }
      return readHexString();
    case '>':
      if (peekByte() == '>') {
        nextByte();
        return PdfObject::makeCommand(">>");
      }
      return PdfObject::makeError();
    case ')':
    case '{':
    case '}':
      return PdfObject::makeError();
    case '[':
      return PdfObject::makeCommand("[");
    case ']':
      return PdfObject::makeCommand("]");
    case '/':
      return readName();
    default:
      return readKeyword(c);
  }
}

// Integers whose magnitude fits in 32 bits are taken modulo 2^32 as a signed
// value (a 32-bit accumulator's result: "4294967292" is -4); larger ones
// become a Real of their value. Reals add the fraction digit by digit.
PdfObject PdfLexer::readNumber(int first) {
  bool negative = false;
  bool real = false;
  bool wide = false;   // the integer part has outgrown 32 bits
  uint64_t intPart = 0;
  double wideValue = 0;  // the integer part once it is wide
  auto addDigit = [&](int d) {
    if (wide) {
      wideValue = wideValue * 10 + d;
      return;
    }
    intPart = intPart * 10 + static_cast<uint64_t>(d);
    if (intPart > 0xFFFFFFFFu) {
      // Exact: below 2^36, far inside a double's 53-bit mantissa.
      wide = true;
      wideValue = static_cast<double>(intPart);
    }
  };

  if (first == '-')
    negative = true;
  else if (first == '.')
    real = true;
  else
    addDigit(first - '0');

  if (!real) {
    for (;;) {
      int c = peekByte();
      if (isDigit(c)) {
        nextByte();
        addDigit(c - '0');
      } else if (c == '.') {
        nextByte();
        real = true;
        break;
      } else {
        break;
      }
    }
  }

  if (!real) {
    if (wide) return PdfObject::makeReal(negative ? -wideValue : wideValue);
    uint32_t v = static_cast<uint32_t>(intPart);
    if (negative) v = 0u - v;
    return PdfObject::makeInt(static_cast<int32_t>(v));
  }

  double value = wide ? wideValue : static_cast<double>(intPart);
  double scale = 0.1;
  for (;;) {
    int c = peekByte();
    if (c == '-') {  // a minus inside the fraction is skipped ("4.-5" is 4.5)
      nextByte();
      continue;
    }
    if (!isDigit(c)) break;
    nextByte();
    value += (c - '0') * scale;
    scale *= 0.1;
  }
  return PdfObject::makeReal(negative ? -value : value);
}

PdfObject PdfLexer::readLiteralString() {
  StringBuilder s;
  int depth = 1;
  for (;;) {
    int c = nextByte();
    if (c < 0) break;
    if (c == '(') {
      ++depth;
      s.put(c);
    } else if (c == ')') {
      if (--depth == 0) break;
      s.put(c);
    } else if (c == '\\') {
      c = nextByte();
      if (c < 0) break;
      switch (c) {
        case 'n': s.put(0x0A); break;
        case 'r': s.put(0x0D); break;
        case 't': s.put(0x09); break;
        case 'b': s.put(0x08); break;
        case 'f': s.put(0x0C); break;
        case '\r':
          if (peekByte() == '\n') nextByte();
          break;
        case '\n':
          break;
        case '0': case '1': case '2': case '3':
        case '4': case '5': case '6': case '7': {
          int v = c - '0';
          for (int i = 0; i < 2; ++i) {
            int d = peekByte();
            if (d < '0' || d > '7') break;
            nextByte();
            v = v * 8 + (d - '0');
          }
          s.put(v & 0xFF);
          break;
        }
        default:
          s.put(c);
          break;
      }
    } else {
      s.put(c);
    }
  }
  return PdfObject::makeString(s.take());
}

PdfObject PdfLexer::readHexString() {
  StringBuilder s;
  int high = -1;
  for (;;) {
    int c = nextByte();
    if (c < 0 || c == '>') break;
    if (kCharClass.cls[c] == kWhitespace) continue;
    int v = hexValue(c);
    if (v < 0) v = 0;  // a non-digit counts as 0
    if (high < 0) {
      high = v;
    } else {
      s.put(high << 4 | v);
      high = -1;
    }
  }
  if (high >= 0) s.put(high << 4);
  return PdfObject::makeString(s.take());
}

PdfObject PdfLexer::readName() {
  char buf[128];
  int32_t n = 0;
  for (;;) {
    int c = peekByte();
    if (endsToken(c)) break;
    nextByte();
    if (n == 127) break;  // the 128th byte is dropped and ends the name
    if (c == '#') {
      int v1 = hexValue(peekByte());
      if (v1 >= 0) {
        nextByte();
        // The next byte is the second digit, whatever it is.
        int d2 = peekByte();
        if (d2 >= 0) nextByte();
        int v2 = hexValue(d2);
        c = v2 >= 0 ? v1 << 4 | v2 : v1 << 4;
      }
    }
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  return PdfObject::makeName(buf);
}

PdfObject PdfLexer::readKeyword(int first) {
  char buf[128];
  int32_t n = 0;
  buf[n++] = static_cast<char>(first);
  for (;;) {
    int c = peekByte();
    if (endsToken(c)) break;
    nextByte();
    if (n == 127) break;  // the 128th byte is dropped and ends the keyword
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  const std::string_view word(buf, static_cast<size_t>(n));
  if (word == "true") return PdfObject::makeBool(true);
  if (word == "false") return PdfObject::makeBool(false);
  if (word == "null") return PdfObject::makeNull();
  return PdfObject::makeCommand(buf);
}
