// The set handlers of the status items that place the page: paper and
// output size, scale, N-up, duplex and binding margins, covers, sorting,
// stapling, punching, folding, rotation, chapters, header and footer, shift
// margins and the margin functions. Many of them belong to a function that
// the model switches on and off: the record carries the switch, and a value
// that is only valid while the function is on is tried with it switched on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "api_set_kit.h"
#include "code64/settings/context/settings_context.h"

// 1 when setting x may take value v with the switch setting w on: at once
// when w is already on; otherwise w and x are set, the switch's
// consequences applied and the settings merged again, and the answer is
// whether w stayed on and v passes the value test. The whole settings block
// is put back in either case. 0 with code 100 when no copy can be had.
int ApiTrySwitchOn(SettingsContext* ctx, std::uint32_t statusId, std::uint16_t w, std::uint16_t x, std::uint32_t v);

// 1 when width and length (display units) are both non-zero and inside the
// model's custom-size range: below level 16 the 16-bit pairs of
// capabilities 13 (largest) and 14 (smallest), from level 16 the 32-bit
// pairs of 124 and 125. Compared in 64 bits.
int ApiIsCustomSizeInRange(SettingsContext* ctx, std::uint32_t width, std::uint32_t length);

// The record version a versioned handler works with: the record's, at most
// the item's newest; 0 when the record's version has no row or the current
// level is below the version's lowest level (the handler refuses).
std::uint32_t ApiSetRecordVersion(std::uint32_t statusId, const void* record);

// A record length in display units as 1200-dpi dots; false when the value
// or its dots do not fit a signed 32-bit number (refused, never wrapped).
bool ApiSetPaperDots(SettingsContext* ctx, std::uint32_t value, std::uint32_t* dots);
// A record margin in 0.1 mm as 1200-dpi dots; false as above.
bool ApiSetMarginDots(std::uint32_t value, std::uint32_t* dots);

// The switch setting of the item's function-switch row (0 for none).
std::uint16_t ApiSetSwitchOf(std::uint32_t statusId);
// The short cut of a switched item: with a switch setting and the record's
// switch field at offset 0, the switch goes off and true is answered (the
// handler returns 1 and reads nothing else).
bool ApiSetSwitchedOff(SettingsContext* ctx, std::uint32_t statusId, const void* record, std::size_t offset = 28);
// The strict check of a value (allowed, disabled, hidden: the verdicts of
// the settings library); 0 for a setting the context lacks.
int ApiSetStrictCheck(SettingsContext* ctx, std::uint16_t setting, std::uint32_t value);
// The count and then the list of a capability through its handler, in the
// same state: 1 when value is listed, 0 when not (or the count is -1 or 0),
// -1 with code 100 when the list's memory cannot be had.
int ApiSetCapabilityLists(SettingsContext* ctx, std::uint32_t capabilityId, std::uint32_t value);

// ---- The handlers ----
using ApiLayoutSetFn = std::int32_t(SettingsContext* ctx, std::uint32_t statusId, void* record, void* changedItems,
                                    std::int32_t mode);
ApiLayoutSetFn ApiSetSwitchedTrial;     // 20, 21, 51
ApiLayoutSetFn ApiSetMark;              // 13
ApiLayoutSetFn ApiSetSort;              // 19
ApiLayoutSetFn ApiSetTonerSave;         // 264
ApiLayoutSetFn ApiSetManualTray;        // 58
ApiLayoutSetFn ApiSetFolding;           // 79
ApiLayoutSetFn ApiSetScale;             // 11
ApiLayoutSetFn ApiSetCover;             // 12
ApiLayoutSetFn ApiSetWatermarkChoice;   // 17
ApiLayoutSetFn ApiSetPaperSize;         // 7
ApiLayoutSetFn ApiSetOutputSize;        // 8
ApiLayoutSetFn ApiSetNup;               // 14
ApiLayoutSetFn ApiSetDuplex;            // 15
ApiLayoutSetFn ApiSetRotation;          // 28
ApiLayoutSetFn ApiSetShiftMargin;       // 18
ApiLayoutSetFn ApiSetHeaderFooter;      // 47
ApiLayoutSetFn ApiSetBackCover;         // 64
ApiLayoutSetFn ApiSetReverseCover;      // 65
ApiLayoutSetFn ApiSetMarginFunction;    // 68 to 71
ApiLayoutSetFn ApiSetChapters;          // 67

// The rows of these handlers, by status id.
inline constexpr StatusSetRow kLayoutSetRows[] = {
    {7, ApiSetPaperSize},       {8, ApiSetOutputSize},      {11, ApiSetScale},          {12, ApiSetCover},
    {13, ApiSetMark},           {14, ApiSetNup},            {15, ApiSetDuplex},         {17, ApiSetWatermarkChoice},
    {18, ApiSetShiftMargin},    {19, ApiSetSort},           {20, ApiSetSwitchedTrial},  {21, ApiSetSwitchedTrial},
    {28, ApiSetRotation},       {47, ApiSetHeaderFooter},   {51, ApiSetSwitchedTrial},  {58, ApiSetManualTray},
    {64, ApiSetBackCover},      {65, ApiSetReverseCover},   {67, ApiSetChapters},       {68, ApiSetMarginFunction},
    {69, ApiSetMarginFunction}, {70, ApiSetMarginFunction}, {71, ApiSetMarginFunction}, {79, ApiSetFolding},
    {264, ApiSetTonerSave},
};
