// The font engine: loading font programs through FreeType, scaled fonts and
// their glyph matrix and box, the glyph cache, glyph outlines and the
// most-recently-used scaled-font cache.
#include "raster/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "font_test_fonts.h"
#include "raster/glyph_cache.h"
#include "raster/glyph_image.h"

namespace raster_test {
namespace {

// PDF-like device transform: y flipped on a 100-pixel-high page.
const RasterMatrix kPageCtm = {1, 0, 0, -1, 0, 100};

class FontEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    type1Bytes_ = readFontBytes(kType1FontPath);
    trueTypeBytes_ = readFontBytes(kTrueTypeFontPath);
    ASSERT_FALSE(type1Bytes_.empty()) << "fonts-urw-base35 is not installed";
    ASSERT_FALSE(trueTypeBytes_.empty()) << "fonts-dejavu-core is not installed";
  }
  std::shared_ptr<FontFile> loadType1(FontEngine& engine, int objectNumber = 1) {
    return engine.loadType1FontFile({objectNumber, 0, -1}, FontSource::fromBytes(type1Bytes_),
                                    asciiLetterEncoding());
  }
  // Ink extent of an image (anti-aliased: bytes > 0; 1-bit: set bits).
  static bool inkColumns(const GlyphImage& g, int* first, int* last) {
    *first = g.w;
    *last = -1;
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) {
        const uint8_t* row = g.data + y * g.rowBytes();
        const bool ink = g.antialiased ? row[x] != 0 : (row[x >> 3] & (0x80 >> (x & 7))) != 0;
        if (ink) *first = std::min(*first, x), *last = std::max(*last, x);
      }
    }
    return *last >= 0;
  }

  std::vector<uint8_t> type1Bytes_;
  std::vector<uint8_t> trueTypeBytes_;
};

