// The numeric edits' decimal parser against std::strtol over the same
// 10,000 texts, measured in the same run: it is to reach at least 0.5 times
// the speed of strtol.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/ui64/sheet/edit_controls.h"

namespace {

// Builds one set of numbers as narrow and as UTF-16 text, then in every iteration times each
// parser over its own copy and adds up the results. Both sums must equal the one taken while
// building before the accumulated times become a ratio.
void BM_ParseDecimalAgainstStrtol(benchmark::State& state) {
  constexpr int kTexts = 10000;
  std::vector<std::string> narrow;
  std::vector<std::u16string> wide;
  long long wantSum = 0;
  for (int i = 0; i < kTexts; ++i) {
    // Runs from -1000000 to 999999, so both signs occur: i = 0 gives -1000000, i = 1 gives
    // -992081.
    const long value = (i * 7919L) % 2000000L - 1000000L;
    narrow.push_back(std::to_string(value));
    // Digits and the minus sign are ASCII, so widening char by char yields valid UTF-16.
    wide.emplace_back(narrow.back().begin(), narrow.back().end());
    wantSum += value;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    long long sumOurs = 0, sumTheirs = 0;
    double start = kvdlbench::ThreadCpuSeconds();
    for (const std::u16string& text : wide) {
      sumOurs += CtlParseDecimalMark(text.c_str(), 1, u'.');
      // Keeps memory-dependent work from being merged across calls; the other loop carries the
      // same barrier.
      benchmark::ClobberMemory();
    }
    ours += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (const std::string& text : narrow) {
      sumTheirs += std::strtol(text.c_str(), nullptr, 10);
      benchmark::ClobberMemory();
    }
    theirs += kvdlbench::ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(sumOurs);
    benchmark::DoNotOptimize(sumTheirs);
    if (!kvdlbench::Check(state, sumOurs == wantSum && sumTheirs == wantSum, "the parsed values are wrong")) break;
  }
  if (state.error_occurred()) return;
  // Speed is the inverse of time: 4 ms here against 2 ms for strtol gives 0.5.
  const double ratio = ours > 0 ? theirs / ours : 0;
  kvdlbench::AtLeast(state, "speed_vs_strtol", ratio, 0.5, "decimal parser vs std::strtol, speed");
}
// A fixed 50 iterations means 500,000 parses on each side.
BENCHMARK(BM_ParseDecimalAgainstStrtol)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
