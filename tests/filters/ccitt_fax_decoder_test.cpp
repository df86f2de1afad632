// CcittFaxDecoder: round trips against libtiff's Group 3 (1D, 2D, with and
// without fill bits), Group 4 and modified Huffman encoders, and hand-made
// streams for damaged rows, end-of-block handling and the bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_test_util.h"
#include "filters/ccitt_fax_decoder.h"
#include "filters/inline_source.h"
#include "libtiff_fax.h"
#include "util/limits.h"

namespace {

using filtertest::Bytes;
using faxtest::Coding;
using faxtest::Encoding;
using faxtest::Image;

// Each field maps to one decode parameter written by paramsOf. K below 0 selects Group 4, K of 0
// selects one-dimensional Group 3, and K above 0 selects Group 3 with two-dimensional rows.
struct FaxParams {
  int32_t k = 0;
  bool endOfLine = false;
  bool byteAlign = false;
  int32_t columns = 1728;
  int32_t rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
};

// Every field is written, defaults included, so these tests never depend on the decoder's own
// defaults. FactoryAndDefaults covers null parameters separately.
PdfObject paramsOf(const FaxParams& p) {
  PdfObject d = PdfObject::makeDict(nullptr);
  PdfDict* dict = d.getDict();
  dict->insert("K", PdfObject::makeInt(p.k));
  dict->insert("EndOfLine", PdfObject::makeBool(p.endOfLine));
  dict->insert("EncodedByteAlign", PdfObject::makeBool(p.byteAlign));
  dict->insert("Columns", PdfObject::makeInt(p.columns));
  dict->insert("Rows", PdfObject::makeInt(p.rows));
  dict->insert("EndOfBlock", PdfObject::makeBool(p.endOfBlock));
  dict->insert("BlackIs1", PdfObject::makeBool(p.blackIs1));
  return d;
}

// Decodes through the factory by byte and in chunks (both must agree).
Bytes decodeFax(const Bytes& data, const FaxParams& p) {
  // filtertest::decode reads the whole output twice, through nextByte and through chunked
  // readSome, and fails if the two differ. Every fax case therefore checks both read paths.
  return filtertest::decode("CCITTFaxDecode", data, paramsOf(p));
}

// MSB-first bit strings ("0001 1") to bytes, zero-padded.
Bytes bits(const std::string& s) {
  // Any character other than '0' or '1' is skipped, so the spaces in the case strings only group
  // codes. finish pads the last byte with zero bits on the right, so "1" becomes 0x80.
  filtertest::MsbBitWriter w;
  for (char c : s)
    if (c == '0' || c == '1') w.put(c == '1' ? 1 : 0, 1);
  return w.finish();
}

// The widths are 1, 8, 13, 1000, 1728, 2600 and 5000. That mixes row widths that are multiples of
// 8 with ones that leave padding bits in the last byte.
std::vector<Image> testImages() {
  return {faxtest::runImage(1728, 60, 1), faxtest::textImage(1728, 120, 2), faxtest::runImage(5000, 12, 3),
          faxtest::runImage(13, 40, 4),   faxtest::edgeImage(1728),         faxtest::edgeImage(2600),
          faxtest::edgeImage(1),          faxtest::edgeImage(8),            faxtest::runImage(1000, 30, 5)};
}

TEST(CcittFaxDecoderTest, RoundTripsLibtiffEncoders) {
  struct Case {
    const char* name;
    Encoding enc;
    FaxParams params;  // columns and rows are filled in per image
    bool rowsGiven;
  };
  // Going by the case names, the second and third Encoding fields switch on two-dimensional rows
  // and fill bits. The loop below runs each of these 12 cases against each of the 9 images.
  const Case cases[] = {
      {"Group 4", {Coding::Group4}, {.k = -1}, false},
      {"Group 4, BlackIs1", {Coding::Group4}, {.k = -1, .blackIs1 = true}, false},
      {"Group 4, Rows without EndOfBlock", {Coding::Group4}, {.k = -1, .endOfBlock = false}, true},
      {"Group 3 1D, EndOfLine", {Coding::Group3}, {.k = 0, .endOfLine = true}, false},
      {"Group 3 1D", {Coding::Group3}, {.k = 0}, false},
      {"Group 3 1D, fill bits", {Coding::Group3, false, true}, {.k = 0, .endOfLine = true}, false},
      {"Group 3 1D, BlackIs1, Rows", {Coding::Group3}, {.k = 0, .rows = 1, .blackIs1 = true}, true},
      {"Group 3 2D K 2", {Coding::Group3, true}, {.k = 2, .endOfLine = true}, false},
      {"Group 3 2D K 4, fill bits, BlackIs1",
       {Coding::Group3, true, true, 196.0f},
       {.k = 4, .endOfLine = true, .blackIs1 = true},
       false},
      {"Group 3 2D without EndOfLine flag", {Coding::Group3, true, false, 196.0f}, {.k = 1}, false},
      {"Modified Huffman, EncodedByteAlign", {Coding::ModifiedHuffman}, {.k = 0, .byteAlign = true}, false},
      {"Modified Huffman, EncodedByteAlign, Rows without EndOfBlock",
       {Coding::ModifiedHuffman},
       {.k = 0, .byteAlign = true, .endOfBlock = false, .blackIs1 = true},
       true},
  };
  const std::vector<Image> images = testImages();
  for (const Case& c : cases) {
    for (size_t i = 0; i < images.size(); ++i) {
      const Image& img = images[i];
      SCOPED_TRACE(::testing::Message() << c.name << ", image " << i << " (" << img.width << "x" << img.height << ")");
      Bytes data = faxtest::encode(img, c.enc);
      ASSERT_FALSE(data.empty());
      FaxParams p = c.params;
      p.columns = img.width;
      // Whatever rows a case lists is replaced here. With rows 0, the decoder has to find the end
      // from the data itself.
      p.rows = c.rowsGiven ? img.height : 0;
      Bytes out = decodeFax(data, p);
      Bytes want = faxtest::expectedRows(img, p.blackIs1);
      // The size is asserted first so that a length mismatch stops the case. The pixel check
      // compares through a bool, so a failure prints only "pixels differ" and not both buffers.
      ASSERT_EQ(out.size(), want.size());
      EXPECT_TRUE(out == want) << "pixels differ";
    }
  }
}

// The offsets (in bits) just after each end-of-line code in the data.
std::vector<size_t> endOfLineEnds(const Bytes& data) {
  // A run of at least eleven 0 bits followed by a 1 is counted as an end-of-line code, and the
  // offset after the 1 is recorded. For example, 000000000001 at the start records 12. Fill bits
  // only lengthen the zero run, so they still match.
  std::vector<size_t> ends;
  int zeros = 0;
  for (size_t i = 0; i < data.size() * 8; ++i) {
    // Bits are read most significant first: bit i is bit 7 - i%8 of byte i/8. For example, i = 10
    // is mask 0x20 of byte 1.
    int bit = (static_cast<uint8_t>(data[i / 8]) >> (7 - i % 8)) & 1;
    if (bit && zeros >= 11) ends.push_back(i + 1);
    zeros = bit ? 0 : zeros + 1;
  }
  return ends;
}

// This uses the same extraction as endOfLineEnds, with no bounds check, so i must be below
// data.size()*8.
int bitAt(const Bytes& data, size_t i) { return (static_cast<uint8_t>(data[i / 8]) >> (7 - i % 8)) & 1; }

TEST(CcittFaxDecoderTest, DamagedRowIsRepairedAndLaterRowsDecode) {
  // One row's codes are overwritten with 1 bits (white 7, black 2 ... runs
  // that overshoot the row); the decoder forces the row to its width and
  // finds the next end-of-line code. With 2D rows the damage carries on
  // until the next one-dimensional row.
  struct Case {
    const char* name;
    Encoding enc;
    int32_t k;
  };
  const Case cases[] = {
      {"Group 3 1D", {Coding::Group3}, 0},
      {"Group 3 1D, fill bits", {Coding::Group3, false, true}, 0},
      {"Group 3 2D", {Coding::Group3, true, false, 196.0f}, 4},
  };
  const Image img = faxtest::textImage(1728, 120, 7);
  // Row 50 of 120 leaves clean rows on both sides of the damage.
  const int32_t damagedRow = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = faxtest::encode(img, c.enc);
    std::vector<size_t> eols = endOfLineEnds(data);
    ASSERT_GE(eols.size(), static_cast<size_t>(img.height));
    // Row r's codes (after its tag bit) run from eols[r] to the next EOL.
    const size_t tagBits = c.k > 0 ? 1 : 0;
    const size_t from = eols[damagedRow] + tagBits;
    // Subtracting 12, the end-of-line code's length, puts the end of the range at the start of the
    // next row's code.
    const size_t to = eols[damagedRow + 1] - 12;
    // The row needs more than 16 bits so that the overwritten bits from+2 through from+13 stay
    // inside it.
    ASSERT_GT(to, from + 16);
    Bytes damaged = data;
    // Twelve bits starting two into the row are set to 1, and the first two bits are kept. The
    // copy in data is left intact for finding the clean row.
    for (size_t b = from + 2; b < from + 14; ++b) damaged[b / 8] = static_cast<char>(damaged[b / 8] | (0x80 >> (b % 8)));
    // The next row after the damage that is coded one-dimensionally.
    int32_t clean = damagedRow + 1;
    while (c.k > 0 && bitAt(data, eols[clean]) != 1) ++clean;

    // Designated initialisers must follow the declaration order of FaxParams.
    FaxParams p{.k = c.k, .endOfLine = true, .columns = img.width};
    Bytes out = decodeFax(damaged, p);
    Bytes want = faxtest::expectedRows(img, false);
    // 1728 columns give 216 bytes per row, with no padding bits.
    const size_t rowBytes = 1728 / 8;
    ASSERT_EQ(out.size(), want.size());
    // Rows before the damage must match, the damaged row must differ, and rows from clean on must
    // match. Rows strictly between damagedRow and clean are not checked.
    EXPECT_EQ(out.substr(0, damagedRow * rowBytes), want.substr(0, damagedRow * rowBytes));
    EXPECT_NE(out.substr(damagedRow * rowBytes, rowBytes), want.substr(damagedRow * rowBytes, rowBytes));
    EXPECT_EQ(out.substr(clean * rowBytes), want.substr(clean * rowBytes));
  }
}

