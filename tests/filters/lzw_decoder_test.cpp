#include "filters/lzw_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"

namespace {

using filtertest::Bytes;
using filtertest::MsbBitWriter;

Bytes lzwDecode(const Bytes& data, int earlyChange) {
  return filtertest::decode("LZWDecode", data, filtertest::paramsDict({{"EarlyChange", earlyChange}}));
}

TEST(LzwDecoderTest, RoundTripsBothEarlyChangeValues) {
  // Long enough to pass every code width and to fill and clear the table.
  const Bytes inputs[] = {"", "A", "ABABABABABABAB", filtertest::sampleData(100000, 7), Bytes(50000, 'z')};
  for (int early : {0, 1}) {
    for (const Bytes& in : inputs) {
      SCOPED_TRACE(::testing::Message() << "early " << early << " size " << in.size());
      EXPECT_EQ(lzwDecode(filtertest::lzwEncode(in, early), early), in);
    }
  }
}

TEST(LzwDecoderTest, EarlyChangeZeroWidensOneCodeLater) {
  // 253 codes after the first fill the table up to code 510. With the
  // default the 254th code is read with 10 bits; with EarlyChange 0 it is
  // still 9 bits wide.
  auto encode = [](int widthOfB) {
    MsbBitWriter w;
    w.put(256, 9);
    for (int i = 0; i < 254; ++i) w.put('a', 9);
    w.put('b', widthOfB);
    w.put(257, 10);
    return w.finish();
  };
  const Bytes expected = Bytes(254, 'a') + "b";
  EXPECT_EQ(lzwDecode(encode(10), 1), expected);
  EXPECT_EQ(lzwDecode(encode(9), 0), expected);
  EXPECT_NE(lzwDecode(encode(9), 1), expected);
  EXPECT_NE(lzwDecode(encode(10), 0), expected);
}

TEST(LzwDecoderTest, MalformedCodes) {
  struct Case {
    const char* name;
    std::vector<int> codes;  // 9-bit codes
    Bytes expected;
  } cases[] = {
      {"code beyond next free code ends the data", {'x', 300, 'y'}, "x"},
      {"code equal to next free code", {'a', 258}, "aaa"},
      {"clear inside the data", {'a', 256, 'b', 257}, "ab"},
      {"no end code", {'h', 'i'}, "hi"},
      {"end code first", {257, 'a'}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsbBitWriter w;
    for (int code : c.codes) w.put(static_cast<uint32_t>(code), 9);
    EXPECT_EQ(lzwDecode(w.finish(), 1), c.expected);
  }
}

TEST(LzwDecoderTest, UnusualEarlyChangeStillEnds) {
  // A width that never grows: codes stay 9 bits, the table fills and clears.
  const Bytes data = filtertest::sampleData(30000, 8);
  for (int early : {-5, 7, 2147483647}) {
    SCOPED_TRACE(early);
    Bytes out = lzwDecode(filtertest::lzwEncode(data, 1), early);
    EXPECT_LE(out.size(), 30000u * 4096u);
  }
}

TEST(LzwDecoderTest, PredictedRowsAndRestart) {
  const Bytes data = filtertest::sampleData(9000, 9);
  const Bytes encoded = filtertest::pngEncode(data, 30, 3, {0, 1, 2, 3, 4});
  PdfObject params = filtertest::paramsDict({{"Predictor", 10}, {"Columns", 10}, {"Colors", 3}});
  auto s = makeDecoder("LZW", filtertest::memoryStream(filtertest::lzwEncode(encoded, 1)), params);
  EXPECT_EQ(filtertest::readInChunks(s.get()), data);
  EXPECT_EQ(filtertest::readByBytes(s.get()), data);
}

}  // namespace
