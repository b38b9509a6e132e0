// The UI DLL's page engine run in kvdlhost's own process, for the commands
// that open its pages as a viewer (sheet --dialog, layout): the steps its
// process attach installs, and a full UI context of a printer.
#pragma once
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"

namespace kvdlhost {

// The UI DLL's steps in this process while the dialog runs, as its process
// attach installs them; undone when the command ends.
struct UiLibrary {
  UiLibrary() {
    CtxProcessAttach(CtxLibraryHost::Ui);
    JobOwnerInstallSeams();
    UiInstallSeams();
    UiInstallModuleTable();
    DlgInstallItemEvents();
  }
  ~UiLibrary() {
    CtxProcessDetach();
    UcfSetModuleTable(nullptr, 0);
    RuleGetSources().builtInFunc = nullptr;
  }
  UiLibrary(const UiLibrary&) = delete;
  UiLibrary& operator=(const UiLibrary&) = delete;
};

// A full UI context of the printer, destroyed at the end.
struct UiContext {
  SettingsContext* ctx = nullptr;
  explicit UiContext(HANDLE printer)
      : ctx(CtxOpenWithInfo(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr)) {}
  ~UiContext() {
    if (ctx != nullptr) CtxReleaseAs(ctx, CtxReleaseDestroy);
  }
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;
};

}  // namespace kvdlhost
