// Item lookup by id, typed reads and writes, marks, value maps and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/static_tables.h"
#include "item_context.h"
#include "support/test_machine.h"

namespace {

using kvdltest::ItemContext;

std::uint32_t BlockOffset(const SettingsItem* item) {
  switch (ItemTypePart(item->type)) {
    case ItemPart::Device: return kPartDeviceOffset + static_cast<std::uint32_t>(item->offset);
    case ItemPart::Work: return kPartWorkOffset + static_cast<std::uint32_t>(item->offset);
    default: return static_cast<std::uint32_t>(item->offset);
  }
}

// The first item of a value kind, found by walking the ids.
SettingsItem* FirstOfKind(ItemContext& c, ValueKind kind) {
  for (int i = 0; i < c.get()->items->count; ++i) {
    SettingsItem* item = &c.get()->items->rows[i];
    if (ItemTypeKind(item->type) == kind) return item;
  }
  return nullptr;
}

TEST(ItemLookup, FindsRowsByIdAndRejectsUnknownIds) {
  ItemContext c;
  const SettingsItem* rows = c.get()->items->rows;
  EXPECT_EQ(CtxFindItem(c.get(), 10001), &rows[1560]);
  EXPECT_EQ(CtxFindItem(c.get(), 10434), &rows[1993]);
  EXPECT_EQ(CtxFindItem(c.get(), 1560), &rows[1559]);
  EXPECT_EQ(CtxFindItem(c.get(), 1), &rows[0]);
  for (std::uint16_t id : {0, 10435, 5000, 10000, 65535, 1995}) {
    EXPECT_EQ(CtxFindItem(c.get(), id), nullptr) << id;
  }
  // Ids 1561 to 1994 are not in the table: they must not reach the rows of
  // 10001 to 10434 that share their positions.
  for (std::uint16_t id = 1561; id <= 1994; ++id) {
    ASSERT_EQ(CtxFindItem(c.get(), id), nullptr) << id;
  }
  for (int i = 0; i < c.get()->items->count; ++i) {
    ASSERT_EQ(CtxFindItem(c.get(), static_cast<std::uint16_t>(rows[i].id)), &rows[i]);
  }
  EXPECT_EQ(CtxFindItem(nullptr, 7), nullptr);
}

TEST(ItemLookup, CopiedRowsKeepDefinitionsAndSideRecords) {
  ItemContext c;
  SettingsItem* paper = c.item(8);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->changeBits, 0u);
  EXPECT_EQ(std::u16string(CtxGetItemName(c.get(), 8)), u"dmPaperSize");
  EXPECT_EQ(CtxGetItemName(c.get(), 704), nullptr);
  EXPECT_NE(paper->side->valueMap, nullptr);
}

