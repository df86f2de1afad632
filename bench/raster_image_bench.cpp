// Images drawn over a whole 150 dpi RGB page, the way scanned documents
// draw: gray and RGB rows, shrunk from 300 dpi or enlarged from a smaller
// scan, upright or a quarter turned (landscape pages); and the flattening
// of a page onto the paper color at its end. Items are page pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "raster_bench_util.h"

namespace {

using namespace raster_bench;

// Rows of a synthetic scan: a ramp with a little noise, repeated.
struct ScanRows {
  int width, components;
  std::vector<uint8_t> row;
  static bool next(void* data, uint8_t* colors, uint8_t*) {
    auto* s = static_cast<ScanRows*>(data);
    std::memcpy(colors, s->row.data(), s->row.size());
    return true;
  }
};

struct ImageCase {
  const char* name;
  bool rgb;
  double scale;  // source pixels per page pixel
  bool quarterTurn;
};

constexpr ImageCase kImageCases[] = {
    {"gray 300 dpi", false, 2.0, false},   {"rgb 300 dpi", true, 2.0, false},
    {"gray enlarged", false, 0.68, false}, {"gray 300 dpi, quarter turn", false, 2.0, true},
    {"rgb enlarged, quarter turn", true, 0.68, true},
};

void BM_DrawPageImage(benchmark::State& state) {
  const ImageCase& c = kImageCases[state.range(0)];
  Page page(RasterColorMode::Bgr8, 150);
  const int pw = page.bitmap->width(), ph = page.bitmap->height();
  // A quarter-turned image is stored landscape.
  const int iw = static_cast<int>((c.quarterTurn ? ph : pw) * c.scale);
  const int ih = static_cast<int>((c.quarterTurn ? pw : ph) * c.scale);
  ScanRows rows{iw, c.rgb ? 3 : 1, {}};
  rows.row.resize(static_cast<size_t>(iw) * rows.components);
  for (size_t i = 0; i < rows.row.size(); ++i) rows.row[i] = static_cast<uint8_t>((i * 7 + (i >> 5) * 3) & 0xff);
  const double upright[6] = {static_cast<double>(pw), 0, 0, static_cast<double>(ph), 0, 0};
  const double turned[6] = {0, static_cast<double>(ph), -static_cast<double>(pw), 0, static_cast<double>(pw), 0};
  const RasterColorMode sourceMode = c.rgb ? RasterColorMode::Bgr8 : RasterColorMode::Mono8;
  for (auto _ : state) {
    page.engine->drawImage(ScanRows::next, &rows, sourceMode, false, iw, ih, c.quarterTurn ? turned : upright);
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{pw} * ph);
  state.SetLabel(c.name);
}
BENCHMARK(BM_DrawPageImage)->DenseRange(0, std::size(kImageCases) - 1)->Unit(benchmark::kMillisecond);

// A text page's alpha: unpainted paper, with lines of glyph-like runs of
// opaque and anti-aliased edge pixels.
void BM_FlattenTextPage(benchmark::State& state) {
  Page page(RasterColorMode::Bgr8, 150);
  const int w = page.bitmap->width(), h = page.bitmap->height();
  for (auto _ : state) {
    state.PauseTiming();
    page.engine->clearTo(RasterColor::rgb(255, 255, 255), 0);
    for (int y = 0; y < h; ++y) {
      if (y % 24 >= 14) continue;  // between lines of text
      uint8_t* a = page.bitmap->alphaRow(y);
      for (int x = 40; x < w - 40; ++x) {
        const int phase = (x * 13 + y * 5) % 11;
        a[x] = phase < 3 ? 255 : phase == 3 ? 120 : 0;
      }
    }
    state.ResumeTiming();
    page.engine->flattenOntoBackdrop(RasterColor::rgb(255, 255, 255));
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_FlattenTextPage)->Unit(benchmark::kMillisecond);

}  // namespace
