// The launcher of every window a page opens over itself: a file dialog, a
// nested property sheet of a group of pages or a modal dialog, run as one
// undo level of the settings that is kept or undone by the accept flag its
// closing left; and the file-page predicates and file checks the dialog procedure shares.
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/constant_answers.h"
#include "code64/ui64/entry/scenario_export.h"
#include "code64/ui64/entry/shipped_presets.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

constexpr std::uint32_t kEventSubDialogRestored = 34;
constexpr std::uint32_t kEventSubDialogKept = 35;
constexpr std::uint32_t kModeGroupBits = 0xF0;
constexpr std::uint32_t kFilePageBits = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;
constexpr std::uint16_t kUserSettingsCaption = 5001;
constexpr std::uint16_t kFileSavePageId = 4009;

// The pages of a group in table order, leaving out a user-settings page the
// model disables; start is the position of the page asked for (0 when it
// was left out).
std::vector<PROPSHEETPAGEW> GroupPages(SettingsContext* ctx, std::uint32_t group, std::uint16_t pageId,
                                       HMODULE language, UINT* start) {
  std::vector<PROPSHEETPAGEW> pages;
  *start = 0;
  for (std::int16_t i = 0; i < ctx->pages->count; ++i) {
    PageDescriptor& page = ctx->pages->rows[i];
    if ((page.flags & group) == 0) continue;
    if ((page.flags & kPageUserSettings) != 0 && page.symbol != 0 &&
        RuleIsDisabledBySymbol(page.symbol, 0, ctx) == 1) {
      continue;
    }
    page.hwnd = nullptr;
    if (page.pageId == pageId) *start = static_cast<UINT>(pages.size());
    PROPSHEETPAGEW psp{};
    psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = language;
    psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    psp.pfnDlgProc = DlgSheetPageProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
    pages.push_back(psp);
  }
  return pages;
}

INT_PTR RunNestedSheet(SettingsContext* ctx, const PageDescriptor* page, std::uint32_t mode, HWND parent,
                       HMODULE language) {
  const bool userSettings = (page->flags & kPageUserSettings) != 0;
  const std::uint32_t group = userSettings ? kPageUserSettings : mode;
  UINT start = 0;
  std::vector<PROPSHEETPAGEW> pages = GroupPages(ctx, group, page->pageId, language, &start);
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADERW_V1_SIZE;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  OSVERSIONINFOW os{};
  if (EnvGetOsVersion(&os) != 0 && os.dwMajorVersion > 5) header.dwFlags |= PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = language;
  header.pszCaption = userSettings ? MAKEINTRESOURCEW(kUserSettingsCaption) : CtxGetPrinterName(ctx);
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  return PropertySheetW(&header);
}

INT_PTR RunModalDialog(SettingsContext* ctx, PageDescriptor* page, HWND parent, HMODULE language) {
  UiRecord* record = UiRecordOf(ctx);
  record->currentPage = page->pageId;
  page->modal = 1;
  const INT_PTR result = DialogBoxParamW(language, MAKEINTRESOURCEW(page->pageId), parent, DlgDialogProc,
                                         reinterpret_cast<LPARAM>(ctx));
  page->modal = 0;
  // The next window to initialise becomes the first page again.
  if (record->firstPageId == page->pageId) record->firstPageId = 0;
  return result;
}

// The chosen settings file saved with its scenario; the change marks
// cleared, and the text settings loaded after a good save. A failed save
// through page 4009 shows the system's text of the failure.
int SaveChosenFile(SettingsContext* ctx, const PageDescriptor* page, const WCHAR* path) {
  const int saved = InstSaveSettingsFile(ctx->printer, path, ctx, nullptr);
  DlgClearItemChanges(ctx);
  if (saved == 1) {
    UiLoadTextSettings(ctx->printer, path, 0, ctx);
    DlgClearItemChanges(ctx);
  } else if (page->pageId == kFileSavePageId) {
    DlgShowSystemError(ctx, CtxGetLastIniError(ctx), nullptr);
  }
  return saved;
}

// The file dialog of a page, then the save, load or delete its hook chose.
// -1 when the block cannot be allocated.
INT_PTR RunFileDialog(SettingsContext* ctx, PageDescriptor* page, HWND parent) {
  auto* block = static_cast<FileDialogBlock*>(std::calloc(1, kFileDialogBlockBytes));
  if (block == nullptr) return -1;
  DlgInitFileDialogRecord(block, ctx, page, parent);
  SetupPageFileDialog(ctx, page, &block->ofn);
  UiRecord* record = UiRecordOf(ctx);
  record->fileAction = kFileActionNone;
  INT_PTR result = RunPageFileDialog(ctx, page, &block->ofn, block->file);
  if (result == 1) {
    switch (record->fileAction) {
      case kFileActionSave: result = SaveChosenFile(ctx, page, block->file); break;
      case kFileActionLoad:
        // The file may change the lists these controls offer.
        QstLoadSettings(ctx->printer, block->file, 0, ctx);
        DlgRefreshStampControls(ctx);
        DlgRefreshNupDuplexControls(ctx);
        DlgRefreshTrayControls(ctx);
        DlgRefreshPresetControls(ctx);
        DlgRefreshOutputControls(ctx);
        DlgRefreshPaperControls(ctx);
        break;
      case kFileActionDelete: InstDeleteSettingsFile(block->file, ctx); break;
      default: break;
    }
  }
  std::free(block);
  return result;
}

