// The choice lists of a setting (the model's PickOne choices in the model's
// order) and the per-object colour settings.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Flags of the list calls: count only the choices the rules neither disable
// nor hide.
inline constexpr std::uint32_t kApiListOffered = 1;

// The value codes of the counted choices into out (may be null); their
// count, or -1 when the setting has no PickOne node with choices, a choice
// has no named value-name row, or no choice counts.
int ApiListChoiceCodes(SettingsContext* ctx, std::uint16_t* out, std::uint16_t setting, std::uint32_t flags);
// The same conditions; each counted choice's decorated display text goes
// into the next slot of width characters of out (may be null).
int ApiListChoiceNames(SettingsContext* ctx, WCHAR* out, int width, std::uint16_t setting, std::uint32_t flags);
// The value id of the setting's choice whose named value-name row has code;
// 0 when none or a choice has no value-name row. A setting that is not a
// PickOne gives 0xFFFF0000 when its kind word has bit 15, else 0; a setting
// without an effective node 0.
std::uint32_t ApiValueIdOfCode(SettingsContext* ctx, std::uint16_t setting, std::uint16_t code);

// The objects of the per-object colour settings.
enum class ApiColourObject : int { Text = 0, Line = 1, Image = 2 };
// The per-object setting of the first colour-table row of setting; the
// setting itself when no row has it or object is another number.
std::uint16_t ApiObjectItem(SettingsContext* ctx, std::uint16_t setting, int object);
// With setting 128 (adjust mode) at 1, the setting of the object that 129
// (adjust object) names; else the setting itself.
std::uint16_t ApiAdjustedItem(SettingsContext* ctx, std::uint16_t setting);
