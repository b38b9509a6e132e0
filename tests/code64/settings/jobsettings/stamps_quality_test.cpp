// Stamps (their count, sections, current index and the stamps module's
// command), quality sets (keys, names, the DEVMODE's quality set, the current
// index) and the default font face.
#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kWaterMark = 60,        // kdmFuncSelectWaterMark
  kWmKind = 117,
  kWmId = 118,
  kUseUserMacro = 176,    // kdmUseUserMacro
  kUserPrintMacro = 179,  // kdmUserPrintMacro: 32-39 are value ids 135-142
  kUserSetName = 927,     // wdmUserSetName
};

// Installed as mdlGetUiResDllName by the default-face test, so that the resource DLL's name is
// fixed there whatever the context holds.
const WCHAR* ModelResDll(SettingsContext*) { return u"QX36L7us.DLL"; }

class StampsQuality : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    // CtxSeams() hands out one shared table by reference. The copy lets TearDown undo what a test
    // assigns to it.
    saved_ = CtxSeams();
    ASSERT_EQ(JobSideCreate(ctx()), 1);
  }
  void TearDown() override {
    // The job side is freed while ctx() still works: the base TearDown destroys the model context
    // behind it.
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  // StampCount is kept under the language section, while the quality set names are kept under the
  // printer's own section.
  std::u16string Lang() { return CtxGetLanguageSection(ctx()); }
  std::u16string Printer() { return CtxGetPrinterName(ctx()); }

  SettingsSeams saved_{};
};

TEST_F(StampsQuality, KeysAndSections) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatQualityKey(key, 7);
  EXPECT_EQ(std::u16string(key), u"QualityList7");
  Set(169, 1);  // us
  PrsFormatStampSection(key, 256, ctx());
  EXPECT_EQ(std::u16string(key), u"Stamp256us");
}

// Each save starts from a count of 3, so indexes 0 to 2 are listed. Index 5 gives 5 + 1 = 6, index
// 2 gives 3 again, and index 3, the first one past the list, gives 4. The unlisted index leaves
// the count alone.
TEST_F(StampsQuality, SavingAStampRaisesTheCountUnlessItIsUnlisted) {
  const struct {
    std::int32_t index;
    const char16_t* countAfter;
  } cases[] = {{5, u"6"}, {2, u"3"}, {3, u"4"}, {kUnlistedStampIndex, u"3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    PutIni(Lang(), u"StampCount", u"3");
    PrsSaveStamp(ctx(), c.index);
    EXPECT_EQ(Ini(Lang(), u"StampCount"), c.countAfter);
    // The saved stamp also becomes the current one, even when it is the unlisted one.
    EXPECT_EQ(CtxGetItemValueId(ctx(), kWmId), static_cast<std::uint64_t>(c.index));
  }
}

TEST_F(StampsQuality, CurrentStampIndex) {
  Set(kWmId, 4);
  // The watermark switch decides first: with it off the answer is -1, although the id item still
  // holds 4.
  Set(kWaterMark, 0);
  EXPECT_EQ(PrsCurrentStampIndex(ctx()), -1);
  Set(kWaterMark, 1);
  EXPECT_EQ(PrsCurrentStampIndex(ctx()), 4);
}

TEST_F(StampsQuality, TheStampsModuleStoresTheCurrentListedStamp) {
  PutIni(Lang(), u"StampCount", u"3");
  // The answer only says whether the module took the command. It is 1 for UcfCmdStoreStamp even
  // when nothing is stored. With a count of 3, index 3 is already outside the list.
  const struct {
    const char* what;
    std::uint16_t code;
    std::uint64_t on, index;
    std::uint32_t answer;
    bool stored;
  } cases[] = {
      {"a listed stamp", UcfCmdStoreStamp, 1, 2, 1, true},
      {"an index at the count", UcfCmdStoreStamp, 1, 3, 1, false},
      {"the watermark off", UcfCmdStoreStamp, 0, 1, 1, false},
      {"another command", UcfCmdRememberLocks, 1, 1, 0, false},
  };
  std::int32_t count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  // The row is indexed directly below, so a shorter table has to end the test here.
  ASSERT_GT(count, UcfRowStamps);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kWaterMark, c.on);
    Set(kWmId, c.index);
    // Storing the stamp frees the preset snapshots: a captured one is gone.
    PrsPresetSnapshot(ctx(), u"PresetList0", PresetSnapshotMode::Capture);
    EXPECT_EQ(rows[UcfRowStamps].onCommand(ctx(), c.code, nullptr), c.answer);
    // The snapshot shows whether a stamp was stored: Apply returns 0 when storing has freed it and
    // 1 when it is still there.
    EXPECT_EQ(PrsPresetSnapshot(ctx(), u"PresetList0", PresetSnapshotMode::Apply), c.stored ? 0 : 1);
    // Storing index 2 writes 2 + 1 = 3, so the count is the same whether or not the stamp was
    // stored.
    EXPECT_EQ(Ini(Lang(), u"StampCount"), u"3");
  }
}

