#include "code64/settings/model/model_caps.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// Entries of a list: written while the caller's capacity lasts, counted
// always. stride is the number of values per entry.
template <typename T>
struct ListSink {
  T* buffer;
  std::int32_t capacity;
  std::int32_t stride;
  std::int32_t count = 0;

  // The next entry's storage (null when only counting or when full).
  T* Next() {
    T* at = buffer != nullptr && count < capacity ? buffer + std::int64_t(count) * stride : nullptr;
    ++count;
    return at;
  }
  // Forget what was listed (the resolution list starts over with its default).
  void Restart() { count = 0; }
  std::int32_t Written() const { return buffer == nullptr ? count : std::min(count, std::max(capacity, 0)); }
  // The choice lists' answer: -1 when nothing was listed.
  std::int32_t ListResult() const { return count == 0 ? -1 : Written(); }
};

// The node a choice list walks, the item whose value-name rows give its
// stored values, and whether disabled choices are left out.
struct ChoiceList {
  const ItemNode* node;
  std::uint16_t valueItem;
  bool skipDisabled;
};

// How the lists choose their node: the paper item's slot holding a page
// list, the source item's slot holding a tray list, or the item's node
// holding a plain list.
enum class ListNode { Paper, Source, PickOne };

bool OpenList(SettingsContext* ctx, std::uint16_t itemId, ListNode how, bool skipDisabled, ChoiceList* out) {
  const ItemNode* node = nullptr;
  std::uint16_t kind = 0;
  switch (how) {
    case ListNode::Paper:
      node = MdlFindNodeSlot(item::dmPaperSize, ctx);
      kind = KindWord(ModelKind::PickPage);
      itemId = item::dmPaperSize;
      break;
    case ListNode::Source:
      node = MdlFindNodeSlot(item::dmDefaultSource, ctx);
      kind = KindWord(ModelKind::PickSlot);
      itemId = item::dmDefaultSource;
      break;
    case ListNode::PickOne:
      node = MdlFindItemNode(itemId, ctx);
      kind = KindWord(ModelKind::PickOne);
      break;
  }
  // The kind decides the shape of the choice records read below.
  if (node == nullptr || KindBase(MdlNodeKind(node)) != kind || MdlNodeData(node) == nullptr) return false;
  *out = ChoiceList{node, itemId, skipDisabled};
  return true;
}

// The paper lists: item 8's enabled papers, any other item all the choices
// of its plain list.
bool OpenCodeList(SettingsContext* ctx, std::uint16_t itemId, ChoiceList* out) {
  return itemId == item::dmPaperSize ? OpenList(ctx, itemId, ListNode::Paper, true, out)
                                     : OpenList(ctx, itemId, ListNode::PickOne, false, out);
}

// The source lists leave disabled trays out unless a module asks for them.
bool OpenSourceList(SettingsContext* ctx, ChoiceList* out) {
  std::uint32_t listDisabled = 0;
  SeamSendEvent(ctx, kEventListDisabledSources, &listDisabled);
  return OpenList(ctx, item::dmDefaultSource, ListNode::Source, listDisabled == 0, out);
}

// Calls visit(choice, value id, listed) for every choice in list order,
// listed false for a disabled choice the list leaves out (the code lists
// still check its stored value); visit answers false to fail the whole
// list. False on failure.
template <typename Visit>
bool WalkChoices(SettingsContext* ctx, const ChoiceList& list, Visit&& visit) {
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(list.node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::uint16_t valueId = MdlChoiceValueId(c);
    const bool listed = !list.skipDisabled || RuleIsDisabled(list.node, valueId, ctx) == 0;
    if (!visit(c, valueId, listed)) return false;
  }
  return true;
}

// The value-name row that gives a choice its stored value; null when the
// row is missing or names no value.
const ValueNameRow* StoredValueRow(std::uint16_t itemId, std::uint16_t valueId) {
  const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(itemId), valueId);
  return row != nullptr && row->isValue != 0 ? row : nullptr;
}

