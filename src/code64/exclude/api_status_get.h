// Reading status items: the read behind KVDLDrvGetStatus, the get handlers
// that the status-item table names, the record-version lookup they share and
// the small record writers. Each handler takes (settings context of the
// handle, status id, record or null, record version 1 to 3) and answers the
// record size or -1; it writes only the fields its record names, inside the
// size of the asked version.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "api_handles.h"
#include "api_tables.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"

// KVDLDrvGetStatus: the item's record (null: only its size) in the asked
// version (0: the row's own); the record size or -1 with the last error set.
std::int32_t ApiGetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record, std::uint32_t version);

// The size of the asked version of a versioned item: -1 with last error 6
// when the current level is below the version's lowest level (or the item
// has no such version).
std::int32_t ApiStatusVersionSize(SettingsContext* ctx, std::uint32_t statusId, std::uint32_t version);

// The handle's last error, set from inside a handler (kept from level 9 on).
void ApiStatusFail(SettingsContext* ctx, std::int32_t code);

// Little-endian field writers of a record.
inline void RecPut32(void* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}
inline void RecPut16(void* record, std::size_t offset, std::uint16_t value) {
  std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}
inline std::uint32_t RecGet32(const void* record, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
  return value;
}
// The 32-bit value of a setting (its low bits).
inline std::uint32_t StValue(SettingsContext* ctx, std::uint16_t setting) {
  return static_cast<std::uint32_t>(CtxGetItemValue(ctx, setting));
}

// Copies a text setting, converted to ANSI, into the field of fieldSize
// bytes at offset when it is not empty and has at most maxChars bytes
// (fieldSize - 1 at most); the field is left as it is otherwise. 1 when
// written.
int StCopyText(SettingsContext* ctx, std::uint16_t setting, void* record, std::size_t offset, std::size_t fieldSize,
               std::size_t maxChars);
// Clears a text field.
inline void StClear(void* record, std::size_t offset, std::size_t size) {
  std::memset(static_cast<std::uint8_t*>(record) + offset, 0, size);
}
// The count capability id answers on ctx (its nested question), -1 or 0
// meaning none.
std::int32_t StAskCount(SettingsContext* ctx, std::uint32_t capabilityId);

// ---- The get handlers ----
using StatusGetFn = std::int32_t(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version);
StatusGetFn StGetPlain;          // the item's main setting at 4
StatusGetFn StGetGated;          // 52, 53, 57, 73, 265, 266, 268
StatusGetFn StGetSwitch;         // 11 to 15, 17, 19 to 21, 51, 68, 264
StatusGetFn StGetPaper;          // 7
StatusGetFn StGetOutputPaper;    // 8
StatusGetFn StGetShift;          // 18
StatusGetFn StGetRotation;       // 28
StatusGetFn StGetResolution;     // 34
StatusGetFn StGetPlanes;         // 35
StatusGetFn StGetAuthentication; // 54, 59, 60
StatusGetFn StGetManualTray;     // 58
StatusGetFn StGetLoadShare;      // 61
StatusGetFn StGetIndexRotation;  // 62
StatusGetFn StGetBackCover;      // 64
StatusGetFn StGetReverseCover;   // 65
StatusGetFn StGetCrops;          // 70
StatusGetFn StGetCreep;          // 71
StatusGetFn StGetFolding;        // 79
StatusGetFn StGetMacros;         // 262
StatusGetFn StGetObjectColour;   // 39 to 42, 46, 267, 269
StatusGetFn StGetColourBalance;  // 43
StatusGetFn StGetPrintMethod;    // 10
StatusGetFn StGetUserId;         // 26
StatusGetFn StGetDriverInfo;     // 50
StatusGetFn StGetChapters;       // 67
StatusGetFn StGetHeaderFooter;   // 47
StatusGetFn StGetCopyProtect;    // 55
StatusGetFn StGetPreset;         // 56
StatusGetFn StGetPresetFile;     // 1
StatusGetFn StGetWatermark;      // 16
StatusGetFn StGetTrayInfo;       // 63

