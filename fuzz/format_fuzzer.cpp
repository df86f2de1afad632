// Fuzzes the brace formatting language of ByteString with fuzzer-chosen
// format text and arguments.
//
// Input: 32 bytes of argument material (4 slots of 8 bytes), then the format
// text. C variadic arguments must match the types the formatter fetches, so
// the harness first scans the format with the language's own rules to learn
// each argument's type at its first use, then passes arguments of exactly
// those types. It skips inputs that the formatter would turn into undefined
// behaviour or absurd output through no fault of its own: a 5th argument,
// a number or "w" count reread as a pointer, a "s" text reread as a
// ByteString or the other way round, a pointer or double reread as a "w"
// count, widths beyond 4096. "w" counts are capped at 2048.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "util/byte_string.h"

namespace {

enum class Kind { Int, Double, Text, String };

constexpr size_t kSlots = 4;
constexpr size_t kSlotBytes = 8;
constexpr int kMaxWidth = 4096;
constexpr int32_t kMaxSpaces = 2048;

struct Conversion {
  int index;
  Kind kind;
  bool spaces;  // a "w" conversion
};

// The type names in the formatter's order of preference.
const char* const kTypeNames[] = {"d",   "x",   "o",   "b",   "ud",  "ux", "uo", "ub",
                                  "ld",  "lx",  "lo",  "lb",  "uld", "ulx", "ulo", "ulb",
                                  "f",   "g",   "c",   "s",   "t",   "w"};

Kind kindOf(const char* name) {
  if (!std::strcmp(name, "f") || !std::strcmp(name, "g")) return Kind::Double;
  if (!std::strcmp(name, "s")) return Kind::Text;
  if (!std::strcmp(name, "t")) return Kind::String;
  return Kind::Int;
}

int scanDecimal(const char*& p, bool* tooBig) {
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v > kMaxWidth) *tooBig = true;
    else v = v * 10 + (*p - '0');
    ++p;
  }
  if (v > kMaxWidth) *tooBig = true;
  return v;
}

// The conversions the formatter will carry out, in order; false when the
// input must be skipped.
bool scan(const char* fmt, std::vector<Conversion>* out) {
  const char* p = fmt;
  while (*p) {
    if (*p != '{') {
      p += (*p == '}' && p[1] == '}') ? 2 : 1;
      continue;
    }
    if (p[1] == '{') {
      p += 2;
      continue;
    }
    ++p;
    if (*p < '0' || *p > '9') return true;
    bool tooBig = false;
    bool indexTooBig = false;  // a huge index only means the formatter stops
    int index = scanDecimal(p, &indexTooBig);
    if (*p != ':') return true;
    ++p;
    if (*p == '-') ++p;
    scanDecimal(p, &tooBig);
    if (*p == '.') {
      ++p;
      scanDecimal(p, &tooBig);
    }
    const char* type = nullptr;
    for (const char* name : kTypeNames) {
      if (!std::strncmp(p, name, std::strlen(name))) {
        type = name;
        p += std::strlen(name);
        break;
      }
    }
    if (!type || *p != '}') return true;
    ++p;
    if (tooBig) return false;  // the formatter would honour a huge width
    if (indexTooBig || index > static_cast<int>(kSlots)) return true;  // it stops here
    out->push_back({index, kindOf(type), !std::strcmp(type, "w")});
  }
  return true;
}

template <typename T>
T load(const uint8_t* bytes) {
  T v;
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

struct Arguments {
  Kind kinds[kSlots];
  int count = 0;
  int32_t ints[kSlots] = {};
  double doubles[kSlots] = {};
  std::string texts[kSlots];
  ByteString strings[kSlots];
};

template <typename... Args>
void callFormat(const char* fmt, const Arguments& a, Args... args) {
  constexpr size_t i = sizeof...(Args);
  if constexpr (i < kSlots) {
    if (static_cast<int>(i) < a.count) {
      switch (a.kinds[i]) {
        case Kind::Int: return callFormat(fmt, a, args..., a.ints[i]);
        case Kind::Double: return callFormat(fmt, a, args..., a.doubles[i]);
        case Kind::Text: return callFormat(fmt, a, args..., a.texts[i].c_str());
        case Kind::String: return callFormat(fmt, a, args..., &a.strings[i]);
      }
    }
  }
  ByteString s = ByteString::format(fmt, args...);
  ByteString t("prefix");
  t.appendFormat(fmt, args...);
  if (t.length() != 6 + s.length() || std::memcmp(t.chars() + 6, s.chars(), s.length()) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSlots * kSlotBytes) return 0;
  std::string fmt(reinterpret_cast<const char*>(data) + kSlots * kSlotBytes,
                  size - kSlots * kSlotBytes);
  std::vector<Conversion> conversions;
  if (!scan(fmt.c_str(), &conversions)) return 0;

  Arguments a;
  bool spacesFromInt[kSlots] = {};
  for (const Conversion& c : conversions) {
    if (c.index == a.count) {
      if (a.count == static_cast<int>(kSlots)) return 0;  // would fetch a 5th argument
      a.kinds[a.count++] = c.kind;
    }
    if (c.index >= a.count) break;  // beyond the next argument: the formatter stops
    Kind first = a.kinds[c.index];
    if ((c.kind == Kind::Text || c.kind == Kind::String) && c.kind != first) return 0;
    if (c.spaces) {
      if (first != Kind::Int) return 0;
      spacesFromInt[c.index] = true;
    }
  }
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* slot = data + i * kSlotBytes;
    a.ints[i] = load<int32_t>(slot);
    if (spacesFromInt[i]) a.ints[i] %= kMaxSpaces + 1;
    a.doubles[i] = load<double>(slot);
    // Texts: up to 7 bytes of the slot (stopping at a 0), repeated slot[0] % 8 times.
    std::string piece(reinterpret_cast<const char*>(slot) + 1, strnlen(reinterpret_cast<const char*>(slot) + 1, 7));
    for (int r = 0; r < slot[0] % 8; ++r) a.texts[i] += piece;
    // Byte strings may hold 0 bytes.
    a.strings[i] = ByteString(reinterpret_cast<const char*>(slot), slot[0] % 9);
  }
  callFormat(fmt.c_str(), a);
  return 0;
}
