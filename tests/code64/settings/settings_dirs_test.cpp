// The machine and per-user settings directories, the settings ini, the
// driver directory and the names kept in the work area.
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "platform/text/machine.h"
#include "paths_fixture.h"

namespace kvdltest {
namespace {

class SettingsDirsTest : public PathsTest {};

TEST_F(SettingsDirsTest, DefaultDirectoryIsTheSystemDrivesKvdlFolder) {
  SettingsContext* ctx = Light();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Dir(CtxFindSettingsDir, ctx), u"C:\\_kvdl");
  EXPECT_EQ(Dir(CtxGetSettingsDir, ctx), u"C:\\_kvdl");
  EXPECT_EQ(std::u16string(CtxGetSettingsIniPath(ctx)), u"C:\\_kvdl\\QX36M754.ini");
  WCHAR buf[kMaxPathChars] = {};
  ASSERT_TRUE(EnvGetSettingsIniPath(buf, 0, printer_));
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\QX36M754.ini");
  // A result that does not fit fails whole.
  WCHAR small[8] = {};
  // The path has 8 characters and needs a ninth place for its terminator, so a room of 8 is one
  // short. The answer is 0 and the buffer stays empty instead of holding a cut path.
  EXPECT_EQ(CtxFindSettingsDir(small, 8, ctx), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(SettingsDirsTest, RegistryValueIsTakenUnchanged) {
  SetHklmText(u"SOFTWARE\\TARVO\\KvdlDrv", u"_KVDLDirectory", u"D:\\Shared\\Kvdl\\");
  SettingsContext* ctx = Light();
  // The registry value is the whole directory: its trailing backslash stays and no _kvdl is
  // appended, unlike a connection's value in the next test.
  EXPECT_EQ(Dir(CtxFindSettingsDir, ctx), u"D:\\Shared\\Kvdl\\");
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_GT(PrnFindSettingsDir(buf, kMaxPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(buf), u"D:\\Shared\\Kvdl\\");
}

// The directory value of a connection, from the print server: only existing
// local folders count; anything else falls back to the registry, then the
// default.
TEST_F(SettingsDirsTest, ConnectionDirectoryValue) {
  MakeFolder(u"C:\\Windows\\Sub");
  MakeFolder(u"C:\\Data");
  // An accepted value gets \_kvdl appended, without doubling a trailing backslash. %SYSTEMROOT% is
  // matched in either case, and whatever follows %USERPROFILE% is dropped. A value with ".." is
  // refused even where the folder it leads to exists, as are network, device and relative paths.
  struct Case {
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Data", u"C:\\Data\\_kvdl"},
      {u"C:\\Missing", u"C:\\_kvdl"},
      {u"%SYSTEMROOT%\\Sub", u"C:\\Windows\\Sub\\_kvdl"},
      {u"%systemroot%\\Sub\\", u"C:\\Windows\\Sub\\_kvdl"},
      {u"%USERPROFILE%\\ignored", u"C:\\Users\\user\\_kvdl"},
      {u"C:\\Data\\..\\Windows\\Sub", u"C:\\_kvdl"},
      {u"%SYSTEMROOT%\\..\\Data", u"C:\\_kvdl"},
      {u"\\\\server\\share", u"C:\\_kvdl"},
      {u"\\\\.\\C:\\Data", u"C:\\_kvdl"},
      {u"C:\\Data\\NUL", u"C:\\_kvdl"},
      {u"Data", u"C:\\_kvdl"},
  };
  HANDLE conn = Connection(u"");
  ASSERT_NE(conn, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.value));
    {
      AsUser admin(u"admin");
      HANDLE server = Open(u"Shared", PRINTER_ALL_ACCESS);
      SetText(server, kSettingsDirClientValue, c.value);
      ClosePrinter(server);
    }
    SettingsContext* ctx = Light(conn);
    ASSERT_NE(ctx, nullptr);
    // Seven of the eleven cases expect the plain default, which a local printer would give too;
    // this check shows that the connection's value was really in play.
    EXPECT_EQ(CtxIsRemotePrinter(ctx), 1);
    EXPECT_EQ(Dir(CtxFindSettingsDir, ctx), c.expected);
  }
}

TEST_F(SettingsDirsTest, MissingConnectionFolderFallsBackToRegistryValue) {
  SetHklmText(u"SOFTWARE\\TARVO\\KvdlDrv", u"_KVDLDirectory", u"D:\\Kvdl");
  HANDLE conn = Connection(u"C:\\NotThere");
  ASSERT_NE(conn, nullptr);
  // The registry's folder stands as it is, with no _kvdl added and although this test doesn't
  // create it; the existence check applies to the connection's value.
  EXPECT_EQ(Dir(CtxFindSettingsDir, Light(conn)), u"D:\\Kvdl");
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_EQ(EnvResolveDirValue(conn, kSettingsDirClientValue, buf, kMaxPathChars), 0);
}

TEST_F(SettingsDirsTest, ResolvedValueTooLongForTheCallerStillAnswersOne) {
  MakeFolder(u"C:\\Data");
  HANDLE conn = Connection(u"C:\\Data");
  WCHAR small[6] = {u'x', 0};
  // C:\Data needs 8 places with its terminator and gets 6. The 1 says that the value resolved, not
  // that the buffer was filled: the old "x" is still there, so a caller can't rely on the answer
  // alone.
  EXPECT_EQ(EnvResolveDirValue(conn, kSettingsDirClientValue, small, 6), 1);
  EXPECT_EQ(std::u16string(small), u"x");
}

// Gives a registered UserEnv.dll some export, so that the module loads but lacks the profile
// lookup.
void Unrelated() {}

// Without the profile lookup the machine settings directory stands in; for a
// connection whose directory value names the user profile that must not
// resolve the same value again.
TEST_F(SettingsDirsTest, ProfileFallbackOfAConnectionEnds) {
  plat::RegisterModule(u"UserEnv.dll", {{"Unrelated", reinterpret_cast<void*>(&Unrelated)}});
  HANDLE conn = Connection(u"%USERPROFILE%");
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(Dir(CtxFindSettingsDir, Light(conn)), u"C:\\_kvdl\\_kvdl");
  WCHAR buf[kMaxPathChars] = {};
  ASSERT_EQ(EnvGetUserProfileDir(buf, kMaxPathChars, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl");
  plat::UnregisterModule(u"UserEnv.dll");
}

TEST_F(SettingsDirsTest, UserProfileOfTheCallingThread) {
  WCHAR buf[kMaxPathChars] = {};
  ASSERT_EQ(EnvGetUserProfileDir(buf, kMaxPathChars, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user");
  {
    AsUser admin(u"admin");
    ASSERT_EQ(EnvGetUserProfileDir(buf, kMaxPathChars, printer_), 1);
    EXPECT_EQ(std::u16string(buf), u"C:\\Users\\admin");
  }
  // Without room for the profile the machine settings directory stands in.
  WCHAR small[10] = {};
  ASSERT_EQ(EnvGetUserProfileDir(small, 10, printer_), 1);
  EXPECT_EQ(std::u16string(small), u"C:\\_kvdl");
}

// UserEnv.dll held by a caller: each lookup answers as a load of it would,
// for the thread's identity and the room given; once the hold is given up
// and the module freed, the lookup asks whatever module a load finds.
TEST_F(SettingsDirsTest, AProfileAskedWhileUserEnvIsHeldIsTheOneALoadGives) {
  struct Case {
    const char16_t* user;  // null: the process's own identity
    int room;
    int answer;
    const char16_t* expected;
  } cases[] = {
      {nullptr, kMaxPathChars, 1, u"C:\\Users\\user"},
      {u"admin", kMaxPathChars, 1, u"C:\\Users\\admin"},
      {nullptr, 10, 0, u""},
      {u"admin", 10, 0, u""},
  };
  HMODULE held = LoadLibraryW(u"UserEnv.dll");
  ASSERT_NE(held, nullptr);
  const struct {
    const char* name;
    HMODULE module;
  } steps[] = {{"not held", nullptr}, {"held", held}, {"given up", nullptr}};
  for (const auto& step : steps) {
    // The last step passes null, which gives up the hold before the module is freed below; a
    // handle kept past that point would be stale.
    EnvUseHeldUserEnv(step.module);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(step.name) + ", room " + std::to_string(c.room) + (c.user ? ", admin" : ""));
      // The buffer starts with "x", so an empty result proves that the failing lookup cleared it.
      WCHAR buf[kMaxPathChars] = {u'x'};
      if (c.user != nullptr) {
        AsUser other(c.user);
        EXPECT_EQ(EnvGetUserProfileDirEx(buf, c.room, printer_, 1), c.answer);
      } else {
        EXPECT_EQ(EnvGetUserProfileDirEx(buf, c.room, printer_, 1), c.answer);
      }
      EXPECT_EQ(std::u16string(buf), c.expected);
    }
  }
  FreeLibrary(held);
  // Freed, the module is gone: a UserEnv.dll without the export that comes
  // in its place is the one the lookup asks.
  plat::RegisterModule(u"UserEnv.dll", {{"Unrelated", reinterpret_cast<void*>(&Unrelated)}});
  WCHAR buf[kMaxPathChars] = {u'x'};
  EXPECT_EQ(EnvGetUserProfileDirEx(buf, kMaxPathChars, printer_, 1), 0);
  EXPECT_EQ(std::u16string(buf), u"");
  plat::UnregisterModule(u"UserEnv.dll");
  ASSERT_EQ(EnvGetUserProfileDirEx(buf, kMaxPathChars, printer_, 1), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user");
}

TEST_F(SettingsDirsTest, PerUserDirectory) {
  SettingsContext* ctx = Light();
  EXPECT_EQ(Dir(CtxGetUserSettingsDir, ctx), u"C:\\Users\\user\\_kvdl");
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_GT(PrnGetUserSettingsDir(buf, kMaxPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user\\_kvdl");
  ASSERT_TRUE(EnvGetSettingsIniPath(buf, 1, printer_));
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user\\_kvdl\\QX36M754.ini");
  // A built absolute settings-ini path fixes the folder.
  plat::WCopy(ctx->work->settingsIniPath, kPathChars, u"E:\\Fixed\\QX36M754.ini");
  // The ini path kept in the work area outranks the user profile; its file name and the backslash
  // before it are cut off.
  EXPECT_EQ(Dir(CtxGetUserSettingsDir, ctx), u"E:\\Fixed");
}

int ReportsTerminalServer() { return 1; }

TEST_F(SettingsDirsTest, TerminalServicesUsesThePerUserIniUnlessInstalling) {
  WCHAR driverDir[kMaxPathChars] = {};
  PrnGetDriverDir(printer_, driverDir);
  std::u16string folder(driverDir);
  // The driver directory comes with a trailing backslash, which the folder given to RegisterModule
  // goes without.
  folder.pop_back();
  plat::RegisterModule(u"QX44L784.dll",
                       {{"_IsTSE_WMICOM_KVDL_Printer_Driver", reinterpret_cast<void*>(&ReportsTerminalServer)}},
                       nullptr, nullptr, 0, folder);
  // An answer cached before the module was registered would hide it. The same reset at the end
  // keeps its "yes" from reaching later tests.
  EnvResetCachedAnswers();
  SettingsContext* ctx = Light();
  EXPECT_EQ(std::u16string(CtxGetSettingsIniPath(ctx)), u"C:\\Users\\user\\_kvdl\\QX36M754.ini");
  WCHAR buf[kMaxPathChars] = {};
  // Of the list's path just the base name counts: X:\lists and .txt are dropped, and office.qsr
  // goes to the directory in use for the settings ini.
  ASSERT_TRUE(QstMakeQsrPath(buf, u"X:\\lists\\office.txt", kMaxPathChars, ctx));
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user\\_kvdl\\office.qsr");

  SettingsContext* installing = Light();
  // The flag is set on another context before its first path request, because an ini path already
  // built, as in ctx, fixes the folder.
  installing->work->callerKind |= CallerFlagInstalling;
  EXPECT_EQ(std::u16string(CtxGetSettingsIniPath(installing)), u"C:\\_kvdl\\QX36M754.ini");
  ASSERT_TRUE(QstMakeQsrPath(buf, u"office.txt", kMaxPathChars, installing));
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\office.qsr");
  plat::UnregisterModule(u"QX44L784.dll");
  EnvResetCachedAnswers();
}

TEST_F(SettingsDirsTest, DriverDirectoryAndItsIni) {
  SettingsContext* ctx = Light();
  const std::u16string dir = plat::DriverDirectory() + u"\\";
  EXPECT_EQ(std::u16string(CtxGetDriverDir(ctx)), dir);
  EXPECT_EQ(std::u16string(CtxGetDriverIniPath(ctx)), dir + u"QX36M759.ini");
  EXPECT_EQ(std::u16string(CtxGetDriverFilePath(ctx, u"model.kpd")), dir + u"model.kpd");
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_GT(EnvMakeDriverPath(buf, kMaxPathChars, u"a.dll", printer_), 0);
  EXPECT_EQ(std::u16string(buf), dir + u"a.dll");

  // Without driver information: the fallback tail, and no driver path.
  EXPECT_EQ(std::u16string(PrnGetDriverDir(nullptr, buf)), u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\2\\");
  // The buffer still holds the fallback directory from the call above, so the empty text checked
  // next shows that the failure clears it.
  EXPECT_EQ(EnvMakeDriverPath(buf, kMaxPathChars, u"a.dll", nullptr), 0);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(SettingsDirsTest, ModelsKeyFromTheDriverIni) {
  SettingsContext* ctx = Light();
  EXPECT_EQ(CtxGetModelsKey(ctx), nullptr);
  // The key is the driver's name. The same context answered null before the file was written, so a
  // miss must not be remembered; the value comes back whole, comma included.
  machine_.WriteFile(CtxGetDriverIniPath(ctx), "[Models]\r\nKVDL Model=M157,M158\r\n");
  ASSERT_NE(CtxGetModelsKey(ctx), nullptr);
  EXPECT_EQ(std::u16string(CtxGetModelsKey(ctx)), u"M157,M158");
}

TEST_F(SettingsDirsTest, DriverNameFallsBackWhenTheSpoolerHasNone) {
  SettingsContext* ctx = Light(nullptr);
  EXPECT_EQ(std::u16string(CtxGetDriverName(ctx)), u"KVDL Model");
  // Both sources have to go, the name kept in the work area and the printer handle, before the
  // last resort "US" shows.
  ctx->work->driverName[0] = 0;
  ctx->printer = nullptr;
  EXPECT_EQ(std::u16string(CtxGetDriverName(ctx)), u"US");
}

TEST_F(SettingsDirsTest, LanguageSection) {
  SettingsContext* ctx = Full();
  CtxSetItemValue(ctx, 169, 1);
  EXPECT_EQ(std::u16string(CtxGetLanguageSection(ctx)), u"us");
  // Changing the item on the same context checks that the section follows the current value, 1 for
  // us and 4 for gm, and that the code in the work area is updated with it.
  CtxSetItemValue(ctx, 169, 4);
  EXPECT_EQ(std::u16string(CtxGetLanguageSection(ctx)), u"gm");
  EXPECT_EQ(std::u16string(ctx->work->languageCode), u"gm");
}

}  // namespace
}  // namespace kvdltest
