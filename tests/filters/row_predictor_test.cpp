/*
 * Checks PNG and TIFF row prediction as applied after Flate decoding, and a RowPredictor used
 * directly on a fixed byte source. Most tests zlib-compress hand-built rows, decode them through
 * the FlateDecode filter with predictor parameters, and compare the output with bytes worked out
 * by hand. Invalid or unknown parameters must pass the data through unchanged. The last test
 * builds a RowPredictor on RawBytes, restarts the owner before the predictor, and reads in 64-byte
 * pieces. That checks how much a huge declared row width makes it hold.
 */
#include "filters/row_predictor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdf/object/pdf_stream.h"

#include "filter_test_util.h"
#include "util/limits.h"

namespace {

using filtertest::Bytes;

// The owner a RowPredictor reads from: its raw output is a fixed byte string.
class RawBytes final : public PdfStream {
public:
  // Takes the bytes by value and moves them in, so the test's case data can be passed as is.
  explicit RawBytes(Bytes data) : data_(std::move(data)) {}
  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override { pos_ = 0; }
  // The decoded-byte calls report end of data at once; only nextRawByte hands out the stored
  // bytes.
  int nextByte() override { return -1; }
  int peekByte() override { return -1; }
  // Returns each byte as 0..255 through the uint8_t cast, so 0xFF is not confused with the -1 end
  // marker.
  int nextRawByte() override { return pos_ < data_.size() ? uint8_t(data_[pos_++]) : -1; }
  int64_t position() override { return int64_t(pos_); }
  void seek(int64_t, bool) override {}
  ByteSource* source() override { return nullptr; }
  // Returns itself, so the stored bytes also serve as the undecoded stream.
  PdfStream* undecoded() override { return this; }
  PdfDict* dictionary() override { return nullptr; }

private:
  Bytes data_;
  size_t pos_ = 0;
};

// Flate data with the given predictor parameters, decoded.
Bytes predicted(const Bytes& rows, std::initializer_list<std::pair<const char*, int32_t>> params) {
  return filtertest::decode("FlateDecode", filtertest::zlibCompress(rows, 6), filtertest::paramsDict(params));
}

// Casts each int to char, so values above 127 such as 200 or 0xFF keep their low eight bits.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(RowPredictorTest, PngTagsChooseTheMethodPerRow) {
  // Predictor 12 (Up) and Columns 4, but the rows carry tags 0..4.
  const Bytes rows = bytes({0, 10, 20, 30, 40,    // None
                            1, 1, 2, 3, 4,        // Sub
                            2, 1, 1, 1, 1,        // Up
                            3, 0, 0, 0, 0,        // Average
                            4, 1, 0, 0, 0,        // Paeth
                            9, 5, 6, 7, 8});      // unknown tag: unchanged
  // Worked rows: Sub 1,2,3,4 sums to 1,3,6,10. Up adds that row: 2,4,7,11. Average with zeros
  // gives floor((left+up)/2): (0+2)/2=1, (1+4)/2=2, (2+7)/2=4, (4+11)/2=7. Paeth's first byte
  // picks up 1, giving 1+1=2. Tag 9 leaves 5,6,7,8 as they are.
  const Bytes expected = bytes({10, 20, 30, 40,
                                1, 3, 6, 10,
                                2, 4, 7, 11,
                                1, 2, 4, 7,
                                2, 2, 4, 7,
                                5, 6, 7, 8});
  // Every PNG predictor from 10 to 15 gives the same result, because the tag byte of each row
  // chooses the method, not the number.
  for (int predictor : {10, 11, 12, 13, 14, 15}) {
    SCOPED_TRACE(predictor);
    EXPECT_EQ(predicted(rows, {{"Predictor", predictor}, {"Columns", 4}}), expected);
  }
}

TEST(RowPredictorTest, TiffHorizontalDifferencing) {
  struct Case {
    const char* name;
    int columns, colors, bits;
    Bytes rows, expected;
  } cases[] = {
      // 1 bit, differences 1,0,0,1 decode to 1,1,1,0 (the padding bits stay).
      {"1 bit", 4, 1, 1, bytes({0x95, 0x80}), bytes({0xE5, 0xF0})},
      {"8 bit rgb", 2, 3, 8, bytes({1, 2, 3, 10, 20, 30}), bytes({1, 2, 3, 11, 22, 33})},
      {"8 bit wraps", 3, 1, 8, bytes({200, 100, 1}), bytes({200, 44, 45})},
      {"4 bit", 3, 1, 4, bytes({0x1F, 0x20}), bytes({0x10, 0x20})},
      {"16 bit", 2, 1, 16, bytes({0x01, 0xFF, 0x00, 0x02}), bytes({0x01, 0xFF, 0x02, 0x01})},
      // 2 bits, 2 colors: samples 0,1 | 2,3 give 0,1 | 2,(1+3)&3.
      {"2 bit two colors", 2, 2, 2, bytes({0x1B}), bytes({0x18})},
  };
  // For example, in the 4-bit case the samples 1,F,2 decode to 1, (1+F)&F=0, 0+2=2, packed as 0x10
  // 0x20 with the padding nibble left at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(predicted(c.rows, {{"Predictor", 2}, {"Columns", c.columns}, {"Colors", c.colors},
                                 {"BitsPerComponent", c.bits}}),
              c.expected);
  }
}

