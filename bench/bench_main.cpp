// The benchmarks' main: Google Benchmark's own, and with KVDL_BENCH_BOUNDS
// naming a file, every reported run's bound checks appended to it, one line
// each, for tools/bench-report. A line holds, separated by tabs:
//   benchmark  what it compares  bound  measured  verdict
// where the verdict is "pass" or "fail"; a failed run without a missed bound
// (a check of what it timed) gets a line with its error as what it compares
// and "fail", and a run without a bound one with empty bound and "pass".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_check.h"

namespace {

// Tabs and line ends never reach a field: they would split the line.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

class BoundsReporter : public benchmark::ConsoleReporter {
 public:
  explicit BoundsReporter(std::FILE* out) : out_(out) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<kvdlbench::BoundRow> rows = std::move(kvdlbench::g_pendingBounds.rows);
    kvdlbench::g_pendingBounds = kvdlbench::PendingBounds{};
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = Field(run.benchmark_name());
      bool missed = false;
      for (const kvdlbench::BoundRow& row : rows) {
        std::fprintf(out_, "%s\t%s\t%s\t%.4g\t%s\n", name.c_str(), Field(row.compares).c_str(),
                     kvdlbench::BoundText(row.counter, row.side, row.bound).c_str(), row.measured,
                     row.met ? "pass" : "fail");
        missed = missed || !row.met;
      }
      if (run.error_occurred && !missed) {
        std::fprintf(out_, "%s\terror: %s\t\t\tfail\n", name.c_str(), Field(run.error_message).c_str());
      } else if (rows.empty()) {
        std::fprintf(out_, "%s\t\t\t\tpass\n", name.c_str());
      }
      rows.clear();
    }
    std::fflush(out_);
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* path = std::getenv("KVDL_BENCH_BOUNDS");
  if (path == nullptr || *path == '\0') {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::FILE* out = std::fopen(path, "a");
    if (out == nullptr) {
      std::fprintf(stderr, "cannot append to %s (KVDL_BENCH_BOUNDS)\n", path);
      return 1;
    }
    BoundsReporter reporter(out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fclose(out);
  }
  benchmark::Shutdown();
  return 0;
}
