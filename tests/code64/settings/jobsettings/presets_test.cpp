// The preset list of the settings ini, preset snapshots (their slots, their
// size kept with the block, bit items) and the watermark check of an applied
// preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

// Runs the preset functions against the fixture's settings context and reads the outcome back from
// the ini, from item values and from the job side's snapshot slots. The list tests go through the
// printer's ini section. The snapshot tests capture a slot, change the items and apply the slot
// again, so that the values that return show what the block held. SetUp swaps the event seam for a
// recorder, and both the seams and the event list outlive a single test, so each test must start
// from an empty list and leave the seams as it found them.
enum : std::uint16_t {
  kWaterMark = 60,         // kdmFuncSelectWaterMark: bit 5 of the word at 436, a preset item
  kFreeShortOver = 85,     // bit 30 of the same word, in no preset
  kWmKind = 117,           // kdmWmKind, a stamp item
  kWmId = 118,             // kdmWmID, a preset and stamp item
  kUserPrintMacro = 179,   // kdmUserPrintMacro, a quality item only
};

// The event hook captures nothing, so it reaches its list through this function's static.
std::vector<std::uint32_t>& Events() {
  static std::vector<std::uint32_t> events;
  return events;
}

// The order matters: the base fixture makes the context that JobSideCreate needs, and the seams
// are copied before one is replaced. TearDown goes backwards, freeing the job side while the
// context still exists.
class Presets : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    Events().clear();
    CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void*) { Events().push_back(code); };
    ASSERT_EQ(JobSideCreate(ctx()), 1);
  }
  void TearDown() override {
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  std::u16string Printer() { return CtxGetPrinterName(ctx()); }
  // Kind 1 adds "Name" and kind 2 adds "Comment"; kind 0 gives the bare key. The result is a copy,
  // so the local buffer may go.
  std::u16string Key(std::int32_t index, int kind = 0) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, index, kind);
    return key;
  }
  std::int32_t Snapshot(const std::u16string& key, PresetSnapshotMode mode) {
    return PrsPresetSnapshot(ctx(), key.c_str(), mode);
  }

  SettingsSeams saved_{};
};

TEST_F(Presets, KeysOfTheList) {
  EXPECT_EQ(Key(0), u"PresetList0");
  EXPECT_EQ(Key(15, 1), u"PresetList15Name");
  EXPECT_EQ(Key(3, 2), u"PresetList3Comment");
  // The index is not range checked here, and a kind without a suffix adds nothing.
  EXPECT_EQ(Key(-1, 7), u"PresetList-1");
}

TEST_F(Presets, AppendCountsUpAndClearKeepsTheOldKeys) {
  ASSERT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\a.qsr", u"Draft", u"fast"), 1);
  ASSERT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\b.qsr", u"Fine", u""), 1);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 2);
  EXPECT_EQ(Ini(Printer(), u"PresetList1"), u"C:\\_kvdl\\b.qsr");
  EXPECT_EQ(Ini(Printer(), u"PresetList0Name"), u"Draft");
  EXPECT_EQ(Ini(Printer(), u"PresetList0Comment"), u"fast");

  // Clearing only sets Count to 0. Entry 1 stays in the ini but lies beyond the count, and the
  // next append writes at index 0 and raises Count to 1.
  PrsClearPresets(ctx());
  EXPECT_EQ(Ini(Printer(), u"Count"), u"0");
  EXPECT_EQ(Ini(Printer(), u"PresetList1"), u"C:\\_kvdl\\b.qsr");
  // A later append starts over at index 0.
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\c.qsr", u"New", u"");
  EXPECT_EQ(Ini(Printer(), u"PresetList0"), u"C:\\_kvdl\\c.qsr");
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
}

