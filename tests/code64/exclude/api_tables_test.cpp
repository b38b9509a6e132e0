// The settings API's item tables: their row counts, the properties every row
// keeps (items of the item table, found by their ids), the lookups by id
// under each API level, the walk over a level's status ids and the
// supported-item bitmaps.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_tables.h"
#include "code64/settings/item_context.h"

namespace {

// Checks the item tables of the settings API at three depths: the shipped rows themselves, the
// lookups that search them, and the support bitmaps built from them. Expected ids and counts are
// written out as literals, so a row added to or dropped from the tables has to be matched here.
// Lookups ending in "At" take their level as an argument, while the others read a process-wide
// current level. That level, the bitmaps and the installed table set outlive a single test, so the
// fixture resets process state before and after each one.
class ApiTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiResetProcessState(); }
  void TearDown() override { ApiResetProcessState(); }
};

TEST_F(ApiTablesTest, TablesHoldTheirRowsWithIdsAtTheirPositions) {
  const ApiTables* t = ApiShippedTables();
  // The sum is 79 low rows (ids 1 to 79) plus 13 high rows (ids 257 to 269).
  EXPECT_EQ(t->statusLowCount + t->statusHighCount, 92);
  // Made up of 127 low rows, 26 high rows (ids 257 to 282) and the single extra row 0x30000.
  EXPECT_EQ(t->capabilityLowCount + t->capabilityHighCount + t->capabilityExtraCount, 154);
  EXPECT_EQ(t->versionCount, 11);
  EXPECT_EQ(t->switchCount, 16);
  EXPECT_EQ(t->colourCount, 7);
  EXPECT_EQ(t->loadShareCount, 6);
  EXPECT_EQ(std::vector<std::uint32_t>(t->capability30Values, t->capability30Values + t->capability30Count),
            (std::vector<std::uint32_t>{1, 2, 3, 128}));
  // Ids must run without gaps: row i of a low part has id i + 1, and row i of a high part has id
  // 257 + i.
  for (int i = 0; i < t->statusLowCount; ++i) EXPECT_EQ(t->statusLow[i].id, static_cast<std::uint32_t>(i + 1));
  for (int i = 0; i < t->statusHighCount; ++i) EXPECT_EQ(t->statusHigh[i].id, static_cast<std::uint32_t>(257 + i));
  for (int i = 0; i < t->capabilityLowCount; ++i)
    EXPECT_EQ(t->capabilityLow[i].id, static_cast<std::uint32_t>(i + 1));
  for (int i = 0; i < t->capabilityHighCount; ++i)
    EXPECT_EQ(t->capabilityHigh[i].id, static_cast<std::uint32_t>(257 + i));
  EXPECT_EQ(t->capabilityExtra[0].id, 0x30000u);
  // Each status row's linked list starts with its main setting, except the
  // rows whose settings are reached through another item.
  for (int i = 0; i < t->statusLowCount + t->statusHighCount; ++i) {
    const StatusItemRow& r = i < t->statusLowCount ? t->statusLow[i] : t->statusHigh[i - t->statusLowCount];
    // These five rows carry a main setting or none, but their list must be empty, so its first
    // entry is the terminating 0.
    const bool emptyList = r.id == 16 || (r.id >= 258 && r.id <= 261);
    if (r.mainSetting != 0 && !emptyList) {
      EXPECT_EQ(r.linked[0], r.mainSetting) << r.id;
    }
    if (emptyList) {
      EXPECT_EQ(r.linked[0], 0) << r.id;
    }
  }
}

