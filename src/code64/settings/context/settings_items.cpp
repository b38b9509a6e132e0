// Settings items: lookup by id, storage addresses, typed reads and writes,
// value maps, text items and the change-flag word.
#include "code64/settings/context/settings_items.h"

#include <atomic>
#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"

namespace {

std::atomic<OrientationJudge> g_orientationJudge{nullptr};

// Where an item's field starts inside a block; false when it has none there.
[[gnu::always_inline]] inline bool ItemStart(const SettingsItem* item, std::uint64_t* start) {
  if (ItemTypePart(item->type) == ItemPart::None) [[unlikely]] {
    return false;
  }
  *start = ItemTypeReadOf(item->type).partStart + item->offset;
  return *start + ItemTypeSize(item->type) <= kSettingsBlockSize;
}

BYTE* ItemAddressIn(BYTE* block, const SettingsItem* item) {
  std::uint64_t start = 0;
  if (block == nullptr || item == nullptr || !ItemStart(item, &start)) return nullptr;
  return block + start;
}

}  // namespace

SettingsItem* CtxSearchItemRows(const ItemTable* table, std::uint16_t id) {
  int lo = 0, hi = table->count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    std::uint64_t mid_id = table->rows[mid].id;
    if (mid_id == id) return &table->rows[mid];
    if (mid_id < id) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

namespace {

// A number or bit field that the word at its start holds whole (the
// fields the inline read takes, ItemWordStart), written in place as WriteAt
// writes it: a number's low 1, 2 or 4 bytes, a bit's one byte. False for
// every other item, which takes the exact road.
[[gnu::always_inline]] inline bool WriteWordField(BYTE* block, const SettingsItem* item, std::uint64_t value) {
  const ItemTypeRead& r = ItemTypeReadOf(item->type);
  std::uint64_t start = 0;
  if (r.need > sizeof(std::uint32_t) || !ItemWordStart(item->type, item->offset, r, &start)) return false;
  BYTE* addr = block + start;
  if (IsBitKind(ItemTypeKind(item->type))) {
    // Bit kind 16 + n is bit n % 8 of byte n / 8: the mask's top byte.
    BYTE* byte = addr + (r.need - 1);
    const auto bit = static_cast<BYTE>(r.mask >> (8 * (r.need - 1)));
    *byte = static_cast<BYTE>(value != 0 ? *byte | bit : *byte & ~bit);
    return true;
  }
  const auto v = static_cast<std::uint32_t>(value);
  switch (r.need) {
    case 1:
      addr[0] = static_cast<BYTE>(v);
      break;
    case 2:
      std::memcpy(addr, &v, 2);  // little-endian: the low bytes
      break;
    default:
      std::memcpy(addr, &v, 4);
      break;
  }
  return true;
}

BYTE* SnapshotBlock(SettingsContext* ctx) { return ctx && ctx->work ? ctx->work->openSnapshot : nullptr; }
BYTE* LockDefaultBlock(SettingsContext* ctx) { return ctx && ctx->work ? ctx->work->lockDefault : nullptr; }
BYTE* LiveBlock(SettingsContext* ctx) { return ctx ? ctx->block : nullptr; }

// Byte of a bit item that holds its bit, with the bit number in that byte;
// null when the bit lies outside the item's field.
BYTE* BitByte(BYTE* addr, const SettingsItem* item, int* bit) {
  int n = static_cast<int>(ItemTypeKind(item->type)) - static_cast<int>(ValueKind::FirstBit);
  std::uint32_t byte = static_cast<std::uint32_t>(n / 8);
  if (byte >= ItemTypeSize(item->type)) return nullptr;
  *bit = n % 8;
  return addr + byte;
}

// The need bytes of a field at the block's end, as a little-endian word.
[[gnu::noinline]] std::uint32_t LoadTail(const BYTE* addr, std::uint32_t need) {
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < need; ++i) word |= static_cast<std::uint32_t>(addr[i]) << (8 * i);
  return word;
}

// addr is the field of an item at start inside its block (ItemAddressIn).
std::uint64_t ReadField(const BYTE* addr, std::uint64_t start, const SettingsItem* item) {
  const ItemTypeRead& r = ItemTypeReadOf(item->type);
  if (r.need == kItemAddressNeed) return reinterpret_cast<std::uintptr_t>(addr);
  if (ItemTypeSize(item->type) < r.need) return 0;
  // All four bytes of the word when the block holds them (a block is
  // kSettingsBlockSize bytes), else only the need bytes.
  if (start + 4 > kSettingsBlockSize) return ItemValueFromWord(LoadTail(addr, r.need), r);
  return ReadItemWord(addr, 0, r);
}

// An item's value in a block; 0 without a block or a field in it.
std::uint64_t ReadIn(BYTE* block, const SettingsItem* item) {
  std::uint64_t start = 0;
  if (block == nullptr || item == nullptr || !ItemStart(item, &start)) return 0;
  return ReadField(block + start, start, item);
}

// The application exchange request and answer (kdmQvexMember, kdmQvexCaps)
// are binary blocks with zero bytes anywhere, though their fields are of a
// text kind.
bool IsBinaryBlockItem(std::uint64_t id) { return id == item::kdmQvexMember || id == item::kdmQvexCaps; }

void WriteAt(BYTE* addr, const SettingsItem* item, std::uint64_t value) {
  ValueKind kind = ItemTypeKind(item->type);
  std::uint32_t size = ItemTypeSize(item->type);
  auto put = [&](std::uint32_t n) {
    if (size < n) return;
    std::uint32_t v = static_cast<std::uint32_t>(value);
    std::memcpy(addr, &v, n);  // little-endian: the low n bytes
  };
  switch (kind) {
    case ValueKind::Signed8:
    case ValueKind::Unsigned8:
      put(1);
      return;
    case ValueKind::Signed16:
    case ValueKind::Unsigned16:
      put(2);
      return;
    case ValueKind::Word32:
    case ValueKind::Unsigned32:
      put(4);
      return;
    default:
      break;
  }
  if (IsBitKind(kind)) {
    int bit = 0;
    BYTE* b = BitByte(addr, item, &bit);
    if (b == nullptr) return;
    if (value != 0) {
      *b = static_cast<BYTE>(*b | (1u << bit));
    } else {
      *b = static_cast<BYTE>(*b & ~(1u << bit));
    }
    return;
  }
  const auto* src = reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(value));
  if (src == nullptr) {
    std::memset(addr, 0, size);
    return;
  }
  // A buffer field, and an exchange block held in a text-kind field, takes
  // exactly its size from a source of that size.
  if (!IsTextKind(kind) || IsBinaryBlockItem(item->id)) {
    std::memmove(addr, src, size);
    return;
  }
  // A text is read up to its terminator only (the source may be shorter
  // than the field), cut to leave room for the field's own terminator, and
  // the rest of the field is zeroed. The source is measured before anything
  // moves, so a source inside the block may overlap the field.
  const std::uint32_t unit = IsWideTextKind(kind) ? sizeof(WCHAR) : 1;
  const std::uint32_t room = size / unit;
  std::uint32_t chars = 0;
  if (room > 0) {
    const BYTE zero[sizeof(WCHAR)] = {};
    while (chars + 1 < room && std::memcmp(src + chars * unit, zero, unit) != 0) ++chars;
  }
  std::memmove(addr, src, chars * unit);
  std::memset(addr + chars * unit, 0, size - chars * unit);
}

