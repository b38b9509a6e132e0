// Page initialisation: once per context, the controls bound to their items
// and model nodes, the behaviour flags, cursors and brushes, the preset name
// and comment, the stamp and quality checks; and the change marks of every
// item.
#include <cstring>
#include <mutex>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"

namespace {

// Subtracting this from a preset value id gives its slot: 119 is slot 0 and 134 is slot 15, while
// 118 (no preset) gives -1, which DlgLoadPresetTexts ignores.
constexpr std::uint16_t kPresetFirstValue = 119;
constexpr std::int64_t kPresetSlots = 16;
constexpr std::size_t kChapterEntryBytes = 38;
constexpr std::uint16_t kCursorOver = 8000, kCursorPressed = 8001;
// These are the bits kReplacedFlags gives controls 2100, 2102 and 2895. The refresh initialises a
// control again when the change-flag word and the control's flags share such a bit, so both sides
// must keep the same values.
constexpr std::uint32_t kChangeReinitMask = 0x10000 | 0x20000 | 0x1000000;

// ---- Behaviour words of the items (their bits reach the change-flag word
// when the item is written) ----
struct ItemRange {
  // Both ends belong to the range, so a single item is written with its id twice.
  std::uint16_t first, last;
};
constexpr ItemRange kReinitItems[] = {
    {7, 8},         {13, 13},       {46, 46},       {54, 56},       {58, 58},       {78, 78},
    {91, 91},       {94, 94},       {209, 209},     {511, 511},     {10013, 10014}, {10018, 10018},
    {10020, 10021}, {10023, 10023}, {10047, 10049}, {10056, 10059}, {10062, 10062}, {10066, 10070},
    {10143, 10206}, {10290, 10290},
};
constexpr std::uint16_t kDisplayUnitItems[] = {96, 97, 98, 99, 691, 692};
// Both ids also lie in kReinitItems, so they end with 0x1030000 | 0x100000 = 0x1130000.
constexpr std::uint16_t kListBitItems[] = {10062, 10070};

// ---- Behaviour bits of the controls ----
struct ControlFlags {
  std::uint16_t controlId;
  std::uint32_t flags;
};
// These replace the table's value.
constexpr ControlFlags kReplacedFlags[] = {
    {2032, 0x100000}, {2041, 0x100000}, {2100, 0x10000}, {2102, 0x20000}, {2895, 0x1000000}};
constexpr std::uint16_t kPresetButtons[] = {2038, 2080, 2097, 2115, 2715, 2923, 3115};
constexpr std::uint16_t kNoArrowEdits[] = {2263, 2266, 2269, 2272, 2274, 2276, 2322, 2325, 2328, 2344, 2419,
                                           2421, 2470, 2602, 2649, 2935, 2953, 2956, 2965, 3031, 3034, 3037};
constexpr std::uint16_t kCappedEdits[] = {2341, 2586};
constexpr std::uint16_t kBlankKeepingEdits[] = {2243, 2423, 2532, 2988, 2996, 2999, 3003, 3006, 3058, 3059, 3107};
constexpr std::uint16_t kValueBitmapLists[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
// The refresh does not rebuild these lists when their lock or disable state changes; a shared
// change-flag bit still initialises them.
constexpr std::uint16_t kFixedLists[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};
// This bit and the ones below lie outside 0x11F0000, the mask the refresh matches against the
// change-flag word. A behaviour bit inside that mask could set off an initialisation of the
// control.
constexpr std::uint32_t kFlagNumericNoArrows = 0x200000;
constexpr std::uint32_t kFlagTextCapped = 0x400000;
constexpr std::uint32_t kFlagTextKeepsBlanks = 0x800000;
constexpr std::uint32_t kFlagPresetButton = 0x2000000;
constexpr std::uint32_t kFlagFixedList = 0x4000000;
constexpr std::uint32_t kFlagValueBitmaps = 0x8000000;
constexpr std::uint32_t kFlagHiddenFunctions = 0x20000000;
// The limitation page's controls with an administrator note carry the lock.
constexpr std::uint16_t kPageLimitation = 4031;
// The refresh reads the same bit of lockFlags when it decides on a lock indicator and when it
// picks the administrator's note, so the two values must agree.
constexpr std::uint32_t kLockAdministrator = 0x1;

template <std::size_t N>
bool Listed(const std::uint16_t (&ids)[N], std::uint16_t id) {
  for (std::uint16_t v : ids) {
    if (v == id) return true;
  }
  return false;
}

// ---- Shared bindings ----
struct PageControl {
  std::uint16_t pageId, controlId;
};
// The preset selectors take the symbol of the basic page's selector, the
// name edits the storage of the maintenance dialog's name edit.
constexpr PageControl kPresetSelector{1002, 2036};
constexpr PageControl kPresetSelectors[] = {{1003, 2078}, {1004, 2095}, {4016, 2921}, {4030, 3112}, {1005, 2109},
                                            {1042, 2713}};
constexpr PageControl kPresetNameEdit{1007, 2145};
constexpr PageControl kPresetCommentEdit{1007, 2146};
constexpr PageControl kPresetNameEdits[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {4016, 2924},
                                            {4030, 3113}, {1005, 2391}, {1042, 2733}};
// {page, control} := the symbol of {page, control}.
struct SymbolCopy {
  PageControl to, from;
};
// No source in this table is also a target, so the order of the rows does not matter. A row that
// copied from an earlier target would make it matter.
constexpr SymbolCopy kSymbolCopies[] = {
    {{1001, 2408}, {1007, 2145}}, {{1032, 2452}, {1007, 2145}}, {{1032, 2453}, {1007, 2146}},
    {{1033, 2455}, {1021, 2281}}, {{4004, 2385}, {4004, 2289}}, {{4004, 2384}, {4004, 2290}},
    {{1009, 2385}, {1009, 2380}}, {{1009, 2384}, {1009, 2382}},
};

// The preset selection's values: stored -1 is no preset (value id 118),
// stored 0 to 15 the entries (119 to 134).
constexpr ValueMapPair kPresetValueMap[] = {
    {0xFFFFFFFFu, 118, 0}, {0u, 119, 0},  {1u, 120, 0},  {2u, 121, 0},  {3u, 122, 0},  {4u, 123, 0},
    {5u, 124, 0},          {6u, 125, 0},  {7u, 126, 0},  {8u, 127, 0},  {9u, 128, 0},  {10u, 129, 0},
    {11u, 130, 0},         {12u, 131, 0}, {13u, 132, 0}, {14u, 133, 0}, {15u, 134, 0}, {0u, 0, 0},
    {0u, 0, 0},
};
constexpr PageControl kPresetMaintenanceList{1007, 2139};
// Items that read and write another item's storage: {alias, item}.
struct ItemAlias {
  std::uint16_t alias, item;
};
// Two aliases may share one item, as 1163 and 1164 both do with 343. No item on the right is
// itself an alias, so one pass settles them all.
constexpr ItemAlias kItemAliases[] = {{954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511}, {1110, 522},
                                      {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347}, {1167, 919}, {1168, 919}};
constexpr PageControl kFreeSizeAliases[][2] = {{{1017, 2392}, {1017, 2220}},
                                               {{1017, 2393}, {1017, 2221}},
                                               {{1017, 2394}, {1017, 2224}},
                                               {{1017, 2395}, {1017, 2225}}};

// A page or control absent from the tables gives null, which lets the binding steps skip an entry
// instead of failing.
ControlEntry* Find(SettingsContext* ctx, PageControl at) {
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(at.pageId));
  return page != nullptr ? CtxFindControlById(ctx, page, static_cast<std::int16_t>(at.controlId)) : nullptr;
}

// ---- Extra blocks with item slots: one copy per process, built once ----
constexpr PageControl kSampleControl{1038, 2249};
constexpr PageControl kPreviewControl{1002, 2039};
// The defaults go by slot position: an empty slot 2 takes item 140.
constexpr std::uint16_t kSampleDefaultItems[6] = {138, 139, 140, 141, 142, 143};
// UseSlotBlocks addresses these by position: the first counts only on page 1001, the second only
// on page 1007, the third on any page. Reordering them would hand the block to the wrong controls.
constexpr std::uint16_t kPreviewUsers[] = {2001, 2139, 2039};

// The copies hold item ids in their slots, where the source blocks hold control ids (sample) or
// symbols (preview). Static storage keeps them valid for every context whose controls point at
// them.
struct SlotBlocks {
  SamplePictureBlock sample{};
  PreviewBlock preview{};
  bool haveSample = false;
  bool havePreview = false;
};
SlotBlocks g_slotBlocks;
std::once_flag g_slotBlocksOnce;

// An unknown symbol gives 0, which the refresh skips when it checks the preview's slots for
// changes.
std::uint16_t ItemIdOfSymbol(SettingsContext* ctx, std::uint16_t symbol) {
  SettingsItem* item = CtxFindItemBySymbol(ctx, symbol);
  return item != nullptr ? static_cast<std::uint16_t>(item->id) : 0;
}

void BuildSlotBlocks(SettingsContext* ctx) {
  ControlEntry* sample = Find(ctx, kSampleControl);
  if (const auto* b = static_cast<const SamplePictureBlock*>(CtlGetExtraData(sample, ExtraKind::SamplePicture))) {
    g_slotBlocks.sample = *b;
    for (int i = 0; i < 6; ++i) {
      const std::uint16_t id = b->slots[i];
      ControlEntry* c = id != 0 ? CtxFindControlById(ctx, nullptr, static_cast<std::int16_t>(id)) : nullptr;
      const std::uint16_t item = c != nullptr ? ItemIdOfSymbol(ctx, c->symbol) : 0;
      // Only a slot that is empty in the source takes its default. A slot that names a control
      // without an item becomes 0 instead, so a failed lookup does not turn into some other item.
      g_slotBlocks.sample.slots[i] = id == 0 ? kSampleDefaultItems[i] : item;
    }
    g_slotBlocks.haveSample = true;
  }
  ControlEntry* preview = Find(ctx, kPreviewControl);
  if (const auto* b = static_cast<const PreviewBlock*>(CtlGetExtraData(preview, ExtraKind::Preview))) {
    g_slotBlocks.preview = *b;
    for (int i = 0; i < 14; ++i) {
      // Slots left at 0 stay 0 through the copy above; the others change from a symbol to an item
      // id.
      if (b->slots[i] != 0) g_slotBlocks.preview.slots[i] = ItemIdOfSymbol(ctx, b->slots[i]);
    }
    // Set after the loop, so this item stands in slot 1 whatever the source block held there.
    g_slotBlocks.preview.slots[1] = item::wdmWmFontName;
    g_slotBlocks.havePreview = true;
  }
}

void UseSlotBlocks(SettingsContext* ctx) {
  // The first context to arrive supplies the blocks for the whole process, and another thread
  // arriving meanwhile waits until they are built. Later contexts only have their controls pointed
  // at the finished copies.
  std::call_once(g_slotBlocksOnce, BuildSlotBlocks, ctx);
  if (g_slotBlocks.haveSample) {
    if (ControlEntry* c = Find(ctx, kSampleControl)) c->extra = &g_slotBlocks.sample;
  }
  if (!g_slotBlocks.havePreview) return;
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      ControlEntry& c = page.controls[i];
      const bool user = c.controlId == kPreviewUsers[2] || (page.pageId == 1001 && c.controlId == kPreviewUsers[0]) ||
                        (page.pageId == 1007 && c.controlId == kPreviewUsers[1]);
      if (user) c.extra = &g_slotBlocks.preview;
    }
  }
}

