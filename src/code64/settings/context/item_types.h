// Settings items: the static item definition, the per-context item record,
// the type word and the value kinds.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Part of the settings block that holds an item's field (type word bits 30-31).
enum class ItemPart : std::uint32_t { None = 0, Devmode = 1, Device = 2, Work = 3 };

// Where an item is stored outside the settings block.
enum class ItemStorage : std::uint64_t { NotStored = 0, WithPart = 1, IniKey = 2 };

// Value kinds (type word bits 24-29). Kinds 16 to 47 are single bits: kind
// 16 + n is bit n of a little-endian word at the item's offset.
enum class ValueKind : std::uint32_t {
  Signed8 = 1,
  Signed16 = 2,
  Word32 = 3,
  Unsigned8 = 4,
  Unsigned16 = 5,
  Unsigned32 = 6,
  NarrowText = 7,
  WideText = 8,
  Buffer = 9,
  NarrowText2 = 10,
  WideText2 = 11,
  Buffer2 = 12,
  // Further text kinds: stored and measured like the texts above.
  Text13 = 13,
  Text14 = 14,
  Text15 = 15,
  FirstBit = 16,
  LastBit = 47,
};

// ItemTypeWord: bits 0-15 the field size in bytes, 24-29 the value kind,
// 30-31 the part.
constexpr std::uint32_t ItemTypeSize(std::uint64_t type) { return static_cast<std::uint32_t>(type & 0xFFFF); }
constexpr ValueKind ItemTypeKind(std::uint64_t type) { return static_cast<ValueKind>((type >> 24) & 0x3F); }
constexpr ItemPart ItemTypePart(std::uint64_t type) { return static_cast<ItemPart>((type >> 30) & 3); }
constexpr std::uint32_t MakeItemType(ItemPart part, ValueKind kind, std::uint32_t size) {
  return (static_cast<std::uint32_t>(part) << 30) | (static_cast<std::uint32_t>(kind) << 24) | (size & 0xFFFF);
}
constexpr bool IsBitKind(ValueKind k) { return k >= ValueKind::FirstBit && k <= ValueKind::LastBit; }
constexpr bool IsNarrowTextKind(ValueKind k) { return k == ValueKind::NarrowText || k == ValueKind::NarrowText2; }
constexpr bool IsWideTextKind(ValueKind k) { return k == ValueKind::WideText || k == ValueKind::WideText2; }
// Every kind whose value is a text (a rule reads its length).
constexpr bool IsTextKind(ValueKind k) {
  return IsNarrowTextKind(k) || IsWideTextKind(k) || (k >= ValueKind::Text13 && k <= ValueKind::Text15);
}
constexpr bool IsBufferKind(ValueKind k) { return k == ValueKind::Buffer || k == ValueKind::Buffer2; }

// One pair of a value map. A list ends with a pair whose value id is 0; the
// maps of items 92, 94, 120 and 121 hold a second list after the first's end.
// An empty list (a second zero pair in a row) ends every map.
struct ValueMapPair {
  std::uint32_t value;  // stored value
  std::uint16_t id;     // value id; kValueNotOffered: stored but not offered
  std::uint16_t zero;
};
inline constexpr std::uint16_t kValueNotOffered = 0xFFFF;

// Item flag fields (2 bits each).
inline constexpr std::uint64_t kItemFlagChangedMask = 0x3;
inline constexpr std::uint64_t kItemFlagChanged = 0x1;
inline constexpr std::uint64_t kItemFlagPreset = 0x1 << 2;
inline constexpr std::uint64_t kItemFlagQuality = 0x1 << 4;
inline constexpr std::uint64_t kItemFlagStamp = 0x1 << 6;
inline constexpr std::uint64_t kItemFlagMask = 0x3FF;

// A row of the static item table (eleven 64-bit fields).
struct SettingsItemDef {
  std::uint64_t id;
  std::uint64_t symbol;  // symbol number, 0: none
  std::uint64_t type;    // ItemTypeWord in the low 32 bits
  std::uint64_t offset;  // inside the item's part
  ItemStorage storage;
  const WCHAR* iniSection;
  const WCHAR* iniKey;
  const ValueMapPair* valueMap;
  std::uint64_t unitClass;
  std::uint64_t flags;
  const WCHAR* name;  // field name, null for items 704-722, computed and control-value items
};

// Per-item side record of a context's item table.
struct ItemSide {
  const ValueMapPair* valueMap;
  const WCHAR* name;
};

// The per-context copy of a row.
struct SettingsItem {
  std::uint64_t id;
  std::uint64_t symbol;
  std::uint64_t type;
  std::uint64_t offset;
  ItemStorage storage;
  const WCHAR* iniSection;
  const WCHAR* iniKey;
  std::uint64_t unitClass;
  std::uint64_t flags;  // bits 0-9 of the row's flags, bits 0-1 the changed mark
  ItemSide* side;
  std::uint64_t changeBits;  // set by the UI DLL; ORed (mask 0x11F0000) into the change-flag word by writes
};

// The static item table: ids 1-1560 then 10001-10434, sorted by id.
struct ItemDefTable {
  std::int16_t count;
  const SettingsItemDef* rows;
};

// A context's item table. A copy of the static table keeps its source: the
// rows' ids are the source's, row by row, for the table's life (nothing
// writes a row's id), which lets tables built per layout recognise it.
struct ItemTable {
  std::int16_t count;
  SettingsItem* rows;
  const ItemDefTable* defs;  // the copied table; null for any other
};
