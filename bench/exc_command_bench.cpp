// The Exc command texts on one handle of the sample printer: one update of
// a STAPLE line against one command base of ten options, in one run, as a
// ratio of thread CPU time: an update is to cost at most half a base.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/kvdlexc.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

// Printer P with the sample model as its description and the settings API's
// DLL attached over its linked objects.
struct ExcBench : kvdlbench::SampleModelPrinter {
  ExcBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ExcBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

std::string Line(const char* key, const char* value) { return std::string("@PJL SET ") + key + " = " + value + " \r\n"; }

void BM_UpdateAgainstBase(benchmark::State& state) {
  ExcBench b;
  if (!b.Ready(state)) return;
  ExcHandle* h = ExcGetExclusive("P");
  if (!kvdlbench::Check(state, h != nullptr, "ExcGetExclusive failed")) return;
  const std::string base = Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") +
                           Line("TRAY", "ALL") + Line("STAPLE", "OFF") + Line("DUPLEX", "OFF") +
                           Line("COLORSELECT", "MONO") + Line("MEDIATYPE", "PLAIN") + Line("NUP", "OFF") +
                           Line("COLLATE", "OFF");
  const std::string staple = Line("STAPLE", "LEFTTOP");
  std::int32_t needed = 0;
  // Both warm.
  bool ok = ExcSetCommandBase(h, base.c_str(), &needed) >= 0 && ExcUpdateCommand(h, staple.c_str(), &needed) >= 0;
  double update = 0, full = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && ExcSetCommandBase(h, base.c_str(), &needed) >= 0;
    full += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && ExcUpdateCommand(h, staple.c_str(), &needed) >= 0;
    update += kvdlbench::ThreadCpuSeconds() - start;
    // The update applied: the base now names the new staple position.
    char text[1024];
    ok = ok && ExcGetCommandBase(h, sizeof text, text, &needed) == 0 &&
         std::string(text).find(Line("STAPLE", "OFF")) == std::string::npos;
  }
  ExcFreeExclusive(h);
  const double ratio = update > 0 ? full / update : 0;
  if (!kvdlbench::Check(state, ok, "a command text failed")) return;
  kvdlbench::AtLeast(state, "base/update", ratio, 2.0, "command base vs STAPLE line update, thread CPU");
}
BENCHMARK(BM_UpdateAgainstBase)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
