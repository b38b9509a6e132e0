// Installation of the sample printer's stored settings by kind, the install
// stamps, and the driver mutex an installation holds.
#include "code64/ui64/install/install_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_version.h"
#include "code64/ui64/entry/convert_devmode_install.h"
#include "code64/ui64/entry/printer_event.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/package_ui_fixture.h"
#include "platform/modules/modules.h"
#include "platform/registry/registry.h"
#include "platform/sync/clock.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

// The hook events an installation sends, in order; a module answering the
// connection's registration event when told to.
std::vector<std::uint32_t> g_events;
// Copied into the payload of the registration event by RecordEvent. SetUp puts it back to 0, and
// the kind table sets it for each case.
int g_registerAnswer = 0;
// Stands in for the ucfSendEvent hook. It keeps just four codes, so a test can compare the whole
// list without listing unrelated events. The answer goes back through the payload, which the
// sender still owns when this returns.
void RecordEvent(SettingsContext*, std::uint32_t code, void* payload) {
  if (code == 48 || code == 49 || code == 59 || code == 60) g_events.push_back(code);
  if (code == kUiEventRegisterConnection && payload != nullptr) {
    static_cast<InstRegisterEvent*>(payload)->answer = g_registerAnswer;
  }
}

class InstallPrinterTest : public PackageUiTest {
 protected:
  // The base SetUp runs first because the hook and the model key below are laid over what it
  // prepares. Clearing the globals keeps one test's events out of the next test's comparison.
  void SetUp() override {
    PackageUiTest::SetUp();
    g_events.clear();
    g_registerAnswer = 0;
    CtxSeams().ucfSendEvent = RecordEvent;
    // The sample driver's model key, as a package names it for its driver.
    Put(DriverIni(), u"Models", u"KVDL Sample", u"KX-5500");
  }
  std::u16string HelpFile() override { return u"KX55HELP.CHM"; }
  // Path of the settings ini chosen by mode 0, the machine's; the stamp tests pass 1 to get the
  // user's. The buffer starts zeroed, so a lookup that writes nothing yields an empty string.
  std::u16string MachineIni() {
    WCHAR ini[kMaxPathChars] = {};
    EnvGetSettingsIniPath(ini, 0, printer_);
    return ini;
  }
  // Reads from the printer's own section. A missing key comes back as "<absent>", which lets a
  // test tell it from a key stored with an empty value.
  std::u16string Setting(const std::u16string& key) { return IniText(MachineIni(), kName, key); }
  // The section read here is the model key that SetUp stored in the driver ini, so the two strings
  // must stay the same.
  static std::u16string StatusModel() { return IniText(u"C:\\Windows\\System32\\qxodb.ini", u"KX-5500", u"LoadDll"); }
  // Tests just for the key's existence; the values below it are not looked at.
  static bool HasLogDefaults() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\PrintLog", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  // The lock is held for the whole call and released when this returns, so each installation in a
  // test takes the driver mutex afresh. The buffer is filled for InstKindDefault; a first
  // installation leaves it untouched.
  int Install(int kind, DEVMODEW* out = nullptr) {
    InstallLock lock;
    return InstInstallPrinter(printer_, out, kind);
  }
  static std::u16string BatchIni() { return u"C:\\Windows\\System32\\KVDL.ini"; }
};

TEST_F(InstallPrinterTest, AFirstInstallationWritesTheStoredSettings) {
  ASSERT_EQ(Install(InstKindFirst), 1);
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"7.62");
  // No batch ini has been written in this test, so the installation must not count as a package
  // installation.
  EXPECT_EQ(Setting(u"PackInstallDone"), u"<absent>");
  EXPECT_NE(Setting(u"DrvDefJobMergePath"), u"<absent>");
  EXPECT_EQ(IniText(MachineIni(), u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(IniText(MachineIni(), u"us", u"StampCount"), u"3");
  EXPECT_NE(StatusModel(), u"<absent>");
  // These are values in the printer's data, read with Has, unlike the ini keys checked above.
  for (const char16_t* value : {u"KVDLPrinterName", u"DriverName", u"HelpFileName", u"LogFileName",
                                u"SPLUserModePrinterDriver", u"DeviceFontNum", u"OptionFontNum"}) {
    EXPECT_TRUE(Has(value)) << std::string(value, value + std::char_traits<char16_t>::length(value));
  }
  // The flags must exist and hold zeros. The separate check of found matters because all_of is
  // true for an empty vector, so a missing value would otherwise pass.
  for (const char16_t* flag : {u"BidiFlag", u"BidiExFlag", u"BidiFunc"}) {
    bool found = false;
    std::vector<BYTE> b = Data(flag, &found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](BYTE v) { return v == 0; }));
  }
  EXPECT_TRUE(HasLogDefaults());
  // Comparing the whole vector also proves that the event was sent once and that none of the other
  // recorded codes came with it.
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventListsRepaired}));
}

