// The file dialogs' kinds, their setup and run, the remembered folders and
// the test whether a settings file is a preset's or quality set's.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/cmm_profile.h"
#include "code64/ui64/pages/file_dialog_path.h"
#include "code64/ui64/sheet/file_dialog_names.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/files/links.h"
#include "platform/profile/profile.h"
#include "platform/ui/shell.h"

namespace {

using kvdl_text::Bounded;

constexpr std::int16_t kStampImageEdit = 2341;
constexpr std::int16_t kOverlayFileEdit = 2586;
constexpr std::int16_t kProfileFileEdit = 2825;
constexpr std::uint16_t kFileOpenPageId = 4001;
constexpr std::uint16_t kProfileFilterName = 918, kProfileAllFilesName = 920, kProfileTitle = 917;
// The printer's section read at once by the in-use test.
constexpr DWORD kInUseSectionChars = 32767;
constexpr DWORD kDialogFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;

const FileDialogKind kKinds[] = {
    {kFileOpenPage, 376, 5002, 0, u"*.qst"},     {kSettingsFilePage, 376, 5003, 0, u"*.qst"},
    {kBitmapReferPage, 377, 5004, 0, u"*.bmp"},  {kOverlaySavePage, 433, 5008, 0, u"*.qpo"},
    {kOverlayReferPage, 433, 5009, 0, u"*.qpo"}, {kFileSavePage, 376, 5010, 0, u"*.qst"},
};

// The kind that decides a page's dialog and its storing, in the order the
// checks run when a page carries several bits; 0 for none.
std::uint32_t DialogKindOf(const PageDescriptor* page) {
  for (std::uint32_t bit : {kFileOpenPage, kSettingsFilePage, kProfilePage, kBitmapReferPage, kOverlaySavePage,
                            kOverlayReferPage, kFileSavePage, kSpoolFolderPage}) {
    if ((page->flags & bit) != 0) return bit;
  }
  return 0;
}

// Appends text and its terminator to the filter at *at (the buffer's zeros
// end the list); false when it does not fit.
bool PutFilterPart(WCHAR* filter, std::size_t* at, std::u16string_view text) {
  if (*at + text.size() + 1 >= kFileDialogBufferChars) return false;
  std::copy(text.begin(), text.end(), filter + *at);
  *at += text.size();
  filter[(*at)++] = 0;
  return true;
}

void PutFilter(SettingsContext* ctx, WCHAR* filter, std::size_t* at, std::uint16_t nameId, std::u16string_view pattern) {
  WCHAR name[kFileDialogBufferChars] = {};
  ResLoadString(ctx, nameId, name, kFileDialogBufferChars, 0);
  if (PutFilterPart(filter, at, Bounded(name, kFileDialogBufferChars))) PutFilterPart(filter, at, pattern);
}

void PutText(WCHAR* buffer, std::u16string_view text) {
  kvdl_text::PutText(buffer, kFileDialogBufferChars, text);
}

// The folder part of a path: cut at the last backslash, a backslash right
// after the drive letter and colon staying.
std::u16string FolderPart(std::u16string_view path) {
  const std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos) return std::u16string(path);
  return std::u16string(path.substr(0, cut == 2 ? 3 : cut));
}

// The documents folder after XP, else the system directory.
void DefaultFolder(WCHAR* folder) {
  folder[0] = 0;
  if (UiIsOsAfterXp() != 0 && SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) == S_OK) return;
  GetSystemDirectoryW(folder, kFileDialogBufferChars);
}