// The active value list of an item's map, or null.
// The list after the first list's terminator: the landscape list of the items
// whose list follows the orientation; null for every other item.
const ValueMapPair* SecondList(const SettingsItem* item) {
  if (!CtxListFollowsOrientation(item->id)) return nullptr;
  const ValueMapPair* list = item->side->valueMap;
  while (list->id != 0) ++list;
  return list + 1;
}

const ValueMapPair* ActiveList(SettingsContext* ctx, const SettingsItem* item) {
  if (item == nullptr || item->side == nullptr || item->side->valueMap == nullptr) return nullptr;
  const ValueMapPair* list = item->side->valueMap;
  bool second = false;
  switch (item->id) {
    case item::kdmNUPType:
    case item::kdmDuplexType:
      second = CtxGetItemValue(ctx, item::dmOrientation) == 2;
      break;
    case item::kdmPunchType:
    case item::kdmStapleType: {
      OrientationJudge judge = g_orientationJudge.load(std::memory_order_relaxed);
      second = judge != nullptr && judge(ctx) == 1;
      break;
    }
    default:
      break;
  }
  return second ? SecondList(item) : list;
}

// The list that is not active, for the items with two lists; null otherwise.
const ValueMapPair* InactiveList(const SettingsItem* item, const ValueMapPair* active) {
  const ValueMapPair* second = SecondList(item);
  if (second == nullptr) return nullptr;
  return active == second ? item->side->valueMap : second;
}