// What a connection's kinds leave out, against a first installation.
struct KindCase {
  const char* name;
  int kind;
  // What the hook answers to the registration event. The two connection rows differ in this alone:
  // with 1 the status model is written, with 0 it is not.
  int registerAnswer;
  bool printerValues;  // DrvInstVersion, HelpFileName, KVDLPrinterName, DriverName
  // Whether the printer value LogFileName is written. It is kept apart from logDefaults, which is
  // about a registry key: a connection gets the key but not the value.
  bool logFile;
  bool logDefaults;
  bool statusModel;
  // The exact list expected, in order. The connection kinds and the user upgrade send 49 before
  // 48, while a first installation sends 48 alone.
  std::vector<std::uint32_t> events;
};

// All rows run on the same printer, so each pass first removes what an earlier installation could
// have left. Without that, the full set written by the first row would make the later rows fail
// where they expect something absent.
TEST_F(InstallPrinterTest, EachKindWritesItsOwnPart) {
  const KindCase cases[] = {
      {"first", InstKindFirst, 0, true, true, true, true, {48}},
      {"connection", InstKindConnection, 0, false, false, true, false, {49, 48}},
      {"connection registered", InstKindConnection, 1, false, false, true, true, {49, 48}},
      {"connection check", InstKindConnectionCheck, 0, false, false, true, false, {49, 48}},
      {"user upgrade", InstKindUserUpgrade, 0, false, false, false, false, {49, 48}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char16_t* v : {u"HelpFileName", u"KVDLPrinterName", u"DriverName", u"LogFileName", u"LockDefaultData"})
      Delete(v);
    // A null key name deletes the printer's whole section, DrvInstVersion included.
    WritePrivateProfileStringW(kName, nullptr, nullptr, MachineIni().c_str());
    DeleteFileW(u"C:\\Windows\\System32\\qxodb.ini");
    // The result is ignored because the key may not exist yet, as after the user upgrade row,
    // which never creates it.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\PrintLog");
    g_events.clear();
    g_registerAnswer = c.registerAnswer;
    ASSERT_EQ(Install(c.kind), 1);
    EXPECT_EQ(Setting(u"DrvInstVersion") != u"<absent>", c.printerValues);
    EXPECT_EQ(Has(u"HelpFileName"), c.printerValues);
    EXPECT_EQ(Has(u"KVDLPrinterName"), c.printerValues);
    EXPECT_EQ(Has(u"DriverName"), c.printerValues);
    EXPECT_EQ(Has(u"LogFileName"), c.logFile);
    EXPECT_EQ(HasLogDefaults(), c.logDefaults);
    EXPECT_EQ(StatusModel() != u"<absent>", c.statusModel);
    // No kind in the table writes this value. It is deleted with the others above, so finding it
    // here would mean the installation had created it.
    EXPECT_FALSE(Has(u"LockDefaultData"));
    EXPECT_EQ(g_events, c.events);
  }
}

TEST_F(InstallPrinterTest, TheDefaultKindCopiesTheDriversDevmodeOut) {
  // The 16 extra bytes are a guard zone. The fill value 0xEE makes a write past kDmTotalSize
  // visible below.
  std::vector<BYTE> out(kDmTotalSize + 16, 0xEE);
  ASSERT_EQ(Install(InstKindDefault, reinterpret_cast<DEVMODEW*>(out.data())), 1);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(DmIsCurrentVersion(dm), 1);
  // The public part and the driver's private part together must make up exactly the size that
  // callers allocate.
  EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, kDmTotalSize);
  // Nothing past the driver's whole DEVMODE is written.
  EXPECT_TRUE(std::all_of(out.begin() + kDmTotalSize, out.end(), [](BYTE b) { return b == 0xEE; }));
  // A first installation hands out nothing.
  std::vector<BYTE> untouched(kDmTotalSize, 0xEE);
  ASSERT_EQ(Install(InstKindFirst, reinterpret_cast<DEVMODEW*>(untouched.data())), 1);
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](BYTE b) { return b == 0xEE; }));
}

