// The old-style Open and Save dialogs: folder and file lists over the
// simulated drive, the filter, the caller's hook and template, and the
// result in the caller's OPENFILENAMEW.
#include <algorithm>
#include <map>

#include "platform/files/files.h"
#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"
#include "platform/text/short_names.h"

namespace plat::ui {
namespace {

// Kept per thread, so CommDlgExtendedError has to be called on the thread that ran the dialog. Run
// clears it at the start and End sets it when the dialog closes.
thread_local DWORD t_extendedError = 0;

// State of one dialog, held as a local of Run for as long as the modal loop lasts. DialogProc
// receives its address with WM_INITDIALOG and later finds it again through DialogOf.
struct FileDialog {
  // The caller's record, not owned: its flags are read throughout the dialog's life, and Store
  // writes the result into it.
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  // Refresh takes the first three characters as the drive root and splits the rest at backslashes,
  // so this has to stay a full path such as C:\DOCS.
  std::u16string folder;   // without a trailing backslash, except a drive root
  std::u16string pattern;  // the file list's filter, patterns split by ';'
  // Entry i is added to the type combo box as item i, and the caller's nFilterIndex for it is i +
  // 1.
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // name, pattern
};

// The open dialogs by window; the hook owns the dialog's DWLP_USER slot.
std::map<HWND, FileDialog*>& Dialogs() {
  // The pointers are not owned. Each refers to a record on the stack of a running Run call,
  // entered at WM_INITDIALOG.
  static std::map<HWND, FileDialog*> dialogs;
  return dialogs;
}

// The lock covers the lookup alone; the returned record is used without it. Null means that the
// window has not yet had WM_INITDIALOG or has already been removed.
FileDialog* DialogOf(HWND dlg) {
  Guard g(Lock());
  auto it = Dialogs().find(dlg);
  return it == Dialogs().end() ? nullptr : it->second;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() || folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
}

// INVALID_FILE_ATTRIBUTES has all its bits set and would pass the directory test, so it is ruled
// out first. A path that does not exist is therefore neither a folder nor a file.
bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of a path: cut at the last backslash, keeping a drive
// root's.
std::u16string FolderOf(const std::u16string& path) {
  // In C:\A.TXT the cut is at 2 and the backslash stays, giving C:\. In C:\DOCS\A.TXT it is at 7,
  // giving C:\DOCS. A path without a backslash yields an empty string, which callers test for.
  std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string::npos) return {};
  return cut == 2 ? path.substr(0, 3) : path.substr(0, cut);
}

// True also for a path that starts with a backslash but names no drive; Ok then puts the current
// drive in front of it.
bool Absolute(const std::u16string& name) {
  return (name.size() >= 2 && name[1] == u':') || (!name.empty() && name[0] == u'\\');
}

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

// The caller's filter: pairs of name and pattern, each ending with a NUL,
// the list with an empty name. At most 64 pairs are read.
std::vector<std::pair<std::u16string, std::u16string>> ReadFilters(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  // Each step moves past a string and its NUL: for Text, *.TXT and the closing empty name, p
  // advances by 5, then by 6, and stops there. A null filter gives an empty list.
  for (LPCWSTR p = filter; p && *p && out.size() < 64;) {
    std::u16string name = p;
    p += name.size() + 1;
    std::u16string pattern = p;
    p += pattern.size() + 1;
    out.emplace_back(name, pattern);
  }
  return out;
}

std::vector<std::u16string> Split(const std::u16string& patterns) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  // The bound includes size() so that the last piece is handled like the others. "*.TXT; *.DOC;"
  // has 13 characters: the pieces start at 0, 6 and 13, the last is empty and dropped, and start
  // becomes 14, which ends the loop.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(u';', start);
    if (end == std::u16string::npos) end = patterns.size();
    std::u16string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == u' ') p.erase(0, 1);
    if (!p.empty()) out.push_back(p);
    start = end + 1;
  }
  return out;
}