// The stored spool folder: the machine-wide value (then the box for all
// printers starts ticked), else the printer's, else the Windows directory's
// "temp" or the Windows directory itself. Opening writes nothing: a value
// that cannot be read is an empty one.
void SetupSpoolFolder(SettingsContext* ctx, OPENFILENAMEW* ofn, WCHAR* folder) {
  CtxSetItemValue(ctx, item::wdmSpoolDirectoryAll, 0);
  std::fill_n(folder, kFileDialogBufferChars, WCHAR{0});
  constexpr DWORD kBytes = kFileDialogBufferChars * sizeof(WCHAR);
  if (RegReadDriverValue(u"SpoolDirectory", folder, kBytes) == 0) folder[0] = 0;
  folder[kFileDialogBufferChars - 1] = 0;
  if (folder[0] != 0) {
    CtxSetItemValue(ctx, item::wdmSpoolDirectoryAll, 1);
  } else if (PrnGetData(ctx->printer, folder, kBytes, u"SpoolDirectory") == 0) {
    folder[0] = 0;
  }
  folder[kFileDialogBufferChars - 1] = 0;
  if (folder[0] == 0) {
    WCHAR windows[MAX_PATH] = {};
    UiGetWindowsDirectory(windows, MAX_PATH);
    std::u16string temp = std::u16string(Bounded(windows, MAX_PATH)) + u"\\temp";
    PutText(folder, GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES ? temp : Bounded(windows, MAX_PATH));
  }
  ofn->lpstrFile[0] = 0;
  ofn->lpstrDefExt = nullptr;
  ofn->lpstrCustomFilter = nullptr;
  ofn->nFilterIndex = 0;
}

// Stores the chosen path where the kind keeps it.
void StoreChoice(SettingsContext* ctx, std::uint32_t kind, const WCHAR* path) {
  switch (kind) {
    case kBitmapReferPage: UiSetControlText(ctx, kStampImageEdit, path); break;
    case kOverlaySavePage: CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmOvlPath), path); break;
    case kProfilePage: UiSetControlText(ctx, kProfileFileEdit, path); break;
    case kOverlayReferPage:
    case 0: UiSetControlText(ctx, kOverlayFileEdit, path); break;
    default: break;
  }
}

// The full path of a file as the file system names it, or the text itself
// when it cannot be resolved.
std::u16string FullPath(const WCHAR* path) {
  // A drive path without "." or ".." names, names ending in a dot or blank,
  // doubled or forward slashes is its own full path.
  const std::u16string_view text = Bounded(path, kFileDialogBufferChars);
  if (text.size() >= 3 && text[1] == u':' && text[2] == u'\\' && text.find(u'/') == std::u16string_view::npos &&
      text.find(u"\\\\") == std::u16string_view::npos && text.find(u"\\.") == std::u16string_view::npos &&
      text.find(u".\\") == std::u16string_view::npos && text.find(u" \\") == std::u16string_view::npos &&
      text.back() != u'.' && text.back() != u' ') {
    return std::u16string(text);
  }
  WCHAR full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::u16string(full, n) : std::u16string(Bounded(path, kFileDialogBufferChars));
}

// The volume and index of a file; false when it cannot be opened.
bool FileIdentity(const WCHAR* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileInformationByHandle(file, info);
  CloseHandle(file);
  return ok != 0;
}

}  // namespace

const FileDialogKind* DlgFindFileDialogKind(std::uint32_t pageFlag) {
  for (const FileDialogKind& kind : kKinds) {
    if (kind.pageFlag == pageFlag) return &kind;
  }
  return nullptr;
}

void DlgInitFileDialogRecord(FileDialogBlock* block, SettingsContext* ctx, const PageDescriptor* page, HWND parent) {
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = parent;
  ofn.hInstance = ctx->resDll;
  ofn.lpstrFilter = block->filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = block->file;
  ofn.nMaxFile = kFileDialogBufferChars;
  ofn.lpstrInitialDir = block->folder;
  ofn.lpstrTitle = block->title;
  // The default extension is the pattern's letters; "*.*" has none.
  const std::u16string_view letters = FdPatternLetters(DlgGetFileFilter(page));
  ofn.lpstrDefExt = letters.empty() ? nullptr : letters.data();
  ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
  ofn.lpfnHook = DlgFileDialogHook;
  ofn.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
}

