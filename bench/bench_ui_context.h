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
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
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

}  // namespace kvdlbench
