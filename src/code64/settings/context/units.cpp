// Unit conversions, custom-size ranges and small derived values.
#include "code64/settings/context/units.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"

namespace {

// Dots of display value i, in 64 bits so that the search for the first
// covering display value always ends.
std::uint64_t ForwardDots(int kind, std::uint64_t i) { return kind == 1 ? i * 1200 / 254 : i * 12; }

// The context's driver constant (the template's when it has none).
std::uint32_t ConstSlot(const SettingsContext* ctx, int slot) {
  return static_cast<std::uint32_t>(CtxGetConstNumber(ctx, slot));
}

// Display value of a non-negative 1200-dpi length and back.
std::int32_t ToDisplay(int kind, std::int32_t dots) {
  return dots < 0 ? 0 : static_cast<std::int32_t>(UnitDotsToDisplay(kind, static_cast<std::uint32_t>(dots), 1200));
}
std::int32_t ToDots(int kind, std::int32_t value) {
  return value < 0 ? 0 : static_cast<std::int32_t>(UnitDisplayToDots(kind, static_cast<std::uint32_t>(value), 1200));
}

// The display range inside a dots range: a bound whose way back leaves the
// dots range moves one display step inwards.
void RoundedDisplayRange(int kind, std::int32_t lo, std::int32_t hi, std::int32_t* minimum, std::int32_t* maximum) {
  std::int32_t dmin = ToDisplay(kind, lo);
  if (ToDots(kind, dmin) < lo) ++dmin;
  std::int32_t dmax = ToDisplay(kind, hi);
  if (ToDots(kind, dmax) > hi) --dmax;
  if (minimum != nullptr) *minimum = dmin;
  if (maximum != nullptr) *maximum = dmax;
}

}  // namespace

std::uint32_t UnitScale(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (b == 0 || c == 0) return 0;
  // c x (a / b) + c x (a mod b) / b is a x c / b exactly; 64 bits hold it.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) * c / b);
}

std::int32_t UnitMulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * b / c);
}

std::uint32_t UnitInch100ToMm10(std::uint32_t x) {
  // In 64 bits: the result of a large x does not fit 32 bits, and the search
  // must end all the same.
  std::uint64_t y = static_cast<std::uint64_t>(x) * 254 / 100;
  while (y * 100 / 254 < x) ++y;
  return y > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(y);
}

std::uint32_t UnitMm10ToInch100(std::uint32_t x) { return UnitScale(x, 254, 100); }

std::uint32_t UnitDisplayToDots(int kind, std::uint32_t value, std::uint32_t resolution) {
  std::uint64_t n;
  if (kind == 1) {
    n = static_cast<std::uint64_t>(value) * 1200 / 254;
  } else if (kind == 2) {
    n = static_cast<std::uint64_t>(value) * 12;
  } else {
    return 0;
  }
  // Largest even count whose way back does not pass the value.
  auto back = [kind](std::uint64_t d) { return kind == 1 ? d * 254 / 1200 : d / 12; };
  while (n != 0 && ((n & 1) != 0 || value < back(n))) --n;
  // n x resolution / 1200 split so that 64 bits always hold it.
  return static_cast<std::uint32_t>(n / 1200 * resolution + n % 1200 * resolution / 1200);
}

std::uint32_t UnitDotsToDisplay(int kind, std::uint32_t dots, std::uint32_t resolution) {
  std::uint32_t c = UnitScale(dots, resolution, 1200);
  std::uint64_t i;
  if (kind == 1) {
    i = static_cast<std::uint64_t>(c) * 254 / 1200;
  } else if (kind == 2) {
    i = c / 12;
  } else {
    return 0;
  }
  while (ForwardDots(kind, i) < c) ++i;
  return static_cast<std::uint32_t>(i);
}

int CtxIsDspUnitMm(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmDspUnit) == 0 ? 1 : 0; }

int CtxGetDisplayUnitKind(SettingsContext* ctx) {
  return static_cast<int>(CtxIsDspUnitMm(ctx) ? DisplayUnit::Mm10 : DisplayUnit::Inch100);
}

std::int32_t CtxItemToDisplayUnits(SettingsContext* ctx, std::uint16_t itemId, std::int32_t value) {
  if (itemId != 0) value = static_cast<std::int32_t>(CtxGetItemValueId(ctx, itemId));
  return ToDisplay(CtxGetDisplayUnitKind(ctx), value);
}

std::int32_t CtxDisplayUnitsToItem(SettingsContext* ctx, std::uint16_t itemId, std::int32_t value) {
  if (value < 0) return 0;
  const std::int32_t d = ToDots(CtxGetDisplayUnitKind(ctx), value);
  if (itemId != 0) CtxSetItemValueId(ctx, itemId, static_cast<std::uint32_t>(d));
  return d;
}

int CtxGetFreeSizeRange(SettingsContext* ctx, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum) {
  return UnitGetFreeSizeRange(ctx, itemId, CtxGetDisplayUnitKind(ctx), minimum, maximum);
}

int UnitGetFreeSizeRange(SettingsContext* ctx, std::uint16_t itemId, int kind, std::int32_t* minimum,
                         std::int32_t* maximum) {
  int minSlot;
  int maxSlot;
  if (itemId == item::wdmFreeSizeWidth) {
    minSlot = DrvConstCustomWidthMin;
    maxSlot = DrvConstCustomWidthMax;
  } else if (itemId == item::wdmFreeSizeLength) {
    minSlot = DrvConstCustomLengthMin;
    maxSlot = DrvConstCustomLengthMax;
  } else {
    return 0;
  }
  RoundedDisplayRange(kind, static_cast<std::int32_t>(ConstSlot(ctx, minSlot)),
                      static_cast<std::int32_t>(ConstSlot(ctx, maxSlot)), minimum, maximum);
  return 1;
}

void CtxGetControlRange(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                        std::int32_t* maximum) {
  const SettingsSeams& seams = CtxSeams();
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  if (seams.ucfGetControlSizeLimits != nullptr && seams.ucfGetControlSizeLimits(ctx, control, &lo, &hi)) {
    if (minimum != nullptr) *minimum = CtxItemToDisplayUnits(ctx, 0, lo);
    if (maximum != nullptr) *maximum = CtxItemToDisplayUnits(ctx, 0, hi);
    return;
  }
  if (seams.mdlGetControlNodeRange != nullptr && seams.mdlGetControlNodeRange(ctx, control, &lo, &hi)) {
    RoundedDisplayRange(CtxGetDisplayUnitKind(ctx), lo, hi, minimum, maximum);
  }
}

int DmNupTypeToKind(std::int32_t nupType, std::int32_t* count) {
  struct NupRow {
    std::int32_t first;
    std::int32_t last;
    int kind;
  };
  static constexpr NupRow kRows[] = {
      {1, 3, 1},   {33, 34, 2},  {37, 38, 2},   {65, 66, 3},      {69, 70, 3},  {97, 98, 4},
      {101, 102, 4}, {129, 130, 11}, {161, 164, 10}, {32769, 32771, 9},
  };
  if (count != nullptr) *count = nupType == 3 ? 2 : 1;
  for (const NupRow& r : kRows) {
    if (nupType >= r.first && nupType <= r.last) return r.kind;
  }
  return 0;
}

std::uint32_t CtxGetCustomFuncItem(SettingsContext* ctx, std::uint16_t itemId) {
  if (itemId < item::wdmCustomFunc0 || itemId > item::wdmCustomFunc31) return 0;
  return static_cast<std::uint32_t>(CtxGetItemValue(ctx, itemId));
}
