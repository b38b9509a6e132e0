// The steps the preset page, its selectors and the maintenance dialog share:
// picking an entry (applied, its value id set, the change announced on a
// control) and the items and value ids they use.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

inline constexpr std::uint16_t kItemMaintenanceEntry = 1545;  // the maintenance list's entry
inline constexpr std::uint16_t kItemSaveName = 1551;    // the save-preset dialog's name
// Value ids of kdmPresetNo and of the maintenance list: no entry, entry 0.
inline constexpr std::uint64_t kPresetNoEntry = 118;
inline constexpr std::uint64_t kPresetFirstEntry = 119;
inline constexpr std::int16_t kPresetIconList = 2001;
inline constexpr std::int16_t kMaintenanceList = 2139;

// The control of that id on the page; null without one.
ControlEntry* PresetControlOf(SettingsContext* ctx, PageDescriptor* page, std::int16_t id);
// The preset page's icon list (the control the sheet announces preset
// changes on), whether or not its page is open; null without one.
ControlEntry* PresetIconListOf(SettingsContext* ctx);
// The entry index an item's value id names (value id - 119), -1 for none.
std::int32_t PresetIndexOf(SettingsContext* ctx, std::uint16_t item);
// Applies entry index, sets item to its value id and announces the change
// on control (DlgOnValueChanged on page); nothing announced without one.
void PresetPick(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t item,
                std::int32_t index);
