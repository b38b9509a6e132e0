// The font lists and substitution tables a printer keeps in printer data, as
// the UI DLL saves them with the device settings and at installation, and
// the default table it writes once and restores on request.
#pragma once
#include "code64/settings/context/settings_context.h"

// The three lists (device fonts, option fonts, current table), each written
// only when it differs from the context's open-time state. 1.
int FontSaveAllLists(HANDLE printer, SettingsContext* ctx);
// The same from the model's lists, written whatever they were. 1.
int FontSaveAllListsFromModel(HANDLE printer, SettingsContext* ctx);
// The device-record items to printer data, then the font lists (from the
// items, or from the model at installation): 1 when both succeed.
int InstSaveDeviceState(HANDLE printer, SettingsContext* ctx);
int InstSaveDeviceStateFromModel(HANDLE printer, SettingsContext* ctx);
// The model's table as the default table, only when the printer has no
// "DefFontTableNum" yet. 1.
int FontSaveDefaultSubstTable(HANDLE printer, SettingsContext* ctx);
// The default table into items 10004 and 10005 (the table they held freed):
// 0 when a stored nonzero count could not be loaded (the items then stay
// empty), else 1; no "DefFontTableNum" leaves an empty table.
int InstLoadFontTables(HANDLE printer, SettingsContext* ctx);
int FontLoadDefaultSubstTable(HANDLE printer, SettingsContext* ctx);
// Deletes the numbered rows 1 to "LastFontTableNum" of the current table;
// nothing when that count is missing or 0. 1.
int InstDeleteFontTables(HANDLE printer);
