// The installation check of a connection: its first use, and a client
// folder shared with the print server brought to the driver's settings
// version.
#include "code64/ui64/install/install_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/printer_event.h"
#include "code64/ui64/entry/ui_language.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/install_printer.h"
#include "code64/ui64/install/install_rename.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/install_ts_ini.h"
#include "code64/ui64/install/install_user.h"
#include "code64/ui64/package_ui_fixture.h"
#include "platform/modules/modules.h"
#include "platform/sync/clock.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"

namespace kvdltest {
namespace {

// The hook events an installation sends: 49 is sent only by an
// installation of a connection's kind.
std::vector<std::uint32_t> g_events;
void RecordEvent(SettingsContext*, std::uint32_t code, void*) {
  if (code == kUiEventListsRepaired || code == kUiEventRegisterConnection) g_events.push_back(code);
}

class InstallCheckTest : public PackageUiTest {
 protected:
  static constexpr const char16_t* kConnection = u"\\\\SRV\\Sample";

  void SetUp() override {
    PackageUiTest::SetUp();
    g_events.clear();
    CtxSeams().ucfSendEvent = RecordEvent;
    Put(DriverIni(), u"Models", u"KVDL Sample", u"KX-5500");
    Share();
  }
  void TearDown() override {
    if (connection_ != nullptr) ClosePrinter(connection_);
    plat::UnregisterModule(kTerminalServerDll);
    EnvResetCachedAnswers();
    PackageUiTest::TearDown();
  }
  std::u16string HelpFile() override { return u"KX55HELP.CHM"; }

  void Share() {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string share = kName;
    info->pShareName = share.data();
    info->Attributes |= PRINTER_ATTRIBUTE_SHARED;
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  }
  // The connection, opened as its user opens it.
  HANDLE Connect() {
    std::u16string name = kConnection;
    EXPECT_TRUE(AddPrinterConnectionW(name.data()));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(name.data(), &connection_, &defaults));
    return connection_;
  }
  void TerminalServer() {
    WCHAR dir[kPathChars];
    std::u16string driverDir = PrnGetDriverDir(printer_, dir);
    driverDir.pop_back();
    TurnOnTerminalServer(driverDir);
  }
  std::u16string ConnectionIni() {
    WCHAR ini[kMaxPathChars] = {};
    EnvGetSettingsIniPath(ini, 0, connection_);
    return ini;
  }
  std::u16string Value(const char16_t* key) { return IniText(ConnectionIni(), kConnection, key); }
  // Waits out the window in which the files' stamps are not trusted, then
  // checks three times, finding everything current: from then on the checks
  // may keep what they found, which is what a change after must undo.
  void CheckUntilKept() {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    g_events.clear();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    ASSERT_EQ(g_events, std::vector<std::uint32_t>{});
  }
  void SetValue(const char16_t* key, const char16_t* value) { Put(ConnectionIni(), kConnection, key, value); }
  void SetClientDir(const std::u16string& dir) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(kSettingsDirClientValue), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(dir.c_str())),
                    static_cast<DWORD>((dir.size() + 1) * 2));
  }

  HANDLE connection_ = nullptr;
};

TEST_F(InstallCheckTest, AConnectionInstalledBeforeIsImportedAgainOnlyForAnotherDriverVersion) {
  Connect();
  struct Case {
    const char16_t* stored;
    const char16_t* expected;
  };
  for (const Case& c : {Case{u"7.61", u"7.62"}, Case{u"7.62", u"7.62"}}) {
    SetValue(u"BatchInstallDone", u"1");
    SetValue(u"DrvInstVersion", c.stored);
    SetValue(u"QstVersion", u"322");
    g_events.clear();
    ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    EXPECT_EQ(Value(u"DrvInstVersion"), c.expected);
    // Neither case installs the connection again.
    EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
  }
}

