// Checks of the PJL tables that catch transcription faults: every item a
// table names is the item meant, every stored choice value is a value of its
// item, and the counts are those of the vocabulary.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/pjl/pjl_tables.h"

namespace {

const SettingsItemDef* Def(std::uint64_t id) {
  const ItemDefTable* defs = CtxGetItemDefs();
  for (int i = 0; i < defs->count; ++i) {
    if (defs->rows[i].id == id) return &defs->rows[i];
  }
  return nullptr;
}

std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w != nullptr && *w != 0; ++w) s += static_cast<char>(*w);
  return s;
}

std::set<std::uint32_t> NamedItems() {
  std::set<std::uint32_t> ids;
  for (int i = 0; i < TblCountPjlItemNames(); ++i) ids.insert(TblGetPjlItemNames()[i].item);
  return ids;
}

void ForEachNode(const PjlNode* n, std::set<std::uint32_t>* items) {
  for (; n != nullptr; n = n->next) items->insert(n->item);
}

TEST(PjlTables, ItemNamesNameTheirItems) {
  for (int i = 0; i < TblCountPjlItemNames(); ++i) {
    const PjlItemName& n = TblGetPjlItemNames()[i];
    const SettingsItemDef* def = Def(n.item);
    ASSERT_NE(def, nullptr) << n.name;
    EXPECT_EQ(Narrow(def->name), n.name) << n.item;
  }
}

TEST(PjlTables, EveryItemIsNamed) {
  std::set<std::uint32_t> used;
  const PjlOptionTable* table = TblGetPjlKeywords(nullptr);
  for (std::uint64_t r = 0; r < table->count; ++r) {
    const PjlOptionRow& row = table->rows[r];
    if (row.item != 0 && row.item <= kPjlItemLastStored) used.insert(row.item);
    ForEachNode(row.dependencies, &used);
    ForEachNode(row.printerCondition, &used);
    if (row.number != nullptr) ForEachNode(row.number->condition, &used);
    for (std::uint64_t c = 0; row.choices != nullptr && c < row.choices->count; ++c) {
      ForEachNode(row.choices->rows[c].assignments, &used);
      ForEachNode(row.choices->rows[c].condition, &used);
    }
  }
  for (int i = 0; i < TblCountPjlBaseItems(); ++i) used.insert(TblGetPjlBaseItems()->items[i]);
  for (int i = 0; i < TblCountPjlIdRemap(); ++i) {
    used.insert(TblGetPjlIdRemap()->pairs[i].from);
    used.insert(TblGetPjlIdRemap()->pairs[i].to);
  }
  for (int i = 0; i < TblCountWatermarkRows(); ++i) {
    const PjlWatermarkRow& w = TblGetWatermarkRows()->rows[i];
    if (w.valueKind != PjlWatermarkValue::Keyword) used.insert(w.itemOrKeyword);
  }
  for (int i = 0; i < TblCountLockOverrides(); ++i) {
    const PjlLockOverride& l = TblGetLockOverrides()[i];
    if (l.item != 0) used.insert(l.item);
    used.insert(l.lockBit);
    used.insert(l.lockedValue);
  }
  const std::set<std::uint32_t> named = NamedItems();
  for (std::uint32_t id : used) EXPECT_TRUE(named.count(id) == 1) << id;
}

bool InValueMap(const ValueMapPair* map, std::int32_t value) {
  // Both lists of a two-list map count; the map ends with an empty list.
  for (int empty = 0; empty < 2;) {
    if (map->id == 0) {
      ++empty;
      ++map;
      if (map->id == 0) break;
      continue;
    }
    empty = 0;
    if (map->value == static_cast<std::uint32_t>(value)) return true;
    ++map;
  }
  return false;
}

TEST(PjlTables, ChoiceValuesAreItemValues) {
  const PjlOptionTable* table = TblGetPjlKeywords(nullptr);
  int checked = 0;
  for (std::uint64_t r = 0; r < table->count; ++r) {
    const PjlOptionRow& row = table->rows[r];
    const SettingsItemDef* def = Def(row.item);
    if (row.choices == nullptr || def == nullptr || def->valueMap == nullptr) continue;
    ++checked;
    for (std::uint64_t c = 0; c < row.choices->count; ++c) {
      // The tray-paper items store a custom size as one of their numbered
      // slots (384 and up), so their maps lack the plain custom code 256
      // that the tray-paper lists offer as CUSTOM.
      bool trayPaper = def->valueMap == Def(10175)->valueMap;
      if (trayPaper && row.choices->rows[c].value == 256) continue;
      EXPECT_TRUE(InValueMap(def->valueMap, row.choices->rows[c].value))
          << row.name << " " << row.choices->rows[c].text << " " << row.choices->rows[c].value;
    }
  }
  EXPECT_GT(checked, 10);
}

TEST(PjlTables, Counts) {
  EXPECT_EQ(TblCountPjlKeywords(), 48);
  EXPECT_EQ(TblGetPjlKeywords(nullptr)->count, 48u);
  EXPECT_EQ(TblCountPjlBaseItems(), 4);
  EXPECT_EQ(TblCountPjlIdRemap(), 1);
  EXPECT_EQ(TblCountWatermarkRows(), 18);
  EXPECT_EQ(TblCountLockOverrides(), 8);
  EXPECT_STREQ(TblGetWatermarkKeyword(0), "WMKORDER");
  EXPECT_STREQ(TblGetWatermarkKeyword(1), "PAPER");
  EXPECT_EQ(TblGetWatermarkKeyword(2), nullptr);
  // Each choice list is counted once whatever number of rows share it.
  std::set<const PjlChoiceTable*> lists;
  const PjlOptionTable* table = TblGetPjlKeywords(nullptr);
  std::set<std::string> names;
  for (std::uint64_t r = 0; r < table->count; ++r) {
    names.insert(table->rows[r].name);
    if (table->rows[r].choices == nullptr) continue;
    lists.insert(table->rows[r].choices);
    int n = TblCountPjlChoices(table->rows[r].choices);
    EXPECT_GE(n, 2) << table->rows[r].name;
    EXPECT_LE(n, 33) << table->rows[r].name;
  }
  EXPECT_EQ(lists.size(), 22u);
  EXPECT_EQ(names.size(), 48u);  // option names are unique
  EXPECT_EQ(TblCountPjlChoices(nullptr), 0);
}

}  // namespace
