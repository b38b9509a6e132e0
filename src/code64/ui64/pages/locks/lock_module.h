// Row 8 of the UI's feature-module table: the administrator's limitation
// dialog (4031) and its status dialog (4032), the steps that carry the locks
// into the stored presets, quality sets and stamps when the device sheet is
// applied, the lock marks taken out of an exported scenario, and the
// commands that put locked values back while the default lock holds.
//
// The limitation dialog's OK sets the record's lockSettingsChanged; the
// device sheet's apply runs the lock steps (events 60, 59, then 61 or 62)
// while it is set and clears it.
#pragma once
#include <cstdint>
#include <string>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

inline constexpr std::uint16_t kPageLimitation = 4031;
inline constexpr std::uint16_t kPageLimitationStatus = 4032;
// The question the limitation dialog's OK asks before the locks are taken.
inline constexpr std::uint16_t kTextConfirmLimitation = 12034;
// A stamp's lock section is its stamp section followed by this.
inline constexpr const char16_t* kLockSectionSuffix = u"Lock";
// Scenario entries are named by one base-36 digit: later ones are not
// visited.
inline constexpr std::int32_t kLockScenarioMaxEntries = 36;

// ---- The row's handlers ----
// 312 and 10000-11976 through the library's handler (the restore codes only
// while the default lock holds); 318-322 load stamp 0-4's lock section while
// the default lock holds; 323 reloads the stored DEVMODE (the merge's
// answer); 326 remembers the print type. 0 for every other code.
std::uint32_t LockCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
// Page 4031 to LimitDialogHook; on 4032 the status pane (3164) refreshed
// through the settings summary. Both only with the lock dialogs' build
// feature; 0 for every other page and message.
std::uint32_t LockControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// 59 and 60 through the library, 61 LockSaveStamps, 62
// LockDeleteStampSections (the four only for a caller who may change the
// printer), 63 and 64 the scenario's lock marks with the path the payload
// points at. 1 for these codes, 0 for the others.
std::uint32_t LockEventHook(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

// Whether the caller may change the printer, asked now: the calling
// thread passes the administrator test, and a sheet opened without the
// right to change the printer keeps it from that. The stored administrator
// byte of the settings is never asked.
bool LockCallerMayChange(SettingsContext* ctx);

// ---- The limitation dialog ----
// WM_INITDIALOG of the page: the value texts and the preset's name; the
// resolution lock, the all-N-up-kinds box and the Default button; OK asks
// string 12034 (Cancel keeps the dialog) and then takes the locked
// resolution and sets lockSettingsChanged. A caller who may not change the
// printer gets no question: OK closes the dialog as Cancel does.
std::uint32_t LimitDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The remembered values' display strings into the value texts of the page.
void LimitFillTexts(SettingsContext* ctx, PageDescriptor* page);
// The N-up text: while every N-up kind is locked, each kind the N-up kind
// control (2083 of page 1003) offers, in the model's order, one a line;
// otherwise the remembered N-up kind.
std::u16string LimitNupText(SettingsContext* ctx);
// LimitNupText into control 3150 of the page.
void LimitShowNupText(SettingsContext* ctx, PageDescriptor* page);
// The selected preset's name and comment into wdmPresetName and
// wdmPresetComment; both empty while no preset 0-15 is selected.
void LimitLoadPresetName(SettingsContext* ctx);

// ---- Commands ----
// 323: the printer's stored DEVMODE into the settings (the two-way
// communication bytes and the sheet's permission kept), its stored items
// loaded, merged as a property-sheet DEVMODE; the merge's answer.
std::uint32_t LockReloadStoredDevmode(SettingsContext* ctx);
// 326: the print type into kdmLockPrnMethod, except proof (2), merge file
// (5) and overlay (7), which leave it as it is.
void LockRememberPrintType(SettingsContext* ctx);
// 318-322: stamp index's lock section read into the stamp settings, then
// kdmWmID := index.
void LockLoadStamp(SettingsContext* ctx, std::int32_t index);

// ---- Events ----
// 61: every stored stamp's settings into its lock section of the settings
// ini; the context's settings are as they were afterwards.
void LockSaveStamps(SettingsContext* ctx);
// 62: every stored stamp's lock section removed from the settings ini.
void LockDeleteStampSections(SettingsContext* ctx);
// "Stamp<index><language>Lock" into a buffer of kStoredKeyChars characters.
void LockFormatStampSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx);
// 63: the lock marks of every lock that is on taken out of each preset file
// of the scenario whose file path is given. 64: the scenario's counter
// counted up by one, then the resolution's lock marks taken out of each
// quality-set file while the resolution is locked. Only a path whose leaf is
// a scenario file name is acted on; each file lies in its folder, and a
// file that is missing or a link is left alone. Nothing after a counter
// that wrapped round.
void LockClearScenarioPresets(SettingsContext* ctx, const WCHAR* path);
void LockClearScenarioQualitySets(SettingsContext* ctx, const WCHAR* path);
