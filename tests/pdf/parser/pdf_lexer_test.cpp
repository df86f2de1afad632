/*
 * Runs PdfLexer over literal bytes and compares its tokens, each in the kind:printed form and
 * joined with spaces, with the expected text. The table covers numbers and their 32-bit limits,
 * literal and hex strings, names with # escapes, delimiters, keywords and comments. Further tests
 * cut long names and keywords, read tokens across the parts of a content array, skip parts that
 * are not streams, and check skipLine, position and the byte class predicates.
 */
#include "pdf/parser/pdf_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_util.h"
#include "pdf/object/pdf_array.h"

namespace {

using parsertest::describe;
using parsertest::memoryStream;

std::string tokens(PdfLexer& lexer) {
  std::string out;
  // 1000 tokens at most, so a lexer that never reaches end of input still ends the test.
  for (int i = 0; i < 1000; ++i) {
    PdfObject t = lexer.nextToken();
    if (t.isEOF()) break;
    if (!out.empty()) out += " ";
    out += describe(t);
  }
  return out;
}

std::string tokens(const std::string& input) {
  PdfLexer lexer(memoryStream(input));
  return tokens(lexer);
}

TEST(PdfLexerTest, TokenTable) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      // numbers
      {"12 -7 +3", "integer:12 integer:-7 cmd:+3"},
      {"1.5 -.5 . - 4.-5", "real:1.5 real:-0.5 real:0 integer:0 real:4.5"},
      {"--5", "integer:0 integer:-5"},
      {"1.2.3", "real:1.2 real:0.3"},
      {"1-2", "integer:1 integer:-2"},
      // beyond 32 bits: the unsigned 32-bit range wraps, larger values are Reals
      {"2147483647 2147483648 4294967292 -4294967295",
       "integer:2147483647 integer:-2147483648 integer:-4 integer:1"},
      {"4294967296 -99999999999", "real:4.29497e+09 real:-1e+11"},
      {"3000000000.5", "real:3e+09"},
      // literal strings
      {"(a(b)c)", "string:(a(b)c)"},
      {"(ab\\", "string:(ab)"},
      {"(x\\n\\r\\t\\b\\f\\(\\)\\\\\\q)", "string:(x\n\r\t\b\f()\\q)"},
      {"(\\101\\0619\\7777)", "string:(A19\xFF" "7)"},
      {"(a\\\nb\\\r\nc\\\rd)", "string:(abcd)"},
      {"(unterminated", "string:(unterminated)"},
      // hex strings
      {"<41 4>", "string:(A@)"},
      {"<4G>", "string:(@)"},
      {"<414", "string:(A@)"},
      // names
      {"/A#42", "name:/AB"},
      {"/A#x", "name:/A#x"},
      {"/A#5 x", "name:/APx"},
      {"/ /A/B", "name:/ name:/A name:/B"},
      // delimiters, commands, errors
      {"[<<>>]", "cmd:[ cmd:<< cmd:>> cmd:]"},
      {") { } > x", "error:<error> error:<error> error:<error> error:<error> cmd:x"},
      {"true false null truex", "boolean:true boolean:false null:null cmd:truex"},
      {"% comment\r\nBT%x\nET", "cmd:BT cmd:ET"},
      {"% only a comment", ""},
      {std::string("\x00\t\f BT", 6), "cmd:BT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(tokens(c.input), c.expected);
  }
}

TEST(PdfLexerTest, LongNamesAndKeywordsAreCut) {
  const std::string long200(200, 'n');
  // Bytes 1..127 form the token, byte 128 is dropped, the rest follows.
  EXPECT_EQ(tokens("/" + long200), "name:/" + long200.substr(0, 127) + " cmd:" + long200.substr(128));
  EXPECT_EQ(tokens(long200), "cmd:" + long200.substr(0, 127) + " cmd:" + long200.substr(128));
  const std::string longString(1000, 's');
  // Literal strings are not cut: all 1000 bytes come back.
  EXPECT_EQ(tokens("(" + longString + ")"), "string:(" + longString + ")");
}

PdfObject streamArray(std::initializer_list<const char*> parts) {
  PdfObject array = PdfObject::makeArray(nullptr);
  for (const char* p : parts) array.getArray()->append(PdfObject::makeStream(memoryStream(p)));
  return array;
}

TEST(PdfLexerTest, ReadsAcrossContentParts) {
  struct Case {
    std::vector<const char*> parts;
    std::string expected;
  } cases[] = {
      {{"0 0 m 1 1 l c", "m"}, "integer:0 integer:0 cmd:m integer:1 integer:1 cmd:l cmd:c cmd:m"},
      {{"12", "34"}, "integer:12 integer:34"},
      {{"(ab", "c)"}, "string:(abc)"},
      {{"<41", "42>"}, "string:(AB)"},
      {{"", "BT", "", "ET"}, "cmd:BT cmd:ET"},
  };
  // A string or hex string split between parts reads as one token, while "12" and "34" stay two
  // integers, and empty parts are passed over.
  for (const Case& c : cases) {
    PdfObject array = PdfObject::makeArray(nullptr);
    for (const char* p : c.parts) array.getArray()->append(PdfObject::makeStream(memoryStream(p)));
    PdfLexer lexer(array);
    EXPECT_EQ(tokens(lexer), c.expected);
    // Once every part is read the lexer has no current stream and reports position -1.
    EXPECT_EQ(lexer.position(), -1);
    EXPECT_EQ(lexer.currentStream(), nullptr);
  }
}

TEST(PdfLexerTest, NonStreamPartsAndObjectsReadAsEmpty) {
  PdfObject array = streamArray({"q"});
  array.getArray()->append(PdfObject::makeInt(5));
  array.getArray()->append(PdfObject::makeStream(memoryStream("Q")));
  PdfLexer mixed(array);
  // The integer between the two streams adds no token.
  EXPECT_EQ(tokens(mixed), "cmd:q cmd:Q");
  PdfLexer fromInt(PdfObject::makeInt(3));
  // A lexer over a lone integer yields end of input at once.
  EXPECT_TRUE(fromInt.nextToken().isEOF());
}

TEST(PdfLexerTest, SkipLineAndPosition) {
  PdfLexer lexer(memoryStream("abc def\r\nghi\rjkl"));
  EXPECT_EQ(describe(lexer.nextToken()), "cmd:abc");
  lexer.skipLine();
  // skipLine passes the rest of "abc def\r\n", so the next byte, g, is at offset 9; the second
  // skipLine ends at the lone \r, leaving jkl.
  EXPECT_EQ(lexer.position(), 9);
  lexer.skipLine();
  EXPECT_EQ(describe(lexer.nextToken()), "cmd:jkl");
  // Values outside 0..255, such as 256 and -1, are not whitespace, while byte 0 is.
  EXPECT_FALSE(isPdfWhitespace(256));
  EXPECT_FALSE(isPdfWhitespace(-1));
  EXPECT_TRUE(isPdfWhitespace(0));
  EXPECT_TRUE(isPdfDelimiter('{'));
}

}  // namespace