// Typed reads and writes per value kind: the stored bytes, the value read
// back, and the bytes around the field left alone.
TEST(ItemAccess, TypedWritesAndReadsPerKind) {
  struct Case {
    ValueKind kind;
    std::uint64_t written;
    std::uint64_t readBack;
    std::uint32_t storedBytes;  // low bytes of the stored value, little-endian
  };
  const Case cases[] = {
      {ValueKind::Signed8, 0xFF, 0xFFFFFFFFu, 0xFF},
      {ValueKind::Signed8, 0x17F, 0x7F, 0x7F},
      {ValueKind::Signed16, 0x8000, 0xFFFF8000u, 0x8000},
      {ValueKind::Signed16, 0x12345, 0x2345, 0x2345},
      {ValueKind::Word32, 0x1FFFFFFFEull, 0xFFFFFFFEu, 0xFFFFFFFEu},
      {ValueKind::Unsigned8, 0x1FF, 0xFF, 0xFF},
      {ValueKind::Unsigned16, 0x18000, 0x8000, 0x8000},
      {ValueKind::Unsigned32, 0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& k : cases) {
    ItemContext c;
    SettingsItem* item = FirstOfKind(c, k.kind);
    ASSERT_NE(item, nullptr);
    std::uint32_t at = BlockOffset(item), size = ItemTypeSize(item->type);
    std::memset(c.block(), 0xA5, kSettingsBlockSize);
    CtxWriteItemValue(c.get(), item, k.written);
    SCOPED_TRACE("item " + std::to_string(item->id));
    std::uint32_t stored = 0;
    std::memcpy(&stored, c.block() + at, size);
    EXPECT_EQ(stored, k.storedBytes);
    EXPECT_EQ(CtxReadItemValue(c.get(), item), k.readBack);
    EXPECT_EQ(CtxGetItemValue(c.get(), static_cast<std::uint16_t>(item->id)), k.readBack);
    EXPECT_EQ(c.block()[at - 1], 0xA5);
    EXPECT_EQ(c.block()[at + size], 0xA5);
    EXPECT_EQ(item->flags & kItemFlagChangedMask, kItemFlagChanged);
    EXPECT_EQ(c.get()->work->modified, 1);
  }
}

TEST(ItemAccess, BitItemsTouchOnlyTheirBit) {
  for (int kind = 16; kind <= 47; ++kind) {
    ItemContext c;
    SettingsItem* item = FirstOfKind(c, static_cast<ValueKind>(kind));
    if (item == nullptr) continue;
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::uint32_t at = BlockOffset(item) + static_cast<std::uint32_t>((kind - 16) / 8);
    BYTE mask = static_cast<BYTE>(1u << ((kind - 16) % 8));
    c.block()[at] = static_cast<BYTE>(0x5A & ~mask);
    CtxWriteItemValue(c.get(), item, 2);  // any non-zero value sets the bit
    EXPECT_EQ(c.block()[at], (0x5A & ~mask) | mask);
    EXPECT_EQ(CtxReadItemValue(c.get(), item), 1u);
    EXPECT_EQ(CtxGetItemValue(c.get(), static_cast<std::uint16_t>(item->id)), 1u);
    CtxWriteItemValue(c.get(), item, 0);
    EXPECT_EQ(c.block()[at], 0x5A & ~mask);
    EXPECT_EQ(CtxReadItemValue(c.get(), item), 0u);
    EXPECT_EQ(CtxGetItemValue(c.get(), static_cast<std::uint16_t>(item->id)), 0u);
  }
}

// Fills the settings block with the same pseudo-random bytes for a seed.
void FillBlock(ItemContext& c, std::uint32_t seed) {
  for (std::uint32_t i = 0; i < kSettingsBlockSize; ++i) {
    seed = seed * 1103515245u + 12345u;
    c.block()[i] = static_cast<BYTE>(seed >> 16);
  }
}

// One field placement of the grid both access tests walk.
struct Placement {
  std::uint16_t id;
  SettingsItem* item;
  ValueKind kind;
  ItemPart part;
  std::uint32_t size, start;  // field size, block offset of its start
};

// Gives a row of each half of the table, in turn, every kind of kinds in
// every part, with field sizes around each kind's need, placed at the
// part's start, inside the block's last word, ending exactly at the block's
// end and one byte past it; then puts the row back to no part, which holds
// no field anywhere, and gives it to done.
template <typename Each, typename Done>
void ForEachPlacement(ItemContext& c, const std::vector<int>& kinds, Each each, Done done) {
  const std::pair<ItemPart, std::uint32_t> parts[] = {
      {ItemPart::Devmode, kPartDevmodeOffset}, {ItemPart::Device, kPartDeviceOffset}, {ItemPart::Work, kPartWorkOffset}};
  for (std::uint16_t id : {std::uint16_t{8}, std::uint16_t{10004}}) {
    SettingsItem* item = c.item(id);
    ASSERT_NE(item, nullptr);
    for (int k : kinds) {
      const auto kind = static_cast<ValueKind>(k);
      for (const auto& [part, partStart] : parts) {
        for (std::uint32_t size : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) {
          for (std::uint32_t start : {partStart, kSettingsBlockSize - 3, kSettingsBlockSize - size,
                                      kSettingsBlockSize - size + 1}) {
            if (start < partStart) continue;
            item->type = MakeItemType(part, kind, size);
            item->offset = start - partStart;
            SCOPED_TRACE(testing::Message() << "id " << id << ", kind " << k << ", part " << static_cast<int>(part)
                                            << ", size " << size << ", at " << start);
            each(Placement{id, item, kind, part, size, start});
          }
        }
      }
    }
    item->type = MakeItemType(ItemPart::None, ValueKind::Unsigned8, 1);
    item->offset = 0;
    done(id, item);
  }
}

// Every value kind in every part, with field sizes around each kind's need
// and fields at a part's start and at the block's very end: the read by id
// (inline for the usual item) and the read by record give what the kind's
// byte-wise definition gives. Numbers: their low 1, 2 or 4 little-endian
// bytes, signed kinds sign-extended to 32 bits, 0 when the field is shorter;
// bit kind 16 + n: bit n % 8 of byte n / 8, 0 when the field has no such
// byte; the other kinds: the field's address; no field inside the block: 0.
TEST(ItemAccess, ReadsByIdAndByRecordFollowTheByteWiseDefinitionOfEveryKind) {
  ItemContext c;
  FillBlock(c, 99);
  auto expected = [&](ValueKind kind, std::uint32_t start, std::uint32_t size) -> std::uint64_t {
    if (start + size > kSettingsBlockSize) return 0;
    const BYTE* at = c.block() + start;
    const int k = static_cast<int>(kind);
    if (IsBitKind(kind)) {
      const int n = k - static_cast<int>(ValueKind::FirstBit);
      return static_cast<std::uint32_t>(n / 8) < size ? (at[n / 8] >> (n % 8)) & 1u : 0u;
    }
    std::uint32_t need = 0;
    bool sign = false;
    switch (kind) {
      case ValueKind::Signed8: need = 1, sign = true; break;
      case ValueKind::Signed16: need = 2, sign = true; break;
      case ValueKind::Unsigned8: need = 1; break;
      case ValueKind::Unsigned16: need = 2; break;
      case ValueKind::Word32:
      case ValueKind::Unsigned32: need = 4; break;
      default: return reinterpret_cast<std::uintptr_t>(at);
    }
    if (size < need) return 0;
    std::uint32_t v = 0;
    for (std::uint32_t b = 0; b < need; ++b) v |= static_cast<std::uint32_t>(at[b]) << (8 * b);
    if (sign && need < 4 && (v >> (8 * need - 1)) != 0) v |= ~std::uint32_t{0} << (8 * need);
    return v;
  };
  std::vector<int> kinds;
  for (int k = 1; k <= static_cast<int>(ValueKind::LastBit); ++k) kinds.push_back(k);
  ForEachPlacement(
      c, kinds,
      [&](const Placement& at) {
        const std::uint64_t want = expected(at.kind, at.start, at.size);
        EXPECT_EQ(CtxReadItemValue(c.get(), at.item), want);
        EXPECT_EQ(CtxReadItemValueInline(c.get(), at.item), want);
        EXPECT_EQ(CtxGetItemValue(c.get(), at.id), want);
        SettingsItem* found = nullptr;
        EXPECT_EQ(CtxGetItemValue(c.get(), at.id, &found), want);
        EXPECT_EQ(found, at.item);
      },
      [&](std::uint16_t id, SettingsItem* item) {
        // An item without a part has no field anywhere.
        EXPECT_EQ(CtxGetItemValue(c.get(), id), 0u);
        EXPECT_EQ(CtxReadItemValue(c.get(), item), 0u);
        EXPECT_EQ(CtxReadItemValueInline(c.get(), item), 0u);
      });
}

// Writes of the number and bit kinds in every part, with field sizes around
// each kind's need and fields at a part's start and at the block's very end,
// change what the kind's byte-wise definition changes and nothing else.
// Numbers: their low 1, 2 or 4 little-endian bytes, none when the field is
// shorter; bit kind 16 + n: bit n % 8 of byte n / 8 (set by any non-zero
// value), none when the field has no such byte. The item is marked written
// whenever its field lies inside the block, whether or not a byte changed;
// an item without a field inside the block is neither written nor marked.
TEST(ItemAccess, WritesFollowTheByteWiseDefinitionOfEveryNumberAndBitKind) {
  ItemContext c;
  FillBlock(c, 7);
  // What the block holds after the write, by the definition.
  auto expected = [](std::vector<BYTE> block, ValueKind kind, std::uint32_t start, std::uint32_t size,
                     std::uint64_t value) {
    const int k = static_cast<int>(kind);
    if (IsBitKind(kind)) {
      const int n = k - static_cast<int>(ValueKind::FirstBit);
      if (static_cast<std::uint32_t>(n / 8) < size) {
        const BYTE bit = static_cast<BYTE>(1u << (n % 8));
        BYTE& b = block[start + static_cast<std::uint32_t>(n / 8)];
        b = static_cast<BYTE>(value != 0 ? b | bit : b & ~bit);
      }
      return block;
    }
    const std::uint32_t need = kind == ValueKind::Signed8 || kind == ValueKind::Unsigned8     ? 1
                               : kind == ValueKind::Signed16 || kind == ValueKind::Unsigned16 ? 2
                                                                                              : 4;
    for (std::uint32_t b = 0; size >= need && b < need; ++b) block[start + b] = static_cast<BYTE>(value >> (8 * b));
    return block;
  };
  const std::uint64_t values[] = {0x1A2B3C4D5Eull, 0, 0x100000000ull, 0xFFFFFFFFull, 1};
  std::vector<int> kinds = {1, 2, 3, 4, 5, 6};
  for (int k = static_cast<int>(ValueKind::FirstBit); k <= static_cast<int>(ValueKind::LastBit); ++k) kinds.push_back(k);
  const auto block = [&c] { return std::vector<BYTE>(c.block(), c.block() + kSettingsBlockSize); };
  ForEachPlacement(
      c, kinds,
      [&](const Placement& at) {
        const bool inside = at.start + at.size <= kSettingsBlockSize;
        for (std::uint64_t value : values) {
          SCOPED_TRACE(testing::Message() << "value " << value);
          const std::vector<BYTE> before = block();
          at.item->flags &= ~std::uint64_t{kItemFlagChangedMask};
          c.get()->work->modified = 0;
          const std::vector<BYTE> want = inside ? expected(before, at.kind, at.start, at.size, value) : before;
          CtxWriteItemValue(c.get(), at.item, value);
          ASSERT_EQ(block(), want);
          EXPECT_EQ((at.item->flags & kItemFlagChangedMask) == kItemFlagChanged, inside);
          EXPECT_EQ(c.get()->work->modified, inside ? 1 : 0);
        }
      },
      [&](std::uint16_t, SettingsItem* item) {
        // An item without a part has no field anywhere: nothing is written.
        const std::vector<BYTE> before = block();
        item->flags &= ~std::uint64_t{kItemFlagChangedMask};
        CtxWriteItemValue(c.get(), item, 0x55);
        EXPECT_EQ(block(), before);
        EXPECT_NE(item->flags & kItemFlagChangedMask, kItemFlagChanged);
      });
}

TEST(ItemAccess, Kind27SetsBit3OfTheSecondByte) {
  ItemContext c;
  SettingsItem* item = FirstOfKind(c, static_cast<ValueKind>(27));
  ASSERT_NE(item, nullptr);
  std::uint32_t at = BlockOffset(item);
  CtxWriteItemValue(c.get(), item, 1);
  EXPECT_EQ(c.block()[at], 0);
  EXPECT_EQ(c.block()[at + 1], 0x08);
}

TEST(ItemAccess, NoBlockMeansNoStorage) {
  ItemContext c(false);
  SettingsItem* item = c.item(12);
  CtxWriteItemValue(c.get(), item, 5);
  EXPECT_EQ(CtxReadItemValue(c.get(), item), 0u);
  EXPECT_EQ(item->flags & kItemFlagChangedMask, 0u);
  EXPECT_EQ(c.get()->work->modified, 0);
  EXPECT_EQ(CtxGetItemAddress(c.get(), item), nullptr);
  // Unknown ids read 0 and write nothing.
  EXPECT_EQ(CtxGetItemValue(c.get(), 1561), 0u);
}

// The part offsets a block records come from outside data; item addresses
// use the fixed offsets, so a forged header cannot move a write.
TEST(ItemAccess, ForgedPartOffsetsDoNotMoveItems) {
  ItemContext c;
  std::memset(c.block() + kDmPart1Offset, 0xFF, 6);
  SettingsItem* work = c.item(10434);  // device record u16
  SettingsItem* last = c.item(1560);   // work record text
  EXPECT_EQ(CtxGetItemAddress(c.get(), work), c.block() + kPartDeviceOffset + work->offset);
  EXPECT_EQ(CtxGetItemAddress(c.get(), last), c.block() + kPartWorkOffset + last->offset);
  CtxSetItemValue(c.get(), 10434, 0x1234);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10434), 0x1234u);
}

