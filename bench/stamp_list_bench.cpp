// The edit page's stamp list filled with 32 stored stamps against 32 bare
// loads of the same stamps from the same settings ini, measured in the same
// run: the fill runs at least half as fast.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/stamp_module.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

// Stores a full list of stamps through the settings library, then times a page hook filling a
// combo box from them and a plain loop loading each one. The controls must be bound by page
// initialisation before the list control is found, and that control must hold the combo's handle
// before the hook is called. Both halves do five rounds per iteration, so their sums compare
// directly. The combo's contents and the last loaded kind are checked outside the timed spans.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kRounds = 5;

// Pads to two digits, so 7 gives "Stamp 07" and 31 gives "Stamp 31"; i must stay below 100 for the
// tens place to be a digit.
std::u16string StampName(int i) {
  return u"Stamp " + std::u16string{static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
}

// Stamps "Stamp 00" .. "Stamp 31" of the three kinds in turn.
bool StoreStamps(SettingsContext* ctx) {
  for (int i = 0; i < kStampListMax; ++i) {
    // Kinds run 1, 2, 3, 1 and so on. Kind 1 takes its name from the character item, kinds 2 and 3
    // from the image item.
    const std::uint32_t kind = 1 + i % 3;
    CtxSetItemValue(ctx, item::kdmWmKind, kind);
    const std::u16string name = StampName(i);
    CtxSetItemText(ctx, CtxFindItem(ctx, kind == 1 ? item::wdmWmCharName : item::wdmWmImageName), name.c_str());
    if (PrsSaveStamp(ctx, i) != 1) return false;
  }
  // The count is written only after every save has succeeded, then read back as proof.
  PrsSetStampCount(ctx, kStampListMax);
  return PrsGetStampCount(ctx) == kStampListMax;
}

void BM_StampListFillAgainstLoads(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  // The settings ini lives in the printer's settings directory.
  WCHAR dir[kMaxPathChars] = {};
  if (!kvdlbench::Check(state, PrnFindSettingsDir(dir, kMaxPathChars, p.printer) > 0, "no settings directory")) return;
  CreateDirectoryW(dir, nullptr);
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  // The controls bound to their items as the sheet binds them.
  DlgInitPage(ctx, nullptr);
  PageDescriptor* page = CtxFindPage(ctx, 1003);
  ControlEntry* list = CtxFindControlById(ctx, page, 2089);
  // Without CBS_SORT the entries keep the order they are added in, so the last index can be
  // checked against the last stamp.
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 300,
                               nullptr, nullptr, nullptr, nullptr);
  bool ok = list != nullptr && combo != nullptr && StoreStamps(ctx);
  if (list != nullptr) list->hwnd = combo;
  double fill = 0, loads = 0;
  for (auto _ : state) {
    if (!ok) break;
    double start = kvdlbench::ThreadCpuSeconds();
    for (int r = 0; r < kRounds; ++r) {
      // Emptied before each fill, so entries of an earlier round cannot add to the count checked
      // below.
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      StampEditHook(ctx, page, list, kHookInitControl, 0, 0);
    }
    fill += kvdlbench::ThreadCpuSeconds() - start;
    WCHAR last[40] = {};
    SendMessageW(combo, CB_GETLBTEXT, kStampListMax - 1, reinterpret_cast<LPARAM>(last));
    ok = SendMessageW(combo, CB_GETCOUNT, 0, 0) == kStampListMax && std::u16string(last) == StampName(kStampListMax - 1);
    start = kvdlbench::ThreadCpuSeconds();
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kStampListMax; ++i) PrsLoadStamp(ctx, i);
    }
    loads += kvdlbench::ThreadCpuSeconds() - start;
    // The last load leaves stamp 31 in the context, whose kind is 1 + 31 % 3 = 2.
    ok = ok && CtxGetItemValue(ctx, item::kdmWmKind) == 1 + (kStampListMax - 1) % 3;
  }
  // The control lets go of the handle before the window behind it is destroyed.
  if (list != nullptr) list->hwnd = nullptr;
  if (combo != nullptr) DestroyWindow(combo);
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, ok, "the list did not show the 32 stamps by name")) return;
  // Loads over fill, so higher is better: 10 ms of loads against 16 ms of fills gives 0.625, above
  // the 0.5 floor.
  const double rate = fill > 0 ? loads / fill : 0;
  kvdlbench::AtLeast(state, "rate", rate, 0.5, "stamp list fill vs 32 bare stamp loads, rate");
}
BENCHMARK(BM_StampListFillAgainstLoads)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
