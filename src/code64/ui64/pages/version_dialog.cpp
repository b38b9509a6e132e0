// Row 9 on the version dialogs: a dummy driver version from the driver
// directory's ini stands in for the real one while the dialog is up, the
// version, model file and language file lines show what the driver runs
// with, and the status pane lists the current settings.
#include <cstring>
#include <iterator>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_field_kit.h"
#include "code64/ui64/pages/job_field_pages.h"
#include "code64/ui64/pages/settings_summary.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint16_t kStatusPane = 3086;
// The text lines of the version dialog: the driver version, the printer's
// model description file and the language file the pages come from.
constexpr int kVersionText = 3773, kModelFileText = 3775, kLanguageFileText = 3777;
// The dummy version is at most 8 characters, as the item holds.
constexpr DWORD kVersionChars = 9;
static_assert(std::size(UiRecord{}.savedDriverVersion) == kVersionChars);

// WM_INITDIALOG: a dummy version set for the driver replaces the item's
// text, the real one kept aside; without one nothing is kept.
void ShowDummyVersion(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  WCHAR dummy[kVersionChars] = {};
  IniGetString(u"common", u"DummyVersion", u"", dummy, kVersionChars, CtxGetDriverIniPath(ctx));
  if (dummy[0] == 0) {
    std::memset(record->savedDriverVersion, 0, sizeof record->savedDriverVersion);
    record->driverVersionSaved = 0;
    return;
  }
  // A second dialog over the first keeps the real version already saved.
  if (record->driverVersionSaved == 0) {
    JobItemText(ctx, item::wdmDriverVersion, record->savedDriverVersion, kVersionChars);
    record->driverVersionSaved = 1;
  }
  JobSetItemText(ctx, item::wdmDriverVersion, dummy);
}

// The dialog closes (OK, Cancel, Escape or the close box): the real version
// goes back, so the dummy never reaches what the driver sends.
void RestoreVersion(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record->driverVersionSaved == 0) return;
  JobSetItemText(ctx, item::wdmDriverVersion, record->savedDriverVersion);
  std::memset(record->savedDriverVersion, 0, sizeof record->savedDriverVersion);
  record->driverVersionSaved = 0;
}

// The last part of a path: what a person knows the file by.
const WCHAR* FileNameOf(const WCHAR* path) {
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p != 0; ++p) {
    if (*p == u'\\' || *p == u'/') name = p + 1;
  }
  return name;
}

// WM_INITDIALOG, after the dummy version: the lines the dialog has are set
// (the dummy version shows when one is set).
void ShowVersionLines(SettingsContext* ctx, HWND dialog) {
  if (dialog == nullptr) return;
  WCHAR version[kVersionChars] = {};
  JobItemText(ctx, item::wdmDriverVersion, version, kVersionChars);
  SetDlgItemTextW(dialog, kVersionText, version);
  if (WCHAR* model = MdlGetDataFilePath(ctx->printer)) {
    SetDlgItemTextW(dialog, kModelFileText, FileNameOf(model));
    MemFree(model);
  }
  WCHAR language[MAX_PATH] = {};
  if (ctx->resDll != nullptr && GetModuleFileNameW(ctx->resDll, language, MAX_PATH) > 0)
    SetDlgItemTextW(dialog, kLanguageFileText, FileNameOf(language));
}

}  // namespace

std::uint32_t JobVersionDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam) {
  if (UiRecordOf(ctx) == nullptr) return 0;
  if (control != nullptr) {
    if (control->controlId == kStatusPane && message == kHookRefreshControl) BuildSettingsSummary(ctx, page, control);
    return 0;
  }
  if (message == WM_INITDIALOG) {
    ShowDummyVersion(ctx);
    ShowVersionLines(ctx, page != nullptr ? page->hwnd : nullptr);
  }
  if ((message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) || message == WM_DESTROY) {
    RestoreVersion(ctx);
  }
  return 0;
}
