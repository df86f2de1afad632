/*
 * Tests the table-driven command-line parser. parseOptions matches words against rows of name,
 * kind, target and size, stores values into the targets, and compacts argv so only the words it
 * did not consume remain. isIntegerText and isNumberText decide which value texts are accepted,
 * and printOptionUsage formats the listing. Each parse case builds fresh values and a fresh table,
 * so untouched defaults show up in the results.
 */
#include "util/arg_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The value slots one test table writes into.
struct Values {
  // The sentinel defaults reveal whether a value was stored; for example, x stays -100 when its
  // value is rejected.
  int32_t x = -100;
  int32_t y = 0;
  double f = -1;
  // A 4-byte target holds at most 3 characters plus NUL, so "abcdef" is stored as "abc".
  char text[4] = "---";
};

// Rows point into v, so the table must not outlive it. Among duplicate names the first row wins,
// listing-only kinds never match, and the null-named row ends the table.
std::vector<OptionRow> testTable(Values& v) {
  return {
      {"-x", ArgKind::Integer, &v.x, 0, "an integer"},
      {"-y", ArgKind::Flag, &v.y, 0, "a flag"},
      {"-f", ArgKind::Floating, &v.f, 0, "a number"},
      {"-t", ArgKind::Text, v.text, sizeof(v.text), nullptr},
      {"-x", ArgKind::Flag, &v.y, 0, "shadowed: never matched"},
      {"-l", ArgKind::FlagListed, &v.y, 0, "listed only"},
      {nullptr, ArgKind::Flag, nullptr, 0, nullptr},
  };
}

struct ParseCase {
  std::vector<std::string> words;
  bool ok;
  std::vector<std::string> left;
  int32_t x;
  int32_t y;
  double f;
  const char* text;
};

TEST(ArgTableTest, ParseOptions) {
  // A rejected value leaves its word in argv and its target unchanged, and makes the result false.
  // "--" ends option matching and is removed itself. Out-of-range integers saturate at INT32_MIN
  // or INT32_MAX, and floats that overflow or underflow become HUGE_VAL or a signed zero.
  const ParseCase cases[] = {
      {{"prog", "-x", "5", "a", "-y", "b"}, true, {"prog", "a", "b"}, 5, 1, -1, "---"},
      {{"prog", "-x", "abc"}, false, {"prog", "abc"}, -100, 0, -1, "---"},
      {{"prog", "-x"}, false, {"prog"}, -100, 0, -1, "---"},
      {{"prog", "--", "-x", "5"}, true, {"prog", "-x", "5"}, -100, 0, -1, "---"},
      {{"prog", "-y", "--", "-y"}, true, {"prog", "-y"}, -100, 1, -1, "---"},
      {{"prog", "-t", "abcdef"}, true, {"prog"}, -100, 0, -1, "abc"},
      {{"prog", "-t", "z"}, true, {"prog"}, -100, 0, -1, "z"},
      {{"prog", "-t"}, false, {"prog"}, -100, 0, -1, "---"},
      {{"prog", "-x", "-3"}, true, {"prog"}, -3, 0, -1, "---"},
      {{"prog", "-x", "+7"}, true, {"prog"}, 7, 0, -1, "---"},
      {{"prog", "-x", "3.5"}, false, {"prog", "3.5"}, -100, 0, -1, "---"},
      {{"prog", "-x", ""}, true, {"prog"}, 0, 0, -1, "---"},    // empty text is 0
      {{"prog", "-x", "-"}, true, {"prog"}, 0, 0, -1, "---"},   // a lone sign too
      {{"prog", "-x", "99999999999"}, true, {"prog"}, INT32_MAX, 0, -1, "---"},
      {{"prog", "-x", "-99999999999"}, true, {"prog"}, INT32_MIN, 0, -1, "---"},
      {{"prog", "-f", "1e5"}, true, {"prog"}, -100, 0, 1e5, "---"},
      {{"prog", "-f", ".5"}, true, {"prog"}, -100, 0, 0.5, "---"},
      {{"prog", "-f", "-2.5E-1"}, true, {"prog"}, -100, 0, -0.25, "---"},
      {{"prog", "-f", "e5"}, false, {"prog", "e5"}, -100, 0, -1, "---"},
      {{"prog", "-f", "."}, true, {"prog"}, -100, 0, 0, "---"},
      {{"prog", "-f", "-"}, true, {"prog"}, -100, 0, 0, "---"},  // +0, like the digits-free ""
      {{"prog", "-f", "5."}, true, {"prog"}, -100, 0, 5, "---"},
      {{"prog", "-f", "1e999"}, true, {"prog"}, -100, 0, HUGE_VAL, "---"},
      {{"prog", "-f", "-1e-999"}, true, {"prog"}, -100, 0, -0.0, "---"},
      // Later words are still parsed after an invalid value.
      {{"prog", "-x", "q", "-y"}, false, {"prog", "q"}, -100, 1, -1, "---"},
      // A value word that is itself an option name is consumed as the value.
      {{"prog", "-t", "-y"}, true, {"prog"}, -100, 0, -1, "-y"},
      // Names are case-sensitive; listing-only rows never match.
      {{"prog", "-X", "-l", "in", "out"}, true, {"prog", "-X", "-l", "in", "out"}, -100, 0, -1, "---"},
      {{"prog"}, true, {"prog"}, -100, 0, -1, "---"},
  };
  for (const ParseCase& c : cases) {
    std::string trace;
    for (const std::string& w : c.words) trace += "[" + w + "]";
    SCOPED_TRACE(trace);
    Values v;
    auto table = testTable(v);
    // storage keeps the strings alive for the char* argv. argv ends with a null entry like main's,
    // and argc counts the words without that null.
    std::vector<std::string> storage = c.words;
    std::vector<char*> argv;
    for (std::string& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(c.words.size());
    EXPECT_EQ(parseOptions(table.data(), &argc, argv.data()), c.ok);
    // After parsing, argc is the number of words that remain, packed at the front of argv.
    std::vector<std::string> left(argv.begin(), argv.begin() + argc);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.f, c.f);
    // EXPECT_EQ treats -0.0 and +0.0 as equal, so signbit is what checks the sign of a zero
    // result.
    EXPECT_EQ(std::signbit(v.f), std::signbit(c.f));
    EXPECT_STREQ(v.text, c.text);
  }
}

