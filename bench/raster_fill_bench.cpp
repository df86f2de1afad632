// Filling a page-sized random polygon of 1000 edges (nonzero rule).
#include <benchmark/benchmark.h>

#include "raster_bench_util.h"

namespace {

using namespace raster_bench;

// state.range(0) selects the color mode and state.range(1) the dpi, so the four modes times 150
// and 600 dpi give eight runs.
void BM_FillRandomPolygon(benchmark::State& state) {
  const auto mode = static_cast<RasterColorMode>(state.range(0));
  const int dpi = static_cast<int>(state.range(1));
  Page page(mode, dpi);
  // A fixed seed gives the same vertex sequence on every run, and the coordinates scale with the
  // page size.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> ux(0, page.bitmap->width());
  std::uniform_real_distribution<double> uy(0, page.bitmap->height());
  RasterPath path;
  path.beginSubpath(ux(rng), uy(rng));
  // The start point, 999 lines and the closing edge make the 1000 edges.
  for (int i = 1; i < 1000; ++i) path.appendLine(ux(rng), uy(rng));
  path.closeSubpath();
  page.engine->setFillColor(benchColor(mode));
  for (auto _ : state) {
    page.engine->fill(path, false);
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetLabel(std::string(modeName(state.range(0))) + " " + std::to_string(dpi) + "dpi");
}
BENCHMARK(BM_FillRandomPolygon)
    ->ArgsProduct({{0, 1, 2, 3}, {150, 600}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
