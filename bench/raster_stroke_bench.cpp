// Stroking 10,000 short dashed lines (one path of 10,000 subpaths, width 1.5
// device pixels, round caps) on a 150 dpi page.
#include <benchmark/benchmark.h>

#include "raster_bench_util.h"

namespace {

using namespace raster_bench;

// state.range(1) is the line width in tenths of a device pixel: 15 gives 1.5, and 0 gives width 0,
// which the label calls a hairline.
void BM_StrokeDashedLines(benchmark::State& state) {
  const auto mode = static_cast<RasterColorMode>(state.range(0));
  Page page(mode, 150);
  std::mt19937 rng(99);
  // Start points keep 10 pixels from each edge, but the end offsets reach 30, so a segment may end
  // up to 20 pixels off the page.
  std::uniform_real_distribution<double> ux(10, page.bitmap->width() - 10);
  std::uniform_real_distribution<double> uy(10, page.bitmap->height() - 10);
  std::uniform_real_distribution<double> ud(-30, 30);
  RasterPath path;
  for (int i = 0; i < 10000; ++i) {
    const double x = ux(rng), y = uy(rng);
    path.beginSubpath(x, y);
    path.appendLine(x + ud(rng), y + ud(rng));
  }
  // The dashes are 4 on and 3 off, starting at phase 0.
  const double dash[] = {4, 3};
  page.engine->setDash(dash, 2, 0);
  page.engine->setLineWidth(state.range(1) / 10.0);
  page.engine->setLineCap(LineCap::Round);
  page.engine->setStrokeColor(benchColor(mode));
  for (auto _ : state) {
    page.engine->stroke(path);
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetLabel(std::string(modeName(state.range(0))) +
                 (state.range(1) ? " width 1.5" : " hairline"));
}
BENCHMARK(BM_StrokeDashedLines)->ArgsProduct({{0, 1, 2, 3}, {15, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