TEST(CcittFaxDecoderTest, HandMadeStreams) {
  // Codes: EOL 000000000001; white 0 00110101, 4 1011, 8 10011, 16 101010,
  // 20 0001000; black 0 0000110111, 1 010, 8 000101; modes V0 1, H 001.
  const std::string eol = "000000000001 ";
  struct Case {
    const char* name;
    std::string code;
    FaxParams params;
    Bytes want;
  };
  // Trace of the first case: white 16 gives FF FF. White 20 is cut to 16, giving FF FF. White 4,
  // black 8, white 4 give 1111 0000 0000 1111, which is F0 0F. The final white 16 gives FF FF.
  const Case cases[] = {
      {"a row too long is cut; the EOL right after it keeps the next row",
       eol + "101010 " + eol + "0001000 " + eol + "1011 000101 1011 " + eol + "101010",
       {.k = 0, .endOfLine = true, .columns = 16},
       Bytes("\xFF\xFF\xFF\xFF\xF0\x0F\xFF\xFF", 8)},
      {"junk after a damaged row is skipped up to the next EOL",
       eol + "101010 " + eol + "1011 1111 1111 1111 1 " + eol + "1011 000101 1011",
       {.k = 0, .endOfLine = true, .columns = 16},
       Bytes("\xFF\xFF\xF3\xF9\xF0\x0F", 6)},
      {"without EndOfLine a damaged row is not resynchronised; missing codes read as 1-pixel runs",
       "1011 1111 1111 1111 1 1011 000101 1011",
       {.k = 0, .columns = 16},
       Bytes("\xF3\xF9\xFF\xFF\xFA\xAA", 6)},
      {"columns 1: the top bit is the pixel", "000111 00110101 010 000111", {.k = 0, .columns = 1},
       Bytes("\x80\x00\x80", 3)},
      {"columns 1, BlackIs1", "000111 00110101 010", {.k = 0, .columns = 1, .blackIs1 = true}, Bytes("\x7F\xFF", 2)},
      {"zero-length runs fill the changing elements; the row is closed",
       "00110101 0000110111 00110101 0000110111 00110101 0000110111 00110101 0000110111 00110101 0000110111",
       {.k = 0, .columns = 8},
       Bytes("\x00", 1)},
      {"horizontal runs repeating positions stop at the array's end",
       "001 00110101 010 001 00110101 010 001 00110101 010",
       {.k = -1, .columns = 4},
       Bytes("\x00", 1)},
      {"an invalid mode code ends the image", "1 1 0000001 1 1", {.k = -1, .columns = 8}, Bytes("\xFF\xFF", 2)},
      {"the end of the data inside a 2D row drops the row", "1 001 1011", {.k = -1, .columns = 16},
       Bytes("\xFF\xFF", 2)},
      {"EOFB ends a Group 4 image", "1 " + eol + eol + "1 1", {.k = -1, .columns = 8}, Bytes("\xFF", 1)},
      {"RTC ends a Group 3 image", eol + "10011 " + eol + eol + eol + eol + eol + eol + "10011",
       {.k = 0, .columns = 8},
       Bytes("\xFF", 1)},
      {"tagged rows: RTC with tag bits", eol + "1 10011 " + eol + "0 1 " + eol + "1" + eol + "1" + eol + "1" + eol +
                                             "1" + eol + "1" + eol + "1 10011",
       {.k = 2, .columns = 8},
       Bytes("\xFF\xFF", 2)},
      {"Rows without EndOfBlock stops after the last row", "1 1 1 1", {.k = -1, .columns = 8, .rows = 2,
                                                                        .endOfBlock = false},
       Bytes("\xFF\xFF", 2)},
      {"Rows with EndOfBlock decodes on", "1 1 1 1", {.k = -1, .columns = 8, .rows = 2},
       Bytes("\xFF\xFF\xFF\xFF", 4)},
      {"EncodedByteAlign with Group 4", "1 0000000 001 1011 000101 1", {.k = -1, .byteAlign = true,
                                                                                .columns = 16},
       Bytes("\xFF\xFF\xF0\x0F", 4)},
  };
  // Each case is turned into bytes by bits and decoded through both read paths.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeFax(bits(c.code), c.params), c.want);
  }
}

