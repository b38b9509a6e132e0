// Items derived from the system, the ini files and the later layers, and
// short ways to the model and the feature modules.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// kdmDriverID (684) := "DriverID" of the driver-directory ini in the section
// of the driver name; 0 without reading when that path has no drive letter.
void CtxLoadDriverId(SettingsContext* ctx);
// wdmChapterMax (994) and wdmChapterTrayMax (995) from the printer's section
// of the settings ini under their field names; by default 100 chapters on at
// most 8 trays. Capacities above 999 entries and more than 8 trays are cut.
inline constexpr int kChapterMaxDefault = 100;
inline constexpr int kChapterMaxMost = 999;
inline constexpr int kChapterTrayMaxDefault = 8;
void CtxLoadChapterLimits(SettingsContext* ctx);
// Feature-module event 12 with the value 1; returns the value the chapter
// module leaves.
std::uint32_t CtxLoadChapterSettings(SettingsContext* ctx);
// Status of the last settings-file transfer.
void CtxSetLastIniError(SettingsContext* ctx, std::uint32_t error);
std::uint32_t CtxGetLastIniError(SettingsContext* ctx);
// Saves the changed work-record items to the settings ini.
void CtxSaveWorkItemsToIni(SettingsContext* ctx);
// The item's model node, or null.
const void* CtxGetItemNode(SettingsContext* ctx, std::uint16_t itemId);
// 1 when the item's rule disables it as a whole; 0 for id 0 or no node.
int CtxEvalItemNode(SettingsContext* ctx, std::uint16_t itemId);
// 1 when sorting (kdmSortType, 119) allows a value other than 0 under the
// current constraints.
int CtxIsSortAvailable(SettingsContext* ctx);
