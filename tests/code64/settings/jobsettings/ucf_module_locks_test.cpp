// Module 8's commands through the settings side's module table: locked
// values remembered (312) and locked items restored from the lock defaults
// by the restore map (10000 to 11976).
#include "code64/settings/jobsettings/ucf_module_locks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../item_context.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"

namespace {

constexpr std::uint16_t kLockDefault = 10418;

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
  EXPECT_EQ(UcfRestoreLockedItem(ctx(), 11922), 0u);
  EXPECT_EQ(UcfRestoreLockedItem(ctx(), 10652), 1u);
}

TEST_F(UcfLockModule, RememberLockedValues) {
  struct {
    std::uint16_t item, info;
    std::uint64_t value;
  } rows[] = {{13, 1202, 7}, {54, 1203, 260}, {91, 1204, 2}, {209, 1207, 3}, {10434, 1208, 5}, {15, 1209, 2}};
  for (auto r : rows) CtxSetItemValue(ctx(), r.item, r.value);
  CtxSetItemValue(ctx(), 1205, 44);
  CtxSetItemValue(ctx(), 1206, 45);
  UcfSendCommand(ctx(), 312);
  for (auto r : rows) EXPECT_EQ(CtxGetItemValue(ctx(), r.info), r.value) << r.info;
  EXPECT_EQ(CtxGetItemValue(ctx(), 1205), 44u);
  EXPECT_EQ(CtxGetItemValue(ctx(), 1206), 45u);
}

}  // namespace