// The check reads the marks once per check: a settings ini another program
// rewrites after a check that found the connection current is read anew by
// the next check, whatever the rewrite changed.
TEST_F(InstallCheckTest, MarksRewrittenByAnotherProgramAfterACheckAreSeenByTheNext) {
  Connect();
  struct Case {
    const char* name;
    const char* text;  // the whole settings ini, as the other program leaves it
    bool installs;
    const char16_t* expectedVersion;
  };
  const Case cases[] = {
      {"older driver text", "[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\nDrvInstVersion=7.61\r\n", false, u"7.62"},
      {"marks gone", "[\\\\SRV\\Sample]\r\n", true, u"7.62"},
      {"not installed", "[\\\\SRV\\Sample]\r\nBatchInstallDone=0\r\nDrvInstVersion=7.62\r\n", true, u"7.62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(u"BatchInstallDone", u"1");
    SetValue(u"DrvInstVersion", u"7.62");
    g_events.clear();
    ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    ASSERT_EQ(g_events, std::vector<std::uint32_t>{});
    machine_.WriteFile(ConnectionIni(), c.text);
    ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
    EXPECT_EQ(Value(u"DrvInstVersion"), c.expectedVersion);
    EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  }
}

// A check that found the marks current may answer the next checks from the
// parse it read them in only while a read would still answer from it: marks
// changed after it through the profile calls of this process or of another,
// or rewritten in place behind the profile's back with text of the same
// size, are read anew by the very next check.
TEST_F(InstallCheckTest, MarksChangedAfterACheckFoundThemCurrentAreSeenByTheNext) {
  Connect();
  struct Case {
    const char* name;
    std::function<bool()> change;
    bool installs;
  };
  auto olderText = [this] {
    SetValue(u"DrvInstVersion", u"7.61");
    return true;
  };
  auto notInstalled = [this] {
    SetValue(u"BatchInstallDone", u"0");
    return true;
  };
  const std::u16string ini = ConnectionIni();
  auto sameSizeInPlace = [&] {
    machine_.WriteFile(ini, "[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\nDrvInstVersion=7.61\r\n");
    return true;
  };
  auto inAnotherProcess = [](std::function<bool()> change) {
    return [change] { return RunInChildren(1, [&](int) { return change(); }); };
  };
  const Case cases[] = {
      {"older driver text written by this process", olderText, false},
      {"older driver text written by another process", inAnotherProcess(olderText), false},
      {"older driver text rewritten in place, same size", sameSizeInPlace, false},
      {"marked not installed by another process", inAnotherProcess(notInstalled), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.WriteFile(ini, "[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\nDrvInstVersion=7.62\r\n");
    ASSERT_NO_FATAL_FAILURE(CheckUntilKept());
    ASSERT_TRUE(c.change());
    EXPECT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
    EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
    EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  }
}

// The marks are decided under the driver mutex: a check that had to wait
// for it reads them as its holder left them, whatever the check looked at
// before it waited (an installation in progress writes them before it is
// done, and another program may rewrite them while it holds the mutex).
TEST_F(InstallCheckTest, AHolderOfTheDriverMutexWhoRewritesTheMarksIsSeenByTheCheckWaitingForIt) {
  Connect();
  struct Case {
    const char* name;
    const char* text;  // the whole settings ini, as the holder leaves it
    bool installs;
  };
  const Case cases[] = {
      {"left as it was", "[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\nDrvInstVersion=7.62\r\n", false},
      {"older driver text", "[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\nDrvInstVersion=7.61\r\n", false},
      {"marks gone", "[\\\\SRV\\Sample]\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(u"BatchInstallDone", u"1");
    SetValue(u"DrvInstVersion", u"7.62");
    ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    g_events.clear();
    const std::u16string ini = ConnectionIni();
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    // The holder rewrites the ini behind the profile's back while the check
    // waits for the mutex, then lets it go.
    std::thread holder([&] {
      EnvDriverMutexScope lock(nullptr);
      {
        std::lock_guard<std::mutex> guard(m);
        held = true;
      }
      cv.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      machine_.WriteFile(ini, c.text);
    });
    {
      std::unique_lock<std::mutex> guard(m);
      cv.wait(guard, [&] { return held; });
    }
    EXPECT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    holder.join();
    EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
    EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
    EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
  }
}

TEST_F(InstallCheckTest, AConnectionNeverInstalledIsInstalledOrInTerminalServerModeOnlyMarked) {
  Connect();
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventRegisterConnection, kUiEventListsRepaired}));
  EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
  EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  // Installed once, the next check does nothing.
  g_events.clear();
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});

  // Without bit 0 the first-use step does not run.
  WritePrivateProfileStringW(kConnection, nullptr, nullptr, ConnectionIni().c_str());
  ASSERT_EQ(InstEnsureInstalled(connection_, 0, nullptr), 1);
  EXPECT_EQ(Value(u"BatchInstallDone"), u"<absent>");

  // In terminal-server mode the first use only marks the connection; each
  // user's own copy is set up by the steps that follow.
  TerminalServer();
  g_events.clear();
  WritePrivateProfileStringW(kConnection, nullptr, nullptr, ConnectionIni().c_str());
  ASSERT_EQ(InstConnectionFirstUse(connection_, kConnection), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
  EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
}

// The check fetches the connection's record itself when the caller gives
// none: its name and server name, whatever their length, lead it to the
// first use exactly as a record the caller gives.
TEST_F(InstallCheckTest, AConnectionNeverInstalledIsInstalledOnceWhateverItsNamesLength) {
  struct Case {
    const char* name;
    std::size_t serverChars;
    bool recordGiven;
  };
  const Case cases[] = {
      {"short names, record fetched", 3, false},
      {"short names, record given", 3, true},
      {"long server name, record fetched", 150, false},
      {"long server name, record given", 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = u"\\\\" + std::u16string(c.serverChars, u'S') + u"\\Sample";
    std::u16string text = name;
    ASSERT_TRUE(AddPrinterConnectionW(text.data()));
    HANDLE connection = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(text.data(), &connection, &defaults));
    DWORD need = 0;
    GetPrinterW(connection, 2, nullptr, 0, &need);
    std::vector<BYTE> record(need);
    ASSERT_TRUE(GetPrinterW(connection, 2, record.data(), need, &need));
    const auto* given = c.recordGiven ? reinterpret_cast<const PRINTER_INFO_2W*>(record.data()) : nullptr;
    WCHAR ini[kMaxPathChars] = {};
    ASSERT_NE(EnvGetSettingsIniPath(ini, 0, connection), 0);
    // Never installed: no marks left by an earlier row of the same name.
    WritePrivateProfileStringW(name.c_str(), nullptr, nullptr, ini);
    for (int round = 0; round < 2; ++round) {
      g_events.clear();
      ASSERT_EQ(InstEnsureInstalled(connection, 1, given), 1);
      // Installed by the first check only; the second finds it current.
      const std::vector<std::uint32_t> installs{kUiEventRegisterConnection, kUiEventListsRepaired};
      EXPECT_EQ(g_events, round == 0 ? installs : std::vector<std::uint32_t>{});
      EXPECT_EQ(IniText(ini, name, u"BatchInstallDone"), u"1");
      EXPECT_EQ(IniText(ini, name, u"DrvInstVersion"), u"7.62");
    }
    ClosePrinter(connection);
    ASSERT_TRUE(DeletePrinterConnectionW(text.data()));
  }
}

TEST_F(InstallCheckTest, AClientFolderIsUpgradedByItsSettingsVersion) {
  const std::u16string folder = u"C:\\Shared";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + u"\\_kvdl").c_str(), nullptr);
  SetClientDir(folder);
  Connect();
  ASSERT_EQ(ConnectionIni().rfind(folder + u"\\_kvdl\\", 0), 0u) << std::string(ConnectionIni().begin(), ConnectionIni().end());
  struct Case {
    const char* name;
    const char16_t* qst;  // nullptr: absent
    const char16_t* version;
    bool installs;
    const char16_t* expectedVersion;
  };
  const Case cases[] = {
      {"current", u"322", u"7.62", false, u"7.62"},
      {"older step", u"321", u"7.62", false, u"7.62"},
      {"same version, older driver text", u"322", u"7.61", false, u"7.62"},
      {"older family", u"222", u"7.62", true, u"7.62"},
      {"absent", nullptr, u"7.62", true, u"7.62"},
  };
  // Flags 1 (the entry points' check) runs the first-use step before the
  // client step, which then takes the client folder's resolution from the
  // settings ini's lookup: the decisions are the same as a check without it.
  for (std::uint32_t flags : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flags != 0 ? " after the first use" : ""));
      SetValue(u"BatchInstallDone", u"1");
      SetValue(u"DrvInstVersion", c.version);
      WritePrivateProfileStringW(kConnection, u"QstVersion", c.qst, ConnectionIni().c_str());
      g_events.clear();
      ASSERT_EQ(InstEnsureInstalled(connection_, flags, nullptr), 1);
      EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
      EXPECT_EQ(Value(u"QstVersion"), u"322");
      EXPECT_EQ(Value(u"DrvInstVersion"), c.expectedVersion);
    }
  }
}

