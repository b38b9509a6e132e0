// The basic page's paper combo filled by its init (every choice through the
// rules, its text loaded and decorated, its value id stored, the item's value
// selected) against filling the same texts into the same combo with plain
// CB_ADDSTRING, measured in the same run: at most 5 times as slow.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint16_t kBasicPage = 1002, kPaperCombo = 2017;
constexpr int kRounds = 200;

// The combo's texts as the init left them.
std::vector<std::u16string> Texts(HWND combo) {
  std::vector<std::u16string> out;
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // CB_GETLBTEXTLEN leaves out the terminating null, which CB_GETLBTEXT does write; it lands on
    // the string's own terminator.
    std::u16string text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    out.push_back(text);
  }
  return out;
}

// One untimed init gives the reference texts. Each iteration then times 200 inits and 200 plain
// refills of the same combo, and compares the contents with the reference after each side, outside
// the timed part.
void BM_ComboInitAgainstPlainFill(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  PageDescriptor* page = CtxFindPage(ctx, kBasicPage);
  ControlEntry* paper = page != nullptr ? CtxFindControlById(ctx, page, kPaperCombo) : nullptr;
  // The window is never made visible, so neither side is charged for painting it.
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 200,
                               nullptr, nullptr, nullptr, nullptr);
  if (!kvdlbench::Check(state, paper != nullptr && paper->node != nullptr && combo != nullptr,
                        "no paper combo on the basic page")) {
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  // CtlComboInit is handed the control entry, not a window, so the handle must be stored here
  // first.
  paper->hwnd = combo;
  CtlComboInit(ctx, page, paper);
  const std::vector<std::u16string> texts = Texts(combo);
  // CB_GETCURSEL returns -1 when nothing is selected, so this also requires the init to have
  // chosen an entry.
  bool ok = texts.size() > 1 && !texts[0].empty() && SendMessageW(combo, CB_GETCURSEL, 0, 0) >= 0;
  double init = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) CtlComboInit(ctx, page, paper);
    init += kvdlbench::ThreadCpuSeconds() - start;
    // Equal texts after 200 inits show that each init replaced the old entries; appending would
    // have made the list longer.
    ok = ok && Texts(combo) == texts;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      // Emptying the combo is part of the timed plain fill, as each round has to start from
      // nothing.
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      for (const std::u16string& text : texts) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && Texts(combo) == texts;
  }
  // The entry belongs to the context's page, so it drops the handle before the window is
  // destroyed.
  paper->hwnd = nullptr;
  DestroyWindow(combo);
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "the combo did not hold the paper texts")) return;
  // Both sides ran the same number of fills, so the totals divide directly: 40 ms against 10 ms
  // gives 4, within the bound of 5.
  const double ratio = plain > 0 ? init / plain : 0;
  state.counters["entries"] = static_cast<double>(texts.size());
  kvdlbench::AtMost(state, "ratio", ratio, 5.0, "paper combo init vs plain CB_ADDSTRING of the texts, time");
}
BENCHMARK(BM_ComboInitAgainstPlainFill)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
