// Invariants of the generated settings item table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/settings_block.h"

namespace {

// Checks the generated item definitions as plain data, without building a settings context. The
// tests walk the rows that Defs returns or fetch single rows through Def, and compare them with
// literal counts, ids and offsets, so adding, removing or retyping an item means updating those
// numbers. PartSize gives the limit a field must stay below, and ListCount reads the structure of
// a value map. The layout tests build on each other: one keeps fields inside their part, one keeps
// them apart, and one lets bit items share a word as long as their bits differ.
const ItemDefTable& Defs() { return *CtxGetItemDefs(); }

// Linear search that answers null for an unknown id. The callers below dereference the result at
// once, which works because the ids they ask for lie inside the two runs 1 to 1560 and 10001 to
// 10434.
const SettingsItemDef* Def(std::uint64_t id) {
  for (int i = 0; i < Defs().count; ++i) {
    if (Defs().rows[i].id == id) return &Defs().rows[i];
  }
  return nullptr;
}

// A part without a record answers 0. As a field's size must be above 0, a row in such a part fails
// the bounds check instead of slipping through.
std::uint32_t PartSize(ItemPart part) {
  switch (part) {
    case ItemPart::Devmode: return kDmTotalSize;
    case ItemPart::Device: return kDeviceRecordSize;
    case ItemPart::Work: return kWorkRecordSize;
    default: return 0;
  }
}

int ListCount(const ValueMapPair* map) {
  // Lists follow one another, each ended by a zero id; an empty list ends the map.
  int lists = 0;
  const ValueMapPair* p = map;
  while (p->id != 0) {
    while (p->id != 0) ++p;
    ++lists;
    // Steps over the zero that ended this list. Ids 41, 42, 0, 43, 0, 0 give two lists: the second
    // zero of the closing pair is what stops the outer loop, so a map needs it even when it has
    // one list.
    ++p;
  }
  return lists;
}

TEST(ItemTable, IdsAreTheTwoRunsInOrder) {
  // 1560 + 434 rows. A wrong count ends the test here, before the long id comparison is printed.
  ASSERT_EQ(Defs().count, 1994);
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < Defs().count; ++i) ids.push_back(Defs().rows[i].id);
  std::vector<std::uint64_t> want;
  for (std::uint64_t id = 1; id <= 1560; ++id) want.push_back(id);
  for (std::uint64_t id = 10001; id <= 10434; ++id) want.push_back(id);
  EXPECT_EQ(ids, want);
}

TEST(ItemTable, CountsOfPartsStorageKindsAndFlags) {
  std::map<ItemPart, int> parts;
  std::map<ItemStorage, int> storage;
  int maps = 0, keys = 0, noName = 0, preset = 0, quality = 0, stamp = 0;
  std::map<int, int> kinds;
  std::set<std::uint64_t> unit2;
  for (int i = 0; i < Defs().count; ++i) {
    const SettingsItemDef& d = Defs().rows[i];
    ++parts[ItemTypePart(d.type)];
    ++storage[d.storage];
    ++kinds[static_cast<int>(ItemTypeKind(d.type))];
    maps += d.valueMap != nullptr;
    keys += d.iniKey != nullptr;
    noName += d.name == nullptr;
    // Each of these flags is a two-bit field, so the whole field is compared; testing a single bit
    // would also count rows that hold another value in the same field.
    preset += (d.flags & 0xC) == kItemFlagPreset;
    quality += (d.flags & 0x30) == kItemFlagQuality;
    stamp += (d.flags & 0xC0) == kItemFlagStamp;
    if (d.unitClass == 2) unit2.insert(d.id);
    // 0xFC is the union of the three fields 0x0C, 0x30 and 0xC0; a bit outside them is an error.
    EXPECT_EQ(d.flags & ~0xFCull, 0u) << "id " << d.id;
    if (d.iniSection != nullptr) {
      EXPECT_EQ(d.storage, ItemStorage::WithPart) << "id " << d.id;
    }
    if (d.storage == ItemStorage::IniKey) {
      EXPECT_NE(d.iniKey, nullptr) << "id " << d.id;
    }
  }
  // The parts add up to the full table: 722 + 525 + 747 = 1994. The storage counts below do the
  // same with 125 + 1859 + 10, so moving a row from one group to another changes two numbers.
  EXPECT_EQ(parts[ItemPart::Devmode], 722);
  EXPECT_EQ(parts[ItemPart::Device], 525);
  EXPECT_EQ(parts[ItemPart::Work], 747);
  EXPECT_EQ(storage[ItemStorage::NotStored], 125);
  EXPECT_EQ(storage[ItemStorage::WithPart], 1859);
  EXPECT_EQ(storage[ItemStorage::IniKey], 10);
  EXPECT_EQ(maps, 97);
  EXPECT_EQ(keys, 88);  // the user code (kdmLogCode) is kept under its field name too
  EXPECT_EQ(noName, 228);
  EXPECT_EQ(preset, 61);
  EXPECT_EQ(quality, 67);
  EXPECT_EQ(stamp, 25);
  EXPECT_EQ(unit2, (std::set<std::uint64_t>{98, 99}));
  EXPECT_EQ(kinds[3], 1);
  EXPECT_EQ(kinds[11], 2);
  for (auto [kind, n] : kinds) {
    bool used = (kind >= 1 && kind <= 6) || kind == 10 || kind == 11 || (kind >= 16 && kind <= 47);
    EXPECT_TRUE(used) << "kind " << kind << " used " << n << " times";
  }
}

