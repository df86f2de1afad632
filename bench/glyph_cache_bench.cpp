// fillChar of cached glyphs: a page of 10-point text at 150 dpi, every glyph
// already in its font's cache (the hot path of text pages). Reports glyphs
// per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "raster/font_engine.h"
#include "raster_bench_util.h"

namespace {

using namespace raster_bench;

void BM_FillCachedGlyphs(benchmark::State& state) {
  const auto mode = static_cast<RasterColorMode>(state.range(0));
  std::ifstream in("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> encoding(256);
  for (int c = 'a'; c <= 'z'; ++c) encoding[c] = std::string(1, static_cast<char>(c));
  Page page(mode, 150);
  const double scale = 150.0 / 72;
  const RasterMatrix ctm = {scale, 0, 0, -scale, 0, page.bitmap->height() + 0.0};
  page.engine->setTransform(ctm);
  page.engine->setFillColor(benchColor(mode));
  FontEngine engine(true, true, mode != RasterColorMode::Mono1);
  auto file =
      engine.loadType1FontFile({1, 0, -1}, FontSource::fromBytes(std::move(bytes)), encoding);
  if (!file) {
    state.SkipWithError("NimbusRoman-Regular.t1 (fonts-urw-base35) not found");
    return;
  }
  auto font = engine.getScaledFont(file, {10, 0, 0, 10}, ctm);
  // One line of 100 glyphs at varying sub-pixel positions, 60 lines a page.
  constexpr int kPerLine = 100, kLines = 60;
  auto drawPage = [&] {
    for (int line = 0; line < kLines; ++line) {
      double x = 36;
      for (int i = 0; i < kPerLine; ++i) {
        const int code = 'a' + (i * 7 + line) % 26;
        page.engine->fillChar(x, 760 - 12 * line, code, font.get());
        x += 5.37;
      }
    }
  };
  drawPage();  // fills the cache
  for (auto _ : state) {
    drawPage();
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetItemsProcessed(state.iterations() * kPerLine * kLines);
  state.counters["hit_rate"] =
      static_cast<double>(font->cacheHits()) / (font->cacheHits() + font->cacheMisses());
  state.SetLabel(modeName(state.range(0)));
}
BENCHMARK(BM_FillCachedGlyphs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