TEST(ItemAccess, SnapshotAndLockDefaultCopies) {
  ItemContext c;
  CtxSetSnapshotItemValue(c.get(), 12, 7);
  EXPECT_EQ(CtxGetSnapshotItemValue(c.get(), 12), 7u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 12), 0u);
  EXPECT_EQ(c.item(12)->flags & kItemFlagChangedMask, 0u);  // no marks
  EXPECT_EQ(c.get()->work->modified, 0);
  SettingsItem* item = nullptr;
  c.get()->work->lockDefault[kPartWorkOffset + c.item(1018)->offset] = 42;
  EXPECT_EQ(CtxGetLockDefaultItemValue(c.get(), 1018, &item), 42u);
  EXPECT_EQ(item, c.item(1018));
}

TEST(ItemAccess, ScaleHFollowsIntoScaleVOnlyWhileTied) {
  for (std::uint64_t scaleType : {1u, 2u}) {
    ItemContext c;
    CtxSetItemValue(c.get(), item::kdmScaleType, scaleType);
    CtxSetItemValue(c.get(), item::kdmScaleH, 150);
    EXPECT_EQ(CtxGetItemValue(c.get(), item::kdmScaleV), scaleType == 1 ? 150u : 0u) << scaleType;
  }
}

TEST(ItemAccess, ChangeBitsArePostedMasked) {
  struct Case {
    std::uint64_t changeBits;
    std::uint32_t before, after;
  };
  const Case cases[] = {
      {0x30000, 0x1234, 0x31234},
      {0x10001, 0x1234, 0x11234},
      {0x0000FFFF, 0x1234, 0x1234},  // masked to nothing: the word stays
      {0x1000000, 0, 0x1000000},
  };
  for (const Case& k : cases) {
    ItemContext c;
    c.get()->work->changeFlags = k.before;
    c.item(12)->changeBits = k.changeBits;
    CtxSetItemValue(c.get(), 12, 3);
    EXPECT_EQ(CtxGetChangeFlags(c.get()), k.after) << std::hex << k.changeBits;
  }
}

