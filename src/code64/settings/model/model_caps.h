// Capability lists of the compiled model, as the device-capabilities entry
// point and the settings API ask for them: paper sizes, paper sources and
// resolutions (codes, names, dimensions), the custom paper limits, the ranges
// of numeric items, whether an item is supported, and lookups in the
// resolution table.
//
// Every list follows one protocol: with a null buffer it returns the number
// of entries; with a buffer it writes at most capacity entries (never more,
// even when the rules changed the list since the count was taken) and
// returns the number written. -1 means failure or an empty list.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_paper.h"

// Feature-module events that ask whether disabled choices are listed too
// (answer: a 32-bit word, 0 before the call).
inline constexpr std::uint32_t kEventListDisabledResolutions = 30;
inline constexpr std::uint32_t kEventListDisabledSources = 33;

// Name widths the device capabilities use (characters per entry).
inline constexpr int kMdlPaperNameChars = 64;
inline constexpr int kMdlSourceNameChars = 24;

// ---- Choice lists ----
// The stored values (DEVMODE codes) of an item's choices: item 8 its
// enabled papers, any other item every choice of its PickOne node.
std::int32_t MdlListChoiceCodes(SettingsContext* ctx, std::uint16_t* buffer, std::int32_t capacity,
                                std::uint16_t itemId);
// The names of the same choices, width characters per entry (cut and
// terminated inside it): a custom-size slot's list name, else the resource
// string of the value id.
std::int32_t MdlListChoiceNames(SettingsContext* ctx, WCHAR* buffer, std::int32_t capacity, std::int32_t width,
                                std::uint16_t itemId);
// {width, length} in 0.1 mm of item 8's enabled papers (custom sizes from
// their slots); two 32-bit values per entry.
std::int32_t MdlListPaperDimensions(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity,
                                    std::uint16_t itemId);
// The paper sources (item 13, whatever itemId says): their codes and names.
std::int32_t MdlListSourceTrayIds(SettingsContext* ctx, std::uint16_t* buffer, std::int32_t capacity,
                                  std::uint16_t itemId);
std::int32_t MdlListSourceTrayNames(SettingsContext* ctx, WCHAR* buffer, std::int32_t capacity, std::int32_t width,
                                    std::uint16_t itemId);
// The stored values of a PickOne item's enabled choices, 32 bits each.
std::int32_t MdlListAllowedCodes32(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity,
                                   std::uint16_t itemId);

// ---- Resolutions ----
enum class MdlResolutionMode : int {
  Pairs = 0,  // {x dpi, y dpi}, two 32-bit values per entry
  Codes = 1,  // one resolution code per entry
};
// The offered resolutions; without a usable resolution item one entry of the
// default resolution (600 dpi; code 3 in Codes mode). Never -1.
std::int32_t MdlListResolutions(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity,
                                MdlResolutionMode mode);
std::int32_t MdlListResolutionCodes(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity);

// The resolution table's row of a code; null for 0 or an unknown code.
const ResolutionRow* MdlFindResolutionByCode(std::uint32_t code);
// The code of the first row with both resolutions; 0 when none or either is 0.
std::uint16_t MdlFindResolutionCode(std::uint32_t xDpi, std::uint32_t yDpi);
// The code of the first row with the x resolution; 0 when none or x is 0.
std::uint16_t MdlFindResolutionByWidth(std::uint32_t xDpi);
// The code of the first row after the code's row with the x resolution; 0
// when none, when the code is unknown or when x is 0.
std::uint16_t MdlFindNextResolutionByWidth(std::uint32_t xDpi, std::uint32_t code);

// ---- Single answers ----
std::int32_t MdlGetLandscapeAngle(SettingsContext* ctx);
// Custom paper limits in 1200-dpi dots; filled (and 1) only when both
// outputs are given.
int MdlGetFreeSizeBounds(SettingsContext* ctx, MdlSize* minimum, MdlSize* maximum);
std::int32_t MdlGetFreeSizeMinWidth(SettingsContext* ctx);
std::int32_t MdlGetFreeSizeMinLength(SettingsContext* ctx);
std::int32_t MdlGetFreeSizeMaxWidth(SettingsContext* ctx);
std::int32_t MdlGetFreeSizeMaxLength(SettingsContext* ctx);
// Custom paper limits in 0.1 mm, inside the custom-size range of items 916
// and 917 taken in 0.1 mm whatever the display unit. Limit16: which 4 the
// minimum, else the maximum; out (optional) gets {width, length}; returns
// length x 65536 + width. Limit32: maximum 0 the minimum; returns 1.
std::uint32_t MdlGetFreeSizeLimit16(SettingsContext* ctx, std::int16_t* out, std::int32_t which);
int MdlGetFreeSizeLimit32(SettingsContext* ctx, std::int32_t* out, std::int32_t maximum);
// Item 12's numeric maximum, else the driver's default (999).
std::int32_t MdlGetMaxCopies(SettingsContext* ctx);
// {item 89, item 90} minimums and maximums; 1, or 0 when both outputs are
// missing or either item lacks a numeric node.
int MdlGetScaleRange(SettingsContext* ctx, std::int16_t* minimums, std::int16_t* maximums);
// Ranges of the item pairs (98, 99), (96, 97) and (691, 692): an item whose
// outputs are asked for must have a numeric node (else 0); all four outputs
// missing gives 0.
int MdlGetMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                      std::int32_t* maxB);
int MdlGetShiftMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                           std::int32_t* maxB);
int MdlGetCreepMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                           std::int32_t* maxB);
int MdlIsDuplexInstalled(SettingsContext* ctx);
// 1 when the item has a node not declared TypeUnknown.
int MdlIsItemSupported(SettingsContext* ctx, std::uint32_t unused, std::uint16_t itemId);