// After the window closed: the level kept or undone by the accept flag, the
// feature modules told, and on keeping the caller's page marked changed
// (but for the status and version dialogs) and refreshed.
void CloseLevel(SettingsContext* ctx, std::uint16_t openedId, std::uint16_t callerId, HWND parent) {
  UiRecord* record = UiRecordOf(ctx);
  PageDescriptor* opened = CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage));
  record->currentPage = callerId;
  UcfSubDialogEvent event{opened};
  if (ctx->work->subDialogAccepted == 0) {
    PrsPopUndo(ctx, 1);
    if (opened != nullptr) UcfSendEvent(ctx, kEventSubDialogRestored, &event);
    return;
  }
  PrsPopUndo(ctx, 0);
  if (opened != nullptr) UcfSendEvent(ctx, kEventSubDialogKept, &event);
  if (parent == nullptr) return;
  PageDescriptor* caller = CtxFindPage(ctx, static_cast<std::int16_t>(callerId));
  if (caller != nullptr && caller->hwnd != nullptr && UiDialogMarksChanged(openedId) != 0) {
    SendMessageW(GetParent(caller->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(caller->hwnd), 0);
  }
  DlgRefreshPage(ctx, caller, 1);
}

}  // namespace

int DlgOpenSubDialog(SettingsContext* ctx, std::uint32_t mode, std::uint16_t pageId, HWND parent) {
  UiRecord* record = UiRecordOf(ctx);
  HMODULE language = record != nullptr ? ResLoadResourceDll(ctx) : nullptr;
  if (language == nullptr) return -1;
  const std::uint16_t callerId = record->currentPage;
  record->currentPage = pageId;
  PrsPushUndo(ctx);
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
  if (page == nullptr) {
    PrsPopUndo(ctx, 1);
    record->currentPage = callerId;
    return 0;
  }
  INT_PTR result;
  if (DlgIsFilePage(page) != 0) {
    result = RunFileDialog(ctx, page, parent);
  } else if ((mode & kModeGroupBits) != 0 || (page->flags & kPageUserSettings) != 0) {
    result = RunNestedSheet(ctx, page, mode, parent, language);
  } else {
    result = RunModalDialog(ctx, page, parent, language);
  }
  CloseLevel(ctx, pageId, callerId, parent);
  return static_cast<int>(result);
}

int DlgIsFilePage(const PageDescriptor* page) { return page != nullptr && (page->flags & kFilePageBits) != 0; }

int DlgIsNotFilePage(const PageDescriptor* page) { return DlgIsFilePage(page) == 0 ? 1 : 0; }

int DlgFileExists(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int DlgHasPatternExtension(const WCHAR* pattern, const WCHAR* lastFour) {
  if (pattern == nullptr || lastFour == nullptr) return 0;
  if (pattern[0] == u'*' && pattern[1] == u'.' && pattern[2] == u'*' && pattern[3] == 0) return 1;
  // The pattern's letters follow its "*."; the name's four characters are
  // the dot and three letters, in any case.
  if (pattern[0] != u'*' || pattern[1] != u'.') return 0;
  if (lastFour[0] != u'.') return 0;
  for (int i = 1; i < 4; ++i) {
    const WCHAR want = pattern[i + 1];
    const WCHAR got = lastFour[i];
    if (want == 0 || got == 0) return 0;
    if (got != want && got != static_cast<WCHAR>(std::towupper(want))) return 0;
  }
  return 1;
}

const WCHAR* DlgGetFileFilter(const PageDescriptor* page) {
  constexpr std::uint32_t kProfilePage = 0x4000, kBitmapPage = 0x400, kOverlaySave = 0x800, kOverlayRefer = 0x1000;
  constexpr std::uint16_t kOverlayDialog = 1037;
  constexpr int kFileTypeCombo = 1136;
  if (page == nullptr) return u"*.qst";
  if ((page->flags & kProfilePage) != 0) {
    const LRESULT selected = page->hwnd != nullptr ? SendDlgItemMessageW(page->hwnd, kFileTypeCombo, CB_GETCURSEL, 0, 0) : 0;
    return selected == 0 ? u"*.qcm" : u"*.*";
  }
  if ((page->flags & kBitmapPage) != 0) return u"*.bmp";
  if ((page->flags & (kOverlaySave | kOverlayRefer)) != 0 || page->pageId == kOverlayDialog) return u"*.qpo";
  return u"*.qst";
}

int DlgHasPageExtension(const PageDescriptor* page, const WCHAR* lastFour) {
  return DlgHasPatternExtension(DlgGetFileFilter(page), lastFour);
}
