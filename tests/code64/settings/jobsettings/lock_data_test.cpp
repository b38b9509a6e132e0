// User function items from the user-information file and the per-user
// settings switch.
#include "code64/settings/jobsettings/lock_data.h"
#include "platform/registry/registry.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kSpecial8 = 1176;  // wdmSpecial8: feature bit 7, the one on

class UserFunctionsTest : public SyncTest {
 protected:
  // The driver-directory ini names the user-information file for "Office".
  void NameInfoFile(const std::u16string& path) {
    AsUser admin(u"admin");
    ASSERT_TRUE(IniWriteString(u"Office", kUserInfoFileValue, path.c_str(), CtxGetDriverIniPath(ctx())));
  }
  void Info(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), u"C:\\info\\users.ini"));
  }
};

TEST_F(UserFunctionsTest, SectionNameChoosesTheSection) {
  machine_.WriteFile(u"C:\\info\\.keep", "");
  NameInfoFile(u"C:\\info\\users.ini");
  Info(u"Office", u"Function8", u"5");
  Info(u"KVDL Model", u"Function8", u"6");
  Info(u"user", u"Function8", u"7");
  struct Case {
    const char16_t* sectionName;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {u"Printer", 5}, {u"pRiNtEr", 5}, {u"DRIVER", 6}, {u"user", 7}, {u"Group", 0}, {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sectionName, c.sectionName + std::char_traits<char16_t>::length(c.sectionName)));
    Info(u"Common", u"SectionName", c.sectionName);
    Set(kSpecial8, 99);
    Set(1169, 99);
    LockLoadUserFunctions(ctx());
    EXPECT_EQ(Value(kSpecial8), c.expected);
    EXPECT_EQ(Value(1169), 0u);  // feature bit 0 is off
  }
}

TEST_F(UserFunctionsTest, MissingFileLeavesZero) {
  Set(kSpecial8, 99);
  LockLoadUserFunctions(ctx());
  EXPECT_EQ(Value(kSpecial8), 0u);
  NameInfoFile(u"C:\\info\\absent.ini");
  Set(kSpecial8, 99);
  LockLoadUserFunctions(ctx());
  EXPECT_EQ(Value(kSpecial8), 0u);
}

TEST_F(SyncTest, SettingsSwitchReadsTheUsersEnabledValue) {
  DWORD value = 0;
  EXPECT_EQ(RegReadSettingsEnabled(&value), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, kSettingsSwitchValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(RegReadSettingsEnabled(&value), 1);
  EXPECT_EQ(value, 1u);
  // A text value is not the switch.
  ASSERT_EQ(RegSetValueExW(key, kSettingsSwitchValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(RegReadSettingsEnabled(&value), 0);
  RegCloseKey(key);
  // Feature bit 1 is off in this build: the item is left alone.
  Set(1170, 9);
  LockLoadSettingsSwitch(ctx());
  EXPECT_EQ(Value(1170), 9u);
}

}  // namespace
}  // namespace kvdltest