// A write of the value a field already holds (as the default handlers'
// constants often are) still does everything a write does: it marks the
// item, marks the context modified, posts the item's change bits and passes
// a tied horizontal scale on to the vertical one; the block is left as it
// was. A write of another value is stored.
TEST(ItemAccess, AWriteOfTheValueHeldStillMarksPostsAndPassesOn) {
  enum class Subject { Number, Bit, TiedScale };
  struct Case {
    const char* what;
    Subject subject;
    std::uint64_t held, written;
    std::uint64_t marks;  // the item's mark bits before
    std::int32_t modified;
    std::uint64_t changeBits;
    std::uint32_t flagsBefore, flagsAfter;
  };
  const Case cases[] = {
      {"everything in place", Subject::Number, 3, 3, kItemFlagChanged, 1, 0x30000, 0x31234, 0x31234},
      {"item not marked", Subject::Number, 3, 3, 0, 1, 0x30000, 0x31234, 0x31234},
      {"item marked otherwise", Subject::Number, 3, 3, 0x2, 1, 0, 0x1234, 0x1234},
      {"context not modified", Subject::Number, 3, 3, kItemFlagChanged, 0, 0, 0x1234, 0x1234},
      {"change bits not posted", Subject::Number, 3, 3, kItemFlagChanged, 1, 0x30000, 0x1234, 0x31234},
      {"one of two change bits posted", Subject::Number, 3, 3, kItemFlagChanged, 1, 0x30000, 0x11234, 0x31234},
      {"low change bits are masked off", Subject::Number, 3, 3, kItemFlagChanged, 1, 0x1FFFF, 0x11234, 0x11234},
      {"another value", Subject::Number, 2, 3, kItemFlagChanged, 1, 0, 0x1234, 0x1234},
      {"bit set, set again by 5", Subject::Bit, 1, 5, kItemFlagChanged, 1, 0, 0, 0},
      {"bit set, item not marked", Subject::Bit, 1, 1, 0, 1, 0, 0, 0},
      {"bit clear, set", Subject::Bit, 0, 1, kItemFlagChanged, 1, 0, 0, 0},
      {"tied horizontal scale", Subject::TiedScale, 150, 150, kItemFlagChanged, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ItemContext c;
    SettingsItem* item = k.subject == Subject::Bit        ? FirstOfKind(c, ValueKind::FirstBit)
                         : k.subject == Subject::TiedScale ? c.item(item::kdmScaleH)
                                                           : c.item(12);
    ASSERT_NE(item, nullptr);
    if (k.subject == Subject::TiedScale) {
      CtxSetItemValue(c.get(), item::kdmScaleType, 1);
      CtxWriteItemValue(c.get(), item, k.held);
      CtxSetItemValue(c.get(), item::kdmScaleV, 100);
    } else {
      CtxWriteItemValue(c.get(), item, k.held);
    }
    std::vector<BYTE> want(c.block(), c.block() + kSettingsBlockSize);
    item->flags = (item->flags & ~kItemFlagChangedMask) | k.marks;
    item->changeBits = k.changeBits;
    c.get()->work->modified = k.modified;
    c.get()->work->changeFlags = k.flagsBefore;
    CtxWriteItemValue(c.get(), item, k.written);
    EXPECT_EQ(CtxReadItemValue(c.get(), item), k.subject == Subject::Bit ? (k.written != 0 ? 1u : 0u) : k.written);
    EXPECT_EQ(item->flags & kItemFlagChangedMask, kItemFlagChanged);
    EXPECT_EQ(c.get()->work->modified, 1);
    EXPECT_EQ(c.get()->work->changeFlags, k.flagsAfter);
    if (k.subject == Subject::TiedScale) {
      EXPECT_EQ(CtxGetItemValue(c.get(), item::kdmScaleV), k.written);
    } else if (k.held == k.written || (k.subject == Subject::Bit && (k.held != 0) == (k.written != 0))) {
      // Nothing but the item's own field may have changed, and that held
      // the value already.
      EXPECT_TRUE(std::equal(want.begin(), want.end(), c.block()));
    }
  }
}

TEST(ChangeFlags, AddAndClear) {
  ItemContext c;
  CtxAddChangeFlags(c.get(), 0x30000);
  CtxAddChangeFlags(c.get(), 0x0005);
  CtxAddChangeFlags(c.get(), 0x0002);  // low bits replace the low 16 bits
  EXPECT_EQ(CtxGetChangeFlags(c.get()), 0x30002u);
  CtxAddChangeFlags(c.get(), 0);  // 0 clears the word
  EXPECT_EQ(CtxGetChangeFlags(c.get()), 0u);

  c.get()->work->changeFlags = 0xF0000001u;
  for (std::uint32_t& w : c.get()->work->undoFlags) w = 0xF0000001u;
  CtxClearChangeFlags(c.get(), 0x1);
  EXPECT_EQ(c.get()->work->undoFlags[0], 0xF0000001u);
  CtxClearChangeFlags(c.get(), 0x30000000u);
  EXPECT_EQ(CtxGetChangeFlags(c.get()), 0xC0000000u);
  for (std::uint32_t w : c.get()->work->undoFlags) EXPECT_EQ(w, 0xC0000001u);
}

int g_landscape = 0;
int JudgeForTest(SettingsContext*) { return g_landscape; }

TEST(ValueMaps, FirstListNotOfferedAndUnmappedValues) {
  ItemContext c;
  SettingsItem* paper = c.item(8);
  EXPECT_EQ(CtxMapValueToId(c.get(), paper, 9), 41u);
  EXPECT_EQ(CtxMapValueToId(c.get(), paper, 2), 2u);      // not offered: unchanged
  EXPECT_EQ(CtxMapValueToId(c.get(), paper, 600), 600u);  // not in the map
  EXPECT_EQ(CtxMapIdToValue(c.get(), paper, 41), 9u);
  EXPECT_EQ(CtxMapIdToValue(c.get(), paper, 0x10029), 9u);  // low 16 bits of the id
  EXPECT_EQ(CtxMapIdToValue(c.get(), paper, 7777), 7777u);
  EXPECT_EQ(CtxIsValueMapped(c.get(), paper, 9), 1);
  EXPECT_EQ(CtxIsValueMapped(c.get(), paper, 2), 0);
  EXPECT_EQ(CtxIsValueMapped(c.get(), c.item(12), 1), 0);  // no map
  EXPECT_EQ(CtxMapValueToId(c.get(), c.item(12), 5), 5u);

  CtxSetItemValueId(c.get(), 8, 41);
  EXPECT_EQ(CtxGetItemValue(c.get(), 8), 9u);
  EXPECT_EQ(CtxGetItemValueId(c.get(), 8), 41u);
}

TEST(ValueMaps, SecondListsFollowOrientation) {
  ItemContext c;
  SettingsItem* nup = c.item(item::kdmNUPType);
  SettingsItem* duplex = c.item(item::kdmDuplexType);
  EXPECT_EQ(CtxMapValueToId(c.get(), nup, 33), 6249u);
  EXPECT_EQ(CtxMapValueToId(c.get(), duplex, 1), 6329u);
  CtxSetItemValue(c.get(), item::dmOrientation, 2);
  EXPECT_EQ(CtxMapValueToId(c.get(), nup, 33), 6292u);
  EXPECT_EQ(CtxMapIdToValue(c.get(), nup, 6292), 33u);
  EXPECT_EQ(CtxMapValueToId(c.get(), duplex, 1), 6343u);
  EXPECT_EQ(CtxMapValueToId(c.get(), nup, 17), 17u);  // not offered in the second list either

  SettingsItem* punch = c.item(item::kdmPunchType);
  SettingsItem* staple = c.item(item::kdmStapleType);
  CtxSetOrientationJudge(JudgeForTest);
  g_landscape = 0;
  EXPECT_EQ(CtxMapValueToId(c.get(), punch, 1), 6396u);
  EXPECT_EQ(CtxMapValueToId(c.get(), staple, 33), 6360u);
  g_landscape = 1;
  EXPECT_EQ(CtxMapValueToId(c.get(), punch, 1), 6403u);
  EXPECT_EQ(CtxMapValueToId(c.get(), staple, 33), 6378u);
  EXPECT_EQ(CtxIsValueMapped(c.get(), staple, 1), 0);
  CtxSetOrientationJudge(nullptr);
  EXPECT_EQ(CtxMapValueToId(c.get(), punch, 1), 6396u);
}

// An item with two value lists names each stored value in both: an id of
// either list stands for its value whatever the orientation (the model's
// choices and the pages name the first list's ids, which a landscape page
// once stored as numbers the item does not have), and the peer of an id is
// the other list's id of the same value.
TEST(ValueMaps, EitherListsIdStandsForItsValueInEitherOrientation) {
  struct Case {
    std::uint16_t item;
    std::uint64_t value;
    std::uint64_t portraitId;
    std::uint64_t landscapeId;
  };
  const Case cases[] = {
      {item::kdmPunchType, 1, 6396, 6403},  {item::kdmPunchType, 2, 6397, 6402},  {item::kdmPunchType, 3, 6395, 6401},
      {item::kdmPunchType, 17, 6933, 6939}, {item::kdmPunchType, 18, 6932, 6938}, {item::kdmPunchType, 19, 6931, 6937},
      {item::kdmPunchType, 33, 6945, 6951}, {item::kdmPunchType, 34, 6944, 6950}, {item::kdmPunchType, 35, 6943, 6949},
      {item::kdmPunchType, 49, 6957, 6963}, {item::kdmPunchType, 50, 6956, 6962}, {item::kdmPunchType, 51, 6955, 6961},
      {item::kdmStapleType, 33, 6360, 6378}, {item::kdmStapleType, 34, 6357, 6377}, {item::kdmStapleType, 49, 6903, 6904},
      {item::kdmStapleType, 50, 6901, 6902}, {item::kdmStapleType, 65, 6362, 6384}, {item::kdmStapleType, 66, 6363, 6383},
      {item::kdmStapleType, 67, 6361, 6381}, {item::kdmStapleType, 68, 6382, 6364},
      {item::kdmNUPType, 2, 6246, 6246},     {item::kdmNUPType, 3, 6291, 6291},     {item::kdmNUPType, 33, 6249, 6292},
      {item::kdmNUPType, 38, 6247, 6295},    {item::kdmNUPType, 102, 6259, 6290},   {item::kdmNUPType, 32771, 6265, 6306},
      {item::kdmDuplexType, 1, 6329, 6343},  {item::kdmDuplexType, 3, 6327, 6341},  {item::kdmDuplexType, 17, 6345, 6345},
  };
  ItemContext c;
  CtxSetOrientationJudge(JudgeForTest);
  for (int landscape = 0; landscape <= 1; ++landscape) {
    g_landscape = landscape;
    CtxSetItemValue(c.get(), item::dmOrientation, landscape != 0 ? 2 : 1);
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << "item " << k.item << " value " << k.value << " landscape " << landscape);
      SettingsItem* item = c.item(k.item);
      const std::uint64_t active = landscape != 0 ? k.landscapeId : k.portraitId;
      EXPECT_EQ(CtxMapValueToId(c.get(), item, k.value), active);
      EXPECT_EQ(CtxMapIdToValue(c.get(), item, k.portraitId), k.value);
      EXPECT_EQ(CtxMapIdToValue(c.get(), item, k.landscapeId), k.value);
      EXPECT_EQ(CtxPeerValueId(c.get(), item, k.portraitId), k.landscapeId);
      EXPECT_EQ(CtxPeerValueId(c.get(), item, k.landscapeId), k.portraitId);
      // A choice written by its portrait id is stored as its value and read
      // back as the active list's id.
      CtxSetItemValueId(c.get(), k.item, k.portraitId);
      EXPECT_EQ(CtxGetItemValue(c.get(), k.item), k.value);
      EXPECT_EQ(CtxGetItemValueId(c.get(), k.item), active);
    }
  }
  // Ids neither list names stay as they are; an item with one list has no peer.
  EXPECT_EQ(CtxMapIdToValue(c.get(), c.item(item::kdmStapleType), 7777), 7777u);
  EXPECT_EQ(CtxPeerValueId(c.get(), c.item(item::kdmStapleType), 7777), 7777u);
  EXPECT_EQ(CtxPeerValueId(c.get(), c.item(8), 41), 41u);
  CtxSetOrientationJudge(nullptr);
  g_landscape = 0;
}