// Every setting a row names is an item of the item table, named once in
// its row; every row is found again by its own lookup.
TEST_F(ApiTablesTest, RowsNameItemsOfTheItemTableAndAreFoundByTheirIds) {
  const ApiTables* t = ApiShippedTables();
  kvdltest::ItemContext items;
  // The range test comes first because the cast keeps only 16 bits: 0x10001 would otherwise be
  // looked up as item 1.
  const auto isItem = [&](std::uint32_t id) { return id <= 0xFFFF && items.item(static_cast<std::uint16_t>(id)); };
  for (int i = 0; i < t->statusLowCount + t->statusHighCount; ++i) {
    // A reference, not a copy, since the lookup result is compared below with this row's own
    // address.
    const StatusItemRow& r = i < t->statusLowCount ? t->statusLow[i] : t->statusHigh[i - t->statusLowCount];
    EXPECT_GE(r.version, 1u) << r.id;
    EXPECT_LE(r.version, static_cast<std::uint32_t>(kApiMaxRecordVersions)) << r.id;
    if (r.mainSetting != 0) {
      EXPECT_TRUE(isItem(r.mainSetting)) << r.id;
    }
    std::set<std::uint16_t> linked;
    for (std::uint16_t s : r.linked) {
      // A 0 ends the list early; a list without one fills the whole array.
      if (s == 0) break;
      EXPECT_TRUE(isItem(s)) << r.id << " links " << s;
      // insert reports false in second when the setting was already in the set, which exposes a
      // duplicate link.
      EXPECT_TRUE(linked.insert(s).second) << r.id << " links " << s << " twice";
    }
    // Level 99 lies above the levels the tables distinguish, so no row is hidden by its level.
    // Comparing addresses also catches two rows sharing an id, as the lookup could return only one
    // of them.
    EXPECT_EQ(ApiFindStatusRowAt(99, r.id), &r) << r.id;
  }
  for (const auto& [rows, count] : {std::pair{t->capabilityLow, t->capabilityLowCount},
                                    std::pair{t->capabilityHigh, t->capabilityHighCount},
                                    std::pair{t->capabilityExtra, t->capabilityExtraCount}}) {
    for (int i = 0; i < count; ++i) {
      if (rows[i].guardedSetting != 0) {
        EXPECT_TRUE(isItem(rows[i].guardedSetting)) << rows[i].id;
      }
      EXPECT_EQ(ApiFindCapabilityRowAt(99, rows[i].id), &rows[i]) << rows[i].id;
    }
  }
  for (int i = 0; i < t->switchCount; ++i) {
    const FunctionSwitchRow& sw = t->switches[i];
    EXPECT_TRUE(isItem(sw.switchSetting)) << sw.statusId;
    const FunctionSwitchRow* found = nullptr;
    EXPECT_EQ(ApiFindSwitchSetting(sw.statusId, &found), sw.switchSetting) << sw.statusId;
    EXPECT_EQ(found, &sw) << sw.statusId;
  }
  for (int i = 0; i < t->versionCount; ++i) {
    const StatusVersionGroup& g = t->versions[i];
    EXPECT_EQ(ApiFindStatusVersions(g.statusId), &g) << g.statusId;
    // These two are ASSERTs because the loop below indexes rows by count and must not run with a
    // count out of range.
    ASSERT_GE(g.count, 1) << g.statusId;
    ASSERT_LE(g.count, kApiMaxRecordVersions) << g.statusId;
    // A later version is a record no smaller, for the same or a later level.
    for (int v = 1; v < g.count; ++v) {
      EXPECT_GE(g.rows[v].size, g.rows[v - 1].size) << g.statusId << " version " << v + 1;
      EXPECT_GE(g.rows[v].level, g.rows[v - 1].level) << g.statusId << " version " << v + 1;
    }
  }
  for (int i = 0; i < t->colourCount; ++i)
    EXPECT_EQ(ApiFindWatermarkColour(t->colours[i].index), &t->colours[i]) << int{t->colours[i].index};
  // Rows of ids this driver does not support are never enabled.
  for (std::uint32_t id : {37u, 44u}) EXPECT_EQ(ApiFindStatusRowAt(16, id)->enabled, 0) << id;
  for (std::uint32_t id : {58u, 59u, 68u}) EXPECT_EQ(ApiFindCapabilityRowAt(16, id)->enabled, 0) << id;
  // Ids no row has.
  const FunctionSwitchRow* sw = nullptr;
  // A miss returns 0 and leaves the row pointer null.
  EXPECT_EQ(ApiFindSwitchSetting(9, &sw), 0u);
  EXPECT_EQ(sw, nullptr);
  EXPECT_EQ(ApiFindWatermarkColour(7), nullptr);
  EXPECT_EQ(ApiFindStatusVersions(0), nullptr);
}

