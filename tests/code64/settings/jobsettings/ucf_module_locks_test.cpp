// Module 8's commands through the settings side's module table: locked
// values remembered (312) and locked items restored from the lock defaults
// by the restore map (10000 to 11976).
#include "code64/settings/jobsettings/ucf_module_locks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../item_context.h"
#include "chapter_fixture.h"
#include "code64/settings/context/ucf_events.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"

namespace {

// While this item is 0 the restore commands do nothing, whatever the lock defaults hold.
constexpr std::uint16_t kLockDefault = 10418;

// Works on a bare item context with the modules installed, without the simulated machine that the
// preset tests further down need for their files.
class UcfLockModule : public ::testing::Test {
 protected:
  void SetUp() override { UcfInstallModules(ctx()); }
  void TearDown() override { UcfRemoveModules(ctx()); }
  SettingsContext* ctx() { return items_.get(); }
  // The live block as the lock defaults, then the live values changed.
  void KeepAsLockDefaults() { std::memcpy(ctx()->work->lockDefault, ctx()->block, kSettingsBlockSize); }
  std::u16string Text(std::uint16_t id) {
    WCHAR buf[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), id), buf, 300);
    return buf;
  }
  kvdltest::ItemContext items_;
};

// The rows sit on the seams of the map. From 10000 to 10651 the item is the code less 9965 (10000
// gives 35, 10651 gives 686), but 10652 gives 697, a difference of 9955. No single offset holds,
// and 0 stands for no item, both outside the range and for 11922 inside it.
TEST_F(UcfLockModule, RestoreMapLookups) {  struct {
    std::uint16_t code, item;
  } cases[] = {{10000, 35},  {10651, 686}, {10652, 697},   {10894, 939},  {11413, 1493}, {11414, 10001},
               {11880, 1},   {11911, 32},  {11912, 31},    {11921, 692},  {11922, 0},    {11923, 693},
               {11976, 1543}, {11977, 0},  {9999, 0}};
  for (auto c : cases) EXPECT_EQ(UcfRestoreItemOfCode(c.code), c.item) << c.code;
}

TEST_F(UcfLockModule, RestoreCommandsNeedTheDefaultLock) {
  // 10652 restores the text item 697, 10019 the number item 54.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), 697), u"locked");
  CtxSetItemValue(ctx(), 54, 3);
  // The defaults must be taken between the two sets of values: 3 and "locked" go into the copy,
  // then 9 and "changed" go into the live block only.
  KeepAsLockDefaults();
  CtxSetItemText(ctx(), CtxFindItem(ctx(), 697), u"changed");
  CtxSetItemValue(ctx(), 54, 9);
  // Without the default lock no code is answered.
  UcfSendCommand(ctx(), 10652);
  UcfSendCommand(ctx(), 10019);
  EXPECT_EQ(Text(697), u"changed");
  EXPECT_EQ(CtxGetItemValue(ctx(), 54), 9u);
  CtxSetItemValue(ctx(), kLockDefault, 1);
  UcfSendCommand(ctx(), 10652);
  UcfSendCommand(ctx(), 10019);
  EXPECT_EQ(Text(697), u"locked");
  EXPECT_EQ(CtxGetItemValue(ctx(), 54), 3u);
  // The return value tells whether something was restored: 11922 lies inside the range but has no
  // item, so it gives 0 even with the default lock on.
  EXPECT_EQ(UcfRestoreLockedItem(ctx(), 11922), 0u);
  EXPECT_EQ(UcfRestoreLockedItem(ctx(), 10652), 1u);
}

TEST_F(UcfLockModule, RememberLockedValues) {
  // The value 260 for item 54 does not fit a byte; a copy cut to eight bits would come out as 4.
  struct {
    std::uint16_t item, info;
    std::uint64_t value;
  } rows[] = {{13, 1202, 7}, {54, 1203, 260}, {91, 1204, 2}, {209, 1207, 3}, {10434, 1208, 5}, {15, 1209, 2}};
  for (auto r : rows) CtxSetItemValue(ctx(), r.item, r.value);
  // 1205 and 1206 lie between the info items that 312 fills, and their own values must survive the
  // command.
  CtxSetItemValue(ctx(), 1205, 44);
  CtxSetItemValue(ctx(), 1206, 45);
  UcfSendCommand(ctx(), 312);
  for (auto r : rows) EXPECT_EQ(CtxGetItemValue(ctx(), r.info), r.value) << r.info;
  EXPECT_EQ(CtxGetItemValue(ctx(), 1205), 44u);
  EXPECT_EQ(CtxGetItemValue(ctx(), 1206), 45u);
}

}  // namespace

