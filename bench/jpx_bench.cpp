// JPEG 2000 decoding throughput of Jpeg2000Decoder against OpenJPEG's
// opj_decompress (single thread) on the same files: generated 2000 x 3000
// RGB images coded losslessly (5/3, reversible transform) and lossily (9/7
// at 10:1, irreversible transform) by opj_compress, plus every .jp2, .j2k
// or .jpx file of the folder named by TAVREL_JPX_SAMPLES (say, image
// streams taken out of PDFs with qpdf). opj_decompress runs as a process
// writing raw samples; both sides are timed in CPU time (ours: this
// thread's, the reference: its processes' user + system time), so a busy
// machine does not distort the ratio. The reference pays its start-up and
// output writing (a few milliseconds per file). Needs libopenjp2-tools. After the runs the program prints the
// ratio of the two throughputs (ours / OpenJPEG).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/jpeg2000_decoder.h"
#include "filters/memory_source.h"
#include "throughput_reporter.h"

namespace {

struct Sample {
  std::string name, path, data;
  size_t samples = 0;  // decoded bytes (measured by a first decode)
};

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

const std::string& workDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/tavrel-jpx-bench-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

size_t decodeOurs(const std::string& data, std::vector<uint8_t>& buf) {
  Jpeg2000Decoder decoder(MemorySource::copyOf(data.data(), static_cast<int64_t>(data.size())));
  decoder.restart();
  size_t got = 0;
  for (int32_t n; (n = decoder.readSome(buf.data(), static_cast<int32_t>(buf.size()))) > 0;) got += n;
  return got;
}

const std::vector<Sample>& samples() {
  static const std::vector<Sample> kSamples = [] {
    std::vector<Sample> out;
    if (std::system("command -v opj_compress >/dev/null && command -v opj_decompress >/dev/null") != 0) {
      std::fprintf(stderr, "opj_compress/opj_decompress missing (libopenjp2-tools)\n");
      return out;
    }
    // A photo-like RGB image: gradients, edges and some noise.
    const int w = 2000, h = 3000;
    std::string ppm = "P6\n2000 3000\n255\n";
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        int noise = static_cast<int>(seed >> 27);
        ppm.push_back(static_cast<char>((x / 8 + y / 12 + noise) & 0xFF));
        ppm.push_back(static_cast<char>(((x * y) / 4000 + ((x / 50 + y / 50) % 2) * 60 + noise) & 0xFF));
        ppm.push_back(static_cast<char>((255 - y / 12 + (x % 300 < 150 ? 40 : 0)) & 0xFF));
      }
    const std::string in = workDir() + "/image.ppm";
    std::ofstream(in, std::ios::binary) << ppm;
    struct Kind {
      const char* name;
      const char* options;
    } kinds[] = {{"5/3 lossless", ""}, {"9/7 10:1", "-I -r 10"}};
    int k = 0;
    for (const Kind& kind : kinds) {
      std::string path = workDir() + "/gen" + std::to_string(k++) + ".jp2";
      std::string cmd = "opj_compress -i " + in + " -o " + path + " " + kind.options + " >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) out.push_back({kind.name, path, readFile(path)});
    }
    if (const char* dir = std::getenv("TAVREL_JPX_SAMPLES")) {
      if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
          std::string name = e->d_name;
          if (name.size() < 4) continue;
          std::string ext = name.substr(name.size() - 4);
          if (ext != ".jp2" && ext != ".j2k" && ext != ".jpx") continue;
          std::string data = readFile(std::string(dir) + "/" + name);
          // opj_decompress chooses the format by extension.
          std::string path = workDir() + "/" + name + (data.size() && data[0] == '\xFF' ? ".j2k" : ".jp2");
          std::ofstream(path, std::ios::binary) << data;
          out.push_back({name, path, data});
        }
        closedir(d);
      }
    }
    std::vector<uint8_t> buf(1 << 16);
    for (Sample& s : out) s.samples = decodeOurs(s.data, buf);
    return out;
  }();
  return kSamples;
}

double threadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double childSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

int64_t totalSamples() {
  int64_t n = 0;
  for (const Sample& s : samples()) n += static_cast<int64_t>(s.samples);
  return n;
}

void BM_TavrelJpx(benchmark::State& state) {
  if (samples().empty()) state.SkipWithError("no samples (opj_compress missing?)");
  std::vector<uint8_t> buf(1 << 16);
  for (auto _ : state) {
    const double start = threadSeconds();
    for (const Sample& s : samples()) {
      if (decodeOurs(s.data, buf) != s.samples) state.SkipWithError("output size changed");
      benchmark::DoNotOptimize(buf.data());
    }
    state.SetIterationTime(threadSeconds() - start);
  }
  state.SetBytesProcessed(state.iterations() * totalSamples());
}

void BM_OpjDecompress(benchmark::State& state) {
  if (samples().empty()) state.SkipWithError("no samples (opj_compress missing?)");
  const std::string out = workDir() + "/out.raw";
  for (auto _ : state) {
    const double start = childSeconds();
    for (const Sample& s : samples()) {
      std::string cmd = "opj_decompress -threads 1 -i " + s.path + " -o " + out + " >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) state.SkipWithError("opj_decompress failed");
    }
    state.SetIterationTime(childSeconds() - start);
  }
  state.SetBytesProcessed(state.iterations() * totalSamples());
}

BENCHMARK(BM_TavrelJpx)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_OpjDecompress)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  int rc = bench::runWithThroughputSummary(argc, argv, [](const bench::ThroughputReporter& r) {
    const double ours = r.rate("BM_TavrelJpx/min_time:2.000/manual_time");
    const double opj = r.rate("BM_OpjDecompress/min_time:2.000/manual_time");
    if (ours > 0 && opj > 0)
      std::printf("Decoded %lld samples in %zu images per pass; Jpeg2000Decoder/opj_decompress throughput ratio: %.2f\n",
                  static_cast<long long>(totalSamples()), samples().size(), ours / opj);
  });
  std::system(("rm -rf " + workDir()).c_str());
  return rc;
}