TEST_F(ApiTablesTest, LookupsObeyTheLevelBounds) {
  struct Case {
    std::int32_t level;
    bool status;
    std::uint32_t id;
    bool found;
  };
  // The cases sit on both sides of each edge. Level 3 ends at status 35 and level 4 reaches 36;
  // high status ids are absent at level 5 and reach 264 at level 6. Levels of 0 and below find no
  // status row, yet capability 0x30000 is found even there.
  const Case cases[] = {
      {3, true, 36, false},  {4, true, 36, true},   {3, true, 35, true},    {3, true, 37, false},
      {16, true, 79, true},  {16, true, 80, false}, {16, true, 126, false}, {16, true, 269, true},
      {16, true, 270, false}, {5, true, 257, false}, {6, true, 264, true},  {6, true, 265, false},
      {0, true, 1, false},   {-4, true, 1, false},  {99, true, 79, true},   {16, true, 0, false},
      {0, false, 0x30000, true}, {-1, false, 0x30000, true}, {16, false, 0x30000, true},
      {16, false, 300, false}, {0, false, 300, false}, {16, false, 0, false}, {0, false, 0, false},
      {3, false, 56, true},  {3, false, 57, false}, {16, false, 282, true}, {16, false, 283, false},
  };
  for (const Case& c : cases) {
    const bool found = c.status ? ApiFindStatusRowAt(c.level, c.id) != nullptr
                                : ApiFindCapabilityRowAt(c.level, c.id) != nullptr;
    EXPECT_EQ(found, c.found) << (c.status ? "status " : "capability ") << c.id << " at level " << c.level;
  }
  // This lookup takes no level and knows only the extra ids.
  EXPECT_EQ(ApiFindExtraCapabilityRow(0), nullptr);
  EXPECT_NE(ApiFindExtraCapabilityRow(0x30000), nullptr);
  // 300 is no id of a capability at any level.
  for (std::int32_t level = 0; level <= 16; ++level) EXPECT_EQ(ApiFindCapabilityRowAt(level, 300), nullptr) << level;
}

TEST_F(ApiTablesTest, LookupsAndBoundsReadTheCurrentLevel) {
  ApiSetCurrentLevel(4);
  EXPECT_NE(ApiFindStatusRow(36), nullptr);
  EXPECT_EQ(ApiFindStatusRow(37), nullptr);
  ApiSetCurrentLevel(3);
  EXPECT_EQ(ApiFindStatusRow(36), nullptr);
  EXPECT_EQ(ApiGetStatusBound(ApiBound::Low), 35);
  EXPECT_EQ(ApiGetCapabilityBound(ApiBound::High), 56);
  EXPECT_EQ(ApiGetCapabilityBound(ApiBound::Extra), 1);
  ApiSetCurrentLevel(16);
  // The low bound is wider than the table: it is 126, but the last low row is 79. An id such as
  // 100 passes the bound and still has no row.
  EXPECT_EQ(ApiGetStatusBound(ApiBound::Low), 126);
  EXPECT_EQ(ApiGetStatusBound(ApiBound::High), 269);
  EXPECT_EQ(ApiFindStatusRow(100), nullptr);
  EXPECT_NE(ApiFindCapabilityRow(0x30000), nullptr);
}

