// Jbig2Decoder with refinement regions, refinement/aggregate symbol
// dictionaries, refined text instances, pattern dictionaries and halftone
// regions, and the guards on references and region sizes: pages coded by
// the test encoder must decode to the page composed directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
using jbig2test::RefinementOptions;
using jbig2test::segment;
using jbig2test::segmentReferring;
using jbig2test::TextInstance;

const std::string kPage = segment(0, 48, jbig2test::pageInformation(40, 30, false));

TEST(Jbig2RefinementTest, RefinementRegionsRoundTrip) {
  const Image a = jbig2test::sampleImage(29, 21, 3);
  struct Case {
    int templateId;
    bool tpgron;
    uint32_t flipEvery;
  };
  const Case cases[] = {{0, false, 7}, {0, true, 40}, {1, false, 7}, {1, true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "template " << c.templateId << " tpgron " << c.tpgron);
    RefinementOptions o;
    o.templateId = c.templateId;
    o.typicalPrediction = c.tpgron;
    o.at[0][0] = 1;  // not the nominal positions
    o.at[1][1] = 1;
    const Image b = jbig2test::flipSome(a, 5, c.flipEvery);
    const Image d = jbig2test::flipSome(b, 6, c.flipEvery);
    const std::string generic = jbig2test::genericRegion(a, 5, 4, 0, jbig2test::nominal(0, false));

    // No referred-to segment: the page under the region is refined, and
    // REPLACE puts the result back.
    Image want = blank(40, 30, false);
    combine(&want, b, 5, 4, 4);
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 38, generic) + segment(2, 42, jbig2test::refinementRegion(b, a, 5, 4, 4, o))),
              pageBytes(want));

    // An intermediate generic region (never drawn itself) refined twice:
    // intermediate refinement, then immediate refinement drawn with XOR.
    Image page = blank(40, 30, false);
    combine(&page, a, 5, 4, 0);  // drawn first, so that XOR shows
    combine(&page, d, 5, 4, 2);
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 38, generic) + segment(2, 36, generic) +
                          segmentReferring(3, 40, {2}, jbig2test::refinementRegion(b, a, 5, 4, 0, o)) +
                          segmentReferring(4, 42, {3}, jbig2test::refinementRegion(d, b, 5, 4, 2, o))),
              pageBytes(page));
  }
}

TEST(Jbig2RefinementTest, RefinementReferences) {
  const Image a = jbig2test::sampleImage(16, 10, 8);
  const Image b = jbig2test::flipSome(a, 9, 5);
  const std::string generic = jbig2test::genericRegion(a, 0, 0, 0, jbig2test::nominal(1, false));
  const std::string refine = jbig2test::refinementRegion(b, a, 0, 0, 0, {});
  Image drawn = blank(40, 30, false);
  combine(&drawn, b, 0, 0, 0);
  struct Case {
    const char* name;
    std::string segments;
    Image want;
  };
  const Case cases[] = {
      {"intermediate region drawn by its refinement", segment(1, 36, generic) + segmentReferring(2, 42, {1}, refine),
       drawn},
      // An intermediate region is used up by the refinement of it.
      {"second refinement of the same region", segment(1, 36, generic) + segmentReferring(2, 42, {1}, refine) +
                                                  segmentReferring(3, 42, {1}, jbig2test::refinementRegion(a, a, 20, 0, 0, {})),
       drawn},
      {"reference that is not a bitmap", segment(1, 48, jbig2test::pageInformation(40, 30, false)) +
                                             segmentReferring(2, 42, {1}, refine),
       blank(40, 30, false)},
      {"reference to no segment", segmentReferring(2, 42, {7}, refine), blank(40, 30, false)},
      {"two references", segment(1, 36, generic) + segment(2, 36, generic) + segmentReferring(3, 42, {1, 2}, refine),
       blank(40, 30, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeJbig2(kPage + c.segments), pageBytes(c.want));
  }
}

// An aggregate symbol's image: its instances placed with OR.
Image aggregateImage(int32_t w, int32_t h, const std::vector<TextInstance>& instances, const std::vector<Image>& symbols) {
  Image im = blank(w, h, false);
  for (const TextInstance& in : instances) combine(&im, symbols[in.id], in.x, in.y, 0);
  return im;
}

TEST(Jbig2RefinementTest, AggregateDictionariesAndRefinedText) {
  const std::vector<Image> inputs = {jbig2test::sampleImage(5, 7, 11), jbig2test::sampleImage(6, 7, 12),
                                     jbig2test::sampleImage(4, 9, 13)};
  for (bool huffman : {false, true})
    for (int rt : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (huffman ? "Huffman" : "arithmetic") << " refinement template " << rt);
      RefinementOptions ro;
      ro.templateId = rt;
      // New symbols: input 1 refined (offset by one pixel), an aggregate of
      // inputs 0 and 2, and an aggregate holding a refined instance of the
      // first new symbol.
      std::vector<jbig2test::AggregateSymbol> fresh(3);
      fresh[0].image = jbig2test::flipSome(inputs[1], 14, 6);
      fresh[0].from = 1;
      fresh[0].rdx = 1;
      fresh[1].instances = {{0, 0, 0, {}}, {2, 6, 1, {}}};
      fresh[1].image = aggregateImage(11, 10, fresh[1].instances, inputs);
      const Image refinedInstance = jbig2test::flipSome(fresh[0].image, 15, 4);
      std::vector<Image> upTo3 = inputs;
      upTo3.push_back(fresh[0].image);
      upTo3.push_back(fresh[1].image);
      fresh[2].instances = {{3, 1, 0, {&refinedInstance, 0, 0}}, {0, 9, 2, {}}};
      fresh[2].image = aggregateImage(14, 12, {{0, 9, 2, {}}}, upTo3);  // heights grow (table B.4)
      combine(&fresh[2].image, refinedInstance, 1, 0, 0);

      const std::string inputDictionary =
          huffman ? jbig2test::huffmanDictionary(inputs)
                  : jbig2test::symbolDictionary(inputs, {0, 3}, 3, jbig2test::nominal(0, false));
      const std::string aggregate = jbig2test::aggregateDictionary(inputs, fresh, huffman, ro);
      std::vector<Image> symbols;
      for (const auto& f : fresh) symbols.push_back(f.image);
      // A text region of the new symbols with a refined instance.
      const Image refinedText = jbig2test::flipSome(symbols[1], 16, 5);
      const std::vector<TextInstance> instances = {{1, 12, 1, {&refinedText, 1, -1}}, {0, 2, 3, {}}, {2, 24, 15, {}}};
      const std::string text = jbig2test::codedTextRegion(40, 30, 0, 0, huffman, true, instances, symbols, ro);
      Image want = blank(40, 30, false);
      combine(&want, symbols[0], 2, 3, 0);
      combine(&want, refinedText, 12, 1, 0);
      combine(&want, symbols[2], 24, 15, 0);
      EXPECT_EQ(decodeJbig2(kPage + segment(1, 0, inputDictionary) + segmentReferring(2, 0, {1}, aggregate) +
                            segmentReferring(3, 6, {2}, text)),
                pageBytes(want));
    }
}

