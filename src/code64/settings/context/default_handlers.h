// Default-value handlers of the items the validation walk visits: a static
// table of 600 rows {item id, handler, default argument} for the items 35
// to 615, 647 and 679 to 696, and the handler families. A handler either
// keeps the current value (answer 1) or writes the item's default (answer 0).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The walk's mode: 1 after driver defaults (every handler that may write
// writes), 2 after a merge (the value is checked and may stay).
enum DefaultMode : std::int32_t { DefModeDriverDefaults = 1, DefModeMerge = 2 };

using DefaultHandler = std::int32_t (*)(std::uint16_t itemId, std::int32_t value, SettingsItem* item,
                                        std::uint32_t defaultArg, std::int32_t mode, SettingsContext* ctx);

struct DefaultHandlerRow {
  std::uint32_t itemId;
  DefaultHandler handler;   // null: the item has none
  std::uint32_t defaultArg;
};

inline constexpr std::int32_t kDefaultHandlerRowCount = 600;

// The table in item order, and the row of an item (null when it has none).
const DefaultHandlerRow* CtxGetDefaultHandlerTable(std::int32_t* count);
const DefaultHandlerRow* CtxFindDefaultHandlerRow(std::uint16_t itemId);

// ---- The families ----
// Mode 2 keeps a value of the item's allowed-value list; otherwise (and for
// an item without a list) the default is written.
std::int32_t DefKeepIfAllowed(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                              std::int32_t mode, SettingsContext* ctx);
std::int32_t DefAlwaysWrite(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t mode, SettingsContext* ctx);
std::int32_t DefKeep(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                     std::int32_t mode, SettingsContext* ctx);
std::int32_t DefNothing(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                        std::int32_t mode, SettingsContext* ctx);
// Mode 2 keeps lo <= value <= hi (signed).
std::int32_t DefKeepInRange(std::int32_t lo, std::int32_t hi, std::int32_t value, SettingsItem* item,
                            std::uint32_t defaultArg, std::int32_t mode, SettingsContext* ctx);
template <std::int32_t Lo, std::int32_t Hi>
std::int32_t DefInRange(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                        std::int32_t mode, SettingsContext* ctx) {
  return DefKeepInRange(Lo, Hi, value, item, defaultArg, mode, ctx);
}

// ---- Special handlers ----
// kdmMachineID: the context's machine id; mode 2 keeps the template's.
std::int32_t DefMachineId(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                          std::int32_t mode, SettingsContext* ctx);
// kdmPresetNo: mode 2 keeps 0 to 127 and any value whose low byte is 255.
std::int32_t DefPresetNumber(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                             std::int32_t mode, SettingsContext* ctx);
// kdmDstResolutionW/H: mode 2 keeps a listed value; otherwise dmPrintQuality
// when it is valid, else the driver constant of the item.
std::int32_t DefJobResolution(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                              std::int32_t mode, SettingsContext* ctx);
// kdmOutPaperSize: mode 2 keeps a paper the fallback accepts and 1024.
std::int32_t DefOutputPaper(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t mode, SettingsContext* ctx);
// kdmOutputTrayID: mode 2 keeps every value.
std::int32_t DefOutputTray(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                           std::int32_t mode, SettingsContext* ctx);
// kdmMarginOdd/Even: mode 2 keeps at most 50 mm at the job resolution.
std::int32_t DefMargin(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                       std::int32_t mode, SettingsContext* ctx);
// The insert trays: mode 2 keeps a tray the fallback accepts.
std::int32_t DefInputTray(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                          std::int32_t mode, SettingsContext* ctx);
// kdmLanguageID/kdmDspLanguageID: driver-constant default; mode 2 keeps a
// language of the language table.
std::int32_t DefLanguage(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                         std::int32_t mode, SettingsContext* ctx);
// kdmDspUnit, kdmExtPrintArea: DefKeepIfAllowed with a driver-constant
// default; kdmKVDLVer: DefAlwaysWrite with one.
std::int32_t DefDisplayUnit(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t mode, SettingsContext* ctx);
std::int32_t DefExtPrintArea(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                             std::int32_t mode, SettingsContext* ctx);
std::int32_t DefKvdlVersion(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t mode, SettingsContext* ctx);
