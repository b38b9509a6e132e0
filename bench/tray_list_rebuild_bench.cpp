// The options dialog's tray list rebuilt with all 32 trays of the tray code
// table (the list emptied, then its init: every tray through the rules, its
// text loaded, its field item marked fitted, the first row selected and its
// tray loaded into the editors) against inserting the same 32 rows into a
// plain list view with LVM_INSERTITEMW, measured in the same run: at least
// 0.25 times the plain rate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_records.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/option_dialog.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint16_t kTrayList = 2166;
constexpr int kRounds = 200;

// One row of a list view: its text and item data.
struct Row {
  std::u16string text;
  LPARAM data;
  bool operator==(const Row&) const = default;
};

INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::vector<Row> Rows(HWND list) {
  std::vector<Row> out;
  const LRESULT n = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[128] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    out.push_back(Row{text, item.lParam});
  }
  return out;
}

// The tray list's item as the description would give it: a pick-one item
// offering every tray of the tray code table, in the table's order (walked
// from its first row, tray value 2, to its end row). The sample model has no
// item behind the options dialog's controls.
struct TrayNode {
  std::vector<ChoiceEntry> choices;
  ItemNode node{};
  TrayNode() {
    for (const TrayBitRow* row = TrayRowOfCode(2); row->valueId != 0; ++row) {
      choices.push_back(ChoiceEntry{nullptr, row->valueId, nullptr});
    }
    for (std::size_t i = 0; i + 1 < choices.size(); ++i) choices[i].next = &choices[i + 1];
    node.data = choices.data();
    node.kind = static_cast<std::uint16_t>(ModelKind::PickOne);
  }
};

void BM_TrayListRebuildAgainstPlainInsert(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  PageDescriptor* page = CtxFindPage(ctx, kOptionPageId);
  // The page is a child dialog: a frame stands for the property sheet.
  HWND frame = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = page != nullptr && frame != nullptr
                    ? CreateDialogParamW(ctx->resDll, MAKEINTRESOURCEW(kOptionPageId), frame, PlainDialog, 0)
                    : nullptr;
  ControlEntry* list = dialog != nullptr ? CtxFindControlById(ctx, page, kTrayList) : nullptr;
  HWND plain = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | LVS_REPORT | LVS_SINGLESEL, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  if (!kvdlbench::Check(state, list != nullptr && plain != nullptr, "no options dialog with its tray list")) {
    if (dialog != nullptr) DestroyWindow(dialog);
    if (frame != nullptr) DestroyWindow(frame);
    if (plain != nullptr) DestroyWindow(plain);
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  page->hwnd = dialog;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    page->controls[i].hwnd = GetDlgItem(dialog, page->controls[i].controlId);
  }
  TrayNode trays;
  list->node = &trays.node;
  CtlInitControl(ctx, page, list);
  const std::vector<Row> rows = Rows(list->hwnd);
  bool ok = rows.size() == trays.choices.size() && rows.size() == kTrayCodeRows && !rows[0].text.empty();
  for (std::size_t i = 0; ok && i < rows.size(); ++i) {
    ok = rows[i].data == static_cast<LPARAM>(trays.choices[i].valueId);
  }
  // The plain list view gets the same columns once, as the tray list keeps
  // its columns across rebuilds.
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<WCHAR*>(u"Column");
    SendMessageW(plain, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  double rebuild = 0, insert = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      SendMessageW(list->hwnd, LVM_DELETEALLITEMS, 0, 0);
      CtlInitControl(ctx, page, list);
    }
    rebuild += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && Rows(list->hwnd) == rows;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      SendMessageW(plain, LVM_DELETEALLITEMS, 0, 0);
      int index = 0;
      for (const Row& row : rows) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = index++;
        item.pszText = const_cast<WCHAR*>(row.text.c_str());
        item.lParam = row.data;
        SendMessageW(plain, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      }
    }
    insert += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && Rows(plain) == rows;
  }
  list->node = nullptr;
  for (std::int16_t i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
  page->hwnd = nullptr;
  DestroyWindow(dialog);
  DestroyWindow(frame);
  DestroyWindow(plain);
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "the tray list did not hold the 32 trays")) return;
  // Rate of the rebuild relative to the plain insertion.
  const double ratio = rebuild > 0 ? insert / rebuild : 0;
  state.counters["rows"] = static_cast<double>(rows.size());
  kvdlbench::AtLeast(state, "ratio", ratio, 0.25, "tray list rebuild vs LVM_INSERTITEMW of the rows, rate");
}
BENCHMARK(BM_TrayListRebuildAgainstPlainInsert)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
