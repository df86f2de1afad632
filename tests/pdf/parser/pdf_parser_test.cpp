/*
 * Tests how PdfParser builds objects from lexer tokens: references from two integers and R, arrays
 * and dictionaries with their recovery from bad input, and the nesting limit. Stream data is
 * bounded by /Length, by a reference resolved through the resolver, or by a known endstream
 * position. Every string and stream of one object passes through its decrypter, and inline image
 * data is left unread for the caller. TestResolver serves objects from a map and may report where
 * a stream ends; parseAll reads up to 100 objects and joins their described forms with " | ".
 * XorStage and XorDecrypter make the object number and every decrypted value visible in the
 * output.
 */
#include "pdf/parser/pdf_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "filters/decode_stage.h"
#include "parser_test_util.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/object_decrypter.h"
#include "util/limits.h"

namespace {

using parsertest::describe;
using parsertest::memoryStream;

class TestResolver : public ObjectResolver {
public:
  PdfObject fetch(int32_t num, int32_t gen) override {
    auto it = objects.find({num, gen});
    return it == objects.end() ? PdfObject::makeNull() : it->second;
  }
  // The end is known only when knownEnd is at or after start, so the default -1 reports none for
  // any start of 0 or more.
  bool streamEnd(int64_t start, int64_t* end) const override {
    if (knownEnd < start) return false;
    *end = knownEnd;
    return true;
  }
  std::map<std::pair<int32_t, int32_t>, PdfObject> objects;
  int64_t knownEnd = -1;
};

// Parses every object of input; each described, separated by " | ".
std::string parseAll(const std::string& input, ObjectResolver* resolver = nullptr, bool allowStreams = true) {
  // The parser takes ownership of the lexer; with allowStreams false a stream keyword after a
  // dictionary comes back as a command.
  PdfParser parser(resolver, std::make_unique<PdfLexer>(memoryStream(input)), allowStreams);
  std::string out;
  for (int i = 0; i < 100; ++i) {
    PdfObject obj = parser.readObject();
    if (obj.isEOF()) break;
    if (!out.empty()) out += " | ";
    out += describe(obj);
  }
  return out;
}

// Two integers then R make one reference, top level or in an array, but "5 R" lacks the generation
// and stays an integer and a command. Duplicate keys are kept, non-name keys and a trailing key
// are dropped, unclosed containers close at end of input, and stray closers come back as commands.
TEST(PdfParserTest, ObjectTable) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"[1 2 R]", "array:[1 2 R]"},
      {"[1 2]", "array:[1 2]"},
      {"[1 2 3 R]", "array:[1 2 3 R]"},
      {"5 0 R 7", "ref:5 0 R | integer:7"},
      {"5 R", "integer:5 | cmd:R"},
      {"<</A 1 /A 2>>", "dictionary:<< /A 1 /A 2 >>"},
      {"<</A [/B (c) <</D null>>] /E true>>", "dictionary:<< /A [/B (c) << /D null >>] /E true >>"},
      {"<<1 /A 2 (x) /B 3>>", "dictionary:<< /A 2 /B 3 >>"},       // non-name keys are skipped
      {"<</A 1 /B", "dictionary:<< /A 1 >>"},                      // key at the end: dropped
      {"<</A ) /B 2>>", "dictionary:<< >> | name:/B | integer:2 | cmd:>>"},  // key before an Error
      {"[1 [2", "array:[1 [2]]"},
      {"<</A 1", "dictionary:<< /A 1 >>"},
      {"] >> ) BT", "cmd:] | cmd:>> | error:<error> | cmd:BT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parseAll(c.input), c.expected);
  }
}

TEST(PdfParserTest, ContainersAreBoundToTheResolver) {
  TestResolver resolver;
  resolver.objects[{3, 0}] = PdfObject::makeName("Found");
  PdfParser parser(&resolver, std::make_unique<PdfLexer>(memoryStream("<</K 3 0 R /L [3 0 R]>>")), false);
  PdfObject dict = parser.readObject();
  ASSERT_TRUE(dict.isDict());
  // Both the dictionary value and the array element resolve 3 0 R to /Found, so nested containers
  // use the parser's resolver too.
  EXPECT_TRUE(dict.getDict()->find("K").isName("Found"));
  EXPECT_TRUE(dict.getDict()->find("L").getArray()->at(0).isName("Found"));
}

