// The brace formatting language of ByteString::appendFormat.
#include <cmath>
#include <cstring>
#include <vector>

#include "util/byte_string.h"
#include "util/gmem.h"

namespace {

// Int and UInt read 32-bit values, Double a double, Char an int narrowed to one byte, Text a C
// string, String a ByteString pointer, and Spaces an int count of blanks.
enum class ArgType { Int, UInt, Double, Char, Text, String, Spaces };

// For Double entries, base is reused as a flag: 1 marks "g", which drops trailing fraction zeros,
// and 0 marks "f".
struct TypeName {
  const char* name;
  ArgType type;
  int base;  // for integer conversions
};

// Tried in this order; the first name the format continues with wins.
constexpr TypeName kTypes[] = {
    {"d", ArgType::Int, 10},    {"x", ArgType::Int, 16},    {"o", ArgType::Int, 8},
    {"b", ArgType::Int, 2},     {"ud", ArgType::UInt, 10},  {"ux", ArgType::UInt, 16},
    {"uo", ArgType::UInt, 8},   {"ub", ArgType::UInt, 2},   {"ld", ArgType::Int, 10},
    {"lx", ArgType::Int, 16},   {"lo", ArgType::Int, 8},    {"lb", ArgType::Int, 2},
    {"uld", ArgType::UInt, 10}, {"ulx", ArgType::UInt, 16}, {"ulo", ArgType::UInt, 8},
    {"ulb", ArgType::UInt, 2},  {"f", ArgType::Double, 0},  {"g", ArgType::Double, 1},
    {"c", ArgType::Char, 0},    {"s", ArgType::Text, 0},    {"t", ArgType::String, 0},
    {"w", ArgType::Spaces, 0},
};

// One fetched argument in an 8-byte slot. A later conversion may name the
// same index under another type; it then rereads the slot's bytes as that
// type (an int reads the low 4 bytes), like a union, but through memcpy.
struct ArgSlot {
  // The slot is zero-filled, so a slot first fetched as a char and later reread as an int finds
  // zeros in the bytes that were never set.
  unsigned char bytes[8] = {};

