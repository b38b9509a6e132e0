// The UI's bounded formatter against std::snprintf on the same format and
// numbers, measured in the same run: it is to reach at least 0.3 times the
// speed of snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/ui64/sheet/message_format.h"

namespace {

// Each iteration times one batch of calls per formatter on the thread's processor clock, checks
// both texts, and adds to two totals that yield a single ratio after the loop.
void BM_FormatAgainstSnprintf(benchmark::State& state) {
  constexpr int kRounds = 20000;
  const std::int32_t numbers[] = {3, 12, 65535};
  FormatArgs args;
  args.kind = FormatArgKind::Numbers;
  args.numbers = numbers;
  args.count = 3;
  WCHAR wide[128];
  char narrow[128];
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      benchmark::DoNotOptimize(DlgFormatText(wide, 128, u"Copy %d of %d, %u sheets left (100%%)", args));
      // Makes the buffer's contents count as used, so the compiler cannot drop the writes of
      // identical repeated calls.
      benchmark::ClobberMemory();
    }
    ours += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      // The casts give the variadic call exactly the types that %d and %u read.
      benchmark::DoNotOptimize(std::snprintf(narrow, sizeof narrow, "Copy %d of %d, %u sheets left (100%%)",
                                             static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                             static_cast<unsigned>(numbers[2])));
      benchmark::ClobberMemory();
    }
    theirs += kvdlbench::ThreadCpuSeconds() - start;
    // Outside both timed spans, so building the string is charged to neither side; %% must come
    // out as one percent sign.
    if (!kvdlbench::Check(state, std::u16string(wide) == u"Copy 3 of 12, 65535 sheets left (100%)" &&
                                     std::strcmp(narrow, "Copy 3 of 12, 65535 sheets left (100%)") == 0,
                          "the formatted texts are wrong"))
      break;
  }
  if (state.error_occurred()) return;
  // Both sides make equally many calls, so speed is the inverse time ratio: 3 ms against our 10 ms
  // gives 0.3. A zero total gives 0 instead of dividing by zero.
  const double ratio = ours > 0 ? theirs / ours : 0;
  kvdlbench::AtLeast(state, "speed_vs_snprintf", ratio, 0.3, "UI bounded formatter vs std::snprintf, speed");
}
BENCHMARK(BM_FormatAgainstSnprintf)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
