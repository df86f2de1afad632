// Inflate throughput of FlateDecoder against zlib's inflate on the same
// data. The data is the Flate streams found in the PDFs of the shared corpus
// (../shared/corpus beside the checkout, or $TAVREL_BENCH_CORPUS), up to a
// few MB of output; without the corpus it is generated content-stream text
// and image rows, compressed with zlib. After the runs the program prints
// the ratio of the two throughputs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/flate_decoder.h"
#include "filters/memory_source.h"
#include "throughput_reporter.h"

namespace {

// compressed holds one complete zlib stream; inflatedSize is the output size zlib produced, which
// FlateDecoder must match.
struct Sample {
  std::string compressed;
  size_t inflatedSize = 0;
};

// Collection stops once 8 MB of inflated output is gathered, though the last stream taken can
// overshoot it.
constexpr size_t kTargetBytes = 8u << 20;

// zlib-inflates data; returns the output size, or 0 when it is not a
// complete zlib stream. *used receives the compressed length.
size_t zlibInflateSize(const unsigned char* data, size_t n, size_t* used) {
  // Zero-initializing leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(n);
  std::vector<unsigned char> out(1 << 16);
  size_t total = 0;
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // Output lands in a 64 KB scratch buffer that is discarded; only the count matters.
    total += out.size() - z.avail_out;
  } while (rc == Z_OK && total < (64u << 20));
  *used = n - z.avail_in;
  inflateEnd(&z);
  // The loop also stops at 64 MB of output with rc still Z_OK; such a stream, say one inflating to
  // 100 MB, yields 0 and is not used.
  return rc == Z_STREAM_END ? total : 0;
}

void collectFromFile(const std::filesystem::path& path, std::vector<Sample>* samples, size_t* total) {
  std::ifstream in(path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  // Every "stream" followed by an optional CR and then LF is tried as a candidate start.
  while (*total < kTargetBytes && (pos = file.find("stream", pos)) != std::string::npos) {
    pos += 6;
    if (pos < file.size() && file[pos] == '\r') ++pos;
    if (pos >= file.size() || file[pos] != '\n') continue;
    ++pos;
    // 0x78 is the usual zlib header byte (deflate with a 32 KB window); other first bytes are
    // skipped without trying to inflate.
    if (pos + 2 > file.size() || static_cast<unsigned char>(file[pos]) != 0x78) continue;
    size_t used = 0;
    size_t size = zlibInflateSize(reinterpret_cast<const unsigned char*>(file.data() + pos), file.size() - pos, &used);
    // Failures (size 0) and streams inflating to under 256 bytes are skipped.
    if (size < 256) continue;
    samples->push_back({file.substr(pos, used), size});
    *total += size;
    // Moving past the consumed bytes keeps the search from rescanning inside this stream.
    pos += used;
  }
}

std::string compress(const std::string& data) {
  // compressBound gives the worst-case size; out is shrunk to the real length afterward, at
  // compression level 6.
  uLongf n = compressBound(data.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
  out.resize(n);
  return out;
}

std::vector<Sample> generatedSamples() {
  std::vector<Sample> samples;
  // A fixed seed for this linear congruential generator makes the generated data identical on
  // every run.
  uint32_t x = 12345;
  auto rnd = [&x] { return x = x * 1103515245u + 12345u; };
  // Eight samples alternate: even indices are content-stream text, odd ones image rows.
  for (int s = 0; s < 8; ++s) {
    std::string data;
    if (s % 2 == 0) {
      // Content-stream text.
      char line[160];
      // Text grows line by line until it reaches at least 512 KB.
      while (data.size() < (1u << 19)) {
        uint32_t r = rnd();
        std::snprintf(line, sizeof line, "BT /F%u %u Tf %u.%02u %u.%02u Td (Word%u and more text %u) Tj ET\n%u %u m %u %u l S\n",
                      r % 5, 8 + r % 6, r % 600, r % 100, (r >> 8) % 800, (r >> 3) % 100, (r >> 5) % 997, r % 31,
                      r % 400, (r >> 7) % 700, (r >> 9) % 400, (r >> 11) % 700);
        data += line;
      }
    } else {
      // Image rows: smooth gradients with noise.
      for (int y = 0; y < 512; ++y)
        for (int i = 0; i < 1024; ++i) data.push_back(static_cast<char>((i / 4 + y / 2) + (rnd() >> 29)));
    }
    samples.push_back({compress(data), data.size()});
  }
  return samples;
}

const std::vector<Sample>& samples() {
  static const std::vector<Sample> kSamples = [] {
    std::vector<Sample> found;
    size_t total = 0;
    std::vector<std::filesystem::path> roots;
    // The environment root is tried first, then two fixed paths; only the first existing directory
    // is used, even if it yields little.
    if (const char* env = std::getenv("TAVREL_BENCH_CORPUS")) roots.emplace_back(env);
    roots.emplace_back("/work/shared/corpus");
    roots.emplace_back("../shared/corpus");
    std::error_code ec;
    for (const auto& root : roots) {
      if (!std::filesystem::is_directory(root, ec)) continue;
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path());
      // Sorting fixes the file order, so the same streams are picked on every run.
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        if (total >= kTargetBytes) break;
        collectFromFile(f, &found, &total);
      }
      break;
    }
    // Less than 1 MB from the corpus discards it entirely in favor of the generated set.
    if (total < (1u << 20)) return generatedSamples();
    return found;
  }();
  return kSamples;
}

int64_t inflatedTotal() {
  int64_t n = 0;
  for (const Sample& s : samples()) n += static_cast<int64_t>(s.inflatedSize);
  return n;
}

void BM_TavrelFlate(benchmark::State& state) {
  std::vector<uint8_t> out(1 << 16);
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      FlateDecoder decoder(MemorySource::copyOf(s.compressed.data(), static_cast<int64_t>(s.compressed.size())), 1,
                           1, 1, 8);
      decoder.restart();
      size_t got = 0;
      for (int32_t n; (n = decoder.readSome(out.data(), static_cast<int32_t>(out.size()))) > 0;) got += n;
      // Only the byte count is compared with zlib, not the bytes themselves.
      if (got != s.inflatedSize) state.SkipWithError("FlateDecoder output differs from zlib");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * inflatedTotal());
}

void BM_ZlibInflate(benchmark::State& state) {
  std::vector<unsigned char> out(1 << 16);
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      z_stream z{};
      inflateInit(&z);
      // zlib declares next_in non-const, so the const has to be cast away for the input string.
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.compressed.data()));
      z.avail_in = static_cast<uInt>(s.compressed.size());
      int rc;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
      } while (rc == Z_OK);
      inflateEnd(&z);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * inflatedTotal());
}

BENCHMARK(BM_TavrelFlate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithThroughputSummary(argc, argv, [](const bench::ThroughputReporter& r) {
    const double ours = r.rate("BM_TavrelFlate/min_time:1.000");
    const double zlib = r.rate("BM_ZlibInflate/min_time:1.000");
    // The ratio is printed only when both runs produced a positive rate.
    if (ours > 0 && zlib > 0)
      std::printf("Inflated %lld bytes in %zu streams per pass; FlateDecoder/zlib throughput ratio: %.2f\n",
                  static_cast<long long>(inflatedTotal()), samples().size(), ours / zlib);
  });
}