TEST(CcittFaxDecoderTest, ColumnsBound) {
  // One all-white Group 4 row (V0) at the widest accepted width, and the
  // same data one column wider, which decodes to nothing.
  Bytes row = bits("1");
  Bytes wide = decodeFax(row, {.k = -1, .columns = limits::kMaxFaxColumns});
  // One all-white row gives kMaxFaxColumns/8 bytes, all 0xFF.
  ASSERT_EQ(wide.size(), static_cast<size_t>(limits::kMaxFaxColumns / 8));
  EXPECT_EQ(wide.find_first_not_of('\xFF'), Bytes::npos);
  // A width just past the limit, or INT32_MAX, produces no output at all rather than a clamped
  // width.
  EXPECT_EQ(decodeFax(row, {.k = -1, .columns = limits::kMaxFaxColumns + 1}), "");
  EXPECT_EQ(decodeFax(row, {.k = -1, .columns = INT32_MAX}), "");
  // Columns below 1 read as 1.
  EXPECT_EQ(decodeFax(row, {.k = -1, .columns = -5}), Bytes("\x80", 1));
}

TEST(CcittFaxDecoderTest, FactoryAndDefaults) {
  const Image img = faxtest::textImage(1728, 50, 9);
  Bytes data = faxtest::encode(img, {Coding::Group3});
  // No parameters: K 0, 1728 columns, white 1.
  EXPECT_EQ(filtertest::decode("CCF", data), faxtest::expectedRows(img, false));
  // Only the kind is checked here. No bytes are read.
  std::unique_ptr<PdfStream> s = makeDecoder("CCITTFaxDecode", filtertest::memoryStream(data), PdfObject::makeNull());
  EXPECT_EQ(s->kind(), DecoderKind::CcittFax);
}