// The get handler of each status id that has one.
struct StatusGetRow {
  std::uint32_t statusId;
  ApiGetHandler get;
};
inline constexpr StatusGetRow kStatusGetRows[] = {
    {1, StGetPresetFile},     {16, StGetWatermark},    {2, StGetPlain},          {3, StGetPlain},          {4, StGetPlain},         {5, StGetPlain},
    {6, StGetPlain},          {7, StGetPaper},          {8, StGetOutputPaper},   {9, StGetPlain},
    {10, StGetPrintMethod},   {11, StGetSwitch},        {12, StGetSwitch},       {13, StGetSwitch},
    {14, StGetSwitch},        {15, StGetSwitch},        {17, StGetSwitch},       {18, StGetShift},
    {19, StGetSwitch},        {20, StGetSwitch},        {21, StGetSwitch},       {22, StGetPlain},
    {23, StGetPlain},         {24, StGetPlain},         {25, StGetPlain},        {26, StGetUserId},
    {27, StGetPlain},         {28, StGetRotation},      {29, StGetPlain},        {30, StGetPlain},
    {31, StGetPlain},         {32, StGetPlain},         {33, StGetPlain},        {34, StGetResolution},
    {35, StGetPlanes},        {38, StGetPlain},         {39, StGetObjectColour}, {40, StGetObjectColour},
    {41, StGetObjectColour},  {42, StGetObjectColour},  {43, StGetColourBalance}, {45, StGetPlain},
    {46, StGetObjectColour},  {47, StGetHeaderFooter}, {48, StGetPlain},         {49, StGetPlain},        {50, StGetDriverInfo},
    {51, StGetSwitch},        {52, StGetGated},         {53, StGetGated},        {54, StGetAuthentication}, {55, StGetCopyProtect}, {56, StGetPreset},
    {57, StGetGated},         {58, StGetManualTray},    {59, StGetAuthentication}, {60, StGetAuthentication},
    {61, StGetLoadShare},     {62, StGetIndexRotation}, {63, StGetTrayInfo},     {64, StGetBackCover},    {65, StGetReverseCover},
    {66, StGetPlain},         {67, StGetChapters},      {68, StGetSwitch},       {69, StGetPlain},
    {70, StGetCrops},         {71, StGetCreep},         {72, StGetPlain},        {73, StGetGated},
    {74, StGetPlain},         {75, StGetPlain},         {76, StGetPlain},        {77, StGetPlain},
    {78, StGetPlain},         {79, StGetFolding},       {257, StGetPlain},       {262, StGetMacros},
    {263, StGetPlain},        {264, StGetSwitch},       {265, StGetGated},       {266, StGetGated},
    {267, StGetObjectColour}, {268, StGetGated},        {269, StGetObjectColour},
};

// A tray whose installed option moves the custom-size limit search on: the
// tray's value id of setting 13 and the setting that tells it is fitted;
// tray 0 ends a table.
struct ApiLimitTrayRow {
  std::uint16_t trayValueId;
  std::uint16_t itemId;
};
struct FreeSizeLimitRow;
// Fills the tray record's two limit groups (24 to 36: rows of orientation
// type 1; 40 to 52: the other rows) from the limit rows of source code, in
// display units, for the NT and all-systems rows. With the tray switch on
// (feature bit 15), a row whose tray is in use skips two rows.
void ApiTrayLimitSearch(SettingsContext* ctx, const FreeSizeLimitRow* rows, const ApiLimitTrayRow* trays,
                        bool traySwitch, std::uint32_t code, void* record);

// The status rows with their get handlers filled in by id; a row that
// already names one keeps it.
template <std::size_t N>
constexpr std::array<StatusItemRow, N> ApiWithGetHandlers(const StatusItemRow (&rows)[N]) {
  std::array<StatusItemRow, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = rows[i];
    for (const StatusGetRow& g : kStatusGetRows)
      if (g.statusId == rows[i].id && out[i].get == nullptr) out[i].get = g.get;
  }
  return out;
}
