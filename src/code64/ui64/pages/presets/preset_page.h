// Row 0 of the UI's feature-module table: the presets. The preset selector,
// name edit and maintenance button of every main page, the preset page
// (1001) with its icon list and buttons, the save-preset dialog (1032) and
// the preset maintenance dialog (1007), whose buttons the row's event
// handler greys.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

inline constexpr std::uint16_t kPresetPageId = 1001;
inline constexpr std::uint16_t kPresetMaintenancePageId = 1007;
inline constexpr std::uint16_t kPresetSavePageId = 1032;
// The popup menu of the preset page's icon list and its two items: change
// the settings (presses 2003) and maintain the presets (presses 2002).
inline constexpr std::uint16_t kPresetMenuId = 20001;
inline constexpr WORD kPresetMenuChange = 20002;
inline constexpr WORD kPresetMenuMaintain = 20003;
// Texts of the row's refusals: the list is full, another entry has the name.
inline constexpr std::uint16_t kTextPresetListFull = 10049;
inline constexpr std::uint16_t kTextPresetNameTwice = 10052;
// The save-preset dialog's name text starts with this string.
inline constexpr std::uint16_t kTextPresetSavePrefix = 564;

// The row's UI hook: the selectors, name edits and maintenance buttons of
// every page, the preset page, the save-preset dialog and
// PresetMaintenanceHook on page 1007. 1 when the row did the work, else 0.
std::uint32_t PresetControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The maintenance dialog: its list's moves, delete, load, refresh, the
// name and comment edits and the status pane.
std::uint32_t PresetMaintenanceHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                    std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The save-preset dialog (page-level messages): its name shown at WM_INITDIALOG
// and checked at OK. 1 when OK is refused.
std::uint32_t PresetSaveDialogHook(SettingsContext* ctx, PageDescriptor* page, std::uint32_t message,
                                   std::uint64_t wParam);
// The row's event handler: greys the maintenance dialog's buttons (event 3).
std::uint32_t PresetStateHook(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

// The save-preset dialog's name field (item 1551) gets string 564 and the
// current preset name when that name is an entry's.
void PresetInitSaveDialog(SettingsContext* ctx, PageDescriptor* page);
// Appends the chosen files as entries while the list holds fewer than 16:
// path is one existing file, or a folder followed by blank-separated names.
// Answers the number of files left over for want of room.
int PresetAddSelectedFiles(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, const WCHAR* path);
// 1 (after string 10031, the name edit focused and position reselected)
// when the maintenance dialog's name edit is empty, else 0.
int PresetRefuseEmptyName(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::int32_t position);

// The device items' value ids remembered by the maintenance dialog's
// Refresh, written back (each index checked against the context's item
// table) and freed; then the tray, output and paper controls rebuilt. 0
// when nothing was pending.
int PresetApplyPendingDeviceItems(SettingsContext* ctx);
// Forgets the pending list (the maintenance dialog opened again, the
// record freed).
void PresetFreePendingDeviceItems(SettingsContext* ctx);