// kdmSrcPaperLengthDot and kdmSrcPaperWidthDot, the page in device dots.
constexpr std::size_t kSrcPaperDotsAt = 376;

// The locale's default paper goes out with the sizes of that paper: the
// public sizes and the page geometry follow dmPaperSize.
TEST_F(InstallPrinterTest, TheDefaultDevmodeHasTheLocalesPaperWithItsSizes) {
  struct Case {
    LCID locale;
    // In the units of DEVMODE, tenths of a millimetre. Letter is 2794 long, which is 11 inches,
    // and at 600 dpi that gives the 6600 dots expected below.
    short paper, length, width;
    std::uint32_t lengthDots, widthDots;  // the page at 600 dpi
  };
  // US English expects Letter (paper 1) and British English expects A4 (paper 9). Using both shows
  // that the sizes change together with the paper number.
  for (const Case& c : {Case{0x0409, 1, 2794, 2159, 6600, 5100},
                        Case{0x0809, 9, 2970, 2100, 7016, 4960}}) {
    SCOPED_TRACE(c.locale);
    // The present facts are copied and just the locale is changed, so the rest of the test machine
    // stays as it was. This has to happen before Install, which picks the paper.
    plat::MachineFacts facts = plat::Facts();
    facts.userLcid = c.locale;
    ASSERT_TRUE(plat::SetFacts(facts));
    std::vector<BYTE> out(kDmTotalSize, 0);
    ASSERT_EQ(Install(InstKindDefault, reinterpret_cast<DEVMODEW*>(out.data())), 1);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmPaperSize, c.paper);
    EXPECT_EQ(dm->dmPaperLength, c.length);
    EXPECT_EQ(dm->dmPaperWidth, c.width);
    std::uint32_t source[2] = {};
    // The two dot counts lie side by side in the private part, length first. They are copied out
    // with memcpy because the buffer is plain bytes with no declared structure at that offset.
    std::memcpy(source, out.data() + kSrcPaperDotsAt, sizeof source);
    EXPECT_EQ(source[0], c.lengthDots);
    EXPECT_EQ(source[1], c.widthDots);
  }
}

// The driver ini names QU9SR601.qsb without a folder, and the file lies in the driver directory.
// Applying it marks the batch as done but not as a package installation, since there is no batch
// ini section for the printer.
TEST_F(InstallPrinterTest, WithoutTheBatchFileTheDriversDefaultSettingsFileApplies) {
  for (const char* name : {"QU9SR600.qsd", "QU9SR601.qsb", "QU9SR610.qsq"}) {
    machine_.WriteFile(DriverFile(std::u16string(name, name + std::strlen(name))),
                       SourceText(std::string("tests/code64/ui64/install/batch/scenario/") + name));
  }
  Put(DriverIni(), u"us", u"DefaultQst", u"QU9SR601.qsb");
  ASSERT_EQ(Install(InstKindFirst), 1);
  EXPECT_EQ(Setting(u"PackInstallDone"), u"<absent>");
  // The mark is kept twice, as text in the settings ini and as a number in the printer's data. The
  // conversion and initialisation tests below set the number alone to make a batch count as done.
  EXPECT_EQ(Setting(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Number(u"BatchInstallDone"), 1u);
}

// The section in the batch ini carries the printer's name. Its presence is what leads to
// PackInstallDone, and the done mark is also written back into that same section.
TEST_F(InstallPrinterTest, ABatchFileSectionMarksThePackageInstallation) {
  machine_.WriteFile(u"C:\\Windows\\System32\\KX55BAT.QSD", SourceText("tests/code64/ui64/install/batch/KX55BAT.QSD"));
  machine_.WriteFile(BatchIni(), "[Sample]\r\nDefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
  // Taken before the installation so that the count afterwards shows whether font buffers were
  // left behind.
  const std::size_t fontBuffers = FontBufCount();
  ASSERT_EQ(Install(InstKindBatch), 1);
  // The batch context loads the font lists when it is made; nobody takes them
  // over, so the installation frees them with the context.
  EXPECT_EQ(FontBufCount(), fontBuffers);
  EXPECT_EQ(Setting(u"PackInstallDone"), u"1");
  EXPECT_EQ(IniText(BatchIni(), kName, u"BatchInstallDone"), u"1");
}

TEST_F(InstallPrinterTest, AnotherProcessWaitsForTheInstallation) {
  DWORD seen = 0;
  // This replaces RecordEvent for the test. The hook is a plain function pointer, so the lambda
  // cannot capture anything and hands its result out through g_events.
  CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
    (void)payload;
    // This event arrives while the installation is still running, which is the moment at which the
    // mutex must be held.
    if (code != kUiEventListsRepaired) return;
    DWORD result = WAIT_FAILED;
    // A second thread plays the other process. A Windows mutex belongs to a thread and can be
    // taken again by its owner, so a wait on the installing thread would succeed and prove
    // nothing.
    std::thread other([&result] {
      HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, kDriverMutexName);
      // A timeout of 0 returns at once. An endless wait would deadlock, because the installing
      // thread is blocked in join and cannot release the mutex.
      result = m != nullptr ? WaitForSingleObject(m, 0) : WAIT_FAILED;
      // If the mutex was free after all, it has to be released here, or the thread would end as
      // its owner and leave it abandoned.
      if (result == WAIT_OBJECT_0) ReleaseMutex(m);
      if (m != nullptr) CloseHandle(m);
    });
    other.join();
    g_events.push_back(result);
  };
  ASSERT_EQ(Install(InstKindFirst), 1);
  // If the event never came, WAIT_FAILED stands in, so the test fails on the comparison below
  // instead of reading from an empty vector.
  seen = g_events.empty() ? WAIT_FAILED : g_events.back();
  EXPECT_EQ(seen, static_cast<DWORD>(WAIT_TIMEOUT));
}

