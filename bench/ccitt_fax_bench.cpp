// Fax decoding throughput of CcittFaxDecoder against libtiff's decoder on
// the same data: a 1728 x 2200 fax page of text-like marks and a page of
// scanned-looking runs, coded by libtiff as Group 4, Group 3 2D and Group 3
// 1D. libtiff decodes its own one-strip TIFF file in memory (the handle is
// opened once); CcittFaxDecoder reads the raw strip from a memory source.
// After the runs the program prints the throughput ratio per coding.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filters/ccitt_fax_decoder.h"
#include "filters/memory_source.h"
#include "libtiff_fax.h"
#include "throughput_reporter.h"

namespace {

struct Sample {
  const char* name;
  faxtest::Encoding enc;
  int32_t k;
  std::vector<faxtest::Image> images;
  std::vector<std::string> tiffs;
  std::vector<std::string> strips;
};

std::vector<Sample>& samples() {
  static std::vector<Sample> kSamples = [] {
    std::vector<faxtest::Image> images = {faxtest::textImage(1728, 2200, 1), faxtest::runImage(1728, 2200, 2)};
    std::vector<Sample> s = {
        {"Group4", {faxtest::Coding::Group4}, -1, images, {}, {}},
        {"Group3_2D", {faxtest::Coding::Group3, true, false, 196.0f}, 4, images, {}, {}},
        {"Group3_1D", {faxtest::Coding::Group3}, 0, images, {}, {}},
    };
    for (Sample& sample : s)
      for (const faxtest::Image& img : sample.images) {
        sample.tiffs.push_back(faxtest::writeTiff(img, sample.enc));
        sample.strips.push_back(faxtest::encode(img, sample.enc));
      }
    return s;
  }();
  return kSamples;
}

int64_t decodedBytes(const Sample& s) {
  int64_t n = 0;
  for (const faxtest::Image& img : s.images) n += static_cast<int64_t>(img.height) * ((img.width + 7) / 8);
  return n;
}

void BM_TavrelFax(benchmark::State& state) {
  const Sample& s = samples()[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.name);
  std::vector<uint8_t> out(1728 / 8 * 2200);
  for (auto _ : state) {
    for (size_t i = 0; i < s.strips.size(); ++i) {
      CcittFaxDecoder fax(MemorySource::copyOf(s.strips[i].data(), static_cast<int64_t>(s.strips[i].size())), s.k,
                          false, false, 1728, 0, true, false);
      fax.restart();
      int32_t got = fax.readBytes(out.data(), static_cast<int32_t>(out.size()));
      if (got != static_cast<int32_t>(out.size())) state.SkipWithError("short output");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * decodedBytes(s));
}

void BM_LibtiffFax(benchmark::State& state) {
  const Sample& s = samples()[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.name);
  std::vector<std::unique_ptr<faxtest::LibtiffDecoder>> decoders;
  for (const std::string& tiff : s.tiffs) decoders.push_back(std::make_unique<faxtest::LibtiffDecoder>(tiff));
  std::vector<uint8_t> out(1728 / 8 * 2200);
  for (auto _ : state) {
    for (auto& d : decoders) {
      if (d->decode(out.data(), static_cast<tmsize_t>(out.size())) != static_cast<tmsize_t>(out.size()))
        state.SkipWithError("libtiff failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * decodedBytes(s));
}

BENCHMARK(BM_TavrelFax)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LibtiffFax)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithThroughputSummary(argc, argv, [](const bench::ThroughputReporter& r) {
    for (size_t i = 0; i < samples().size(); ++i) {
      const double ours = r.rate("BM_TavrelFax/" + std::to_string(i) + "/min_time:0.500");
      const double theirs = r.rate("BM_LibtiffFax/" + std::to_string(i) + "/min_time:0.500");
      if (ours > 0 && theirs > 0)
        std::printf("%s: CcittFaxDecoder/libtiff throughput ratio: %.2f\n", samples()[i].name, ours / theirs);
    }
  });
}
