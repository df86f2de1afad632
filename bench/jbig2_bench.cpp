// JBIG2 decoding throughput of Jbig2Decoder against jbig2dec (libjbig2dec,
// linked here only as the reference) on generated pages of 1700 x 2200
// pixels coded by the test encoder: a generic region (template 0, typical
// prediction), a page of text (symbol dictionary and text region), a
// halftone region, and a page refined from a generic region. Without
// libjbig2dec only our decoder is timed. After the runs the program prints
// the throughput ratio per page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filters/jbig2_decoder.h"
#include "filters/memory_source.h"
#include "jbig2_test_encoder.h"
#include "jbig2_test_pages.h"
#include "throughput_reporter.h"

#ifdef TAVREL_HAVE_JBIG2DEC
#include <cstddef>
#include <cstdint>
extern "C" {
#include <jbig2.h>
}
#endif

namespace {

using namespace jbig2test;

// Page size in pixels for every sample.
constexpr int32_t kW = 1700, kH = 2200;

struct Sample {
  const char* name;
  std::string data;
};

// A page of "text": 30 symbols placed in lines.
std::string textPage() {
  // Symbol widths cycle through 12 to 18 and heights through 20, 24 and 28.
  std::vector<Image> symbols;
  for (int i = 0; i < 30; ++i) symbols.push_back(sampleImage(12 + i % 7, 20 + (i % 3) * 4, 100u + static_cast<uint32_t>(i)));
  std::vector<Instance> instances;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (const Image& s : symbols) sizes.emplace_back(s.width, s.height);
  uint32_t id = 0;
  // Rows start at y = 40 and step by 44 (49 rows); columns start at x = 40 and step by 22 (75
  // columns), giving 3675 instances whose symbol ids cycle through 0 to 29.
  for (int32_t y = 40; y + 40 < kH; y += 44)
    for (int32_t x = 40; x + 30 < kW; x += 22) instances.push_back({id++ % 30, x, y});
  std::vector<int64_t> runs = {0, 30};
  // The second argument is the segment type from the JBIG2 standard: 48 page information, 0 symbol
  // dictionary, 6 immediate text region; the text region refers to segment 1.
  return segment(0, 48, pageInformation(kW, kH, false)) +
         segment(1, 0, symbolDictionary(symbols, runs, 30, nominal(0, false))) +
         segmentReferring(2, 6, {1}, textRegion(kW, kH, 0, 0, 0, instances, sizes, {}));
}

std::string halftonePage() {
  std::vector<Image> patterns;
  for (int i = 0; i < 16; ++i) {
    Image p = blank(8, 8, false);
    // 13 and 64 share no factor, so the positions (13k) % 64 are distinct and pattern i has
    // exactly 4i black pixels, 0 to 60.
    for (int k = 0; k < i * 4; ++k) p.px[static_cast<size_t>((k * 13) % 64)] = 1;
    patterns.push_back(p);
  }
  // A grid of 1700 / 8 = 212 by 2200 / 8 = 275 cells of 8 by 8 pixels.
  HalftoneGrid g{kW / 8, kH / 8, 0, 0, 8 * 256, 0, {}};
  for (int32_t m = 0; m < g.gridH; ++m)
    for (int32_t n = 0; n < g.gridW; ++n) g.gray.push_back((m / 16 + n / 16) % 16);
  return segment(0, 48, pageInformation(kW, kH, false)) + segment(1, 16, patternDictionary(patterns)) +
         segmentReferring(2, 22, {1}, halftoneRegion(kW, kH, 0, 0, 0, false, 0, false, g, 16, 8, 8));
}

std::string refinedPage(const Image& page) {
  // The refinement region codes refined against page, which the generic region in segment 1 codes
  // first.
  const Image refined = flipSome(page, 9, 50);
  RefinementOptions o;
  o.typicalPrediction = true;
  return segment(0, 48, pageInformation(kW, kH, false)) +
         segment(1, 38, genericRegion(page, 0, 0, 0, nominal(0, true))) +
         segment(2, 42, refinementRegion(refined, page, 0, 0, 4, o));
}

std::vector<Sample>& samples() {
  static std::vector<Sample> kSamples = [] {
    const Image page = sampleImage(kW, kH, 7);
    return std::vector<Sample>{
        {"generic", segment(0, 48, pageInformation(kW, kH, false)) +
                        segment(1, 38, genericRegion(page, 0, 0, 0, nominal(0, true)))},
        {"text", textPage()},
        {"halftone", halftonePage()},
        {"refinement", refinedPage(page)},
    };
  }();
  return kSamples;
}

// Packed 1-bit rows: (1700 + 7) / 8 = 213 bytes * 2200 = 468600 bytes per page.
constexpr int64_t kPageBytes = int64_t{(kW + 7) / 8} * kH;

void BM_TavrelJbig2(benchmark::State& state) {
  const Sample& s = samples()[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.name);
  std::vector<uint8_t> out(static_cast<size_t>(kPageBytes));
  for (auto _ : state) {
    // A new decoder per iteration, so its setup is timed along with decoding.
    Jbig2Decoder d(MemorySource::copyOf(s.data.data(), static_cast<int64_t>(s.data.size())), PdfObject::makeNull());
    d.restart();
    // readBytes must fill the whole page buffer; anything shorter fails the benchmark.
    if (d.readBytes(out.data(), static_cast<int32_t>(out.size())) != static_cast<int32_t>(out.size()))
      state.SkipWithError("short output");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_TavrelJbig2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(0.5);

#ifdef TAVREL_HAVE_JBIG2DEC
void BM_Jbig2dec(benchmark::State& state) {
  const Sample& s = samples()[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.name);
  for (auto _ : state) {
    // Embedded mode reads segments without a JBIG2 file header, which matches the samples: they
    // start directly with a segment.
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
    jbig2_data_in(ctx, reinterpret_cast<const unsigned char*>(s.data.data()), s.data.size());
    // None of the samples has an end-of-page segment, so the page is completed explicitly before
    // taking it.
    jbig2_complete_page(ctx);
    Jbig2Image* image = jbig2_page_out(ctx);
    if (!image) state.SkipWithError("jbig2dec failed");
    benchmark::DoNotOptimize(image);
    // The page is released only when one came out, before the context is freed.
    if (image) jbig2_release_page(ctx, image);
    jbig2_ctx_free(ctx);
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_Jbig2dec)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(0.5);
#endif

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithThroughputSummary(argc, argv, [](const bench::ThroughputReporter& r) {
    for (size_t i = 0; i < samples().size(); ++i) {
      // Run names carry the sample index and "min_time:0.500"; a ratio is printed only when both
      // rates are positive.
      const double ours = r.rate("BM_TavrelJbig2/" + std::to_string(i) + "/min_time:0.500");
      const double theirs = r.rate("BM_Jbig2dec/" + std::to_string(i) + "/min_time:0.500");
      if (ours > 0 && theirs > 0)
        std::printf("%s: Jbig2Decoder/jbig2dec throughput ratio: %.2f\n", samples()[i].name, ours / theirs);
    }
  });
}
