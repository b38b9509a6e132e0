// The UI's message boxes and its progress box. Every message outside the
// model's alerts is built from string ids of the language DLL and shown with
// MessageBoxW, captioned with the printer name unless a caption string is
// given; without an owner a box takes the active window. Missing strings load
// as empty texts, so a box still shows what remains.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/ui64/sheet/message_format.h"
#include "platform/win32.h"

// What the caller of DlgShowMessage fills in.
struct MessageRecord {
  std::uint16_t textId;     // the message text or its format
  std::uint16_t captionId;  // 0: the printer name
  std::uint16_t icon;       // MB_ICON... flags
  std::uint16_t buttons;    // MB_OK... flags
  const WCHAR* prefix;      // put before the message, or null
  FormatArgKind argKind;    // None, Text (args is a text) or Numbers (args is a u16 array)
  std::uint16_t argCount;   // numbers in args for Numbers
  const void* args;
  const WCHAR* suffix;      // put after the message, or null
};

// Character capacities of the loaded format and caption.
inline constexpr int kMessageFormatChars = 1024;
inline constexpr int kMessageCaptionChars = 261;
// The progress box's template and its text control.
inline constexpr int kProgressTemplateId = 4006;
inline constexpr int kProgressTextId = 5005;

// The builder: the MessageBoxW answer; 0 for a null context or record, a
// record with arguments but no kind, Numbers without a count, or a message
// whose size does not fit.
int DlgShowMessage(SettingsContext* ctx, const MessageRecord* record, HWND owner);
// Exclamation boxes with the given buttons; DlgWarn with OK, DlgWarnOkCancel
// with OK and Cancel.
int DlgWarnBox(SettingsContext* ctx, HWND owner, std::uint16_t textId, std::uint16_t buttons);
int DlgWarn(SettingsContext* ctx, HWND owner, std::uint16_t textId);
int DlgWarnOkCancel(SettingsContext* ctx, HWND owner, std::uint16_t textId);
// An exclamation box with OK whose format takes text as its argument.
int DlgWarnWithText(SettingsContext* ctx, HWND owner, std::uint16_t textId, const WCHAR* text);
int DlgMessageBox(SettingsContext* ctx, HWND owner, std::uint16_t textId, std::uint16_t icon, std::uint16_t buttons);

// The modeless please-wait box over the active window: template 4006 of the
// language DLL captioned with the printer name, control 5005 showing the
// string. It has no dialog procedure and no message loop runs while it is
// up, so it is created visible and painted once. Null when it cannot be made.
HWND DlgShowProgress(SettingsContext* ctx, std::uint16_t textId);
void DlgCloseProgress(SettingsContext* ctx, HWND window);

// The system's text of an error code in a warning box captioned with the
// printer name; nothing when the system has no text. Answers 1.
int DlgShowSystemError(SettingsContext* ctx, DWORD errorCode, HWND owner);