// ---- Install stamps ----

class InstallStampsTest : public InstallPrinterTest {
 protected:
  void SetUp() override {
    InstallPrinterTest::SetUp();
    WCHAR dir[kPathChars];
    driverDir_ = PrnGetDriverDir(printer_, dir);
    // Drops the closing backslash, as TurnOnTerminalServer is given the directory without one.
    driverDir_.pop_back();
  }
  // Runs for each test, including those that never turned terminal server mode on. The module goes
  // before the cached answers are reset, so that the next question is answered without it.
  void TearDown() override {
    plat::UnregisterModule(kTerminalServerDll);
    EnvResetCachedAnswers();
    plat::UseRealClock();
    InstallPrinterTest::TearDown();
  }
  void TerminalServer() { TurnOnTerminalServer(driverDir_); }
  std::u16string driverDir_;
};

// Having nothing to stamp is not a failure: the call still returns 1.
TEST_F(InstallStampsTest, OutsideTerminalServerModeNothingIsStamped) {
  EXPECT_EQ(InstWriteStamps(printer_, InstStampInstalled, InstStampMachineFirst), 1);
  EXPECT_EQ(Setting(u"DrvInstTime"), u"<absent>");
}

TEST_F(InstallStampsTest, AFirstInstallationStampsTheMachinesIni) {
  TerminalServer();
  // The test machine's local time is its system time.
  ASSERT_TRUE(plat::SetTestClock(SYSTEMTIME{2026, 12, 0, 13, 16, 30, 0, 0}));
  ASSERT_EQ(InstWriteStamps(printer_, InstStampBatch, InstStampMachineFirst), 1);
  // The stamp is year, month, day, hour, minute and second without separators, so 13 December 2026
  // at 16:30:00 becomes 20261213163000.
  EXPECT_EQ(Setting(u"DrvInstTime"), u"20261213163000");
  EXPECT_EQ(Setting(u"DrvFirstInstTime"), u"20261213163000");
  EXPECT_EQ(Setting(u"DrvInstType"), u"3");
  // No installation runs in this test, so the version comes from the stamping call itself.
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"7.62");
  // Mode 0 leaves the first-install stamp alone.
  plat::AdvanceTestClock(60 * 1000);
  ASSERT_EQ(InstWriteStamps(printer_, InstStampRecreated, InstStampMachine), 1);
  // One minute on the test clock moves 16:30:00 to 16:31:00 in the last stamp, while the
  // first-install stamp keeps the earlier time.
  EXPECT_EQ(Setting(u"DrvInstTime"), u"20261213163100");
  EXPECT_EQ(Setting(u"DrvFirstInstTime"), u"20261213163000");
}

