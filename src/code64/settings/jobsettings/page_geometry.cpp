// Source and destination page geometry of a paper code.
#include "code64/settings/jobsettings/page_geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/public_merge.h"
#include "code64/settings/model/model_paper.h"

namespace {

enum : std::uint16_t {
  kItemSrcFirst = item::kdmSrcPaperLengthDot,  // length, width, printable length and width, x and y offsets
  kItemDstFirst = item::kdmDstPaperLengthDot,  // the same six for the output paper
};

// dmFields bits of the paper's length and width.
constexpr std::uint32_t kFieldPaperLengthWidth = DmFieldPaperLength | DmFieldPaperWidth;
constexpr int kSlotToSourceItems = 1, kSlotToCustomItems = 0;

std::uint32_t Get(SettingsContext* ctx, std::uint16_t id) { return static_cast<std::uint32_t>(CtxGetItemValue(ctx, id)); }
void Put(SettingsContext* ctx, std::uint16_t id, std::uint32_t value) { CtxSetItemValue(ctx, id, value); }

// dmFields with the bits of remove cleared and those of add set, in one
// write (two writes in a row of one item leave what the second one does).
void ChangeFields(SettingsContext* ctx, std::uint32_t add, std::uint32_t remove) {
  Put(ctx, item::dmFields, (Get(ctx, item::dmFields) & ~remove) | add);
}

bool Landscape(SettingsContext* ctx) { return Get(ctx, item::dmOrientation) == 2; }

// Paper size and printable area in dots: length, width, printable length
// and width, x and y offset, written from the first item on.
struct Geometry {
  std::uint32_t length, width, printLength, printWidth, left, top;
};
// Sizes and offsets are unsigned dots: a negative side or offset a model
// gives counts as none, and margins wider than the paper leave no printable
// area instead of wrapping round to a huge one.
std::uint32_t Dots(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
}
// The geometry of a paper of the given sides with the area's top and left
// margin on both sides.
Geometry Centered(std::uint32_t length, std::uint32_t width, const MdlRect& area) {
  const std::uint32_t left = Dots(area.left), top = Dots(area.top);
  return {length, width, Dots(std::int64_t{length} - 2 * std::int64_t{top}),
          Dots(std::int64_t{width} - 2 * std::int64_t{left}), left, top};
}
// The geometry of a model paper: its sides and its printable area.
Geometry OfModelPaper(const MdlSize& size, const MdlRect& area) {
  return {Dots(size.length), Dots(size.width), Dots(std::int64_t{area.bottom} - Dots(area.top)),
          Dots(std::int64_t{area.right} - Dots(area.left)), Dots(area.left), Dots(area.top)};
}

void WriteGeometry(SettingsContext* ctx, std::uint16_t first, const Geometry& g) {
  const std::uint32_t values[] = {g.length, g.width, g.printLength, g.printWidth, g.left, g.top};
  for (std::uint16_t i = 0; i < 6; ++i) Put(ctx, static_cast<std::uint16_t>(first + i), values[i]);
}

// The image area of a paper value id; zero without one.
bool ImageAreaOfId(SettingsContext* ctx, std::uint64_t id, MdlRect* area, MdlSize* paper) {
  *area = MdlRect{};
  *paper = MdlSize{};
  return MdlGetPaperImageArea(ctx, area, paper, static_cast<std::uint16_t>(id)) != 0;
}
// The value id of a code through an item's value map (the code without one).
std::uint64_t MappedId(SettingsContext* ctx, std::uint16_t mapItem, std::uint32_t code) {
  SettingsItem* item = CtxFindItem(ctx, mapItem);
  return item != nullptr ? CtxMapValueToId(ctx, item, code) : code;
}
// The image area of a code through an item's value map; zero without one.
bool ImageArea(SettingsContext* ctx, std::uint16_t mapItem, std::uint32_t code, MdlRect* area, MdlSize* paper) {
  return ImageAreaOfId(ctx, MappedId(ctx, mapItem, code), area, paper);
}
// The value id of an output paper code: through the output paper's own map
// where that maps the code (an offered pair), else through the paper size's.
// The output paper's list never follows the orientation (only the n-up,
// duplex, punch and staple types do), so its first list is the active one,
// searched once.
std::uint64_t OutputPaperId(SettingsContext* ctx, std::uint32_t code) {
  SettingsItem* out = CtxFindItem(ctx, item::kdmOutPaperSize);
  const ValueMapPair* list = out != nullptr && out->side != nullptr ? out->side->valueMap : nullptr;
  if (const ValueMapPair* pair = list != nullptr ? CtxFindValuePair(list, code) : nullptr) {
    return CtxSwitchMappedValueId(ctx, out, pair->id);
  }
  return MappedId(ctx, item::dmPaperSize, code);
}

// The work-area slot readied for the code, or null.
const FreeSizeSlot* PrepareSlot(SettingsContext* ctx, std::uint32_t code, int items) {
  if (DmIsFreeSizeSlotCode(code) == 0 || CtxSeams().prsPrepareFreeSizeSlot == nullptr) return nullptr;
  const int slot = CtxSeams().prsPrepareFreeSizeSlot(ctx, code, items);
  if (slot < 0 || slot >= kFreeSizeSlotCount || ctx->work == nullptr) return nullptr;
  return &ctx->work->freeSizeSlots[slot];
}

// A side of a custom size (1200-dpi dots) held inside the display-unit
// limits of a custom-size item.
std::uint32_t ClampToLimits(SettingsContext* ctx, std::uint16_t limitItem, std::uint32_t dots) {
  std::int32_t minimum = 0, maximum = 0;
  if (CtxGetFreeSizeRange(ctx, limitItem, &minimum, &maximum) == 0) return dots;
  const std::int32_t shown = CtxItemToDisplayUnits(ctx, 0, static_cast<std::int32_t>(dots));
  if (shown < minimum) return static_cast<std::uint32_t>(CtxDisplayUnitsToItem(ctx, 0, minimum));
  if (shown > maximum) return static_cast<std::uint32_t>(CtxDisplayUnitsToItem(ctx, 0, maximum));
  return dots;
}

void SetSrcPaper(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block, bool oriented) {
  if (ctx == nullptr) return;
  const auto code = static_cast<std::uint32_t>(paper);
  MdlRect area{};
  MdlSize size{};
  const bool hasArea = ImageArea(ctx, itemId, code, &area, &size);
  Put(ctx, item::kdmFuncSelectFreeShortOver, 0);

  if (const FreeSizeSlot* slot = PrepareSlot(ctx, code, kSlotToSourceItems)) {
    std::uint32_t length = ClampToLimits(ctx, item::wdmFreeSizeLength, static_cast<std::uint32_t>(slot->length));
    std::uint32_t width = ClampToLimits(ctx, item::wdmFreeSizeWidth, static_cast<std::uint32_t>(slot->width));
    if (oriented && Landscape(ctx)) std::swap(length, width);
    const std::uint32_t r = Get(ctx, item::kdmDstResolutionW);
    const bool over = length > kFreeSizeShortOverDots || width > kFreeSizeShortOverDots;
    Put(ctx, item::kdmFuncSelectFreeShortOver, over ? 1 : 0);
    WriteGeometry(ctx, kItemSrcFirst, Centered(UnitScale(length, 1200, r), UnitScale(width, 1200, r), area));
    if (over) {
      Put(ctx, item::dmPaperLength, 0);
      Put(ctx, item::dmPaperWidth, 0);
      ChangeFields(ctx, DmFieldPaperSize, kFieldPaperLengthWidth);
    } else {
      // A module in inch mode may write the public size itself.
      UcfSrcCustomPaperEvent event{reinterpret_cast<DEVMODEW*>(block != nullptr ? block : ctx->block), 0};
      SeamSendEvent(ctx, UcfEvSrcCustomPaper, &event);
      if (event.replaced == 0) {
        const int mm = static_cast<int>(DisplayUnit::Mm10);
        Put(ctx, item::dmPaperLength, UnitDotsToDisplay(mm, length, 1200));
        Put(ctx, item::dmPaperWidth, UnitDotsToDisplay(mm, width, 1200));
      }
      ChangeFields(ctx, kFieldPaperLengthWidth | DmFieldPaperSize, 0);
    }
  } else if (!MdlIsCustomPaperCode(code) && hasArea) {
    WriteGeometry(ctx, kItemSrcFirst, OfModelPaper(size, area));
    MdlSize dims{};
    if (MdlGetPaperDimensions(ctx, &dims, 0) != 0) {
      Put(ctx, item::dmPaperLength, static_cast<std::uint32_t>(dims.length));
      Put(ctx, item::dmPaperWidth, static_cast<std::uint32_t>(dims.width));
    }
    ChangeFields(ctx, DmFieldPaperSize, kFieldPaperLengthWidth);
  }
}

void SetDstPaper(std::int32_t paper, std::uint16_t, SettingsContext* ctx, BYTE*, bool oriented) {
  if (ctx == nullptr) return;
  MdlSize out{};
  if (MdlGetOutputPaperSize(ctx, &out) != 0) {
    Put(ctx, item::kdmDstPaperLengthMM, static_cast<std::uint32_t>(out.length));
    Put(ctx, item::kdmDstPaperWidthMM, static_cast<std::uint32_t>(out.width));
  }
  auto code = static_cast<std::uint32_t>(paper);
  // Output on the source paper's size: a custom source keeps its geometry.
  if (DmIsSameSizeOutPaper(code) != 0) {
    code = Get(ctx, item::dmPaperSize);
    if (DmIsFreeSizeSlotCode(code) != 0) {
      for (std::uint16_t i = 0; i < 6; ++i) {
        Put(ctx, static_cast<std::uint16_t>(kItemDstFirst + i), Get(ctx, static_cast<std::uint16_t>(kItemSrcFirst + i)));
      }
      return;
    }
  }
  MdlRect area{};
  MdlSize size{};
  const bool hasArea = ImageAreaOfId(ctx, OutputPaperId(ctx, code), &area, &size);
  if (const FreeSizeSlot* slot = PrepareSlot(ctx, code, kSlotToCustomItems)) {
    auto length = static_cast<std::uint32_t>(slot->length), width = static_cast<std::uint32_t>(slot->width);
    if (oriented && Landscape(ctx)) std::swap(length, width);
    const std::uint32_t l = UnitScale(length, 1200, Get(ctx, item::kdmDstResolutionH));
    const std::uint32_t w = UnitScale(width, 1200, Get(ctx, item::kdmDstResolutionW));
    WriteGeometry(ctx, kItemDstFirst, Centered(l, w, area));
  } else if (!MdlIsCustomPaperCode(code) && hasArea) {
    WriteGeometry(ctx, kItemDstFirst, OfModelPaper(size, area));
  }
}

}  // namespace

