// Jbig2Decoder with symbol dictionaries and text regions: pages coded by
// the test encoder (arithmetic symbol dictionaries and text regions) must
// decode to the page composed directly from the symbols and positions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "filter_test_util.h"
#include "jbig2_test_encoder.h"
#include "pdf/object/pdf_dict.h"

namespace {

using filtertest::Bytes;
using jbig2test::Image;
using jbig2test::Instance;

Bytes pageBytes(const Image& page) {
  const int32_t stride = (page.width + 7) / 8;
  Bytes out(static_cast<size_t>(stride) * page.height, '\0');
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < stride * 8; ++x)
      if (x >= page.width ? true : !page.at(x, y))
        out[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  return out;
}

Bytes decodeJbig2(const Bytes& data, const PdfObject& params = PdfObject::makeNull()) {
  return filtertest::decode("JBIG2Decode", data, params);
}

Image blank(int32_t w, int32_t h, bool black) {
  return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, black ? 1 : 0)};
}

// Combines s into page at (x, y), clipped (OR or XOR).
void place(Image* page, const Image& s, int32_t x, int32_t y, bool xorOp) {
  for (int32_t sy = 0; sy < s.height; ++sy)
    for (int32_t sx = 0; sx < s.width; ++sx) {
      const int32_t px = x + sx, py = y + sy;
      if (px < 0 || py < 0 || px >= page->width || py >= page->height) continue;
      uint8_t& d = page->px[static_cast<size_t>(py) * page->width + px];
      d = static_cast<uint8_t>(xorOp ? d ^ s.at(sx, sy) : d | s.at(sx, sy));
    }
}

std::vector<std::pair<int32_t, int32_t>> sizesOf(const std::vector<Image>& symbols) {
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (const Image& s : symbols) sizes.emplace_back(s.width, s.height);
  return sizes;
}

TEST(Jbig2TextRegionTest, PlacementByCornerStripsAndOffset) {
  // Three symbols in two height classes; instances on three lines, some
  // overlapping, some running off the region.
  const std::vector<Image> symbols = {jbig2test::sampleImage(5, 7, 11), jbig2test::sampleImage(9, 7, 12),
                                      jbig2test::sampleImage(4, 10, 13)};
  const std::vector<Instance> instances = {{0, 0, 0},  {1, 4, 1},   {2, 14, 0}, {0, 30, 2},  {1, 50, 3},
                                           {2, 2, 14}, {0, 7, 15},  {1, 12, 13}, {2, 40, 16}, {0, 3, 27},
                                           {1, 20, 27}, {2, 35, 26}, {1, 55, 33}};
  struct Case {
    int corner;
    bool transposed;
    int logStrips, dsOffset, op;
    bool defaultBlack;
  };
  const Case cases[] = {
      {1, false, 0, 0, 0, false}, {0, false, 0, 0, 0, false}, {2, false, 1, 3, 2, false}, {3, false, 2, -2, 0, true},
      {1, true, 0, 0, 2, false},  {0, true, 2, 5, 0, false},  {2, true, 1, -16, 0, false}, {3, true, 3, 15, 2, true},
  };
  const std::string dictionary =
      jbig2test::segment(1, 0, jbig2test::symbolDictionary(symbols, {0, 3}, 3, jbig2test::nominal(0, false)));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "corner " << c.corner << " transposed " << c.transposed << " strips "
                                      << (1 << c.logStrips) << " offset " << c.dsOffset << " op " << c.op);
    jbig2test::TextOptions t;
    t.corner = c.corner;
    t.transposed = c.transposed;
    t.logStrips = c.logStrips;
    t.dsOffset = c.dsOffset;
    t.op = c.op;
    t.defaultBlack = c.defaultBlack;
    // A 60 x 40 region at (3, 2) of a 64 x 44 page, combined with OR.
    Bytes data = jbig2test::segment(0, 48, jbig2test::pageInformation(64, 44, false)) + dictionary +
                 jbig2test::segmentReferring(2, 6, {1},
                                             jbig2test::textRegion(60, 40, 3, 2, 0, instances, sizesOf(symbols), t));
    Image region = blank(60, 40, c.defaultBlack);
    for (const Instance& in : instances) place(&region, symbols[in.id], in.x, in.y, c.op == 2);
    Image want = blank(64, 44, false);
    place(&want, region, 3, 2, false);
    EXPECT_EQ(decodeJbig2(data), pageBytes(want));
  }
}

