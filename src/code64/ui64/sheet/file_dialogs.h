// The pages that are file dialogs: settings files opened, saved, loaded and
// deleted, a stamp's bitmap, overlay files and the spool folder. The
// sub-dialog launcher fills an OPENFILENAMEW for such a page and runs it
// through SetupPageFileDialog and RunPageFileDialog; the dialog is the
// platform's old-style file dialog with the page's own template and
// DlgFileDialogHook, which checks the typed name, asks the user's
// confirmations and records in the UI record's fileAction what the launcher
// does afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// The file-dialog kind bits of PageDescriptor::flags.
enum FileDialogBit : std::uint32_t {
  kFileOpenPage = 0x100,        // 4001: settings files imported as presets
  kSettingsFilePage = 0x200,    // 4002: settings file saved, loaded or deleted
  kBitmapReferPage = 0x400,     // 4003: the image stamp's bitmap
  kOverlaySavePage = 0x800,     // 4007: the overlay file to save
  kOverlayReferPage = 0x1000,   // 4008: the overlay file to reference
  kFileSavePage = 0x2000,       // 4009: settings file saved
  kProfilePage = 0x4000,        // the colour profile (no page of the table)
  kSpoolFolderPage = 0x8000,    // 4015: the spool folder
};

// The actions the hook leaves for the launcher (UiRecord::fileAction).
enum FileAction : std::int32_t {
  kFileActionNone = 0,
  kFileActionSave = 5001,
  kFileActionLoad = 5002,
  kFileActionDelete = 5003,
};

// One row of the settings-file, bitmap and overlay kinds.
struct FileDialogKind {
  std::uint16_t pageFlag;
  std::uint16_t filterNameId;  // the filter's name string
  std::uint16_t titleId;       // the dialog's title string
  std::uint16_t zero;
  const WCHAR* pattern;        // the filter pattern, "*.xyz"
};
// The row of a kind bit; null for another bit.
const FileDialogKind* DlgFindFileDialogKind(std::uint32_t pageFlag);

// The block the launcher allocates: the record followed by four buffers of
// kFileDialogBufferChars characters (file name, initial folder, title,
// filter), zeroed.
inline constexpr int kFileDialogBufferChars = 1025;
inline constexpr std::size_t kFileDialogBlockBytes = 8352;
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kFileDialogBufferChars];
  WCHAR folder[kFileDialogBufferChars];
  WCHAR title[kFileDialogBufferChars];
  WCHAR filter[kFileDialogBufferChars];
};
static_assert(sizeof(FileDialogBlock) <= kFileDialogBlockBytes);
// Fills the record's fixed fields for the page (everything the kind does
// not decide); the buffers stay as they are.
void DlgInitFileDialogRecord(FileDialogBlock* block, SettingsContext* ctx, const PageDescriptor* page, HWND parent);

// Flags, filter, title, first file name and initial folder by the page's
// kind; the spool-folder kind reads the stored spool folder instead.
void SetupPageFileDialog(SettingsContext* ctx, PageDescriptor* page, OPENFILENAMEW* ofn);
// Shows the dialog of the kind; on a choice stores the path as the kind
// says, remembers its folder and copies it into the last file path. 1 when
// a file was chosen, else 0.
int RunPageFileDialog(SettingsContext* ctx, PageDescriptor* page, OPENFILENAMEW* ofn, WCHAR* path);

// The remembered folders of the kinds: settings ini, section the printer
// name, key by kind (null for a kind without one).
inline constexpr int kRememberedFolderChars = 260;
const WCHAR* DlgGetFolderKey(const PageDescriptor* page);
// Reads the page's folder into buffer (kRememberedFolderChars); the length
// read, 0 for none.
int DlgGetRememberedFolder(SettingsContext* ctx, const PageDescriptor* page, WCHAR* buffer);
// Writes the folder part of path (a drive root keeps its backslash).
void DlgRememberFolder(SettingsContext* ctx, const PageDescriptor* page, const WCHAR* path);

// 1 when path names the file of a registered preset or quality set: each
// listed path and the given one are resolved to full paths and compared as
// the file system compares names (without regard to case), or found to be
// the same file. Nothing is written.
int DlgIsSettingsFileInUse(SettingsContext* ctx, const WCHAR* path);

// The hook procedure of the old-style dialogs.
UINT_PTR DlgFileDialogHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_INITDIALOG of a hook: the context of the OPENFILENAMEW in lParam kept
// as the dialog's user data, the context-help button removed after XP and
// foreign subclassing undone. Answers the context.
SettingsContext* DlgAdoptFileDialog(HWND dlg, LPARAM lParam);
// Appends the folder list's entries 0 to the current selection (entry 0 the
// drive's root); false, after the entries before it, at an entry that does
// not fit kFileDialogChars characters with its terminator.
bool DlgReadFolderEntries(HWND dlg, std::vector<std::u16string>* entries);
