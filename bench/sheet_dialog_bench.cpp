// Creating and destroying the pages and dialogs from the English language
// DLL's templates with a plain dialog procedure, in three batches: the
// document sheet's pages with its preset dialogs; the device sheet's pages
// with the quality group, the job and lock dialogs and the file dialogs; the
// layout, size, stamp, cover, chapter and job-function dialogs.
// Each page's cost per control must stay near the batch's mean: one page
// that costs far more per control than the others points at a template or a
// control kind that creation handles badly. The slowest page's time per
// window it makes (its own and its controls') is held to 3 times the
// batch's mean. The pages take turns, one
// creation each, and a page's cost is the median of its creations (thread
// CPU time), so a pause of the machine or the order of the pages decides
// nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "platform/win32.h"

namespace {

constexpr int kDocumentPages[] = {1001, 1002, 1003, 1004, 1042, 1005, 1006, 1010, 1007, 1032, 1033};
constexpr int kDevicePages[] = {1011, 1009, 1008, 1015, 1021, 1038, 4010, 1029, 4011, 4012, 1036, 4004,
                                1020, 1025, 4027, 1026, 1027, 1028, 4005, 4006, 1065, 4019, 4020, 4021,
                                4022, 4023, 4029, 4031, 4032, 4033, 4001, 4002, 4003, 4007, 4008, 4009, 4015};
constexpr int kSubDialogPages[] = {1012, 1013, 1014, 1016, 1017, 1018, 1019, 4013, 1022, 1023, 1024,
                                   1030, 1031, 1034, 1035, 1037, 1039, 1040, 1041, 1043, 1044, 4014,
                                   4016, 4030, 4017, 4018, 4024, 4025, 4026, 4028, 4034};
constexpr int kRounds = 20;

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A page's dialog from its template in the language DLL, inside a frame as a
// sheet holds its pages; null when missing.
HWND g_frame = nullptr;
HWND MakePage(HMODULE dll, int id) {
  HRSRC res = FindResourceW(dll, MAKEINTRESOURCEW(id), RT_DIALOG);
  const void* tmpl = res != nullptr ? LockResource(LoadResource(dll, res)) : nullptr;
  if (tmpl == nullptr) return nullptr;
  return CreateDialogIndirectParamW(dll, static_cast<LPCDLGTEMPLATEW>(tmpl), g_frame, PlainProc, 0);
}

// Child windows of a dialog.
int CountChildren(HWND dlg) {
  int n = 0;
  for (HWND c = GetWindow(dlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

// One batch of pages, each page's time per control held to 3x the batch's mean.
template <std::size_t N>
void CreateDestroyPages(benchmark::State& state, const int (&pages)[N]) {
  kvdlbench::TempMachine machine;
  HMODULE dll = LoadLibraryW(u"QX36L7us.dll");
  if (!kvdlbench::Check(state, dll != nullptr, "the English language DLL does not load")) return;
  g_frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  std::vector<int> controls;
  std::vector<std::vector<double>> samples(std::size(pages));
  for (int id : pages) {
    HWND dlg = MakePage(dll, id);
    if (!kvdlbench::Check(state, dlg != nullptr, "a page's dialog is not made")) {
      DestroyWindow(g_frame);
      FreeLibrary(dll);
      return;
    }
    controls.push_back(CountChildren(dlg));
    DestroyWindow(dlg);
  }
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (std::size_t i = 0; i < std::size(pages); ++i) {
        const double start = kvdlbench::ThreadCpuSeconds();
        HWND dlg = MakePage(dll, pages[i]);
        const bool made = dlg != nullptr && CountChildren(dlg) == controls[i];
        if (dlg != nullptr) DestroyWindow(dlg);
        samples[i].push_back(kvdlbench::ThreadCpuSeconds() - start);
        if (!kvdlbench::Check(state, made, "a page's dialog lost controls")) {
          DestroyWindow(g_frame);
          FreeLibrary(dll);
          return;
        }
      }
    }
  }
  std::vector<double> seconds;
  for (std::vector<double>& s : samples) seconds.push_back(kvdlbench::Median(std::move(s)));
  // Time per window made, the page's own and its controls': the slowest page
  // against the batch's mean. A page of one control would otherwise charge
  // its own window's creation to that control alone.
  std::vector<int> windows;
  for (int n : controls) windows.push_back(n + 1);
  std::size_t slowest = 0;
  const double ratio = kvdlbench::SlowestToMean(seconds.data(), windows.data(), seconds.size(), &slowest);
  state.counters["slowest_id"] = pages[slowest];
  int all = 0;
  for (int n : controls) all += n;
  state.SetItemsProcessed(state.iterations() * kRounds * all);
  const std::string compares =
      "slowest page (" + std::to_string(pages[slowest]) + ") per window (its own and its controls') vs the batch's mean, thread CPU";
  kvdlbench::AtMost(state, "slowest_to_mean", ratio, 3, compares.c_str());
  DestroyWindow(g_frame);
  FreeLibrary(dll);
}

void BM_SheetPagesCreateDestroy(benchmark::State& state) { CreateDestroyPages(state, kDocumentPages); }
BENCHMARK(BM_SheetPagesCreateDestroy)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DevicePagesCreateDestroy(benchmark::State& state) { CreateDestroyPages(state, kDevicePages); }
BENCHMARK(BM_DevicePagesCreateDestroy)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SubDialogPagesCreateDestroy(benchmark::State& state) { CreateDestroyPages(state, kSubDialogPages); }
BENCHMARK(BM_SubDialogPagesCreateDestroy)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
