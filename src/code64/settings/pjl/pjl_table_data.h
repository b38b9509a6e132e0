// The generated option rows, choice lists and item names.
#pragma once
#include "code64/settings/pjl/pjl_tables.h"

namespace pjl_data {
inline constexpr int kOptionCount = 48;
inline constexpr int kChoiceListCount = 22;
inline constexpr int kItemNameCount = 107;
extern const PjlOptionRow kOptionRows[kOptionCount];
extern const PjlChoiceTable* const kChoiceLists[kChoiceListCount];
extern const PjlItemName kItemNames[kItemNameCount];
}  // namespace pjl_data