TEST_F(FontEngineTest, GlyphMatrixFromTextMatrixAndTransform) {
  struct Case {
    const char* what;
    std::array<double, 4> t;
    RasterMatrix c;
    std::array<double, 4> m;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"flipped page", {12, 0, 0, 12}, kPageCtm, {12, 0, 0, 12}},
      {"scaled page", {10, 0, 2, 10}, {2, 0, 0, -2, 0, 0}, {20, 0, 4, 20}},
      {"rotated", {10, 0, 0, 10}, {0, 1, 1, 0, 0, 0}, {0, -10, 10, 0}},
      {"almost nothing", {0.05, 0, 0, 0.05}, kPageCtm, {0.01, 0, 0, 0.01}},
      {"singular", {10, 0, 10, 0}, kPageCtm, {0.01, 0, 0, 0.01}},
      {"not a number", {nan, 0, 0, 10}, kPageCtm, {0.01, 0, 0, 0.01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::array<double, 4> m = FontEngine::glyphMatrixFor(c.t, c.c);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(m[i] + 0.0, c.m[i]) << i;
  }
}

TEST_F(FontEngineTest, Type1GlyphPlacementAndBox) {
  FontEngine engine(true, true, true);
  auto file = loadType1(engine);
  ASSERT_NE(file, nullptr);
  auto font = engine.getScaledFont(file, {20, 0, 0, 20}, kPageCtm);
  ASSERT_NE(font, nullptr);
  // Nimbus Sans: the box (y up) spans the baseline, descenders below.
  EXPECT_LE(font->glyphXMin(), 0);
  EXPECT_GT(font->glyphXMax(), 15);
  EXPECT_LT(font->glyphYMin(), -2);
  EXPECT_GT(font->glyphYMax(), 15);

  GlyphImage g;
  ASSERT_TRUE(font->glyphImage('H', 0, 0, &g));
  EXPECT_TRUE(g.antialiased);
  // "H" is about 0.72 em tall, stands on the baseline and starts just right
  // of the origin.
  EXPECT_NEAR(g.y, 15, 1.5);
  EXPECT_NEAR(g.h - g.y, 0, 1.5);
  EXPECT_LE(g.x, 0);
  EXPECT_GE(g.x, -3);
  int first, last;
  ASSERT_TRUE(inkColumns(g, &first, &last));
  EXPECT_NEAR(last - first + 1, 12, 2);  // about 0.6 em wide
  // The glyph fits the box.
  EXPECT_GE(-g.x, font->glyphXMin());
  EXPECT_LE(-g.x + g.w - 1, font->glyphXMax());
  EXPECT_LE(g.y, font->glyphYMax());
  EXPECT_GE(g.y - g.h + 1, font->glyphYMin());
}

TEST_F(FontEngineTest, CacheHitsAndSubpixelVariants) {
  FontEngine engine(true, true, true);
  auto file = loadType1(engine);
  ASSERT_NE(file, nullptr);
  auto small = engine.getScaledFont(file, {12, 0, 0, 12}, kPageCtm);
  ASSERT_NE(small, nullptr);
  GlyphImage g;
  for (int frac = 0; frac < 4; ++frac) ASSERT_TRUE(small->glyphImage('a', frac, 0, &g));
  EXPECT_EQ(small->cacheMisses(), 4);
  EXPECT_EQ(small->cacheHits(), 0);
  // All four variants stay cached, and are really shifted renderings.
  GlyphImage g0, g2;
  ASSERT_TRUE(small->glyphImage('a', 0, 0, &g0));
  ASSERT_TRUE(small->glyphImage('a', 2, 3, &g2));  // vertical fraction ignored
  EXPECT_EQ(small->cacheHits(), 2);
  EXPECT_FALSE(g0.freesData());
  EXPECT_NE(g0.data, g2.data);
  int f0, l0, f2, l2;
  ASSERT_TRUE(inkColumns(g0, &f0, &l0));
  ASSERT_TRUE(inkColumns(g2, &f2, &l2));
  int sum0 = 0, sum2 = 0;
  for (int i = 0; i < g0.w * g0.h; ++i) sum0 += g0.data[i];
  for (int i = 0; i < g2.w * g2.h; ++i) sum2 += g2.data[i];
  EXPECT_TRUE(g0.w != g2.w || g0.x != g2.x || sum0 != sum2 ||
              !std::equal(g0.data, g0.data + g0.w * g0.h, g2.data));

  // A 60-pixel font keeps one variant: every fraction hits it.
  auto large = engine.getScaledFont(file, {60, 0, 0, 60}, kPageCtm);
  ASSERT_NE(large, nullptr);
  for (int frac = 0; frac < 4; ++frac) ASSERT_TRUE(large->glyphImage('a', frac, 0, &g));
  EXPECT_EQ(large->cacheMisses(), 1);
  EXPECT_EQ(large->cacheHits(), 3);

  // Without anti-aliasing there is one variant too.
  FontEngine mono(false, true, false);
  auto monoFont = mono.getScaledFont(loadType1(mono), {12, 0, 0, 12}, kPageCtm);
  ASSERT_NE(monoFont, nullptr);
  for (int frac = 0; frac < 4; ++frac) ASSERT_TRUE(monoFont->glyphImage('a', frac, 0, &g));
  EXPECT_EQ(monoFont->cacheMisses(), 1);
}

TEST_F(FontEngineTest, MonoAndAntialiasedImagesAgree) {
  FontEngine aa(true, true, true), mono(true, true, false);
  auto aaFont = aa.getScaledFont(loadType1(aa), {24, 0, 0, 24}, kPageCtm);
  auto monoFont = mono.getScaledFont(loadType1(mono), {24, 0, 0, 24}, kPageCtm);
  ASSERT_NE(aaFont, nullptr);
  ASSERT_NE(monoFont, nullptr);
  GlyphImage a, m;
  ASSERT_TRUE(aaFont->glyphImage('O', 0, 0, &a));
  ASSERT_TRUE(monoFont->glyphImage('O', 0, 0, &m));
  EXPECT_TRUE(a.antialiased);
  EXPECT_FALSE(m.antialiased);
  EXPECT_EQ(m.rowBytes(), (m.w + 7) / 8);
  // Anti-aliased edges have partial coverage; the 1-bit image does not.
  bool partial = false;
  for (int i = 0; i < a.w * a.h; ++i) partial |= a.data[i] > 0 && a.data[i] < 255;
  EXPECT_TRUE(partial);
  int fa, la, fm, lm;
  ASSERT_TRUE(inkColumns(a, &fa, &la));
  ASSERT_TRUE(inkColumns(m, &fm, &lm));
  // Same place within a pixel or two.
  EXPECT_NEAR(fa - a.x, fm - m.x, 2);
  EXPECT_NEAR(la - a.x, lm - m.x, 2);
  EXPECT_NEAR(a.y, m.y, 2);
}

TEST_F(FontEngineTest, GlyphCacheReplacesOldestInSet) {
  // A 40 x 40 anti-aliased box: 43 x 43 = 1849-byte slots, one set to start
  // with, doubled while 8 ways of them stay within 1 MiB: 64 sets.
  GlyphCache cache(0, 0, 40, 40, true);
  ASSERT_TRUE(cache.enabled());
  EXPECT_EQ(cache.sets(), 64);
  auto offer = [&cache](uint32_t code) {
    GlyphImage g;
    g.w = 2, g.h = 2, g.antialiased = true;
    g.ownedData = std::make_unique<uint8_t[]>(4);
    g.ownedData[0] = static_cast<uint8_t>(code);
    g.data = g.ownedData.get();
    cache.store(code, 0, 0, &g);
    EXPECT_FALSE(g.freesData());
    EXPECT_EQ(g.data[0], static_cast<uint8_t>(code));
  };
  // Codes 0, 64, ..., 512 share set 0: nine glyphs in eight ways.
  for (uint32_t i = 0; i < 8; ++i) offer(i * 64);
  GlyphImage g;
  ASSERT_TRUE(cache.lookup(0, 0, 0, &g));  // 0 becomes the newest
  offer(512);                              // evicts 64, the oldest
  EXPECT_TRUE(cache.lookup(0, 0, 0, &g));
  EXPECT_FALSE(cache.lookup(64, 0, 0, &g));
  EXPECT_TRUE(cache.lookup(512, 0, 0, &g));
  EXPECT_EQ(g.data[0], 0);  // 512 & 0xFF
  EXPECT_TRUE(cache.lookup(128, 0, 0, &g));
  EXPECT_FALSE(cache.lookup(16, 1, 0, &g));  // other fraction

  // A glyph larger than the slot is left to the caller.
  GlyphImage big;
  big.w = 50, big.h = 2, big.antialiased = true;
  big.ownedData = std::make_unique<uint8_t[]>(100);
  big.data = big.ownedData.get();
  cache.store(3, 0, 0, &big);
  EXPECT_TRUE(big.freesData());
  EXPECT_FALSE(cache.lookup(3, 0, 0, &big));

  // Set counts by slot size, and no cache for absurd boxes.
  EXPECT_EQ(GlyphCache(0, 0, 10, 10, true).sets(), 128);   // 169 bytes
  EXPECT_EQ(GlyphCache(0, 0, 27, 27, true).sets(), 128);   // 900 bytes
  EXPECT_EQ(GlyphCache(0, 0, 100, 100, true).sets(), 8);   // 10609 bytes
  EXPECT_EQ(GlyphCache(0, 0, 200, 200, true).sets(), 2);   // 41209 bytes
  EXPECT_EQ(GlyphCache(0, 0, 400, 400, true).sets(), 1);   // 162409 bytes
  EXPECT_EQ(GlyphCache(0, 0, 30, 30, false).sets(), 128);  // 5 x 33 bytes
  EXPECT_FALSE(GlyphCache(-100000, -100000, 100000, 100000, true).enabled());
  EXPECT_FALSE(GlyphCache(5, 5, 0, 0, true).enabled());
}

TEST_F(FontEngineTest, ScaledFontCacheIsMostRecentlyUsed) {
  FontEngine engine(true, true, true);
  auto a = loadType1(engine, 1);
  auto b = loadType1(engine, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto first = engine.getScaledFont(a, {10, 0, 0, 10}, kPageCtm);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(engine.findLoadedFontFile({1, 0, -1}), a);
  EXPECT_EQ(engine.findLoadedFontFile({1, 0, 7}), a);         // substitute index ignored
  EXPECT_EQ(engine.findLoadedFontFile({2, 0, -1}), nullptr);  // no scaled font yet
  EXPECT_EQ(engine.findLoadedFontFile({1, 1, -1}), nullptr);
  // Same file and matrices: the same scaled font.
  EXPECT_EQ(engine.getScaledFont(a, {10, 0, 0, 10}, kPageCtm), first);
  // 15 more fonts of b fill the cache; using `first` again keeps it.
  for (int i = 1; i <= 15; ++i) {
    ASSERT_NE(engine.getScaledFont(b, {10.0 + i, 0, 0, 10.0 + i}, kPageCtm), nullptr);
  }
  EXPECT_EQ(engine.getScaledFont(a, {10, 0, 0, 10}, kPageCtm), first);
  // Now b at size 11 is the oldest: a 17th font pushes it out.
  auto b11 = engine.getScaledFont(b, {11, 0, 0, 11}, kPageCtm);  // a hit, moves to front
  ASSERT_NE(engine.getScaledFont(b, {30, 0, 0, 30}, kPageCtm), nullptr);
  EXPECT_EQ(engine.getScaledFont(b, {11, 0, 0, 11}, kPageCtm), b11);
  // b at 12 was the oldest and is gone: asking again makes a new font.
  std::weak_ptr<ScaledFont> weak12 = engine.getScaledFont(b, {12, 0, 0, 12}, kPageCtm);
  (void)weak12;
  // 16 fonts of b push every font of a out; a is no longer found.
  for (int i = 0; i < 16; ++i) engine.getScaledFont(b, {40.0 + i, 0, 0, 40.0 + i}, kPageCtm);
  EXPECT_EQ(engine.findLoadedFontFile({1, 0, -1}), nullptr);
  EXPECT_EQ(engine.findLoadedFontFile({2, 0, -1}), b);
  // The evicted font is only alive through the caller's reference.
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_NE(engine.getScaledFont(a, {10, 0, 0, 10}, kPageCtm), first);
}

TEST_F(FontEngineTest, EvictionOrderCountsDistinctPairs) {
  FontEngine engine(true, true, true);
  auto a = loadType1(engine);
  ASSERT_NE(a, nullptr);
  std::vector<std::weak_ptr<ScaledFont>> made;
  for (int i = 0; i < 17; ++i)
    made.push_back(engine.getScaledFont(a, {8.0 + i, 0, 0, 8.0 + i}, kPageCtm));
  // The 17th pair evicted the least recently used one, and only it.
  EXPECT_TRUE(made[0].expired());
  for (int i = 1; i < 17; ++i) EXPECT_FALSE(made[i].expired()) << i;
  // A different text matrix with the same glyph matrix is another font.
  auto x = engine.getScaledFont(a, {9, 0, 0, 9}, kPageCtm);
  auto y = engine.getScaledFont(a, {4.5, 0, 0, 4.5}, {2, 0, 0, -2, 0, 0});
  EXPECT_EQ(x->glyphMatrix(), y->glyphMatrix());
  EXPECT_NE(x, y);
}

TEST_F(FontEngineTest, TrueTypeMapAndGlyphZero) {
  FontEngine engine(true, true, true);
  // DejaVu Sans: glyph 36 is "A". Code 66 maps to glyph 0 and draws nothing.
  std::vector<int> map(256, 0);
  map['A'] = 36;
  struct Case {
    const char* what;
    FontSource source;
  };
  const Case cases[] = {
      {"memory", FontSource::fromBytes(trueTypeBytes_)},
      {"path", FontSource::fromPath(kTrueTypeFontPath)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = engine.loadTrueTypeFontFile({5, 0, -1}, c.source, map);
    ASSERT_NE(file, nullptr);
    auto font = engine.getScaledFont(file, {20, 0, 0, 20}, kPageCtm);
    ASSERT_NE(font, nullptr);
    GlyphImage g;
    ASSERT_TRUE(font->glyphImage('A', 0, 0, &g));
    EXPECT_NEAR(g.y, 15, 1.5);
    EXPECT_FALSE(font->glyphImage('B', 0, 0, &g));
    EXPECT_FALSE(font->glyphOutline('B').has_value());
    // Codes past the map are glyph indices.
    EXPECT_TRUE(font->glyphImage(300, 0, 0, &g));
    EXPECT_FALSE(font->glyphImage(-1, 0, 0, &g));
  }
  // Without a map codes are glyph indices; glyph 0 still draws nothing.
  auto plain = engine.getScaledFont(
      engine.loadTrueTypeFontFile({6, 0, -1}, FontSource::fromBytes(trueTypeBytes_), {}),
      {20, 0, 0, 20}, kPageCtm);
  ASSERT_NE(plain, nullptr);
  GlyphImage g;
  EXPECT_TRUE(plain->glyphImage(36, 0, 0, &g));
  EXPECT_FALSE(plain->glyphImage(0, 0, 0, &g));
}

TEST_F(FontEngineTest, EveryLoadOperationRendersItsKind) {
  const std::vector<uint8_t> otf = readFontBytes(kOpenTypeCffFontPath);
  ASSERT_FALSE(otf.empty()) << "fonts-urw-base35 is not installed";
  const std::vector<uint8_t> cff = extractCffTable(otf);
  ASSERT_FALSE(cff.empty());
  const std::vector<std::string> enc = asciiLetterEncoding();
  using Load = std::function<std::shared_ptr<FontFile>(FontEngine&)>;
  struct Case {
    const char* what;
    Load load;
    int code;  // a code that draws a glyph standing on the baseline
  };
  const FontFileKey key{3, 0, -1};
  const FontSource t1 = FontSource::fromBytes(type1Bytes_);
  const FontSource t1Disk = FontSource::fromPath(kType1FontPath);
  const FontSource bare = FontSource::fromBytes(cff);
  const FontSource open = FontSource::fromBytes(otf);
  const FontSource tt = FontSource::fromBytes(trueTypeBytes_);
  const Case cases[] = {
      {"Type 1", [&](FontEngine& e) { return e.loadType1FontFile(key, t1, enc); }, 'H'},
      {"Type 1 from disk", [&](FontEngine& e) { return e.loadType1FontFile(key, t1Disk, enc); },
       'H'},
      {"bare CFF", [&](FontEngine& e) { return e.loadCompactType1FontFile(key, bare, enc); }, 'H'},
      {"OpenType CFF", [&](FontEngine& e) { return e.loadOpenTypeCompactFontFile(key, open, enc); },
       'H'},
      // Not CID-keyed: codes are glyph indices.
      {"CFF as CID", [&](FontEngine& e) { return e.loadCidFontFile(key, bare); }, 41},
      {"OpenType CFF as CID", [&](FontEngine& e) { return e.loadOpenTypeCidFontFile(key, open); },
       41},
      {"TrueType", [&](FontEngine& e) { return e.loadTrueTypeFontFile(key, tt, {}); }, 43},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // enableT1lib changes nothing: FreeType serves every kind.
    for (bool t1 : {false, true}) {
      FontEngine engine(t1, true, true);
      std::shared_ptr<FontFile> file = c.load(engine);
      ASSERT_NE(file, nullptr);
      auto font = engine.getScaledFont(file, {20, 0, 0, 20}, kPageCtm);
      ASSERT_NE(font, nullptr);
      GlyphImage g;
      ASSERT_TRUE(font->glyphImage(c.code, 0, 0, &g));
      EXPECT_GT(g.w, 5);
      EXPECT_GT(g.y, 10);
      EXPECT_NEAR(g.h - g.y, 0, 1.5);
      EXPECT_TRUE(font->glyphOutline(c.code).has_value());
    }
  }
}

TEST_F(FontEngineTest, Type1CodeWithoutNameDrawsGlyphZero) {
  FontEngine engine(true, true, true);
  auto font = engine.getScaledFont(loadType1(engine), {20, 0, 0, 20}, kPageCtm);
  ASSERT_NE(font, nullptr);
  GlyphImage g;
  // Code 1 has no name: glyph 0 (.notdef) is rendered, not skipped.
  EXPECT_TRUE(font->glyphImage(1, 0, 0, &g));
}

TEST_F(FontEngineTest, GlyphOutlinesInTextSpace) {
  FontEngine engine(true, true, true);
  auto file = loadType1(engine);
  // The device transform must not matter for outlines: only t does.
  auto font = engine.getScaledFont(file, {10, 0, 0, 10}, {3, 0, 0, -3, 0, 300});
  ASSERT_NE(font, nullptr);
  std::optional<RasterPath> o = font->glyphOutline('O');
  ASSERT_TRUE(o.has_value());
  int subpaths = 0;
  double xMin = 1e9, yMin = 1e9, xMax = -1e9, yMax = -1e9;
  for (int i = 0; i < o->length(); ++i) {
    subpaths += (o->flags(i) & kPathSubpathStart) != 0;
    if (o->flags(i) & kPathSubpathEnd) {
      EXPECT_TRUE(o->flags(i) & kPathClosed);
    }
    xMin = std::min(xMin, o->point(i).x), xMax = std::max(xMax, o->point(i).x);
    yMin = std::min(yMin, o->point(i).y), yMax = std::max(yMax, o->point(i).y);
  }
  EXPECT_EQ(subpaths, 2);  // outer and inner contour
  // "O" of a 10-unit font: about 0.74 tall from just below the baseline, y up.
  EXPECT_NEAR(yMin, -0.1, 0.3);
  EXPECT_NEAR(yMax, 7.5, 0.6);
  EXPECT_GT(xMin, 0);
  EXPECT_NEAR(xMax - xMin, 7, 1.2);

  // A slanted, doubled text matrix maps the outline with it.
  auto wide = engine.getScaledFont(file, {20, 0, 5, 10}, kPageCtm);
  std::optional<RasterPath> w = wide->glyphOutline('O');
  ASSERT_TRUE(w.has_value());
  double wxMax = -1e9;
  for (int i = 0; i < w->length(); ++i) wxMax = std::max(wxMax, w->point(i).x);
  EXPECT_NEAR(wxMax, 2 * xMax + 5 * 0.75, 1.5);
  // A space has no outline segments.
  std::optional<RasterPath> space = font->glyphOutline(' ');
  EXPECT_TRUE(!space.has_value() || space->empty());
}

TEST_F(FontEngineTest, BadFontProgramsFailCleanly) {
  FontEngine engine(true, true, true);
  const std::vector<uint8_t> junk = {'%', '!', 'P', 'S', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<uint8_t> truncated(trueTypeBytes_.begin(), trueTypeBytes_.begin() + 200);
  const FontSource sources[] = {FontSource(),
                                FontSource::fromBytes({}),
                                FontSource::fromBytes(junk),
                                FontSource::fromBytes(truncated),
                                FontSource::fromPath("/nonexistent/font.ttf"),
                                FontSource::fromBytes(type1Bytes_, 5)};
  const FontFileKey key{9, 0, -1};
  const std::vector<std::string> enc = asciiLetterEncoding();
  for (size_t i = 0; i < std::size(sources); ++i) {
    SCOPED_TRACE(i);
    const FontSource& s = sources[i];
    EXPECT_EQ(engine.loadTrueTypeFontFile(key, s, {}), nullptr);
    EXPECT_EQ(engine.loadCidFontFile(key, s), nullptr);
    EXPECT_EQ(engine.loadOpenTypeCidFontFile(key, s), nullptr);
    EXPECT_EQ(engine.loadOpenTypeCompactFontFile(key, s, enc), nullptr);
    EXPECT_EQ(engine.loadCompactType1FontFile(key, s, enc), nullptr);
    if (i != 3) {
      EXPECT_EQ(engine.loadType1FontFile(key, s, enc), nullptr);
    }
  }
  // FreeType switched off: nothing loads.
  FontEngine none(true, false, true);
  EXPECT_FALSE(none.hasFreeType());
  EXPECT_EQ(none.loadType1FontFile(key, FontSource::fromBytes(type1Bytes_), enc), nullptr);
  EXPECT_EQ(none.getScaledFont(nullptr, {1, 0, 0, 1}, kPageCtm), nullptr);
}

TEST_F(FontEngineTest, ExtremeMatricesStayBounded) {
  FontEngine engine(true, true, true);
  auto file = loadType1(engine);
  struct Case {
    const char* what;
    std::array<double, 4> t;
  };
  const Case cases[] = {
      {"tiny", {1e-6, 0, 0, 1e-6}},
      {"huge", {1e7, 0, 0, 1e7}},
      {"beyond FreeType", {70000, 0, 0, 70000}},
      {"flat and wide", {1e5, 0, 0, 0.2}},
      {"infinite", {std::numeric_limits<double>::infinity(), 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto font = engine.getScaledFont(file, c.t, kPageCtm);
    ASSERT_NE(font, nullptr);
    GlyphImage g;
    if (font->glyphImage('W', 1, 0, &g)) {
      EXPECT_LE(int64_t{g.rowBytes()} * g.h, int64_t{1} << 26);
    }
    font->glyphOutline('W');
  }
}

}  // namespace
}  // namespace raster_test
