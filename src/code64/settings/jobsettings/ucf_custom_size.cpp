// Module 3: custom paper size.
#include "code64/settings/jobsettings/ucf_custom_size.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/model/model_readers.h"

namespace {

enum : std::uint16_t {
  kItemFreeSizeSlotFirst = item::wdmFreeSize1Width,
};
constexpr std::int16_t kFreeSizePage = 1017;
constexpr std::int16_t kFreeSizeInputPage = 1041;
constexpr int kUserFreeSizeSlots = 10;

// The controls of the input page and the stored-size page, by what they edit.
struct ControlRun {
  std::uint16_t first;
  std::uint16_t last;
};
constexpr ControlRun kLengthEdits{2682, 2684};
constexpr ControlRun kLengthSpins{2685, 2687};
constexpr ControlRun kWidthEdits{2689, 2691};
constexpr ControlRun kWidthSpins{2692, 2694};
constexpr std::uint16_t kStoredLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401};
constexpr std::uint16_t kStoredWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399};
constexpr std::uint16_t kHundredthsEdits[] = {2220, 2224, 2392, 2394, 2398, 2400};
// Controls whose change applies a paper change (event 47).
constexpr std::uint16_t kPaperSizeChoice = 2017;
constexpr std::uint16_t kPrintSizeChoices[] = {2023, 2053};
constexpr std::uint16_t kSizeChoices[] = {kPaperSizeChoice, kPrintSizeChoices[0], kPrintSizeChoices[1]};