// The pair of a value id in a list, null when the list does not name it.
const ValueMapPair* FindIdPair(const ValueMapPair* list, std::uint64_t valueId) {
  for (const ValueMapPair* p = list; p->id != 0; ++p) {
    if (p->id == (valueId & 0xFFFF)) return p;
  }
  return nullptr;
}

void MarkWritten(SettingsContext* ctx, SettingsItem* item) {
  item->flags = (item->flags & ~kItemFlagChangedMask) | kItemFlagChanged;
  if (ctx->work) ctx->work->modified = 1;
}

}  // namespace

ItemTable* CtxCopyItemTable(const ItemDefTable* defs) {
  if (defs == nullptr || defs->count <= 0) return nullptr;
  auto* table = static_cast<ItemTable*>(MemAllocZero(sizeof(ItemTable)));
  if (table == nullptr) return nullptr;
  std::size_t n = static_cast<std::size_t>(defs->count);
  table->rows = static_cast<SettingsItem*>(MemAllocZero(n * sizeof(SettingsItem)));
  auto* sides = static_cast<ItemSide*>(MemAllocZero(n * sizeof(ItemSide)));
  if (table->rows == nullptr || sides == nullptr) {
    MemFree(sides);
    MemFree(table->rows);
    MemFree(table);
    return nullptr;
  }
  // The side records are one array; the first row's side points at its start.
  for (std::size_t i = 0; i < n; ++i) {
    const SettingsItemDef& d = defs->rows[i];
    SettingsItem& r = table->rows[i];
    r = SettingsItem{d.id, d.symbol, d.type & 0xFFFFFFFFu, d.offset, d.storage, d.iniSection, d.iniKey,
                     d.unitClass, d.flags & kItemFlagMask, &sides[i], 0};
    sides[i] = ItemSide{d.valueMap, d.name};
  }
  table->count = defs->count;
  table->defs = defs;
  return table;
}

void CtxFreeItemTable(ItemTable* table) {
  if (table == nullptr) return;
  if (table->rows != nullptr) MemFree(table->rows[0].side);
  MemFree(table->rows);
  MemFree(table);
}

const WCHAR* CtxGetItemName(SettingsContext* ctx, std::uint16_t id) {
  SettingsItem* item = CtxFindItem(ctx, id);
  return item && item->side ? item->side->name : nullptr;
}

BYTE* CtxGetItemAddress(SettingsContext* ctx, const SettingsItem* item) {
  return ItemAddressIn(LiveBlock(ctx), item);
}
BYTE* CtxGetSnapshotItemAddress(SettingsContext* ctx, const SettingsItem* item) {
  return ItemAddressIn(SnapshotBlock(ctx), item);
}
BYTE* CtxGetLockDefaultItemAddress(SettingsContext* ctx, const SettingsItem* item) {
  return ItemAddressIn(LockDefaultBlock(ctx), item);
}