void SetupPageFileDialog(SettingsContext* ctx, PageDescriptor* page, OPENFILENAMEW* ofn) {
  ofn->Flags = kDialogFlags;
  if (page->pageId == kFileOpenPageId) ofn->Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
  WCHAR* filter = const_cast<WCHAR*>(ofn->lpstrFilter);
  WCHAR* title = const_cast<WCHAR*>(ofn->lpstrTitle);
  WCHAR* folder = const_cast<WCHAR*>(ofn->lpstrInitialDir);
  WCHAR* file = ofn->lpstrFile;
  title[0] = 0;
  const std::uint32_t kind = DialogKindOf(page);
  if (kind == kSpoolFolderPage) {
    SetupSpoolFolder(ctx, ofn, folder);
    return;
  }
  // The first file name: a control's or item's path when there is one,
  // else the pattern; the folder then follows that path.
  bool defaultFolder = true;
  bool pathGiven = false;
  std::size_t at = 0;
  auto firstName = [&](const WCHAR* given, std::u16string_view pattern) {
    if (given != nullptr && given[0] != 0) {
      PutText(file, Bounded(given, kFileDialogBufferChars));
      defaultFolder = false;
    } else {
      PutText(file, pattern);
    }
  };
  WCHAR text[kFileDialogBufferChars] = {};
  if (kind == kProfilePage) {
    PutFilter(ctx, filter, &at, kProfileFilterName, u"*.qcm");
    PutFilter(ctx, filter, &at, kProfileAllFilesName, u"*.*");
    ResLoadString(ctx, kProfileTitle, title, kFileDialogBufferChars, 0);
    firstName(UiGetControlText(ctx, kProfileFileEdit, text, kFileDialogBufferChars), u"*.qcm");
  } else if (const FileDialogKind* row = DlgFindFileDialogKind(kind)) {
    PutFilter(ctx, filter, &at, row->filterNameId, row->pattern);
    ResLoadString(ctx, row->titleId, title, kFileDialogBufferChars, 0);
    const WCHAR* given = nullptr;
    if (kind == kBitmapReferPage) given = UiGetControlText(ctx, kStampImageEdit, text, kFileDialogBufferChars);
    if (kind == kOverlayReferPage) given = UiGetControlText(ctx, kOverlayFileEdit, text, kFileDialogBufferChars);
    if (kind == kOverlaySavePage &&
        CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmOvlPath), text, kFileDialogBufferChars)) {
      given = text;
      pathGiven = text[0] != 0;
    }
    firstName(given, row->pattern);
  }
  // The initial folder: the remembered one for a pattern, the folder of a
  // given path or an existing file, else the documents folder.
  if (!pathGiven && defaultFolder) {
    WCHAR remembered[kRememberedFolderChars] = {};
    if (DlgGetRememberedFolder(ctx, page, remembered) > 0) {
      PutText(folder, Bounded(remembered, kRememberedFolderChars));
    } else {
      DefaultFolder(folder);
    }
  } else if (pathGiven || DlgFileExists(file) != 0) {
    PutText(folder, FolderPart(Bounded(file, kFileDialogBufferChars)));
  } else {
    DefaultFolder(folder);
  }
  // The colour profile's dialog checks the chosen profile with its own hook.
  if (kind == kProfilePage) ofn->lpfnHook = CmmProfileDialogHook;
}

int RunPageFileDialog(SettingsContext* ctx, PageDescriptor* page, OPENFILENAMEW* ofn, WCHAR* path) {
  const std::uint32_t kind = DialogKindOf(page);
  const bool save = kind == kSettingsFilePage || kind == kFileSavePage;
  const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
  const DWORD error = CommDlgExtendedError();
  if (kind == kSpoolFolderPage) return chosen ? 1 : 0;
  if (!chosen) {
    // A dialog that failed, rather than one the user cancelled.
    if (error != 0) DlgResetFollowUp(ctx, 0, 0, 0, 1);
    return 0;
  }
  StoreChoice(ctx, kind, path);
  DlgRememberFolder(ctx, page, path);
  if (WCHAR* last = PageGetFilePathBuffer(ctx)) kvdl_text::PutText(last, kUiTextChars, Bounded(path, kUiTextChars));
  PageSetFileNameOffset(ofn->nFileOffset);
  return 1;
}

