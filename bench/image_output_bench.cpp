// The image output stage's per-pixel work on a 300 DPI US Letter page
// (2550 x 3300): copying the bitmap in, depth reduction with and without
// error diffusion, thresholds, trimming, fax resampling and PNG encoding.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "frontend/image/depth_reduction.h"
#include "frontend/image/gray_threshold.h"
#include "frontend/image/image_encoders.h"
#include "frontend/image/kit_image.h"
#include "frontend/image/resample.h"
#include "frontend/image/trim.h"

namespace {

// US Letter at 300 dpi: 8.5 in * 300 = 2550 and 11 in * 300 = 3300.
constexpr int kWidth = 2550;
constexpr int kHeight = 3300;

// A page of text-like strokes over white, with some color.
const std::vector<uint8_t>& pageRows(int bpp) {
  // One cached page per bpp value from 0 to 24, built on the first request and kept for later
  // calls, so the returned reference stays valid.
  static std::vector<uint8_t> rows[25];
  std::vector<uint8_t>& r = rows[bpp];
  if (r.empty()) {
    // 7650 bytes per row at 24 bpp, 2550 at 8 bpp.
    size_t rowBytes = static_cast<size_t>(kWidth) * bpp / 8;
    r.assign(rowBytes * kHeight, 255);
    for (int y = 300; y < kHeight - 300; ++y) {
      // Rows with (y / 12) % 3 == 0 stay white, giving bands of 12 blank rows after every 24
      // marked rows.
      if ((y / 12) % 3 == 0) continue;  // line spacing
      for (int x = 250; x < kWidth - 250; ++x) {
        // In a marked row a pixel is inked when (7x + 3y) % 11 is 0 to 3, four of the eleven
        // residues.
        if ((x * 7 + y * 3) % 11 > 3) continue;
        uint8_t* p = r.data() + rowBytes * y + static_cast<size_t>(x) * bpp / 8;
        // Byte c of a pixel gets (x + 80c) % 200, so channels differ and ink always stays below
        // white.
        for (int c = 0; c < bpp / 8; ++c) p[c] = static_cast<uint8_t>((x + c * 80) % 200);
      }
    }
  }
  return r;
}

KitImage page(int bpp) {
  KitImage image;
  // The stride is exactly width * bpp / 8, so the rows are tightly packed.
  image.createFromRows(pageRows(bpp).data(), kWidth, kHeight, bpp, static_cast<int64_t>(kWidth) * bpp / 8);
  return image;
}

void setPixels(benchmark::State& state) {
  // Items are pixels: 2550 * 3300 = 8415000 per iteration.
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_CreateFromRows24(benchmark::State& state) {
  const auto& rows = pageRows(24);
  for (auto _ : state) {
    KitImage image;
    benchmark::DoNotOptimize(image.createFromRows(rows.data(), kWidth, kHeight, 24, kWidth * 3));
  }
  setPixels(state);
}
BENCHMARK(BM_CreateFromRows24)->Unit(benchmark::kMillisecond);

void BM_Reduce(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0));
  const int target = static_cast<int>(state.range(1));
  const bool dither = state.range(2) != 0;
  for (auto _ : state) {
    // A fresh page is built outside the timed region every iteration, so each run starts from the
    // same untouched input.
    state.PauseTiming();
    KitImage image = page(bpp);
    state.ResumeTiming();
    benchmark::DoNotOptimize(reduceBitDepth(image, target, dither));
  }
  setPixels(state);
}
// Each Args triple is source bpp, target depth and dither flag.
BENCHMARK(BM_Reduce)
    ->Args({24, 1, 1})
    ->Args({24, 1, 0})
    ->Args({8, 1, 1})
    ->Args({8, 1, 0})
    ->Args({24, 8, 1})
    ->Args({24, 8, 0})
    ->Unit(benchmark::kMillisecond);

void BM_GrayThreshold(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    KitImage image = page(bpp);
    state.ResumeTiming();
    benchmark::DoNotOptimize(applyGrayThreshold(image, 128));
  }
  setPixels(state);
}
BENCHMARK(BM_GrayThreshold)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_OptimalThreshold(benchmark::State& state) {
  KitImage image = page(8);
  // The same image is reused in every iteration, so no page is rebuilt in between.
  for (auto _ : state) benchmark::DoNotOptimize(optimalThreshold(image));
  setPixels(state);
}
BENCHMARK(BM_OptimalThreshold)->Unit(benchmark::kMillisecond);

void BM_FindTrimBox(benchmark::State& state) {
  KitImage image = page(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(findTrimBox(image));
  setPixels(state);
}
BENCHMARK(BM_FindTrimBox)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_ResampleToFax(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    KitImage image = page(24);
    state.ResumeTiming();
    // Height keeps the page's proportions at 1728 wide: 3300 * 1728 / 2550 = 2236 in integer
    // division.
    benchmark::DoNotOptimize(resampleNearest(image, 1728, kHeight * 1728 / kWidth));
  }
  setPixels(state);
}
BENCHMARK(BM_ResampleToFax)->Unit(benchmark::kMillisecond);

// The whole PNG file (filters and deflate) into a scratch file.
void BM_EncodePng(benchmark::State& state) {
  const KitImage image = page(static_cast<int>(state.range(0)));
  FILE* file = std::tmpfile();
  if (!file) {
    state.SkipWithError("no scratch file");
    return;
  }
  for (auto _ : state) {
    // Rewinding makes each iteration overwrite the file from its start, so ftell afterward gives
    // the size of one encoded page.
    std::rewind(file);
    benchmark::DoNotOptimize(encodePng(image, file));
  }
  state.counters["fileBytes"] = static_cast<double>(std::ftell(file));
  std::fclose(file);
  setPixels(state);
}
BENCHMARK(BM_EncodePng)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
