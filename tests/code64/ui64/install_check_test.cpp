// The installation check of a connection: its first use, and a client
// folder shared with the print server brought to the driver's settings
// version.
#include "code64/ui64/entry/install_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/install_printer.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/package_ui_fixture.h"
#include "platform/modules/modules.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

// The hook events an installation sends: 49 is sent only by an
// installation of a connection's kind.
std::vector<std::uint32_t> g_events;
// Keeps two event codes and drops the rest, in the order sent, so that tests can compare whole
// sequences.
void RecordEvent(SettingsContext*, std::uint32_t code, void*) {
  if (code == kUiEventListsRepaired || code == kUiEventRegisterConnection) g_events.push_back(code);
}

// Shares the sample printer and lets a test open it again as the connection \\SRV\Sample. Value
// and SetValue work on the ini section named after the connection, in whichever ini the connection
// resolves to at that moment. A test changes that ini by setting the client directory on the
// shared printer.
class InstallCheckTest : public PackageUiTest {
 protected:
  static constexpr const char16_t* kConnection = u"\\\\SRV\\Sample";

  void SetUp() override {
    PackageUiTest::SetUp();
    // The list is global and would otherwise carry events over from an earlier test.
    g_events.clear();
    CtxSeams().ucfSendEvent = RecordEvent;
    Put(DriverIni(), u"Models", u"KVDL Sample", u"KX-5500");
    Share();
  }
  void TearDown() override {
    // Not every test connects, so the handle may still be null.
    if (connection_ != nullptr) ClosePrinter(connection_);
    plat::UnregisterModule(kTerminalServerDll);
    // Runs after the module is gone; a cached answer would otherwise keep terminal server mode
    // alive.
    EnvResetCachedAnswers();
    PackageUiTest::TearDown();
  }
  std::u16string HelpFile() override { return u"KX55HELP.CHM"; }

  void Share() {
    DWORD need = 0;
    // The first call only asks for the size; the record and its strings then share one buffer.
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    // The record stores a pointer to this string, so it has to live until SetPrinterW returns.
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
    plat::MachineFacts f = plat::Facts();
    f.osMajor = 10;
    f.server = true;
    f.terminalServer = true;
    ASSERT_TRUE(plat::SetFacts(f));
    plat::RegisterModule(kTerminalServerDll, {{kTerminalServerExport, reinterpret_cast<void*>(&TsAnswer)}}, nullptr,
                         nullptr, 0, driverDir);
    // Facts and module are in place by now, so the next question is answered from them and not
    // from an earlier result.
    EnvResetCachedAnswers();
  }
  static int TsAnswer() { return 1; }
  std::u16string ConnectionIni() {
    WCHAR ini[kMaxPathChars] = {};
    EnvGetSettingsIniPath(ini, 0, connection_);
    return ini;
  }
  std::u16string Value(const char16_t* key) { return IniText(ConnectionIni(), kConnection, key); }
  void SetValue(const char16_t* key, const char16_t* value) { Put(ConnectionIni(), kConnection, key, value); }
  // Set on the shared printer, not on the connection, whose ini path then follows from it. The
  // size is in bytes with the terminator: C:\Shared takes 20.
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
    // The marker says that the connection was installed before, leaving the stored driver version
    // as the one thing that differs between the cases.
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

TEST_F(InstallCheckTest, AConnectionNeverInstalledIsInstalledOrInTerminalServerModeOnlyMarked) {
  Connect();
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  // The order counts: the connection is registered before the lists are repaired.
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
  // The check still answers 1, but the marker stays missing because the first-use step would have
  // written it.
  EXPECT_EQ(Value(u"BatchInstallDone"), u"<absent>");

  TerminalServer();
  g_events.clear();
  ASSERT_EQ(InstEnsureInstalled(connection_, 1, nullptr), 1);
  // In this mode the marker and version are written as after an installation, but no event is
  // sent.
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
  EXPECT_EQ(Value(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Value(u"DrvInstVersion"), u"7.62");
}

TEST_F(InstallCheckTest, AClientFolderIsUpgradedByItsSettingsVersion) {
  const std::u16string folder = u"C:\\Shared";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + u"\\_kvdl").c_str(), nullptr);
  // Set before connecting, so the connection resolves its ini in the shared folder from the start.
  SetClientDir(folder);
  Connect();
  // A search limited to position 0 is a test for the prefix: the ini must lie inside the client
  // folder, or the cases below would prove nothing.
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
  // Settings version 321 and an older driver text are just rewritten to the current values.
  // Version 222 or none at all leads to a new installation, seen by the registration event coming
  // first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(u"BatchInstallDone", u"1");
    SetValue(u"DrvInstVersion", c.version);
    // A null value deletes the key, which makes the "absent" case.
    WritePrivateProfileStringW(kConnection, u"QstVersion", c.qst, ConnectionIni().c_str());
    g_events.clear();
    // Bit 0 is clear, so an installation seen here comes from the folder's version and not from
    // the first-use step.
    ASSERT_EQ(InstEnsureInstalled(connection_, 0, nullptr), 1);
    EXPECT_EQ(!g_events.empty() && g_events.front() == kUiEventRegisterConnection, c.installs);
    EXPECT_EQ(Value(u"QstVersion"), u"322");
    EXPECT_EQ(Value(u"DrvInstVersion"), c.expectedVersion);
  }
}

TEST_F(InstallCheckTest, AClientFolderOutsideTheLocalDisksIsNotUpgraded) {
  // The last path starts on a local disk but climbs with "..", and it is turned down like the
  // relative path and the network share.
  for (const char16_t* dir : {u"..\\x", u"\\\\srv\\share", u"C:\\Shared\\..\\Windows"}) {
    SCOPED_TRACE(std::string(dir, dir + std::char_traits<char16_t>::length(dir)));
    SetClientDir(dir);
    // One connection serves all the cases; its ini path is worked out anew after each change of
    // the client value.
    if (connection_ == nullptr) Connect();
    WCHAR machine[kMaxPathChars] = {};
    ASSERT_NE(EnvGetSettingsIniPath(machine, 0, printer_), 0);
    // The machine settings directory applies, and no client upgrade runs.
    EXPECT_EQ(ConnectionIni(), std::u16string(machine));
    SetValue(u"BatchInstallDone", u"1");
    SetValue(u"DrvInstVersion", u"7.62");
    WritePrivateProfileStringW(kConnection, u"QstVersion", nullptr, ConnectionIni().c_str());
    ASSERT_EQ(InstEnsureInstalled(connection_, 0, nullptr), 1);
    // An upgrade would have written 322, so the key staying absent shows that none ran.
    EXPECT_EQ(Value(u"QstVersion"), u"<absent>");
  }
}

TEST_F(InstallCheckTest, ALocalPrinterOutsideTerminalServerModeNeedsNothing) {
  // Bit 0 is set, yet a local printer gets neither installation nor events, and the answer is
  // still success.
  ASSERT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
}

}  // namespace
}  // namespace kvdltest