TEST_F(Presets, AppendThatCannotWriteReportsFailure) {
  ASSERT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\a.qsr", u"Draft", u""), 1);
  // A folder where the settings ini should be: no write reaches it.
  const std::u16string ini = IniPath();
  const std::u16string moved = ini + u".away";
  ASSERT_TRUE(MoveFileExW(ini.c_str(), moved.c_str(), 0));
  ASSERT_TRUE(CreateDirectoryW(ini.c_str(), nullptr));
  EXPECT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\b.qsr", u"Fine", u""), 0);
  // The same failure must come through the seam too; TearDown undoes this installation.
  PrsInstallSeams();
  EXPECT_EQ(CtxSeams().appendPreset(ctx(), u"C:\\_kvdl\\b.qsr", u"Fine", u""), 0);
  ASSERT_TRUE(RemoveDirectoryW(ini.c_str()));
  ASSERT_TRUE(MoveFileExW(moved.c_str(), ini.c_str(), 0));
  // Still the one entry from before: the failed appends did not count up.
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
}

// The sign decides which end a number is clamped to: -5 gives 0, but 4294967295, which would be -1
// as a signed 32-bit number, gives the upper limit. Text that is no number counts as 0.
TEST_F(Presets, CountsFromTheIniAreClamped) {
  const struct {
    const char16_t* text;
    std::int32_t count;
  } cases[] = {{u"7", 7}, {u"-5", 0}, {u"4294967295", kStoredListMaxCount}, {u"256", 256},
               {u"257", kStoredListMaxCount}, {u"x", 0}, {u"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    PutIni(Printer(), u"Count", c.text);
    PutIni(Printer(), u"QualityCount", c.text);
    PutIni(CtxGetLanguageSection(ctx()), u"StampCount", c.text);
    EXPECT_EQ(PrsGetPresetCount(ctx()), c.count);
    EXPECT_EQ(PrsGetQualityCount(ctx()), c.count);
    EXPECT_EQ(PrsGetStampCount(ctx()), c.count);
  }
}

TEST_F(Presets, OnlyTheFirstSixteenExactKeysHaveSnapshots) {
  const struct {
    const char16_t* key;
    bool slot;
  } cases[] = {{u"PresetList0", true},  {u"PresetList15", true}, {u"PresetList16", false},
               {u"presetlist3", false}, {u"PresetList03", false}, {u"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    Set(kWmId, 4);
    // Capture answers 0 with or without a slot, so only the Apply below tells them apart: 4 comes
    // back over 9 where a slot exists, and 9 stays where none does.
    EXPECT_EQ(Snapshot(c.key, PresetSnapshotMode::Capture), 0);
    Set(kWmId, 9);
    EXPECT_EQ(Snapshot(c.key, PresetSnapshotMode::Apply), c.slot ? 1 : 0);
    EXPECT_EQ(Value(kWmId), c.slot ? 4u : 9u);
  }
  // Freed snapshots apply no more; a reset record starts empty.
  PrsPresetSnapshot(ctx(), nullptr, PresetSnapshotMode::Free);
  EXPECT_EQ(Snapshot(u"PresetList0", PresetSnapshotMode::Apply), 0);
}

TEST_F(Presets, SnapshotsHoldPresetAndStampItemsOnly) {
  Set(kWmKind, 2);
  Set(kUserPrintMacro, 33);
  Snapshot(u"PresetList1", PresetSnapshotMode::Capture);
  Set(kWmKind, 3);
  Set(kUserPrintMacro, 34);
  ASSERT_EQ(Snapshot(u"PresetList1", PresetSnapshotMode::Apply), 1);
  EXPECT_EQ(Value(kWmKind), 2u);
  EXPECT_EQ(Value(kUserPrintMacro), 34u);
}

// Both items share one word. The capture holds bit 5 set and bit 30 clear, and the word is then
// turned the other way round. Copying the whole word back would clear bit 30; applying under the
// item's mask leaves both set.
TEST_F(Presets, ABitItemGetsOnlyItsOwnBit) {
  Set(kWaterMark, 1);
  Set(kFreeShortOver, 0);
  Snapshot(u"PresetList2", PresetSnapshotMode::Capture);
  Set(kWaterMark, 0);
  Set(kFreeShortOver, 1);
  ASSERT_EQ(Snapshot(u"PresetList2", PresetSnapshotMode::Apply), 1);
  EXPECT_EQ(Value(kWaterMark), 1u);
  EXPECT_EQ(Value(kFreeShortOver), 1u);
}

TEST_F(Presets, ASnapshotFollowsAGrowingItemSet) {
  Snapshot(u"PresetList4", PresetSnapshotMode::Capture);
  const std::uint32_t first = JobSideOf(ctx())->presets[4].size;
  ASSERT_GT(first, 0u);
  // A stamp mark put on an item after the capture: applying the old block is
  // bounded by its own size, and the next capture sizes the block anew.
  SettingsItem* grown = CtxFindItem(ctx(), 12);
  // Kept so that the item's flags can be put back exactly at the end.
  const std::uint64_t flags = grown->flags;
  grown->flags |= kItemFlagStamp;
  EXPECT_EQ(Snapshot(u"PresetList4", PresetSnapshotMode::Apply), 1);
  Set(12, 77);
  Snapshot(u"PresetList4", PresetSnapshotMode::Capture);
  // Item 12 adds its two bytes to the block.
  EXPECT_EQ(JobSideOf(ctx())->presets[4].size, first + 2);
  Set(12, 5);
  Snapshot(u"PresetList4", PresetSnapshotMode::Apply);
  EXPECT_EQ(Value(12), 77u);
  grown->flags = flags;
}

TEST_F(Presets, AppliedPresetsCheckTheWatermarkAndKeepASnapshot) {
  // With three stamps the valid indexes are 0 to 2, so index 2 stays and index 3 turns the
  // watermark off and resets the index to 0.
  PutIni(CtxGetLanguageSection(ctx()), u"StampCount", u"3");
  const struct {
    const char* what;
    std::uint64_t on, index, kind;
    std::uint64_t onAfter, indexAfter;
  } cases[] = {
      {"a listed stamp of a known kind stays", 1, 2, 1, 1, 2},
      {"an index at the count is switched off", 1, 3, 1, 0, 0},
      {"a watermark that is off is cleared", 0, 2, 1, 0, 0},
      {"an unknown kind changes nothing", 1, 1, 4, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kWaterMark, c.on);
    Set(kWmId, c.index);
    Set(kWmKind, c.kind);
    Events().clear();
    // The check works on the context's current values, not on the slot's earlier snapshot: the
    // third case leaves index 0 in slot 5, yet the fourth keeps its index 1.
    EXPECT_EQ(PrsApplyPreset(ctx(), u"PresetList5"), 1);
    EXPECT_EQ(Value(kWaterMark), c.onAfter);
    EXPECT_EQ(Value(kWmId), c.indexAfter);
    // The change is announced once, after everything else.
    EXPECT_EQ(std::count(Events().begin(), Events().end(), UcfEvSettingsApplied), 1);
    EXPECT_EQ(Events().back(), UcfEvSettingsApplied);
    // The applied preset can be had again from its snapshot.
    Set(kWmId, 9);
    EXPECT_EQ(Snapshot(u"PresetList5", PresetSnapshotMode::Apply), 1);
    EXPECT_EQ(Value(kWmId), c.indexAfter);
  }
  EXPECT_EQ(PrsApplyPresetIndex(ctx(), 16), 0);
  EXPECT_EQ(PrsApplyPresetIndex(ctx(), -1), 0);
}

// Snapshots carry stamp items, so one taken before a stamp is stored could bring back outdated
// values.
TEST_F(Presets, StoringAStampFreesTheSnapshots) {
  Snapshot(u"PresetList0", PresetSnapshotMode::Capture);
  PrsSaveStamp(ctx(), 0);
  EXPECT_EQ(Snapshot(u"PresetList0", PresetSnapshotMode::Apply), 0);
}

}  // namespace
}  // namespace kvdltest
