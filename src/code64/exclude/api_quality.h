// The quality copy of a settings API handle: a whole settings block parked
// by the application and the items brought back from it.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// An item's value in a copy of the settings block (kSettingsBlockSize
// bytes), read as a live item is: the item's part at its fixed block
// offset, the value kind deciding the read (numbers and bits as values,
// texts and buffers as the address of the field in the copy). 0 and *found
// false for an item of part 0 or a field that does not lie whole inside the
// copy.
std::uint64_t ApiReadQualityCopyValue(const SettingsItem* item, const BYTE* copy, bool* found);
// Writes every quality-set item of the context's item table from the copy,
// then 177, 178 and 176 in this order.
void ApiRestoreQualityItems(SettingsContext* ctx, const BYTE* copy);