// The value id read by id (inline for the usual item), and read from the row
// found, gives the stored value mapped through the item's active list, and
// the row, for every kind of
// item: mapped, not offered and unmapped values, items without a map, the
// lists that follow the orientation, text kinds, words at the block's end,
// items without storage, rows not where their id puts them, ids without a
// row, no block and no context.
TEST(ValueMaps, ValueIdReadsByIdGiveTheMappedStoredValue) {
  struct Case {
    const char* what;
    std::uint16_t id;
    void (*set)(ItemContext& c, SettingsItem* item);
    std::uint64_t want;  // kAddress: the field's address
    bool found;
  };
  constexpr std::uint64_t kAddress = ~std::uint64_t{0};
  const Case cases[] = {
      {"mapped value", 8, [](ItemContext& c, SettingsItem*) { CtxSetItemValue(c.get(), 8, 9); }, 41, true},
      {"value stored but not offered", 8, [](ItemContext& c, SettingsItem*) { CtxSetItemValue(c.get(), 8, 2); }, 2,
       true},
      {"value not in the map", 8, [](ItemContext& c, SettingsItem*) { CtxSetItemValue(c.get(), 8, 600); }, 600, true},
      {"item without a map", 12, [](ItemContext& c, SettingsItem*) { CtxSetItemValue(c.get(), 12, 5); }, 5, true},
      {"n-up, portrait", item::kdmNUPType, [](ItemContext& c, SettingsItem*) { CtxSetItemValue(c.get(), item::kdmNUPType, 33); },
       6249, true},
      {"n-up, orientation 2", item::kdmNUPType,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), item::kdmNUPType, 33);
         CtxSetItemValue(c.get(), item::dmOrientation, 2);
       },
       6292, true},
      {"duplex, orientation 2", item::kdmDuplexType,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), item::kdmDuplexType, 1);
         CtxSetItemValue(c.get(), item::dmOrientation, 2);
       },
       6343, true},
      {"punch, portrait page", item::kdmPunchType,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), item::kdmPunchType, 1);
         g_landscape = 0;
       },
       6396, true},
      {"punch, landscape page", item::kdmPunchType,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), item::kdmPunchType, 1);
         g_landscape = 1;
       },
       6403, true},
      {"staple, landscape page", item::kdmStapleType,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), item::kdmStapleType, 33);
         g_landscape = 1;
       },
       6378, true},
      {"text kind", 1, [](ItemContext&, SettingsItem*) {}, kAddress, true},
      {"mapped value in the block's last two bytes", 8,
       [](ItemContext& c, SettingsItem* item) {
         item->type = MakeItemType(ItemPart::Devmode, ValueKind::Unsigned16, 2);
         item->offset = kSettingsBlockSize - 2;
         c.block()[kSettingsBlockSize - 2] = 9;
       },
       41, true},
      {"item without storage", 8,
       [](ItemContext& c, SettingsItem* item) {
         CtxSetItemValue(c.get(), 8, 9);
         item->type = MakeItemType(ItemPart::None, ValueKind::Unsigned16, 2);
       },
       0, true},
      {"row not where its id puts it", 8,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), 8, 9);
         // Row 0 dropped: every row sits one before its id's place.
         ++c.get()->items->rows;
         --c.get()->items->count;
       },
       41, true},
      {"id 0", 0, [](ItemContext&, SettingsItem*) {}, 0, false},
      {"id between the halves", 1561, [](ItemContext&, SettingsItem*) {}, 0, false},
      {"id past the table", 10435, [](ItemContext&, SettingsItem*) {}, 0, false},
      {"no block", 8,
       [](ItemContext& c, SettingsItem*) {
         CtxSetItemValue(c.get(), 8, 9);
         c.get()->block = nullptr;
       },
       0, true},
  };
  CtxSetOrientationJudge(JudgeForTest);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ItemContext c;
    SettingsItem* const rows = c.get()->items->rows;
    const std::int16_t count = c.get()->items->count;
    BYTE* const block = c.block();
    SettingsItem* item = c.item(k.id);
    const SettingsItem saved = item != nullptr ? *item : SettingsItem{};
    k.set(c, item);
    const std::uint64_t want =
        k.want == kAddress ? reinterpret_cast<std::uintptr_t>(CtxGetItemAddress(c.get(), item)) : k.want;
    SettingsItem* found = reinterpret_cast<SettingsItem*>(&found);
    EXPECT_EQ(CtxGetItemValueId(c.get(), k.id), want);
    EXPECT_EQ(CtxGetItemValueId(c.get(), k.id, &found), want);
    EXPECT_EQ(found, k.found ? CtxFindItem(c.get(), k.id) : nullptr);
    if (k.found) {
      EXPECT_NE(found, nullptr);
    }
    EXPECT_EQ(CtxGetItemValueIdExact(c.get(), k.id, nullptr), want);
    // The same read from the row found (the rule evaluator's road).
    if (k.found) {
      EXPECT_EQ(CtxReadItemValueIdInline(c.get(), found), want);
    }
    c.get()->items->rows = rows;
    c.get()->items->count = count;
    c.get()->block = block;
    if (item != nullptr) *item = saved;
  }
  CtxSetOrientationJudge(nullptr);
  g_landscape = 0;
  EXPECT_EQ(CtxGetItemValueId(nullptr, 8), 0u);
}

