// The page player's own cost: a 50-page script of 10,000 fills a page played
// through the recording test driver (which only records each call) and the
// output library stand-in, reported as driver calls per second, so the
// harness's share is known before the graphics DLL is measured with it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench_machine.h"
#include "driver/in_process.h"
#include "platform/player/player.h"

namespace {

std::string FillScript(int pages, int fillsPerPage) {
  std::string s = "job \"bench\"\n";
  for (int p = 0; p < pages; ++p) {
    s += "page\n";
    for (int i = 0; i < fillsPerPage; ++i) {
      int x = (i * 37) % 4800, y = (i * 53) % 6900;
      s += "fill " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 40) + " " +
           std::to_string(y + 20) + "\n";
    }
  }
  return s;
}

void BM_PlayFillScript(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  if (!kvdltest::AddInProcessRecordingPrinter(u"Bench")) {
    state.SkipWithError("no printer");
    return;
  }
  plat::player::Script script;
  std::string error;
  if (!plat::player::ParseScript(FillScript(50, 10000), script, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint64_t calls = 0;
  for (auto _ : state) {
    plat::player::PlayReport report;
    plat::player::PlayError failure;
    if (!plat::player::PlayScript(script, {u"Bench", {}}, report, failure)) {
      state.SkipWithError(failure.what.c_str());
      break;
    }
    calls += report.calls;
    state.PauseTiming();
    unlink(report.spoolFile.c_str());
    RecDriverReset();
    state.ResumeTiming();
  }
  state.counters["calls_per_second"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayFillScript)->Unit(benchmark::kMillisecond);

}  // namespace
