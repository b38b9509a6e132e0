// The hook of the pages' old-style file dialogs: it checks the typed name,
// asks the user's confirmations, stores the spool folder and records in
// the UI record's fileAction what the launcher does once the dialog closed.
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/sheet/file_dialog_names.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

using kvdl_text::Bounded;

constexpr int kSpoolDefaultButton = 2887;
constexpr int kSpoolAllPrinters = 2897;
constexpr std::uint16_t kFileOpenPageId = 4001, kSettingsPageId = 4002, kSpoolPageId = 4015;
constexpr std::uint32_t kLoadTestFlags = 4, kLoadCheckFlags = 0x20004;
// At most this many presets; several files chosen on page 4001 may not
// bring the list beyond it.
constexpr std::int32_t kMaxPresets = 16;
// A full path of this many characters or more is refused.
constexpr std::size_t kMaxPathLength = 259;

enum MessageId : std::uint16_t {
  kMsgReadOnly = 374,
  kMsgInUse = 375,
  kMsgLoadMissing = 10023,
  kMsgBadName = 10024,
  kMsgWrongExtension = 10025,
  kMsgExists = 10026,
  kMsgDeleteMissing = 10027,
  kMsgDeleteConfirm = 10028,
  kMsgBadBitmap = 10043,
  kMsgTooManyPresets = 10049,
  kMsgOverlayExtension = 10060,
};

// The dialog and what it works on.
struct Hook {
  HWND dlg;
  SettingsContext* ctx;
  UiRecord* record;
  PageDescriptor* page;
  std::u16string_view letters;  // the filter's extension letters
};

bool MakeHook(HWND dlg, Hook* h) {
  h->dlg = dlg;
  h->ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dlg, DWLP_USER));
  h->record = h->ctx != nullptr ? UiRecordOf(h->ctx) : nullptr;
  if (h->record == nullptr) return false;
  h->page = CtxFindPage(h->ctx, static_cast<std::int16_t>(h->record->currentPage));
  h->letters = FdPatternLetters(DlgGetFileFilter(h->page));
  return h->page != nullptr;
}

bool Is(const Hook& h, std::uint32_t bit) { return (h.page->flags & bit) != 0; }

// The edit box's text, also left in the record's text buffer.
std::u16string ReadEdit(const Hook& h) {
  WCHAR* buffer = h.record->textBuffer;
  buffer[0] = 0;
  GetDlgItemTextW(h.dlg, kFileNameEdit, buffer, kUiTextChars);
  buffer[kUiTextChars - 1] = 0;
  return std::u16string(Bounded(buffer, kUiTextChars));
}

void WriteEdit(const Hook& h, const std::u16string& text) { SetDlgItemTextW(h.dlg, kFileNameEdit, text.c_str()); }

// The folder list's entries 0 to the current selection, up to the first
// that does not fit the engine's buffer.
std::vector<std::u16string> FolderEntries(const Hook& h) {
  std::vector<std::u16string> entries;
  DlgReadFolderEntries(h.dlg, &entries);
  return entries;
}

void Warn(const Hook& h, std::uint16_t id) { DlgWarn(h.ctx, h.dlg, id); }
bool AskOk(const Hook& h, std::uint16_t id) { return DlgWarnOkCancel(h.ctx, h.dlg, id) == IDOK; }
void Press(const Hook& h, WORD id) { SendMessageW(h.dlg, WM_COMMAND, id, 0); }

bool HasPageExtension(const Hook& h, std::u16string_view path) {
  const std::u16string lastFour(FdLastFour(path));
  return lastFour.size() == 4 && DlgHasPageExtension(h.page, lastFour.c_str()) != 0;
}

// Fixes the extension of the edit box's text and answers the fixed text.
std::u16string FixEditExtension(const Hook& h) {
  std::u16string text = ReadEdit(h);
  FdFixExtension(text, h.letters);
  WriteEdit(h, text);
  return text;
}

// The typed name with its default extension (shown in the edit box when it
// changed).
std::u16string WithDefaultExtension(const Hook& h, std::u16string text) {
  const std::size_t before = text.size();
  FdAddDefaultExtension(text, h.letters);
  if (text.size() != before) WriteEdit(h, text);
  return text;
}

bool FullPathOf(const Hook& h, std::u16string_view name, std::u16string& out) {
  return FdFullPath(FolderEntries(h), name, out);
}