TEST_F(StampsQuality, CurrentQualityIndex) {
  const struct {
    std::uint64_t use, macro;
    std::int32_t index;
  } cases[] = {{0, 33, -1}, {1, 32, 0}, {1, 39, 7}, {1, 34, 2}};
  for (const auto& c : cases) {
    Set(kUseUserMacro, c.use);
    Set(kUserPrintMacro, c.macro);
    EXPECT_EQ(PrsCurrentQualityIndex(ctx()), c.index) << c.use << " " << c.macro;
  }
}

TEST_F(StampsQuality, TheDevmodesQualitySetBringsItsName) {
  // Nine names are written although macro values 32 to 39 reach only sets 0 to 7. "Set 8"
  // therefore exists, and the empty name expected for macro 40 shows a range check, not a missing
  // key.
  for (int i = 0; i < 9; ++i) {
    const std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    PutIni(Printer(), key + u"Name", u"Set " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  }
  ctx()->work->workFlags = kMergeFlagQualityName;
  const struct {
    std::uint64_t use, macro;
    const char16_t* name;
  } cases[] = {{1, 32, u"Set 0"}, {1, 39, u"Set 7"}, {1, 31, u""}, {1, 40, u""}, {0, 33, u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macro);
    // The name is cleared for each row, so that one loaded by the row before cannot pass for this
    // row's result.
    SetText(kUserSetName, u"");
    Set(kUseUserMacro, c.use);
    Set(kUserPrintMacro, c.macro);
    PrsApplyDevmodeQuality(ctx());
    EXPECT_EQ(Text(kUserSetName), c.name);
  }
  // Without the merge flag the name stays.
  ctx()->work->workFlags = 0;
  SetText(kUserSetName, u"");
  Set(kUserPrintMacro, 33);
  PrsApplyDevmodeQuality(ctx());
  EXPECT_EQ(Text(kUserSetName), u"");
  // Applying a quality set by index loads its name.
  PrsApplyQualityIndex(ctx(), 8);
  // Index 8 lies past what the DEVMODE's macro values can select, yet loading by index still finds
  // its name.
  EXPECT_EQ(Text(kUserSetName), u"Set 8");
}

TEST_F(StampsQuality, DefaultFaceFollowsTheDisplayLanguage) {
  CtxSeams().mdlGetUiResDllName = ModelResDll;
  WCHAR face[kFontFaceChars] = {};
  Set(169, 1);  // us
  FontGetDefaultFace(ctx(), face, kFontFaceChars);
  EXPECT_EQ(std::u16string(face), u"Arial");
  Set(169, 0);  // jp
  FontGetDefaultFace(ctx(), face, kFontFaceChars);
  EXPECT_EQ(std::u16string(face), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
  // A short buffer gets the face cut and terminated.
  Set(169, 1);
  // The size counts the terminator: 3 leaves room for two characters, hence "Ar".
  FontGetDefaultFace(ctx(), face, 3);
  EXPECT_EQ(std::u16string(face), u"Ar");
}

}  // namespace
}  // namespace kvdltest
