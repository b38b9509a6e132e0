// Typing into the print type dialog's edits through the controls' window
// procedure and the feature modules' hooks: 10,000 characters into a name
// edit whose typed characters are filtered (the owner, 2423) against as many
// into an edit of the same dialog without a character filter (the user ID,
// 2241), measured in the same run. The filtered edit keeps at least half the
// plain edit's rate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr std::uint16_t kPrintType = 1019, kOwnerEdit = 2423, kUserIdEdit = 2241;
// Characters typed per edit and round: a letter and a backspace in turn, so
// the edit never fills and every character reaches it.
constexpr int kCharacters = 10000;

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Types the characters into the edit; its text afterwards.
std::u16string Type(HWND edit) {
  for (int i = 0; i < kCharacters; ++i) SendMessageW(edit, WM_CHAR, (i & 1) == 0 ? u'a' : WPARAM{8}, 0);
  WCHAR text[32] = {};
  GetWindowTextW(edit, text, 32);
  return text;
}

void BM_FilteredNameEditTyping(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  UiInstallModuleTable();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  // The English language DLL, as the UI's contexts load it.
  if (ctx->resDll == nullptr) ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  HMODULE language = ctx->resDll;
  DlgInitPage(ctx, nullptr);
  PageDescriptor* page = CtxFindPage(ctx, kPrintType);
  HWND frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = language != nullptr && page != nullptr
                    ? CreateDialogParamW(language, MAKEINTRESOURCEW(kPrintType), frame, PlainProc, 0)
                    : nullptr;
  auto finish = [&]() {
    if (dialog != nullptr) DestroyWindow(dialog);
    DestroyWindow(frame);
    CtxRelease(ctx, CtxReleaseDestroy);
    UcfSetModuleTable(nullptr, 0);
  };
  if (!kvdlbench::Check(state, dialog != nullptr, "the print type dialog is not made")) return finish();
  // Bound and subclassed as the page initialisation does.
  page->hwnd = dialog;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    control->hwnd = GetDlgItem(dialog, control->controlId);
    control->savedWndProc = nullptr;
    if (control->hwnd != nullptr) CtlInitControl(ctx, page, control);
  }
  HWND filtered = GetDlgItem(dialog, kOwnerEdit), plain = GetDlgItem(dialog, kUserIdEdit);
  if (!kvdlbench::Check(state, filtered != nullptr && plain != nullptr, "the dialog lacks its edits")) return finish();
  // The filter is there: a double quote does not reach the name edit.
  SendMessageW(filtered, WM_CHAR, u'"', 0);
  if (!kvdlbench::Check(state, Type(filtered).empty(), "a double quote reached the name edit")) return finish();
  double filteredSeconds = 0, plainSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = Type(filtered).empty() && ok;
    filteredSeconds += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = Type(plain).empty() && ok;
    plainSeconds += kvdlbench::ThreadCpuSeconds() - start;
  }
  finish();
  if (!kvdlbench::Check(state, ok, "a typed character or backspace was lost")) return;
  const double ratio = filteredSeconds > 0 ? plainSeconds / filteredSeconds : 0;
  const double typed = static_cast<double>(state.iterations()) * kCharacters;
  state.counters["rate_ratio"] = ratio;
  state.counters["filtered_ns"] = filteredSeconds * 1e9 / typed;
  state.counters["plain_ns"] = plainSeconds * 1e9 / typed;
  const std::string slow = "the filtered name edit types at " + std::to_string(ratio) +
                           " times the plain edit's rate (at least 0.5 wanted)";
  kvdlbench::Check(state, ratio >= 0.5, slow.c_str());
}
BENCHMARK(BM_FilteredNameEditTyping)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