// Loads a settings file into the context for a moment, to let the load
// check it: 1 when it had no complaint (the load has told the user of one).
bool TestLoad(const Hook& h, const std::u16string& path, std::uint32_t flags, bool saveBack) {
  SettingsContext* ctx = h.ctx;
  PrsPushUndo(ctx);
  ctx->work->lastIniError = 0;
  QstLoadSettings(ctx->printer, path.c_str(), flags, ctx);
  if (saveBack && ctx->work->lastIniError == 0) QstSaveSettings(ctx->printer, path.c_str(), flags, ctx);
  PrsPopUndo(ctx, 1);
  return ctx->work->lastIniError == 0;
}

// Page 4001 with several names: each is loaded for a test, and the presets
// with the files may not exceed the list's bound.
UINT_PTR OkSeveralFiles(const Hook& h, const std::u16string& text) {
  std::vector<std::u16string> names;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(u' ', at), text.size());
    if (end > at) names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (PrsGetPresetCount(h.ctx) + static_cast<std::int32_t>(names.size()) > kMaxPresets) {
    Warn(h, kMsgTooManyPresets);
    return 1;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (FdHasWildcard(names[i])) return 0;
    FdAddDefaultExtension(names[i], h.letters);
    std::u16string shown;
    for (const std::u16string& n : names) shown += (shown.empty() ? u"" : u" ") + n;
    WriteEdit(h, shown);
    std::u16string path;
    if (!FullPathOf(h, names[i], path)) return 1;
    if (!TestLoad(h, path, kLoadTestFlags, false)) return 1;
  }
  h.ctx->work->subDialogAccepted = 1;
  return 0;
}

// Page 4015: the folder shown becomes the spool folder (the default folder
// stored as the empty value), machine-wide for an administrator who ticked
// the box, else the printer's; the dialog then closes as cancelled.
UINT_PTR OkSpoolFolder(const Hook& h, std::u16string text) {
  if (text == u"*.*") {
    text.clear();
    WriteEdit(h, text);
  }
  if (!text.empty()) return 0;
  std::u16string folder = FdFolderPath(FolderEntries(h), true);
  WCHAR windows[MAX_PATH] = {};
  UiGetWindowsDirectory(windows, MAX_PATH);
  const std::u16string temp = std::u16string(Bounded(windows, MAX_PATH)) + u"\\temp";
  if (lstrcmpiW(folder.c_str(), temp.c_str()) == 0) folder.clear();
  const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
  const bool allPrinters = CtxGetItemValue(h.ctx, item::wdmSpoolDirectoryAll) != 0 && CtxIsCallerAdmin(h.ctx) != 0;
  SetLastError(ERROR_SUCCESS);
  const int written = allPrinters ? InstWriteDriverRegValue(u"SpoolDirectory", folder.c_str(), bytes)
                                  : PrnSetBinaryData(h.ctx->printer, folder.c_str(), bytes, u"SpoolDirectory");
  if (written == 0) {
    const DWORD error = GetLastError();
    DlgShowSystemError(h.ctx, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, h.dlg);
    return 1;
  }
  Press(h, IDCANCEL);
  return 1;
}

// Answers 1: the dialog stays open.
bool Refuse(UINT_PTR* answer) {
  *answer = 1;
  return true;
}

