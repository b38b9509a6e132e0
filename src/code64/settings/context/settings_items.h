// Typed access to the settings items of a context, by item record or by id:
// raw stored values and value ids (through the item's value map), the changed
// marks and the context's change-flag word.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_read.h"
#include "code64/settings/context/settings_context.h"

// Change-flag bits that an item's changeBits may post.
inline constexpr std::uint64_t kChangeBitsPostMask = 0x11F0000;

// Lookups. Null for an unknown id (ids outside 1-1560 and 10001-10434).
// An item's row is where its id puts it (ItemRowOfId) and must carry the id
// asked for (ids 1561-1994 would otherwise reach the rows of 10001-10434);
// a table of another layout is searched (the rows are sorted by id).
SettingsItem* CtxSearchItemRows(const ItemTable* table, std::uint16_t id);
inline SettingsItem* CtxFindItem(SettingsContext* ctx, std::uint16_t id) {
  if (ctx == nullptr || ctx->items == nullptr || ctx->items->rows == nullptr || id == 0) [[unlikely]] {
    return nullptr;
  }
  const ItemTable* table = ctx->items;
  const int row = ItemRowOfId(id);
  if (row < table->count && table->rows[row].id == id) [[likely]] return &table->rows[row];
  return CtxSearchItemRows(table, id);
}
const WCHAR* CtxGetItemName(SettingsContext* ctx, std::uint16_t id);

// Storage addresses in the live block, the open-time snapshot and the
// LockDefault copy. Null for a null item, part 0, a missing block, or a field
// that would not lie whole inside the settings block.
BYTE* CtxGetItemAddress(SettingsContext* ctx, const SettingsItem* item);
BYTE* CtxGetSnapshotItemAddress(SettingsContext* ctx, const SettingsItem* item);
BYTE* CtxGetLockDefaultItemAddress(SettingsContext* ctx, const SettingsItem* item);