const WCHAR* DlgGetFolderKey(const PageDescriptor* page) {
  if (page == nullptr) return nullptr;
  struct Key {
    std::uint32_t bit;
    const WCHAR* key;
  };
  static constexpr Key kKeys[] = {{kFileOpenPage, u"OpenFilePath"},    {kSettingsFilePage, u"SaveFilePath"},
                                  {kProfilePage, u"RefFile2Path"},     {kBitmapReferPage, u"RefFilePath"},
                                  {kOverlayReferPage, u"QporefPath"},  {kFileSavePage, u"QstSavePath"}};
  for (const Key& k : kKeys) {
    if ((page->flags & k.bit) != 0) return k.key;
  }
  return nullptr;
}

int DlgGetRememberedFolder(SettingsContext* ctx, const PageDescriptor* page, WCHAR* buffer) {
  buffer[0] = 0;
  const WCHAR* key = DlgGetFolderKey(page);
  if (key == nullptr) return 0;
  return static_cast<int>(IniGetString(CtxGetPrinterName(ctx), key, u"", buffer, kRememberedFolderChars,
                                       CtxGetSettingsIniPath(ctx)));
}

void DlgRememberFolder(SettingsContext* ctx, const PageDescriptor* page, const WCHAR* path) {
  const WCHAR* key = DlgGetFolderKey(page);
  if (key == nullptr || path == nullptr) return;
  const std::u16string folder = FolderPart(Bounded(path, kFileDialogBufferChars));
  IniWriteString(CtxGetPrinterName(ctx), key, folder.c_str(), CtxGetSettingsIniPath(ctx));
}

int DlgIsSettingsFileInUse(SettingsContext* ctx, const WCHAR* path) {
  if (ctx == nullptr || path == nullptr || path[0] == 0) return 0;
  const std::u16string target = FullPath(path);
  BY_HANDLE_FILE_INFORMATION targetId{};
  const bool haveId = FileIdentity(target.c_str(), &targetId);
  auto same = [&](const WCHAR* listed) {
    if (listed[0] == 0) return false;
    const std::u16string full = FullPath(listed);
    if (lstrcmpiW(full.c_str(), target.c_str()) == 0) return true;
    // Another name of the same file (a link, a short alias).
    BY_HANDLE_FILE_INFORMATION id{};
    return haveId && FileIdentity(full.c_str(), &id) && id.dwVolumeSerialNumber == targetId.dwVolumeSerialNumber &&
           id.nFileIndexHigh == targetId.nFileIndexHigh && id.nFileIndexLow == targetId.nFileIndexLow;
  };
  // The list keys, all from one read of the printer's section when it fits,
  // else one key at a time.
  const WCHAR* ini = CtxGetSettingsIniPath(ctx);
  WCHAR section[kIniSectionChars + 1] = {};
  kvdl_text::PutText(section, kIniSectionChars + 1, Bounded(CtxGetPrinterName(ctx), kIniSectionChars + 1));
  IniSanitizeSectionName(section);
  std::vector<WCHAR> lines(kInUseSectionChars);
  const DWORD n = GetPrivateProfileSectionW(section, lines.data(), kInUseSectionChars, ini);
  const bool whole = n + 2 < kInUseSectionChars;
  auto listed = [&](const WCHAR* key) {
    if (!whole) {
      WCHAR value[kFileDialogBufferChars] = {};
      IniGetString(CtxGetPrinterName(ctx), key, u"", value, kFileDialogBufferChars, ini);
      return same(value);
    }
    const std::u16string_view wanted(key);
    for (const WCHAR* line = lines.data(); *line != 0;) {
      const std::u16string_view text = Bounded(line, kInUseSectionChars);
      const std::size_t eq = text.find(u'=');
      if (eq != std::u16string_view::npos && eq == wanted.size() &&
          lstrcmpiW(std::u16string(text.substr(0, eq)).c_str(), key) == 0) {
        const std::u16string value(text.substr(eq + 1));
        return same(value.c_str());
      }
      line += text.size() + 1;
    }
    return false;
  };
  WCHAR key[kStoredKeyChars] = {};
  for (std::int32_t i = 0, count = PrsGetPresetCount(ctx); i < count; ++i) {
    PrsFormatPresetKey(key, i, 0);
    if (listed(key)) return 1;
  }
  for (std::int32_t i = 0, count = PrsGetQualityCount(ctx); i < count; ++i) {
    PrsFormatQualityKey(key, i);
    if (listed(key)) return 1;
  }
  return 0;
}
