// Shared main for the benchmarks that compare one of our decoders with a
// reference library: the console output as usual, then a summary (the
// throughput ratios) printed from the bytes-per-second figures of the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Console reporter that keeps each run's throughput by benchmark name
// (e.g. "BM_TavrelFlate/min_time:1.000") and calls `summary` at the end.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
  explicit ThroughputReporter(std::function<void(const ThroughputReporter&)> summary)
      : summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(*this);
  }

  // Bytes per second of the named run; 0 when it did not run.
  double rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }

private:
  std::function<void(const ThroughputReporter&)> summary_;
  std::map<std::string, double> rates_;
};

// Runs the registered benchmarks with a ThroughputReporter; for main().
inline int runWithThroughputSummary(int argc, char** argv,
                                    std::function<void(const ThroughputReporter&)> summary) {
  benchmark::Initialize(&argc, argv);
  ThroughputReporter reporter(std::move(summary));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
