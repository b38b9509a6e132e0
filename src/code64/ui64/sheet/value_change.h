// A control's change of its settings item run through the model: the item
// set, the alert that now holds shown and answered, the change kept or
// undone by the alert's kind and the answer, the node's consequences run
// when no alert holds, and the preset selection kept in step; the launcher
// of the dialogs a page opens over itself, each one undo level.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/rule_records.h"
#include "platform/win32.h"

// Message WM_APP + 1: shows the alert of a numeric edit after it lost the focus.
// wParam packs the control id (bits 0-15), whether the change set a value
// (bit 16) and the value it replaced (bits 32-63); lParam is the alert row.
inline constexpr UINT kMsgShowAlert = WM_APP + 1;

// Mode 1 sets the value id into the control's item first, mode 0 only tests.
// 1 when an alert refused the change (a set value is put back), else 0; 0
// also for a null page and a control without model node.
int DlgOnValueChanged(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t valueId,
                      int mode);
int DlgSetControlValue(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t valueId);
// The alert's message box over window; 0 without a row in the message table.
int DlgShowAlert(SettingsContext* ctx, const AlertRow* row, HWND window);
// Shows the first active alert of a node and runs its action and follow-up
// dialog; the box's answer, 0 when no alert holds.
int DlgCheckNodeConflict(SettingsContext* ctx, PageDescriptor* page, const void* node);
// Runs a node's consequences and raises the item event; 1 when a follow-up
// dialog was opened.
int DlgResolveConflict(SettingsContext* ctx, PageDescriptor* page, const void* node, std::uint16_t eventCode);
// 1, 3, 4: the paper-change follow-up of that kind; 2: the sheet-wide
// change flag; any other code goes to the feature modules' commands.
void DlgRaiseItemEvent(SettingsContext* ctx, std::int32_t code);
// Message 32769 on a page: the numeric edit's alert shown and its answer
// deciding, then the edit focused.
void DlgShowPendingAlert(SettingsContext* ctx, PageDescriptor* page, WPARAM wParam, LPARAM lParam);
// WM_COMMAND of a page or sub-dialog but the preset commands: the closing
// buttons, help, and the controls' commands.
INT_PTR DlgOnCommand(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WPARAM wParam, LPARAM lParam);
// The preset maintenance dialog's answer to a duplicate name: entry n
// selected and applied, its name edit focused, the dialog kept open.
void DlgReselectDuplicatePreset(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, std::int32_t n);
// Puts DlgRaiseItemEvent behind the rule evaluator's built-in function
// (process attach).
void DlgInstallItemEvents();

// ---- The sub-dialog launcher ----
// mode 4 a dialog, 0x10 the detail pages as one sheet; a page of flag 0x20
// opens its whole group as a sheet. -1 without the language DLL; 0 for a
// page not in the table; else the window's result. The settings changed in
// the window are kept when the accept flag is set at its end, else undone.
int DlgOpenSubDialog(SettingsContext* ctx, std::uint32_t mode, std::uint16_t pageId, HWND parent);
int DlgIsFilePage(const PageDescriptor* page);
int DlgIsNotFilePage(const PageDescriptor* page);
// 1 when the file opens for reading.
int DlgFileExists(const WCHAR* path);
// The default filter pattern of a file page: "*.qcm" or "*.*" by the file
// type combo of a profile page, "*.bmp", "*.qpo" (also the overlay
// dialog), else "*.qst".
const WCHAR* DlgGetFileFilter(const PageDescriptor* page);
// Whether the last four characters of a name are the extension of the
// page's filter pattern, in any case; "*.*" takes anything.
int DlgHasPageExtension(const PageDescriptor* page, const WCHAR* lastFour);
int DlgHasPatternExtension(const WCHAR* pattern, const WCHAR* lastFour);
