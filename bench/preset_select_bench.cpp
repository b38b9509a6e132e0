// Choosing a preset in the basic page's selector (its WM_COMMAND road: the
// snapshots freed, the entry applied, the selection set, the change
// announced, the preset controls and the page refreshed) against applying
// the same entries with PrsApplyPresetIndex alone, measured in the same run:
// at least 0.3 times the rate. The choice frees the entries' snapshots, so
// its apply reads the entry's file; the reference applies the same way (its
// snapshots freed first), so the ratio is what the selector adds to the
// apply. Each choice is checked to select its entry.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/preset_page.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kBasicPage = 1002, kSelector = 2036;
constexpr int kEntries = 3;
constexpr int kRounds = 100;

// Entries 0 to kEntries - 1, each with a settings file of its own in the
// settings folder (which the list's ini needs to exist).
bool RegisterPresets(SettingsContext* ctx) {
  WCHAR dir[kMaxPathChars] = {};
  if (PrnFindSettingsDir(dir, kMaxPathChars, ctx->printer) <= 0) return false;
  CreateDirectoryW(dir, nullptr);
  PrsClearPresets(ctx);
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    const std::u16string name = u"Preset " + std::u16string(n.begin(), n.end());
    const std::u16string file = std::u16string(dir) + u"\\bench" + std::u16string(n.begin(), n.end()) + u".qst";
    CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), name.c_str());
    if (QstSaveSettings(ctx->printer, file.c_str(), QstFlagPreset, ctx) != 1) return false;
    if (PrsAppendPreset(ctx, file.c_str(), name.c_str(), u"") != 1) return false;
  }
  return PrsGetPresetCount(ctx) == kEntries;
}

void BM_SelectorChoiceAgainstApply(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  const bool registered = RegisterPresets(ctx);
  HWND frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  PageDescriptor* page = registered ? kvdlbench::OpenPage(ctx, kBasicPage, frame) : nullptr;
  ControlEntry* selector = page != nullptr ? CtxFindControlById(ctx, page, kSelector) : nullptr;
  if (!kvdlbench::Check(state, selector != nullptr && SendMessageW(selector->hwnd, CB_GETCOUNT, 0, 0) == kEntries,
                        registered ? "the basic page's selector does not list the presets"
                                   : "the presets could not be registered")) {
    if (frame != nullptr) DestroyWindow(frame);
    if (page != nullptr) page->hwnd = nullptr;
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  const WPARAM selChange = static_cast<WPARAM>(kSelector) | (static_cast<WPARAM>(CBN_SELCHANGE) << 16);
  bool ok = true;
  double choose = 0, apply = 0;
  for (auto _ : state) {
    // Entries 1 and 2 in turn, so that every choice changes the preset.
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      const int entry = 1 + (i & 1);
      SendMessageW(selector->hwnd, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
      ok = ok && PresetControlHook(ctx, page, selector, kHookCommand, selChange, 0, nullptr) == 1 &&
           CtxGetItemValueId(ctx, item::kdmPresetNo) == kPresetFirstEntry + static_cast<std::uint64_t>(entry);
    }
    choose += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
      ok = ok && PrsApplyPresetIndex(ctx, 1 + (i & 1)) != 0;
    }
    apply += kvdlbench::ThreadCpuSeconds() - start;
  }
  DestroyWindow(frame);
  page->hwnd = nullptr;
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "a choice did not select its entry or an entry did not apply")) return;
  const double ratio = choose > 0 ? apply / choose : 0;
  kvdlbench::AtLeast(state, "rate_ratio", ratio, 0.3, "selector choice vs PrsApplyPresetIndex, rate");
}
BENCHMARK(BM_SelectorChoiceAgainstApply)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