// The stored values of the listed choices.
template <typename T>
std::int32_t ListCodes(SettingsContext* ctx, const ChoiceList& list, ListSink<T>& sink) {
  const bool ok = WalkChoices(ctx, list, [&](const ChoiceEntry*, std::uint16_t valueId, bool listed) {
    const ValueNameRow* row = StoredValueRow(list.valueItem, valueId);
    if (row == nullptr) return false;
    if (!listed) return true;
    if (T* at = sink.Next()) *at = static_cast<T>(row->value);
    return true;
  });
  return ok ? sink.ListResult() : -1;
}

// The user's custom sizes (384-393), listed under their own names.
constexpr bool IsSlotListCode(std::uint64_t code) { return code >= kPaperFreeSizeSlot1 && code <= kPaperFreeSizeSlot10; }
// The custom-size slot of a paper code; -1 for other codes.
int SlotOfCode(std::uint64_t code) {
  for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) {
    if (static_cast<std::uint64_t>(kFreeSizeSlotCodes[slot]) == code) return slot;
  }
  return -1;
}
// A slot's list name holds at most 63 characters.
constexpr int kSlotNameChars = kFreeSizeNameBytes - 1;

void LoadFreeSizeSlots(SettingsContext* ctx) {
  if (CtxSeams().prsLoadFreeSizeSlots != nullptr) CtxSeams().prsLoadFreeSizeSlots(ctx);
}

// A name entry: cleared, then the resource string of the value id. A
// context without its language resource DLL tries to load it at every
// string; one list tries once (missing remembers a failed try for the rest
// of the list), and its names stay empty as the string loader leaves them.
void PutResourceName(SettingsContext* ctx, WCHAR* entry, std::int32_t width, std::uint16_t valueId, bool* missing) {
  std::fill(entry, entry + width, WCHAR{0});
  if (*missing) return;
  if (ResLoadResourceDll(ctx) == nullptr) {
    *missing = true;
    return;
  }
  ResLoadString(ctx, valueId, entry, width, 1);
}

std::int32_t ListNames(SettingsContext* ctx, const ChoiceList& list, WCHAR* buffer, std::int32_t capacity,
                       std::int32_t width, bool slotNames) {
  if (buffer != nullptr && width < 1) return -1;
  if (buffer != nullptr && slotNames) LoadFreeSizeSlots(ctx);
  ListSink<WCHAR> sink{buffer, capacity, width};
  bool noStrings = false;
  WalkChoices(ctx, list, [&](const ChoiceEntry*, std::uint16_t valueId, bool listed) {
    if (!listed) return true;
    WCHAR* entry = sink.Next();
    if (entry == nullptr) return true;
    const ValueNameRow* row = slotNames ? CtxFindValueSymbol(static_cast<std::int16_t>(list.valueItem), valueId) : nullptr;
    if (row != nullptr && IsSlotListCode(row->value) && ctx->work != nullptr) {
      std::fill(entry, entry + width, WCHAR{0});
      const FreeSizeSlot& slot = ctx->work->freeSizeSlots[SlotOfCode(row->value)];
      StrAnsiToWideN(entry, static_cast<std::size_t>(std::min(width, kSlotNameChars + 1)), slot.listName,
                     kSlotNameChars);
    } else {
      PutResourceName(ctx, entry, width, valueId, &noStrings);
    }
    return true;
  });
  return sink.ListResult();
}

// 1200-dpi dots of a slot to 0.1 mm.
std::int32_t SlotToMm10(std::int32_t dots) {
  return dots <= 0 ? 0 : static_cast<std::int32_t>(UnitDotsToDisplay(int(DisplayUnit::Mm10), std::uint32_t(dots), 1200));
}

std::int32_t Constant(SettingsContext* ctx, int slot) { return static_cast<std::int32_t>(CtxGetConstNumber(ctx, slot)); }

// A numeric node's range; false without one.
bool NumericRange(SettingsContext* ctx, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum) {
  NumericValueRecord range{};
  if (!MdlReadNumericRecord(MdlFindItemNode(itemId, ctx), &range)) return false;
  *minimum = range.minimum;
  *maximum = range.maximum;
  return true;
}