std::uint64_t CtxReadItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return ReadIn(LiveBlock(ctx), item);
}
std::uint64_t CtxReadSnapshotItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return ReadIn(SnapshotBlock(ctx), item);
}
std::uint64_t CtxReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return ReadIn(LockDefaultBlock(ctx), item);
}
std::uint64_t CtxReadItemValueId(SettingsContext* ctx, const SettingsItem* item) {
  return CtxMapValueToId(ctx, item, CtxReadItemValue(ctx, item));
}

std::uint64_t CtxGetItemValueExact(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (outItem) *outItem = item;
  return item ? ReadIn(LiveBlock(ctx), item) : 0;
}
std::uint64_t CtxGetItemValueExact(SettingsContext* ctx, std::uint16_t id) {
  return CtxGetItemValueExact(ctx, id, nullptr);
}
std::uint64_t CtxGetSnapshotItemValue(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (outItem) *outItem = item;
  return item ? CtxReadSnapshotItemValue(ctx, item) : 0;
}
std::uint64_t CtxGetLockDefaultItemValue(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (outItem) *outItem = item;
  return item ? CtxReadLockDefaultItemValue(ctx, item) : 0;
}
std::uint64_t CtxGetItemValueIdExact(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (outItem) *outItem = item;
  return item ? CtxReadItemValueId(ctx, item) : 0;
}

void CtxWriteItemValue(SettingsContext* ctx, SettingsItem* item, std::uint64_t value) {
  BYTE* block = LiveBlock(ctx);
  if (block == nullptr || item == nullptr) return;
  if (!WriteWordField(block, item, value)) {
    BYTE* addr = ItemAddressIn(block, item);
    if (addr == nullptr) return;
    WriteAt(addr, item, value);
  }
  MarkWritten(ctx, item);
  // The vertical scale follows the horizontal one while both are tied.
  if (item->id == item::kdmScaleH && CtxGetItemValue(ctx, item::kdmScaleType) == 1) {
    CtxSetItemValue(ctx, item::kdmScaleV, value);
  }
  std::uint32_t posted = static_cast<std::uint32_t>(item->changeBits & kChangeBitsPostMask);
  if (posted != 0) CtxAddChangeFlags(ctx, posted);
}

void CtxWriteSnapshotItemValue(SettingsContext* ctx, SettingsItem* item, std::uint64_t value) {
  BYTE* addr = CtxGetSnapshotItemAddress(ctx, item);
  if (addr != nullptr) WriteAt(addr, item, value);
}

void CtxWriteItemValueId(SettingsContext* ctx, SettingsItem* item, std::uint64_t valueId) {
  CtxWriteItemValue(ctx, item, CtxMapIdToValue(ctx, item, valueId));
}

void CtxSetSnapshotItemValue(SettingsContext* ctx, std::uint16_t id, std::uint64_t value) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item) CtxWriteSnapshotItemValue(ctx, item, value);
}
void CtxSetItemValueId(SettingsContext* ctx, std::uint16_t id, std::uint64_t valueId) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item) CtxWriteItemValueId(ctx, item, valueId);
}

CtxItemWriteUndo CtxSaveItemForUndo(SettingsContext* ctx, const SettingsItem* item) {
  CtxItemWriteUndo undo{};
  if (item == nullptr) return undo;
  undo.value = CtxReadItemValue(ctx, item);
  undo.flags = item->flags;
  if (ctx->work != nullptr) {
    undo.modified = ctx->work->modified;
    undo.changeFlags = ctx->work->changeFlags;
  }
  return undo;
}

void CtxUndoItemWrite(SettingsContext* ctx, SettingsItem* item, const CtxItemWriteUndo& undo) {
  if (item == nullptr) return;
  if (BYTE* addr = CtxGetItemAddress(ctx, item)) WriteAt(addr, item, undo.value);
  item->flags = undo.flags;
  if (ctx->work != nullptr) {
    ctx->work->modified = undo.modified;
    ctx->work->changeFlags = undo.changeFlags;
  }
}

