/*
 * Implements the option parser. parseOptions walks argv and finds each word's row with findRow.
 * For a valued option it checks the next word with isIntegerText or isNumberText, converts it with
 * integerValue or numberValue, stores it through the row's pointer and closes the gap with
 * removeWords. printOptionUsage lists the same table with every name and placeholder padded to one
 * width. Both walk the table up to its null-name row, and no state is kept between calls.
 */
#include "util/arg_table.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a leading sign and digits; stops at the first other
// byte. Values beyond int32 saturate at INT32_MAX / INT32_MIN.
int32_t integerValue(const char* text) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; isDigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    // Clamping at INT32_MAX + 1 lets "-2147483648" give INT32_MIN, while "3000000000" is cut to
    // INT32_MAX below; the clamp also keeps v from overflowing on long digit strings.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// The value of a text that isNumberText accepted; locale-free. Texts with no
// digits ("", "+", ".") are 0; a magnitude beyond double's range becomes
// infinity, one below it zero.
double numberValue(const char* text) {
  const char* p = text;
  bool negative = false;
  // from_chars does not accept a leading '+', so the sign is taken off here and applied at the
  // end.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* end = p + std::strlen(p);
  double v = 0;
  auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    const char* e = std::strpbrk(p, "eE");
    // A result out of range is sorted into too large or too small by the sign after the exponent
    // letter: "1e-400" gives 0 and "1e400" gives infinity.
    v = (e && e[1] == '-') ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc()) {
    return 0;  // no digits at all
  }
  (void)stop;
  return negative ? -v : v;
}

// Words i + n onwards move down to i.
void removeWords(int* argc, char* argv[], int i, int n) {
  for (int j = i; j + n < *argc; ++j) argv[j] = argv[j + n];
  *argc -= n;
}

const OptionRow* findRow(const OptionRow* table, const char* word) {
  for (const OptionRow* row = table; row->name; ++row) {
    int32_t kind = static_cast<int32_t>(row->kind);
    // Only kinds Flag through Text match; rows of the listed kinds never consume words and only
    // show in printOptionUsage.
    if (kind >= 0 && kind <= 3 && std::strcmp(row->name, word) == 0) return row;
  }
  return nullptr;
}

}  // namespace

bool isIntegerText(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  while (isDigit(*p)) ++p;
  return *p == 0;
}

bool isNumberText(const char* text) {
  const char* p = text;
  bool sawDigit = false;
  if (*p == '+' || *p == '-') ++p;
  for (; isDigit(*p); ++p) sawDigit = true;
  if (*p == '.') {
    for (++p; isDigit(*p); ++p) sawDigit = true;
  }
  // An exponent is allowed only after a digit, so "e5" and ".e5" fail, and "5e" fails for its
  // missing exponent digits.
  if (sawDigit && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!isDigit(*p)) return false;
    while (isDigit(*p)) ++p;
  }
  return *p == 0;
}

bool parseOptions(const OptionRow* table, int* argc, char* argv[]) {
  bool ok = true;
  int i = 1;
  while (i < *argc) {
    if (std::strcmp(argv[i], "--") == 0) {
      removeWords(argc, argv, i, 1);
      // Words after "--" are left in argv even when they look like options.
      break;
    }
    const OptionRow* row = findRow(table, argv[i]);
    if (!row) {
      // Unknown words stay, and the scan moves past them; a matched option instead keeps i where
      // it is, because removeWords shifts the next word into its place.
      ++i;
      continue;
    }
    const char* next = i + 1 < *argc ? argv[i + 1] : nullptr;
    int n = 1;
    switch (row->kind) {
      case ArgKind::Flag:
        *static_cast<int32_t*>(row->value) = 1;
        break;
      case ArgKind::Integer:
        if (next && isIntegerText(next)) {
          *static_cast<int32_t*>(row->value) = integerValue(next);
          n = 2;
        } else {
          // n stays 1: only the option word is removed, and the rejected value word is examined
          // next as a word of its own.
          ok = false;
        }
        break;
      case ArgKind::Floating:
        if (next && isNumberText(next)) {
          *static_cast<double*>(row->value) = numberValue(next);
          n = 2;
        } else {
          ok = false;
        }
        break;
      case ArgKind::Text:
        if (next) {
          // A row without room (size < 1) consumes the word and stores nothing.
          if (row->size > 0) {
            char* buffer = static_cast<char*>(row->value);
            size_t length = std::strlen(next);
            size_t room = static_cast<size_t>(row->size) - 1;
            // Copies at most size - 1 bytes; with size 4, "hello" is stored as "hel" and
            // terminated at index 3.
            std::memcpy(buffer, next, length < room ? length : room);
            if (length < room) buffer[length] = 0;
            buffer[room] = 0;
          }
          n = 2;
        } else {
          ok = false;
        }
        break;
      default:
        // findRow only returns parsed kinds; a value outside the enumeration
        // is a fault in the caller's table.
        std::fputs("Internal error in arg table\n", stderr);
        break;
    }
    removeWords(argc, argv, i, n);
  }
  return ok;
}

void printOptionUsage(FILE* out, const char* programName, const char* positionalText,
                      const OptionRow* table) {
  int maxLen = 0;
  for (const OptionRow* row = table; row->name; ++row) {
    int len = static_cast<int>(std::strlen(row->name));
    if (len > maxLen) maxLen = len;
  }
  std::fprintf(out, "Usage: %s [options]", programName);
  if (positionalText) std::fprintf(out, " %s", positionalText);
  for (const OptionRow* row = table; row->name; ++row) {
    const char* placeholder = "";
    switch (row->kind) {
      case ArgKind::Integer:
      case ArgKind::IntegerListed: placeholder = " <int>"; break;
      case ArgKind::Floating:
      case ArgKind::FloatingListed: placeholder = " <fp>"; break;
      case ArgKind::Text:
      case ArgKind::TextListed: placeholder = " <string>"; break;
      default: break;
    }
    // Pads each placeholder so that name plus placeholder fill maxLen + 9 columns and the usage
    // texts line up; with the names "-a" and "-mono" the fields are 12 and 9 wide. The longest
    // placeholder, " <string>", is 9 characters, so it always fits.
    int field = maxLen - static_cast<int>(std::strlen(row->name)) + 9;
    std::fprintf(out, "\n  %s%-*s", row->name, field, placeholder);
    if (row->usage) std::fprintf(out, ": %s", row->usage);
  }
  std::fputs("\n", out);
}

void printOptionUsage(const char* programName, const char* positionalText, const OptionRow* table) {
  printOptionUsage(stderr, programName, positionalText, table);
}