bool In(ControlRun run, std::uint16_t id) { return id >= run.first && id <= run.last; }
template <std::size_t N>
bool In(const std::uint16_t (&ids)[N], std::uint16_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

std::uint16_t IdOf(const ControlEntry* control) { return control != nullptr ? control->controlId : 0; }

// The inch item an edit or spin control edits, 0 for any other control.
std::uint16_t InchItemOf(std::uint16_t id, ControlRun lengths, ControlRun widths) {
  if (In(lengths, id)) return item::kdmPaperINCHLength;
  if (In(widths, id)) return item::kdmPaperINCHWidth;
  return 0;
}

// The default limit table and the model sets: empty in this build.
constexpr FreeSizeLimitRow kDefaultLimits[] = {{0, 0, 0, {}, {}}};
constexpr FreeSizeLimitSet kLimitSets[] = {{0, nullptr}};
// The running system is of the NT family.
constexpr std::uint16_t kOsKindNt = 2;
constexpr std::uint16_t kOsKindBoth = 3;

// The first edit of a run present on the page with state bits 0 and 1 clear.
ControlEntry* ActiveEdit(SettingsContext* ctx, PageDescriptor* page, ControlRun run) {
  for (std::uint16_t id = run.first; id <= run.last; ++id) {
    ControlEntry* c = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
    if (c != nullptr && (c->state & 3) == 0) return c;
  }
  return nullptr;
}

// The size in display units, held inside the control's range where the dots
// lie inside the model node's range.
std::int32_t ClampToControl(SettingsContext* ctx, const ControlEntry* control, std::uint16_t dotsItem) {
  const auto dots = static_cast<std::int32_t>(CtxGetItemValue(ctx, dotsItem));
  std::int32_t value = CtxItemToDisplayUnits(ctx, dotsItem, 0);
  const auto nodeRange = CtxSeams().mdlGetControlNodeRange;
  std::int32_t nodeLo = 0, nodeHi = 0;
  if (nodeRange == nullptr || !nodeRange(ctx, control, &nodeLo, &nodeHi)) return value;
  std::int32_t lo = value, hi = value;
  CtxGetControlRange(ctx, control, &lo, &hi);
  if (nodeHi >= dots && value > hi) value = hi;
  if (dots >= nodeLo && value < lo) value = lo;
  return value;
}

void SetIfDiffers(SettingsContext* ctx, std::uint16_t itemId, std::int32_t value) {
  if (static_cast<std::int32_t>(CtxGetItemValue(ctx, itemId)) != value) {
    CtxSetItemValue(ctx, itemId, static_cast<std::uint32_t>(value));
  }
}

// Copies the work area's user custom sizes into their four slot items each.
void CopySlotsToItems(SettingsContext* ctx) {
  for (int i = 0; i < kUserFreeSizeSlots; ++i) {
    const FreeSizeSlot& slot = ctx->work->freeSizeSlots[i];
    const auto first = static_cast<std::uint16_t>(kItemFreeSizeSlotFirst + 4 * i);
    CtxSetItemValue(ctx, first, static_cast<std::uint32_t>(slot.width));
    CtxSetItemValue(ctx, first + 1, static_cast<std::uint32_t>(slot.length));
    CtxSetItemValue(ctx, first + 2, static_cast<std::uint16_t>(slot.tray));
    CtxSetItemValue(ctx, first + 3, static_cast<std::uint16_t>(slot.orientation));
  }
}

void OnCommitted(SettingsContext* ctx, const UcfControlCommittedEvent& e) {
  if (e.page != nullptr && e.page->pageId == static_cast<std::uint16_t>(kFreeSizePage) && ctx->work != nullptr &&
      ctx->work->subDialogAccepted != 0) {
    CopySlotsToItems(ctx);
  }
  if (e.node == nullptr) return;
  const std::int16_t symbol = MdlNodeSymbol(static_cast<const ItemNode*>(e.node));
  // Every value change commits: the node's first control is searched for on
  // every page only when a size choice shows the node at all.
  static const CtxControlSet sizeChoices = CtxPlaceControls(kSizeChoices);
  if (!CtxControlWithIdShowsSymbol(ctx, sizeChoices, symbol)) return;
  const std::uint16_t id = IdOf(CtxFindControlBySymbol(ctx, nullptr, symbol));
  if (id == kPaperSizeChoice) CtxApplyPaperChange(ctx, static_cast<int>(PaperChange::LoadSourceSlot));
  if (In(kPrintSizeChoices, id)) CtxApplyPaperChange(ctx, static_cast<int>(PaperChange::LoadOutputSlot));
}

// The smallest grid value not below the minimum and the largest not above
// the maximum: snapping never widens the limits. A display value whose dots
// the field cannot hold counts as above every limit, so no walk runs past the
// end of the range (limits as wide as the field holds end at its last grid
// value); a minimum above the last grid value stays as it is.
void SnapInward(SettingsContext* ctx, std::int32_t* minimum, std::int32_t* maximum) {
  constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  auto dots = [ctx](std::int32_t d) -> std::int64_t {
    const std::int32_t v = CtxDisplayUnitsToItem(ctx, 0, d);
    return v < 0 ? kBeyond : v;
  };
  std::int32_t d = CtxItemToDisplayUnits(ctx, 0, *minimum);
  while (d > 0 && dots(d - 1) >= *minimum) --d;
  while (dots(d) < *minimum) ++d;
  if (dots(d) != kBeyond) *minimum = static_cast<std::int32_t>(dots(d));
  d = CtxItemToDisplayUnits(ctx, 0, *maximum);
  while (d < std::numeric_limits<std::int32_t>::max() && dots(d + 1) <= *maximum) ++d;
  while (d > 0 && dots(d) > *maximum) --d;
  *maximum = static_cast<std::int32_t>(dots(d) == kBeyond ? 0 : dots(d));
}

}  // namespace

bool UcfIsInchMode(SettingsContext* ctx) {
  return CtxGetDisplayUnitKind(ctx) == static_cast<int>(DisplayUnit::Inch100) &&
         CtxGetItemValue(ctx, item::dmPaperSize) == static_cast<std::uint64_t>(kPaperCustom) &&
         CtxGetItemValue(ctx, item::wdmInputFreeSizeType) == 1;
}

void UcfClampInchSize(SettingsContext* ctx) {
  if (!UcfIsInchMode(ctx)) return;
  PageDescriptor* page = CtxFindPage(ctx, kFreeSizeInputPage);
  if (page == nullptr) return;
  ControlEntry* length = ActiveEdit(ctx, page, kLengthEdits);
  ControlEntry* width = ActiveEdit(ctx, page, kWidthEdits);
  if (length == nullptr || width == nullptr) return;
  const std::int32_t l = ClampToControl(ctx, length, item::kdmPaperFreeSizeLength);
  const std::int32_t w = ClampToControl(ctx, width, item::kdmPaperFreeSizeWidth);
  SetIfDiffers(ctx, item::kdmPaperINCHLength, l);
  SetIfDiffers(ctx, item::kdmPaperINCHWidth, w);
}

