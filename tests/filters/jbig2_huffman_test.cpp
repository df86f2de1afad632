// Jbig2HuffmanTable (standard tables B.1-B.15, code table segments) and
// Jbig2Decoder with Huffman-coded symbol dictionaries (stored and MMR
// collective bitmaps) and text regions (symbol-code tables, custom tables,
// refinement).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/jbig2_bit_reader.h"
#include "filters/jbig2_huffman_table.h"
#include "jbig2_test_encoder.h"
#include "jbig2_test_pages.h"
#include "libtiff_fax.h"
#include "util/limits.h"

namespace {

using jbig2test::blank;
using jbig2test::combine;
using jbig2test::decodeJbig2;
using jbig2test::Image;
using jbig2test::pageBytes;
using jbig2test::segment;
using jbig2test::segmentReferring;
using jbig2test::TextInstance;
using Result = Jbig2HuffmanTable::Result;

// "0101..." as bytes.
std::string bitString(const std::string& bits) {
  // Characters other than '0' and '1' are skipped, so a case can put a space between the prefix
  // code and the range bits that follow it.
  jbig2test::BitWriter w;
  for (char c : bits)
    if (c == '0' || c == '1') w.bit(c == '1');
  return w.data();
}

TEST(Jbig2HuffmanTableTest, StandardTablesAreCompletePrefixCodes) {
  // Every standard table's codes fill the code space exactly (Kraft sum 1):
  // a wrong prefix length in a table breaks this.
  for (int n = 1; n <= 15; ++n) {
    SCOPED_TRACE(n);
    uint64_t sum = 0;
    // A line with prefix length p takes 2^(32-p) of the 2^32 32-bit codes, so a complete code sums
    // to exactly 2^32. For example, the codes 0, 10 and 11 give 2^31 + 2^30 + 2^30.
    for (const auto& line : Jbig2HuffmanTable::standard(n).lines()) sum += uint64_t{1} << (32 - line.prefixLength);
    EXPECT_EQ(sum, uint64_t{1} << 32);
  }
}

TEST(Jbig2HuffmanTableTest, DecodesCodesOfTheStandardTables) {
  struct Case {
    int table;
    const char* bits;
    bool oob;
    int64_t value;
  };
  // Each case has a prefix code, then its range bits read as an unsigned number and added to the
  // range's low end. In B.1, "10" selects 16..271, so 16 + 1 = 17. The 32-bit upper range starts
  // at 65808, giving 65810. A lower-range line counts down instead: B.3's "11111111" followed by 3
  // gives -260.
  const Case cases[] = {
      {1, "0 0101", false, 5},
      {1, "10 00000001", false, 17},
      {1, "110 0000000000000000", false, 272},
      {1, "111 00000000000000000000000000000010", false, 65810},
      {2, "0", false, 0},
      {2, "11110 000001", false, 12},
      {2, "111111", true, 0},
      {3, "11111110 00000000", false, -256},
      {3, "11111111 00000000000000000000000000000011", false, -260},
      {3, "1111110 00000000000000000000000000000001", false, 76},
      {3, "111110", true, 0},
      {4, "110", false, 3},
      {5, "1111111 00000000000000000000000000000000", false, -256},
      {6, "00 0000101", false, 5},
      {6, "111110 00000000000000000000000000000001", false, -2050},
      {7, "1011 00011", false, 3},
      {8, "01", true, 0},
      {8, "00 1", false, 1},
      {9, "00", true, 0},
      {10, "00 11", false, 1},
      {10, "10", true, 0},
      {11, "0", false, 1},
      {11, "10 1", false, 3},
      {12, "110 1", false, 4},
      {13, "100", false, 2},
      {14, "0", false, 0},
      {14, "110", false, 1},
      {15, "0", false, 0},
      {15, "1111110 00000000000000000000000000000000", false, -25},
      {15, "1111111 00000000000000000000000000000000", false, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B." << c.table << " " << c.bits);
    const std::string data = bitString(c.bits);
    Jbig2BitReader bits(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // The value starts as a sentinel, so a decode that reports a value but never writes one fails
    // the comparison.
    int64_t v = -999999;
    const Result r = Jbig2HuffmanTable::standard(c.table).decode(bits, &v);
    EXPECT_EQ(r, c.oob ? Result::OutOfBand : Result::Value);
    if (!c.oob) {
      EXPECT_EQ(v, c.value);
    }
  }
  // Running out of bits fails.
  Jbig2BitReader empty(nullptr, 0);
  int64_t v;
  // With no bits to read, decode must report Failed rather than a value or OutOfBand.
  EXPECT_EQ(Jbig2HuffmanTable::standard(1).decode(empty, &v), Result::Failed);
}

TEST(Jbig2HuffmanTableTest, CodeTableSegments) {
  // Values 10..25 in ranges of 4, 8 and 4 values; prefix lengths 2, 1, 3;
  // lower 4, upper 5, OOB 5: codes 0 (ranges 14..21), 10 (10..13),
  // 110 (22..25), 1110 (lower), 11110 (upper), 11111 (OOB).
  const std::string data = jbig2test::codeTable(true, 10, 26, {{2, 2}, {1, 3}, {3, 2}}, 4, 5, 5);
  Jbig2HuffmanTable table;
  // The parsed table is checked against the code layout described above, including the lower and
  // upper lines and the OOB code.
  ASSERT_TRUE(Jbig2HuffmanTable::parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &table));
  struct Case {
    const char* bits;
    bool oob;
    int64_t value;
  };
  // Traces: "10 01" gives 10 + 1 = 11. "0 111" gives 14 + 7 = 21. The lower line counts down from
  // 9, so 9 - 2 = 7. The upper line counts up from 26, so 26 + 4 = 30.
  const Case cases[] = {
      {"10 01", false, 11},  {"0 111", false, 21}, {"110 11", false, 25},
      {"1110 00000000000000000000000000000010", false, 7},
      {"11110 00000000000000000000000000000100", false, 30},
      {"11111", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string bits = bitString(c.bits);
    Jbig2BitReader r(reinterpret_cast<const uint8_t*>(bits.data()), bits.size());
    int64_t v = 0;
    EXPECT_EQ(table.decode(r, &v), c.oob ? Result::OutOfBand : Result::Value);
    if (!c.oob) {
      EXPECT_EQ(v, c.value);
    }
  }
  // Unreadable tables: cut short, a range length over 32, too many lines.
  std::string cut = data.substr(0, data.size() - 2);
  std::string wide = data;
  wide[0] = static_cast<char>(wide[0] | 0x70);  // 8-bit range lengths: 0x21...
  // This table's range reaches up to 2^30 and has no lines of its own, so the appended lines would
  // have to keep coming until the parser gives up.
  std::string many = jbig2test::codeTable(false, 0, 1 << 30, {}, 1, 1, 0);
  many += std::string(1 << 17, '\x10');  // prefix 1, range 0 over and over
  // Every damaged copy must make parse return false.
  for (const std::string* bad : {&cut, &wide, &many}) {
    Jbig2HuffmanTable t;
    EXPECT_FALSE(Jbig2HuffmanTable::parse(reinterpret_cast<const uint8_t*>(bad->data()), bad->size(), &t));
  }
}

TEST(Jbig2HuffmanTest, HuffmanDictionariesAndTextRegions) {
  // Two height classes; widths grow within a class (table B.2 codes no
  // negative differences).
  const std::vector<Image> symbols = {jbig2test::sampleImage(3, 6, 1), jbig2test::sampleImage(5, 6, 2),
                                      jbig2test::sampleImage(7, 6, 3), jbig2test::sampleImage(9, 11, 4)};
  // The collective bitmaps as MMR data.
  std::vector<std::string> mmr;
  // Each height class gets one collective bitmap. Symbols 0 to 2 make a 15 x 6 bitmap (3 + 5 + 7
  // wide), and symbol 3 alone makes a 9 x 11 bitmap.
  for (auto [first, last] : {std::pair<int, int>{0, 3}, {3, 4}}) {
    int32_t w = 0;
    for (int i = first; i < last; ++i) w += symbols[static_cast<size_t>(i)].width;
    const int32_t h = symbols[static_cast<size_t>(first)].height;
    faxtest::Image all{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    int32_t x0 = 0;
    for (int i = first; i < last; ++i) {
      const Image& s = symbols[static_cast<size_t>(i)];
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < s.width; ++x) all.black[static_cast<size_t>(y * w + x0 + x)] = s.at(x, y);
      x0 += s.width;
    }
    // The whole collective bitmap of a class is coded as one Group 4 (MMR) stream.
    mmr.push_back(faxtest::encode(all, {faxtest::Coding::Group4}));
  }
  const Image refined = jbig2test::flipSome(symbols[3], 5, 4);
  // The refined variant keeps three of these instances. One of them carries its own refined image,
  // which the expected page draws in place of symbol 3.
  const std::vector<TextInstance> plain = {{1, 20, 0, {}}, {0, 1, 2, {}}, {3, 8, 4, {}}, {2, 30, 19, {}}};
  const std::vector<TextInstance> withRefinement = {{0, 1, 2, {}}, {3, 8, 4, {&refined, 1, 0}}, {2, 30, 19, {}}};
  // A custom DT table: values -8..23 in 4 ranges of 8, prefix length 2;
  // lower and upper ranges of prefix length 3.
  const std::string dtSegment = jbig2test::codeTable(false, -8, 24, {{2, 3}, {2, 3}, {2, 3}, {3, 3}}, 3, 3, 0);
  // The encoder's lines mirror dtSegment, with a lower range counting down from -9 and an upper
  // range counting up from 24. Offsets coded with it decode correctly only when the decoder reads
  // the table from the referred segment.
  const jbig2test::HuffEncoder dt({{2, 3, -8}, {2, 3, 0}, {2, 3, 8}, {3, 3, 16}, {3, 32, -9, 1}, {3, 32, 24, 2}});
  struct Case {
    const char* name;
    bool mmrBitmaps;
    const std::vector<TextInstance>* instances;
    bool refine;
    bool customDt;
  };
  const Case cases[] = {
      {"stored bitmaps", false, &plain, false, false},
      {"MMR bitmaps", true, &plain, false, false},
      {"refined instance", false, &withRefinement, true, false},
      {"custom DT table", true, &plain, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When mmrBitmaps is set, the dictionary carries the Group 4 streams built above instead of
    // stored bitmaps.
    const std::string dictionary = jbig2test::huffmanDictionary(symbols, c.mmrBitmaps ? &mmr : nullptr);
    const std::string text = jbig2test::codedTextRegion(40, 30, 0, 0, true, c.refine, *c.instances, symbols, {},
                                                        c.customDt ? &dt : nullptr);
    // The expected page is built by placing every instance with OR (op 0) on a 40 x 30 white page.
    Image want = blank(40, 30, false);
    for (const TextInstance& in : *c.instances)
      combine(&want, in.refine.image ? *in.refine.image : symbols[in.id], in.x, in.y, 0);
    const std::string page = segment(0, 48, jbig2test::pageInformation(40, 30, false));
    // Segments of type 48 (page information), 0 (symbol dictionary) and 53 (code table) come
    // first. The table segment is present in every case, but the text region (type 6) sees it only
    // through its references.
    const std::string head = page + segment(1, 0, dictionary) + segment(2, 53, dtSegment);
    // Referring to both segment 1 and segment 2 gives the text region its symbols and, when
    // selected, its custom DT table.
    EXPECT_EQ(decodeJbig2(head + segmentReferring(3, 6, {1, 2}, text)), pageBytes(want));
    // A custom table selected but not referred to: the region is dropped.
    if (c.customDt) {
      EXPECT_EQ(decodeJbig2(head + segmentReferring(3, 6, {1}, text)), pageBytes(blank(40, 30, false)));
    }
  }
}

}  // namespace