// Two items' ranges: an item whose outputs are asked for must have one.
int PairRange(SettingsContext* ctx, std::uint16_t itemA, std::uint16_t itemB, std::int32_t* minA, std::int32_t* maxA,
              std::int32_t* minB, std::int32_t* maxB) {
  if (minA == nullptr && maxA == nullptr && minB == nullptr && maxB == nullptr) return 0;
  const struct {
    std::uint16_t item;
    std::int32_t* minimum;
    std::int32_t* maximum;
  } sides[] = {{itemA, minA, maxA}, {itemB, minB, maxB}};
  for (const auto& s : sides) {
    if (s.minimum == nullptr && s.maximum == nullptr) continue;
    std::int32_t lo = 0, hi = 0;
    if (!NumericRange(ctx, s.item, &lo, &hi)) return 0;
    if (s.minimum != nullptr) *s.minimum = lo;
    if (s.maximum != nullptr) *s.maximum = hi;
  }
  return 1;
}

// A custom paper limit ({width, length} in 0.1 mm), the minimum or the
// maximum, clamped into the custom-size range of items 916 and 917 in the
// same unit.
MdlSize FreeSizeLimitMm10(SettingsContext* ctx, bool maximum) {
  const int kind = static_cast<int>(DisplayUnit::Mm10);
  const std::int32_t dots[2] = {
      Constant(ctx, maximum ? DrvConstCustomWidthMax : DrvConstCustomWidthMin),
      Constant(ctx, maximum ? DrvConstCustomLengthMax : DrvConstCustomLengthMin)};
  const std::uint16_t items[2] = {item::wdmFreeSizeWidth, item::wdmFreeSizeLength};
  std::int32_t v[2] = {};
  for (int i = 0; i < 2; ++i) {
    v[i] = SlotToMm10(dots[i]);
    std::int32_t lo = 0, hi = 0;
    if (UnitGetFreeSizeRange(ctx, items[i], kind, &lo, &hi)) v[i] = std::clamp(v[i], lo, std::max(lo, hi));
  }
  return MdlSize{v[0], v[1]};
}

}  // namespace

// ---- Choice lists ----
std::int32_t MdlListChoiceCodes(SettingsContext* ctx, std::uint16_t* buffer, std::int32_t capacity,
                                std::uint16_t itemId) {
  ChoiceList list{};
  if (!OpenCodeList(ctx, itemId, &list)) return -1;
  ListSink<std::uint16_t> sink{buffer, capacity, 1};
  return ListCodes(ctx, list, sink);
}

std::int32_t MdlListChoiceNames(SettingsContext* ctx, WCHAR* buffer, std::int32_t capacity, std::int32_t width,
                                std::uint16_t itemId) {
  ChoiceList list{};
  if (!OpenCodeList(ctx, itemId, &list)) return -1;
  return ListNames(ctx, list, buffer, capacity, width, true);
}

std::int32_t MdlListPaperDimensions(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity,
                                    std::uint16_t itemId) {
  // Only the paper item's page list has sizes.
  ChoiceList list{};
  if (itemId != item::dmPaperSize || !OpenList(ctx, itemId, ListNode::Paper, true, &list)) return -1;
  if (buffer != nullptr) LoadFreeSizeSlots(ctx);
  ListSink<std::int32_t> sink{buffer, capacity, 2};
  WalkChoices(ctx, list, [&](const ChoiceEntry* c, std::uint16_t valueId, bool listed) {
    if (!listed) return true;
    std::int32_t* entry = sink.Next();
    if (entry == nullptr) return true;
    const ValueNameRow* row = CtxFindValueSymbol(item::dmPaperSize, valueId);
    if (row != nullptr && (IsSlotListCode(row->value) || row->value == kPaperCustom) && ctx->work != nullptr) {
      const int index = SlotOfCode(row->value);
      if (CtxSeams().prsCaptureCustomSize != nullptr) {
        CtxSeams().prsCaptureCustomSize(ctx, static_cast<std::uint32_t>(row->value), index);
      }
      const FreeSizeSlot& slot = ctx->work->freeSizeSlots[index];
      entry[0] = SlotToMm10(slot.width);
      entry[1] = SlotToMm10(slot.length);
    } else {
      entry[0] = ImgRead<std::int32_t>(c, offsetof(PageChoiceEntry, width));
      entry[1] = ImgRead<std::int32_t>(c, offsetof(PageChoiceEntry, length));
    }
    return true;
  });
  return sink.ListResult();
}