void CtxSetOrientationJudge(OrientationJudge judge) { g_orientationJudge.store(judge, std::memory_order_relaxed); }

int CtxIsTrayItem(std::uint16_t id) {
  static constexpr std::uint16_t kTrayItems[] = {13,   123,  125,  127,  342,  346,   408,   918,   923,
                                                 997,  998,  999,  1003, 1005, 1006,  1007,  1008,  1009,
                                                 1120, 1124, 1128, 1132, 1136, 1140,  1144,  1148,  1152,
                                                 1156, 10276, 10277, 10278, 10279, 10280, 10288};
  return std::binary_search(std::begin(kTrayItems), std::end(kTrayItems), id) ? 1 : 0;
}

std::uint64_t CtxMapValueToId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value) {
  const ValueMapPair* list = ActiveList(ctx, item);
  if (list == nullptr) return value;
  const ValueMapPair* hit = CtxFindValuePair(list, value);
  return hit != nullptr ? CtxSwitchMappedValueId(ctx, item, hit->id) : value;
}

bool CtxFindTraySwitchRows() {
  const TraySwitchRow* rows = TblGetTraySwitches();
  return rows != nullptr && rows->valueId != 0;
}

std::uint64_t CtxSwitchMappedValueIdByTable(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId) {
  // Tray value ids may be switched to a replacement.
  return CtxSwitchTrayValueId(ctx, item, valueId, TblGetTraySwitches());
}

std::uint64_t CtxSwitchTrayValueId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId,
                                   const TraySwitchRow* rows) {
  // An empty switch table (this build's) switches nothing: asked first, as
  // every mapped value of every item passes here.
  if (item == nullptr || rows == nullptr || rows->valueId == 0) return valueId;
  if (!CtxIsTrayItem(static_cast<std::uint16_t>(item->id))) return valueId;
  std::uint64_t id = item->id;
  bool trayLockItem = id == 13 || id == 918 || id == 342 || id == 346;
  // A row applies while the item it names is on: its value, not its id.
  for (const TraySwitchRow* r = rows; r->valueId != 0; ++r) {
    if (r->valueId != valueId || CtxGetItemValue(ctx, r->switchItem) == 0) continue;
    if (trayLockItem && CtxIsTrayLocked(ctx)) {
      return CtxGetItemValue(ctx, item::kdmLockInfoLockSmallPaperTray) != 0 ? r->replacementId : valueId;
    }
    return r->replacementId;
  }
  return valueId;
}

std::uint64_t CtxMapIdToValue(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId) {
  const ValueMapPair* list = ActiveList(ctx, item);
  if (list == nullptr) return valueId;
  std::uint64_t id = valueId;
  if (CtxIsTrayItem(static_cast<std::uint16_t>(item->id)) && CtxTraySwitchesPresent()) {
    for (const TraySwitchRow* r = TblGetTraySwitches(); r->valueId != 0; ++r) {
      if (r->replacementId == id) {
        id = r->valueId;
        break;
      }
    }
  }
  // Both lists of an item name the same stored values, so an id of the list
  // that is not active (the value lists the model's choices and pages name
  // are the first ones) still stands for its value instead of being stored
  // as a number the item does not have.
  const ValueMapPair* hit = FindIdPair(list, id);
  if (hit == nullptr) {
    const ValueMapPair* other = InactiveList(item, list);
    if (other != nullptr) hit = FindIdPair(other, id);
  }
  return hit != nullptr ? hit->value : id;
}