// A client folder's settings ini rewritten by another program after a check
// found it current: the next check reads its versions anew.
TEST_F(InstallCheckTest, AClientFolderRewrittenByAnotherProgramIsUpgradedByTheNextCheck) {
  const std::u16string folder = u"C:\\Shared";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + u"\\_kvdl").c_str(), nullptr);
  SetClientDir(folder);
  Connect();
  struct Case {
    const char* name;
    const char* versions;  // the section's lines after the marks
    bool installs;
  };
  const Case cases[] = {
      {"older step", "QstVersion=321\r\nDrvInstVersion=7.62\r\n", false},
      {"older driver text", "QstVersion=322\r\nDrvInstVersion=7.61\r\n", false},
      {"older family", "QstVersion=222\r\nDrvInstVersion=7.62\r\n", true},
      {"absent", "DrvInstVersion=7.62\r\n", true},
  };
  for (std::uint32_t flags : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flags != 0 ? " after the first use" : ""));
      SetValue(u"BatchInstallDone", u"1");
      SetValue(u"DrvInstVersion", u"7.62");
      SetValue(u"QstVersion", u"322");
      g_events.clear();
      ASSERT_EQ(InstEnsureInstalled(connection_, flags, nullptr), 1);
      ASSERT_EQ(g_events, std::vector<std::uint32_t>{});
      machine_.WriteFile(ConnectionIni(), std::string("[\\\\SRV\\Sample]\r\nBatchInstallDone=1\r\n") + c.versions);
      ASSERT_EQ(InstEnsureInstalled(connection_, flags, nullptr), 1);
      EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
      EXPECT_EQ(Value(u"QstVersion"), u"322");
      EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
    }
  }
}

// A connection without a client folder value: the settings ini one check
// found may serve the next checks only while the spooler's store and the
// machine hive are as that check saw them. A client folder value or a
// settings folder value set after a check (by this process, by another
// process, or by a file rewritten behind the platform's back) is seen by the
// very next check, which reads the marks in the new folder, finds none there
// and installs the connection, marking it in that folder.
TEST_F(InstallCheckTest, AConnectionsSettingsFolderChangedAfterACheckIsSeenByTheNext) {
  Connect();
  const std::u16string shared = u"C:\\Shared", other = u"C:\\Other";
  for (const std::u16string& folder : {shared, shared + u"\\_kvdl", other})
    CreateDirectoryW(folder.c_str(), nullptr);
  const std::string store = plat::MachinePart("spooler") + "/spool.dat";
  const std::string hive = plat::MachinePart("registry") + "/machine.hive";
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Rewrites a file in place, as a program working behind the platform's
  // back would.
  auto rewrite = [](const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
  };
  auto setFolderValue = [](const std::u16string& dir) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool set = RegSetValueExW(key, kSettingsDirRegValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                                    static_cast<DWORD>((dir.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
  };
  auto clearValues = [&] {
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(kSettingsDirClientValue));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverRegKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, kSettingsDirRegValue);
      RegCloseKey(key);
    }
  };
  // The store and the hive as they are with each value set.
  SetClientDir(shared);
  const std::string storeWithClientFolder = bytesOf(store);
  clearValues();
  ASSERT_TRUE(setFolderValue(other));
  const std::string hiveWithSettingsFolder = bytesOf(hive);
  clearValues();

  struct Case {
    const char* name;
    std::function<bool()> change;
    std::u16string folder;  // where the connection's settings ini is then
    std::function<void()> before = [] {};  // the values the checks start from
  };
  auto setClientFolder = [&] {
    SetClientDir(shared);
    return true;
  };
  auto setSettingsFolder = [&] { return setFolderValue(other); };
  auto inAnotherProcess = [](std::function<bool()> change) {
    return [change] { return RunInChildren(1, [&](int) { return change(); }); };
  };
  // A client folder value naming a folder not made yet: the machine
  // settings directory applies until the folder is there.
  const std::u16string later = u"C:\\Later";
  auto nameLaterFolder = [&] {
    RemoveDirectoryW((later + u"\\_kvdl").c_str());
    RemoveDirectoryW(later.c_str());
    SetClientDir(later);
  };
  auto makeLaterFolder = [&] {
    return CreateDirectoryW(later.c_str(), nullptr) != FALSE &&
           CreateDirectoryW((later + u"\\_kvdl").c_str(), nullptr) != FALSE;
  };
  const Case cases[] = {
      {"client folder set by this process", setClientFolder, shared + u"\\_kvdl"},
      {"client folder set by another process", inAnotherProcess(setClientFolder), shared + u"\\_kvdl"},
      {"spooler store rewritten behind its back", [&] { return rewrite(store, storeWithClientFolder); },
       shared + u"\\_kvdl"},
      {"settings folder set by this process", setSettingsFolder, other},
      {"settings folder set by another process", inAnotherProcess(setSettingsFolder), other},
      {"machine hive rewritten behind its back", [&] { return rewrite(hive, hiveWithSettingsFolder); }, other},
      {"named client folder made by another process", inAnotherProcess(makeLaterFolder), later + u"\\_kvdl",
       nameLaterFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearValues();
    c.before();
    const std::u16string machineIni = ConnectionIni();
    Put(machineIni, kConnection, u"BatchInstallDone", u"1");
    Put(machineIni, kConnection, u"DrvInstVersion", u"7.62");
    for (const std::u16string& folder : {shared + u"\\_kvdl", other, later + u"\\_kvdl"})
      DeleteFileW((folder + u"\\" + StrGetLeafName(machineIni.c_str())).c_str());
    ASSERT_NO_FATAL_FAILURE(CheckUntilKept());
    // The check comes first after the change: no read of this process
    // learns of it before.
    ASSERT_TRUE(c.change());
    EXPECT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
    EXPECT_FALSE(g_events.empty());
    const std::u16string movedIni = ConnectionIni();
    ASSERT_EQ(movedIni.rfind(c.folder + u"\\", 0), 0u) << std::string(movedIni.begin(), movedIni.end());
    EXPECT_EQ(IniText(movedIni, kConnection, u"BatchInstallDone"), u"1");
    EXPECT_EQ(IniText(movedIni, kConnection, u"DrvInstVersion"), u"7.62");
  }
  clearValues();
}