std::int32_t MdlListSourceTrayIds(SettingsContext* ctx, std::uint16_t* buffer, std::int32_t capacity, std::uint16_t) {
  ChoiceList list{};
  if (!OpenSourceList(ctx, &list)) return -1;
  ListSink<std::uint16_t> sink{buffer, capacity, 1};
  return ListCodes(ctx, list, sink);
}

std::int32_t MdlListSourceTrayNames(SettingsContext* ctx, WCHAR* buffer, std::int32_t capacity, std::int32_t width,
                                    std::uint16_t) {
  ChoiceList list{};
  if (!OpenSourceList(ctx, &list)) return -1;
  return ListNames(ctx, list, buffer, capacity, width, false);
}

std::int32_t MdlListAllowedCodes32(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity,
                                   std::uint16_t itemId) {
  ChoiceList list{};
  if (!OpenList(ctx, itemId, ListNode::PickOne, true, &list)) return -1;
  ListSink<std::uint32_t> sink{buffer, capacity, 1};
  return ListCodes(ctx, list, sink);
}

// ---- Resolutions ----
namespace {

// The resolution item the list reads and how: a plain list of dpi values
// (item 38), a plain list of resolution codes (item 152), or one number.
enum class ResolutionSource { None, DpiList, CodeList, Number };

bool UsableResolutionItem(const ItemNode* node, std::int64_t storedDpi) {
  if (node == nullptr) return false;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  if (kind == KindWord(ModelKind::PickOne)) return MdlNodeData(node) != nullptr;
  return kind == KindWord(ModelKind::Numeric) && storedDpi != 0;
}

ResolutionSource ChooseResolutionItem(SettingsContext* ctx, const ItemNode** node, std::int64_t* storedDpi) {
  *storedDpi = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmDstResolutionW));
  *node = MdlFindItemNode(item::kdmDstResolutionW, ctx);
  if (!UsableResolutionItem(*node, *storedDpi)) return ResolutionSource::None;
  if (KindBase(MdlNodeKind(*node)) == KindWord(ModelKind::PickOne)) return ResolutionSource::DpiList;
  // A number item 38 hands over to item 152.
  *node = MdlFindItemNode(item::kdmDstResolutionBoth, ctx);
  if (!UsableResolutionItem(*node, *storedDpi)) return ResolutionSource::None;
  return KindBase(MdlNodeKind(*node)) == KindWord(ModelKind::PickOne) ? ResolutionSource::CodeList
                                                                      : ResolutionSource::Number;
}

void PutResolution(ListSink<std::int32_t>& sink, MdlResolutionMode mode, std::int64_t xDpi, std::int64_t yDpi,
                   std::uint16_t code) {
  std::int32_t* entry = sink.Next();
  if (entry == nullptr) return;
  if (mode == MdlResolutionMode::Codes) {
    entry[0] = code;
  } else {
    entry[0] = static_cast<std::int32_t>(xDpi);
    entry[1] = static_cast<std::int32_t>(yDpi);
  }
}