TEST(CcittFaxDecoderTest, ReadsNothingPastTheImageFromAContentStream) {
  // Inline image data directly followed by "EI": the decoder must leave
  // those bytes to the content stream.
  const Image img = faxtest::textImage(200, 80, 11);
  struct Case {
    const char* name;
    Encoding enc;
    FaxParams params;
  };
  const Case cases[] = {
      {"Group 4 with EOFB", {Coding::Group4}, {.k = -1, .columns = 200}},
      {"modified Huffman, Rows", {Coding::ModifiedHuffman},
       {.k = 0, .byteAlign = true, .columns = 200, .rows = 80, .endOfBlock = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The coded image is followed directly by "EI Q". The Group 4 case has to stop at its EOFB,
    // and the modified Huffman case after Rows 80, since it has no end-of-block code.
    Bytes content = faxtest::encode(img, c.enc) + "EI Q";
    std::unique_ptr<PdfStream> outer = filtertest::memoryStream(content);
    // The outer stream is restarted before it is wrapped, so the decoder starts reading at the
    // first coded byte.
    outer->restart();
    auto decoder = makeDecoder("CCITTFaxDecode",
                               std::make_unique<InlineSource>(outer.get(), PdfObject::makeNull(), false, 0),
                               paramsOf(c.params));
    decoder->restart();
    // 200 columns give 25 bytes per row, over 80 rows.
    Bytes out(static_cast<size_t>(25 * 80), '\0');
    ASSERT_EQ(decoder->readBytes(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(out.size())),
              static_cast<int32_t>(out.size()));
    EXPECT_EQ(out, faxtest::expectedRows(img, false));
    // After the last row the decoder reports the end of its data with -1.
    EXPECT_EQ(decoder->nextByte(), -1);
    // 'E' still being next in the outer stream shows the decoder consumed none of the trailing
    // content bytes.
    EXPECT_EQ(outer->nextByte(), 'E');
  }
}

}  // namespace