TEST(ArgTableTest, TextSyntaxTests) {
  struct Case {
    const char* text;
    bool integer;
    bool number;
  };
  // Empty text and lone signs pass both checks. An exponent needs digits on both sides of the e.
  // Whitespace, hex and repeated signs are rejected.
  const Case cases[] = {
      {"", true, true},        {"+", true, true},       {"-", true, true},
      {"12", true, true},      {"-12", true, true},     {"+0", true, true},
      {"1.5", false, true},    {".", false, true},      {".5", false, true},
      {"5.", false, true},     {"1e5", false, true},    {"1E+05", false, true},
      {"-.5e-3", false, true}, {"e5", false, false},    {".e5", false, false},
      {"1e", false, false},    {"1e+", false, false},   {"1.2.3", false, false},
      {"12a", false, false},   {"--1", false, false},   {" 1", false, false},
      {"1 ", false, false},    {"0x10", false, false},  {"1e5.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isIntegerText(c.text), c.integer);
    EXPECT_EQ(isNumberText(c.text), c.number);
  }
}

// Runs printOptionUsage into a memory stream.
std::string usageText(const char* program, const char* positional, const OptionRow* table) {
  char* data = nullptr;
  size_t size = 0;
  // open_memstream buffers output in memory. data and size are valid after fclose, and the caller
  // must free the buffer.
  FILE* out = open_memstream(&data, &size);
  printOptionUsage(out, program, positional, table);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

TEST(ArgTableTest, UsageListingAlignsTheColons) {
  int32_t i = 0;
  const OptionRow table[] = {
      {"-a", ArgKind::Integer, &i, 0, "integer"},
      {"-long", ArgKind::Floating, &i, 0, "floating"},
      {"-s", ArgKind::Text, &i, 4, "text\nsecond line"},
      {"-flag", ArgKind::Flag, &i, 0, nullptr},
      {"-li", ArgKind::IntegerListed, &i, 0, "listed int"},
      {"-lf", ArgKind::FloatingListed, &i, 0, "listed fp"},
      {"-ls", ArgKind::TextListed, &i, 0, "listed string"},
      {"-lg", ArgKind::FlagListed, &i, 0, "listed flag"},
      {nullptr, ArgKind::Flag, nullptr, 0, nullptr},
  };
  // Here the name field is as wide as the longest name plus 9 columns for " <string>": 5+9=14 in
  // this table and 13+9=22 in the small one. Listing-only kinds are printed, text after a newline
  // continues at column 0, and a null help text prints the padded field with no colon.
  EXPECT_EQ(usageText("prog", "<in> <out>", table),
            "Usage: prog [options] <in> <out>\n"
            "  -a <int>      : integer\n"
            "  -long <fp>    : floating\n"
            "  -s <string>   : text\n"
            "second line\n"
            "  -flag         \n"  // no usage text: only the padded field
            "  -li <int>     : listed int\n"
            "  -lf <fp>      : listed fp\n"
            "  -ls <string>  : listed string\n"
            "  -lg           : listed flag\n");
  // Without positional text.
  const OptionRow small[] = {
      {"-verylongname", ArgKind::Flag, &i, 0, "x"},
      {"-s", ArgKind::Text, &i, 4, "y"},
      {nullptr, ArgKind::Flag, nullptr, 0, nullptr},
  };
  EXPECT_EQ(usageText("p", nullptr, small),
            "Usage: p [options]\n"
            "  -verylongname         : x\n"
            "  -s <string>           : y\n");
}

TEST(ArgTableTest, UsageListingGoesToStandardError) {
  int32_t i = 0;
  const OptionRow table[] = {
      {"-a", ArgKind::Flag, &i, 0, "flag"},
      {nullptr, ArgKind::Flag, nullptr, 0, nullptr},
  };
  testing::internal::CaptureStderr();
  // The overload without a FILE writes to stderr. "-a" plus 9 columns gives an 11-wide field, so
  // the room for " <string>" is reserved even when the table has no text row.
  printOptionUsage("prog", "<f>", table);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Usage: prog [options] <f>\n  -a         : flag\n");
}

}  // namespace