  template <typename T>
  T as() const {
    static_assert(sizeof(T) <= sizeof(bytes));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  template <typename T>
  void set(T v) {
    static_assert(sizeof(T) <= sizeof(bytes));
    std::memcpy(bytes, &v, sizeof(T));
  }
};

constexpr int kMaxNumberChars = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of v in the given base, written backwards from end; returns the start.
char* formatUnsigned(uint32_t v, int base, char* end) {
  const char* digits = "0123456789abcdef";
  char* p = end;
  // The do-while writes at least one digit, so zero prints as "0"; for example, 255 in base 16
  // gives "ff".
  do {
    *--p = digits[v % static_cast<uint32_t>(base)];
    v /= static_cast<uint32_t>(base);
  } while (v && p > end - kMaxNumberChars);
  return p;
}

// Integer text with optional sign and zero padding up to width.
int formatInteger(char* buf, uint32_t magnitude, bool negative, int base, int width, bool zeroPad) {
  char tmp[kMaxNumberChars + 1];
  char* end = tmp + sizeof(tmp);
  char* start = formatUnsigned(magnitude, base, end);
  int digits = static_cast<int>(end - start);
  int len = 0;
  if (negative) buf[len++] = '-';
  if (zeroPad) {
    // Zeros go after the sign until sign plus digits reach width: -42 with width 5 and zero
    // padding gives "-0042".
    for (int n = len + digits; n < width && len < kMaxNumberChars - digits; ++n) buf[len++] = '0';
  }
  std::memcpy(buf + len, start, static_cast<size_t>(digits));
  return len + digits;
}

// Fixed-point text ("f"), or with trailing fraction zeros dropped ("g"),
// produced from the right into at most kMaxNumberChars bytes. The magnitude
// is scaled by 10^precision and rounded as floor(x + 0.5).
int formatDouble(char* buf, double value, int precision, bool trimZeros) {
  char tmp[kMaxNumberChars];
  char* end = tmp + kMaxNumberChars;
  char* p = end;
  bool negative = value < 0;
  double x = std::fabs(value);
  for (int i = 0; i < precision && x != 0 && std::isfinite(x); ++i) x *= 10;
  x = std::floor(x + 0.5);
  // An infinite or NaN input ends up here and prints as 0, keeping the sign of a negative
  // infinity.
  if (!std::isfinite(x)) x = 0;
  // Keep room for one integer digit and the sign.
  const char* limit = tmp + 2;
  bool wroteFraction = false;
  // Fraction digits come off the low end first. For 3.14159 at precision 2, x is 314, the loop
  // writes "14", and then "." and "3" follow, giving "3.14". Under "g", 2.5 scales to 250; the low
  // 0 is skipped, giving "2.5".
  for (int i = 0; i < precision && p > limit; ++i) {
    int digit = static_cast<int>(std::fmod(x, 10.0));
    x = std::floor(x / 10);
    if (trimZeros && !wroteFraction && digit == 0) continue;
    *--p = static_cast<char>('0' + digit);
    wroteFraction = true;
  }
  // Under "g", a value with no nonzero fraction digit gets no point, so 2.0 prints as "2".
  if ((!trimZeros || wroteFraction) && p > limit) *--p = '.';
  do {
    int digit = static_cast<int>(std::fmod(x, 10.0));
    x = std::floor(x / 10);
    *--p = static_cast<char>('0' + digit);
  } while (x > 0 && p > tmp + 1);
  if (negative) *--p = '-';
  int len = static_cast<int>(end - p);
  std::memcpy(buf, p, static_cast<size_t>(len));
  return len;
}

void appendSpaces(ByteString& out, int64_t n) {
  static const char kSpaces[] = "                                ";
  constexpr int32_t kChunk = sizeof(kSpaces) - 1;
  // Blanks are appended in chunks of 32 plus a shorter last one. A zero or negative n appends
  // nothing, so "w" with a negative argument adds no spaces.
  for (; n > 0; n -= kChunk) out.append(kSpaces, n < kChunk ? static_cast<int32_t>(n) : kChunk);
}

void appendPadded(ByteString& out, const char* text, int32_t len, int width, bool padLeft) {
  // Text already as wide as width or wider gets no padding and is never cut.
  int64_t pad = width > len ? static_cast<int64_t>(width) - len : 0;
  if (padLeft) appendSpaces(out, pad);
  out.append(text, len);
  if (!padLeft) appendSpaces(out, pad);
}

int parseDecimal(const char*& p) {
  int v = 0;
  while (isDigit(*p)) {
    // Digits past the cap are still consumed but no longer accumulated, so the value stays below
    // about 10^9 and never overflows int.
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

}  // namespace

ByteString& ByteString::appendFormatv(const char* fmt, va_list argsIn) {
  va_list args;
  // The copy is walked so the caller's list is left untouched. Every break below leaves the loop
  // and still reaches the va_end that releases the copy.
  va_copy(args, argsIn);
  std::vector<ArgSlot> slots;
  slots.reserve(8);
  const char* p = fmt;
  while (*p) {
    if (*p != '{' && *p != '}') {
      const char* run = p;
      while (*p && *p != '{' && *p != '}') ++p;
      append(run, static_cast<int32_t>(p - run));
      continue;
    }
    if (*p == '}') {
      append('}');
      p += (p[1] == '}') ? 2 : 1;
      continue;
    }
    // '{'
    if (p[1] == '{') {
      append('{');
      p += 2;
      continue;
    }
    ++p;
    // From here on, a malformed conversion breaks out of the loop, so output ends at that brace;
    // text appended before it remains.
    if (!isDigit(*p)) break;
    int index = parseDecimal(p);
    if (*p != ':') break;
    ++p;
    bool justify = false;
    if (*p == '-') {
      justify = true;
      ++p;
    }
    // A width written with a leading 0, as in {0:05d}, asks for zero padding; parseDecimal then
    // reads the whole width, 5 here.
    bool zeroPad = *p == '0';
    int width = parseDecimal(p);
    int precision = 0;
    if (*p == '.') {
      ++p;
      precision = parseDecimal(p);
    }
    const TypeName* type = nullptr;
    for (const TypeName& t : kTypes) {
      size_t n = std::strlen(t.name);
      if (std::strncmp(p, t.name, n) == 0) {
        type = &t;
        p += n;
        break;
      }
    }
    if (!type || *p != '}') break;
    ++p;

    // Arguments can only be read from the va_list in sequence. An index more than one past those
    // fetched so far, such as {1:d} before any {0:...}, ends the output.
    if (index > static_cast<int>(slots.size())) break;
    if (index == static_cast<int>(slots.size())) {
      ArgSlot slot;
      switch (type->type) {
        case ArgType::Double: slot.set(va_arg(args, double)); break;
        case ArgType::Text: slot.set(va_arg(args, const char*)); break;
        case ArgType::String: slot.set(va_arg(args, const ByteString*)); break;
        // A char passed through ... arrives promoted to int, so it is read as int and stored as
        // one byte.
        case ArgType::Char: slot.set(static_cast<unsigned char>(va_arg(args, int))); break;
        default: slot.set(va_arg(args, int32_t)); break;
      }
      slots.push_back(slot);
    }
    const ArgSlot& arg = slots[static_cast<size_t>(index)];

    char buf[kMaxNumberChars + 8];
    switch (type->type) {
      case ArgType::Int: {
        // The most negative value prints the magnitude of its unsigned reading.
        uint32_t u = arg.as<uint32_t>();
        bool negative = arg.as<int32_t>() < 0;
        uint32_t magnitude = negative ? 0u - u : u;
        int len = formatInteger(buf, magnitude, negative, type->base, width, zeroPad);
        // Numbers pass !justify, so they are right-aligned by default and left-aligned with "-".
        // The c, s and t conversions pass justify, so they are left-aligned by default.
        appendPadded(*this, buf, len, width, !justify);
        break;
      }
      case ArgType::UInt: {
        int len = formatInteger(buf, arg.as<uint32_t>(), false, type->base, width, zeroPad);
        appendPadded(*this, buf, len, width, !justify);
        break;
      }
      case ArgType::Double: {
        int len = formatDouble(buf, arg.as<double>(), precision, type->base == 1);
        appendPadded(*this, buf, len, width, !justify);
        break;
      }
      case ArgType::Char: {
        char c = static_cast<char>(arg.as<unsigned char>());
        appendPadded(*this, &c, 1, width, justify);
        break;
      }
      case ArgType::Text: {
        const char* text = arg.as<const char*>();
        size_t n = std::strlen(text);
        // Lengths are int32, so a longer C string is reported as GMemException like an impossible
        // allocation.
        if (n > 0x7fffffff) throw GMemException();
        appendPadded(*this, text, static_cast<int32_t>(n), width, justify);
        break;
      }
      case ArgType::String: {
        const ByteString* str = arg.as<const ByteString*>();
        appendPadded(*this, str->chars(), str->length(), width, justify);
        break;
      }
      case ArgType::Spaces:
        appendSpaces(*this, arg.as<int32_t>());
        break;
    }
  }
  va_end(args);
  return *this;
}
