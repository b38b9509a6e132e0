// The display text of a settings item's value, as the summary and the
// tooltips show it: list values by their strings, on/off, numbers with their
// unit, texts, and the stamp kind and stamp id.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/value_strings.h"

// The string id of a list value: its table row's, else the value id itself.
std::uint16_t UiValueStringId(std::uint16_t valueId);

// The text of the item of a symbol by the kind of its model node, into
// buffer (capacity in characters; always terminated, never longer). 1 when
// there is an item; 0, with an empty text, otherwise.
int UiFormatItemValue(SettingsContext* ctx, std::uint16_t symbol, WCHAR* buffer, std::size_t capacity);
