// Message boxes, the beep, help calls and clipboard text. A message box is a
// modal window of its own kind (ModalKind::MessageBox) with a static text and
// its buttons; it copies its text and caption on entry, and every box shown
// is logged with the answer it gave (MessageBoxes()). Help calls are logged
// (HelpCalls()), not run.
#pragma once
#include <string>

#include "platform/ui/user.h"

inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                      MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                      MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
                      MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
                      MB_TOPMOST = 0x40000;
// The ids of a message box's text and icon controls.
inline constexpr int kMessageBoxTextId = 0xFFFF;
inline constexpr int kMessageBoxIconId = 0x14;

// Help commands of WinHelpW.
inline constexpr UINT HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_CONTENTS = 0x0003, HELP_FINDER = 0x000B,
                      HELP_CONTEXTPOPUP = 0x0008, HELP_CONTEXTMENU = 0x000A, HELP_WM_HELP = 0x000C;

// Clipboard formats.
inline constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;

extern "C" {
// The button the user chose (IDOK, IDCANCEL, IDYES, IDNO, ...); 0 for a
// type it cannot show.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL MessageBeep(UINT type);
BOOL WinHelpW(HWND hwnd, LPCWSTR helpFile, UINT command, ULONG_PTR data);

// The clipboard of the process: one owner at a time between OpenClipboard
// and CloseClipboard; data is a GlobalAlloc block the clipboard then owns.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
}

namespace plat::ui {
// The clipboard's Unicode text (empty when none), read without opening it.
std::u16string ClipboardText();
// How many times MessageBeep was called in the process.
int Beeps();
}  // namespace plat::ui