TEST_F(InstallStampsTest, TheUsersCopyIsComparedWithTheMachines) {
  TerminalServer();
  WCHAR user[kMaxPathChars] = {};
  ASSERT_NE(EnvGetSettingsIniPath(user, 1, printer_), 0);
  int result = -1;
  // Neither ini holds a stamp yet. The call itself succeeds, and the state comes back through
  // result, which starts at -1 so that an unwritten answer would show.
  ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
  EXPECT_EQ(result, InstStampsUserMissing);
  struct Case {
    const char16_t* userTime;
    const char16_t* machineTime;
    // Stored in the printer's data as AdminChange. The second and third rows have the same times,
    // and this value alone turns reinstalled into changed by the administrator.
    std::uint32_t adminChange;
    int expected;
  };
  // The loop stores 10 December as the first installation. A user stamp of 13 December against a
  // machine stamp of 14 December is therefore a reinstallation, while one of 1 December lies
  // before the first installation and counts as missing.
  const Case cases[] = {
      {u"20261213163000", u"20261213163000", 0, InstStampsCurrent},
      {u"20261213163000", u"20261214090000", 0, InstStampsReinstalled},
      {u"20261213163000", u"20261214090000", 1, InstStampsAdminChanged},
      {u"20261201000000", u"20261214090000", 0, InstStampsUserMissing},  // before the first installation
      {u"", u"20261214090000", 0, InstStampsUserMissing},
  };
  std::u16string userDir(user);
  // Writing a profile string creates the file but not its folder, so the user's folder has to be
  // there first.
  EnvCreateDirectory(userDir.substr(0, userDir.rfind(u'\\')).c_str());
  for (const Case& c : cases) {
    WritePrivateProfileStringW(kName, u"DrvFirstInstTime", u"20261210000000", MachineIni().c_str());
    WritePrivateProfileStringW(kName, u"DrvInstTime", c.machineTime, MachineIni().c_str());
    // An empty string stores the key with an empty value; only a null pointer would delete it. The
    // last row thus tests an empty stamp, not an absent one.
    WritePrivateProfileStringW(kName, u"DrvInstTime", c.userTime, user);
    SetData(u"AdminChange", &c.adminChange, sizeof c.adminChange);
    ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
    EXPECT_EQ(result, c.expected) << std::string(c.userTime, c.userTime + 14);
  }
}

// Within an entry call the comparison takes the printer's name from the
// record the call lends (the record it fetched on entry) instead of fetching
// it again; outside the call, and for another handle, it fetches the record.
TEST_F(InstallStampsTest, TheStampsOfACallAreReadUnderTheLentRecordsName) {
  TerminalServer();
  WCHAR user[kMaxPathChars] = {};
  ASSERT_NE(EnvGetSettingsIniPath(user, 1, printer_), 0);
  std::u16string userDir(user);
  EnvCreateDirectory(userDir.substr(0, userDir.rfind(u'\\')).c_str());
  WritePrivateProfileStringW(kName, u"DrvFirstInstTime", u"20261210000000", MachineIni().c_str());
  WritePrivateProfileStringW(kName, u"DrvInstTime", u"20261213163000", MachineIni().c_str());
  WritePrivateProfileStringW(kName, u"DrvInstTime", u"20261213163000", user);
  int result = -1;
  ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
  EXPECT_EQ(result, InstStampsCurrent);
  std::u16string elsewhere = u"Elsewhere";
  PRINTER_INFO_2W lent{};
  // The record just points at the text of elsewhere, so that string must outlive the scope in
  // which the record is lent.
  lent.pPrinterName = elsewhere.data();
  {
    PrnCallRecordScope call(printer_, &lent);
    ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
    EXPECT_EQ(result, InstStampsUserMissing) << "the lent record names a section without stamps";
    // The stamps now go under the lent name. The user's time lies after the first installation,
    // and the answer turns from missing to current though the printer's own section has not
    // changed.
    WritePrivateProfileStringW(u"Elsewhere", u"DrvInstTime", u"20261213163000", user);
    WritePrivateProfileStringW(u"Elsewhere", u"DrvFirstInstTime", u"20261210000000", MachineIni().c_str());
    ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
    EXPECT_EQ(result, InstStampsCurrent);
    // Empties the stamp under the printer's real name, so the two names now give different
    // answers. The comparison after the scope can then report missing only if it has stopped using
    // the lent name.
    WritePrivateProfileStringW(kName, u"DrvInstTime", u"", user);
  }
  ASSERT_EQ(InstCompareStamps(printer_, &result, nullptr), 1);
  EXPECT_EQ(result, InstStampsUserMissing) << "after the call the printer's own name is fetched again";
}