void SetItemBehaviour(SettingsContext* ctx) {
  ItemTable* items = ctx->items;
  // Clearing every row first makes a repeated run give the same result, since the later steps only
  // add bits.
  for (std::int16_t i = 0; items != nullptr && i < items->count; ++i) items->rows[i].changeBits = 0;
  for (const ItemRange& r : kReinitItems) {
    // The counter is wider than the ids so that a range ending at 65535 would still end; a 16-bit
    // counter would wrap to 0 and go on.
    for (std::uint32_t id = r.first; id <= r.last; ++id) {
      // This assigns rather than adds, so it has to come before the two loops that add bits, or it
      // would wipe theirs.
      if (SettingsItem* item = CtxFindItem(ctx, static_cast<std::uint16_t>(id))) item->changeBits = kChangeReinitMask;
    }
  }
  for (std::uint16_t id : kDisplayUnitItems) {
    if (SettingsItem* item = CtxFindItem(ctx, id)) item->changeBits |= 0x80000000u;
  }
  for (std::uint16_t id : kListBitItems) {
    if (SettingsItem* item = CtxFindItem(ctx, id)) item->changeBits |= 0x100000;
  }
}

void SetControlFlags(SettingsContext* ctx) {
  const bool propertyDialogs = CtxGetItemValue(ctx, item::kdmPropertyType) == 0;
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      ControlEntry& c = page.controls[i];
      const std::uint16_t id = c.controlId;
      for (const ControlFlags& f : kReplacedFlags) {
        // The replacement comes before the bits added below, which would otherwise be lost.
        // Control 2100, when it is a picture list, ends with 0x10000 | 0x8000000 = 0x8010000.
        if (f.controlId == id) c.flags = f.flags;
      }
      if (Listed(kPresetButtons, id)) c.flags |= kFlagPresetButton;
      if (Listed(kNoArrowEdits, id)) c.flags |= kFlagNumericNoArrows;
      if (Listed(kCappedEdits, id)) c.flags |= kFlagTextCapped;
      // Control 2667 qualifies on page 1039 alone, so it is tested with its page rather than
      // listed by id.
      if (Listed(kBlankKeepingEdits, id) || (id == 2667 && page.pageId == 1039)) c.flags |= kFlagTextKeepsBlanks;
      if (propertyDialogs && ((id == 2361 && page.pageId == 1025) || (id == 3085 && page.pageId == 4027))) {
        c.flags |= kFlagHiddenFunctions;
      }
      if (c.controlType == kCtlPictureList && Listed(kValueBitmapLists, id)) c.flags |= kFlagValueBitmaps;
      if (c.controlType >= kCtlFirstList && c.controlType <= kCtlLastList && Listed(kFixedLists, id)) {
        c.flags |= kFlagFixedList;
      }
      if (page.pageId == kPageLimitation && c.adminLockMessageId != 0) c.lockFlags |= kLockAdministrator;
    }
  }
}

