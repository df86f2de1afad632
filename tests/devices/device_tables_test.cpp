// The raster device's tables: the substitute fonts with their "m" widths,
// and the Type 3 glyph cache's sets, ways and ages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "devices/substitute_font_table.h"
#include "devices/type3_glyph_cache.h"

namespace {

// Fixed pitch wins over serif (Courier), and the symbolic flag alone leaves the plain Helvetica
// row.
TEST(SubstituteFontTableTest, FlagsPickTheRow) {
  struct Case {
    int32_t flags;
    const char* name;
  };
  const Case cases[] = {
      {0, "Helvetica"},
      {kFontFlagItalic, "Helvetica-Oblique"},
      {kFontFlagForceBold, "Helvetica-Bold"},
      {kFontFlagSerif, "Times-Roman"},
      {kFontFlagSerif | kFontFlagForceBold | kFontFlagItalic, "Times-BoldItalic"},
      {kFontFlagFixedPitch | kFontFlagSerif, "Courier"},
      {kFontFlagFixedPitch | kFontFlagForceBold | kFontFlagItalic, "Courier-BoldOblique"},
      {kFontFlagSymbolic, "Helvetica"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_STREQ(kSubstituteFonts[substituteFontIndex(c.flags)].name, c.name);
  }
}

TEST(SubstituteFontTableTest, NarrowFontsNarrowTheSubstitute) {
  // Index 7 is the Times-BoldItalic row, whose width 0.778 is the divisor. A font width of 0.5
  // gives a factor of about 0.643.
  const int32_t timesBoldItalic = 7;
  EXPECT_DOUBLE_EQ(substituteWidthFactor(timesBoldItalic, 0.5), 0.5 / 0.778);
  // Widths at or beyond 0.9 of the substitute's, or tiny ones, change nothing.
  EXPECT_EQ(substituteWidthFactor(timesBoldItalic, 0.9 * 0.778), 1.0);
  EXPECT_EQ(substituteWidthFactor(timesBoldItalic, 1.2), 1.0);
  // A very small width also leaves the neutral factor 1.
  EXPECT_EQ(substituteWidthFactor(timesBoldItalic, 0.01), 1.0);
  // Index 12 and index -1 give 1 as well.
  EXPECT_EQ(substituteWidthFactor(12, 0.5), 1.0);
  EXPECT_EQ(substituteWidthFactor(-1, 0.5), 1.0);
}

// A 10x scale with y flipped. Caches are matched on the font reference together with this matrix.
const double kMatrix[4] = {10, 0, 0, -10};

TEST(Type3GlyphCacheTest, GlyphSizeChoosesTheSets) {
  struct Case {
    int32_t width, height;
    bool antialiased;
    int32_t glyphSize, sets;
  };
  // glyphSize is one byte a pixel when antialiased (17 x 16 = 272). Otherwise each row is rounded
  // up to whole bytes: 65 wide takes 9 bytes, times 32 rows gives 288, and 100 x 100 gives 13 *
  // 100 = 1300. Larger glyphs get fewer sets, down to one.
  const Case cases[] = {
      {16, 16, true, 256, 8},  {17, 16, true, 272, 4},  {32, 16, true, 512, 4},
      {32, 32, true, 1024, 2}, {33, 32, true, 1056, 1}, {100, 100, false, 1300, 1},
      {64, 32, false, 256, 8}, {65, 32, false, 288, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto cache = Type3GlyphCache::make(ObjectRef{1, 0}, kMatrix, -2, -3, c.width, c.height, true,
                                       c.antialiased);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->glyphSize(), c.glyphSize);
    EXPECT_EQ(cache->sets(), c.sets);
  }
  // Empty or oversized boxes make no cache.
  EXPECT_EQ(Type3GlyphCache::make(ObjectRef{1, 0}, kMatrix, 0, 0, 0, 10, true, true), nullptr);
  // A 2000 x 2000 box is refused, and so are INT32_MAX sides, whose byte count does not fit in 32
  // bits.
  EXPECT_EQ(Type3GlyphCache::make(ObjectRef{1, 0}, kMatrix, 0, 0, 2000, 2000, true, true), nullptr);
  EXPECT_EQ(Type3GlyphCache::make(ObjectRef{1, 0}, kMatrix, 0, 0, INT32_MAX, INT32_MAX, true, false),
            nullptr);
}

TEST(Type3GlyphCacheTest, SlotsAgeAndTheOldestIsReplaced) {
  // 8 x 8 antialiased is 64 bytes, giving 8 sets. Each set has 8 slots, numbered from set * 8, so
  // set 1 owns slots 8 to 15.
  auto cache = Type3GlyphCache::make(ObjectRef{4, 0}, kMatrix, 0, 0, 8, 8, true, true);
  ASSERT_EQ(cache->sets(), 8);
  EXPECT_TRUE(cache->matches(ObjectRef{4, 0}, kMatrix));
  const double other[4] = {10, 0, 0, 10};
  EXPECT_FALSE(cache->matches(ObjectRef{4, 0}, other));
  EXPECT_FALSE(cache->matches(ObjectRef{4, 1}, kMatrix));

  // find returns -1 for a code holding no slot.
  EXPECT_EQ(cache->find('a'), -1);
  // Codes 1, 9, 17 ... share set 1; the first claim takes the slot of age 7.
  const int32_t first = cache->claim(1);
  EXPECT_EQ(first, 8 + 7);
  EXPECT_EQ(cache->find(1), first);
  // The slot's bytes are filled here and read back at the end, after the slot has passed to code
  // 65, so claiming does not clear a reused slot.
  std::memset(cache->slotData(first), 0x5a, static_cast<size_t>(cache->glyphSize()));
  std::set<int32_t> slots{first};
  // Codes 9, 17, ..., 57 also fall in set 1, and each takes a different slot.
  for (uint32_t k = 1; k < 8; ++k) slots.insert(cache->claim(1 + 8 * k));
  EXPECT_EQ(slots.size(), 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_GE(cache->find(1 + 8 * k), 0);
  // The ninth code of the set replaces the oldest: code 1.
  EXPECT_EQ(cache->claim(65), first);
  EXPECT_EQ(cache->find(1), -1);
  EXPECT_EQ(cache->find(65), first);
  // Ages stay a permutation of 0..7; other sets are untouched.
  std::set<int> ages;
  // Only set 1's slots, 8 to 15, are read for their ages.
  for (int32_t s = 8; s < 16; ++s) ages.insert(cache->tag(s).age());
  EXPECT_EQ(ages.size(), 8u);
  // Set 0 was never claimed, so its first slot's tag is not valid.
  EXPECT_FALSE(cache->tag(0).isValid());
  EXPECT_EQ(cache->slotData(first)[0], 0x5a);
}

TEST(Type3GlyphCacheTest, ListKeepsEightMostRecentlyUsed) {
  // The list holds at most eight caches, newest first.
  Type3CacheList list;
  for (int32_t n = 1; n <= 8; ++n) {
    list.addFront(Type3GlyphCache::make(ObjectRef{n, 0}, kMatrix, 0, 0, 4, 4, true, true));
  }
  EXPECT_EQ(list.size(), 8);
  EXPECT_EQ(list.at(0).font().num, 8);
  EXPECT_NE(list.find(ObjectRef{1, 0}, kMatrix), nullptr);
  // The find moved font 1 to the front, so a lookup counts as use.
  EXPECT_EQ(list.at(0).font().num, 1);
  EXPECT_EQ(list.find(ObjectRef{1, 0}, kMatrix)->font().num, 1);
  // held shares ownership of font 2's cache, and the find moves it to the front. The order is then
  // 2, 1, 8, 7, 6, 5, 4, 3, so the next two adds drop 3 and then 4.
  std::shared_ptr<Type3GlyphCache> held = list.find(ObjectRef{2, 0}, kMatrix);
  list.addFront(Type3GlyphCache::make(ObjectRef{9, 0}, kMatrix, 0, 0, 4, 4, true, true));
  list.addFront(Type3GlyphCache::make(ObjectRef{10, 0}, kMatrix, 0, 0, 4, 4, true, true));
  EXPECT_EQ(list.size(), 8);
  // 3 and 4 were the least recently used.
  EXPECT_EQ(list.find(ObjectRef{3, 0}, kMatrix), nullptr);
  EXPECT_EQ(list.find(ObjectRef{4, 0}, kMatrix), nullptr);
  EXPECT_NE(list.find(ObjectRef{2, 0}, kMatrix), nullptr);
  // A cache dropped from the list stays usable by whoever holds it.
  list.clear();
  EXPECT_EQ(held->font().num, 2);
  EXPECT_EQ(list.size(), 0);
}

}  // namespace
