// Empty pages: DrvStartPage + DrvSendPage cycles on a record of the sample
// model (each writes the page-start text, the empty page data, one page
// block and the page-end text) against writing the same bytes, in the same
// pieces, straight through the output's write in the same run. The target:
// the cycles reach at least 0.3 of the straight writes' byte rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/gr64/gr_pdev.h"
#include "sample_model.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

std::uint64_t written = 0;
std::vector<std::vector<std::uint8_t>>* captured = nullptr;
HANDLE spoolPrinter = nullptr;

// What the output library's write does: the bytes go to the spooler's job.
BOOL SpoolWrite(ULONG_PTR, LPVOID bytes, DWORD count, LPDWORD done) {
  if (captured) captured->emplace_back(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + count);
  BOOL ok = WritePrinter(spoolPrinter, bytes, count, done);
  written += *done;
  return ok;
}
void PageCall(ULONG_PTR) {}
BOOL EndPage(ULONG_PTR) { return TRUE; }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_EmptyPageCycles(benchmark::State& state) {
  kvdlbench::SampleModelPrinter printer;
  if (!printer.Ready(state)) return;
  static int anchor;
  DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_ATTACH, nullptr);
  GDIINFO gdi{};
  DEVINFO devinfo{};
  auto* pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi,
                                                  reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo, nullptr,
                                                  nullptr, printer.printer));
  if (!pdev) return state.SkipWithError("DrvEnablePDEV failed");
  DOC_INFO_1W doc{};
  std::u16string name = u"Empty pages";
  doc.pDocName = name.data();
  spoolPrinter = printer.printer;
  if (!StartDocPrinterW(printer.printer, 1, reinterpret_cast<LPBYTE>(&doc))) {
    DrvDisablePDEV(pdev);
    return state.SkipWithError("StartDocPrinterW failed");
  }
  // The output, bound as a filter's interface table.
  std::uint8_t table[kFilterTableBytes] = {};
  WriteFilterSlot(table, FilterSlot::StartPage, &PageCall);
  WriteFilterSlot(table, FilterSlot::EndPage, &EndPage);
  WriteFilterSlot(table, FilterSlot::Write, &SpoolWrite);
  pdev->filterInterface = table;
  pdev->stream.outputModule = reinterpret_cast<HMODULE>(&anchor);
  pdev->stream.writeFunction = &SpoolWrite;
  pdev->flags |= GrFlagDocStarted;
  SURFOBJ so{};
  so.dhpdev = pdev;

  // Page 1 writes the job header; page 2 shows the pieces of every later page.
  std::vector<std::vector<std::uint8_t>> pieces;
  bool ok = DrvStartPage(&so) && DrvSendPage(&so);
  captured = &pieces;
  ok = ok && DrvStartPage(&so) && DrvSendPage(&so);
  captured = nullptr;
  std::uint64_t cycleBytes = 0;
  for (const auto& p : pieces) cycleBytes += p.size();
  if (!ok || pieces.empty()) state.SkipWithError("page cycle failed");

  constexpr int kCycles = 5000;
  double pageSeconds = 0, writeSeconds = 0, pageBytes = 0, straightBytes = 0;
  for (auto _ : state) {
    if (!ok) break;
    written = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCycles && ok; ++i) ok = DrvStartPage(&so) && DrvSendPage(&so);
    pageSeconds += Seconds(start);
    // Every cycle writes at least its four record headers.
    if (!ok || written < std::uint64_t{kCycles} * 4 * 8) {
      state.SkipWithError("page cycles did not write their records");
      break;
    }
    pageBytes += static_cast<double>(written);
    written = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCycles; ++i)
      for (auto& p : pieces) {
        DWORD done = 0;
        SpoolWrite(0, p.data(), static_cast<DWORD>(p.size()), &done);
      }
    benchmark::ClobberMemory();
    writeSeconds += Seconds(start);
    if (written != cycleBytes * kCycles) state.SkipWithError("straight writes lost bytes");
    straightBytes += static_cast<double>(written);
  }
  pdev->filterInterface = nullptr;
  pdev->stream.outputModule = nullptr;
  pdev->stream.writeFunction = nullptr;
  DrvDisablePDEV(pdev);
  EndDocPrinter(printer.printer);
  DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_DETACH, nullptr);
  if (pageSeconds <= 0 || writeSeconds <= 0) return;
  double cycles = static_cast<double>(kCycles) * state.iterations();
  double ratio = (pageBytes / pageSeconds) / (straightBytes / writeSeconds);
  state.counters["cycles_per_second"] = cycles / pageSeconds;
  state.counters["page_bytes_per_second"] = pageBytes / pageSeconds;
  state.counters["straight_bytes_per_second"] = straightBytes / writeSeconds;
  kvdlbench::AtLeast(state, "ratio_to_straight", ratio, 0.3, "empty page cycles vs straight writes of the bytes, byte rate");
}
BENCHMARK(BM_EmptyPageCycles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