TEST(PdfParserTest, NestingDepthGuard) {
  auto nested = [](int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s + " 42";
  };
  // nested wraps 1 in depth openers and closers, then appends 42 to show that parsing goes on
  // afterwards.
  const int limit = limits::kMaxObjectNesting;
  // At the limit everything is read; one level more is skipped as a whole,
  // and parsing goes on after it.
  std::string atLimit = parseAll(nested(limit, "[", "]"));
  EXPECT_EQ(atLimit.find("<error>"), std::string::npos);
  // The last 14 characters, "] | integer:42", show the closing bracket and the object after it.
  EXPECT_EQ(atLimit.substr(atLimit.size() - 14), "] | integer:42");
  std::string beyond = parseAll(nested(limit + 1, "[", "]"));
  // One level too many turns the innermost container into an error inside the brackets.
  EXPECT_NE(beyond.find("[<error>]"), std::string::npos);
  EXPECT_EQ(beyond.substr(beyond.size() - 14), "] | integer:42");
  // Even 100000 nested dictionaries, or 100000 arrays never closed, still come back starting with
  // a container.
  EXPECT_EQ(parseAll(nested(100000, "<</K ", ">>")).substr(0, 8), "dictiona");
  EXPECT_EQ(parseAll(nested(100000, "[", "")).substr(0, 5), "array");  // never closed
}

TEST(PdfParserTest, StreamWithCorrectLength) {
  // The \r\n after the stream keyword is not data; /Length 5 covers HELLO exactly, and parsing
  // resumes with 9 after endstream.
  const std::string file = "<</Length 5>>stream\r\nHELLO\nendstream 9";
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(memoryStream(file)), true);
  PdfObject obj = parser.readObject();
  ASSERT_TRUE(obj.isStream());
  PdfStream* s = obj.getStream();
  EXPECT_EQ(s->dictionary()->find("Length").getInt(), 5);
  uint8_t buf[64];
  s->restart();
  EXPECT_EQ(s->readBytes(buf, 64), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "HELLO");
  EXPECT_EQ(describe(parser.readObject()), "integer:9");
}

std::string streamData(const PdfObject& obj) {
  if (!obj.isStream()) return "<not a stream: " + describe(obj) + ">";
  PdfStream* s = obj.getStream();
  s->restart();
  std::string out;
  // restart first so the whole decoded data is read; nextByte turns negative at the end.
  for (int c; (c = s->nextByte()) >= 0;) out.push_back(static_cast<char>(c));
  return out;
}

TEST(PdfParserTest, StreamLengthRepair) {
  // tail is longer than the 500000 bytes a too-short Length runs on, so the cut is seen.
  const std::string tail(600000, '.');
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"too short, runs on 500000 bytes", "<</Length 2>>stream\nAB" + tail, "AB" + tail.substr(0, 500000)},
      {"too long, cut at the end of the data", "<</Length 50>>stream\nABC", "ABC"},
      {"filters applied", "<</Length 3 /Filter /AHx>>stream\n414>\nendstream", "A@"},
  };
  // In the filter case the dictionary's /Filter is applied: "414>" decodes as hex to A and then @,
  // the odd final 4 counting as 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfParser parser(nullptr, std::make_unique<PdfLexer>(memoryStream(c.file)), true);
    EXPECT_EQ(streamData(parser.readObject()), c.expected);
  }
}

TEST(PdfParserTest, StreamLengthFromTheResolver) {
  TestResolver resolver;
  resolver.objects[{8, 0}] = PdfObject::makeInt(4);
  const std::string file = "<</Length 8 0 R>>stream\nDATA\nendstream";
  {
    PdfParser parser(&resolver, std::make_unique<PdfLexer>(memoryStream(file)), true);
    // /Length 8 0 R resolves to 4, so exactly DATA is read.
    EXPECT_EQ(streamData(parser.readObject()), "DATA");
  }
  // A known "endstream" position wins over Length.
  resolver.knownEnd = 29;
  PdfParser parser(&resolver, std::make_unique<PdfLexer>(memoryStream(file)), true);
  EXPECT_EQ(streamData(parser.readObject()), "DATA\n");
}

