// The property-sheet engine: the document and device sheets run through the
// common property-sheet UI, their pages bound to the context's settings,
// initialised once per context, refreshed by the rules, and every message
// offered to the feature modules first.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Change-flag bits of the sheet's preset buttons: register (11111) and
// update (22222) asked for, and OK saving the preset first.
inline constexpr std::uint32_t kChangePresetRegister = 0x80000000u;
inline constexpr std::uint32_t kChangePresetUpdate = 0x40000000u;
inline constexpr std::uint32_t kChangePresetBeforeOk = 0x800000u;
inline constexpr int kPresetRegisterId = 11111;
inline constexpr int kPresetUpdateId = 22222;
inline constexpr std::uint32_t kPresetRegisterText = 372;
inline constexpr std::uint32_t kPresetUpdateText = 373;
// The page engine's private messages: rescale and show the page.
inline constexpr UINT kMsgRescalePage = WM_APP + 6;

// ---- Opening ----
// Loads compstui.dll from the system directory and runs its
// CommonPropertySheetUIW with the arguments; -1 without the library or the
// function.
LONG DlgRunCommonSheet(HWND owner, PFNPROPSHEETUI callback, LPARAM header, LPDWORD result);
// Adds the pages of one sheet (kind 1 document, 2 device) through the
// callback the sheet entry stored in the UI record; the number the common UI
// accepted. 0 without context, record, callback or language DLL.
std::int32_t DlgAddSheetPages(SettingsContext* ctx, std::uint32_t sheetKind);
// The page procedure of every sheet page: makes the preset buttons at the
// first WM_INITDIALOG, then hands every message to DlgDialogProc.
INT_PTR DlgSheetPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The dialog procedure ----
INT_PTR DlgDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Message 32774: fits the children into the page, shows the labels, enables
// the page and runs the first full refresh.
void DlgRescalePage(SettingsContext* ctx, HWND hwnd);

// ---- Initialisation ----
// Once per context (its guard: a control of the first page row bound to a
// model node): behaviour flags, bindings, cursors and brushes, the preset
// name and comment, the stamp and quality checks, an undo level.
void DlgInitPage(SettingsContext* ctx, PageDescriptor* page);
// Preset index's name and comment (0 to 15; any other index reads nothing)
// from the printer's section of the settings ini into wdmPresetName and
// wdmPresetComment, cut to 36 and 512 bytes of ANSI text without splitting a
// double-byte character.
void DlgLoadPresetTexts(SettingsContext* ctx, std::int64_t index);
void InitBehaviourFlags(SettingsContext* ctx);
int DlgAnyItemChanged(SettingsContext* ctx);
void DlgClearItemChanges(SettingsContext* ctx);
// Every item carries the changed mark (what a full refresh starts from).
void DlgMarkEveryItemChanged(SettingsContext* ctx);

// ---- Refresh ----
// flag 1: every item counts as changed. Nothing for a null page, during
// initialisation or inside another refresh.
void DlgRefreshPage(SettingsContext* ctx, PageDescriptor* page, int flag);
// The full refresh (flag 1) of a page whose sheet closes right after (OK):
// every effect on the settings, the change flags and marks, the preset
// selection and the feature modules (their events and hooks, in the same
// order with the same arguments) as DlgRefreshPage's, without bringing the
// statics, buttons and lists' windows, their enabled state, visibility and
// lock indicators in line, which nobody sees after the close. While the
// focus is inside the page the full refresh runs. Should the sheet stay
// open after all, the page's next refresh (its timer's below, or any earlier
// one) is the full one, which also fills the lists it left owed.
void DlgRefreshClosingPage(SettingsContext* ctx, PageDescriptor* page);
// The timer a closing refresh leaves on its page (the tooltip's is 1): a
// page that outlives the close, its sheet kept open by a later page's
// refusal, runs DlgRefreshPageLeftBehind at its first tick; a closed
// sheet's page takes its timer with it.
inline constexpr UINT_PTR kRefreshBehindTimerId = 2;
// The full refresh a closing refresh left out, when no refresh of the page
// has run it since; nothing otherwise.
void DlgRefreshPageLeftBehind(SettingsContext* ctx, PageDescriptor* page);
// The window procedure of the lock indicators beside locked controls.
LRESULT DlgLockIndicatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Helpers shared with the sub-dialogs ----
// Clears the follow-up dialog guard when forced, at PSN_APPLY and PSN_RESET,
// and at the closing buttons' commands.
void DlgResetFollowUp(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force);
// Context help for one control of a dialog; nothing for a hidden or greyed
// control.
void DlgShowControlHelp(HWND dialog, HWND controlWindow, UINT message);
