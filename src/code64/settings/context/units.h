// Lengths: 1200-dpi dots inside the settings block, tenths of a millimetre or
// hundredths of an inch on screen, the job's resolution in the job. The
// conversions round so that a value converted there and back never leaves
// the range it came from.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Display unit kinds.
enum class DisplayUnit : int { Mm10 = 1, Inch100 = 2 };

// a x c / b without intermediate overflow; 0 when b or c is 0.
std::uint32_t UnitScale(std::uint32_t a, std::uint32_t b, std::uint32_t c);
// a x b / c in signed arithmetic; -1 when c is 0.
std::int32_t UnitMulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
// Hundredths of an inch to tenths of a millimetre (rounded up until the way
// back is not below x), and back (truncated).
std::uint32_t UnitInch100ToMm10(std::uint32_t x);
std::uint32_t UnitMm10ToInch100(std::uint32_t x);
// Display units of a kind to dots at a resolution: the largest even 1200-dpi
// count whose way back does not exceed the value, scaled. 0 for another kind.
std::uint32_t UnitDisplayToDots(int kind, std::uint32_t value, std::uint32_t resolution);
// Dots at a resolution to the first display value whose dots cover them.
std::uint32_t UnitDotsToDisplay(int kind, std::uint32_t dots, std::uint32_t resolution);

// 1 when kdmDspUnit (171) selects millimetres (value 0).
int CtxIsDspUnitMm(SettingsContext* ctx);
// The unit kind in use (DisplayUnit as int).
int CtxGetDisplayUnitKind(SettingsContext* ctx);
// With an item id the item's value replaces value; negative values give 0.
std::int32_t CtxItemToDisplayUnits(SettingsContext* ctx, std::uint16_t itemId, std::int32_t value);
// Display value to dots; with an item id the item takes the dots too.
std::int32_t CtxDisplayUnitsToItem(SettingsContext* ctx, std::uint16_t itemId, std::int32_t value);
// Custom paper width (916) or length (917) range in display units, from the
// driver-constant slots 59-62; 1, or 0 for any other item.
int CtxGetFreeSizeRange(SettingsContext* ctx, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum);
// The same range in the given unit kind (DisplayUnit as int).
int UnitGetFreeSizeRange(SettingsContext* ctx, std::uint16_t itemId, int kind, std::int32_t* minimum,
                         std::int32_t* maximum);

// A numeric control's range in display units: the custom-size limits of the
// feature modules, else its model node's range rounded inwards as above;
// nothing is written without either.
void CtxGetControlRange(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                        std::int32_t* maximum);

// The N-up kind of a kdmNUPType value (0 for an unknown type); count gets 2
// for type 3, else 1.
int DmNupTypeToKind(std::int32_t nupType, std::int32_t* count);
// wdmCustomFunc0 to wdmCustomFunc31 (1462-1493); 0 for any other id.
std::uint32_t CtxGetCustomFuncItem(SettingsContext* ctx, std::uint16_t itemId);