TEST(ItemTable, FieldsLieInsideTheirPartAndBitsInsideTheirWord) {
  for (int i = 0; i < Defs().count; ++i) {
    const SettingsItemDef& d = Defs().rows[i];
    ItemPart part = ItemTypePart(d.type);
    ASSERT_NE(part, ItemPart::None) << "id " << d.id;
    std::uint32_t size = ItemTypeSize(d.type);
    EXPECT_GT(size, 0u) << "id " << d.id;
    // The end may equal the part's size, since offset + size is the first byte after the field.
    EXPECT_LE(d.offset + size, PartSize(part)) << "id " << d.id;
    ValueKind kind = ItemTypeKind(d.type);
    if (IsBitKind(kind)) {
      // Bit kinds start at 16 for bit 0. A 4-byte word therefore takes kinds 16 to 47, a single
      // byte only 16 to 23.
      EXPECT_LT(static_cast<std::uint32_t>(kind) - 16, size * 8) << "id " << d.id;
    }
  }
}

// Fields do not overlap, except bit items sharing one word (same offset and
// size) and the known overlay of items 939 and 940.
TEST(ItemTable, FieldsDoNotOverlap) {
  struct Field {
    std::uint32_t start, end;
    std::uint64_t id;
    bool bit;
  };
  std::vector<Field> fields;
  for (int i = 0; i < Defs().count; ++i) {
    const SettingsItemDef& d = Defs().rows[i];
    // Row offsets count from the start of their part. Adding the part's own offset puts the fields
    // of all parts on one scale, so an overlap across a part border is found too.
    std::uint32_t start = static_cast<std::uint32_t>(d.offset) +
                          (ItemTypePart(d.type) == ItemPart::Device  ? kPartDeviceOffset
                           : ItemTypePart(d.type) == ItemPart::Work ? kPartWorkOffset
                                                                    : 0);
    fields.push_back({start, start + ItemTypeSize(d.type), d.id, IsBitKind(ItemTypeKind(d.type))});
  }
  std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.start < b.start; });
  std::vector<std::string> overlaps;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Sorted by start, the first field that begins at or after the end of field i ends the search,
    // as later ones begin no earlier. Ends are exclusive: 0 to 4 and 4 to 8 do not overlap.
    for (std::size_t j = i + 1; j < fields.size() && fields[j].start < fields[i].end; ++j) {
      const Field& a = fields[i];
      const Field& b = fields[j];
      bool sharedWord = a.bit && b.bit && a.start == b.start && a.end == b.end;
      // A set, because fields with the same start may come out of the sort in either order.
      std::set<std::uint64_t> pair{a.id, b.id};
      bool overlay = pair == std::set<std::uint64_t>{939, 940};
      if (!sharedWord && !overlay) overlaps.push_back(std::to_string(a.id) + "/" + std::to_string(b.id));
    }
  }
  EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);
}

