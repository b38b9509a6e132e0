// The control-type table of the property sheets and its dispatchers: every
// control kind has up to six handlers (activate, init, refresh, command,
// message, subclass window procedure), found by the control's type; a type
// without a row, and an empty slot, handle nothing.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "platform/win32.h"

using CtlActivateFn = int (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                              WPARAM wParam, LPARAM lParam);
using CtlInitFn = int (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
using CtlRefreshFn = void (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
using CtlCommandFn = int (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                             LPARAM lParam);
using CtlMessageFn = int (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                             WPARAM wParam, LPARAM lParam);

struct ControlType {
  std::uint16_t type;
  CtlActivateFn activate;
  CtlInitFn init;
  CtlRefreshFn refresh;
  CtlCommandFn command;
  CtlMessageFn message;
  WNDPROC subclass;
  // The kind's own init and refresh steps only set its window from the
  // settings and the rules (statics, the picture that only repaints, check
  // and radio buttons, list and combo boxes): they send their own window
  // the messages that show the settings (entries, texts, checks,
  // selections), none of which any hook acts on or notifies a handler.
  bool onlySetsWindow = false;
};
inline constexpr int kControlTypeCount = 34;

// Control kinds the engine names.
enum ControlKind : std::uint16_t {
  kCtlStatic = 1,
  kCtlPicture = 2,
  kCtlGroupBox = 4,
  kCtlButton = 21,
  kCtlSpin = 23,
  kCtlTextEdit = 61,
  kCtlNumericEdit = 63,
  kCtlPictureList = 47,
  kCtlIconList = 50,
  kCtlSlider = 84,
  kCtlTab = 104,
  kCtlTree = 105,
};
// List kinds whose value list a lock-state change rebuilds.
inline constexpr std::uint16_t kCtlFirstList = 42, kCtlLastList = 49;

// The table's rows in their order, and the row of a type (null: none).
const ControlType* CtlGetTypeTable();
const ControlType* CtlFindType(std::uint16_t type);
// The control's extra block when its first u16 names the kind, else null.
const void* CtlGetExtraData(const ControlEntry* control, ExtraKind kind);

// How much of a control's initialisation or refresh runs. Windows: all of
// it. Settings: what the settings and the feature modules see, for a page
// whose sheet closes right after: the hooks are asked as ever, and a kind
// whose own step only sets the control's window from the settings (the
// statics, check and radio buttons, list and combo boxes: no module event,
// no item write, no notification that reaches a handler) leaves that step
// out; every other kind runs it.
enum class ControlWork : std::uint8_t { Windows, Settings };
// Whether the kind's own init and refresh steps only set its window (its
// row says so; an unknown kind does not).
bool CtlOnlySetsWindow(std::uint16_t type);

// Run-time bits of ControlEntry::lockFlags kept by the refresh: the entries
// of a list whose init step a Settings run left out, and a window a Settings
// run left as it was. A later refresh with windows brings both in line.
inline constexpr std::uint32_t kLockEntriesOwed = 0x4, kLockWindowBehind = 0x8;

// The hooks see kHookInitControl (WM_INITDIALOG) first (an answer of 1: they filled the control,
// 0 is returned); otherwise the type's subclass procedure is installed once
// (the entry in the window's user data) and the init slot's answer returned.
// A Settings run of a kind that only sets its window leaves the slot out and
// marks the entries owed.
int CtlInitControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                   ControlWork work = ControlWork::Windows);
// The init slot alone, for entries a Settings run left owed (the hooks heard
// that init already).
void CtlInitOwedEntries(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The hooks see kHookRefreshControl (WM_PAINT) first; without an answer of 1 the refresh slot runs,
// except in a Settings run of a kind that only sets its window.
void CtlRefreshControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                       ControlWork work = ControlWork::Windows);
int CtlOnCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
// The hooks see WM_COMMAND first; without an answer the command slot runs
// when the command's id is the control's. A handled command posts WM_PAINT to
// the page.
int CtlDispatchCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                       LPARAM lParam);
// WM_LBUTTONDOWN to a slider is not the slot's.
int CtlOnMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                 LPARAM lParam);
// Not for right-button-down on the preset list nor for a hidden control; the
// hooks first, then the message slot. A handled message posts WM_PAINT to the
// page, except drawing and list colours.
int CtlDispatchMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
// Selects the combo entry whose item data is value and gives the control a
// CBN_SELCHANGE command; nothing when the control or the entry is missing.
void CtlSelectComboData(SettingsContext* ctx, PageDescriptor* page, std::uint16_t controlId, LPARAM value);

// The refresh of the static kinds and buttons: each offered value's display
// text, used as a format of the item's value id, becomes the window text (the
// last one offered stays).
void CtlStaticRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The refresh of plain pictures: their window repaints without erasing.
void CtlInvalidateRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);

// The last control of the page (in array order) that has a window holding
// the screen point and is not hidden; null when none.
ControlEntry* DlgControlAtPoint(PageDescriptor* page, int x, int y);
