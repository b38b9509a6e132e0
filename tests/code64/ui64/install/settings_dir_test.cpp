// The settings directory of installation: where it is, the per-user folders,
// preparing and securing it as the spooler and as a plain user, the walk of
// owner and access over its entries, and removing the default tree, with
// names planted in it that lead elsewhere.
#include "code64/ui64/install/settings_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/dir_security.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

// Builds small trees at the settings directory and elsewhere, lets the locating, preparing,
// securing and removing calls loose on them, and compares what is left. Security turns an owner
// and DACL into text, so one string comparison shows whether an object was secured or left
// untouched. Who acts matters as much as what is called: AsUser scopes decide whether a plain user
// or the spooler creates, secures or deletes, and MakeTree works as a user so that its entries
// start out unsecured. The registry value for the directory is shared state, cleared at teardown.
constexpr char16_t kDir[] = u"C:\\_kvdl";
constexpr char16_t kSystemFile[] = u"C:\\Windows\\System32\\config.sys";
// The owner and DACL of an object as "o=SID;d=flags/mask/SID,..." ("d=none"
// without a DACL), or "<error N>".
std::string Security(const std::u16string& path) {
  DWORD needed = 0;
  std::vector<BYTE> buf(4096);
  // One call with a fixed buffer: a descriptor above 4096 bytes would come back as the error text.
  if (!GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buf.data(), 4096,
                        &needed))
    return "<error " + std::to_string(GetLastError()) + ">";
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL acl = nullptr;
  GetSecurityDescriptorOwner(buf.data(), &owner, &defaulted);
  GetSecurityDescriptorDacl(buf.data(), &present, &acl, &defaulted);
  std::string out = "o=" + plat::SidText(owner) + ";d=";
  // An absent and a null DACL both read "none". An empty DACL differs: it leaves nothing after
  // "d=", and in Windows it grants nobody access where a null one grants everybody.
  if (!present || acl == nullptr) return out + "none";
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    LPVOID p = nullptr;
    GetAce(acl, i, &p);
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(p);
    char head[32];
    // Flags and mask are hexadecimal, so flags 3 and mask 1f01ff give "3/1f01ff/", with a comma in
    // front from the second entry on. The SID follows, starting at the address of SidStart.
    // Entries keep their order in the list, so a reordered DACL compares as different.
    std::snprintf(head, sizeof head, "%s%x/%x/", i ? "," : "", ace->Header.AceFlags, ace->Mask);
    out += head + plat::SidText(&ace->SidStart);
  }
  return out;
}

// Administrators and SYSTEM full control, everyone read, write, run and
// delete; every entry inherited by files and folders.
const std::string kSettingsSecurity =
    "o=S-1-5-32-544;d=3/1f01ff/S-1-5-32-544,3/1f01ff/S-1-5-18,3/1301bf/S-1-1-0";

// Records the security of a system file before each test, so that tests which plant links to it
// can prove that it did not change.
class SettingsDirTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    machine_.WriteFile(kSystemFile, "system");
    systemSecurity_ = Security(kSystemFile);
  }
  void TearDown() override {
    // Runs before the base teardown, while the fixture's machine is still there to be written to.
    SetRegistryDir(nullptr);
    UiPrinterTest::TearDown();
  }

  // _KVDLDirectory (null: deleted).
  static void SetRegistryDir(const char16_t* value) {
    // Callers run as a user or as SYSTEM; the write to the machine hive is made as admin for the
    // length of this function.
    AsUser admin(u"admin");
    if (value == nullptr) {
      HKEY key = nullptr;
      // If the key cannot be opened there is nothing to delete, and the helper returns quietly.
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverRegKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kSettingsDirRegValue);
        RegCloseKey(key);
      }
      return;
    }
    std::u16string v = value;
    // The size is in bytes with the terminator: D:\Settings has 11 characters and takes 24. An
    // empty string is thus stored as a value of 2 bytes, which is not the same as a deleted one.
    ASSERT_EQ(InstWriteDriverRegValue(kSettingsDirRegValue, v.c_str(), static_cast<DWORD>((v.size() + 1) * 2)), 1);
  }
  // On a link this reports the link itself, not its target, so tests can see whether a link is
  // gone.
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // A folder with a file and a subfolder holding a file, made by the user.
  void MakeTree(const std::u16string& dir) {
    // Entries made as a plain user carry other security than the secured form, which gives the
    // later comparisons their meaning.
    AsUser user(u"user");
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir + u"\\sub").c_str(), nullptr));
    for (const char16_t* leaf : {u"\\a.ini", u"\\sub\\b.ini"}) {
      // CREATE_NEW fails on a leftover file, so a caller must have cleared the previous tree
      // before making it again.
      HANDLE h = CreateFileW((dir + leaf).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
  }

  std::string systemSecurity_;
};