TEST_F(InstallCheckTest, AClientFolderOutsideTheLocalDisksIsNotUpgraded) {
  for (const char16_t* dir : {u"..\\x", u"\\\\srv\\share", u"C:\\Shared\\..\\Windows"}) {
    SCOPED_TRACE(std::string(dir, dir + std::char_traits<char16_t>::length(dir)));
    SetClientDir(dir);
    if (connection_ == nullptr) Connect();
    WCHAR machine[kMaxPathChars] = {};
    ASSERT_NE(EnvGetSettingsIniPath(machine, 0, printer_), 0);
    // The machine settings directory applies, and no client upgrade runs.
    EXPECT_EQ(ConnectionIni(), std::u16string(machine));
    for (std::uint32_t flags : {0u, 1u}) {
      SetValue(u"BatchInstallDone", u"1");
      SetValue(u"DrvInstVersion", u"7.62");
      WritePrivateProfileStringW(kConnection, u"QstVersion", nullptr, ConnectionIni().c_str());
      ASSERT_EQ(InstEnsureInstalled(connection_, flags, nullptr), 1);
      EXPECT_EQ(Value(u"QstVersion"), u"<absent>") << "flags " << flags;
    }
  }
}

TEST_F(InstallCheckTest, ALocalPrinterOutsideTerminalServerModeNeedsNothing) {
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
}


// ---- A terminal-server user's own copy ----

class UserCopyTest : public InstallCheckTest {
 protected:
  void SetUp() override {
    InstallCheckTest::SetUp();
    TerminalServer();
    ASSERT_TRUE(plat::SetTestClock(SYSTEMTIME{2026, 12, 0, 13, 16, 30, 0, 0}));
    // The administrator installs the printer on the machine.
    {
      InstallLock lock;
      ASSERT_EQ(InstInstallPrinter(printer_, nullptr, InstKindFirst), 1);
    }
    ASSERT_EQ(InstWriteStamps(printer_, InstStampInstalled, InstStampMachineFirst), 1);
    plat::SetThreadIdentity(u"alice");
    machine_.WriteFile(u"C:\\Users\\alice\\NTUSER.DAT", "");
    g_events.clear();
  }
  void TearDown() override {
    plat::UseRealClock();
    InstallCheckTest::TearDown();
  }
  std::u16string Ini(int perUser) {
    WCHAR ini[kMaxPathChars] = {};
    EnvGetSettingsIniPath(ini, perUser, printer_);
    return ini;
  }
  static std::u16string Folder(const std::u16string& ini) { return ini.substr(0, ini.rfind(u'\\')); }
  // A file with its last-write time at an hour of the test day.
  void WriteAt(const std::u16string& path, const std::string& text, int hour) {
    machine_.WriteFile(path, text);
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(machine_.Host(path), base + std::chrono::hours(hour));
  }
  std::string Read(const std::u16string& path) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Compare() {
    int result = -1;
    EXPECT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
    return result;
  }
};

TEST_F(UserCopyTest, TheFirstCallSetsUpTheUsersCopyAndTheSecondFindsItCurrent) {
  ASSERT_EQ(Folder(Ini(1)), u"C:\\Users\\alice\\_kvdl");
  ASSERT_EQ(Compare(), InstStampsUserMissing);
  plat::AdvanceTestClock(60 * 1000);
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventRegisterConnection, kUiEventListsRepaired}));
  EXPECT_EQ(IniText(Ini(1), kName, u"DrvInstTime"), u"20261213163100");
  EXPECT_NE(IniText(Ini(1), kName, u"DrvDefJobMergePath"), u"<absent>");
  EXPECT_EQ(Compare(), InstStampsCurrent);
  g_events.clear();
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});

  // The administrator installs again: the next call upgrades the copy.
  plat::SetThreadIdentity(u"admin");
  plat::AdvanceTestClock(60 * 1000);
  ASSERT_EQ(InstWriteStamps(printer_, InstStampInstalled, InstStampMachine), 1);
  plat::SetThreadIdentity(u"alice");
  ASSERT_EQ(Compare(), InstStampsReinstalled);
  plat::AdvanceTestClock(60 * 1000);
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(IniText(Ini(1), kName, u"DrvInstTime"), u"20261213163300");
  EXPECT_EQ(Compare(), InstStampsCurrent);
}

