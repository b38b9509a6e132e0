// The list helpers of the capability queries: the values a setting may take
// now (from the PJL layer's allowed values), their names, model code and name
// lists widened to 32-bit values and ANSI slots, names by string id, and the
// table from model value ids to the string ids of their names.
//
// Every helper follows the two-call pattern: out null answers the count;
// with out at most room elements are written (kCapsRoomUnknown: the current
// count) and the number written is answered; -1 is a failure. Scratch arrays
// are sized by their own counts and always freed.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// A model code list (16-bit codes, at most capacity written) and name list
// (width UTF-16 characters per name), as the model readers offer them.
using CapsCodeList = std::int32_t (*)(SettingsContext* ctx, std::uint16_t* out, std::int32_t capacity,
                                      std::uint16_t setting);
using CapsNameList = std::int32_t (*)(SettingsContext* ctx, WCHAR* out, std::int32_t capacity, std::int32_t width,
                                      std::uint16_t setting);

// Name slot widths in bytes.
inline constexpr int kCapsName24 = 24;
inline constexpr int kCapsName64 = 64;
inline constexpr int kCapsName260 = 260;

// The resource string of a value without a name in the model's code list.
inline constexpr std::uint32_t kCapsUnnamedValueString = 204;

// The string id of a value id in the value-to-string table
// (TblGetValueStringPairs), 0 when the table has none.
std::uint16_t CapFindValueString(std::uint16_t valueId);

// The allowed values of setting, 32 bits each. Setting 53 (the output tray)
// gets a leading 0, followed by its non-zero allowed values only when there
// are two or more of them.
std::int32_t ListAllowedValues(SettingsContext* ctx, std::uint32_t capabilityId, std::uint32_t* out,
                               std::uint16_t setting, std::int32_t room);
// The names of the allowed values in slots of width bytes: the name at the
// position of the first equal code of the model lists, else resource string
// 204. -1 where ListAllowedValues answers 0.
std::int32_t ListAllowedValueNames(SettingsContext* ctx, std::uint32_t capabilityId, char* out, std::uint16_t setting,
                                   int width, CapsCodeList codes, CapsNameList names, std::int32_t room);
// A model code list widened to 32 bits.
std::int32_t ListModelCodes32(SettingsContext* ctx, std::uint32_t capabilityId, std::uint32_t* out,
                              std::uint16_t setting, CapsCodeList codes, std::int32_t room);
// A model name list converted to ANSI slots of width bytes (width UTF-16
// characters asked of the list).
std::int32_t ListModelNamesAnsi(SettingsContext* ctx, std::uint32_t capabilityId, char* out, int width,
                                std::uint16_t setting, CapsNameList names, std::int32_t room);
// The names of the setting's allowed model codes through its value map: mode
// 1 reads the value id as a string id, mode 0 maps it through
// the value-to-string table. A code without a matching entry leaves its slot alone.
std::int32_t ListChoiceNamesByStringId(SettingsContext* ctx, std::uint32_t capabilityId, char* out,
                                       std::uint16_t setting, int width, int mode, std::int32_t room);
