/*
 * Stores Unicode values per character code: a flat vector holds single values and a map holds
 * sequences of two to eight. mergeToUnicode tokenizes a ToUnicode CMap text, finds bfchar and
 * bfrange sections, parses source codes of the expected width, and hands each hex destination to
 * addMapping. addMapping splits the destination into values and stores them through setMapping.
 */
#include "pdf/content/font_unicode_map.h"

#include <cstring>
#include <string_view>

#include "util/byte_string.h"

namespace {

// A minimal tokenizer for CMap texts: hex strings "<...>" (white space
// dropped), "[" and "]", and regular tokens; "%" comments are skipped.
class CMapTokens {
public:
  CMapTokens(const char* p, int32_t n) : p_(p), end_(p + n) {}

  bool next(std::string* token) {
    token->clear();
    for (;;) {
      while (p_ < end_ && isSpace(*p_)) ++p_;
      // Returns false once only white space and comments remain.
      if (p_ >= end_) return false;
      if (*p_ != '%') break;
      while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
    }
    // Each token starts with the first non-space character, so a delimiter such as "/" or "("
    // begins a token of its own.
    char c = *p_++;
    token->push_back(c);
    // Everything up to ">" is gathered with white space removed, so "<00 41>" becomes "<0041>". An
    // unclosed string runs to the end of the text.
    if (c == '<') {
      while (p_ < end_ && *p_ != '>') {
        if (!isSpace(*p_)) token->push_back(*p_);
        ++p_;
      }
      if (p_ < end_) token->push_back(*p_++);
      return true;
    }
    if (c == '[' || c == ']') return true;
    while (p_ < end_ && !isSpace(*p_) && !std::strchr("%()/<>[]{}", *p_)) token->push_back(*p_++);
    return true;
  }

private:
  // A zero byte counts as white space.
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0; }
  const char* p_;
  const char* end_;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a "<hex>" token with exactly digits hex digits.
bool parseCode(const std::string& token, int32_t digits, uint32_t* code) {
  // Example: with 4 digits, "<0041>" has size 6 and gives 0x41. Both "<41>" and "<00041>" are
  // rejected.
  if (token.size() != static_cast<size_t>(digits) + 2 || token.front() != '<' || token.back() != '>') return false;
  uint32_t v = 0;
  for (int32_t i = 1; i <= digits; ++i) {
    int h = hexValue(token[i]);
    if (h < 0) return false;
    v = v << 4 | static_cast<uint32_t>(h);
  }
  *code = v;
  return true;
}

bool isHexString(const std::string& token) {
  return token.size() >= 2 && token.front() == '<' && token.back() == '>';
}

}  // namespace

// All codes start unmapped (0), and the length is the count of codes with storage.
FontUnicodeMap::FontUnicodeMap(uint32_t length) : single_(length, 0) {}

std::shared_ptr<FontUnicodeMap> FontUnicodeMap::from8BitTable(const uint32_t table[256]) {
  auto map = std::make_shared<FontUnicodeMap>(256);
  for (int i = 0; i < 256; ++i) map->single_[i] = table[i];
  return map;
}

void FontUnicodeMap::setMapping(uint32_t code, const uint32_t* values, int32_t count) {
  // Codes above 0xFFFF are ignored, so a CMap can grow single_ to at most 65536 entries.
  if (code > kMaxUnicodeMapCode || count < 1) return;
  // Growth happens in whole blocks of 256. Example: code 300 resizes to 512.
  if (code >= single_.size()) single_.resize((code / 256 + 1) * 256, 0);
  if (count == 1) {
    single_[code] = values[0];
    // Clears any earlier sequence for this code, so the newest mapping wins.
    multi_.erase(code);
    return;
  }
  // A zero in single_ sends lookups to multi_. Sequences longer than kMaxValues are cut.
  single_[code] = 0;
  multi_[code].assign(values, values + (count > kMaxValues ? kMaxValues : count));
}