// Runs before BindControls, which looks up items and nodes by symbol; a symbol changed after that
// would leave the control bound to its former item.
void SetSharedBindings(SettingsContext* ctx) {
  if (ControlEntry* selector = Find(ctx, kPresetSelector)) {
    for (PageControl at : kPresetSelectors) {
      if (ControlEntry* c = Find(ctx, at)) c->symbol = selector->symbol;
    }
  }
  for (PageControl at : {kPresetNameEdit, kPresetCommentEdit}) {
    ControlEntry* c = Find(ctx, at);
    SettingsItem* item = c != nullptr ? CtxFindItemBySymbol(ctx, c->symbol) : nullptr;
    // Bits 2 and 3 are one field set to 1 here, with the other flags kept: 0xE becomes 0x6.
    if (item != nullptr) item->flags = (item->flags & ~std::uint64_t{0xC}) | 0x4;
  }
  ControlEntry* nameEdit = Find(ctx, kPresetNameEdit);
  SettingsItem* name = nameEdit != nullptr ? CtxFindItemBySymbol(ctx, nameEdit->symbol) : nullptr;
  for (PageControl at : kPresetNameEdits) {
    ControlEntry* c = Find(ctx, at);
    SettingsItem* item = c != nullptr && name != nullptr ? CtxFindItemBySymbol(ctx, c->symbol) : nullptr;
    // Only the offset is shared, so the name edits read and write one text while each item keeps
    // its own type and change mark.
    if (item != nullptr && item != name) item->offset = name->offset;
  }
  for (const SymbolCopy& copy : kSymbolCopies) {
    ControlEntry* to = Find(ctx, copy.to);
    ControlEntry* from = Find(ctx, copy.from);
    if (to != nullptr && from != nullptr) to->symbol = from->symbol;
  }
  SettingsItem* presetNo = CtxFindItem(ctx, item::kdmPresetNo);
  ControlEntry* maintenance = Find(ctx, kPresetMaintenanceList);
  for (SettingsItem* item : {presetNo, maintenance != nullptr ? CtxFindItemBySymbol(ctx, maintenance->symbol) : nullptr}) {
    // The side block stores a pointer to the table, which is static and so outlives the context.
    // An item without a side block is passed over.
    if (item != nullptr && item->side != nullptr) item->side->valueMap = kPresetValueMap;
  }
}

