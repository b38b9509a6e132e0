// The custom sizes' limits and the conversion of the custom paper size when
// the display unit changes between millimetres and inches.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/settings/model/model_seams.h"
#include "code64/ui64/pages/free_sizes.h"
#include "code64/ui64/pages/list_entries.h"

namespace {

constexpr std::int16_t kPageFreeSize = 1017, kPageFreeSizeInput = 1041;

// The largest tenth-millimetre count whose 1200-dpi dots fit a signed 32-bit
// item (2^31 - 1 dots are 454,550,705.3 tenths): larger counts are held
// there so no conversion overflows.
constexpr std::uint32_t kMaxMm10 =
    static_cast<std::uint32_t>(std::uint64_t{std::numeric_limits<std::int32_t>::max()} * 254 / 1200);

std::int32_t Value(SettingsContext* ctx, std::uint16_t item) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item));
}
// A stored size as an unsigned count: negative gives 0.
std::uint32_t NonNegative(std::int32_t v) { return v < 0 ? 0 : static_cast<std::uint32_t>(v); }

// The display limits of dialog 1041's length or width edit; false (the
// outputs untouched) when the dialog has no such edit or the edit has
// neither a limit-table row nor a model range: the size is then not clamped.
bool InputEditLimits(SettingsContext* ctx, int lengthFlag, std::int32_t* minimum, std::int32_t* maximum) {
  PageDescriptor* page = CtxFindPage(ctx, kPageFreeSizeInput);
  const ControlEntry* edit = UcfFindSizeControl(ctx, page, lengthFlag);
  if (edit == nullptr) return false;
  constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();
  std::int32_t lo = kUnset, hi = kUnset;
  FreeSizeDisplayLimits(ctx, page, edit, &lo, &hi);
  if (lo == kUnset || hi == kUnset) return false;
  *minimum = lo;
  *maximum = hi;
  return true;
}

// Dots to hundredths of an inch by way of tenths of a millimetre, clamped to
// the input dialog's edit.
void ToInches(SettingsContext* ctx, std::uint16_t dotsItem, std::uint16_t inchItem, int lengthFlag) {
  const std::int32_t dots = Value(ctx, dotsItem);
  std::int32_t inch;
  if (FreeSizeIsRangeDefault(ctx, dots, lengthFlag) != 0) {
    inch = CtxItemToDisplayUnits(ctx, 0, dots);
  } else {
    const std::uint32_t mm10 = UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10), NonNegative(dots), 1200);
    inch = static_cast<std::int32_t>(UnitMm10ToInch100(mm10));
    std::int32_t lo = 0, hi = 0;
    if (InputEditLimits(ctx, lengthFlag, &lo, &hi)) inch = std::clamp(inch, std::min(lo, hi), hi);
  }
  CtxSetItemValue(ctx, inchItem, static_cast<std::uint32_t>(inch));
}

// Hundredths of an inch back to dots by way of tenths of a millimetre, the
// limits converted the same way; a size at its range default stays exact.
void ToDots(SettingsContext* ctx, std::uint16_t inchItem, std::uint16_t dotsItem, int lengthFlag) {
  if (FreeSizeIsRangeDefault(ctx, Value(ctx, dotsItem), lengthFlag) != 0) return;
  auto dotsOf = [ctx](std::uint32_t mm10) {
    return CtxDisplayUnitsToItem(ctx, 0, static_cast<std::int32_t>(std::min(mm10, kMaxMm10)));
  };
  std::int32_t dots = dotsOf(UnitInch100ToMm10(NonNegative(Value(ctx, inchItem))));
  std::int32_t lo = 0, hi = 0;
  if (InputEditLimits(ctx, lengthFlag, &lo, &hi)) {
    const std::int32_t dlo = dotsOf(NonNegative(lo)), dhi = dotsOf(NonNegative(hi));
    dots = std::clamp(dots, std::min(dlo, dhi), dhi);
  }
  CtxSetItemValue(ctx, dotsItem, static_cast<std::uint32_t>(dots));
}

}  // namespace

int FreeSizeTableLimits(SettingsContext* ctx, PageDescriptor* page, const ControlEntry* control,
                        std::int32_t* maximum, std::int32_t* minimum) {
  if (page == nullptr || control == nullptr) return 0;
  if (page->pageId != static_cast<std::uint16_t>(kPageFreeSize) &&
      page->pageId != static_cast<std::uint16_t>(kPageFreeSizeInput)) {
    return 0;
  }
  if (CtxFindControlById(ctx, page, static_cast<std::int16_t>(control->controlId)) == nullptr) return 0;
  return UcfGetControlSizeLimits(ctx, control, minimum, maximum);
}

void FreeSizeDisplayLimits(SettingsContext* ctx, PageDescriptor* page, const ControlEntry* control,
                           std::int32_t* minimum, std::int32_t* maximum) {
  if (page == nullptr || control == nullptr) return;
  CtxGetControlRange(ctx, control, minimum, maximum);
}

int FreeSizeIsRangeDefault(SettingsContext* ctx, std::int32_t value, int lengthFlag) {
  const ControlEntry* edit = UcfFindSizeControl(ctx, CtxFindPage(ctx, kPageFreeSizeInput), lengthFlag);
  std::int32_t defaultValue = 0;
  return edit != nullptr && MdlGetControlNodeDefault(ctx, edit, &defaultValue) != 0 && defaultValue == value ? 1 : 0;
}

void FreeSizeOnUnitChange(SettingsContext* ctx) {
  const std::uint32_t unit = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmDspUnit));
  if ((CtxGetItemValue(ctx, item::wdmDspUnit) & 0xFF) == (unit & 0xFF)) return;
  CtxSetItemValue(ctx, item::wdmDspUnit, unit);
  if (CtxGetItemValue(ctx, item::wdmInputFreeSizeType) != 1) return;
  if (PrsIsCustomPaperInch(ctx) != 0) {
    ToInches(ctx, item::kdmPaperFreeSizeLength, item::kdmPaperINCHLength, 1);
    ToInches(ctx, item::kdmPaperFreeSizeWidth, item::kdmPaperINCHWidth, 0);
  } else if (PrsIsCustomPaperMm(ctx) != 0) {
    ToDots(ctx, item::kdmPaperINCHLength, item::kdmPaperFreeSizeLength, 1);
    ToDots(ctx, item::kdmPaperINCHWidth, item::kdmPaperFreeSizeWidth, 0);
  }
}
