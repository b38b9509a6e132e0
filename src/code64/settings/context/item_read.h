// How an item's field reads as a number or bit: one table row per high byte
// of the type word (the part and the value kind), so that a read is a row of
// this table and one word load instead of a branch per kind and part. The
// item store's reads and the inline read by id (settings_items.h) share it.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_block.h"

// need: the field bytes the kind reads (a shorter field reads 0); kinds that
// are neither numbers nor bits read as the field's address, and their need
// is kItemAddressNeed, above every field size, so that one comparison sends
// them off a number read. partStart: where the part starts in the block; the
// part without storage starts at the block's end, so that the bound check
// sends its items off too. From the little-endian word at the field: the
// bits of the mask, brought down by a multiplication with scale and a shift
// by 32 (a bit kind 16 + n is bit n of that word, the bit of byte n / 8 that
// its byte-wise definition names), then sign-extended through the sign bit
// (an xor and a subtraction): no shift by a variable count. slack: how much
// longer than need a field may be and still lie within the word (4 - need;
// 0 for the address kinds).
struct ItemTypeRead {
  std::uint64_t scale;
  std::uint32_t need;
  std::uint32_t mask;
  std::uint16_t partStart;
  std::uint16_t signBit;
  std::uint32_t slack;
};
inline constexpr std::uint32_t kItemAddressNeed = 0x10000;

constexpr std::array<ItemTypeRead, 256> MakeItemTypeReads() {
  // The part starts are fixed: the ones a block records come from outside
  // data (a DEVMODE of an application) and must never move an item.
  constexpr std::uint32_t kPartStarts[4] = {kSettingsBlockSize, kPartDevmodeOffset, kPartDeviceOffset,
                                            kPartWorkOffset};
  static_assert(static_cast<int>(ItemPart::None) == 0 && kSettingsBlockSize <= 0xFFFF);
  constexpr std::uint64_t kWhole = std::uint64_t{1} << 32;
  std::array<ItemTypeRead, 64> kinds{};
  auto kind = [](std::uint64_t scale, std::uint32_t need, std::uint32_t mask, std::uint16_t signBit) {
    return ItemTypeRead{scale, need, mask, 0, signBit, need <= 4 ? 4 - need : 0};
  };
  for (ItemTypeRead& r : kinds) r = kind(0, kItemAddressNeed, 0, 0);
  kinds[static_cast<int>(ValueKind::Signed8)] = kind(kWhole, 1, 0xFF, 0x80);
  kinds[static_cast<int>(ValueKind::Signed16)] = kind(kWhole, 2, 0xFFFF, 0x8000);
  kinds[static_cast<int>(ValueKind::Word32)] = kind(kWhole, 4, 0xFFFFFFFF, 0);
  kinds[static_cast<int>(ValueKind::Unsigned32)] = kind(kWhole, 4, 0xFFFFFFFF, 0);
  kinds[static_cast<int>(ValueKind::Unsigned8)] = kind(kWhole, 1, 0xFF, 0);
  kinds[static_cast<int>(ValueKind::Unsigned16)] = kind(kWhole, 2, 0xFFFF, 0);
  for (int n = 0; n <= static_cast<int>(ValueKind::LastBit) - static_cast<int>(ValueKind::FirstBit); ++n) {
    kinds[static_cast<int>(ValueKind::FirstBit) + n] =
        kind(kWhole >> n, static_cast<std::uint32_t>(n / 8 + 1), std::uint32_t{1} << n, 0);
  }
  std::array<ItemTypeRead, 256> t{};
  for (int high = 0; high < 256; ++high) {
    t[high] = kinds[high & 0x3F];
    t[high].partStart = static_cast<std::uint16_t>(kPartStarts[high >> 6]);
  }
  return t;
}
inline constexpr std::array<ItemTypeRead, 256> kItemTypeReads = MakeItemTypeReads();

inline const ItemTypeRead& ItemTypeReadOf(std::uint64_t type) { return kItemTypeReads[(type >> 24) & 0xFF]; }

// A number (signed kinds sign-extended to 32 bits) or bit from the
// little-endian word at its field.
inline std::uint64_t ItemValueFromWord(std::uint32_t word, const ItemTypeRead& r) {
  const auto value = static_cast<std::uint32_t>((std::uint64_t{word & r.mask} * r.scale) >> 32);
  return static_cast<std::uint32_t>((value ^ r.signBit) - r.signBit);
}

// Where an item's field starts in a block, when it is a number or bit field
// no longer than the word at it (every such field of the item table is) and
// that word lies inside the block: one subtraction and two comparisons. False
// for every other item (it reads by the exact road).
inline bool ItemWordStart(std::uint64_t type, std::uint64_t offset, const ItemTypeRead& r, std::uint64_t* start) {
  *start = r.partStart + offset;
  return ItemTypeSize(type) - r.need <= r.slack && *start <= kSettingsBlockSize - 4;
}

inline std::uint64_t ReadItemWord(const BYTE* block, std::uint64_t start, const ItemTypeRead& r) {
  std::uint32_t word;
  std::memcpy(&word, block + start, sizeof word);
  return ItemValueFromWord(word, r);
}

// The rows of the item table: ids 1-1560 are rows 0-1559, the ids from
// 10001 follow from row 1560. A table of another layout is searched.
inline constexpr int kLowItemRows = 1560;
inline constexpr std::uint16_t kFirstHighItemId = 10001;

// The row where an id's place in the table puts it (-1 for id 0); the row
// there must carry the id for it to be the item's.
constexpr int ItemRowOfId(std::uint16_t id) {
  return id >= kFirstHighItemId ? id - kFirstHighItemId + kLowItemRows : id - 1;
}
