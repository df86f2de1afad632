// A 50%-alpha fill over a whole 150 dpi page (the general compositing path
// of the pixel pipe, no fast path).
#include <benchmark/benchmark.h>

#include "raster_bench_util.h"

namespace {

using namespace raster_bench;

// state.range(0) serves both as the RasterColorMode value and as the index into modeName, so 0 to
// 3 give Mono1, Mono8, Rgb8 and Bgr8 only while the enum keeps that order.
void BM_HalfAlphaPageFill(benchmark::State& state) {
  const auto mode = static_cast<RasterColorMode>(state.range(0));
  Page page(mode, 150);
  RasterPath path;
  // This is a closed rectangle over the whole bitmap. At 150 dpi that is 1275 x 1650 pixels, since
  // 8.5 * 150 + 0.5 truncates to 1275.
  path.beginSubpath(0, 0);
  path.appendLine(page.bitmap->width(), 0);
  path.appendLine(page.bitmap->width(), page.bitmap->height());
  path.appendLine(0, page.bitmap->height());
  path.closeSubpath();
  page.engine->setFillColor(benchColor(mode));
  // The alpha is set once, outside the loop, so every iteration blends the same color over what
  // the previous iterations left.
  page.engine->setFillAlpha(0.5);
  for (auto _ : state) {
    page.engine->fill(path, false);
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  // Items are page pixels per fill, which is 2,103,750 at 150 dpi.
  state.SetItemsProcessed(state.iterations() * int64_t{page.bitmap->width()} * page.bitmap->height());
  state.SetLabel(modeName(state.range(0)));
}
BENCHMARK(BM_HalfAlphaPageFill)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same page fill when opaque (the no-transparency fast path).
void BM_OpaquePageFill(benchmark::State& state) {
  const auto mode = static_cast<RasterColorMode>(state.range(0));
  Page page(mode, 150);
  RasterPath path;
  path.beginSubpath(0, 0);
  path.appendLine(page.bitmap->width(), 0);
  path.appendLine(page.bitmap->width(), page.bitmap->height());
  path.appendLine(0, page.bitmap->height());
  path.closeSubpath();
  // There is no setFillAlpha call here; its absence is the only difference from the half-alpha
  // run.
  page.engine->setFillColor(benchColor(mode));
  for (auto _ : state) {
    page.engine->fill(path, false);
    benchmark::DoNotOptimize(page.bitmap->data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{page.bitmap->width()} * page.bitmap->height());
  state.SetLabel(modeName(state.range(0)));
}
BENCHMARK(BM_OpaquePageFill)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