TEST(TextItems, ReadsAndWritesStayInsideFieldAndBuffer) {
  ItemContext c;
  SettingsItem* narrow = c.item(697);  // kdmIniFileName, 16 bytes
  SettingsItem* wide = c.item(1);      // dmDeviceName, 32 characters
  ASSERT_EQ(ItemTypeSize(narrow->type), 16u);

  // Longer than the field: cut and terminated.
  EXPECT_NE(CtxSetItemText(c.get(), narrow, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.block() + narrow->offset)), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(narrow->flags & kItemFlagChangedMask, kItemFlagChanged);
  std::u16string longText(40, u'x');
  CtxSetItemText(c.get(), wide, longText.c_str());
  WCHAR out[64];
  CtxGetItemText(c.get(), wide, out, 64);
  EXPECT_EQ(std::u16string(out), std::u16string(31, u'x'));

  // A small destination is filled and terminated.
  WCHAR small[4] = {1, 1, 1, 1};
  EXPECT_NE(CtxGetItemText(c.get(), narrow, small, 4), nullptr);
  EXPECT_EQ(std::u16string(small), u"ABC");

  // A number item reads as "wrong".
  CtxGetItemText(c.get(), c.item(12), out, 64);
  EXPECT_EQ(std::u16string(out), u"wrong");
  EXPECT_EQ(CtxGetItemText(c.get(), c.item(12), out, 0), nullptr);

  // A typed write takes the text up to its terminator: the bytes after it
  // are not the text's and are not kept.
  auto raw = std::make_unique<char[]>(16);
  std::memcpy(raw.get(), "abc\0defghijklmn", 16);
  CtxWriteItemValue(c.get(), narrow, reinterpret_cast<std::uintptr_t>(raw.get()));
  EXPECT_EQ(std::memcmp(c.block() + narrow->offset, "abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  CtxWriteItemValue(c.get(), narrow, 0);  // null clears
  EXPECT_EQ(std::memcmp(c.block() + narrow->offset, std::string(16, '\0').data(), 16), 0);

  // A field filled to its size without terminator still reads terminated.
  std::memset(c.block() + narrow->offset, 'Z', 16);
  CtxGetItemText(c.get(), narrow, out, 64);
  EXPECT_EQ(std::u16string(out), std::u16string(16, u'Z'));
}

// Typed text writes read the source up to its terminator and no further
// (sources are allocated to their exact length, so the sanitizer build
// catches a read past one), keep at most the field's size less one
// character, zero the rest and always terminate; the bytes around the field
// stay. Every write form: live, snapshot and by value id.
TEST(TextItems, TypedWritesReadUpToTheTerminatorAndAlwaysTerminate) {
  enum class Form { Live, Snapshot, ValueId };
  struct Case {
    const char* what;
    std::uint16_t id;  // 697 kdmIniFileName (16 bytes), 20 dmFormName (32 characters)
    std::size_t chars;  // source characters before its terminator
    bool terminated;    // false: the source is exactly its characters
    std::size_t kept;   // characters in the field afterwards
  };
  const Case cases[] = {
      {"narrow, short", 697, 3, true, 3},
      {"narrow, empty", 697, 0, true, 0},
      {"narrow, exactly the field", 697, 15, true, 15},
      {"narrow, field-size without terminator", 697, 16, false, 15},
      {"narrow, over-long", 697, 40, true, 15},
      {"wide, short", 20, 2, true, 2},
      {"wide, exactly the field", 20, 31, true, 31},
      {"wide, field-size without terminator", 20, 32, false, 31},
      {"wide, over-long", 20, 40, true, 31},
  };
  for (Form form : {Form::Live, Form::Snapshot, Form::ValueId}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.what << ", form " << static_cast<int>(form));
      ItemContext c;
      SettingsItem* item = c.item(k.id);
      ASSERT_NE(item, nullptr);
      const bool wide = IsWideTextKind(ItemTypeKind(item->type));
      const std::size_t unit = wide ? sizeof(WCHAR) : 1, size = ItemTypeSize(item->type);
      // The source: letters, then its terminator when it has one.
      const std::size_t units = k.chars + (k.terminated ? 1 : 0);
      auto source = std::make_unique<BYTE[]>(units * unit);
      for (std::size_t i = 0; i < units; ++i) {
        const WCHAR ch = i < k.chars ? static_cast<WCHAR>(u'A' + i % 26) : 0;
        std::memcpy(source.get() + i * unit, &ch, unit);  // little-endian: the low byte first
      }
      BYTE* block = form == Form::Snapshot ? c.get()->work->openSnapshot : c.block();
      ASSERT_NE(block, nullptr);
      std::memset(block, 0xA5, kSettingsBlockSize);
      const auto value = reinterpret_cast<std::uintptr_t>(source.get());
      if (form == Form::Live) CtxWriteItemValue(c.get(), item, value);
      if (form == Form::Snapshot) CtxWriteSnapshotItemValue(c.get(), item, value);
      if (form == Form::ValueId) CtxWriteItemValueId(c.get(), item, value);
      const std::uint32_t at = BlockOffset(item);
      std::vector<BYTE> expected(size, 0);
      std::memcpy(expected.data(), source.get(), k.kept * unit);
      EXPECT_EQ(std::memcmp(block + at, expected.data(), size), 0);
      EXPECT_EQ(block[at - 1], 0xA5);
      EXPECT_EQ(block[at + size], 0xA5);
    }
  }
}