TEST(PdfParserTest, StreamWithoutUsableLengthIsAnError) {
  for (const char* file : {"<</Length /X>>stream\nabc\nendstream", "<<>>stream\nabc\nendstream",
                           "<</Length 9 0 R>>stream\nabc\nendstream"}) {
    SCOPED_TRACE(file);
    PdfParser parser(nullptr, std::make_unique<PdfLexer>(memoryStream(file)), true);
    // A name, a missing /Length, or a reference with no resolver to fetch it gives an Error
    // object.
    EXPECT_TRUE(parser.readObject().isError());
  }
  // Streams not allowed: the dictionary, then the keyword.
  EXPECT_EQ(parseAll("<</Length 1>>stream\nx\nendstream", nullptr, false),
            "dictionary:<< /Length 1 >> | cmd:stream | cmd:x | cmd:endstream");
}

// Exclusive-or with the object number: enough to see which object the
// parser named and that every string and stream went through it.
class XorStage : public DecodeStage {
public:
  // key is applied to every byte, read or peeked alike; negative end values pass unchanged.
  XorStage(std::unique_ptr<PdfStream> inner, uint8_t key) : DecodeStage(std::move(inner)), key_(key) {}
  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override { inner_->restart(); }
  int nextByte() override {
    int c = inner_->nextByte();
    return c < 0 ? c : c ^ key_;
  }
  int peekByte() override {
    int c = inner_->peekByte();
    return c < 0 ? c : c ^ key_;
  }

private:
  uint8_t key_;
};

class XorDecrypter : public ObjectDecrypter {
public:
  std::unique_ptr<PdfStream> decryptingStage(std::unique_ptr<PdfStream> encrypted, int32_t objNum,
                                             int32_t objGen) const override {
    ++calls;
    // The key is objNum + objGen cut to 8 bits; calls counts each string and stream handed over.
    return std::make_unique<XorStage>(std::move(encrypted), static_cast<uint8_t>(objNum + objGen));
  }
  // mutable because decryptingStage is const.
  mutable int calls = 0;
};

TEST(PdfParserTest, DecryptsStringsAndStreamsOfTheObject) {
  // 0x20 ^ 'a' = 'A': object 30, generation 2.
  const std::string file = "<</S (abc) /A [(d) <65>] /Length 2 /N /name>>stream\nxy\nendstream";
  XorDecrypter decrypter;
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(memoryStream(file)), true);
  PdfObject obj = parser.readObject(&decrypter, 30, 2);
  ASSERT_TRUE(obj.isStream());
  PdfDict* dict = obj.getStream()->dictionary();
  EXPECT_EQ(dict->find("S").getString().view(), "ABC");
  EXPECT_EQ(describe(dict->find("A")), "array:[(D) (E)]");
  EXPECT_TRUE(dict->find("N").isName("name"));
  EXPECT_EQ(streamData(obj), "XY");
  // Four calls: the string S, both strings in A (the hex one too) and the stream data; the name
  // /name is not decrypted.
  EXPECT_EQ(decrypter.calls, 4);
}

TEST(PdfParserTest, InlineImageDataIsLeftForTheCaller) {
  // The bytes after "ID " would be tokens if the parser read ahead.
  const std::string content = "BI /W 2 /H 1 ID (\xFF]EI Q";
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(memoryStream(content)), false);
  std::vector<std::string> seen;
  for (;;) {
    PdfObject obj = parser.readObject();
    if (obj.isEOF()) break;
    seen.push_back(describe(obj));
    if (obj.isCommand("ID")) {
      PdfStream* data = parser.lexer()->currentStream();
      ASSERT_NE(data, nullptr);
      std::string image;
      // Exactly three bytes are taken from the lexer's current stream right after ID; the next
      // readObject then finds EI.
      for (int i = 0; i < 3; ++i) image.push_back(static_cast<char>(data->nextByte()));
      EXPECT_EQ(image, "(\xFF]");
    }
  }
  std::vector<std::string> expected = {"cmd:BI", "name:/W", "integer:2", "name:/H", "integer:1",
                                       "cmd:ID", "cmd:EI", "cmd:Q"};
  // The image bytes never appear as tokens: ID is followed directly by EI and Q.
  EXPECT_EQ(seen, expected);
}

}  // namespace