TEST_F(UserCopyTest, AnUpgradeFollowsTheLanguageSectionsSettingsVersions) {
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  struct Case {
    const char* name;
    const char16_t* user;
    const char16_t* machine;
    bool installs;
  };
  const Case cases[] = {
      {"older step", u"322", u"325", false},
      {"newer", u"325", u"322", false},
      {"older family", u"222", u"322", true},
      {"absent", nullptr, u"322", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(u"us", u"QstVersion", c.user, Ini(1).c_str());
    WritePrivateProfileStringW(u"us", u"QstVersion", c.machine, Ini(0).c_str());
    IniWriteString(kName, u"DrvInstTime", u"", Ini(1).c_str());
    g_events.clear();
    ASSERT_EQ(InstUpgradeUserSettings(printer_, InstStampsReinstalled), 1);
    EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
    // Doing nothing leaves the user's stamps as they were.
    EXPECT_EQ(IniText(Ini(1), kName, u"DrvInstTime") != u"", c.user != nullptr);
  }
}

TEST_F(UserCopyTest, OnlyTheMachineFoldersFilesAreCopiedAndANewerUserCopyIsKept) {
  const std::u16string machineDir = Folder(Ini(0)), userDir = Folder(Ini(1));
  WriteAt(machineDir + u"\\a.qsd", "machine a", 1);
  WriteAt(machineDir + u"\\q.qsq", "machine q", 1);
  WriteAt(u"C:\\Other\\b.qsd", "elsewhere", 1);
  const std::u16string machineIni = Ini(0);
  Put(machineIni, kName, u"Count", u"3");
  Put(machineIni, kName, u"PresetList0", (machineDir + u"\\a.qsd").c_str());
  Put(machineIni, kName, u"PresetList1", u"C:\\Other\\b.qsd");
  Put(machineIni, kName, u"PresetList2", (machineDir + u"\\..\\Other\\b.qsd").c_str());
  Put(machineIni, kName, u"QualityCount", u"1");
  Put(machineIni, kName, u"QualityList0", (machineDir + u"\\q.qsq").c_str());
  ASSERT_EQ(InstCreateUserCopies(printer_), 1);
  EXPECT_EQ(Read(userDir + u"\\a.qsd"), "machine a");
  EXPECT_EQ(Read(userDir + u"\\q.qsq"), "machine q");
  EXPECT_FALSE(EnvFileExists((userDir + u"\\b.qsd").c_str()));
  // The user's own newer copy stays; an older one is replaced.
  WriteAt(userDir + u"\\a.qsd", "alice's a", 2);
  ASSERT_EQ(InstCreateUserCopies(printer_), 1);
  EXPECT_EQ(Read(userDir + u"\\a.qsd"), "alice's a");
  WriteAt(machineDir + u"\\a.qsd", "machine a, changed", 3);
  ASSERT_EQ(InstCreateUserCopies(printer_), 1);
  EXPECT_EQ(Read(userDir + u"\\a.qsd"), "machine a, changed");
}

TEST_F(UserCopyTest, OutsideTerminalServerModeTheUsersStepsNeverRun) {
  plat::MachineFacts f = plat::Facts();
  f.terminalServer = false;
  ASSERT_TRUE(plat::SetFacts(f));
  plat::UnregisterModule(kTerminalServerDll);
  EnvResetCachedAnswers();
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_FALSE(EnvFileExists(Ini(1).c_str()));
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
}

TEST_F(UserCopyTest, StampsCountOnlyAsFourteenDigits) {
  const std::u16string user = Ini(1), machine = Ini(0);
  EnvCreateDirectory(Folder(user).c_str());
  struct Case {
    const char* name;
    const char16_t* user;
    const char16_t* machine;  // the machine's DrvInstTime; its first installation is 20261213163000
    DWORD adminChange;
    int expected;
  };
  const Case cases[] = {
      {"user's empty", u"", u"20261213163000", 0, InstStampsUserMissing},
      {"equal to the machine's", u"20261213163000", u"20261213163000", 0, InstStampsCurrent},
      {"older, administrator changed", u"20261213163000", u"20261213170000", 1, InstStampsAdminChanged},
      {"older", u"20261213163000", u"20261213170000", 0, InstStampsReinstalled},
      {"before the first installation", u"20261213162959", u"20261213163000", 0, InstStampsUserMissing},
      {"text after 14 digits", u"20261213163000 copied", u"20261213163000", 0, InstStampsCurrent},
      // A damaged stamp counts as empty: it never makes a copy look current.
      {"user's not digits", u"9999999999999x", u"20261213163000", 0, InstStampsUserMissing},
      {"user's too short", u"2026121316", u"20261213163000", 0, InstStampsUserMissing},
      {"machine's not digits", u"20261213163000", u"x9999999999999", 0, InstStampsCurrent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(user, kName, u"DrvInstTime", c.user);
    Put(machine, kName, u"DrvInstTime", c.machine);
    DWORD admin = c.adminChange;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD, reinterpret_cast<LPBYTE>(&admin),
                    sizeof admin);
    EXPECT_EQ(Compare(), c.expected);
  }
  // A damaged first-installation stamp counts as empty as well.
  Put(machine, kName, u"DrvFirstInstTime", u"2099121316300x");
  Put(machine, kName, u"DrvInstTime", u"20261213160000");
  Put(user, kName, u"DrvInstTime", u"20261213160000");
  EXPECT_EQ(Compare(), InstStampsCurrent);
}

TEST_F(UserCopyTest, ListsPointingAtTheMachineFolderArePointedAtTheUsersOwnCopiesOnce) {
  const std::u16string user = Ini(1), machineDir = Folder(Ini(0)), userDir = Folder(Ini(1));
  EXPECT_EQ(InstNeedsTsIniCorrection(printer_), InstTsIniIncomplete);  // no user's ini
  EnvCreateDirectory(userDir.c_str());
  machine_.WriteFile(machineDir + u"\\a.qsd",
                     "[Sample]\r\ncopies=2\r\n[condition]\r\nc=1\r\n[disable]\r\nd=0\r\n[other]\r\no=1\r\n");
  machine_.WriteFile(machineDir + u"\\q.qsq", "[Sample]\r\nquality=3\r\n[condition]\r\nc=1\r\n");
  Put(user, kName, u"DrvInstTime", u"20261213163000");
  EXPECT_EQ(InstNeedsTsIniCorrection(printer_), InstTsIniIncomplete);  // nothing listed
  Put(user, kName, u"Count", u"2");
  Put(user, kName, u"PresetList0", (machineDir + u"\\a.qsd").c_str());
  Put(user, kName, u"PresetList0Name", u"A");
  Put(user, kName, u"PresetList1", u"C:\\Other\\b.qsd");
  Put(user, kName, u"QualityCount", u"1");
  Put(user, kName, u"QualityList0", (machineDir + u"\\q.qsq").c_str());
  EXPECT_EQ(InstNeedsTsIniCorrection(printer_), InstTsIniNeeded);
  // A quality set without its name stops the correction: set up anew.
  EXPECT_EQ(InstCorrectTsIni(printer_), InstTsIniIncomplete);
  EXPECT_EQ(IniText(user, kName, u"TSIniCorrectDone"), u"<absent>");

  Put(user, kName, u"QualityList0Name", u"Q");
  ASSERT_EQ(InstCorrectTsIni(printer_), InstTsIniDone);
  EXPECT_EQ(IniText(user, kName, u"PresetList0"), userDir + u"\\a.qsd");
  EXPECT_EQ(IniText(user, kName, u"PresetList1"), u"C:\\Other\\b.qsd");
  EXPECT_EQ(IniText(user, kName, u"QualityList0"), userDir + u"\\q.qsq");
  EXPECT_EQ(Section(userDir + u"\\a.qsd", kName), std::u16string(u"copies=2\0", 9));
  EXPECT_EQ(Section(userDir + u"\\a.qsd", u"condition"), std::u16string(u"c=1\0", 4));
  EXPECT_EQ(Section(userDir + u"\\a.qsd", u"disable"), std::u16string(u"d=0\0", 4));
  EXPECT_EQ(Section(userDir + u"\\a.qsd", u"other"), u"");
  // A quality set carries its printer's section only.
  EXPECT_EQ(Section(userDir + u"\\q.qsq", kName), std::u16string(u"quality=3\0", 10));
  EXPECT_EQ(Section(userDir + u"\\q.qsq", u"condition"), u"");
  EXPECT_NE(IniText(user, kName, u"DrvDefJobMergePath"), u"<absent>");
  EXPECT_EQ(IniText(user, kName, u"TSIniCorrectDone"), u"1");
  EXPECT_EQ(InstNeedsTsIniCorrection(printer_), InstTsIniDone);
}

TEST_F(UserCopyTest, TheCheckCorrectsTheUsersListsAndSetsUpALatecomerAnew) {
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  const std::u16string user = Ini(1), machineDir = Folder(Ini(0)), userDir = Folder(Ini(1));
  // A copy of an older driver: its list points at the machine's file.
  machine_.WriteFile(machineDir + u"\\a.qsd", "[Sample]\r\ncopies=2\r\n");
  WritePrivateProfileStringW(kName, u"TSIniCorrectDone", nullptr, user.c_str());
  Put(user, kName, u"Count", u"1");
  Put(user, kName, u"PresetList0", (machineDir + u"\\a.qsd").c_str());
  Put(user, kName, u"PresetList0Name", u"A");
  g_events.clear();
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(IniText(user, kName, u"PresetList0"), userDir + u"\\a.qsd");
  EXPECT_EQ(IniText(user, kName, u"TSIniCorrectDone"), u"1");
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});

  // A user's ini with neither the marker nor a list is set up anew.
  plat::AdvanceTestClock(60 * 1000);
  WritePrivateProfileStringW(kName, nullptr, nullptr, user.c_str());
  Put(user, kName, u"DrvInstTime", u"20261213163000");
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventRegisterConnection, kUiEventListsRepaired}));
  EXPECT_EQ(IniText(user, kName, u"DrvInstTime"), u"20261213163100");
}

