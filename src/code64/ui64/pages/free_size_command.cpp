// Row 3's command handler: dialog 1041's controls re-bound to the paper's or
// the print paper's custom size, sizes turned upright, the default source
// taken from a stored size's tray, and the current slot saved.
#include <cstdint>
#include <cstring>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/free_sizes.h"
#include "code64/ui64/pages/list_entries.h"

namespace {

constexpr std::int16_t kPageFreeSizeInput = 1041;

// Dialog 1041's length edits and spins, width edits and spins, tray, the
// two orientation radio pairs, each bound to the paper's or the print
// paper's item.
constexpr FreeSizeBindRow kPaperBindings[] = {
    {2682, 341}, {2683, 341}, {2684, 341}, {2685, 341}, {2686, 341}, {2687, 341},
    {2689, 340}, {2690, 340}, {2691, 340}, {2692, 340}, {2693, 340}, {2694, 340},
    {2697, 342}, {2701, 343}, {2702, 343}, {3073, 1163}, {3074, 1163}, {0, 0},
};
constexpr FreeSizeBindRow kPrintBindings[] = {
    {2682, 345}, {2683, 345}, {2684, 345}, {2685, 345}, {2686, 345}, {2687, 345},
    {2689, 344}, {2690, 344}, {2691, 344}, {2692, 344}, {2693, 344}, {2694, 344},
    {2697, 346}, {2701, 347}, {2702, 347}, {3073, 1165}, {3074, 1165}, {0, 0},
};
// The work items of the slot being edited first: saving the slot follows it.
constexpr FreeSizeItemPair kUprightPairs[] = {{917, 916}, {341, 340}, {345, 344}, {0, 0}};

// Each control of the list that the input dialog has shows the row's item
// and follows that item's rules from now on.
void Bind(SettingsContext* ctx, const FreeSizeBindRow* rows) {
  PageDescriptor* page = CtxFindPage(ctx, kPageFreeSizeInput);
  if (page == nullptr) return;
  for (const FreeSizeBindRow* r = rows; r->control != 0; ++r) {
    ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(r->control));
    if (control == nullptr) continue;
    control->item = CtxFindItem(ctx, r->item);
    control->node = CtxGetItemNode(ctx, r->item);
  }
}

void ExchangeWhenLower(SettingsContext* ctx, std::uint16_t lower, std::uint16_t higher) {
  const auto a = static_cast<std::int32_t>(CtxGetItemValue(ctx, lower));
  const auto b = static_cast<std::int32_t>(CtxGetItemValue(ctx, higher));
  if (a >= b) return;
  CtxSetItemValue(ctx, lower, static_cast<std::uint32_t>(b));
  CtxSetItemValue(ctx, higher, static_cast<std::uint32_t>(a));
}

// Whether two slots store the same size: the name the user gave and the
// four sizes the slot's section holds. The list and resource names are the
// slot's display text (they follow the display unit), not stored data, so
// a slot shown again in another unit is no edit.
bool SameStoredSize(const FreeSizeSlot& a, const FreeSizeSlot& b) {
  return std::strncmp(a.userName, b.userName, sizeof a.userName) == 0 && a.width == b.width &&
         a.length == b.length && a.tray == b.tray && a.orientation == b.orientation;
}

}  // namespace

void FreeSizeSaveCurrentSlot(SettingsContext* ctx) {
  const UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr && record->customSizeSlot >= 0 && record->customSizeSlot < PrsCountFreeSizeSlots()) {
    // Marked only when it changes: a slot merely passed through is saved
    // at OK as the settings ini holds it then.
    const FreeSizeSlot before = ctx->work->freeSizeSlots[record->customSizeSlot];
    PrsItemsToFreeSizeSlot(ctx, record->customSizeSlot);
    if (!SameStoredSize(before, ctx->work->freeSizeSlots[record->customSizeSlot])) {
      FreeSizeMarkEdited(ctx, record->customSizeSlot);
    }
  }
}

const FreeSizeBindRow* FreeSizePaperBindings() { return kPaperBindings; }
const FreeSizeBindRow* FreeSizePrintBindings() { return kPrintBindings; }
const FreeSizeItemPair* FreeSizeUprightPairs() { return kUprightPairs; }

std::uint32_t FreeSizeCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (ctx == nullptr) return 0;
  switch (static_cast<FreeSizeCmd>(code)) {
    case FreeSizeCmd::BindPaper:
      Bind(ctx, kPaperBindings);
      return 1;
    case FreeSizeCmd::BindPrint:
      Bind(ctx, kPrintBindings);
      return 1;
    case FreeSizeCmd::Upright:
      for (const FreeSizeItemPair* p = kUprightPairs; p->length != 0; ++p) {
        ExchangeWhenLower(ctx, p->length, p->width);
        if (p == kUprightPairs) FreeSizeSaveCurrentSlot(ctx);
      }
      if (UcfIsInchMode(ctx)) ExchangeWhenLower(ctx, item::kdmPaperINCHLength, item::kdmPaperINCHWidth);
      return 1;
    case FreeSizeCmd::TrayOfPaper:
    case FreeSizeCmd::TrayOfOutputPaper: {
      const std::uint16_t paper =
          static_cast<FreeSizeCmd>(code) == FreeSizeCmd::TrayOfPaper ? item::dmPaperSize : item::kdmOutPaperSize;
      UiGetFreeSizeTray(ctx, static_cast<std::int32_t>(CtxGetItemValue(ctx, paper)), 1);
      return 1;
    }
    case FreeSizeCmd::SaveSlot:
      FreeSizeSaveCurrentSlot(ctx);
      return 1;
    default:
      return 0;
  }
}
