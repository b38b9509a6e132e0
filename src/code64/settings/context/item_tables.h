// The static settings item table (generated data) and its getter.
#pragma once
#include "code64/settings/context/item_types.h"

inline constexpr int kItemDefCount = 1994;

// The template's item definitions, sorted by id.
const ItemDefTable* CtxGetItemDefs();

namespace settings_data {
extern const SettingsItemDef kItemDefs[kItemDefCount];
}  // namespace settings_data
