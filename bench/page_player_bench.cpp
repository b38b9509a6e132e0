// The page player's own cost: a 50-page script of 10,000 fills a page played
// through the recording test driver (which only records each call) and the
// output library stand-in, reported as driver calls per second, so the
// harness's share is known before the graphics DLL is measured with it. The
// sample of every drawing road (roads.kps) over 50 pages keeps at least a
// quarter of the fill script's call rate, measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "driver/in_process.h"
#include "platform/gdi/fonts.h"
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

// roads.kps with its pages repeated to 50: the lines before the first page,
// then page after page of the sample in turn.
std::string RoadsScript(int pages) {
  std::ifstream f(KVDL_SOURCE_DIR "/models/scripts/roads.kps", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(f), {});
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::size_t first = text.find("\npage\n");
  if (first == std::string::npos) return {};
  std::string head = text.substr(0, first + 1), body = text.substr(first + 1);
  std::vector<std::string> bodies;
  for (std::size_t at = 0; at < body.size();) {
    std::size_t next = body.find("\npage\n", at);
    std::size_t end = next == std::string::npos ? body.size() : next + 1;
    bodies.push_back(body.substr(at, end - at));
    at = end;
  }
  std::string s = head;
  for (int p = 0; p < pages; ++p) s += bodies[static_cast<std::size_t>(p) % bodies.size()];
  return s;
}

// Plays a script once, adding its driver calls and seconds to the totals;
// false (the run marked failed) when the play fails.
bool PlayTimed(benchmark::State& state, const plat::player::Script& script, double& calls, double& seconds) {
  plat::player::PlayReport report;
  plat::player::PlayError failure;
  auto start = std::chrono::steady_clock::now();
  bool ok = plat::player::PlayScript(script, {u"Bench", {}}, report, failure);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!report.spoolFile.empty()) unlink(report.spoolFile.c_str());
  RecDriverReset();
  if (!ok) {
    state.SkipWithError(failure.what.c_str());
    return false;
  }
  calls += static_cast<double>(report.calls);
  seconds += took.count();
  return true;
}

// Each iteration plays roads.kps over 50 pages (timed) and the fill script
// (outside the timing); their call rates over the whole run are compared.
void BM_PlayRoadsScript(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  if (!kvdltest::AddInProcessRecordingPrinter(u"Bench")) {
    state.SkipWithError("no printer");
    return;
  }
  // The engine reads its faces' font files once a process (glyph sets,
  // kerning pairs): before the timing, as every play after the first
  // finds them read.
  if (!plat::EngineGlyphSet(0)) {
    state.SkipWithError("no engine faces");
    return;
  }
  plat::player::Script roads, fills;
  std::string error;
  std::string text = RoadsScript(50);
  if (text.empty() || !plat::player::ParseScript(text, roads, error) ||
      !plat::player::ParseScript(FillScript(50, 10000), fills, error)) {
    state.SkipWithError(error.empty() ? "roads.kps cannot be read" : error.c_str());
    return;
  }
  double roadsCalls = 0, roadsSeconds = 0, fillCalls = 0, fillSeconds = 0;
  for (auto _ : state) {
    if (!PlayTimed(state, roads, roadsCalls, roadsSeconds)) return;
    state.PauseTiming();
    bool ok = PlayTimed(state, fills, fillCalls, fillSeconds);
    state.ResumeTiming();
    if (!ok) return;
  }
  double roadsRate = roadsCalls / std::max(roadsSeconds, 1e-9), fillRate = fillCalls / std::max(fillSeconds, 1e-9);
  state.counters["calls_per_second"] = roadsRate;
  state.counters["fill_calls_per_second"] = fillRate;
  kvdlbench::AtLeast(state, "ratio_to_fills", fillRate > 0 ? roadsRate / fillRate : 0, 0.25,
                     "roads.kps vs the fill script through the recording driver, call rate");
}
BENCHMARK(BM_PlayRoadsScript)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
