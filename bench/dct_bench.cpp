// JPEG decoding throughput of JpegDecoder against libjpeg-turbo on the same
// generated images (baseline 4:2:0 and 4:4:4 color, gray, progressive
// 4:2:0). libjpeg-turbo decodes with the accurate integer IDCT and without
// fancy upsampling, the same work our decoder does. After the runs the
// program prints the ratio of the two throughputs (ours / libjpeg-turbo).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/filters/jpeg_test_util.h"
#include "filters/jpeg_decoder.h"
#include "filters/memory_source.h"
#include "throughput_reporter.h"

namespace {

// samples is width * height * components, the exact byte count JpegDecoder must deliver for the
// image.
struct Sample {
  const char* name;
  std::string jpeg;
  size_t samples;  // decoded bytes
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> kSamples = [] {
    // input is the color space of the generated pixels and stored the one written to the JPEG; h
    // and v go to the encoder as sampling factors, 2 and 2 for the 4:2:0 kinds and 1 and 1
    // otherwise.
    struct Kind {
      const char* name;
      J_COLOR_SPACE input, stored;
      int h, v;
      bool progressive;
    } kinds[] = {
        {"ycc420", JCS_RGB, JCS_YCbCr, 2, 2, false},
        {"ycc444", JCS_RGB, JCS_YCbCr, 1, 1, false},
        {"gray", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, false},
        {"ycc420 progressive", JCS_RGB, JCS_YCbCr, 2, 2, true},
    };
    std::vector<Sample> out;
    for (const Kind& s : kinds) {
      jpegtest::EncodeOptions o;
      o.width = 1600;
      o.height = 1200;
      o.input = s.input;
      o.stored = s.stored;
      o.hSample = s.h;
      o.vSample = s.v;
      o.progressive = s.progressive;
      o.quality = 85;
      // For ycc420 this gives 1600 * 1200 * 3 = 5760000 bytes; for gray 1920000.
      int comps = s.input == JCS_GRAYSCALE ? 1 : 3;
      out.push_back({s.name, jpegtest::encode(o, jpegtest::testImage(o.width, o.height, comps, 9)),
                     static_cast<size_t>(o.width) * o.height * comps});
    }
    return out;
  }();
  return kSamples;
}

// Sum over all four images: 3 * 5760000 + 1920000 = 19200000 bytes per pass.
int64_t totalSamples() {
  int64_t n = 0;
  for (const Sample& s : samples()) n += static_cast<int64_t>(s.samples);
  return n;
}

void BM_TavrelJpeg(benchmark::State& state) {
  // One 64 KB chunk is reused for every read; its contents are overwritten and only the total
  // count is checked.
  std::vector<uint8_t> out(1 << 16);
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      // A new decoder per image per iteration, so header parsing and setup are timed as they are
      // for libjpeg-turbo.
      JpegDecoder decoder(MemorySource::copyOf(s.jpeg.data(), static_cast<int64_t>(s.jpeg.size())), -1);
      decoder.restart();
      size_t got = 0;
      for (int32_t n; (n = decoder.readSome(out.data(), static_cast<int32_t>(out.size()))) > 0;) got += n;
      // A wrong count marks the whole benchmark as failed rather than just this image.
      if (got != s.samples) state.SkipWithError("JpegDecoder delivered the wrong number of samples");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * totalSamples());
}

void BM_LibjpegTurbo(benchmark::State& state) {
  // Sized for one 1600-pixel RGB row, the widest output of any sample; gray rows fill only the
  // first third.
  std::vector<uint8_t> row(1600 * 3);
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      jpeg_decompress_struct d;
      jpeg_error_mgr err;
      d.err = jpeg_std_error(&err);
      jpeg_create_decompress(&d);
      jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(s.jpeg.data()), static_cast<unsigned long>(s.jpeg.size()));
      jpeg_read_header(&d, TRUE);
      // These options are set after jpeg_read_header and before jpeg_start_decompress, because
      // libjpeg reads them when decompression starts.
      d.do_fancy_upsampling = FALSE;
      d.dct_method = JDCT_ISLOW;
      jpeg_start_decompress(&d);
      JSAMPROW rows[1] = {row.data()};
      while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
      jpeg_finish_decompress(&d);
      jpeg_destroy_decompress(&d);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * totalSamples());
}

// MinTime 1.0 shows up in the run name as "min_time:1.000", the exact name main looks up.
BENCHMARK(BM_TavrelJpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithThroughputSummary(argc, argv, [](const bench::ThroughputReporter& r) {
    // A rate that is not positive, such as one for a run that did not happen, suppresses the ratio
    // line.
    const double ours = r.rate("BM_TavrelJpeg/min_time:1.000");
    const double turbo = r.rate("BM_LibjpegTurbo/min_time:1.000");
    if (ours > 0 && turbo > 0)
      std::printf("Decoded %lld samples in %zu images per pass; JpegDecoder/libjpeg-turbo throughput ratio: %.2f\n",
                  static_cast<long long>(totalSamples()), samples().size(), ours / turbo);
  });
}