TEST_F(SettingsDirTest, WhereTheDirectoryIs) {
  WCHAR buf[260] = {};
  // The path has 8 characters and the answer leaves out the terminator, so a buffer of 8 is one
  // short and gives 0.
  EXPECT_EQ(EnvGetDefaultSettingsDir(buf, 260), 8);
  EXPECT_EQ(std::u16string(buf), kDir);
  EXPECT_EQ(EnvGetDefaultSettingsDir(buf, 8), 0);

  // A connection's directory value, resolved, counts only for a record that
  // names a server; the registry value comes first otherwise.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", nullptr));
  SetText(u"_KVDLDirectoryClient", u"C:\\Shared");
  SetRegistryDir(u"D:\\Settings");
  std::u16string server = u"\\\\server";
  PRINTER_INFO_2W remote{};
  remote.pServerName = server.data();
  EXPECT_GT(PrnGetSettingsDirEx(buf, 260, printer_, &remote), 0);
  // The client value gets \_kvdl appended, while the registry value below is used as it stands.
  EXPECT_EQ(std::u16string(buf), u"C:\\Shared\\_kvdl");
  EXPECT_GT(PrnGetSettingsDirEx(buf, 260, printer_, nullptr), 0);
  EXPECT_EQ(std::u16string(buf), u"D:\\Settings");
  // A record without a server name is treated like no record at all.
  PRINTER_INFO_2W local{};
  EXPECT_GT(PrnGetSettingsDirEx(buf, 260, printer_, &local), 0);
  EXPECT_EQ(std::u16string(buf), u"D:\\Settings");
  // An empty registry value counts as unset, which brings back the default directory.
  SetRegistryDir(u"");
  EXPECT_EQ(PrnGetSettingsDirEx(buf, 260, printer_, nullptr), 8);
  EXPECT_EQ(std::u16string(buf), kDir);
}

