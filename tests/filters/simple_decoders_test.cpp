#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_test_util.h"
#include "filters/decode_stage.h"
#include "filters/filter_chain.h"
#include "filters/hex_decoder.h"
#include "filters/sample_reader.h"
#include "util/limits.h"

namespace {

using filtertest::Bytes;
using filtertest::decode;

struct DecodeCase {
  const char* filter;
  Bytes input;
  Bytes expected;
};

TEST(SimpleDecodersTest, DecodeTable) {
  const DecodeCase cases[] = {
      // ASCIIHex
      {"ASCIIHexDecode", "414>", Bytes("\x41\x40")},
      {"AHx", "41", Bytes("\x41\x00", 2)},  // no ">": one final 0 byte
      {"AHx", " 4 1\x0B\n42>rest", "AB"},
      {"AHx", "4G>", Bytes("\x40")},        // a non-digit counts as 0
      {"AHx", "G4>", Bytes("\x04")},
      {"AHx", ">", ""},
      // ASCII85
      {"ASCII85Decode", "z~>", Bytes(4, '\0')},
      {"A85", "87cURD]i,\"Ebo7~>", "Hello World"},
      {"A85", "87cUR D]i,\n\"Ebo7", "Hello World"},  // whitespace, no end marker
      {"A85", "87cURD]i,\"Ebo80~>", "Hello World!"},
      {"A85", "87~>", "H"},                           // a final group of 2 gives 1 byte
      {"A85", "8~>", ""},
      {"A85", "~>", ""},
      // RunLength
      {"RunLengthDecode", "\xFE\x41\x80", "AAA"},
      {"RL", "\x02xyz\xFD-\x80", "xyz----"},
      {"RL", "\x03xy", "xy\xFF\xFF"},  // missing bytes read as 0xFF
      {"RL", "\xFE", "\xFF\xFF\xFF"},
      {"RL", "\x80xyz", ""},
      // Unknown names (comparison is exact) give nothing.
      {"FlateDecodeX", "abc", ""},
      {"asciihexdecode", "41>", ""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.input);
    EXPECT_EQ(decode(c.filter, c.input), c.expected);
  }
}

TEST(SimpleDecodersTest, DecoderKinds) {
  struct {
    const char* name;
    DecoderKind kind;
  } cases[] = {{"AHx", DecoderKind::AsciiHex}, {"A85", DecoderKind::Ascii85}, {"LZW", DecoderKind::Lzw},
               {"RL", DecoderKind::RunLength}, {"Fl", DecoderKind::Flate},     {"Nope", DecoderKind::Other},
               {"JBIG2Decode", DecoderKind::Jbig2}, {"CCF", DecoderKind::CcittFax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = makeDecoder(c.name, filtertest::memoryStream(""), PdfObject::makeNull());
    EXPECT_EQ(s->kind(), c.kind);
    EXPECT_NE(s->nextInChain(), nullptr);
  }
}

PdfObject streamDict(PdfObject filter, PdfObject params, const char* filterKey = "Filter",
                     const char* paramsKey = "DecodeParms") {
  PdfObject d = PdfObject::makeDict(nullptr);
  d.getDict()->insert(filterKey, std::move(filter));
  if (!params.isNull()) d.getDict()->insert(paramsKey, std::move(params));
  return d;
}

PdfObject nameArray(const std::vector<const char*>& names) {
  PdfObject a = PdfObject::makeArray(nullptr);
  for (const char* n : names) a.getArray()->append(PdfObject::makeName(n));
  return a;
}

Bytes decodeChain(const PdfObject& dict, const Bytes& data) {
  auto s = buildFilterChain(filtertest::memoryStream(data), dict.getDict());
  return filtertest::readInChunks(s.get());
}

TEST(FilterChainTest, StacksFiltersInOrder) {
  // RunLength data, hex-encoded: the hex decoder runs first.
  const Bytes hexOfRunLength = "FE41 80>";
  EXPECT_EQ(decodeChain(streamDict(nameArray({"AHx", "RL"}), PdfObject::makeNull()), hexOfRunLength), "AAA");
  EXPECT_EQ(decodeChain(streamDict(nameArray({"AHx", "RL"}), PdfObject::makeNull(), "F"), hexOfRunLength), "AAA");
  EXPECT_EQ(decodeChain(streamDict(PdfObject::makeName("AHx"), PdfObject::makeNull()), "41>"), "A");
  // No filter, or a filter of another kind: the data as stored.
  EXPECT_EQ(decodeChain(streamDict(PdfObject::makeInt(3), PdfObject::makeNull()), "41>"), "41>");
  PdfObject empty = PdfObject::makeDict(nullptr);
  EXPECT_EQ(decodeChain(empty, "41>"), "41>");
}

TEST(FilterChainTest, UnknownOrNonNameElementEmptiesTheChain) {
  // None of the data gets through the unknown filter. A hex decoder stacked
  // on top sees only the end of the data, which it reads as one 0 byte.
  const Bytes hexOfZlib = filtertest::Bytes("789C4B4C4A0600024D0127>");
  EXPECT_EQ(decodeChain(streamDict(nameArray({"AHx", "Fl"}), PdfObject::makeNull()), hexOfZlib), "abc");
  EXPECT_EQ(decodeChain(streamDict(nameArray({"AHx", "Foo", "Fl"}), PdfObject::makeNull()), hexOfZlib), "");
  EXPECT_EQ(decodeChain(streamDict(nameArray({"AHx", "Foo", "AHx"}), PdfObject::makeNull()), hexOfZlib),
            Bytes(1, '\0'));
  PdfObject mixed = nameArray({"AHx"});
  mixed.getArray()->append(PdfObject::makeInt(1));
  EXPECT_EQ(decodeChain(streamDict(mixed, PdfObject::makeNull()), "41>"), "");
}

TEST(FilterChainTest, ChainLengthIsBounded) {
  // Data deflated once per stage decodes through a chain at the bound.
  Bytes data = "abc";
  std::vector<const char*> names;
  for (int32_t i = 0; i < limits::kMaxFilterChainLength; ++i) {
    data = filtertest::zlibCompress(data, 6);
    names.push_back("Fl");
  }
  EXPECT_EQ(decodeChain(streamDict(nameArray(names), PdfObject::makeNull()), data), "abc");
  // One more name and the array decodes to nothing, like an unknown filter;
  // 400,000 names neither build 400,000 stages nor overflow the stack.
  names.push_back("Fl");
  EXPECT_EQ(decodeChain(streamDict(nameArray(names), PdfObject::makeNull()), data), "");
  std::vector<const char*> many(400000, "AHx");
  EXPECT_EQ(decodeChain(streamDict(nameArray(many), PdfObject::makeNull()), "41>"), "");
}

TEST(FilterChainTest, LongChainsRestartAndDeleteWithoutRecursion) {
  // Built by hand past the bound: restarting and deleting walk the chain in
  // a loop, so a chain far deeper than the stack allows still works.
  std::unique_ptr<PdfStream> chain = filtertest::memoryStream("41>");
  for (int i = 0; i < 1000000; ++i) chain = std::make_unique<HexDecoder>(std::move(chain));
  chain->restart();
  chain.reset();
  // A short chain restarts from its bottom: both passes read the same.
  std::unique_ptr<PdfStream> two = std::make_unique<HexDecoder>(
      std::make_unique<HexDecoder>(filtertest::memoryStream("34313E>")));
  EXPECT_EQ(filtertest::readInChunks(two.get()), "A");
  EXPECT_EQ(filtertest::readInChunks(two.get()), "A");
}

TEST(FilterChainTest, ParametersApplyPerElementOrByAbbreviation) {
  // Flate data of two 2-byte rows with PNG Up prediction.
  const Bytes rows = filtertest::pngEncode("abcd", 2, 1, {2});
  const Bytes flate = filtertest::zlibCompress(rows, 6);
  PdfObject params = filtertest::paramsDict({{"Predictor", 12}, {"Columns", 2}});

  EXPECT_EQ(decodeChain(streamDict(PdfObject::makeName("Fl"), params, "F", "DP"), flate), "abcd");
  PdfObject paramArray = PdfObject::makeArray(nullptr);
  paramArray.getArray()->append(params);
  EXPECT_EQ(decodeChain(streamDict(nameArray({"FlateDecode"}), paramArray), flate), "abcd");
  // A single dictionary is not applied to an array of filters.
  EXPECT_EQ(decodeChain(streamDict(nameArray({"FlateDecode"}), params), flate), rows);
  // Parameters of the wrong kind take their defaults.
  PdfObject badParams = PdfObject::makeDict(nullptr);
  badParams.getDict()->insert("Predictor", PdfObject::makeName("Up"));
  EXPECT_EQ(decodeChain(streamDict(PdfObject::makeName("Fl"), badParams), flate), rows);
}

TEST(SampleReaderTest, UnpacksEachDepth) {
  struct Case {
    int32_t width, components, bits;
    Bytes input;
    std::vector<uint8_t> firstRow;
  } cases[] = {
      {3, 1, 1, "\xA0\xFF", {1, 0, 1}},
      {2, 2, 2, "\x1B", {0, 1, 2, 3}},
      {3, 1, 4, "\x12\x30", {1, 2, 3}},
      {2, 1, 8, "\x05\xFA", {5, 250}},
      {2, 1, 16, "\x12\x34\xAB\xCD", {0x12, 0xAB}},
      {3, 1, 3, "\x29\x40", {1, 2, 2}},            // 001 010 01|0
      {2, 1, 12, "\xAB\xCD\xEF", {0xAB, 0xDE}},    // top 8 bits of 0xABC and 0xDEF
      {4, 1, 8, "\x01", {1, 0xFF, 0xFF, 0xFF}},   // missing input reads as 0xFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    auto s = filtertest::memoryStream(c.input);
    SampleReader r(s.get(), c.width, c.components, c.bits);
    ASSERT_TRUE(r.isValid());
    r.restart();
    const uint8_t* row = r.readRow();
    EXPECT_EQ(std::vector<uint8_t>(row, row + c.firstRow.size()), c.firstRow);
  }
}

TEST(SampleReaderTest, RowsStartOnByteBoundaries) {
  // Width 3, 1 bit: one input byte per row, its first three bits.
  auto s = filtertest::memoryStream("\xE0\x40");
  SampleReader r(s.get(), 3, 1, 1);
  r.restart();
  const uint8_t* row = r.readRow();
  EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{1, 1, 1}));
  row = r.readRow();
  EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{0, 1, 0}));
}

TEST(SampleReaderTest, RejectsUnusableParameters) {
  auto s = filtertest::memoryStream("");
  struct {
    int32_t w, c, b;
  } cases[] = {{0, 1, 8}, {1, 0, 8}, {1, 1, 0}, {1, 1, 17}, {0x40000000, 4, 8}, {-5, 1, 1}};
  for (const auto& c : cases) {
    SampleReader r(s.get(), c.w, c.c, c.b);
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(r.readRow(), nullptr);
  }
}

}  // namespace