TEST(ItemTable, BitItemsSharingAWordUseDistinctBits) {
  std::map<std::uint32_t, std::set<int>> bitsAt;
  for (int i = 0; i < Defs().count; ++i) {
    const SettingsItemDef& d = Defs().rows[i];
    ValueKind kind = ItemTypeKind(d.type);
    if (!IsBitKind(kind)) continue;
    // Part in the upper half, offset in the lower 16 bits, so equal offsets in different parts
    // stay separate. The size is not needed in the key: bit items of different size at one offset
    // are already reported as an overlap.
    std::uint32_t key = (static_cast<std::uint32_t>(ItemTypePart(d.type)) << 16) | static_cast<std::uint32_t>(d.offset);
    EXPECT_TRUE(bitsAt[key].insert(static_cast<int>(kind)).second) << "id " << d.id;
  }
}

TEST(ItemTable, ValueMapsAndSecondLists) {
  std::set<std::uint64_t> twoLists;
  for (int i = 0; i < Defs().count; ++i) {
    const SettingsItemDef& d = Defs().rows[i];
    if (d.valueMap != nullptr && ListCount(d.valueMap) == 2) twoLists.insert(d.id);
  }
  EXPECT_EQ(twoLists, (std::set<std::uint64_t>{92, 94, 120, 121}));

  // dmPaperSize: 9 is offered as 41, 2 is stored but not offered.
  const ValueMapPair* map = Def(8)->valueMap;
  ASSERT_NE(map, nullptr);
  // Searches the first list only, as it stops at the first zero id. The answer -1 means the value
  // is not in the list, which differs from a value that is listed but marked kValueNotOffered.
  auto find = [&](std::uint32_t v) -> int {
    for (const ValueMapPair* p = map; p->id != 0; ++p) {
      if (p->value == v) return p->id;
    }
    return -1;
  };
  EXPECT_EQ(find(9), 41);
  EXPECT_EQ(find(2), kValueNotOffered);
  EXPECT_EQ(find(1024), kValueNotOffered);
  EXPECT_EQ(find(600), -1);
}

TEST(ItemTable, NamesAndStorageOfSampleRows) {
  EXPECT_EQ(std::u16string(Def(1)->name), u"dmDeviceName");
  EXPECT_EQ(std::u16string(Def(10434)->name), u"kdmLockDstResolutionBoth");
  for (std::uint64_t id = 704; id <= 722; ++id) EXPECT_EQ(Def(id)->name, nullptr) << id;
  for (std::uint64_t id = 723; id <= 914; ++id) EXPECT_EQ(Def(id)->name, nullptr) << id;
  const SettingsItemDef* tray1 = Def(1453);
  EXPECT_EQ(std::u16string(tray1->iniKey), u"Tray1");
  EXPECT_EQ(std::u16string(tray1->iniSection), u"BINNAME");
  EXPECT_EQ(tray1->type, MakeItemType(ItemPart::Device, ValueKind::NarrowText2, 17));
  EXPECT_EQ(tray1->offset, 860u);
  // Computed items: bit n of word w at work-record offset 4w is id 723 + 32w + n.
  for (std::uint64_t id = 723; id <= 914; ++id) {
    const SettingsItemDef* d = Def(id);
    // For id 760 the distance is 37, so w = 1 and n = 5: offset 4, kind 21. The last id, 914, is
    // bit 31 of word 5, so the run fills six words.
    std::uint64_t w = (id - 723) / 32, n = (id - 723) % 32;
    EXPECT_EQ(d->type, MakeItemType(ItemPart::Work, static_cast<ValueKind>(16 + n), 4)) << id;
    EXPECT_EQ(d->offset, 4 * w) << id;
  }
}

}  // namespace