namespace kvdltest {
namespace {

// Presets and quality sets registered in the "Office" settings ini, whose
// files the lock events write.
class LockCarryTest : public ChapterTest {
 protected:
  std::u16string File(const std::u16string& path, const std::u16string& key) {
    WCHAR buf[300] = {};
    IniGetString(u"Office", key.c_str(), u"<none>", buf, 300, path.c_str());
    return buf;
  }
  // List keys are numbered from 0 and the count is written last. An entry with empty content is
  // registered without creating its file, which is how the missing preset is set up. Registering
  // again reuses the same keys, so the new list takes the place of the old one.
  void Register(const std::u16string& countKey, const std::u16string& listKey,
                const std::vector<std::pair<std::u16string, std::string>>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i].second.empty()) machine_.WriteFile(files[i].first, "[Office]\r\n" + files[i].second);
      PutIni(u"Office", listKey + plat::FromUtf8(std::to_string(i)), files[i].first);
    }
    PutIni(u"Office", countKey, plat::FromUtf8(std::to_string(files.size())));
  }
};

TEST_F(LockCarryTest, TrayLockCarriedIntoPresetsAndLifted) {
  const std::u16string a = u"C:\\_kvdl\\a.qst", b = u"C:\\_kvdl\\b.qst", bare = u"C:\\_kvdl\\bare.qst",
                       missing = u"C:\\_kvdl\\missing.qst";
  Register(u"Count", u"PresetList",
           {{a, "QstVersion=100\r\ndmDefaultSource=7\r\n"},
            {b, "QstVersion=100\r\nkdmMediaType=3\r\n"},
            {bare, "dmDefaultSource=7\r\n"},
            {missing, ""}});
  Set(13, 1);
  Set(10419, 1);
  // The second round finds the file already locked. It must not save the carried 1 over the user's
  // 7, or lifting the lock could no longer bring the 7 back.
  for (int round = 0; round < 2; ++round) {
    UcfSendEvent(ctx(), UcfEvLockedPresets, nullptr);
    EXPECT_EQ(File(a, u"dmDefaultSource"), u"1");
    EXPECT_EQ(File(a, u"dmDefaultSourceLock"), u"7");
  }
  // A file without the setting, one without a settings-file header and a
  // missing one are not written.
  EXPECT_EQ(File(b, u"dmDefaultSource"), u"<none>");
  EXPECT_EQ(File(bare, u"dmDefaultSource"), u"7");
  EXPECT_EQ(File(bare, u"dmDefaultSourceLock"), u"<none>");
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  Set(10419, 0);
  UcfSendEvent(ctx(), UcfEvLockedPresets, nullptr);
  // Lifting moves the saved 7 back into the setting and removes the Lock key, so the file ends as
  // it began.
  EXPECT_EQ(File(a, u"dmDefaultSource"), u"7");
  EXPECT_EQ(File(a, u"dmDefaultSourceLock"), u"<none>");
}

TEST_F(LockCarryTest, ResolutionLockCarriedIntoQualitySets) {
  const std::u16string q = u"C:\\_kvdl\\q.qsq", old = u"C:\\_kvdl\\old.qsq";
  Register(u"QualityCount", u"QualityList",
           {{q, "QstVersion=100\r\nkdmDstResolutionBoth=2\r\nkdmDstResolutionW=300\r\nkdmDstResolutionH=300\r\n"}});
  // Item 152 supplies the combined key: its 1 replaces the set's 2, which is saved beside it.
  // Width is saved as well, so that lifting can restore all the keys together.
  Set(152, 1);
  Set(10425, 1);
  EXPECT_EQ(UcfLockIntoQualitySets(ctx()), 1);
  EXPECT_EQ(File(q, u"kdmDstResolutionBoth"), u"1");
  EXPECT_EQ(File(q, u"kdmDstResolutionBothLock"), u"2");
  EXPECT_EQ(File(q, u"kdmDstResolutionWLock"), u"300");
  Set(10425, 0);
  EXPECT_EQ(UcfLockIntoQualitySets(ctx()), 1);
  EXPECT_EQ(File(q, u"kdmDstResolutionBoth"), u"2");
  EXPECT_EQ(File(q, u"kdmDstResolutionW"), u"300");
  EXPECT_EQ(File(q, u"kdmDstResolutionBothLock"), u"<none>");
  EXPECT_EQ(File(q, u"kdmDstResolutionWLock"), u"<none>");
  // A set without the combined key carries W and H by themselves.
  Register(u"QualityCount", u"QualityList", {{old, "QstVersion=100\r\nkdmDstResolutionW=300\r\n"}});
  Set(38, 600);
  Set(10425, 1);
  // The result is 0 here although 600 is written into the file, against 1 for the set with the
  // combined key. It must not be read as "nothing was carried".
  EXPECT_EQ(UcfLockIntoQualitySets(ctx()), 0);
  EXPECT_EQ(File(old, u"kdmDstResolutionW"), u"600");
  EXPECT_EQ(File(old, u"kdmDstResolutionWLock"), u"300");
}

}  // namespace
}  // namespace kvdltest