// Typed reads: number kinds give the value as an unsigned 32-bit number
// (signed kinds sign-extended to 32 bits), bit kinds 0 or 1, text and buffer
// kinds the field's address. 0 without storage.
std::uint64_t CtxReadItemValue(SettingsContext* ctx, const SettingsItem* item);
std::uint64_t CtxReadSnapshotItemValue(SettingsContext* ctx, const SettingsItem* item);
std::uint64_t CtxReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item);
std::uint64_t CtxReadItemValueId(SettingsContext* ctx, const SettingsItem* item);
// The read by id for the items the inline read below hands on, the same
// value by the exact road: with the row found (null when none), or without
// it, reading memory only (so a loop of reads keeps the context's fields in
// registers).
std::uint64_t CtxGetItemValueExact(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem);
[[gnu::pure]] std::uint64_t CtxGetItemValueExact(SettingsContext* ctx, std::uint16_t id);
// The usual item: a row where its id puts it and a number or bit whose word
// lies inside the live block. Its row, with the word's start and its type's
// read; null for every other item (the exact roads take those).
inline SettingsItem* CtxUsualItemRow(SettingsContext* ctx, std::uint16_t id, std::uint64_t* start,
                                     const ItemTypeRead** read) {
  if (ctx != nullptr && ctx->items != nullptr && ctx->items->rows != nullptr && ctx->block != nullptr) [[likely]] {
    const ItemTable* table = ctx->items;
    const int row = ItemRowOfId(id);
    if (row >= 0 && row < table->count && table->rows[row].id == id) [[likely]] {
      SettingsItem* item = &table->rows[row];
      const ItemTypeRead& r = ItemTypeReadOf(item->type);
      if (ItemWordStart(item->type, item->offset, r, start)) [[likely]] {
        *read = &r;
        return item;
      }
    }
  }
  return nullptr;
}
// The usual item is read inline: the row, its type's read and one word load.
inline std::uint64_t CtxGetItemValue(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem = nullptr) {
  std::uint64_t start;
  const ItemTypeRead* r;
  if (SettingsItem* item = CtxUsualItemRow(ctx, id, &start, &r)) [[likely]] {
    if (outItem != nullptr) *outItem = item;
    return ReadItemWord(ctx->block, start, *r);
  }
  return outItem != nullptr ? CtxGetItemValueExact(ctx, id, outItem) : CtxGetItemValueExact(ctx, id);
}
// The value of a found item, read inline as above when its word lies in
// the live block; CtxReadItemValue's answer.
inline std::uint64_t CtxReadItemValueInline(SettingsContext* ctx, const SettingsItem* item) {
  if (ctx != nullptr && ctx->block != nullptr && item != nullptr) [[likely]] {
    const ItemTypeRead& r = ItemTypeReadOf(item->type);
    std::uint64_t start;
    if (ItemWordStart(item->type, item->offset, r, &start)) [[likely]] return ReadItemWord(ctx->block, start, r);
  }
  return CtxReadItemValue(ctx, item);
}
std::uint64_t CtxGetSnapshotItemValue(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem = nullptr);
std::uint64_t CtxGetLockDefaultItemValue(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem = nullptr);
// The value id by id by the exact road: the row found (null when none) and
// its value mapped (CtxMapValueToId).
std::uint64_t CtxGetItemValueIdExact(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem);
// The pair of a stored value in a value list (ended by value id 0), passing
// by the values stored but not offered; null when there is none.
inline const ValueMapPair* CtxFindValuePair(const ValueMapPair* list, std::uint64_t value) {
  for (; list->id != 0; ++list) {
    if (list->value == value && list->id != kValueNotOffered) return list;
  }
  return nullptr;
}
// Items whose active value list follows the orientation (ActiveList's
// second list): n-up, duplex, punch and staple types.
inline bool CtxListFollowsOrientation(std::uint64_t id) {
  constexpr std::uint64_t kFirst = item::kdmNUPType;
  static_assert(item::kdmDuplexType - kFirst < 32 && item::kdmPunchType - kFirst < 32 && item::kdmStapleType - kFirst < 32);
  constexpr std::uint32_t kMask = 1u << (item::kdmNUPType - kFirst) | 1u << (item::kdmDuplexType - kFirst) |
                                  1u << (item::kdmPunchType - kFirst) | 1u << (item::kdmStapleType - kFirst);
  return id - kFirst < 32 && ((kMask >> (id - kFirst)) & 1u) != 0;
}
// Whether this build's tray switch table has any row. The table is
// constant, so the answer is worked out once: every mapped value of every
// item passes the switch step below, and with an empty table (this build's)
// that step changes nothing.
bool CtxFindTraySwitchRows();
inline bool CtxTraySwitchesPresent() {
  static const bool present = CtxFindTraySwitchRows();
  return present;
}
// The tray-switch step of a mapped value id with this build's switch table
// (CtxSwitchTrayValueId; an empty table leaves every value id as it is).
std::uint64_t CtxSwitchMappedValueIdByTable(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId);
inline std::uint64_t CtxSwitchMappedValueId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId) {
  return CtxTraySwitchesPresent() ? CtxSwitchMappedValueIdByTable(ctx, item, valueId) : valueId;
}
// The value id of a value of an item whose active list is its first one
// (every item whose list does not follow the orientation): CtxMapValueToId's
// answer for those.
inline std::uint64_t CtxMapValueToIdByFirstList(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value) {
  if (item->side == nullptr || item->side->valueMap == nullptr) return value;
  const ValueMapPair* pair = CtxFindValuePair(item->side->valueMap, value);
  return pair != nullptr ? CtxSwitchMappedValueId(ctx, item, pair->id) : value;
}
// The value id of the usual item, read inline: the row and the word as
// CtxGetItemValue reads them, then the row's own (first) value list; the
// items whose list follows the orientation, and every item the inline read
// hands on, take the exact road. Same answer as CtxGetItemValueIdExact.
inline std::uint64_t CtxGetItemValueId(SettingsContext* ctx, std::uint16_t id, SettingsItem** outItem = nullptr) {
  std::uint64_t start;
  const ItemTypeRead* r;
  SettingsItem* item = CtxUsualItemRow(ctx, id, &start, &r);
  if (item != nullptr && !CtxListFollowsOrientation(id)) [[likely]] {
    if (outItem != nullptr) *outItem = item;
    return CtxMapValueToIdByFirstList(ctx, item, ReadItemWord(ctx->block, start, *r));
  }
  return CtxGetItemValueIdExact(ctx, id, outItem);
}
// The value id of a found item read inline the same way: CtxReadItemValueId's
// answer.
inline std::uint64_t CtxReadItemValueIdInline(SettingsContext* ctx, const SettingsItem* item) {
  if (ctx != nullptr && ctx->block != nullptr && item != nullptr && !CtxListFollowsOrientation(item->id)) [[likely]] {
    const ItemTypeRead& r = ItemTypeReadOf(item->type);
    std::uint64_t start;
    if (ItemWordStart(item->type, item->offset, r, &start)) [[likely]] {
      return CtxMapValueToIdByFirstList(ctx, item, ReadItemWord(ctx->block, start, r));
    }
  }
  return CtxReadItemValueId(ctx, item);
}

