// A full settings context on the bench's sample printer as the property
// sheets' pages see it: the UI DLL's seams and module table installed, the
// language DLL loaded for the page templates and strings, and the pages
// initialised. Null, with the benchmark failed, when the context cannot be
// made.
#pragma once
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/win32.h"

namespace kvdlbench {

inline SettingsContext* OpenUiContext(benchmark::State& state, const SamplePrinter& p) {
  UiInstallSeams();
  UiInstallModuleTable();
  SettingsContext* ctx =
      CtxCreate(p.printer, p.printer, nullptr, CtxFlagNoMutex | kBuildTypeFull, CallerKindUi, 0, nullptr);
  if (!Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return nullptr;
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  DlgInitPage(ctx, nullptr);
  return ctx;
}

inline INT_PTR PlainPageDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A page of the context made from its template, its controls bound,
// subclassed and initialised as the page initialisation does: inside the
// frame given (a sheet page is a child window), or on its own when the
// frame is null (a dialog). Null when the page cannot be made.
inline PageDescriptor* OpenPage(SettingsContext* ctx, std::uint16_t pageId, HWND frame) {
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
  if (page == nullptr) return nullptr;
  page->hwnd = CreateDialogParamW(ctx->resDll, MAKEINTRESOURCEW(pageId), frame, PlainPageDialog, 0);
  if (page->hwnd == nullptr) return nullptr;
  SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
  UiRecordOf(ctx)->currentPage = pageId;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    control->hwnd = GetDlgItem(page->hwnd, control->controlId);
    if (control->hwnd != nullptr) CtlInitControl(ctx, page, control);
  }
  return page;
}

}  // namespace kvdlbench
