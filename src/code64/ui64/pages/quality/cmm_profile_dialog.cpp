// The profile's file dialog hook and the profile selector's entry choice.
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/quality/cmm_profile.h"
#include "code64/ui64/sheet/file_dialog_names.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/ui/file_dialogs.h"

namespace {

using kvdl_text::Bounded;

constexpr std::uint16_t kMsgBadProfile = 10077;

// The full path of the typed name: a drive path as it stands, a name from
// the root after the folder list's first entry, any other after the folder
// the list shows. False when the list or the path does not fit the
// engine's buffer (kFileDialogChars with the terminator).
bool ProfilePath(HWND dlg, const std::u16string& name, std::u16string* path) {
  if (name.size() >= 2 && name[1] == u':') {
    *path = name;
    return true;
  }
  std::vector<std::u16string> folders;
  if (!DlgReadFolderEntries(dlg, &folders)) return false;
  if (!name.empty() && name[0] == u'\\') {
    if (!folders.empty()) folders.resize(1);
    *path = FdFolderPath(folders, false);
    if (!folders.empty() && path->empty()) return false;
    *path += name;
    return path->size() < kFileDialogChars;
  }
  return FdFullPath(folders, name, *path) && path->size() < kFileDialogChars;
}

UINT_PTR OnOk(HWND dlg, SettingsContext* ctx) {
  DlgResetFollowUp(ctx, WM_COMMAND, IDOK, 0, 0);
  WCHAR text[kFileDialogChars] = {};
  GetDlgItemTextW(dlg, kFileNameEdit, text, static_cast<int>(kFileDialogChars));
  const std::u16string name(Bounded(text, kFileDialogChars));
  // The dialog takes a wildcard as a new filter of its listing.
  if (FdHasWildcard(name)) return FALSE;
  std::u16string path;
  if (!ProfilePath(dlg, name, &path) || CmmCheckProfileFile(path.c_str()) == 0) {
    DlgWarn(ctx, dlg, kMsgBadProfile);
    return TRUE;
  }
  ctx->work->subDialogAccepted = 1;
  return FALSE;
}

}  // namespace

UINT_PTR CmmProfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam != 0) DlgAdoptFileDialog(dialog, lParam);
    return TRUE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (ctx == nullptr || ctx->work == nullptr) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      return OnOk(dialog, ctx);
    case IDCANCEL:
      DlgResetFollowUp(ctx, WM_COMMAND, wParam, 0, 0);
      ctx->work->subDialogAccepted = 0;
      return FALSE;
    case kFileTypeCombo: {
      if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
      const UiRecord* record = UiRecordOf(ctx);
      const PageDescriptor* page =
          record != nullptr ? CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)) : nullptr;
      if (page == nullptr) return FALSE;
      SetDlgItemTextW(dialog, kFileNameEdit, DlgGetFileFilter(page));
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void CmmSelectProfileEntry(SettingsContext* ctx, std::int32_t index) {
  ControlEntry* selector = CtxFindControlById(ctx, CtxFindPage(ctx, kCmmSelectorPage), kCmmSelectorControl);
  if (selector == nullptr || selector->item == nullptr) return;
  if (index >= 0 && index < UcfGetCmmCount(ctx)) {
    CtxWriteItemValue(ctx, selector->item, static_cast<std::uint64_t>(kCmmFirstValue + index));
    return;
  }
  if (selector->hwnd == nullptr) return;
  const LRESULT first = SendMessageW(selector->hwnd, CB_GETITEMDATA, 0, 0);
  if (first != CB_ERR) CtxWriteItemValueId(ctx, selector->item, static_cast<std::uint64_t>(first));
}