// Lists the choices of a resolution list; false when any choice, listed or
// not, has no stored value, or a listed one (code lists) no table row.
bool ListResolutionChoices(SettingsContext* ctx, const ItemNode* node, ResolutionSource source, bool listDisabled,
                           MdlResolutionMode mode, ListSink<std::int32_t>& sink) {
  const std::uint16_t item = source == ResolutionSource::DpiList ? std::uint16_t{item::kdmDstResolutionW}
                                                                 : std::uint16_t{item::kdmDstResolutionBoth};
  const ChoiceList list{node, item, !listDisabled};
  // The previous square resolution written in pairs mode: the same square
  // resolution twice in a row is written once.
  std::uint32_t previous = 0;
  return WalkChoices(ctx, list, [&](const ChoiceEntry*, std::uint16_t valueId, bool listed) {
    const ValueNameRow* row = StoredValueRow(item, valueId);
    if (row == nullptr) return false;
    if (!listed) return true;
    if (source == ResolutionSource::DpiList) {
      const auto dpi = static_cast<std::uint32_t>(row->value);
      PutResolution(sink, mode, dpi, dpi, MdlFindResolutionCode(dpi, dpi));
      return true;
    }
    const ResolutionRow* r = MdlFindResolutionByCode(static_cast<std::uint32_t>(row->value));
    if (r == nullptr) return false;
    if (mode == MdlResolutionMode::Codes) {
      PutResolution(sink, mode, r->xDpi, r->yDpi, r->code);
    } else if (r->xDpi == r->yDpi && r->xDpi != previous) {
      PutResolution(sink, mode, r->xDpi, r->yDpi, r->code);
      previous = r->xDpi;
    }
    return true;
  });
}

}  // namespace

std::int32_t MdlListResolutions(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity,
                                MdlResolutionMode mode) {
  std::uint32_t listDisabled = 0;
  SeamSendEvent(ctx, kEventListDisabledResolutions, &listDisabled);
  ListSink<std::int32_t> sink{buffer, capacity, mode == MdlResolutionMode::Codes ? 1 : 2};
  const ItemNode* node = nullptr;
  std::int64_t storedDpi = 0;
  const ResolutionSource source = ChooseResolutionItem(ctx, &node, &storedDpi);
  bool listed = false;
  if (source == ResolutionSource::Number) {
    PutResolution(sink, mode, storedDpi, storedDpi,
                  MdlFindResolutionCode(static_cast<std::uint32_t>(storedDpi), static_cast<std::uint32_t>(storedDpi)));
    listed = true;
  } else if (source != ResolutionSource::None) {
    listed = ListResolutionChoices(ctx, node, source, listDisabled != 0, mode, sink) && sink.count > 0;
  }
  // Without a usable list: the driver's default resolution alone.
  if (!listed) {
    sink.Restart();
    const auto dpi = static_cast<std::uint32_t>(Constant(ctx, DrvConstDefaultResolution));
    PutResolution(sink, mode, dpi, dpi, MdlFindResolutionCode(dpi, dpi));
  }
  return sink.Written();
}

std::int32_t MdlListResolutionCodes(SettingsContext* ctx, std::int32_t* buffer, std::int32_t capacity) {
  return MdlListResolutions(ctx, buffer, capacity, MdlResolutionMode::Codes);
}

const ResolutionRow* MdlFindResolutionByCode(std::uint32_t code) {
  if (code == 0) return nullptr;
  for (const ResolutionRow* r = TblGetResolutions(); r->code != 0; ++r) {
    if (r->code == code) return r;
  }
  return nullptr;
}

std::uint16_t MdlFindResolutionCode(std::uint32_t xDpi, std::uint32_t yDpi) {
  if (xDpi == 0 || yDpi == 0) return 0;
  for (const ResolutionRow* r = TblGetResolutions(); r->code != 0; ++r) {
    if (r->xDpi == xDpi && r->yDpi == yDpi) return r->code;
  }
  return 0;
}

std::uint16_t MdlFindResolutionByWidth(std::uint32_t xDpi) {
  if (xDpi == 0) return 0;
  for (const ResolutionRow* r = TblGetResolutions(); r->code != 0; ++r) {
    if (r->xDpi == xDpi) return r->code;
  }
  return 0;
}

std::uint16_t MdlFindNextResolutionByWidth(std::uint32_t xDpi, std::uint32_t code) {
  const ResolutionRow* r = xDpi != 0 ? MdlFindResolutionByCode(code) : nullptr;
  if (r == nullptr) return 0;
  for (++r; r->code != 0; ++r) {
    if (r->xDpi == xDpi) return r->code;
  }
  return 0;
}

// ---- Single answers ----
std::int32_t MdlGetLandscapeAngle(SettingsContext* ctx) { return Constant(ctx, DrvConstLandscapeAngle); }

