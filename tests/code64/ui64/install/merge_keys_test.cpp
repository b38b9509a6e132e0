// The job-merge and preview keys of a sample printer's settings ini, and the
// path helpers of installation.
#include "code64/ui64/install/merge_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/settings_items.h"
#include "code64/ui64/install/install_paths.h"
#include "code64/ui64/sample_ui_fixture.h"

namespace kvdltest {
namespace {

// Drives the writer of the merge and preview keys, and the path helpers beside it, against a
// sample printer. A writing test opens a context on the printer, calls the writer with a mode, and
// reads the settings ini back through Key, where a missing key reads "<absent>" and so stays
// distinct from an empty value. SetKey seeds that same ini beforehand, while DriverIni names the
// separate file in the driver directory from which defaults are drawn.
class MergeKeysTest : public SampleUiTest {
 protected:
  std::u16string DriverIni() { return plat::DriverDirectory() + u"\\QX36M759.ini"; }
  std::u16string Key(SettingsContext* ctx, const std::u16string& key) {
    return IniText(CtxGetSettingsIniPath(ctx), kName, key);
  }
  void SetKey(SettingsContext* ctx, const std::u16string& key, const char16_t* value) {
    ASSERT_TRUE(IniWriteString(kName, key.c_str(), value, CtxGetSettingsIniPath(ctx)));
  }
};

TEST_F(MergeKeysTest, TableHasItsRowsInOrder) {
  const MergeKeyRow* rows = InstGetMergeKeyTable();
  // A row with a null key ends the table and is not counted; without it this loop would run past
  // the array.
  int n = 0;
  while (rows[n].key != nullptr) ++n;
  EXPECT_EQ(n, kMergeKeyRows);
  EXPECT_EQ(std::u16string(rows[0].key), u"MergeKey");
  EXPECT_EQ(std::u16string(rows[17].key), u"PresetRefresh");
  EXPECT_EQ(rows[17].kind, 2);
  EXPECT_EQ(std::u16string(rows[20].key), u"BatchInstQst");
  EXPECT_EQ(rows[20].kind, 4);
  EXPECT_EQ(std::u16string(rows[21].key), u"DrvDefPreviewPath");
}

TEST_F(MergeKeysTest, SettingsFileModes) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  EXPECT_EQ(InstWriteMergeKeys(ctx, 3, u"C:\\a.qsd"), 1);
  EXPECT_EQ(Key(ctx, u"DefaultQst"), u"C:\\a.qsd");
  EXPECT_EQ(Key(ctx, u"BatchInstQst"), u"C:\\a.qsd");
  // Mode 4 with a null path deletes BatchInstQst and leaves the DefaultQst that mode 3 wrote
  // alongside it.
  EXPECT_EQ(InstWriteMergeKeys(ctx, 4, nullptr), 1);
  EXPECT_EQ(Key(ctx, u"BatchInstQst"), u"<absent>");
  EXPECT_EQ(Key(ctx, u"DefaultQst"), u"C:\\a.qsd");
  // Mode 1 needs a path: null is refused with 0 and the earlier value survives.
  EXPECT_EQ(InstWriteMergeKeys(ctx, 1, nullptr), 0);
  EXPECT_EQ(Key(ctx, u"DefaultQst"), u"C:\\a.qsd");
  EXPECT_EQ(InstWriteMergeKeys(ctx, 1, u"C:\\b.qsd"), 1);
  EXPECT_EQ(Key(ctx, u"DefaultQst"), u"C:\\b.qsd");
  EXPECT_EQ(InstWriteMergeKeys(ctx, 5, u"x"), 0);
}

// Mode 0 replaces the seeded values: the 2k path C:\Q wins over C:\NT, and a key the driver ini
// lacks becomes empty. Mode 2 keeps MergeKey even though the ini offers K, and keeps the job-merge
// path only if the ini has one; otherwise it empties it.
TEST_F(MergeKeysTest, DefaultsFromTheDriverDirectoryIni) {
  struct Case {
    const char* name;
    int mode;
    const char* driverIni;
    bool presetRefresh;
    const char16_t* mergePath;  // DrvDefJobMergePath afterwards
    const char16_t* mergeKey;
    const char16_t* refresh;
  } cases[] = {
      {"mode 2, the ini has the path", 2, "[us]\r\nDrvDefJobMergePath2k=C:\\Q\r\nMergeKey=K\r\n", false, u"kept",
       u"kept", u"1"},
      {"mode 2, the ini lacks it", 2, "[us]\r\nMergeKey=K\r\n", false, u"", u"kept", u"1"},
      {"mode 0, refresh on", 0, "[us]\r\nDrvDefJobMergePath2k=C:\\Q\r\nDrvDefJobMergePath=C:\\NT\r\n", true,
       u"C:\\Q", u"", u"1"},
      {"mode 0, no refresh", 0, "[us]\r\nMergeKey=K\r\n", false, u"", u"K", u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.WriteFile(DriverIni(), c.driverIni);
    // The cases share one printer, so a value set by an earlier case must go first.
    Delete(u"PresetRefresh");
    if (c.presetRefresh) {
      std::uint32_t on = 1;
      std::u16string n = u"PresetRefresh";
      ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&on), 4), 0u);
    }
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    // Seeding both keys with "kept" tells a key left alone from one written anew.
    SetKey(ctx, u"DrvDefJobMergePath", u"kept");
    SetKey(ctx, u"MergeKey", u"kept");
    EXPECT_EQ(InstWriteMergeKeys(ctx, c.mode, nullptr), 1);
    EXPECT_EQ(Key(ctx, u"DrvDefJobMergePath"), c.mergePath);
    EXPECT_EQ(Key(ctx, u"MergeKey"), c.mergeKey);
    EXPECT_EQ(Key(ctx, u"PresetRefresh"), c.refresh);
    // None of the driver inis names a preview path, so it ends up empty, whereas DefaultQst is not
    // written by either mode.
    EXPECT_EQ(Key(ctx, u"DrvDefPreviewPath"), u"");
    EXPECT_EQ(Key(ctx, u"DefaultQst"), u"<absent>");
  }
}