TEST(Jbig2TextRegionTest, GlobalDictionariesExportsAndReferences) {
  const std::vector<Image> global = {jbig2test::sampleImage(3, 5, 21), jbig2test::sampleImage(6, 5, 22),
                                     jbig2test::sampleImage(8, 9, 23)};
  const std::vector<Image> local = {jbig2test::sampleImage(7, 4, 24), jbig2test::sampleImage(2, 6, 25)};
  const jbig2test::GenericOptions o = jbig2test::nominal(2, false);
  // Globals: segment 1 exports its symbols 1 and 2.
  const Bytes globals = jbig2test::segment(1, 0, jbig2test::symbolDictionary(global, {1, 2}, 2, o));
  // Page: segment 2 refers to 1; of its inputs (global 1, 2) and new
  // symbols it exports global 1 and both new ones.
  const Bytes pageDictionary =
      jbig2test::segmentReferring(2, 0, {1}, jbig2test::symbolDictionary(local, {0, 1, 1, 2}, 3, o));
  // The text region refers to the page information (not a dictionary), to
  // 1, to 2 and to a segment that does not exist: its symbols are global
  // 1, global 2, global 1, local 0, local 1.
  const std::vector<Image> symbols = {global[1], global[2], global[1], local[0], local[1]};
  const std::vector<Instance> instances = {{0, 0, 0}, {1, 7, 0}, {2, 16, 1}, {3, 1, 12}, {4, 10, 11}, {3, 20, 12}};
  const Bytes text = jbig2test::segmentReferring(
      3, 7, {0, 1, 2, 9}, jbig2test::textRegion(30, 20, 0, 0, 0, instances, sizesOf(symbols), {}));
  const Bytes page = jbig2test::segment(0, 48, jbig2test::pageInformation(30, 20, false));
  Image want = blank(30, 20, false);
  for (const Instance& in : instances) place(&want, symbols[in.id], in.x, in.y, false);

  PdfObject params = PdfObject::makeDict(nullptr);
  params.getDict()->insert("JBIG2Globals", PdfObject::makeStream(filtertest::memoryStream(globals)));
  EXPECT_EQ(decodeJbig2(page + pageDictionary + text, params), pageBytes(want));
  // The same segments in the page stream alone.
  EXPECT_EQ(decodeJbig2(page + globals + pageDictionary + text), pageBytes(want));
  // A text region that refers to no dictionary has no symbols: its
  // instances are skipped and the region stays at its default pixel.
  const Bytes alone =
      jbig2test::segment(3, 7, jbig2test::textRegion(30, 20, 0, 0, 0, instances, sizesOf(symbols), {}));
  EXPECT_EQ(decodeJbig2(page + globals + pageDictionary + alone), pageBytes(blank(30, 20, false)));
}

TEST(Jbig2TextRegionTest, RetainedBitmapContexts) {
  // Dictionary 2 refers to 1 and starts from the generic contexts 1 left.
  const std::vector<Image> first = {jbig2test::sampleImage(9, 6, 41), jbig2test::sampleImage(12, 6, 42)};
  const std::vector<Image> second = {jbig2test::sampleImage(10, 8, 43)};
  const jbig2test::GenericOptions o = jbig2test::nominal(1, false);
  std::vector<uint8_t> contexts(1 << 16, 0);
  const Bytes d1 = jbig2test::segment(1, 0, jbig2test::symbolDictionary(first, {0, 2}, 2, o, &contexts));
  const Bytes d2 =
      jbig2test::segmentReferring(2, 0, {1}, jbig2test::symbolDictionary(second, {2, 1}, 1, o, &contexts));
  const std::vector<Instance> instances = {{0, 1, 1}, {0, 12, 2}};
  const Bytes text = jbig2test::segmentReferring(
      3, 6, {2}, jbig2test::textRegion(24, 10, 0, 0, 0, instances, sizesOf(second), {}));
  Image want = blank(24, 10, false);
  for (const Instance& in : instances) place(&want, second[0], in.x, in.y, false);
  EXPECT_EQ(decodeJbig2(jbig2test::segment(0, 48, jbig2test::pageInformation(24, 10, false)) + d1 + d2 + text),
            pageBytes(want));
}

TEST(Jbig2TextRegionTest, BadDictionaryEndsTheReading) {
  const Image a = jbig2test::sampleImage(16, 4, 31);
  const Bytes page = jbig2test::segment(0, 48, jbig2test::pageInformation(16, 4, false));
  const Bytes region = jbig2test::segment(3, 38, jbig2test::genericRegion(a, 0, 0, 0, jbig2test::nominal(0, false)));
  struct Case {
    const char* name;
    Bytes dictionary;
  };
  const std::vector<Image> zeroHeight = {Image{3, 0, {}}};
  const std::vector<Image> ok = {jbig2test::sampleImage(3, 3, 32)};
  Bytes tooMany = jbig2test::symbolDictionary(ok, {0, 1}, 1, jbig2test::nominal(0, false));
  tooMany[10 + 4] = 0x10;  // new symbols 1 -> 2^28 + 1
  Bytes huffman = jbig2test::symbolDictionary(ok, {0, 1}, 1, jbig2test::nominal(0, false));
  huffman[1] |= 1;
  const Case cases[] = {
      {"height zero", jbig2test::symbolDictionary(zeroHeight, {0, 1}, 1, jbig2test::nominal(0, false))},
      {"too many symbols", tooMany},
      {"more exports than declared", jbig2test::symbolDictionary(ok, {0, 1}, 0, jbig2test::nominal(0, false))},
      {"truncated", "\x00\x00\x03"},
      {"arithmetic data read as Huffman codes", huffman},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeJbig2(page + jbig2test::segment(1, 0, c.dictionary) + region), pageBytes(blank(16, 4, false)));
  }
  // A good dictionary is kept and the reading goes on.
  EXPECT_EQ(decodeJbig2(page + jbig2test::segment(1, 0, jbig2test::symbolDictionary(ok, {0, 1}, 1,
                                                                                      jbig2test::nominal(0, false))) +
                        region),
            pageBytes(a));
}

}  // namespace