TEST_F(UserCopyTest, AnOldLocalAppDataLowCopyIsMovedIntoTheUsersFolderOnce) {
  const std::u16string user = Ini(1), userDir = Folder(Ini(1));
  const std::u16string lang = UiGetPrinterHelpLanguageCode(printer_);
  const std::u16string oldDir = u"C:\\Users\\alice\\AppData\\LocalLow\\_kvdl";
  const std::u16string oldIni = oldDir + user.substr(user.rfind(u'\\'));
  const std::u16string defaults = u"C:\\Defaults\\d.qst";
  machine_.WriteFile(defaults, "");
  machine_.WriteFile(oldDir + u"\\p.qsd", "[Sample]\r\ncopies=4\r\n[condition]\r\nc=1\r\n");
  machine_.WriteFile(oldDir + u"\\s.qsd", "shipped");
  machine_.WriteFile(oldDir + u"\\t.qsd", "not listed with the macro");
  machine_.WriteFile(u"C:\\Users\\alice\\AppData\\LocalLow\\evil.qsd", "outside");
  Put(oldIni, kName, u"Count", u"2");
  Put(oldIni, kName, u"PresetList0", (oldDir + u"\\p.qsd").c_str());
  Put(oldIni, kName, u"PresetList1", u"C:\\Other\\b.qsd");
  Put(oldIni, kName, u"DrvDefJobMergePath", (oldDir + u"\\QMP").c_str());
  Put(oldIni, kName, u"DrvDefPreviewPath", u"C:\\Previews");
  Put(oldIni, kName, u"DefaultQst", defaults.c_str());
  Put(oldIni, lang, u"StampCount", u"1");
  Put(oldIni, lang + u"", u"QstVersion", u"322");
  Put(oldIni, u"Stamp0" + lang, u"text", u"DRAFT");
  Put(oldIni, u"PrinterInformation", u"TARVOINFO", u"old");
  Put(defaults, lang, u"NumDeficonfiles", u"3");
  Put(defaults, lang, u"Deficonfiles1", u"%sysdir%s.qsd");
  Put(defaults, lang, u"Deficonfiles2", u"%SYSDIR%..\\evil.qsd");
  Put(defaults, lang, u"Deficonfiles3", u"t.qsd");

  ASSERT_EQ(InstMigrateLocalLow(printer_), 1);
  EXPECT_EQ(IniText(user, kName, u"PresetList0"), userDir + u"\\p.qsd");
  EXPECT_EQ(IniText(user, kName, u"PresetList1"), u"C:\\Other\\b.qsd");
  EXPECT_EQ(Section(userDir + u"\\p.qsd", kName), std::u16string(u"copies=4\0", 9));
  EXPECT_EQ(Section(userDir + u"\\p.qsd", u"condition"), std::u16string(u"c=1\0", 4));
  EXPECT_FALSE(EnvFileExists((oldDir + u"\\p.qsd").c_str()));
  EXPECT_EQ(IniText(user, kName, u"DrvDefJobMergePath"), userDir + u"\\QMP");
  EXPECT_EQ(IniText(user, kName, u"DrvDefPreviewPath"), u"C:\\Previews");
  EXPECT_EQ(IniText(user, u"Stamp0" + lang, u"text"), u"DRAFT");
  EXPECT_EQ(IniText(user, u"PrinterInformation", u"TARVOINFO"), u"old");
  EXPECT_EQ(Read(userDir + u"\\s.qsd"), "shipped");
  // Only a plain leaf named through the macro is copied.
  EXPECT_FALSE(EnvFileExists((userDir + u"\\t.qsd").c_str()));
  EXPECT_FALSE(EnvFileExists((userDir + u"\\..\\evil.qsd").c_str()));
  EXPECT_FALSE(EnvFileExists((Folder(userDir) + u"\\evil.qsd").c_str()));
  EXPECT_EQ(IniText(user, kName, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(IniText(user, lang, u"LocalLowCorrectDone"), u"1");

  // Done once: a later change of the old ini is not carried again.
  Put(oldIni, kName, u"DrvDefPreviewPath", u"C:\\Elsewhere");
  ASSERT_EQ(InstMigrateLocalLow(printer_), 1);
  EXPECT_EQ(IniText(user, kName, u"DrvDefPreviewPath"), u"C:\\Previews");
}

TEST_F(UserCopyTest, AUserWithoutAnOldFolderIsOnlyMarked) {
  plat::SetThreadIdentity(u"bob");
  machine_.WriteFile(u"C:\\Users\\bob\\NTUSER.DAT", "");
  const std::u16string lang = UiGetPrinterHelpLanguageCode(printer_);
  ASSERT_EQ(InstMigrateLocalLow(printer_), 1);
  EXPECT_EQ(IniText(Ini(1), kName, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(IniText(Ini(1), lang, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(IniText(Ini(1), kName, u"Count"), u"<absent>");
  // The whole check goes on to set bob up.
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_NE(IniText(Ini(1), kName, u"DrvInstTime"), u"<absent>");
}

TEST_F(UserCopyTest, TheBatchSettingsFileAndItsListsAreGivenToTheUser) {
  const std::u16string machine = Ini(0), user = Ini(1), machineDir = Folder(Ini(0)), userDir = Folder(Ini(1));
  EnvCreateDirectory(userDir.c_str());
  const std::u16string batch = machineDir + u"\\batch.qst";
  // The batch file's stamp list goes into the user's settings.
  machine_.WriteFile(batch,
                     "[us]\r\nQstVersion=322\r\nStampCount=1\r\n"
                     "[Stamp0us]\r\nQstVersion=322\r\nkdmWmKind=1\r\nwdmWmChar=BATCH\r\nwdmWmCharName=Batch\r\n");
  machine_.WriteFile(machineDir + u"\\a.qsd", "[Sample]\r\ncopies=2\r\n[disable]\r\nd=0\r\n");
  machine_.WriteFile(machineDir + u"\\q.qsq", "[Sample]\r\nquality=3\r\n");
  machine_.WriteFile(u"C:\\Other\\b.qsd", "[Sample]\r\ncopies=9\r\n");
  Put(machine, kName, u"DefaultQst", u"C:\\Defaults\\d.qst");
  Put(machine, kName, u"BatchInstQst", batch.c_str());
  Put(machine, kName, u"Count", u"2");
  Put(machine, kName, u"PresetList0", u"C:\\Other\\b.qsd");
  Put(machine, kName, u"PresetList0Name", u"B");
  Put(machine, kName, u"PresetList1", (machineDir + u"\\a.qsd").c_str());
  Put(machine, kName, u"PresetList1Name", u"A");
  Put(machine, kName, u"PresetList1Comment", u"the A");
  Put(machine, kName, u"QualityCount", u"1");
  Put(machine, kName, u"QualityList0", (machineDir + u"\\q.qsq").c_str());
  Put(machine, kName, u"QualityList0Name", u"Q");
  ASSERT_EQ(InstCopyDefaultQstToUser(printer_, nullptr), 0);
  EXPECT_EQ(IniText(user, kName, u"DefaultQst"), u"C:\\Defaults\\d.qst");
  EXPECT_EQ(IniText(user, kName, u"BatchInstQst"), batch);
  EXPECT_EQ(IniText(user, u"Stamp0us", u"wdmWmChar"), u"BATCH");
  EXPECT_EQ(IniText(machine, u"Stamp0us", u"wdmWmChar"), u"CONFIDENTIAL");
  // The preset outside the machine folder is left out; the list stays whole.
  EXPECT_EQ(IniText(user, kName, u"Count"), u"1");
  EXPECT_EQ(IniText(user, kName, u"PresetList0"), userDir + u"\\a.qsd");
  EXPECT_EQ(IniText(user, kName, u"PresetList0Name"), u"A");
  EXPECT_EQ(IniText(user, kName, u"PresetList0Comment"), u"the A");
  EXPECT_EQ(Section(userDir + u"\\a.qsd", kName), std::u16string(u"copies=2\0", 9));
  EXPECT_EQ(Section(userDir + u"\\a.qsd", u"disable"), std::u16string(u"d=0\0", 4));
  EXPECT_FALSE(EnvFileExists((userDir + u"\\b.qsd").c_str()));
  EXPECT_EQ(IniText(user, kName, u"QualityCount"), u"1");
  EXPECT_EQ(IniText(user, kName, u"QualityList0"), userDir + u"\\q.qsq");
  EXPECT_EQ(IniText(user, kName, u"QualityList0Name"), u"Q");
  EXPECT_EQ(Section(userDir + u"\\q.qsq", kName), std::u16string(u"quality=3\0", 10));
}

// ---- The spooler's connection and printer events ----

TEST_F(InstallCheckTest, AnAddedConnectionPassesTheCheckAndARemovedOneIsInstalledAgain) {
  Connect();
  std::u16string name = kConnection;
  ASSERT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventRegisterConnection, kUiEventListsRepaired}));
  EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
  g_events.clear();
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});

  // Removed, whatever the caller's identity: the marks are reset, so the
  // next use installs again.
  plat::SetThreadIdentity(u"alice");
  EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
  EXPECT_EQ(plat::ThreadIdentity(), u"alice");
  EXPECT_EQ(Value(u"BatchInstallDone"), u"0");
  EXPECT_EQ(Value(u"DrvInstVersion"), u"");
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventRegisterConnection, kUiEventListsRepaired}));

  // A printer that no longer exists: still TRUE.
  std::u16string gone = u"\\\\SRV\\Gone";
  EXPECT_TRUE(DrvPrinterEvent(gone.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
  EXPECT_TRUE(DrvPrinterEvent(gone.data(), PRINTER_EVENT_DELETE, 0, 0));
  EXPECT_FALSE(DrvPrinterEvent(gone.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
}

TEST_F(InstallCheckTest, AConnectionAddedForAUserSetsUpTheMachineAsTheSpoolerAndTheCopyAsTheUser) {
  TerminalServer();
  Connect();
  machine_.WriteFile(u"C:\\Users\\user\\NTUSER.DAT", "");
  plat::SetThreadIdentity(u"user");
  std::u16string name = kConnection;
  ASSERT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
  EXPECT_EQ(plat::ThreadIdentity(), u"user");
  // The machine's stamps, and the user's own copy in the user's profile.
  EXPECT_NE(Value(u"DrvInstTime"), u"<absent>");
  WCHAR userIni[kMaxPathChars] = {};
  ASSERT_NE(EnvGetSettingsIniPath(userIni, 1, connection_), 0);
  EXPECT_EQ(std::u16string(userIni).rfind(u"C:\\Users\\user\\_kvdl\\", 0), 0u);
  EXPECT_NE(IniText(userIni, kConnection, u"DrvInstTime"), u"<absent>");
  plat::SetThreadIdentity(u"SYSTEM");
  WCHAR systemIni[kMaxPathChars] = {};
  EnvGetSettingsIniPath(systemIni, 1, connection_);
  EXPECT_FALSE(EnvFileExists(systemIni));
  plat::SetThreadIdentity(u"user");
}

// ---- A renamed local printer ----

class RenamedPrinterTest : public InstallCheckTest {
 protected:
  void SetUp() override {
    InstallCheckTest::SetUp();
    InstallLock lock;
    ASSERT_EQ(InstInstallPrinter(printer_, nullptr, InstKindFirst), 1);
  }
  void TearDown() override {
    if (ctx_ != nullptr) CtxClose(ctx_);
    InstallCheckTest::TearDown();
  }
  void Rename(const std::u16string& to) {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string name = to;
    info->pPrinterName = name.data();
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  }
  int Renamed() {
    BYTE* info = PrnGetPrinterInfo(printer_, 2);
    const int renamed = InstIsRenamedPrinter(printer_, reinterpret_cast<PRINTER_INFO_2W*>(info));
    MemFree(info);
    return renamed;
  }
  SettingsContext* Context() {
    ctx_ = CtxOpen(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi));
    return ctx_;
  }
  std::u16string FlagFile() {
    WCHAR file[kMaxPathChars] = {};
    BidiGetFlagFilePath(file, kMaxPathChars, ctx_);
    return file;
  }
  std::u16string PrinterText(const char16_t* value) {
    WCHAR buf[300] = {};
    PrnGetData(printer_, buf, sizeof buf - 2, value);
    return buf;
  }
  SettingsContext* ctx_ = nullptr;
};

TEST_F(RenamedPrinterTest, ALocalPrinterRenamedKeepsItsFlagsAndTakesItsNewName) {
  ASSERT_NE(Context(), nullptr);
  Put(FlagFile(), kName, u"BidiFlag", u"1");
  CtxClose(ctx_);
  ctx_ = nullptr;
  Rename(u"Front");
  ASSERT_EQ(Renamed(), 1);
  ASSERT_NE(Context(), nullptr);
  ASSERT_EQ(InstHandleRenamedPrinter(ctx_), 1);
  EXPECT_EQ(IniText(FlagFile(), u"Front", u"BidiFlag"), u"1");
  EXPECT_EQ(PrinterText(u"KVDLPrinterName"), u"Front");
  WCHAR machine[kMaxPathChars] = {};
  EnvGetSettingsIniPath(machine, 0, printer_);
  EXPECT_NE(IniText(machine, u"Front", u"DrvDefJobMergePath"), u"<absent>");
  // Handled once: the stored name is the new one.
  EXPECT_EQ(Renamed(), 0);
  EXPECT_EQ(InstHandleRenamedPrinter(ctx_), 0);
}

TEST_F(RenamedPrinterTest, APrinterWithAClientNameOrAnOversizedSectionIsNotCarriedOver) {
  ASSERT_NE(Context(), nullptr);
  // A flag section longer than the limit stays behind whole.
  Put(FlagFile(), kName, u"Long", std::u16string(kRenamedFlagSectionChars, u'x').c_str());
  CtxClose(ctx_);
  ctx_ = nullptr;
  Rename(u"Front");
  ASSERT_NE(Context(), nullptr);
  ASSERT_EQ(InstHandleRenamedPrinter(ctx_), 1);
  EXPECT_EQ(IniText(FlagFile(), u"Front", u"Long"), u"<absent>");
  CtxClose(ctx_);
  ctx_ = nullptr;

  Rename(u"Back");
  std::u16string client = u"PC7";
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ClientName"), REG_SZ,
                  reinterpret_cast<LPBYTE>(client.data()), static_cast<DWORD>((client.size() + 1) * 2));
  ASSERT_NE(Context(), nullptr);
  EXPECT_EQ(InstHandleRenamedPrinter(ctx_), 0);
  EXPECT_EQ(PrinterText(u"KVDLPrinterName"), u"Front");
}

}  // namespace
}  // namespace kvdltest