TEST_F(SettingsDirTest, PerUserFolders) {
  AsUser user(u"user");
  WCHAR buf[260] = {};
  EXPECT_EQ(EnvGetUserProfileDirNoFallback(buf, 260, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user");
  EXPECT_EQ(EnvGetUserProfileDirNoFallback(buf, 5, printer_), 0);  // no machine directory instead

  EXPECT_EQ(EnvGetLocalAppDataLow(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user\\AppData\\LocalLow");
  constexpr std::u16string_view kLocalLow = u"C:\\Users\\user\\AppData\\LocalLow";
  WCHAR small[40];
  std::fill(std::begin(small), std::end(small), u'#');
  // The path has 30 characters. A size of 30 fails and must leave the # filling untouched; 31 has
  // room for the terminator and succeeds.
  EXPECT_EQ(EnvGetLocalAppDataLow(small, static_cast<int>(kLocalLow.size())), 0);
  EXPECT_EQ(std::u16string(small, 40), std::u16string(40, u'#'));
  EXPECT_EQ(EnvGetLocalAppDataLow(small, static_cast<int>(kLocalLow.size()) + 1), 1);
  EXPECT_EQ(EnvGetLocalAppDataLow(nullptr, 260), 0);
  // The libraries were loaded for the call alone.
  EXPECT_EQ(GetModuleHandleW(u"shell32.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"ole32.dll"), nullptr);
}

TEST_F(SettingsDirTest, PrepareAsTheSpoolerMakesOrFixesTheDirectoryItself) {
  AsUser spooler(u"SYSTEM");
  EXPECT_EQ(PrnPrepareSettingsDir(printer_), 1);
  EXPECT_EQ(GetFileAttributesW(kDir), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Security(kDir), kSettingsSecurity);
  // A file made in it inherits every entry.
  machine_.WriteFile(u"C:\\_kvdl\\late.ini", "");
  HANDLE h = CreateFileW(u"C:\\_kvdl\\new.ini", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The directory's flags 3, inherited by files and folders, become 10 on the file, the
  // hexadecimal mark of an inherited entry. The owner is not inherited: it is SYSTEM, which
  // created the file.
  EXPECT_EQ(Security(u"C:\\_kvdl\\new.ini"),
            "o=S-1-5-18;d=10/1f01ff/S-1-5-32-544,10/1f01ff/S-1-5-18,10/1301bf/S-1-1-0");

  // An existing directory with other attributes and rights is put right
  // again; its files are left to the securing step.
  SetFileAttributesW(kDir, FILE_ATTRIBUTE_READONLY);
  // Taken before the second preparation, to show that preparing corrects the directory and does
  // not walk into it.
  std::string fileBefore = Security(u"C:\\_kvdl\\late.ini");
  EXPECT_EQ(PrnPrepareSettingsDir(printer_), 1);
  EXPECT_EQ(GetFileAttributesW(kDir), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Security(kDir), kSettingsSecurity);
  EXPECT_EQ(Security(u"C:\\_kvdl\\late.ini"), fileBefore);
  EXPECT_EQ(CtxPrepareSettingsDir(ctx()), 1);
}

TEST_F(SettingsDirTest, AsAPlainUserTheRefusedDescriptorsAreSaidSo) {
  AsUser user(u"user");
  // The directory is made and hidden; a plain user may give it neither the
  // owner nor the rights (it has no owner of its own to allow the rights).
  EXPECT_EQ(PrnPrepareSettingsDir(printer_), 1);
  EXPECT_EQ(GetFileAttributesW(kDir), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Security(kDir), "o=S-1-5-32-544;d=none");
  EXPECT_EQ(EnvSetDirOwner(kDir, DirApplySelfOnly), 0);
  EXPECT_EQ(EnvSetDirAccess(kDir, DirApplySelfOnly), 0);
  EXPECT_EQ(PrnSecureSettingsDir(printer_), 0);
  EXPECT_EQ(EnvSetDirOwner(u"C:\\missing", 0), 0);
  // Once the spooler has secured it, the user works in it.
  {
    AsUser spooler(u"SYSTEM");
    EXPECT_EQ(PrnSecureSettingsDir(printer_), 1);
  }
  HANDLE h = CreateFileW(u"C:\\_kvdl\\mine.ini", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Deleting works because the mask 1301bf granted to everyone includes the delete right.
  EXPECT_TRUE(DeleteFileW(u"C:\\_kvdl\\mine.ini"));
  // The same mask lacks the rights to change the DACL (40000) and the owner (80000), both part of
  // 1f01ff, so the user still cannot alter the access.
  EXPECT_EQ(EnvSetDirAccess(kDir, 0), 0);
}

// With 0 the walk takes the directory and the files directly in it. The subfolder flag adds the
// folder itself but not its contents; the recurse flag goes down to the files inside but passes
// over the folder. It takes both flags to reach the whole tree.
TEST_F(SettingsDirTest, ApplyFlagsDecideWhatTheWalkReaches) {
  struct Case {
    std::uint32_t flags;
    bool file, subfolder, subfolderFile;
  } cases[] = {
      {DirApplySelfOnly, false, false, false},
      {0, true, false, false},
      {DirApplySubfolders, true, true, false},
      {DirApplyRecurse, true, false, true},
      {DirApplySubfolders | DirApplyRecurse, true, true, true},
  };
  AsUser spooler(u"SYSTEM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    MakeTree(u"C:\\t");
    std::string own = Security(u"C:\\t\\a.ini");
    // If the file started out in the secured form, the checks below could not tell a visited entry
    // from a skipped one.
    ASSERT_NE(own, kSettingsSecurity);
    // Both calls are needed for a match, since the compared text holds the owner and the DACL.
    EXPECT_EQ(EnvSetDirOwner(u"C:\\t", c.flags), 1);
    EXPECT_EQ(EnvSetDirAccess(u"C:\\t", c.flags), 1);
    EXPECT_EQ(Security(u"C:\\t"), kSettingsSecurity);
    EXPECT_EQ(Security(u"C:\\t\\a.ini") == kSettingsSecurity, c.file);
    EXPECT_EQ(Security(u"C:\\t\\sub") == kSettingsSecurity, c.subfolder);
    EXPECT_EQ(Security(u"C:\\t\\sub\\b.ini") == kSettingsSecurity, c.subfolderFile);
    // Files go before their folders, as RemoveDirectoryW takes just empty ones, and the next case
    // needs the name free.
    DeleteFileW(u"C:\\t\\sub\\b.ini");
    DeleteFileW(u"C:\\t\\a.ini");
    RemoveDirectoryW(u"C:\\t\\sub");
    ASSERT_TRUE(RemoveDirectoryW(u"C:\\t"));
  }
}

TEST_F(SettingsDirTest, SecuringPassesOverNamesThatLeadElsewhere) {
  MakeTree(kDir);
  {
    AsUser user(u"user");
    // A hard link is a second name for the same file, so securing it would change the system file
    // itself. Unlike the symbolic links below, it carries no mark of pointing elsewhere.
    ASSERT_TRUE(CreateHardLinkW(u"C:\\_kvdl\\hard.sys", kSystemFile, nullptr)) << GetLastError();
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\sym.sys", kSystemFile, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\win", u"C:\\Windows",
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  }
  std::string hardBefore = Security(u"C:\\_kvdl\\hard.sys"), windows = Security(u"C:\\Windows");
  AsUser spooler(u"SYSTEM");
  EXPECT_EQ(PrnSecureSettingsDir(printer_), 1);
  EXPECT_EQ(Security(kDir), kSettingsSecurity);
  EXPECT_EQ(Security(u"C:\\_kvdl\\a.ini"), kSettingsSecurity);
  EXPECT_EQ(Security(kSystemFile), systemSecurity_);
  EXPECT_EQ(Security(u"C:\\_kvdl\\hard.sys"), hardBefore);
  EXPECT_EQ(Security(u"C:\\Windows"), windows);
  // A second pass with both flags would enter C:\Windows through the win link if the walk followed
  // directory links.
  EXPECT_EQ(EnvSetDirAccess(kDir, DirApplySubfolders | DirApplyRecurse), 1);
  EXPECT_EQ(Security(u"C:\\Windows"), windows);
  EXPECT_EQ(Security(kSystemFile), systemSecurity_);
}

TEST_F(SettingsDirTest, ADirectoryThatIsALinkIsLeftAlone) {
  {
    AsUser user(u"user");
    ASSERT_TRUE(CreateSymbolicLinkW(kDir, u"C:\\Windows",
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  }
  std::string windows = Security(u"C:\\Windows");
  DWORD attributes = GetFileAttributesW(u"C:\\Windows");
  AsUser spooler(u"SYSTEM");
  // Securing through the link would land on C:\Windows, so the call must fail rather than work on
  // the target.
  EXPECT_EQ(PrnPrepareSettingsDir(printer_), 0);
  EXPECT_EQ(PrnSecureSettingsDir(printer_), 0);
  EXPECT_EQ(EnvSetDirOwner(kDir, 0), 0);
  EXPECT_EQ(Security(u"C:\\Windows"), windows);
  EXPECT_EQ(Security(kSystemFile), systemSecurity_);
  // Preparing also hides the directory, so the target's attributes are compared as well as its
  // security.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows"), attributes);
}

TEST_F(SettingsDirTest, RemovingTheDefaultTree) {
  AsUser spooler(u"SYSTEM");
  // Nothing goes while the settings in use are in the tree, are the tree or
  // hold it.
  for (const char16_t* live : {static_cast<const char16_t*>(nullptr), u"", u"C:\\_kvdl", u"c:\\_KVDL\\",
                               u"C:\\x\\..\\_kvdl", u"C:\\_kvdl\\sub", u"C:\\"}) {
    SCOPED_TRACE(live == nullptr ? "absent" : plat::ToUtf8(live));
    MakeTree(kDir);
    SetRegistryDir(live);
    EXPECT_EQ(EnvRemoveDefaultSettingsDir(printer_, nullptr), 0);
    EXPECT_TRUE(Exists(u"C:\\_kvdl\\sub\\b.ini"));
    SetRegistryDir(nullptr);
    // This call empties the tree without asking which directory is in use, and leaves the top
    // folder for the next line to remove.
    EXPECT_EQ(EnvRemoveTree(kDir), 1);
    ASSERT_TRUE(RemoveDirectoryW(kDir));
  }

  // Moved elsewhere: the tree goes, a read-only file stays and keeps it.
  SetRegistryDir(u"C:\\_kvdl2");
  MakeTree(kDir);
  machine_.WriteFile(u"C:\\_kvdl\\ro.ini", "");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\ro.ini", FILE_ATTRIBUTE_READONLY));
  // The answer is 0 because the directory remains, yet everything removable has gone by then. Once
  // the file is writable, a second call finishes the work.
  EXPECT_EQ(EnvRemoveDefaultSettingsDir(printer_, nullptr), 0);
  EXPECT_TRUE(Exists(u"C:\\_kvdl\\ro.ini"));
  EXPECT_FALSE(Exists(u"C:\\_kvdl\\sub"));
  EXPECT_FALSE(Exists(u"C:\\_kvdl\\a.ini"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\ro.ini", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(EnvRemoveDefaultSettingsDir(printer_, nullptr), 1);
  EXPECT_FALSE(Exists(kDir));
}

TEST_F(SettingsDirTest, RemovingNeverEntersALink) {
  AsUser spooler(u"SYSTEM");
  machine_.WriteFile(u"C:\\Windows\\keep.ini", "keep");
  // With the settings in use on another path, the default tree may be removed.
  SetRegistryDir(u"D:\\Settings");
  MakeTree(kDir);
  {
    AsUser user(u"user");
    // This link lies one level down, so the descent into sub has to spot links too, not just the
    // top level.
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\sub\\win", u"C:\\Windows",
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\sys", kSystemFile, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  }
  EXPECT_EQ(EnvRemoveDefaultSettingsDir(printer_, nullptr), 1);
  EXPECT_FALSE(Exists(kDir));
  EXPECT_TRUE(Exists(u"C:\\Windows\\keep.ini"));
  EXPECT_TRUE(Exists(kSystemFile));

  // The default directory itself a link: only the link goes.
  {
    AsUser user(u"user");
    ASSERT_TRUE(CreateSymbolicLinkW(kDir, u"C:\\Windows",
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  }
  // Emptying refuses a directory that is itself a link and removes nothing, which leaves the link
  // for the next call to delete.
  EXPECT_EQ(EnvRemoveTree(kDir), 0);
  EXPECT_EQ(EnvRemoveDefaultSettingsDir(printer_, nullptr), 1);
  EXPECT_FALSE(Exists(kDir));
  EXPECT_TRUE(Exists(u"C:\\Windows\\keep.ini"));
  EXPECT_EQ(EnvRemoveTree(u"C:\\missing"), 0);
}

}  // namespace
}  // namespace kvdltest
