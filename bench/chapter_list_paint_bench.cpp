// Painting the chapter dialog's list of 100 owner-drawn rows (five columns,
// the kind, tray and print texts from the language DLL) is to run at least
// 0.2 times the rate of the platform's plain list box holding the same 100
// row texts, both painted through WM_PAINT of their windows in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/cover_module.h"

namespace {

// Both lists are made kRows * kRowHeight + 4 = 1604 pixels high, so one repaint of the chapter
// list reaches all 100 rows without scrolling. The row count checked at the end depends on that.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kRows = 100, kRowHeight = 16, kWidth = 400;
constexpr int kRounds = 20;

// ParentProc draws rows only while this is set. It is cleared before the windows and the context
// go, so a late WM_DRAWITEM falls through to DefWindowProcW.
SettingsContext* g_ctx = nullptr;
int g_drawn = 0;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && g_ctx != nullptr && wParam == kChapterList) {
    ChapterDrawRow(g_ctx, nullptr, nullptr, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    ++g_drawn;
    return TRUE;
  }
  // A fixed-height owner-drawn list asks for its row height once, while it is being created, so
  // this answer must be in place before MakeList runs.
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kRowHeight;
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Thread CPU time: what the painting costs, not the pauses of a busy machine.
double Seconds() { return kvdlbench::ThreadCpuSeconds(); }

// UpdateWindow sends WM_PAINT straight to the list when something is invalid, so no message loop
// is needed. Without the InvalidateRect the later rounds would paint nothing.
void PaintRounds(HWND list) {
  for (int i = 0; i < kRounds; ++i) {
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
  }
}

HWND MakeList(HWND parent, int id, DWORD style) {
  return CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, kWidth, kRows * kRowHeight + 4,
                         parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

void BM_ChapterListAgainstPlainList(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  g_ctx = ctx;
  // 100 chapters: ranges, tray chapters and separator chapters in turn.
  CtxSetItemValue(ctx, item::wdmChapterMax, kRows);
  CtxSetItemValue(ctx, item::wdmChapterTrayMax, 1);
  // Holds 3, 6, up to 300 and then 0. UcfMergeChapters is given no count, so the closing 0 has to
  // mark the end.
  std::vector<std::uint32_t> pages;
  for (std::uint32_t i = 1; i <= kRows; ++i) pages.push_back(i * 3);
  pages.push_back(0);
  CtxSetItemValue(ctx, item::wdmChapterKind, 0);
  CtxSetItemValue(ctx, item::wdmChapterPrint, 1);
  const bool merged = UcfMergeChapters(ctx, pages.data(), nullptr) == ChapterMerged;
  // Every third row gets another kind, in turn: row 0 gets 1, row 3 gets 2, row 6 gets 1 again.
  for (std::int32_t i = 0; i < kRows; i += 3) {
    if (ChapterEntry* e = UcfGetChapterEntry(ctx, i)) e->kind = static_cast<BYTE>(1 + i % 2);
  }

  WNDCLASSW wc{};
  wc.lpfnWndProc = &ParentProc;
  wc.lpszClassName = u"ChapterBenchParent";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, u"ChapterBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 2 * kWidth + 20,
                                kRows * kRowHeight + 20, nullptr, nullptr, nullptr, nullptr);
  HWND plain = MakeList(parent, 1, 0);
  HWND chapters = MakeList(parent, kChapterList, LBS_OWNERDRAWFIXED);
  for (int i = 0; i < kRows; ++i) {
    const std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" page";
    SendMessageW(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Without LBS_HASSTRINGS the list keeps this value itself instead of copying a text. Every row
    // holds the same one, and ChapterDrawRow supplies what is seen.
    SendMessageW(chapters, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kChapterRowPlaceholder));
  }
  // Rows drawn while the lists were being filled must not count towards the timed paints.
  g_drawn = 0;
  double own = 0, platform = 0;
  for (auto _ : state) {
    double start = Seconds();
    PaintRounds(plain);
    platform += Seconds() - start;
    start = Seconds();
    PaintRounds(chapters);
    own += Seconds() - start;
  }
  // Three iterations of 20 rounds over 100 rows need at least 6000 draws; extra ones do no harm.
  const bool everyRow = g_drawn >= static_cast<int>(state.iterations()) * kRounds * kRows;
  g_ctx = nullptr;
  DestroyWindow(parent);
  CtxRelease(ctx, CtxReleaseDestroy);
  // Rates are the inverse of times, so the platform's time is on top: 2 ms against 8 ms gives
  // 0.25, which passes the bound of 0.2.
  const double ratio = own > 0 ? platform / own : 0;
  state.counters["chapter_list_us"] = own * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  state.counters["plain_list_us"] = platform * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  // These checks come before the bound, so a list that drew too few rows cannot pass as a fast
  // one.
  if (!kvdlbench::Check(state, merged, "the 100 chapters could not be merged")) return;
  if (!kvdlbench::Check(state, everyRow, "not every paint drew the 100 chapter rows")) return;
  kvdlbench::AtLeast(state, "rate_ratio", ratio, 0.2, "chapter list vs plain list box, 100 rows, paint rate");
}
BENCHMARK(BM_ChapterListAgainstPlainList)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