int MdlGetFreeSizeBounds(SettingsContext* ctx, MdlSize* minimum, MdlSize* maximum) {
  if (minimum == nullptr || maximum == nullptr) return 0;
  *minimum = MdlSize{MdlGetFreeSizeMinWidth(ctx), MdlGetFreeSizeMinLength(ctx)};
  *maximum = MdlSize{MdlGetFreeSizeMaxWidth(ctx), MdlGetFreeSizeMaxLength(ctx)};
  return 1;
}

std::int32_t MdlGetFreeSizeMinWidth(SettingsContext* ctx) { return Constant(ctx, DrvConstCustomWidthMin); }
std::int32_t MdlGetFreeSizeMinLength(SettingsContext* ctx) { return Constant(ctx, DrvConstCustomLengthMin); }
std::int32_t MdlGetFreeSizeMaxWidth(SettingsContext* ctx) { return Constant(ctx, DrvConstCustomWidthMax); }
std::int32_t MdlGetFreeSizeMaxLength(SettingsContext* ctx) { return Constant(ctx, DrvConstCustomLengthMax); }

std::uint32_t MdlGetFreeSizeLimit16(SettingsContext* ctx, std::int16_t* out, std::int32_t which) {
  const MdlSize s = FreeSizeLimitMm10(ctx, which != 4);
  if (out != nullptr) {
    out[0] = static_cast<std::int16_t>(s.width);
    out[1] = static_cast<std::int16_t>(s.length);
  }
  return (static_cast<std::uint32_t>(s.length) << 16) + static_cast<std::uint16_t>(s.width);
}

int MdlGetFreeSizeLimit32(SettingsContext* ctx, std::int32_t* out, std::int32_t maximum) {
  const MdlSize s = FreeSizeLimitMm10(ctx, maximum != 0);
  if (out != nullptr) {
    out[0] = s.width;
    out[1] = s.length;
  }
  return 1;
}

std::int32_t MdlGetMaxCopies(SettingsContext* ctx) {
  std::int32_t lo = 0, hi = 0;
  return NumericRange(ctx, item::dmCopies, &lo, &hi) ? hi : Constant(ctx, DrvConstMaxCopies);
}

int MdlGetScaleRange(SettingsContext* ctx, std::int16_t* minimums, std::int16_t* maximums) {
  if (minimums == nullptr && maximums == nullptr) return 0;
  std::int32_t lo[2] = {}, hi[2] = {};
  if (!NumericRange(ctx, item::kdmScaleH, &lo[0], &hi[0]) || !NumericRange(ctx, item::kdmScaleV, &lo[1], &hi[1])) {
    return 0;
  }
  for (int i = 0; i < 2; ++i) {
    if (minimums != nullptr) minimums[i] = static_cast<std::int16_t>(lo[i]);
    if (maximums != nullptr) maximums[i] = static_cast<std::int16_t>(hi[i]);
  }
  return 1;
}

int MdlGetMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                      std::int32_t* maxB) {
  return PairRange(ctx, item::kdmMarginOdd, item::kdmMarginEven, minA, maxA, minB, maxB);
}

int MdlGetShiftMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                           std::int32_t* maxB) {
  return PairRange(ctx, item::kdmShiftMarginX, item::kdmShiftMarginY, minA, maxA, minB, maxB);
}

int MdlGetCreepMarginRange(SettingsContext* ctx, std::int32_t* minA, std::int32_t* maxA, std::int32_t* minB,
                           std::int32_t* maxB) {
  return PairRange(ctx, item::kdmCreepMarginInside, item::kdmCreepMarginOutside, minA, maxA, minB, maxB);
}

int MdlIsDuplexInstalled(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmSourceOptionTypeDuplex) != 0 ? 1 : 0; }

int MdlIsItemSupported(SettingsContext* ctx, std::uint32_t, std::uint16_t itemId) {
  const ItemNode* node = MdlFindItemNode(itemId, ctx);
  return node != nullptr && (MdlNodeKind(node) & KindWord(ModelKind::TypeUnknown)) == 0 ? 1 : 0;
}