std::uint64_t CtxPeerValueId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId) {
  const ValueMapPair* list = ActiveList(ctx, item);
  const ValueMapPair* other = list != nullptr ? InactiveList(item, list) : nullptr;
  if (other == nullptr) return valueId;
  // The id may belong to either list: the peer is the pair of the same value
  // in the list the id is not from.
  const ValueMapPair* from = FindIdPair(list, valueId);
  const ValueMapPair* to = other;
  if (from == nullptr) {
    from = FindIdPair(other, valueId);
    to = list;
  }
  if (from == nullptr || from->id == kValueNotOffered) return valueId;
  const ValueMapPair* peer = CtxFindValuePair(to, from->value);
  return peer != nullptr ? peer->id : valueId;
}

int CtxIsValueMapped(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value) {
  const ValueMapPair* list = ActiveList(ctx, item);
  if (list == nullptr) return 0;
  for (const ValueMapPair* p = list; p->id != 0; ++p) {
    if (p->value == value && p->id != kValueNotOffered) return 1;
  }
  return 0;
}

BYTE* CtxGetItemText(SettingsContext* ctx, const SettingsItem* item, WCHAR* dst, std::size_t dstChars) {
  if (ctx == nullptr || item == nullptr || dst == nullptr || dstChars == 0) return nullptr;
  BYTE* addr = CtxGetItemAddress(ctx, item);
  if (addr == nullptr) return nullptr;
  ValueKind kind = ItemTypeKind(item->type);
  std::uint32_t size = ItemTypeSize(item->type);
  if (IsNarrowTextKind(kind)) {
    StrAnsiToWideN(dst, dstChars, reinterpret_cast<const char*>(addr), size);
  } else if (IsWideTextKind(kind)) {
    // The field may be unaligned inside the block: read it unit by unit.
    std::size_t chars = size / sizeof(WCHAR);
    std::size_t n = 0;
    for (; n < chars && n + 1 < dstChars; ++n) {
      WCHAR c;
      std::memcpy(&c, addr + n * sizeof(WCHAR), sizeof c);
      if (c == 0) break;
      dst[n] = c;
    }
    dst[n] = 0;
  } else {
    StrAnsiToWideN(dst, dstChars, "wrong", 6);
  }
  return addr;
}

BYTE* CtxSetItemText(SettingsContext* ctx, SettingsItem* item, const WCHAR* src) {
  if (ctx == nullptr || item == nullptr || src == nullptr) return nullptr;
  BYTE* addr = CtxGetItemAddress(ctx, item);
  if (addr == nullptr) return nullptr;
  CtxWriteItemValue(ctx, item, 0);
  ValueKind kind = ItemTypeKind(item->type);
  std::uint32_t size = ItemTypeSize(item->type);
  if (size == 0) return addr;
  if (IsNarrowTextKind(kind)) {
    StrWideToAnsiN(reinterpret_cast<char*>(addr), size, src, size);
  } else if (IsWideTextKind(kind)) {
    std::size_t chars = size / sizeof(WCHAR);
    if (chars == 0) return addr;
    std::size_t n = 0;
    while (n + 1 < chars && src[n] != 0) ++n;
    std::memcpy(addr, src, n * sizeof(WCHAR));  // the terminator is already zero
  }
  return addr;
}

void CtxAddChangeFlags(SettingsContext* ctx, std::uint32_t bits) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  std::uint32_t& word = ctx->work->changeFlags;
  if (bits == 0) {
    word = 0;
    return;
  }
  if (bits & 0xFFFF) word &= 0xFFFF0000u;
  word |= bits;
}

std::uint32_t CtxGetChangeFlags(SettingsContext* ctx) {
  return ctx && ctx->work ? ctx->work->changeFlags : 0;
}

void CtxClearChangeFlags(SettingsContext* ctx, std::uint32_t bits) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  ctx->work->changeFlags &= ~bits;
  if (bits >= 0x10000000u) {
    for (std::uint32_t& w : ctx->work->undoFlags) w &= ~bits;
    for (std::int32_t i = 0; i < ctx->work->undoOverflowCount; ++i) ctx->work->undoOverflow[i].flags &= ~bits;
  }
}