// Type and offset are copied together so that the alias reads the shared storage in the item's own
// format. Flags stay separate, so alias and item carry their own change marks, and the refresh's
// custom-size list names both.
void Alias(SettingsItem* alias, const SettingsItem* item) {
  if (alias == nullptr || item == nullptr || alias == item) return;
  alias->type = item->type;
  alias->offset = item->offset;
}

void SetItemAliases(SettingsContext* ctx) {
  for (const auto& pair : kFreeSizeAliases) {
    ControlEntry* alias = Find(ctx, pair[0]);
    ControlEntry* item = Find(ctx, pair[1]);
    if (alias != nullptr && item != nullptr) {
      Alias(CtxFindItemBySymbol(ctx, alias->symbol), CtxFindItemBySymbol(ctx, item->symbol));
    }
  }
  for (ItemAlias a : kItemAliases) Alias(CtxFindItem(ctx, a.alias), CtxFindItem(ctx, a.item));
}

// The control's model node: its symbol's node, else that of the item its
// symbol row names.
const void* ControlNode(SettingsContext* ctx, const ControlEntry& c) {
  if (c.symbol == 0) return nullptr;
  if (const ItemNode* node = MdlFindNodeBySymbol(c.symbol, ctx)) return node;
  const SymbolRow* row = CtxFindSymbol(c.symbol);
  return row != nullptr && row->itemId != 0 ? CtxGetItemNode(ctx, row->itemId) : nullptr;
}