TEST_F(MergeKeysTest, UserDefaultPathsLieInTheUsersSettingsDirectory) {
  // The identity comes first because the directory and ini asked for below are the user's.
  plat::SetThreadIdentity(u"user");
  WCHAR dir[kMaxPathChars] = {}, ini[kMaxPathChars] = {};
  int n = PrnGetUserSettingsDir(dir, kMaxPathChars, printer_);
  ASSERT_GT(n, 0);
  CreateDirectoryW(dir, nullptr);
  ASSERT_EQ(EnvGetSettingsIniPath(ini, 1, printer_), 1);
  EXPECT_EQ(InstWriteUserDefaultPaths(printer_), 1);
  EXPECT_EQ(IniText(ini, kName, u"DrvDefJobMergePath"), std::u16string(dir) + u"\\QMP");
  EXPECT_EQ(IniText(ini, kName, u"DrvDefPreviewPath"), std::u16string(dir) + u"\\PREVIEW");
}

TEST_F(MergeKeysTest, PathHelpers) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string driverDir = plat::DriverDirectory() + u"\\";
  struct Case {
    const char16_t* in;
    std::u16string out;
  } cases[] = {
      {u"C:\\x\\a.ini", u"C:\\x\\a.ini"},
      {u"a.ini", driverDir + u"a.ini"},
      {u"sub\\a.ini", driverDir + u"sub\\a.ini"},
      {u"..\\a.ini", u"..\\a.ini"},
      {u"sub\\..\\..\\a.ini", u"sub\\..\\..\\a.ini"},
  };
  for (const Case& c : cases) {
    WCHAR path[kMaxPathChars] = {};
    plat::WCopy(path, kMaxPathChars, c.in);
    // The result is the caller's own buffer, compared here as a pointer. A relative path that
    // climbs above its start, such as sub\..\..\a.ini, is not joined to the driver directory.
    EXPECT_EQ(UiResolveDriverPath(path, kMaxPathChars, ctx), path);
    EXPECT_EQ(std::u16string(path), c.out) << plat::ToUtf8(c.in);
  }
  // The printer's name only when it fits.
  WCHAR name[8] = u"old";
  // "Sample" takes 7 characters with its terminator: 8 are enough, 6 are not, and then the old
  // text stays.
  EXPECT_EQ(std::u16string(UiCopyPrinterName(printer_, name, 8)), u"Sample");
  WCHAR small[6] = u"old";
  EXPECT_EQ(std::u16string(UiCopyPrinterName(printer_, small, 6)), u"old");
  EXPECT_EQ(UiCopyPrinterName(printer_, nullptr, 8), nullptr);
  // The per-user path, empty when it does not fit.
  WCHAR user[kMaxPathChars] = u"old";
  WCHAR dir[kMaxPathChars] = {};
  int n = PrnGetUserSettingsDir(dir, kMaxPathChars, printer_);
  UiMakeUserSettingsPath(user, kMaxPathChars, u"QMP", printer_);
  EXPECT_EQ(std::u16string(user), std::u16string(dir) + u"\\QMP");
  // The joined path is n + 4 characters long, so this size lacks room for the terminator.
  UiMakeUserSettingsPath(user, n + 4, u"QMP", printer_);
  EXPECT_EQ(std::u16string(user), u"");
  // An ini key's value of 32767 counts as absent.
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  struct Key {
    const char16_t* value;
    int answer;
  } keys[] = {{u"32767", 0}, {u"0", 0}, {u"5", 1}, {nullptr, 0}};
  // The null value deletes Probe, so the last case asks about a key that is absent.
  for (const Key& k : keys) {
    IniWriteString(kName, u"Probe", k.value, ini.c_str());
    EXPECT_EQ(IniHasNonZeroKey(ini.c_str(), kName, u"Probe"), k.answer);
  }
  EXPECT_EQ(IniHasNonZeroKey(ini.c_str(), nullptr, u"Probe"), 0);
  EXPECT_EQ(std::u16string(InstGetBatchDoneSection()), u"BatchInstallDone");
}

}  // namespace
}  // namespace kvdltest
