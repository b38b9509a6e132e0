// The settings API's item tables: their row counts and spot rows, the lookups
// by id under each API level, the walk over a level's status ids and the
// supported-item bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_tables.h"

namespace {

class ApiTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiResetProcessState(); }
  void TearDown() override { ApiResetProcessState(); }
};

TEST_F(ApiTablesTest, TablesHoldTheirRowsWithIdsAtTheirPositions) {
  const ApiTables* t = ApiShippedTables();
  EXPECT_EQ(t->statusLowCount + t->statusHighCount, 92);
  EXPECT_EQ(t->capabilityLowCount + t->capabilityHighCount + t->capabilityExtraCount, 154);
  EXPECT_EQ(t->versionCount, 11);
  EXPECT_EQ(t->switchCount, 16);
  EXPECT_EQ(t->colourCount, 7);
  EXPECT_EQ(t->loadShareCount, 6);
  EXPECT_EQ(std::vector<std::uint32_t>(t->capability30Values, t->capability30Values + t->capability30Count),
            (std::vector<std::uint32_t>{1, 2, 3, 128}));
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
    const bool emptyList = r.id == 16 || (r.id >= 258 && r.id <= 261);
    if (r.mainSetting != 0 && !emptyList) {
      EXPECT_EQ(r.linked[0], r.mainSetting) << r.id;
    }
    if (emptyList) {
      EXPECT_EQ(r.linked[0], 0) << r.id;
    }
  }
}

TEST_F(ApiTablesTest, SpotRowsCarryTheirVersionsSettingsAndFlags) {
  struct Case {
    std::uint32_t id;
    std::int32_t enabled;
    std::uint32_t version;
    std::uint32_t main;
    std::vector<std::uint16_t> linked;
  };
  const Case cases[] = {
      {7, 1, 2, 8, {8, 10, 9}},
      {10, 1, 3, 209, {209, 202, 207, 208, 204, 206, 205, 953}},
      {37, 0, 1, 0, {}},
      {44, 0, 1, 0, {}},
      {54, 1, 1, 10354, {10354, 10355}},
      {66, 1, 1, 0, {404, 405, 406, 407, 409}},
      {67, 1, 2, 69, {69, 997, 998, 999, 1005, 1006, 1007, 1008}},
      {262, 1, 1, 0, {176, 177, 178, 179}},
      {263, 1, 1, 154, {154}},
  };
  for (const Case& c : cases) {
    const StatusItemRow* r = ApiFindStatusRowAt(16, c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(r->enabled, c.enabled) << c.id;
    EXPECT_EQ(r->version, c.version) << c.id;
    EXPECT_EQ(r->mainSetting, c.main) << c.id;
    std::vector<std::uint16_t> linked;
    for (std::uint16_t s : r->linked) {
      if (s == 0) break;
      linked.push_back(s);
    }
    EXPECT_EQ(linked, c.linked) << c.id;
  }
  for (std::uint32_t off : {58u, 59u, 68u}) EXPECT_EQ(ApiFindCapabilityRowAt(16, off)->enabled, 0) << off;
  EXPECT_EQ(ApiFindCapabilityRowAt(16, 77)->guardedSetting, 1081u);
  EXPECT_EQ(ApiFindCapabilityRowAt(16, 282)->guardedSetting, 133u);
  const StatusVersionGroup* v = ApiFindStatusVersions(10);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->count, 3);
  EXPECT_EQ(v->rows[2].size, 484u);
  EXPECT_EQ(v->rows[2].level, 14);
  const FunctionSwitchRow* sw = nullptr;
  EXPECT_EQ(ApiFindSwitchSetting(12, &sw), 65u);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->flags, 3u);
  EXPECT_EQ(ApiFindSwitchSetting(9, &sw), 0u);
  EXPECT_EQ(sw, nullptr);
  ASSERT_NE(ApiFindWatermarkColour(5), nullptr);
  EXPECT_EQ(ApiFindWatermarkColour(5)->red, 255);
  EXPECT_EQ(ApiFindWatermarkColour(5)->green, 0);
  EXPECT_EQ(ApiFindWatermarkColour(7), nullptr);
}

TEST_F(ApiTablesTest, LookupsObeyTheLevelBounds) {
  struct Case {
    std::int32_t level;
    bool status;
    std::uint32_t id;
    bool found;
  };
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
  for (std::uint32_t id = 1; id <= 45; ++id) want.push_back(id);
  for (std::uint32_t id = 257; id <= 264; ++id) want.push_back(id);
  EXPECT_EQ(seen, want);
  seen.clear();
  ApiWalkStatusIds(3, [&](std::uint32_t id) {
    seen.push_back(id);
    return true;
  });
  EXPECT_EQ(seen.size(), 35u);
  EXPECT_EQ(ApiWalkStatusIds(-2, [](std::uint32_t) { return true; }), 0);
}

TEST_F(ApiTablesTest, ModelMasksLeaveOutTheUnsupportedIds) {
  const ApiTables* t = ApiShippedTables();
  for (std::uint32_t id : {37u, 44u, 80u, 263u, 270u}) EXPECT_FALSE(ApiMaskHas(t->statusMask, id)) << id;
  for (std::uint32_t id : {1u, 36u, 38u, 79u, 262u, 264u, 269u}) EXPECT_TRUE(ApiMaskHas(t->statusMask, id)) << id;
  for (std::uint32_t id : {58u, 59u, 68u, 128u, 273u, 283u}) EXPECT_FALSE(ApiMaskHas(t->capabilityMask, id)) << id;
  for (std::uint32_t id : {1u, 57u, 60u, 67u, 69u, 127u, 257u, 272u, 274u, 282u})
    EXPECT_TRUE(ApiMaskHas(t->capabilityMask, id)) << id;
}

TEST_F(ApiTablesTest, SupportedBitmapsFollowLevelRowsAndMasks) {
  for (std::int32_t level = -1; level <= 17; ++level) {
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
  EXPECT_EQ(ApiSupportedBitmaps().status[4] & 0x08, 0);  // id 37
}

TEST_F(ApiTablesTest, ReplacedTablesAreTheOnesRead) {
  ApiTables fake = *ApiShippedTables();
  fake.capabilityExtraCount = 0;
  const ApiTables* old = ApiSetTables(&fake);
  EXPECT_EQ(ApiFindCapabilityRowAt(16, 0x30000), nullptr);
  ApiSetTables(old);
  EXPECT_NE(ApiFindCapabilityRowAt(16, 0x30000), nullptr);
}

}  // namespace
