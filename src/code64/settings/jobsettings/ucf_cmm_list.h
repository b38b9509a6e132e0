// The counters of the user colour-matching profile list kept in the
// language section of the settings ini, and the profile the selector names.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Where the profile list is edited: the selector of the user quality page and
// the file edit of the add-profile page.
inline constexpr std::int16_t kCmmSelectorPage = 4010;
inline constexpr std::int16_t kCmmSelectorControl = 2256;
inline constexpr std::int16_t kCmmAddProfilePage = 4011;
inline constexpr std::int16_t kCmmFileControl = 2825;
// Selector values of the profiles: 200 + index.
inline constexpr std::int32_t kCmmFirstValue = 200;

// CmmCount (missing: 0), CmmDefault (4) and CmmMax (16).
std::int32_t UcfGetCmmCount(SettingsContext* ctx);
std::int32_t UcfGetCmmDefault(SettingsContext* ctx);
std::int32_t UcfGetCmmMax(SettingsContext* ctx);
// value - 200 when that is 0 to CmmCount - 1, else -1.
std::int32_t UcfCmmIndexOfValue(SettingsContext* ctx, std::int64_t value);
// The index the selector's item holds; -1 without the selector.
std::int32_t UcfCurrentCmmIndex(SettingsContext* ctx);