void DmSetSrcPaper(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block) {
  SetSrcPaper(paper, itemId, ctx, block, false);
}
void DmSetSrcPaperOriented(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block) {
  SetSrcPaper(paper, itemId, ctx, block, true);
}
void DmSetDstPaper(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block) {
  SetDstPaper(paper, itemId, ctx, block, false);
}
void DmSetDstPaperOriented(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block) {
  SetDstPaper(paper, itemId, ctx, block, true);
}

void DmSetCustomPaperArea(BYTE*, SettingsContext* ctx) {
  if (ctx == nullptr) return;
  const std::uint32_t r = Get(ctx, item::dmPrintQuality);
  MdlRect area{};
  MdlSize size{};
  ImageArea(ctx, item::dmPaperSize, static_cast<std::uint32_t>(kPaperCustom), &area, &size);
  const int mm = static_cast<int>(DisplayUnit::Mm10);
  std::uint32_t l = UnitDisplayToDots(mm, Get(ctx, item::dmPaperLength), r);
  std::uint32_t w = UnitDisplayToDots(mm, Get(ctx, item::dmPaperWidth), r);
  // The DEVMODE gives the sheet's sides upright; a landscape page lies
  // across them, as a model paper's printable area does.
  if (Landscape(ctx)) std::swap(l, w);
  WriteGeometry(ctx, kItemSrcFirst, Centered(l, w, area));
}

void DmInstallGeometrySeams() {
  CtxSeams().dmSetSrcPaperOriented = DmSetSrcPaperOriented;
  CtxSeams().dmSetDstPaperOriented = DmSetDstPaperOriented;
  CtxSeams().dmSetSrcPaper = DmSetSrcPaper;
  CtxSeams().dmSetDstPaper = DmSetDstPaper;
  CtxSeams().dmSetCustomPaperArea = DmSetCustomPaperArea;
}