// Names in the folder matching the patterns: files or folders, sorted.
std::vector<std::u16string> List(const std::u16string& folder, const std::vector<std::u16string>& patterns,
                                 bool folders) {
  std::vector<std::u16string> names;
  for (const std::u16string& p : patterns) {
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW(Join(folder, p).c_str(), &fd);
    // A pattern without a match is normal and must not stop the patterns after it.
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      std::u16string name = fd.cFileName;
      bool isFolder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // The search returns files and folders together, so the attribute decides which kind is
      // kept. The entries "." and ".." would otherwise show up as subfolders.
      if (isFolder == folders && name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // A name can match two patterns, as A.TXT does with *.TXT and A*.*. unique removes only
  // neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void Fill(HWND list, UINT reset, UINT add, const std::vector<std::u16string>& items) {
  // A caller's template may leave out a list; GetDlgItem then gives null and there is nothing to
  // fill.
  if (!list) return;
  SendMessageW(list, reset, 0, 0);
  for (const auto& s : items) SendMessageW(list, add, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

// The folder list: the drive's root, the folders down to the current one
// (selected), then the current folder's subfolders; and the file list.
void Refresh(HWND dlg, FileDialog& d) {
  std::vector<std::u16string> chain{d.folder.substr(0, 3)};
  std::size_t start = 3;
  while (start < d.folder.size()) {
    std::size_t end = d.folder.find(u'\\', start);
    if (end == std::u16string::npos) end = d.folder.size();
    chain.push_back(d.folder.substr(start, end - start));
    start = end + 1;
  }
  // Taken before the subfolders are appended, while the last entry is still the current folder.
  int selected = static_cast<int>(chain.size()) - 1;
  for (const auto& sub : List(d.folder, {u"*"}, true)) chain.push_back(sub);
  HWND folders = GetDlgItem(dlg, kFolderList);
  Fill(folders, LB_RESETCONTENT, LB_ADDSTRING, chain);
  if (folders) SendMessageW(folders, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  std::vector<std::u16string> files = List(d.folder, Split(d.pattern), false);
  if (d.ofn->Flags & OFN_NOLONGNAMES) {
    // A long name is listed by its short alias, which opens it.
    std::vector<std::u16string> all = List(d.folder, {u"*"}, false);
    // The names given to ShortAlias include the subfolders and the files the filter hides, so the
    // set an alias is worked out from does not change with the filter.
    for (const auto& sub : List(d.folder, {u"*"}, true)) all.push_back(sub);
    for (auto& name : files) name = ShortAlias(name, all);
  }
  Fill(GetDlgItem(dlg, kFileList), LB_RESETCONTENT, LB_ADDSTRING, files);
  if (HWND label = GetDlgItem(dlg, kFolderLabel)) SetWindowTextW(label, d.folder.c_str());
}

// The folder that folder-list entry index stands for.
std::u16string FolderAt(HWND dlg, const FileDialog& d, int index) {
  HWND folders = GetDlgItem(dlg, kFolderList);
  auto selected = static_cast<int>(SendMessageW(folders, LB_GETCURSEL, 0, 0));
  WCHAR name[MAX_PATH] = {};
  auto text = [&](int i) {
    // LB_GETTEXT takes no buffer size, so the length is checked before the copy. An entry that
    // would not fit with its NUL yields an empty string.
    if (SendMessageW(folders, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH) return std::u16string();
    SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    return std::u16string(name);
  };
  if (index > selected) return Join(d.folder, text(index));
  std::u16string path = text(0);
  for (int i = 1; i <= index; ++i) path = Join(path, text(i));
  return path;
}

std::u16string EditText(HWND dlg) {
  // Room for 1039 characters and the NUL, since MAX_PATH is 260; longer text is cut by
  // GetDlgItemTextW.
  WCHAR buffer[MAX_PATH * 4] = {};
  GetDlgItemTextW(dlg, kFileNameEdit, buffer, MAX_PATH * 4);
  return buffer;
}

// The one place where the dialog is closed. A cancel passes error 0, which is how a caller tells
// it from a failure, as both make the dialog function return FALSE.
void End(HWND dlg, bool chosen, DWORD error) {
  t_extendedError = error;
  EndDialog(dlg, chosen ? TRUE : FALSE);
}

// Stores the chosen path in the caller's record; false (and the dialog
// ended with FNERR_BUFFERTOOSMALL) when the buffer is too small.
bool Store(HWND dlg, FileDialog& d, const std::u16string& path) {
  OPENFILENAMEW& o = *d.ofn;
  // The comparison is <= because the NUL needs a place too: a path of 11 characters takes a buffer
  // of at least 12. A missing buffer is reported with the same error.
  if (!o.lpstrFile || o.nMaxFile <= path.size()) {
    // The first WORD of the buffer takes the size needed.
    if (o.lpstrFile && o.nMaxFile >= 1) o.lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
    End(dlg, false, FNERR_BUFFERTOOSMALL);
    return false;
  }
  std::copy(path.begin(), path.end(), o.lpstrFile);
  o.lpstrFile[path.size()] = 0;
  // Without a backslash rfind gives npos, and adding 1 wraps to 0, so the whole path counts as the
  // name.
  std::size_t name = path.rfind(u'\\') + 1;
  std::size_t dot = path.rfind(u'.');
  o.nFileOffset = static_cast<WORD>(name);
  // C:\A\B.TXT gives a file offset of 5 and an extension offset of 7. In C:\A.B\C the last dot
  // lies before the name, so the offset is the path's length, 8, and points at the NUL.
  o.nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= name ? dot + 1 : path.size());
  if (o.lpstrFileTitle && o.nMaxFileTitle > 0) {
    std::u16string title = path.substr(name);
    // A title that is too long is cut to leave room for its NUL; unlike a short path buffer, this
    // does not fail the dialog.
    std::size_t n = std::min<std::size_t>(title.size(), o.nMaxFileTitle - 1);
    std::copy_n(title.begin(), n, o.lpstrFileTitle);
    o.lpstrFileTitle[n] = 0;
  }
  HWND types = GetDlgItem(dlg, kFileTypeCombo);
  // Back to the caller's numbering from 1. With nothing selected CB_GETCURSEL returns -1, which is
  // stored as 0. A template without the combo box leaves the field as the caller set it.
  if (types) o.nFilterIndex = static_cast<DWORD>(SendMessageW(types, CB_GETCURSEL, 0, 0) + 1);
  return true;
}

// Several names of the file list (blank-separated, none holding a blank):
// the folder followed by the names, each after a blank; nFileOffset is the
// first name's.
void OkSeveral(HWND dlg, FileDialog& d, const std::u16string& text) {
  std::vector<std::u16string> names;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find(u' ', at), text.size());
    if (end > at) names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  OPENFILENAMEW& o = *d.ofn;
  // All names are checked before Store runs, so a missing file leaves the caller's buffer
  // untouched and the dialog open.
  for (const auto& name : names) {
    if ((o.Flags & OFN_FILEMUSTEXIST) && !IsFile(Join(d.folder, name))) {
      MessageBoxW(dlg, (name + u"\nFile not found.").c_str(), nullptr, MB_OK | MB_ICONWARNING);
      return;
    }
  }
  std::u16string result = d.folder;
  for (const auto& name : names) result += u" " + name;
  if (!Store(dlg, d, result)) return;
  o.nFileOffset = static_cast<WORD>(d.folder.size() + 1);
  o.nFileExtension = 0;
  End(dlg, true, 0);
}

// OK: a filter, a folder or the file.
void Ok(HWND dlg, FileDialog& d) {
  std::u16string text = EditText(dlg);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  // An empty name is ignored and the dialog stays open.
  if (text.empty()) return;
  if ((d.ofn->Flags & OFN_ALLOWMULTISELECT) && text.find(u' ') != std::u16string::npos && !HasWildcard(text)) {
    OkSeveral(dlg, d, text);
    return;
  }
  // With C:\DOCS as the folder, \TEMP\A.TXT becomes C:\TEMP\A.TXT and A.TXT becomes C:\DOCS\A.TXT.
  // A name with a drive letter is taken as typed.
  std::u16string path = Absolute(text) ? (text[0] == u'\\' ? d.folder.substr(0, 2) + text : text) : Join(d.folder, text);
  if (HasWildcard(text)) {
    // The typed pattern filters the list; a folder in front of it is entered.
    std::u16string folder = FolderOf(path);
    // If the folder in front of the pattern does not exist, the current one stays, and the pattern
    // is applied there.
    if (!folder.empty() && IsFolder(folder)) d.folder = folder;
    d.pattern = path.substr(path.rfind(u'\\') + 1);
    SetDlgItemTextW(dlg, kFileNameEdit, d.pattern.c_str());
    Refresh(dlg, d);
    return;
  }
  if (IsFolder(path)) {
    d.folder = path.size() == 3 ? path : FolderOf(path + u"\\x");
    // The edit box goes back to the filter, so pressing OK again with a wildcard filter lists the
    // files instead of looking for the folder's name inside itself.
    SetDlgItemTextW(dlg, kFileNameEdit, d.pattern.c_str());
    Refresh(dlg, d);
    return;
  }
  OPENFILENAMEW& o = *d.ofn;
  std::size_t name = path.rfind(u'\\') + 1;
  // Done after the folder test and before the file checks, which must see the final name. With the
  // default extension TXT, README becomes README.TXT. A dot in the name, even a final one,
  // prevents it; dots in folder names do not count.
  if (o.lpstrDefExt && *o.lpstrDefExt && path.find(u'.', name) == std::u16string::npos)
    path += u"." + std::u16string(o.lpstrDefExt);
  HWND box = dlg;  // the dialog owns its message boxes
  if ((o.Flags & OFN_PATHMUSTEXIST) && !IsFolder(FolderOf(path))) {
    MessageBoxW(box, (path + u"\nThe path does not exist.").c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  if (!d.save && (o.Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
    MessageBoxW(box, (path + u"\nFile not found.").c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  // An answer other than Yes returns without ending the dialog, so the user can type another name.
  if (d.save && (o.Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
      MessageBoxW(box, (path + u" already exists.\nDo you want to replace it?").c_str(), nullptr,
                  MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // When Store fails it has already ended the dialog with its own error, which a second End would
  // overwrite with 0.
  if (Store(dlg, d, path)) End(dlg, true, 0);
}

// The ticked names of a multiple-choice file list, blank-separated.
std::u16string SelectedNames(HWND list) {
  std::u16string names;
  auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  WCHAR name[MAX_PATH] = {};
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL gives a positive value for a ticked entry, 0 for one that is not, and a negative
    // value on error.
    if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH) continue;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    names += (names.empty() ? u"" : u" ") + std::u16string(name);
  }
  return names;
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // The record comes in lParam only with WM_INITDIALOG. Messages that arrive before it find no
  // entry in the map and are left alone, and the hook does not see them either.
  FileDialog* d = msg == WM_INITDIALOG ? reinterpret_cast<FileDialog*>(lp) : DialogOf(dlg);
  if (!d) return FALSE;
  OPENFILENAMEW& o = *d->ofn;
  LPOFNHOOKPROC hook = (o.Flags & OFN_ENABLEHOOK) ? o.lpfnHook : nullptr;
  if (msg == WM_INITDIALOG) {
    {
      // The inner block releases the lock before the messages and the hook call below.
      Guard g(Lock());
      Dialogs()[dlg] = d;
    }
    if (o.lpstrTitle) SetWindowTextW(dlg, o.lpstrTitle);
    // Several files are chosen by ticking them in the file list.
    HWND fileList = GetDlgItem(dlg, kFileList);
    if (fileList && (o.Flags & OFN_ALLOWMULTISELECT))
      SetWindowLongPtrW(fileList, GWL_STYLE, GetWindowLongPtrW(fileList, GWL_STYLE) | LBS_MULTIPLESEL);
    if (HWND types = GetDlgItem(dlg, kFileTypeCombo)) {
      for (const auto& f : d->filters) SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
      // The same choice as in Run, so the type shown agrees with the pattern in use: with three
      // filters, 2 selects item 1, while 0 or 4 selects item 0.
      std::size_t index = o.nFilterIndex >= 1 && o.nFilterIndex <= d->filters.size() ? o.nFilterIndex - 1 : 0;
      SendMessageW(types, CB_SETCURSEL, index, 0);
    }
    if (HWND drives = GetDlgItem(dlg, kDriveCombo)) {
      std::u16string drive = d->folder.substr(0, 2);
      SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
      SendMessageW(drives, CB_SETCURSEL, 0, 0);
    }
    // The edit box starts with the name part of the caller's file, or with the filter when none
    // was given.
    std::u16string first = o.lpstrFile && *o.lpstrFile ? std::u16string(o.lpstrFile) : d->pattern;
    SetDlgItemTextW(dlg, kFileNameEdit, first.substr(first.rfind(u'\\') + 1).c_str());
    Refresh(dlg, *d);
    // The hook sees WM_INITDIALOG once the dialog is filled.
    if (hook) return static_cast<INT_PTR>(hook(dlg, msg, wp, reinterpret_cast<LPARAM>(d->ofn)));
    return TRUE;
  }
  if (hook && hook(dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_NCDESTROY) {
    Guard g(Lock());
    Dialogs().erase(dlg);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case IDOK: Ok(dlg, *d); return TRUE;
    case IDCANCEL: End(dlg, false, 0); return TRUE;
    case kFileList: {
      HWND list = reinterpret_cast<HWND>(lp);
      // Each change rebuilds the edit text from all ticked entries. A double-click does not enter
      // this branch and goes on to the single-name code below.
      if ((o.Flags & OFN_ALLOWMULTISELECT) && HIWORD(wp) == LBN_SELCHANGE) {
        SetDlgItemTextW(dlg, kFileNameEdit, SelectedNames(list).c_str());
        return TRUE;
      }
      auto i = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
      if (i < 0 || SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH) return TRUE;
      WCHAR name[MAX_PATH] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      // Ok reads the name from the edit box, so a double-click has to put it there before calling
      // Ok.
      if (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == LBN_DBLCLK) SetDlgItemTextW(dlg, kFileNameEdit, name);
      if (HIWORD(wp) == LBN_DBLCLK) Ok(dlg, *d);
      return TRUE;
    }
    case kFolderList:
      if (HIWORD(wp) == LBN_DBLCLK) {
        auto i = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lp), LB_GETCURSEL, 0, 0));
        std::u16string folder = i >= 0 ? FolderAt(dlg, *d, i) : std::u16string();
        if (!folder.empty() && IsFolder(folder)) {
          d->folder = folder;
          Refresh(dlg, *d);
        }
      }
      return TRUE;
    case kFileTypeCombo:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        auto i = static_cast<std::size_t>(SendMessageW(reinterpret_cast<HWND>(lp), CB_GETCURSEL, 0, 0));
        // With no selection the -1 becomes a huge unsigned value, and this test turns it away too.
        if (i < d->filters.size()) {
          d->pattern = d->filters[i].second;
          Refresh(dlg, *d);
        }
      }
      return TRUE;
    default: return FALSE;
  }
}

// The standard old-style dialog, made in code: a file name edit box above
// the file list, the folder list, the type and drive combo boxes, OK and
// Cancel.
HWND StandardDialog(HWND owner, const std::u16string& title, FileDialog* d) {
  // Centres the 420 by 300 frame: on a 640 by 480 screen it starts at 110, 90.
  int x = (GetSystemMetrics(SM_CXSCREEN) - 420) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - 300) / 2;
  HWND dlg = CreateDialogFrame(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, title,
                               RECT{x, y, x + 420, y + 300}, DialogProc, reinterpret_cast<LPARAM>(d));
  if (!dlg) return nullptr;
  struct Row {
    const char16_t* cls;
    DWORD style;
    int id;
    RECT r;
  };
  // The rectangles hold left, top, right and bottom. The file list has LBS_SORT but the folder
  // list must not, as its order from the root downwards carries the path. A combo box's height
  // includes its drop-down list, hence bottoms below the frame's 300.
  const Row rows[] = {
      {WC_EDITW, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFileNameEdit, {10, 20, 180, 40}},
      {WC_LISTBOXW, WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, kFileList, {10, 45, 180, 220}},
      {WC_STATICW, SS_LEFT, kFolderLabel, {200, 5, 320, 20}},
      {WC_LISTBOXW, WS_BORDER | WS_TABSTOP | LBS_NOTIFY, kFolderList, {200, 45, 320, 220}},
      {WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST, kFileTypeCombo, {10, 240, 180, 340}},
      {WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST, kDriveCombo, {200, 240, 320, 340}},
      {WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {330, 20, 405, 43}},
      {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {330, 50, 405, 73}},
  };
  // The controls have to exist before DialogProc handles WM_INITDIALOG, because it looks them up
  // by id and passes over those it does not find.
  for (const Row& r : rows)
    CreateWindowExW(0, r.cls, u"", WS_CHILD | WS_VISIBLE | r.style, r.r.left, r.r.top, r.r.right - r.r.left,
                    r.r.bottom - r.r.top, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(r.id)), nullptr, nullptr);
  SetDlgItemTextW(dlg, IDOK, u"OK");
  SetDlgItemTextW(dlg, IDCANCEL, u"Cancel");
  return FinishDialogFrame(dlg, reinterpret_cast<LPARAM>(d)) ? dlg : nullptr;
}

BOOL Run(OPENFILENAMEW* ofn, bool save) {
  t_extendedError = 0;
  // Both the full structure of 152 bytes and the older one of 136 are accepted. They differ by the
  // last three fields, which the dialog does not read.
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    t_extendedError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    t_extendedError = CDERR_NOHOOK;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.filters = ReadFilters(ofn->lpstrFilter);
  std::size_t index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.filters.size() ? ofn->nFilterIndex - 1 : 0;
  // Without filters the list shows *.*; otherwise it starts with the filter that nFilterIndex
  // picks, or the first when that is out of range.
  d.pattern = d.filters.empty() ? u"*.*" : d.filters[index].second;
  // The first folder: the caller's, the folder of the given file, or the
  // root of drive C.
  std::u16string file = ofn->lpstrFile ? std::u16string(ofn->lpstrFile) : std::u16string();
  if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir))
    d.folder = ofn->lpstrInitialDir;
  else if (!FolderOf(file).empty() && IsFolder(FolderOf(file)))
    d.folder = FolderOf(file);
  else
    d.folder = u"C:\\";
  if (d.folder.size() > 3 && d.folder.back() == u'\\') d.folder.pop_back();
  std::u16string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? u"Save As" : u"Open");
  // An owner handle that no longer names a window is treated as no owner.
  HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;
  HWND dlg = nullptr;
  int resourceId = 0;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // A missing name and a missing resource are told apart here, because a null window from the
    // creation call further down is reported as CDERR_DIALOGFAILURE.
    if (!ofn->lpTemplateName) {
      t_extendedError = CDERR_NOTEMPLATE;
      return FALSE;
    }
    if (!FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG)) {
      t_extendedError = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    // A template named by number passes that number to the modal loop; one named by a string
    // passes 0.
    resourceId = IS_INTRESOURCE(ofn->lpTemplateName) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(ofn->lpTemplateName)) : 0;
    dlg = CreateDialogParamW(ofn->hInstance, ofn->lpTemplateName, owner, DialogProc, reinterpret_cast<LPARAM>(&d));
  } else {
    dlg = StandardDialog(owner, title, &d);
  }
  if (!dlg) {
    t_extendedError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // The error a path set (FNERR_BUFFERTOOSMALL) outlives the loop.
  INT_PTR chosen = RunModalLoop(dlg, ModalKind::FileDialog, resourceId);
  // End supplies 1 for a chosen file and 0 for a cancel or a short buffer; a negative result also
  // counts as nothing chosen.
  return chosen > 0 ? TRUE : FALSE;
}

}  // namespace
}  // namespace plat::ui

// Opening and saving share Run. The flag sets the default title and decides whether Ok requires a
// single named file to exist or asks before replacing it.
extern "C" BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return plat::ui::Run(ofn, false); }
extern "C" BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return plat::ui::Run(ofn, true); }
// Reading does not clear the code; it stays until the next dialog call on this thread.
extern "C" DWORD CommDlgExtendedError() { return plat::ui::t_extendedError; }
