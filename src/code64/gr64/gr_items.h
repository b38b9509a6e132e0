// Values of the settings items the graphics DLL reads into its device record
// (the items themselves are named in item_ids.h).
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"

// kdmFrontFunc bit that turns the EUDC mode on.
inline constexpr std::uint64_t kGrFrontFuncEudc = 0x80;
// kdmNUPPOSTKind value that keeps images from being reduced.
inline constexpr std::uint64_t kGrNupPostKindNoReduce = 9;