int32_t FontUnicodeMap::unicodeForCode(uint32_t code, uint32_t* out, int32_t max) const {
  // Codes past the vector, or a zero-size output, give no values.
  if (code >= single_.size() || max < 1) return 0;
  if (single_[code]) {
    out[0] = single_[code];
    return 1;
  }
  auto it = multi_.find(code);
  if (it == multi_.end()) return 0;
  int32_t n = 0;
  for (uint32_t v : it->second) {
    // Values beyond max are dropped, and the count returned is what was written.
    if (n == max) break;
    out[n++] = v;
  }
  return n;
}

void FontUnicodeMap::addMapping(uint32_t code, const char* hex, int32_t hexLength, uint32_t offset) {
  uint32_t values[kMaxValues];
  int32_t count = 0;
  // A destination of up to 4 hex digits is one value. The range offset is added to it.
  if (hexLength <= 4) {
    uint32_t v = 0;
    for (int32_t i = 0; i < hexLength; ++i) {
      int h = hexValue(hex[i]);
      if (h < 0) return;
      v = v << 4 | static_cast<uint32_t>(h);
    }
    values[count++] = v + offset;
  } else {
    // Longer destinations are split into 4-digit values. Trailing digits that do not fill a group
    // are ignored, as are groups past kMaxValues.
    for (int32_t i = 0; i + 4 <= hexLength && count < kMaxValues; i += 4) {
      uint32_t v = 0;
      for (int32_t j = i; j < i + 4; ++j) {
        int h = hexValue(hex[j]);
        if (h < 0) return;
        v = v << 4 | static_cast<uint32_t>(h);
      }
      values[count++] = v;
    }
    if (count == 0) return;
    // Within a range only the last value of a sequence advances. Example: <00410042> with offset 1
    // gives 0041 0043.
    values[count - 1] += offset;
  }
  setMapping(code, values, count);
}

void FontUnicodeMap::mergeToUnicode(const ByteString& text, int32_t nBits) {
  // 8 bits give 2 hex digits and 16 bits give 4.
  const int32_t digits = nBits / 4;
  CMapTokens tokens(text.chars(), text.length());
  std::string tok, a, b, c;
  // A destination that is not a hex string, such as a name, is skipped.
  auto dest = [&](const std::string& t, uint32_t code, uint32_t offset) {
    if (isHexString(t)) addMapping(code, t.data() + 1, static_cast<int32_t>(t.size()) - 2, offset);
  };
  while (tokens.next(&tok)) {
    if (tok == "beginbfchar") {
      while (tokens.next(&a) && a != "endbfchar") {
        // A pair cut short by the end marker or the end of text ends the section.
        if (!tokens.next(&b) || b == "endbfchar") break;
        uint32_t code;
        if (parseCode(a, digits, &code)) dest(b, code, 0);
      }
    } else if (tok == "beginbfrange") {
      while (tokens.next(&a) && a != "endbfrange") {
        if (!tokens.next(&b) || b == "endbfrange") break;
        if (!tokens.next(&c) || c == "endbfrange") break;
        uint32_t first, last;
        // A range whose bounds fail to parse, are reversed, or pass kMaxUnicodeMapCode is still
        // read to its end, so the tokens stay in step, but it maps nothing.
        bool ok = parseCode(a, digits, &first) && parseCode(b, digits, &last) && first <= last &&
                  last <= kMaxUnicodeMapCode;
        // Array form: each element maps the next code in turn. Elements beyond last, or in a
        // rejected range, are consumed and dropped.
        if (c == "[") {
          uint32_t code = first;
          std::string d;
          while (tokens.next(&d) && d != "]") {
            if (ok && code <= last) dest(d, code, 0);
            ++code;
          }
        } else if (ok) {
          // Example: <20> <22> <0041> maps 0x20, 0x21 and 0x22 to 0x41, 0x42 and 0x43. Because
          // last is at most 0xFFFF, the loop cannot overflow.
          for (uint32_t code = first; code <= last; ++code) dest(c, code, code - first);
        }
      }
    }
  }
}
