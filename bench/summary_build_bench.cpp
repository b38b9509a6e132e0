// The preset maintenance pane's summary built from its 74-entry line list
// (conditions, labels, values, the pane's text compared) against formatting
// the same 74 values with UiFormatItemValue alone into one buffer, measured
// in the same run: at least 0.5 times the plain rate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/item_display_text.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/settings_summary.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::int16_t kPageMaintenance = 1007, kPane = 2148;
constexpr int kRounds = 100;

// Each entry's value: its value symbol's, else its switch's, one after
// another in one buffer of the summary's budget.
std::size_t FormatValues(SettingsContext* ctx, const SummaryList* list, WCHAR* buffer) {
  std::size_t length = 0;
  for (int i = 0; i < list->count; ++i) {
    const SummaryLine& line = list->lines[i];
    const std::uint16_t symbol = line.valueSymbol != 0 ? line.valueSymbol : line.switchSymbol;
    if (symbol == 0 || length + 1 >= kSummaryChars) continue;
    UiFormatItemValue(ctx, symbol, buffer + length, kSummaryChars - length);
    while (buffer[length] != 0) ++length;
  }
  return length;
}

void BM_SummaryAgainstValueFormatting(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  PageDescriptor* page = CtxFindPage(ctx, kPageMaintenance);
  ControlEntry* pane = page != nullptr ? CtxFindControlById(ctx, page, kPane) : nullptr;
  const auto* list = pane != nullptr ? static_cast<const SummaryList*>(CtlGetExtraData(pane, ExtraKind::Refusal))
                                     : nullptr;
  HWND window = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 300, 300, nullptr,
                                nullptr, nullptr, nullptr);
  if (!kvdlbench::Check(state, ctx->resDll != nullptr && list != nullptr && list->count == 74 && window != nullptr,
                        "no maintenance pane with its 74 lines, or no language DLL")) {
    if (window != nullptr) DestroyWindow(window);
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  pane->hwnd = window;
  // What the pane must show: the builder's text, one untimed pass each.
  std::vector<WCHAR> expected(kSummaryChars), values(kSummaryChars);
  const std::size_t expectedLength = SummaryBuildText(ctx, list, expected.data(), kSummaryChars);
  BuildSettingsSummary(ctx, page, pane);
  const std::size_t valuesLength = FormatValues(ctx, list, values.data());
  bool ok = expectedLength > 0 && valuesLength > 0 &&
            CtlWholeWindowText(window) == std::u16string(expected.data(), expectedLength);
  double summary = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) BuildSettingsSummary(ctx, page, pane);
    summary += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && CtlWholeWindowText(window) == std::u16string(expected.data(), expectedLength);
    start = kvdlbench::ThreadCpuSeconds();
    std::size_t length = 0;
    for (int i = 0; i < kRounds; ++i) length = FormatValues(ctx, list, values.data());
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && length == valuesLength;
  }
  pane->hwnd = nullptr;
  DestroyWindow(window);
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "the pane did not show the summary of the settings")) return;
  // Rate of the summary relative to the plain formatting.
  const double ratio = summary > 0 ? plain / summary : 0;
  state.counters["chars"] = static_cast<double>(expectedLength);
  kvdlbench::AtLeast(state, "ratio", ratio, 0.5, "preset summary vs UiFormatItemValue of its values, rate");
}
BENCHMARK(BM_SummaryAgainstValueFormatting)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