// The second row has only the byte 9, so its output is padded to the full 4 columns with 2,3,4
// from the row before.
TEST(RowPredictorTest, ShortLastRowKeepsThePreviousRowsBytes) {
  const Bytes rows = bytes({0, 1, 2, 3, 4, 0, 9});
  EXPECT_EQ(predicted(rows, {{"Predictor", 10}, {"Columns", 4}}), bytes({1, 2, 3, 4, 9, 2, 3, 4}));
  // A tag with no data is no row.
  EXPECT_EQ(predicted(bytes({0, 1, 2, 0}), {{"Predictor", 10}, {"Columns", 2}}), bytes({1, 2}));
}

// Each bad set makes the predictor invalid, so the tag bytes 2 come out too; the last two cases
// exceed the row byte limit through Columns×Colors×bits.
TEST(RowPredictorTest, InvalidParametersPassTheDataUnpredicted) {
  const Bytes rows = bytes({2, 1, 1, 2, 1, 1});
  const std::vector<std::vector<std::pair<const char*, int32_t>>> bad = {
      {{"Predictor", 12}, {"Columns", 0}},
      {{"Predictor", 12}, {"Colors", -1}},
      {{"Predictor", 12}, {"BitsPerComponent", 0}},
      {{"Predictor", 12}, {"Columns", 1 << 20}, {"Colors", 1 << 10}, {"BitsPerComponent", 8}},
      {{"Predictor", 12}, {"Columns", limits::kMaxPredictorRowBytes}, {"Colors", 2}},
  };
  for (const auto& params : bad) {
    // Builds the dictionary by hand because the parameter sets are held in a vector, not an
    // initializer list.
    PdfObject dict = PdfObject::makeDict(nullptr);
    for (const auto& [k, v] : params) dict.getDict()->insert(k, PdfObject::makeInt(v));
    EXPECT_EQ(filtertest::decode("FlateDecode", filtertest::zlibCompress(rows, 6), dict), rows);
  }
}

// With 2 columns, the rows 5,6 | 7,8 | 9 come out unchanged, but the short last row is padded with
// 8 from the row before.
TEST(RowPredictorTest, OtherPredictorNumbersKeepRowsUnchanged) {
  const Bytes rows = bytes({5, 6, 7, 8, 9});
  for (int predictor : {0, 3, 9, -4}) {
    SCOPED_TRACE(predictor);
    // Whole rows: the short last row is completed from the one before.
    EXPECT_EQ(predicted(rows, {{"Predictor", predictor}, {"Columns", 2}}), bytes({5, 6, 7, 8, 9, 8}));
  }
}

TEST(RowPredictorTest, HugeRowsOverLittleDataHoldLittle) {
  // Columns 67,108,000 (just under the row bound) over a few bytes: the
  // rows hold and deliver only the bytes read, not the declared width.
  constexpr int32_t kColumns = 67108000;
  struct Case {
    const char* name;
    int predictor;
    Bytes raw, expected;
  } cases[] = {
      {"png Sub", 12, bytes({1, 5, 1, 1}), bytes({5, 6, 7})},
      {"png None", 10, bytes({0, 7, 8, 9}), bytes({7, 8, 9})},
      {"tiff", 2, bytes({3, 1, 1}), bytes({3, 4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBytes owner(c.raw);
    // One color of 8 bits, so each row declares 67,108,000 bytes.
    RowPredictor p(&owner, c.predictor, kColumns, 1, 8);
    ASSERT_TRUE(p.isValid());
    owner.restart();
    p.restart();
    Bytes out;
    uint8_t buf[64];
    for (int32_t n; (n = p.readSome(buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), size_t(n));
    EXPECT_EQ(out, c.expected);
    // The held bytes stay under 64 KiB, far below the declared row width, whichever predictor kind
    // is used.
    EXPECT_LT(p.heldBytes(), 64 * 1024);
  }
}

}  // namespace
