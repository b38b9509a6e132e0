// The all-capabilities record on a handle of a printer with the sample
// model: its layout against the single answers, the slots that stay zero by
// level and condition, the collection's failures, and the registry that
// frees only records handed out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_caps_dispatch.h"
#include "code64/exclude/api_caps_record.h"
#include "code64/exclude/api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/printer_access.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

// A list handler that fails for the collection-failure case.
std::int32_t FailingList(SettingsContext*, std::uint32_t, void*) { return -1; }

class ApiCapsRecordTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    ApiSetTables(nullptr);
    ApiPrinterTest::TearDown();
  }
  void Open16(const Edits& edits = {}) {
    Open("Office", edits);
    AtLevel(kApiMaxLevel);
  }
  void AtLevel(std::int32_t level) {
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(level);
  }
  std::int32_t Caps(std::uint32_t id, void* buffer = nullptr) { return KVDLDrvGetCaps(handle_, id, buffer); }
  // Collects the record; null on failure.
  AllCapsRecord* Collect() {
    const std::int32_t r = Caps(kKvdlCapsCollectAll);
    EXPECT_GE(r, 0) << "the record's address fits a positive 32-bit result";
    return reinterpret_cast<AllCapsRecord*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(r)));
  }
  std::vector<std::uint32_t> Values(std::uint32_t id, int elementWords = 1) {
    const std::int32_t n = Caps(id);
    if (n <= 0) return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(n * elementWords));
    EXPECT_EQ(Caps(id, out.data()), n);
    return out;
  }
  static std::vector<std::uint32_t> Array(const void* p, std::int32_t n, int elementWords = 1) {
    const auto* v = static_cast<const std::uint32_t*>(p);
    return v == nullptr ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>(v, v + n * elementWords);
  }
  template <typename T>
  static T At(const AllCapsRecord* rec, std::size_t offset) {
    T v{};
    std::memcpy(&v, reinterpret_cast<const BYTE*>(rec) + offset, sizeof v);
    return v;
  }
};

TEST_F(ApiCapsRecordTest, SlotsHoldTheSingleAnswers) {
  Open16();
  static_assert(sizeof(AllCapsRecord) == 1144);
  // One freed block is kept for the next record: after a first cycle the
  // blocks in use stay as they are.
  ASSERT_EQ(Caps(kKvdlCapsFreeAll, Collect()), 1);
  const std::size_t regions = plat::LiveVirtualRegionCount();
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_LT(reinterpret_cast<std::uintptr_t>(rec), std::uintptr_t{1} << 31);
  EXPECT_EQ(AllCapsLiveCount(), 1);

  // The bitmap, a result, value and name lists, the packed and long records.
  ASSERT_NE(rec->supportedStatus, nullptr);
  std::vector<std::uint8_t> bits(64);
  ASSERT_EQ(Caps(0, bits.data()), 64);
  EXPECT_EQ(std::memcmp(rec->supportedStatus, bits.data(), 64), 0);
  EXPECT_EQ(At<std::int32_t>(rec, 8), Caps(1));
  const std::vector<std::uint32_t> sources = Values(2);
  ASSERT_EQ(At<std::int32_t>(rec, 12), static_cast<std::int32_t>(sources.size()));
  EXPECT_EQ(Array(At<const void*>(rec, 16), At<std::int32_t>(rec, 12)), sources);
  const std::int32_t names = Caps(3);
  ASSERT_EQ(At<std::int32_t>(rec, 24), names);
  std::vector<char> slots(static_cast<std::size_t>(names) * 24);
  ASSERT_EQ(Caps(3, slots.data()), names);
  EXPECT_EQ(std::memcmp(At<const void*>(rec, 32), slots.data(), slots.size()), 0);
  std::uint16_t size16[2] = {};
  Caps(13, size16);
  EXPECT_EQ(At<std::uint16_t>(rec, 160), size16[0]);
  EXPECT_EQ(At<std::uint16_t>(rec, 162), size16[1]);
  std::int32_t size32[2] = {};
  Caps(124, size32);
  EXPECT_EQ(At<std::int32_t>(rec, 1112), size32[0]);
  EXPECT_EQ(At<std::int32_t>(rec, 1116), size32[1]);
  const std::int32_t media = Caps(127);
  ASSERT_EQ(At<std::int32_t>(rec, 1132), media);
  std::vector<char> wide(static_cast<std::size_t>(media) * 260);
  ASSERT_EQ(Caps(127, wide.data()), media);
  EXPECT_EQ(std::memcmp(At<const void*>(rec, 1136), wide.data(), wide.size()), 0);
  // The named fields sit where the offsets say.
  EXPECT_EQ(rec->cap2Count, At<std::int32_t>(rec, 12));
  EXPECT_EQ(static_cast<const void*>(rec->cap127), At<const void*>(rec, 1136));
  // The sample's output trays are no single-choice list: their names cannot
  // be had, and the slot stays empty.
  EXPECT_EQ(rec->cap7Count, 0);
  EXPECT_EQ(rec->cap7, nullptr);

  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
  EXPECT_EQ(AllCapsLiveCount(), 0);
  // The freed record's block is kept back (never handed out again) so that
  // the stale pointer is refused; nothing else stays.
  EXPECT_EQ(plat::LiveVirtualRegionCount(), regions + 1);
}

