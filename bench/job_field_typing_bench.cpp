// Typing and pasting into the job-field dialogs' edits through the
// controls' window procedure and the feature modules' hooks, each against an
// edit without that filter measured in the same run:
// - 10,000 characters into a name edit whose typed characters are filtered
//   (the print type dialog's owner, 2423) against the same dialog's user ID
//   (2241);
// - 2,000 pastes of a 128-byte text into the authentication user name
//   (4022/3003, the clipboard's first 128 bytes checked) against the device
//   options page's owner edit (1010/3529), which takes pastes unchecked.
// The filtered edit keeps at least half the plain edit's rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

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
constexpr std::uint16_t kAuthentication = 4022, kUserNameEdit = 3003, kDeviceOptions = 1010, kPlainOwnerEdit = 3529;
constexpr int kPastes = 2000;
constexpr std::size_t kPasteBytes = 128;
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

// The rates' ratio and each edit's time per input; fails below half.
void Report(benchmark::State& state, double filteredSeconds, double plainSeconds, double inputs, const char* what) {
  const double ratio = filteredSeconds > 0 ? plainSeconds / filteredSeconds : 0;
  state.counters["filtered_ns"] = filteredSeconds * 1e9 / inputs;
  state.counters["plain_ns"] = plainSeconds * 1e9 / inputs;
  kvdlbench::AtLeast(state, "rate_ratio", ratio, 0.5, what);
}

// Empties the edit and pastes the clipboard into it, kPastes times; the
// edit's text length afterwards.
int Paste(HWND edit) {
  for (int i = 0; i < kPastes; ++i) {
    SetWindowTextW(edit, u"");
    SendMessageW(edit, WM_PASTE, 0, 0);
  }
  return GetWindowTextLengthW(edit);
}

// Puts the text on the clipboard as Unicode text (the system offers its ANSI
// form to CF_TEXT readers); false when it cannot.
bool PutOnClipboard(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (void* p = block != nullptr ? GlobalLock(block) : nullptr) {
    std::memcpy(p, text.c_str(), bytes);
    GlobalUnlock(block);
    ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  }
  CloseClipboard();
  return ok;
}

// A UI context of the sample printer with its dialogs made from the English
// language DLL's templates, bound and subclassed as the page
// initialisation does.
struct DialogBench {
  kvdlbench::SamplePrinter p;
  SettingsContext* ctx = nullptr;
  HWND frame = nullptr;
  std::vector<HWND> dialogs;

  bool Open(benchmark::State& state) {
    if (!p.Ready(state)) return false;
    UiInstallSeams();
    UiInstallModuleTable();
    ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
    if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return false;
    if (ctx->resDll == nullptr) ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
    DlgInitPage(ctx, nullptr);
    frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    return true;
  }
  // The page's dialog; null when it cannot be made.
  HWND Dialog(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
    HWND dialog = ctx->resDll != nullptr && page != nullptr
                      ? CreateDialogParamW(ctx->resDll, MAKEINTRESOURCEW(pageId), frame, PlainProc, 0)
                      : nullptr;
    if (dialog == nullptr) return nullptr;
    dialogs.push_back(dialog);
    page->hwnd = dialog;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(dialog, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx, page, control);
    }
    return dialog;
  }
  ~DialogBench() {
    for (HWND d : dialogs) DestroyWindow(d);
    if (frame != nullptr) DestroyWindow(frame);
    if (ctx != nullptr) CtxRelease(ctx, CtxReleaseDestroy);
    UcfSetModuleTable(nullptr, 0);
  }
};

void BM_FilteredNameEditTyping(benchmark::State& state) {
  DialogBench b;
  if (!b.Open(state)) return;
  HWND dialog = b.Dialog(kPrintType);
  if (!kvdlbench::Check(state, dialog != nullptr, "the print type dialog is not made")) return;
  HWND filtered = GetDlgItem(dialog, kOwnerEdit), plain = GetDlgItem(dialog, kUserIdEdit);
  if (!kvdlbench::Check(state, filtered != nullptr && plain != nullptr, "the dialog lacks its edits")) return;
  // The filter is there: a double quote does not reach the name edit.
  SendMessageW(filtered, WM_CHAR, u'"', 0);
  if (!kvdlbench::Check(state, Type(filtered).empty(), "a double quote reached the name edit")) return;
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
  if (!kvdlbench::Check(state, ok, "a typed character or backspace was lost")) return;
  Report(state, filteredSeconds, plainSeconds, static_cast<double>(state.iterations()) * kCharacters,
         "filtered name edit (2423) vs user ID edit (2241), typing rate");
}
BENCHMARK(BM_FilteredNameEditTyping)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CheckedUserNamePaste(benchmark::State& state) {
  DialogBench b;
  if (!b.Open(state)) return;
  HWND login = b.Dialog(kAuthentication), options = b.Dialog(kDeviceOptions);
  if (!kvdlbench::Check(state, login != nullptr && options != nullptr, "the dialogs are not made")) return;
  HWND checked = GetDlgItem(login, kUserNameEdit), plain = GetDlgItem(options, kPlainOwnerEdit);
  if (!kvdlbench::Check(state, checked != nullptr && plain != nullptr, "the dialogs lack their edits")) return;
  // The check is there: a double quote within the first 128 bytes refuses
  // the paste.
  if (!kvdlbench::Check(state, PutOnClipboard(u"a\"b") && Paste(checked) == 0, "a refused paste reached the edit")) {
    return;
  }
  std::u16string text;
  for (std::size_t i = 0; i < kPasteBytes; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  if (!kvdlbench::Check(state, PutOnClipboard(text), "the clipboard cannot be filled")) return;
  const int checkedLength = Paste(checked), plainLength = Paste(plain);
  if (!kvdlbench::Check(state, checkedLength > 0 && plainLength > 0, "a paste was refused")) return;
  double checkedSeconds = 0, plainSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = Paste(checked) == checkedLength && ok;
    checkedSeconds += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = Paste(plain) == plainLength && ok;
    plainSeconds += kvdlbench::ThreadCpuSeconds() - start;
  }
  if (!kvdlbench::Check(state, ok, "a paste was lost")) return;
  Report(state, checkedSeconds, plainSeconds, static_cast<double>(state.iterations()) * kPastes,
         "checked user-name paste vs owner edit paste, rate");
}
BENCHMARK(BM_CheckedUserNamePaste)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
