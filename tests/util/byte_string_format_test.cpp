/*
 * Checks ByteString::format, which expands placeholders of the form {index:flags width.precision
 * type} with the given arguments and copies any other text as it is. Each table row runs through
 * format and is compared byte for byte. The cases cover integer, floating and text conversions,
 * width and justification, output caps, brace escapes, and formats that end output early. They
 * also cover reusing and skipping argument indices, and appendFormat.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "util/byte_string.h"

namespace {

// Builds the string from chars() and length() rather than stopping at the first zero, so outputs
// with inner zero bytes compare in full.
std::string bytes(const ByteString& s) { return std::string(s.chars(), s.length()); }

// One integer row: the format, the single int argument, and the exact expected output.
struct IntCase {
  const char* format;
  int value;
  const char* expected;
};

TEST(ByteStringFormatTest, IntegerConversions) {
  // Flags combine before the type: u reads the int as unsigned 32-bit, so -1 with ux gives
  // ffffffff, and l leaves these results unchanged. A leading 0 pads with zeros after the sign,
  // and the width counts the sign, so -42 at 05d is "-0042". The signed hex and binary forms print
  // a minus and the magnitude, so INT_MIN in x is "-80000000" rather than a wrapped value.
  const IntCase cases[] = {
      {"{0:d}", 42, "42"},
      {"{0:05d}", -42, "-0042"},
      {"{0:-6d}", 7, "7     "},
      {"{0:6d}", 7, "     7"},
      {"{0:x}", -255, "-ff"},
      {"{0:ux}", -1, "ffffffff"},
      {"{0:08b}", 5, "00000101"},
      {"{0:o}", 8, "10"},
      {"{0:uo}", -1, "37777777777"},
      {"{0:ub}", 6, "110"},
      {"{0:ud}", -1, "4294967295"},
      {"{0:ld}", -7, "-7"},
      {"{0:lx}", 255, "ff"},
      {"{0:lo}", 9, "11"},
      {"{0:lb}", -2, "-10"},
      {"{0:uld}", static_cast<int>(3000000000u), "3000000000"},
      {"{0:ulx}", 0xABCDEF, "abcdef"},
      {"{0:ulo}", 64, "100"},
      {"{0:ulb}", 1, "1"},
      {"{0:d}", 0, "0"},
      {"{0:03d}", 12345, "12345"},  // wider than the width: nothing cut
      {"{0:d}", INT_MIN, "-2147483648"},
      {"{0:x}", INT_MIN, "-80000000"},
      {"{0:4w}", 5, "     "},  // "w" ignores width: five spaces
      {"{0:w}", -3, ""},
      {"{0:c}", 'A', "A"},
      {"{0:3c}", 'A', "A  "},   // characters are left-justified by default
      {"{0:-3c}", 'A', "  A"},
      {"{0:c}{0:d}", 0x141, "A65"},  // one byte is kept and reread as a number
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.format);
    // SCOPED_TRACE above names the failing format, since every row shares this one assertion.
    EXPECT_EQ(bytes(ByteString::format(c.format, c.value)), c.expected);
  }
}

// A zero-padded width of 100 is honoured only up to 64 sign-and-digit characters, which here are
// "-", 62 zeros and "5". The remaining 36 are filled with spaces, so the total is still 100.
TEST(ByteStringFormatTest, ZeroPaddingNeverExceeds64Characters) {
  std::string s = bytes(ByteString::format("{0:0100d}", -5));
  // 64 characters of sign and digits, right-justified with spaces.
  EXPECT_EQ(s, std::string(36, ' ') + "-" + std::string(62, '0') + "5");
}

struct DoubleCase {
  const char* format;
  double value;
  const char* expected;
};

// Rounding is floor(x * 10^p + 0.5), so 2.5 at .0f becomes 3 and 0.25 at .1f becomes 0.3. With
// precision 0, f still prints the decimal point ("7."), while g drops trailing zeros and the point
// ("2", "0.5").
TEST(ByteStringFormatTest, FloatingConversions) {
  const DoubleCase cases[] = {
      {"{0:.2f}", 3.14159, "3.14"},
      {"{0:.4g}", 0.5, "0.5"},
      {"{0:.4g}", 2.0, "2"},
      {"{0:.0f}", 2.5, "3."},
      {"{0:.2f}", -0.001, "-0.00"},
      {"{0:f}", 7.0, "7."},
      {"{0:.f}", 7.4, "7."},   // a point without digits means precision 0
      {"{0:g}", 7.4, "7"},
      {"{0:.3g}", 0.0, "0"},
      {"{0:.3g}", -1.25, "-1.25"},
      {"{0:.3f}", 1234.5678, "1234.568"},
      {"{0:8.2f}", 1.5, "    1.50"},
      {"{0:-8.2f}", 1.5, "1.50    "},
      {"{0:08.2f}", 1.5, "    1.50"},  // zero padding is for integers only
      {"{0:.1f}", 0.25, "0.3"},        // floor(x + 0.5)
      {"/ForceBoldThreshold {0:.4g} def\n", 0.06, "/ForceBoldThreshold 0.06 def\n"},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(bytes(ByteString::format(c.format, c.value)), c.expected);
  }
}

// These rows have no expected text. Only the output's length, which must be at most 64, its
// non-emptiness and its leading minus are checked, so precisions like 70 or 999999999 cannot
// overflow the result.
TEST(ByteStringFormatTest, HugeNumbersStayWithin64Characters) {
  const DoubleCase cases[] = {
      {"{0:.70f}", -1.0, nullptr},
      {"{0:.0f}", -1e300, nullptr},
      {"{0:.200g}", 1.0 / 3, nullptr},
      {"{0:.999999999f}", 1.0, nullptr},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.format);
    std::string s = bytes(ByteString::format(c.format, c.value));
    EXPECT_LE(s.size(), 64u);
    EXPECT_FALSE(s.empty());
    // Only the negative inputs carry a sign to check. The positive 1.0/3 and 1.0 rows are checked
    // for size alone.
    if (c.value < 0) {
      EXPECT_EQ(s[0], '-');
    }
  }
}

// Argument 0 is the C string "ab" for s, and argument 1 is a ByteString pointer for t. Text is
// left-justified by default, and "-" right-justifies it. A placeholder that does not parse stops
// the output there, keeping only the text before it. Doubled braces give one brace, and a lone "}"
// is copied.
TEST(ByteStringFormatTest, TextConversionsAndBraces) {
  // The inner zero byte shows that t copies by length. That is also why each row carries an
  // explicit expectedLength.
  ByteString inner("x\0y", 3);
  struct Case {
    const char* format;
    const char* expected;
    size_t expectedLength;
  };
  const Case cases[] = {
      {"{0:6s}", "ab    ", 6},
      {"{0:-6s}", "    ab", 6},
      {"{0:1s}", "ab", 2},
      {"[{0:s}|{1:t}]", "[ab|x\0y]", 8},
      {"{1:t}{0:s}", "", 0},  // argument 1 named before 0 was fetched
      {"{{0}}", "{0}", 3},
      {"a}b", "a}b", 3},
      {"a}}b", "a}b", 3},
      {"pre{0:s", "pre", 3},  // no closing brace after the type
      {"pre{0s}", "pre", 3},  // the colon is required
      {"pre{x}post", "pre", 3},
      {"pre{0:q}post", "pre", 3},  // unknown type
      {"pre{0:s }post", "pre", 3},
      {"pre{", "pre", 3},
      {"{0:s}{2:s}tail", "ab", 2},  // skips an index
      {"{0:s}{0:s}", "abab", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(bytes(ByteString::format(c.format, "ab", &inner)),
              std::string(c.expected, c.expectedLength));
  }
}

// 1.25 at .1f gives 1.3 because floor(12.5 + 0.5) = 13, and 255 as x gives ff. Reading index 2
// twice gives "t" both times. Ten distinct indices pass the first eight argument slots.
TEST(ByteStringFormatTest, ArgumentsAreFetchedInOrderOfFirstUse) {
  // Mixed types, reused indices, and enough arguments to outgrow the first
  // eight slots.
  ByteString s = ByteString::format("{0:d} {1:.1f} {2:s} {0:x} {3:d}{4:d}{5:d}{6:d}{7:d}{8:d}{9:d} {2:s}",
                                    255, 1.25, "t", 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(bytes(s), "255 1.3 t ff 3456789 t");
}

// appendFormat returns the string itself, so the second call appends to the result of the first.
TEST(ByteStringFormatTest, AppendFormatAppendsAndReturnsItself) {
  ByteString s("x=");
  s.appendFormat("{0:d}", 1).appendFormat(", y={0:s}", "2");
  EXPECT_EQ(bytes(s), "x=1, y=2");
}

}  // namespace