// The exchange-block items are text-kind fields holding 32-byte binary
// blocks: a typed write stores the whole block, whatever its zero bytes.
TEST(TextItems, ExchangeBlocksAreStoredWhole) {
  ItemContext c;
  for (std::uint16_t id : {702, 703}) {
    SettingsItem* item = c.item(id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_EQ(ItemTypeSize(item->type), 32u) << id;
    struct Case {
      const char* what;
      std::array<BYTE, 32> block;
    } cases[] = {{"leading zero", {}}, {"zero after two bytes", {}}};
    for (int i = 0; i < 32; ++i) {
      cases[0].block[i] = static_cast<BYTE>(i);  // first byte 0
      cases[1].block[i] = static_cast<BYTE>(i == 2 ? 0 : 0xA0 + i);
    }
    for (const Case& k : cases) {
      auto block = std::make_unique<BYTE[]>(32);  // exactly the field's size
      std::memcpy(block.get(), k.block.data(), 32);
      CtxSetItemValue(c.get(), id, reinterpret_cast<std::uintptr_t>(block.get()));
      BYTE* stored = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(CtxGetItemValue(c.get(), id)));
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(std::memcmp(stored, k.block.data(), 32), 0) << id << " " << k.what;
    }
  }
}

// The tray-switch step replaces a tray value id only while the item a row
// names is on; the tray lock holds the locked tray items back unless its
// override is set. This build's table is empty, so a fixture table is used.
TEST(ValueMaps, TraySwitchFollowsTheNamedItemsValue) {
  constexpr std::uint16_t kSwitch = 36;  // kdmUIModeChange, one byte
  // A row naming no item (id 0) reads 0 and never applies.
  const TraySwitchRow rows[] = {{500, 700, 0}, {500, 600, kSwitch}, {501, 601, kSwitch}, {0, 0, 0}};
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t switchValue, trayLock, lockOverride;
    std::uint64_t valueId, want;
  } cases[] = {
      {"switch item off", 13, 0, 0, 0, 500, 500},
      {"switch item on", 13, 1, 0, 0, 500, 600},
      {"value without row", 13, 1, 0, 0, 502, 502},
      {"tray lock holds a locked tray item", 13, 1, 1, 0, 500, 500},
      {"tray lock with override", 918, 1, 1, 1, 501, 601},
      {"tray lock leaves other tray items", 123, 1, 1, 0, 500, 600},
      {"not a tray item", 8, 1, 0, 0, 500, 500},
  };
  for (const Case& k : cases) {
    ItemContext c;
    CtxSetItemValue(c.get(), kSwitch, k.switchValue);
    CtxSetItemValue(c.get(), 10419, k.trayLock);
    CtxSetItemValue(c.get(), 10417, k.lockOverride);
    EXPECT_EQ(CtxSwitchTrayValueId(c.get(), c.item(k.item), k.valueId, rows), k.want) << k.what;
  }
  // With the empty table of this build the value id stays as mapped.
  ItemContext c;
  CtxSetItemValue(c.get(), kSwitch, 1);
  EXPECT_EQ(CtxSwitchTrayValueId(c.get(), c.item(13), 500, TblGetTraySwitches()), 500u);
}

}  // namespace
