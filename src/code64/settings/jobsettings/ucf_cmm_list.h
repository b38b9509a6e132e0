// The user colour-matching profile list kept in the settings ini: the
// counters of the language section, one "ColorMatching<i><language>" section
// per profile (name and file), and the two controls of the add-profile page
// through which a profile is loaded and stored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Where the profile list is edited: the selector of the user quality page and
// the name and file edits of the add-profile page.
inline constexpr std::int16_t kCmmSelectorPage = 4010;
inline constexpr std::int16_t kCmmSelectorControl = 2256;
inline constexpr std::int16_t kCmmAddProfilePage = 4011;
inline constexpr std::int16_t kCmmNameControl = 2823;
inline constexpr std::int16_t kCmmFileControl = 2825;
// Selector values of the profiles: 200 + index.
inline constexpr std::int32_t kCmmFirstValue = 200;
// Profile values and their name strings cover 16 profiles.
inline constexpr std::int32_t kCmmProfileLimit = 16;
// A profile's name or file as read from the ini (260 characters and the
// terminator).
inline constexpr std::size_t kCmmFieldChars = 261;

// CmmCount (missing: 0) cut to [0, the capacity], CmmDefault (4) and CmmMax
// (16) as stored.
std::int32_t UcfGetCmmCount(SettingsContext* ctx);
std::int32_t UcfGetCmmDefault(SettingsContext* ctx);
std::int32_t UcfGetCmmMax(SettingsContext* ctx);
// The profiles the list can hold: CmmMax cut to [0, 16].
std::int32_t UcfGetCmmCapacity(SettingsContext* ctx);
// Writes CmmCount as decimal text.
void UcfSetCmmCount(SettingsContext* ctx, std::int32_t count);
// "ColorMatching" + index + the language code, cut to chars.
void UcfFormatCmmSection(SettingsContext* ctx, WCHAR* buffer, std::size_t chars, std::int32_t index);

// The item of the add-profile page's name or file control: the one the
// property sheet bound to it, or with bySymbol (or while unbound) the item of
// its symbol; null without the control.
SettingsItem* UcfCmmControlItem(SettingsContext* ctx, std::int16_t controlId, bool bySymbol);

// Loads profile index into the items of the name and file controls (an index
// at or above CmmCount loads profile 0, a negative one empties them); a
// missing control skips its half. Load uses the item a control is bound to
// (its symbol's item while no property sheet has bound it), Select always the
// item of the control's symbol.
void UcfLoadCmmProfile(SettingsContext* ctx, std::int32_t index);
void UcfSelectCmmProfile(SettingsContext* ctx, std::int32_t index);
// Stores the controls' name and file as profile index (0 to CmmCount - 1).
void UcfSaveCmmProfile(SettingsContext* ctx, std::int32_t index);
// Removes profile index, moving the later ones down; an index outside the
// list changes nothing. The last section keeps its keys.
void UcfDeleteCmmProfile(SettingsContext* ctx, std::int32_t index);

// value - 200 when that is 0 to CmmCount - 1, else -1; the same for an
// item's raw value; the index the selector's item holds (-1 without it).
std::int32_t UcfCmmIndexOfValue(SettingsContext* ctx, std::int64_t value);
std::int32_t UcfCmmIndexOfItem(SettingsContext* ctx, std::uint16_t itemId);
std::int32_t UcfCurrentCmmIndex(SettingsContext* ctx);

// Remembers the colour-matching selection being edited (by kdmAdjustMode and
// kdmAdjustObject) in the work area.
void UcfSaveCmmSelection(SettingsContext* ctx);