// The kinds' own checks of a single name; false for the settings-file
// pages, which are checked apart.
bool OkByKind(const Hook& h, std::u16string text, UINT_PTR* answer) {
  *answer = 0;
  if (FdHasWildcard(text)) return true;
  if (!text.empty()) text = WithDefaultExtension(h, text);
  SettingsContext* ctx = h.ctx;
  std::u16string path;
  if (Is(h, kBitmapReferPage)) {
    HANDLE file = nullptr;
    if (FullPathOf(h, text, path) && ResOpenBitmapFile(path.c_str(), &file) != 0) {
      CloseHandle(file);
      ctx->work->subDialogAccepted = 1;
      return true;
    }
    Warn(h, kMsgBadBitmap);
    return Refuse(answer);
  }
  if (Is(h, kOverlaySavePage)) {
    if (text.empty()) {
      Warn(h, kMsgBadName);
      return Refuse(answer);
    }
    if (!HasPageExtension(h, text)) {
      if (!AskOk(h, kMsgOverlayExtension)) return Refuse(answer);
      text = FixEditExtension(h);
    }
    if (FullPathOf(h, text, path) && DlgFileExists(path.c_str()) != 0 && !AskOk(h, kMsgExists)) return Refuse(answer);
    ctx->work->subDialogAccepted = 1;
    return true;
  }
  if (Is(h, kOverlayReferPage)) {
    if (!FullPathOf(h, text, path) || DlgFileExists(path.c_str()) == 0) {
      Warn(h, kMsgBadBitmap);
      return Refuse(answer);
    }
    if (!HasPageExtension(h, text)) {
      Warn(h, kMsgBadName);
      return Refuse(answer);
    }
    ctx->work->subDialogAccepted = 1;
    return true;
  }
  if (Is(h, kFileSavePage)) {
    // A name from the drive's root takes the drive in front.
    std::vector<std::u16string> folders = FolderEntries(h);
    bool built;
    if (!text.empty() && text[0] == u'\\' && !folders.empty()) {
      std::u16string drive = folders[0];
      if (!drive.empty() && drive.back() == u'\\') drive.pop_back();
      path = drive + text;
      built = path.size() < kFileDialogChars;
    } else {
      built = FdFullPath(folders, text, path);
    }
    if (built) FdAddDefaultExtension(path, h.letters);
    if (!built || text.empty() || path.size() >= kMaxPathLength) {
      Warn(h, kMsgBadName);
      return Refuse(answer);
    }
    if (DlgFileExists(path.c_str()) != 0) {
      if (!AskOk(h, kMsgExists)) return Refuse(answer);
    } else if (!HasPageExtension(h, path)) {
      if (!AskOk(h, kMsgWrongExtension)) return Refuse(answer);
      FixEditExtension(h);
    }
    h.record->fileAction = kFileActionSave;
    return true;
  }
  return false;
}

UINT_PTR OnFileButton(const Hook& h, WORD id);

UINT_PTR OnOk(const Hook& h) {
  DlgResetFollowUp(h.ctx, WM_COMMAND, IDOK, 0, 0);
  const std::u16string text = ReadEdit(h);
  if (h.page->pageId == kFileOpenPageId && text.find(u' ') != std::u16string::npos) return OkSeveralFiles(h, text);
  if (h.page->pageId == kSpoolPageId) return OkSpoolFolder(h, text);
  UINT_PTR answer = 0;
  if (OkByKind(h, text, &answer)) return answer;
  // The settings-file pages: OK on page 4002 is its Save until a check
  // passed; a single file of page 4001, a load or a delete is loaded once
  // for the load's own checks.
  if (h.page->pageId == kSettingsPageId && h.record->fileAction == kFileActionNone) {
    OnFileButton(h, static_cast<WORD>(kFileActionSave));
    return 1;
  }
  if (h.record->fileAction != kFileActionSave) {
    std::u16string path;
    if (!FullPathOf(h, ReadEdit(h), path)) return 1;
    const bool saveBack = h.page->pageId == kFileOpenPageId &&
                          Bounded(CtxGetPrinterName(h.ctx), kUiTextChars) != Bounded(CtxGetDriverName(h.ctx), kUiTextChars);
    if (!TestLoad(h, path, kLoadCheckFlags, saveBack)) return 1;
  }
  h.ctx->work->subDialogAccepted = 1;
  return 0;
}

// Save, Load and Delete: the name's checks and confirmations; when they
// pass the action is recorded and OK pressed.
UINT_PTR OnFileButton(const Hook& h, WORD id) {
  std::u16string text = ReadEdit(h);
  if (FdHasWildcard(text)) {
    Press(h, IDOK);
    return 0;
  }
  // A name needs a file part: its last '.' or backslash may not stand
  // first, be a backslash, or be a '.' right after one.
  const std::size_t last = text.find_last_of(u".\\");
  if (text.empty() || (last != std::u16string::npos &&
                       (last == 0 || text[last] == u'\\' || (text[last] == u'.' && text[last - 1] == u'\\')))) {
    if (id == kFileActionSave) Warn(h, kMsgBadName);
    return 0;
  }
  std::u16string path;
  auto build = [&]() {
    path.clear();
    return FullPathOf(h, text, path) && FdAddDefaultExtension(path, h.letters) && path.size() < kMaxPathLength;
  };
  if (!build()) {
    Warn(h, kMsgBadName);
    return 1;
  }
  auto fixExtension = [&]() {
    if (HasPageExtension(h, path)) return true;
    if (!AskOk(h, kMsgWrongExtension)) return false;
    text = FixEditExtension(h);
    return build();
  };
  if (DlgFileExists(path.c_str()) == 0) {
    if (id == kFileActionDelete) Warn(h, kMsgDeleteMissing);
    if (id == kFileActionLoad) Warn(h, kMsgLoadMissing);
    if (id != kFileActionSave || !fixExtension()) return 0;
  } else {
    if (!fixExtension()) return 0;
    if (!Is(h, kOverlaySavePage)) {
      if (PresetIsFileWritable(h.ctx, path.c_str()) == 0) {
        Warn(h, kMsgReadOnly);
        return 0;
      }
      if (id == kFileActionSave && !AskOk(h, kMsgExists)) return 0;
      if (id == kFileActionDelete && DlgIsSettingsFileInUse(h.ctx, path.c_str()) != 0) {
        Warn(h, kMsgInUse);
        return 0;
      }
    }
  }
  if (id == kFileActionDelete) {
    if (!AskOk(h, kMsgDeleteConfirm)) return 0;
    if (Is(h, kOverlaySavePage)) {
      // The overlay page deletes here and shows the list again.
      DeleteFileW(path.c_str());
      WriteEdit(h, std::u16string(Bounded(DlgGetFileFilter(h.page), kFileDialogChars)));
      Press(h, IDOK);
      return 0;
    }
  }
  h.record->fileAction = id;
  Press(h, IDOK);
  return 0;
}

