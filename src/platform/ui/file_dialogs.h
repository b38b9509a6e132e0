// The old-style (not Explorer-style) common file dialogs over the simulated
// drives. The dialog is the caller's template (OFN_ENABLETEMPLATE) or the
// standard one, with the standard control ids below. A hook (OFN_ENABLEHOOK)
// sees each message before the dialog does and WM_INITDIALOG after the
// dialog filled its controls (lParam: the caller's OPENFILENAMEW); a
// non-zero answer means the dialog leaves the message alone. OK takes the
// name in the edit box: a name with '*' or '?' becomes the file list's
// filter, a folder is entered, a file ends the dialog. Failures leave their
// code for CommDlgExtendedError; a cancelled dialog leaves 0.
//
// OFN_ALLOWMULTISELECT: names ticked in the file list are shown
// blank-separated in the edit box, and several names are returned as the
// folder followed by each name after a blank (nFileOffset the first name's).
// OFN_NOLONGNAMES: a name that is not a valid 8.3 name is listed by its
// short alias (platform/text/short_names.h), by which it opens.
#pragma once
#include "platform/ui/user.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
static_assert(sizeof(OPENFILENAMEW) == 152);
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = 136;

inline constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                       OFN_NOCHANGEDIR = 0x8, OFN_SHOWHELP = 0x10, OFN_ENABLEHOOK = 0x20,
                       OFN_ENABLETEMPLATE = 0x40, OFN_ENABLETEMPLATEHANDLE = 0x80, OFN_NOVALIDATE = 0x100,
                       OFN_ALLOWMULTISELECT = 0x200, OFN_EXTENSIONDIFFERENT = 0x400, OFN_PATHMUSTEXIST = 0x800,
                       OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000, OFN_NOLONGNAMES = 0x40000,
                       OFN_EXPLORER = 0x80000;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002, CDERR_NOTEMPLATE = 0x0003,
                       CDERR_NOHINSTANCE = 0x0004, CDERR_FINDRESFAILURE = 0x0006, CDERR_NOHOOK = 0x000B,
                       CDERR_DIALOGFAILURE = 0xFFFF, FNERR_INVALIDFILENAME = 0x3002, FNERR_BUFFERTOOSMALL = 0x3003;
// Standard control ids of the file-dialog templates.
inline constexpr int kFileNameEdit = 0x480;   // edt1
inline constexpr int kFileList = 0x460;       // lst1
inline constexpr int kFolderList = 0x461;     // lst2
inline constexpr int kFileTypeCombo = 0x470;  // cmb1
inline constexpr int kDriveCombo = 0x471;     // cmb2
inline constexpr int kFolderLabel = 0x440;    // stc1

extern "C" {
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
DWORD CommDlgExtendedError();
}
