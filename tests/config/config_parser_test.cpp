/*
 * Table-driven tests fix how ConfigParser splits a configuration line into tokens and how it reads
 * integers and decimal numbers. Each case runs under SCOPED_TRACE so a failure names its input
 * text. The tokenize cases cover every whitespace kind, both quote styles, an unterminated quote
 * that runs to the end of the line, empty quoted tokens, a quote that closes mid-word and splits
 * the token, and a quote that opens mid-word and stays literal. The number cases fix the grammar:
 * only a leading minus, plain decimal digits, and refusal of anything that overflows.
 */
#include "config/config_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(ConfigParserTest, Tokenize) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t\r\n", {}},
      {"fontDir /usr/share/fonts\n", {"fontDir", "/usr/share/fonts"}},
      {"a\tb\fc\vd  e\r\n", {"a", "b", "c", "d", "e"}},
      {"displayFontTT \"Times New Roman\" '/x y/t.ttf'", {"displayFontTT", "Times New Roman", "/x y/t.ttf"}},
      {"k \"it's\" 'say \"hi\"'", {"k", "it's", "say \"hi\""}},
      {"k \"unterminated to the end\n", {"k", "unterminated to the end"}},
      {"k \"\" ''", {"k", "", ""}},
      {"k \"ab\"cd", {"k", "ab", "cd"}},
      {"k ab\"cd\"", {"k", "ab\"cd\""}},
      {"# comment", {"#", "comment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ByteString> tokens = ConfigParser::tokenize(c.line);
    // The sizes are checked with ASSERT first so that a mismatch stops before tokens[i] could be
    // indexed past either vector's end.
    ASSERT_EQ(tokens.size(), c.tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].view(), c.tokens[i]);
  }
}

TEST(ConfigParserTest, ParseInteger) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // 2147483647 is accepted and 2147483648 is refused, so the value must fit a 32-bit int. A "+"
  // sign, a trailing letter or a fraction makes the whole text invalid rather than giving back its
  // leading digits.
  const Case cases[] = {
      {"12", 12},          {"-3", -3},           {"0", 0},
      {"007", 7},          {"2147483647", 2147483647},
      {"12a", std::nullopt}, {"", std::nullopt},  {"-", std::nullopt},
      {"+4", std::nullopt}, {"1.0", std::nullopt}, {"--1", std::nullopt},
      {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConfigParser::parseInteger(c.text), c.value);
  }
}

TEST(ConfigParserTest, ParseNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Unlike parseInteger, a second dot ends the number: "1.5.2" gives 1.5 and "..5" gives 0.0. A
  // comma, an exponent, a plus sign, hex digits or a word are still refused outright.
  const Case cases[] = {
      {"1.5", 1.5},         {"-0.25", -0.25},     {"3", 3.0},
      {".5", 0.5},          {"2.", 2.0},          {"1.5.2", 1.5},
      {"..5", 0.0},         {"", std::nullopt},   {".", std::nullopt},
      {"-", std::nullopt},  {"1e5", std::nullopt}, {"+1", std::nullopt},
      {"1,5", std::nullopt}, {"0x10", std::nullopt}, {"nan", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConfigParser::parseNumber(c.text), c.value);
  }
  // More digits than a double can hold are refused, not turned into inf.
  EXPECT_EQ(ConfigParser::parseNumber(std::string(400, '9')), std::nullopt);
}