// ---- DrvConvertDevMode, DrvPrinterEvent and DrvUpgradePrinter ----

class InstallRoadsTest : public InstallStampsTest {
 protected:
  // The driver's DEVMODE of a full context of the printer.
  std::vector<BYTE> DriverDevmode() {
    // The bytes are copied out of the context's block, so the result stays valid after the context
    // is gone.
    Context ctx(printer_);
    return std::vector<BYTE>(ctx->block, ctx->block + kDmTotalSize);
  }
  static void SetPrivVersion(std::vector<BYTE>& dm, std::uint32_t version) {
    std::memcpy(dm.data() + kDmPrivVersion, &version, sizeof version);
  }
  // Passes the size of out as the room available. The name is copied because the entry point takes
  // a writable string. An empty in is used just with CDM_DRIVER_DEFAULT.
  BOOL Convert(std::vector<BYTE>& in, std::vector<BYTE>& out, DWORD mode = CDM_CONVERT) {
    std::u16string name = kName;
    LONG size = static_cast<LONG>(out.size());
    return DrvConvertDevMode(name.data(), reinterpret_cast<DEVMODEW*>(in.data()),
                             reinterpret_cast<DEVMODEW*>(out.data()), &size, mode);
  }
  // A settings ini that exists.
  void TouchMachineIni() { WritePrivateProfileStringW(u"Touch", u"Here", u"1", MachineIni().c_str()); }
};

TEST_F(InstallRoadsTest, TheDriverDefaultAsksForItsSizeFirst) {
  std::u16string nobody = u"Nobody";
  LONG size = 0;
  SetLastError(ERROR_SUCCESS);
  // With no buffer and a size of 0 the call fails but reports the size it needs, the usual
  // two-step Windows pattern. The size is given for a printer name that does not exist.
  EXPECT_FALSE(DrvConvertDevMode(nobody.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, static_cast<LONG>(kDmTotalSize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(ERROR_SUCCESS);
  // 8 is none of the CDM modes. The call fails without touching the last error, which was reset
  // just before so that the earlier code cannot be mistaken for this one.
  EXPECT_FALSE(DrvConvertDevMode(nobody.data(), nullptr, nullptr, &size, 8));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(InstallRoadsTest, TheFirstDriverDefaultInstallsAndStampsTheFirstInstallation) {
  TerminalServer();
  std::vector<BYTE> none, out(kDmTotalSize, 0);
  ASSERT_TRUE(Convert(none, out, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(out.data())), 1);
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"7.62");
  EXPECT_NE(Setting(u"DrvFirstInstTime"), u"<absent>");
  EXPECT_EQ(Setting(u"DrvInstType"), u"1");
}

// With a stored DEVMODE and the done mark both present, the caller gets a current DEVMODE and no
// installation runs, which shows in DrvInstVersion staying absent.
TEST_F(InstallRoadsTest, ADoneBatchInstallationWithAStoredDevmodeTakesTheQuickRoad) {
  std::vector<BYTE> stored = DriverDevmode();
  PRINTER_INFO_2W* info = nullptr;
  {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    // Points into buf, so it can be used just inside this block.
    info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    info->pDevMode = reinterpret_cast<DEVMODEW*>(stored.data());
    // A null descriptor tells SetPrinter to leave the printer's security as it is.
    info->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  }
  const std::uint32_t done = 1;
  SetData(u"BatchInstallDone", &done, sizeof done);
  std::vector<BYTE> none, out(kDmTotalSize, 0);
  ASSERT_TRUE(Convert(none, out, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(out.data())), 1);
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"<absent>");
}

TEST_F(InstallRoadsTest, WithoutTheSettingsIniAConversionOnlyCopies) {
  std::vector<BYTE> in = DriverDevmode();
  // Deleted after DriverDevmode has made its context, so the conversion is certain to find no ini
  // whatever that context did.
  DeleteFileW(MachineIni().c_str());
  // The output's header, the caller's layout, is the driver's.
  std::vector<BYTE> out(kDmTotalSize, 0);
  // Fills the fields before dmFields, the name, versions and sizes. The rest of out is still zero,
  // so equality with in shows that the conversion copied it.
  std::memcpy(out.data(), in.data(), offsetof(DEVMODEW, dmFields));
  ASSERT_TRUE(Convert(in, out));
  EXPECT_EQ(out, in);
  EXPECT_FALSE(EnvFileExists(MachineIni().c_str()));
}

TEST_F(InstallRoadsTest, AnOlderMinorVersionIsUpgradedInPlace) {
  TerminalServer();
  std::vector<BYTE> in = DriverDevmode();
  // 321 is one below the 322 expected after the conversion.
  SetPrivVersion(in, 321);
  // The ini must exist, since without it the conversion would just copy, as the test above shows.
  TouchMachineIni();
  // Removed so that its presence afterwards proves that the upgrade wrote it again.
  Delete(u"KVDLPrinterName");
  std::vector<BYTE> out = in;
  ASSERT_TRUE(Convert(in, out));
  EXPECT_EQ(DmGetPrivVersion(reinterpret_cast<const DEVMODEW*>(out.data())), 322u);
  EXPECT_EQ(Setting(u"DrvInstType"), u"2");
  EXPECT_EQ(Setting(u"DrvFirstInstTime"), u"<absent>");
  EXPECT_TRUE(Has(u"KVDLPrinterName"));
  // Not an installation.
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
}

TEST_F(InstallRoadsTest, AnotherDriversDevmodeInstallsThePrinter) {
  TerminalServer();
  std::vector<BYTE> in = DriverDevmode();
  std::vector<BYTE> driver = in;
  const std::uint32_t otherSignature = 0x12345678;
  // With a different private signature the DEVMODE no longer counts as this driver's. The printer
  // is then installed with type 1 and the repair event, where an older version gave type 2 and no
  // event.
  std::memcpy(in.data() + kDmPrivSignature, &otherSignature, sizeof otherSignature);
  TouchMachineIni();
  std::vector<BYTE> out = in;
  ASSERT_TRUE(Convert(in, out));
  EXPECT_EQ(DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(out.data())), 1);
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"7.62");
  EXPECT_EQ(Setting(u"DrvInstType"), u"1");
  EXPECT_EQ(g_events, (std::vector<std::uint32_t>{kUiEventListsRepaired}));
}