TEST_F(ApiTablesTest, WalkVisitsLowIdsThenHighIds) {
  std::vector<std::uint32_t> seen;
  ApiWalkStatusIds(6, [&](std::uint32_t id) {
    seen.push_back(id);
    return true;
  });
  std::vector<std::uint32_t> want;
  // Level 6 gives 45 low ids and then 8 high ones, with nothing visited in the gap from 46 to 256.
  for (std::uint32_t id = 1; id <= 45; ++id) want.push_back(id);
  for (std::uint32_t id = 257; id <= 264; ++id) want.push_back(id);
  EXPECT_EQ(seen, want);
  seen.clear();
  ApiWalkStatusIds(3, [&](std::uint32_t id) {
    seen.push_back(id);
    return true;
  });
  // Exactly the 35 low ids, so level 3 contributes no high id.
  EXPECT_EQ(seen.size(), 35u);
  EXPECT_EQ(ApiWalkStatusIds(-2, [](std::uint32_t) { return true; }), 0);
}

TEST_F(ApiTablesTest, ModelMasksLeaveOutTheUnsupportedIds) {
  const ApiTables* t = ApiShippedTables();
  // Ids 37, 44 and 263 have rows but are masked out, whereas 80 and 270 lie just past the last
  // rows. The next check takes their neighbours, to catch a mask shifted by one.
  for (std::uint32_t id : {37u, 44u, 80u, 263u, 270u}) EXPECT_FALSE(ApiMaskHas(t->statusMask, id)) << id;
  for (std::uint32_t id : {1u, 36u, 38u, 79u, 262u, 264u, 269u}) EXPECT_TRUE(ApiMaskHas(t->statusMask, id)) << id;
  for (std::uint32_t id : {58u, 59u, 68u, 128u, 273u, 283u}) EXPECT_FALSE(ApiMaskHas(t->capabilityMask, id)) << id;
  for (std::uint32_t id : {1u, 57u, 60u, 67u, 69u, 127u, 257u, 272u, 274u, 282u})
    EXPECT_TRUE(ApiMaskHas(t->capabilityMask, id)) << id;
}

TEST_F(ApiTablesTest, SupportedBitmapsFollowLevelRowsAndMasks) {
  // Runs one level past each end of 0 to 16, so out-of-range levels are covered too.
  for (std::int32_t level = -1; level <= 17; ++level) {
    // The support query takes no level; it answers from the bitmaps built last, so they are
    // rebuilt on each pass.
    ApiBuildSupportedBitmaps(level);
    for (std::uint32_t id : {37u, 44u, 263u})
      EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Status, id)) << id << " at " << level;
    EXPECT_TRUE(ApiIsItemSupported(ApiItemKind::Capability, 0x30000)) << level;
    EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Capability, 273)) << level;
    EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Capability, 58)) << level;
  }
  ApiBuildSupportedBitmaps(3);
  EXPECT_TRUE(ApiIsItemSupported(ApiItemKind::Status, 35));
  EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Status, 36));
  EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Status, 257));
  ApiBuildSupportedBitmaps(16);
  EXPECT_TRUE(ApiIsItemSupported(ApiItemKind::Status, 79));
  EXPECT_TRUE(ApiIsItemSupported(ApiItemKind::Status, 264));
  EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Status, 0));
  EXPECT_FALSE(ApiIsItemSupported(ApiItemKind::Status, 513));
  // The first byte of the status bitmap at level 16: ids 1 to 8 all set.
  EXPECT_EQ(ApiSupportedBitmaps().status[0], 0xFF);
  // Bits count from the top of each byte, starting at id 1. Id 37 has index 36, which is byte 4
  // and bit 4 from the top: 0x80 >> 4 = 0x08.
  EXPECT_EQ(ApiSupportedBitmaps().status[4] & 0x08, 0);  // id 37
}

TEST_F(ApiTablesTest, ReplacedTablesAreTheOnesRead) {
  ApiTables fake = *ApiShippedTables();
  // With a count of 0 the extra row can no longer be found, although the shipped tables are
  // untouched.
  fake.capabilityExtraCount = 0;
  const ApiTables* old = ApiSetTables(&fake);
  EXPECT_EQ(ApiFindCapabilityRowAt(16, 0x30000), nullptr);
  // The previous tables must go back before the test ends, because fake is a local and the
  // installed pointer would outlive it.
  ApiSetTables(old);
  EXPECT_NE(ApiFindCapabilityRowAt(16, 0x30000), nullptr);
}

}  // namespace