TEST_F(ApiCapsRecordTest, LevelFiveLeavesTheLaterSlotsZero) {
  Open16();
  AtLevel(5);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  const auto* bytes = reinterpret_cast<const BYTE*>(rec);
  for (std::size_t i = 468; i < sizeof(AllCapsRecord); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  // Below level 6 the bitmap has 32 bytes.
  std::vector<std::uint8_t> bits(32);
  EXPECT_EQ(Caps(0, bits.data()), 32);
  EXPECT_EQ(std::memcmp(rec->supportedStatus, bits.data(), 32), 0);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, WithoutTheShiftMarginItsRangesStayZero) {
  Open16({{"*OpenUI *KPD_ShiftMarginY: Numeric\r\n*NumericValue: \"0 0 -300 300\"\r\n*CloseUI\r\n", ""},
          {"KPD_ShiftMarginY Default ", ""}});
  ASSERT_EQ(Caps(34), 0);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  const auto* bytes = reinterpret_cast<const BYTE*>(rec);
  for (std::size_t i = 304; i < 324; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, WatermarksWithoutStampsAndWithoutTheFunction) {
  Open16();
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->cap31, 0);
  ASSERT_EQ(rec->cap32Count, 1);
  EXPECT_EQ(rec->cap32[0], 256u);
  ASSERT_EQ(rec->cap33Count, 1);
  EXPECT_EQ(rec->cap33[0], '\0');
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, AModelWithoutWatermarksLeavesTheStampsEmpty) {
  Open16({{"*OpenUI *KPD_FuncSelectWaterMark: Boolean\r\n*DefaultKPD_FuncSelectWaterMark: False\r\n*CloseUI\r\n", ""},
          {"KPD_FuncSelectWaterMark Default ", ""}});
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->cap31, 0);
  EXPECT_EQ(rec->cap32Count, 0);
  EXPECT_EQ(rec->cap32, nullptr);
  EXPECT_EQ(rec->cap33Count, 0);
  EXPECT_EQ(rec->cap33, nullptr);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, AListWithoutItsModelSettingStaysEmpty) {
  // No print-area setting: capability 47 fails alone, the record does not.
  Open16({{"*OpenUI *KPD_ExtPrintArea: PickOne", "*OpenUI *KPD_ExtPrintAreaGone: PickOne"}});
  ASSERT_EQ(Caps(47), -1);
  KVDLDrvGetLastError(handle_);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->cap47Count, 0);
  EXPECT_EQ(rec->cap47, nullptr);
  EXPECT_GT(rec->cap2Count, 0);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, TheModelVariantWithoutEmulations) {
  Open16();
  ctx_->constants->slot[DrvConstDriverType].number = 1;
  ASSERT_EQ(Caps(45), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrNotThisModel);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->cap45Count, 0);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, AFailingCapabilityFailsTheCollection) {
  Open16();
  const ApiTables* shipped = ApiShippedTables();
  std::vector<CapabilityItemRow> rows(shipped->capabilityLow, shipped->capabilityLow + shipped->capabilityLowCount);
  for (CapabilityItemRow& r : rows)
    if (r.id == 54) r.handler = FailingList;
  ApiTables tables = *shipped;
  tables.capabilityLow = rows.data();
  ApiSetTables(&tables);
  ApiBuildSupportedBitmaps(kApiMaxLevel);
  // A failing collection leaves nothing allocated but the record's block,
  // kept back among the last ones freed.
  const std::size_t regions = plat::LiveVirtualRegionCount();
  EXPECT_EQ(Caps(kKvdlCapsCollectAll), 0);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrGeneral);
  EXPECT_EQ(AllCapsLiveCount(), 0);
  EXPECT_EQ(plat::LiveVirtualRegionCount(), regions + 1);
}

TEST_F(ApiCapsRecordTest, JobBinderRefusedInTerminalServerMode) {
  Open16();
  // The job binder installed, as its installer records it.
  std::string out;
  ASSERT_EQ(RunHost(machine_.root(),
                    "--user admin reg set 'HKLM\\" + plat::ToUtf8(kJobBinderRegKey) + "' " +
                        plat::ToUtf8(kJobBinderRegValue) + " REG_DWORD 1",
                    out),
            0)
      << out;
  ASSERT_EQ(Caps(49), 1);
  CtxSetTSE(ctx_, 1);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->cap49, 0);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

TEST_F(ApiCapsRecordTest, OnlyRecordsHandedOutAreFreed) {
  Open16();
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, nullptr), 1);
  AllCapsRecord fake{};
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, &fake), -1);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  // An address inside a record is no record; a record is freed once.
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, reinterpret_cast<BYTE*>(rec) + 8), -1);
  // The record belongs to the process: the handle's disable keeps it, and
  // the disabled handle still gives it back (handle 0 does not).
  const KvdlApiHandle disabled = handle_;
  const KvdlApiHandle other = KVDLDrvEnable("Office");
  ASSERT_NE(other, 0u);
  EXPECT_EQ(KVDLDrvDisable(handle_), 1);
  handle_ = other;
  EXPECT_EQ(rec->cap1, 1);
  EXPECT_EQ(KVDLDrvGetCaps(0, kKvdlCapsFreeAll, rec), -1);
  EXPECT_EQ(KVDLDrvGetCaps(disabled, kKvdlCapsFreeAll, rec), 1);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), -1);
  EXPECT_EQ(AllCapsLiveCount(), 0);
}

TEST_F(ApiCapsRecordTest, CollectingChangesNoSetting) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  const BYTE* b = reinterpret_cast<const BYTE*>(ctx_->block);
  const std::vector<BYTE> before(b, b + kSettingsBlockSize);
  AllCapsRecord* rec = Collect();
  ASSERT_NE(rec, nullptr);
  // Capability 18 records the companion tools it finds: put them as they were.
  std::vector<BYTE> after(b, b + kSettingsBlockSize);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < after.size(); ++i) differ += after[i] != before[i] ? 1 : 0;
  EXPECT_LE(differ, 2u);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmAdjustMode), 1u);
  EXPECT_EQ(Caps(kKvdlCapsFreeAll, rec), 1);
}

}  // namespace
}  // namespace kvdltest