void BindControls(SettingsContext* ctx) {
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      ControlEntry& c = page.controls[i];
      c.item = c.symbol != 0 ? CtxFindItemBySymbol(ctx, c.symbol) : nullptr;
      // Without a model no control gets a node. Initialised then stays false, and a later
      // DlgInitPage runs the whole set-up again.
      c.node = ctx->model != nullptr ? ControlNode(ctx, c) : nullptr;
    }
    // A spin control shows its buddy's node.
    for (std::int16_t i = 0; ctx->model != nullptr && i < page.controlCount; ++i) {
      // A second pass is needed because a buddy may stand later in the table than its spin
      // control, and its node must be bound before it is copied.
      ControlEntry& c = page.controls[i];
      if (c.controlType != kCtlSpin || c.buddyId == 0) continue;
      if (ControlEntry* buddy = CtxFindControlById(ctx, &page, static_cast<std::int16_t>(c.buddyId))) c.node = buddy->node;
    }
  }
}

// No flag records the set-up: a bound node on the first page is the sign of it. If no control
// there finds a node, each DlgInitPage call repeats the initialisation.
bool Initialised(SettingsContext* ctx) {
  if (ctx->pages == nullptr || ctx->pages->count <= 0) return false;
  const PageDescriptor& first = ctx->pages->rows[0];
  for (std::int16_t i = 0; i < first.controlCount; ++i) {
    if (first.controls[i].node != nullptr) return true;
  }
  return false;
}

void CheckStamp(SettingsContext* ctx) {
  const bool on = CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark) != 0;
  const auto id = static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmWmID));
  // Stamp ids count from 0, so with 3 stamps the ids 0 to 2 pass and 3 switches the watermark off.
  if (on && id < PrsGetStampCount(ctx)) {
    const std::uint64_t kind = CtxGetItemValueId(ctx, item::kdmWmKind);
    // A stamp of another kind is not loaded, but the watermark stays on with its id unchanged.
    if (kind >= 1 && kind <= 3) {
      PrsLoadStamp(ctx, static_cast<std::int32_t>(id));
      // The id read before the load is written back, so the selection stays on that stamp after
      // PrsLoadStamp has run.
      CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(id));
    }
    return;
  }
  // Reached with the watermark off as well as with an id out of range, so a switched-off watermark
  // also has its stamp id put back to 0.
  CtxSetItemValueId(ctx, item::kdmFuncSelectWaterMark, 0);
  CtxSetItemValueId(ctx, item::kdmWmID, 0);
}

}  // namespace

void DlgLoadPresetTexts(SettingsContext* ctx, std::int64_t index) {
  // The bounds also take in "no preset": callers subtract 119 from the value id, so 118 arrives as
  // -1 and the texts stay as they are.
  if (index < 0 || index >= kPresetSlots) return;
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, static_cast<std::int32_t>(index), 0);
  PrsLoadPresetTexts(ctx, key, PresetTextGap::Clear);
}

int DlgAnyItemChanged(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return 0;
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    if ((ctx->items->rows[i].flags & kItemFlagChangedMask) != 0) return 1;
  }
  return 0;
}

namespace {

// Every item's change mark set to `mark` (0 clears it). A table holds about
// 2000 items and an apply walks it three times: the walk reads the table
// once and is unrolled.
[[gnu::always_inline]] inline void SetEveryChangeMark(const ItemTable& items, std::uint64_t mark) {
  SettingsItem* rows = items.rows;
  const int count = items.count;
#pragma GCC unroll 8
  // The whole change field is cleared before the new mark goes in, so no older mark survives
  // beside it; the other flag bits are untouched.
  for (int i = 0; i < count; ++i) rows[i].flags = (rows[i].flags & ~kItemFlagChangedMask) | mark;
}

}  // namespace

void DlgClearItemChanges(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  SetEveryChangeMark(*ctx->items, 0);
}