// Typed writes. Number kinds take the low bits, bit kinds set the bit for any
// non-zero value. Text kinds take a pointer to a terminated text (narrow or
// wide as the kind says) and read it up to its terminator only: at most the
// field's size less one character is kept, the rest of the field is zeroed,
// and the field always ends in a terminator. Buffer kinds, and the two
// application exchange blocks (binary blocks in text-kind fields, items 702
// and 703), take a pointer to a source of at least the field's size and copy
// exactly that size. A null pointer clears the field. The live-block writes mark the item changed, set
// the work area's modified flag and post the item's changeBits.
void CtxWriteItemValue(SettingsContext* ctx, SettingsItem* item, std::uint64_t value);
void CtxWriteSnapshotItemValue(SettingsContext* ctx, SettingsItem* item, std::uint64_t value);
void CtxWriteItemValueId(SettingsContext* ctx, SettingsItem* item, std::uint64_t valueId);
inline void CtxSetItemValue(SettingsContext* ctx, std::uint16_t id, std::uint64_t value) {
  if (SettingsItem* item = CtxFindItem(ctx, id)) CtxWriteItemValue(ctx, item, value);
}
void CtxSetSnapshotItemValue(SettingsContext* ctx, std::uint16_t id, std::uint64_t value);
void CtxSetItemValueId(SettingsContext* ctx, std::uint16_t id, std::uint64_t valueId);

// A temporary write to a number item: what the write changes (the value,
// the item's flags, the modified flag, the change-flag word), saved before
// and put back after, so that a query which sets an item for a moment
// leaves the context as it found it.
struct CtxItemWriteUndo {
  std::uint64_t value;
  std::uint64_t flags;
  std::int32_t modified;
  std::uint32_t changeFlags;
};
CtxItemWriteUndo CtxSaveItemForUndo(SettingsContext* ctx, const SettingsItem* item);
void CtxUndoItemWrite(SettingsContext* ctx, SettingsItem* item, const CtxItemWriteUndo& undo);

// Value maps. The active list is the first, or the second for items 92 and 94
// while dmOrientation is 2 and for items 120 and 121 while the page image lies
// landscape (the orientation judge below).
std::uint64_t CtxMapValueToId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value);
std::uint64_t CtxMapIdToValue(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId);
int CtxIsValueMapped(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value);
// CtxMapIdToValue also takes an id of the list that is not active (an item's
// two lists name the same stored values). CtxPeerValueId answers, for an item
// with two lists, the id the other list gives the stored value the id stands
// for (a model that names the first list's choices only finds its option for
// a landscape value this way); the id unchanged for other items and for ids
// neither list names.
std::uint64_t CtxPeerValueId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId);
// The tray-switch step of CtxMapValueToId over a switch table ({value id,
// replacement, switch item} rows ended by a zero value id): for a tray item,
// the first row of the value id whose switch item reads non-zero gives its
// replacement; while the tray lock is on, items 13, 918, 342 and 346 take it
// only when the lock override item is set. Other value ids come back as given.
struct TraySwitchRow;
std::uint64_t CtxSwitchTrayValueId(SettingsContext* ctx, const SettingsItem* item, std::uint64_t valueId,
                                   const TraySwitchRow* rows);

// The effective-orientation predicate that chooses the landscape lists of
// items 120 and 121 belongs to the rules; they install it here. Without one
// the portrait lists apply.
using OrientationJudge = int (*)(SettingsContext* ctx);
void CtxSetOrientationJudge(OrientationJudge judge);

// Text items. CtxGetItemText copies the item's text into dst (capacity in
// characters, always terminated) and returns the item's address; a non-text
// item gives the text "wrong". CtxSetItemText clears the item (marking it),
// then stores src cut to the field, always terminated. Both return null when
// a pointer is null, the capacity is 0 or the item has no storage.
BYTE* CtxGetItemText(SettingsContext* ctx, const SettingsItem* item, WCHAR* dst, std::size_t dstChars);
BYTE* CtxSetItemText(SettingsContext* ctx, SettingsItem* item, const WCHAR* src);

// The context's change-flag word. Adding 0 clears the word; adding bits with
// any of the low 16 bits clears the low 16 bits first. Clearing bits 28-31
// also clears them in the flag words of the undo levels.
void CtxAddChangeFlags(SettingsContext* ctx, std::uint32_t bits);
std::uint32_t CtxGetChangeFlags(SettingsContext* ctx);
void CtxClearChangeFlags(SettingsContext* ctx, std::uint32_t bits);

// Tray items (their value ids may be switched through the tray switch table).
int CtxIsTrayItem(std::uint16_t id);