ControlEntry* UcfFindSizeControl(SettingsContext* ctx, PageDescriptor* page, int lengthFlag) {
  if (page == nullptr) return nullptr;
  const ControlRun run = lengthFlag ? kLengthEdits : kWidthEdits;
  for (std::uint16_t id = run.first; id <= run.last; ++id) {
    if (ControlEntry* c = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id))) return c;
  }
  return nullptr;
}

// The tray and orientation come from the page that holds the control: the
// stored-size page's own items, or on the input page the paper's or the
// print paper's by wdmInputFreeSizeType.
int UcfGetControlSizeLimits(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                            std::int32_t* maximum) {
  const std::uint16_t id = IdOf(control);
  int lengthFlag;
  if (In(kStoredLengthControls, id) || In(kLengthEdits, id) || In(kLengthSpins, id)) {
    lengthFlag = 1;
  } else if (In(kStoredWidthControls, id) || In(kWidthEdits, id) || In(kWidthSpins, id)) {
    lengthFlag = 0;
  } else {
    return 0;
  }
  std::uint16_t trayItem;
  std::uint16_t orientItem;
  if (In(kStoredLengthControls, id) || In(kStoredWidthControls, id)) {
    if (CtxFindControlById(ctx, CtxFindPage(ctx, kFreeSizePage), static_cast<std::int16_t>(id)) == nullptr) return 0;
    trayItem = item::wdmFreeSizeTray;
    orientItem = item::wdmFreeSizeOrient;
  } else {
    if (CtxFindControlById(ctx, CtxFindPage(ctx, kFreeSizeInputPage), static_cast<std::int16_t>(id)) == nullptr) {
      return 0;
    }
    const bool paper = CtxGetItemValue(ctx, item::wdmInputFreeSizeType) == 1;
    trayItem = paper ? item::kdmPaperFreeSizeTray : item::kdmPrintFreeSizeTray;
    orientItem = paper ? item::kdmPaperFreeSizeOrient : item::kdmPrintFreeSizeOrient;
  }
  return UcfGetFreeSizeLimits(ctx, static_cast<std::int32_t>(CtxGetItemValue(ctx, trayItem)),
                              static_cast<std::int32_t>(CtxGetItemValue(ctx, orientItem)), minimum, maximum,
                              lengthFlag);
}

const FreeSizeLimitRow* UcfSelectLimitTable(SettingsContext*) {
  // No model has a set in this build.
  return kLimitSets[0].rows;
}

const FreeSizeLimitRow* UcfLimitTableOrDefault(SettingsContext* ctx) {
  const FreeSizeLimitRow* rows = UcfSelectLimitTable(ctx);
  return rows != nullptr ? rows : kDefaultLimits;
}

int UcfGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                         std::int32_t* maximum, int lengthFlag) {
  return UcfLimitsFromTable(ctx, UcfSelectLimitTable(ctx), tray, orientation, minimum, maximum, lengthFlag);
}

// Feature bit 15 (trays whose installed option switches to the next row) is
// off in this build, so the first matching row serves.
int UcfLimitsFromTable(SettingsContext* ctx, const FreeSizeLimitRow* rows, std::int32_t tray,
                       std::int32_t orientation, std::int32_t* minimum, std::int32_t* maximum, int lengthFlag) {
  if (rows == nullptr) rows = kDefaultLimits;
  for (const FreeSizeLimitRow* r = rows; r->tray != 0; ++r) {
    if (r->tray != tray || r->orientation != orientation) continue;
    if (r->osKind != kOsKindBoth && r->osKind != kOsKindNt) continue;
    const std::int32_t* four = CtxIsDspUnitMm(ctx) ? r->mm : r->inch;
    std::int32_t lo = lengthFlag ? four[0] : four[2];
    std::int32_t hi = lengthFlag ? four[1] : four[3];
    SnapInward(ctx, &lo, &hi);
    if (minimum != nullptr) *minimum = lo;
    if (maximum != nullptr) *maximum = hi;
    return 1;
  }
  return 0;
}