// Patterns of increasing darkness.
std::vector<Image> patterns(int count, int32_t w, int32_t h) {
  std::vector<Image> out;
  for (int i = 0; i < count; ++i) {
    Image p = blank(w, h, false);
    for (int k = 0; k < i * w * h / count; ++k) p.px[static_cast<size_t>((k * 7) % (w * h))] = 1;
    out.push_back(p);
  }
  return out;
}

TEST(Jbig2HalftoneTest, HalftoneRegionsRoundTrip) {
  const std::vector<Image> pats = patterns(6, 4, 3);
  struct Case {
    const char* name;
    jbig2test::HalftoneGrid grid;
    bool skip;
    int combineOp;
    bool defaultBlack;
    bool mmrPatterns;
    bool mmrPlanes;
  };
  auto grid = [](int32_t w, int32_t h, int32_t x, int32_t y, uint16_t rx, uint16_t ry, bool zeroOutside) {
    jbig2test::HalftoneGrid g{w, h, x, y, rx, ry, {}};
    for (int32_t i = 0; i < w * h; ++i) g.gray.push_back((i * 5 + i / w) % 6);
    if (zeroOutside)  // skipped cells must be 0
      for (int32_t m = 0; m < h; ++m)
        for (int32_t n = 0; n < w; ++n) {
          const int64_t cx = jbig2test::cellX(g, m, n), cy = jbig2test::cellY(g, m, n);
          if (cx + 4 <= 0 || cx >= 36 || cy + 3 <= 0 || cy >= 26) g.gray[static_cast<size_t>(m * w + n)] = 0;
        }
    return g;
  };
  const Case cases[] = {
      {"axis-aligned grid, OR", grid(9, 8, 0, 0, 4 * 256, 0, false), false, 0, false, false, false},
      {"offset grid, XOR on black", grid(9, 9, -2 * 256, 256, 4 * 256, 0, false), false, 2, true, false, false},
      {"rotated grid with skipped cells", grid(14, 14, -8 * 256, 4 * 256, 3 * 256, 256 + 128, true), true, 0, false,
       false, false},
      {"MMR patterns", grid(9, 8, 0, 0, 4 * 256, 0, false), false, 0, false, true, false},
      {"MMR gray-scale planes", grid(9, 8, 0, 0, 4 * 256, 0, false), false, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mmr;
    if (c.mmrPatterns) {
      faxtest::Image all{24, 3, std::vector<uint8_t>(72)};
      for (int i = 0; i < 6; ++i)
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 4; ++x) all.black[static_cast<size_t>(y * 24 + i * 4 + x)] = pats[i].at(x, y);
      mmr = faxtest::encode(all, {faxtest::Coding::Group4});
    }
    const std::string dictionary = jbig2test::patternDictionary(pats, c.mmrPatterns ? &mmr : nullptr);
    // MMR planes follow each other, each ended by an EOFB.
    std::string planes;
    if (c.mmrPlanes)
      for (const Image& p : jbig2test::grayPlanes(c.grid, 6))
        planes += faxtest::encode(faxtest::Image{p.width, p.height, p.px}, {faxtest::Coding::Group4});
    const std::string region = jbig2test::halftoneRegion(36, 26, 2, 3, 0, c.defaultBlack, c.combineOp, c.skip, c.grid,
                                                         6, 4, 3, c.mmrPlanes ? &planes : nullptr);
    Image r = blank(36, 26, c.defaultBlack);
    for (int32_t m = 0; m < c.grid.gridH; ++m)
      for (int32_t n = 0; n < c.grid.gridW; ++n)
        combine(&r, pats[static_cast<size_t>(c.grid.gray[static_cast<size_t>(m * c.grid.gridW + n)])],
                static_cast<int32_t>(jbig2test::cellX(c.grid, m, n)), static_cast<int32_t>(jbig2test::cellY(c.grid, m, n)),
                c.combineOp);
    Image want = blank(40, 30, false);
    combine(&want, r, 2, 3, 0);
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 16, dictionary) + segmentReferring(2, 22, {1}, region)), pageBytes(want));
    // Only a pattern dictionary will do.
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 16, dictionary) + segmentReferring(2, 22, {0}, region)),
              pageBytes(blank(40, 30, false)));
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 16, dictionary) + segmentReferring(2, 22, {1, 1}, region)),
              pageBytes(blank(40, 30, false)));
  }
}