// A full refresh calls this so that every test for a changed item succeeds, and then takes the
// marks away with DlgClearItemChanges at its end.
void DlgMarkEveryItemChanged(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  SetEveryChangeMark(*ctx->items, kItemFlagChanged);
}

// The slot blocks come after the shared bindings because building them resolves control symbols to
// items, and those symbols must be the final ones.
void InitBehaviourFlags(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->pages == nullptr) return;
  SetItemBehaviour(ctx);
  SetControlFlags(ctx);
  SetSharedBindings(ctx);
  SetItemAliases(ctx);
  UseSlotBlocks(ctx);
}

// The page argument is not read: the first call sets up every page of the context. The steps
// before the Initialised test are checked on each call, the rest only until the controls are
// bound.
void DlgInitPage(SettingsContext* ctx, PageDescriptor*) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || ctx->pages == nullptr) return;
  SettingsItem* uiStart = CtxFindItem(ctx, item::wdmUIStart);
  if (uiStart != nullptr && CtxReadItemValueId(ctx, uiStart) == 0) {
    CtxWriteItemValueId(ctx, uiStart, 1);
    // The mark is removed so that this first-start write does not show up in DlgAnyItemChanged as
    // a change of the settings.
    uiStart->flags &= ~kItemFlagChangedMask;
  }
  if (record->chapterBuffer == nullptr) {
    const std::uint64_t chapters = CtxGetItemValue(ctx, item::wdmChapterMax);
    // One entry more than the maximum is reserved: a maximum of 9 gives 10 * 38 = 380 zeroed
    // bytes. The buffer is in place before the chapter settings are loaded.
    record->chapterBuffer = static_cast<BYTE*>(MemAllocZero((chapters + 1) * kChapterEntryBytes));
    CtxLoadChapterSettings(ctx);
  }
  if (Initialised(ctx)) return;
  // Flags and shared symbols first, binding second, since BindControls works from the symbols this
  // call sets.
  InitBehaviourFlags(ctx);
  BindControls(ctx);
  // The word starts clear, but the sheet's page procedure has already asked
  // OK to save the preset first (it runs before the first initialisation);
  // that request stays.
  const std::uint32_t presetBeforeOk = CtxGetChangeFlags(ctx) & kChangePresetBeforeOk;
  CtxAddChangeFlags(ctx, 0);
  if (presetBeforeOk != 0) CtxAddChangeFlags(ctx, presetBeforeOk);
  if (CtxSeams().prsLoadFreeSizeSlots != nullptr) CtxSeams().prsLoadFreeSizeSlots(ctx);
  HMODULE language = ResLoadResourceDll(ctx);
  // Without the language module both cursors stay null, and the lock indicators test for that
  // before they switch the cursor.
  record->cursorOver = language != nullptr ? LoadCursorW(language, MAKEINTRESOURCEW(kCursorOver)) : nullptr;
  record->cursorPressed = language != nullptr ? LoadCursorW(language, MAKEINTRESOURCEW(kCursorPressed)) : nullptr;
  record->cursorSaved = nullptr;
  record->buttonFaceColour = GetSysColor(COLOR_BTNFACE);
  // The brushes are the work area's drawing handles, deleted with it.
  for (HANDLE& h : ctx->work->uiDrawHandles) {
    // A repeated initialisation may find brushes from the run before; they are deleted here so
    // that creating new ones does not leak them.
    if (h != nullptr) DeleteObject(h);
    h = nullptr;
  }
  ctx->work->uiDrawHandles[0] = CreateSolidBrush(record->buttonFaceColour);
  ctx->work->uiDrawHandles[1] = CreateSolidBrush(RGB(255, 255, 255));
  // Value id 121 loads the texts of slot 2; 118 or an unset 0 gives a negative index, which loads
  // nothing.
  DlgLoadPresetTexts(ctx, static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmPresetNo)) - kPresetFirstValue);
  CheckStamp(ctx);
  if (CtxGetItemValue(ctx, item::kdmUseUserMacro) == 1) {
    // The stored value is the quality index plus 32, so 33 applies index 1.
    PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmUserPrintMacro)) - 32);
  }
  // The steps above write settings themselves. Clearing the modified mark and the items' change
  // marks after them makes the sheet start as unchanged; done earlier, those writes would look
  // like the user's.
  ctx->work->modified = 0;
  DlgClearItemChanges(ctx);
  // Called last, so that it meets the settings with presets, stamp and quality settled and no
  // change marks left.
  if (CtxSeams().pushUndo != nullptr) CtxSeams().pushUndo(ctx);
}