TEST_F(InstallRoadsTest, BatchKeysWaitForTheConversion) {
  TerminalServer();
  machine_.WriteFile(u"C:\\Windows\\System32\\KX55BAT.QSD", SourceText("tests/code64/ui64/install/batch/KX55BAT.QSD"));
  machine_.WriteFile(BatchIni(), "[Sample]\r\nDefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
  // Succeeds without installing, because the batch ini has a section for this printer. The
  // conversion further down does the work and stamps it as type 3, a batch installation.
  EXPECT_TRUE(UiInitializePrinter(kName));
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"<absent>");
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
  std::vector<BYTE> in = DriverDevmode();
  TouchMachineIni();
  std::vector<BYTE> out = in;
  ASSERT_TRUE(Convert(in, out));
  EXPECT_EQ(Setting(u"PackInstallDone"), u"1");
  EXPECT_EQ(Setting(u"DrvInstType"), u"3");
}

TEST_F(InstallRoadsTest, InitialisationInstallsOnceUntilTheBatchIsDone) {
  EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(kName), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"7.62");
  // Removes the traces of the first initialisation, so that DrvInstVersion could reappear only
  // through a second installation.
  WritePrivateProfileStringW(kName, nullptr, nullptr, MachineIni().c_str());
  const std::uint32_t done = 1;
  SetData(u"BatchInstallDone", &done, sizeof done);
  g_events.clear();
  EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(kName), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(Setting(u"DrvInstVersion"), u"<absent>");
  EXPECT_EQ(g_events, std::vector<std::uint32_t>{});
  // Deleting a connection succeeds even for a name with no printer behind it, whereas initialising
  // the same name fails.
  EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(u"Nobody"), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
  EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(u"Nobody"), PRINTER_EVENT_INITIALIZE, 0, 0));
}

TEST_F(InstallRoadsTest, UpgradePrinterWritesTheDriversFileNames) {
  std::u16string name = kName;
  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  SetLastError(ERROR_SUCCESS);
  // Level 2 is refused with an error code although the record is valid; level 1 is the one
  // accepted below.
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
  Delete(u"SPLUserModePrinterDriver");
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_TRUE(Has(u"SPLUserModePrinterDriver"));
}

}  // namespace
}  // namespace kvdltest