TEST(Jbig2DecoderGuardsTest, RegionsBoundedByThePage) {
  const Image a = jbig2test::sampleImage(12, 6, 21);
  const std::string small = segment(3, 38, jbig2test::genericRegion(a, 1, 1, 0, jbig2test::nominal(0, false)));
  Image want = blank(40, 30, false);
  combine(&want, a, 1, 1, 0);
  // A generic region of 4000 x 4000 pixels (2 MB) on a 40 x 30 page ends
  // the reading; a text region that large is dropped.
  std::string huge = jbig2test::genericRegion(a, 0, 0, 0, jbig2test::nominal(0, false));
  huge.replace(0, 8, std::string("\x00\x00\x0F\xA0\x00\x00\x0F\xA0", 8));
  EXPECT_EQ(decodeJbig2(kPage + segment(1, 38, huge) + small), pageBytes(blank(40, 30, false)));
  std::string hugeText = jbig2test::codedTextRegion(4000, 4000, 0, 0, false, false, {}, {a});
  EXPECT_EQ(decodeJbig2(kPage + segment(1, 6, hugeText) + small), pageBytes(want));
  // Regions before the page information draw nothing and do not end the
  // reading.
  EXPECT_EQ(decodeJbig2(small + kPage + small), pageBytes(want));
  // Segment data longer than its decoder needs is skipped by its length.
  std::string padded = jbig2test::genericRegion(a, 1, 1, 0, jbig2test::nominal(0, false)) + std::string(50, '\x55');
  EXPECT_EQ(decodeJbig2(kPage + segment(3, 38, padded) + segment(4, 62, "xyz") + small), pageBytes(want));
}

TEST(Jbig2DecoderGuardsTest, PatternAndGridBounds) {
  // A halftone region of default pixel black draws its region black when
  // its dictionary and grid are accepted, and nothing otherwise. The coded
  // data is empty (patterns white, gray values 0).
  auto dictionary = [](int64_t patterns) {
    std::string d = std::string("\x00\x01\x01", 3);  // arithmetic, template 0, 1 x 1 patterns
    jbig2test::put32(&d, static_cast<uint32_t>(patterns - 1));
    return d;
  };
  auto halftone = [](uint32_t gridW, uint32_t gridH) {
    std::string d;
    for (uint32_t v : {8u, 6u, 0u, 0u}) jbig2test::put32(&d, v);  // 8 x 6 at (0, 0)
    d.push_back(0);
    d.push_back(static_cast<char>(0x80));  // default pixel black, OR
    for (uint32_t v : {gridW, gridH, 0u, 0u}) jbig2test::put32(&d, v);
    d += std::string("\x01\x00\x00\x00", 4);  // grid vector (1, 0)
    return d;
  };
  Image black = blank(40, 30, false);
  combine(&black, blank(8, 6, true), 0, 0, 0);
  struct Case {
    const char* name;
    int64_t patterns;
    uint32_t gridW, gridH;
    bool drawn;
  };
  const Case cases[] = {
      {"most patterns", limits::kMaxJbig2Patterns, 4, 4, true},
      {"too many patterns", limits::kMaxJbig2Patterns + 1, 4, 4, false},
      {"most grid cells", 2, 1 << 12, 1 << 12, true},
      {"too many grid cells", 2, (1 << 12) + 1, 1 << 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeJbig2(kPage + segment(1, 16, dictionary(c.patterns)) +
                          segmentReferring(2, 22, {1}, halftone(c.gridW, c.gridH))),
              pageBytes(c.drawn ? black : blank(40, 30, false)));
  }
}

}  // namespace