std::uint32_t UcfCustomSizeOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  // The inch mode reads three items: asked only by the events that use it,
  // and only once their control or DEVMODE is one it matters for (control
  // commits and the rest come with every value change).
  switch (code) {
    case UcfEvEditValue:
    case UcfEvEditValue2: {
      auto* e = static_cast<UcfControlValueEvent*>(payload);
      const std::uint16_t item = e != nullptr ? InchItemOf(IdOf(e->control), kLengthEdits, kWidthEdits) : 0;
      if (item != 0 && UcfIsInchMode(ctx)) e->value = CtxGetItemValue(ctx, item);
      return 1;
    }
    case UcfEvSpinChanged:
    case UcfEvScrolled: {
      auto* e = static_cast<UcfControlValueEvent*>(payload);
      const ControlRun lengths = code == UcfEvSpinChanged ? kLengthEdits : kLengthSpins;
      const ControlRun widths = code == UcfEvSpinChanged ? kWidthEdits : kWidthSpins;
      const std::uint16_t item = e != nullptr ? InchItemOf(IdOf(e->control), lengths, widths) : 0;
      if (item != 0 && UcfIsInchMode(ctx)) CtxSetItemValue(ctx, item, e->value);
      return 1;
    }
    case UcfEvEditTaken:
    case UcfEvEditTaken2: {
      auto* e = static_cast<UcfControlDotsEvent*>(payload);
      const std::uint16_t item = e != nullptr ? InchItemOf(IdOf(e->control), kLengthEdits, kWidthEdits) : 0;
      if (item != 0 && UcfIsInchMode(ctx)) {
        const std::int32_t shown = CtxItemToDisplayUnits(ctx, 0, static_cast<std::int32_t>(e->dots));
        CtxSetItemValue(ctx, item, static_cast<std::uint32_t>(shown));
      }
      return 1;
    }
    case UcfEvValueChanged:
      UcfClampInchSize(ctx);
      return 1;
    case UcfEvPublicCustomSize: {
      auto* e = static_cast<UcfPublicCustomSizeEvent*>(payload);
      if (e != nullptr && e->devmode != nullptr && UcfIsInchMode(ctx)) {
        CtxSetItemValue(ctx, item::kdmPaperINCHLength,
                        UnitMm10ToInch100(static_cast<std::uint16_t>(e->devmode->dmPaperLength)));
        CtxSetItemValue(ctx, item::kdmPaperINCHWidth,
                        UnitMm10ToInch100(static_cast<std::uint16_t>(e->devmode->dmPaperWidth)));
      }
      return 1;
    }
    case UcfEvSrcCustomPaper: {
      auto* e = static_cast<UcfSrcCustomPaperEvent*>(payload);
      if (e != nullptr && e->devmode != nullptr && UcfIsInchMode(ctx)) {
        const auto inchLength = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmPaperINCHLength));
        const auto inchWidth = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmPaperINCHWidth));
        e->devmode->dmPaperLength = static_cast<SHORT>(UnitInch100ToMm10(inchLength));
        e->devmode->dmPaperWidth = static_cast<SHORT>(UnitInch100ToMm10(inchWidth));
        e->replaced = 1;
      }
      return 1;
    }
    case UcfEvControlRange: {
      auto* e = static_cast<UcfControlRangeEvent*>(payload);
      std::int32_t lo = 0, hi = 0;
      if (e != nullptr && UcfGetControlSizeLimits(ctx, e->control, &lo, &hi)) {
        e->minimum = lo;
        e->maximum = hi;
        e->found = 1;
      }
      return 1;
    }
    case UcfEvControlCommitted:
      if (payload != nullptr) OnCommitted(ctx, *static_cast<UcfControlCommittedEvent*>(payload));
      return 1;
    case UcfEvEditHundredths: {
      auto* e = static_cast<UcfEditHundredthsEvent*>(payload);
      if (e != nullptr) {
        const std::uint16_t id = IdOf(e->control);
        if (In(kHundredthsEdits, id) || In(kLengthEdits, id) || In(kWidthEdits, id)) e->answer = 1;
      }
      return 1;
    }
    default:
      return 0;
  }
}