UINT_PTR OnInit(HWND dlg, LPARAM lParam) {
  SettingsContext* ctx = DlgAdoptFileDialog(dlg, lParam);
  UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr && record->currentPage == kSpoolPageId) {
    // Only an administrator chooses the folder of every printer.
    CheckDlgButton(dlg, kSpoolAllPrinters,
                   CtxGetItemValue(ctx, item::wdmSpoolDirectoryAll) != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dlg, kSpoolAllPrinters), CtxIsCallerAdmin(ctx) != 0 ? TRUE : FALSE);
  }
  return 1;
}

UINT_PTR OnCommand(const Hook& h, WPARAM wParam) {
  const WORD id = LOWORD(wParam);
  switch (id) {
    case IDCANCEL:
      DlgResetFollowUp(h.ctx, WM_COMMAND, wParam, 0, 0);
      h.ctx->work->subDialogAccepted = 0;
      return 0;
    case kFileTypeCombo:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        WriteEdit(h, std::u16string(Bounded(DlgGetFileFilter(h.page), kFileDialogChars)));
        Press(h, IDOK);
      }
      return 1;
    case kSpoolDefaultButton: {
      WCHAR windows[MAX_PATH] = {};
      UiGetWindowsDirectory(windows, MAX_PATH);
      std::u16string folder(Bounded(windows, MAX_PATH));
      const std::u16string temp = folder + u"\\temp";
      if (GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES) folder = temp;
      WriteEdit(h, folder);
      h.ctx->work->subDialogAccepted = 0;
      Press(h, IDOK);
      return 1;
    }
    case kSpoolAllPrinters:
      CtxSetItemValue(h.ctx, item::wdmSpoolDirectoryAll,
                      IsDlgButtonChecked(h.dlg, kSpoolAllPrinters) == BST_CHECKED ? 1 : 0);
      return 0;
    case kFileActionSave:
    case kFileActionLoad:
    case kFileActionDelete: return OnFileButton(h, id);
    case IDOK: return OnOk(h);
    default: return 0;
  }
}

}  // namespace

SettingsContext* DlgAdoptFileDialog(HWND dlg, LPARAM lParam) {
  const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
  auto* ctx = reinterpret_cast<SettingsContext*>(ofn->lCustData);
  SetWindowLongPtrW(dlg, DWLP_USER, ofn->lCustData);
  if (UiIsOsAfterXp() != 0) {
    SetWindowLongPtrW(dlg, GWL_EXSTYLE, GetWindowLongPtrW(dlg, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  }
  DlgUndoForeignSubclass(ctx, dlg);
  return ctx;
}

bool DlgReadFolderEntries(HWND dlg, std::vector<std::u16string>* entries) {
  HWND list = GetDlgItem(dlg, kFolderList);
  if (list == nullptr) return true;
  const auto selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  WCHAR text[kFileDialogChars] = {};
  for (int i = 0; i <= selected; ++i) {
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(kFileDialogChars)) {
      return false;
    }
    text[0] = 0;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries->emplace_back(Bounded(text, kFileDialogChars));
  }
  return true;
}

UINT_PTR DlgFileDialogHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return lParam != 0 ? OnInit(hwnd, lParam) : 0;
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  Hook h{};
  if (!MakeHook(hwnd, &h)) return 0;
  return OnCommand(h, wParam);
}
