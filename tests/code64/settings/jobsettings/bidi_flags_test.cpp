// The bidirectional flags: printer data, the machine's flag file, its
// hand-off when a context opens, the migration of an old flag file, the
// import through a configuration-transfer record and the remote-status
// component tests. The settings-file transfer is a stand-in that records
// its calls and loads what a test gives it.
#include "code64/settings/context/bidi_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "sync_fixture.h"

namespace {

using kvdltest::AsUser;

// Item ids as the context's settings table knows them. The tests pass them to Set, Value and
// CtxSetItemValue. kPrinterMemory is the item whose printer data value is named RAM, so a test can
// follow it from the context into stored data.
enum : std::uint16_t {
  kCopies = 12,
  kPrinterMemory = 10012,
  kTrayField0 = 10111,
  kTray1Paper = 10175,
  kSystemVersion = 10271,
  kLockInfo = 10386,
};

// The settings-file transfer stand-in.
struct FakeTransfer {
  // Both fakes write path, printerName and flags, so after a load followed by a save these fields
  // describe the save. The two counters are what tell whether a load happened at all.
  std::u16string path;
  std::u16string printerName;
  std::uint32_t flags = 0;
  int loads = 0;
  int saves = 0;
  // The result that both fakes return: 1 stands for success and 0 for a failed transfer.
  int answer = 1;
  // Plays the part of the file's contents: it sets items in whatever context the load is given.
  // When empty, a load changes nothing.
  std::function<void(SettingsContext*)> fill;
};
FakeTransfer g_transfer;

int FakeLoad(HANDLE, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  ++g_transfer.loads;
  g_transfer.path = path;
  g_transfer.flags = flags;
  // The name is read at the moment of the call because the code under test may give the context
  // another printer's name for the load and put its own back before the save.
  g_transfer.printerName = CtxGetPrinterName(ctx);
  // This runs before the answer is returned, whatever the answer is. A test can therefore make a
  // load that changes items and then fails.
  if (g_transfer.fill) g_transfer.fill(ctx);
  return g_transfer.answer;
}
int FakeSave(HANDLE, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  ++g_transfer.saves;
  g_transfer.path = path;
  g_transfer.flags = flags;
  g_transfer.printerName = CtxGetPrinterName(ctx);
  return g_transfer.answer;
}

class BidiFlagsTest : public kvdltest::SyncTest {
 protected:
  // The order matters. The base set-up comes first because ctx() is used below, the seams are
  // saved before anything replaces them, and the fakes go in after JobInstallSeams so that they
  // are the ones in force. g_transfer is global and would otherwise carry counts and a fill
  // function over from the previous test.
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
    CtxSeams().loadSettings = FakeLoad;
    CtxSeams().saveSettings = FakeSave;
    g_transfer = FakeTransfer{};
    WCHAR path[260] = {};
    ASSERT_EQ(BidiGetFlagFilePath(path, 260, ctx()), 1);
    flagFile_ = path;
  }
  void TearDown() override {
    // CtxSeams() gives access to shared state that outlives the fixture, so the fakes have to be
    // taken out here or later tests would call them.
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  std::u16string Flag(const std::u16string& key, const std::u16string& section = u"Office") {
    WCHAR buf[64] = {};
    IniGetString(section.c_str(), key.c_str(), u"<none>", buf, 64, flagFile_.c_str());
    return buf;
  }
  // A failed ASSERT in this helper leaves the helper alone. The test is marked as failed but
  // carries on.
  void PutFlag(const std::u16string& key, const std::u16string& value, const std::u16string& section = u"Office") {
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), flagFile_.c_str()));
  }

  SettingsSeams saved_{};
  std::u16string flagFile_;
};

TEST_F(BidiFlagsTest, FlagFileTests) {
  // Presence and state are separate questions: 0 is present but off, and a non-zero value such as
  // 5 counts as on just as 1 does.
  struct Case {
    const char16_t* value;  // null: no BidiFlag
    int present, on;
  } cases[] = {{u"0", 1, 0}, {u"1", 1, 1}, {u"5", 1, 1}, {nullptr, 0, 0}};
  for (const Case& c : cases) {
    // Each case starts without the section. Otherwise the null case would still find the 5 written
    // by the case before it.
    BidiDeleteIniSection(ctx());
    if (c.value != nullptr) PutFlag(kBidiFlagValue, c.value);
    EXPECT_EQ(BidiIsIniFlagPresent(ctx()), c.present) << (c.value ? "set" : "absent");
    EXPECT_EQ(BidiIsIniFlagOn(ctx()), c.on);
  }
}

TEST_F(BidiFlagsTest, PrinterDataFlagsAndRewriteRight) {
  EXPECT_EQ(BidiCanRewriteStoredFlag(ctx()), 0) << "nothing to read yet";
  ASSERT_EQ(BidiSaveFlag(printer_, 1, ctx()), 1);
  // The function value is stored as a single byte, so 0x1C1 loses its high part and 0xC1 is what
  // the data holds.
  ASSERT_EQ(BidiSaveFunc(printer_, 0x1C1, ctx()), 1);
  std::vector<BYTE> func;
  ASSERT_TRUE(Data(kBidiFuncValue, &func));
  EXPECT_EQ(func, std::vector<BYTE>{0xC1});
  EXPECT_EQ(BidiIsStoredFlagOn(printer_, ctx()), 1);
  EXPECT_EQ(BidiCanRewriteStoredFlag(ctx()), 1);
}

TEST_F(BidiFlagsTest, SaveWritesTheSectionAndItsFlags) {
  // 0x41 is 65, and the flag file holds it as decimal text, hence the u"65" expected below.
  CtxSetBidiFunc(ctx(), 0x41);
  EXPECT_EQ(BidiSaveIniSection(ctx()), 1);
  EXPECT_EQ(g_transfer.saves, 1);
  EXPECT_EQ(g_transfer.flags, 0x100u);
  EXPECT_EQ(g_transfer.path, flagFile_);
  EXPECT_EQ(Flag(kBidiFlagValue), u"1");
  EXPECT_EQ(Flag(kBidiFuncValue), u"65");
  EXPECT_EQ(Flag(kBidiExFlagValue), u"1");
  g_transfer.answer = 0;
  EXPECT_EQ(BidiSaveIniSection(ctx()), 0) << "the save's result";
}

// A flag file anyone may write: an administrator lock item, a DEVMODE item,
// a paper value no tray offers and an over-wide BidiFunc are refused; the
// device query's items with offered values are taken.
TEST_F(BidiFlagsTest, FlagFileGivesOnlyQueryItemsWithOfferedValues) {
  // The starting values differ from those the load will try to set, so a refused write shows up as
  // an unchanged value.
  Set(kLockInfo, 0);
  Set(kCopies, 1);
  Set(kTray1Paper, 9);
  g_transfer.fill = [](SettingsContext* c) {
    CtxSetItemValue(c, kLockInfo, 0xFFFF);
    CtxSetItemValue(c, kCopies, 50);
    CtxSetItemValue(c, kTray1Paper, 9999);
    CtxSetItemValue(c, kPrinterMemory, 128);
    CtxSetItemValue(c, kTrayField0, 1);
    // The 26 letters are more than the item takes. The text is cut to its first 15 characters, not
    // refused.
    CtxSetItemText(c, CtxFindItem(c, kSystemVersion), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  };
  // 300 does not fit in a byte. The check below expects 300 & 0xFF, which is 44.
  PutFlag(kBidiFuncValue, u"300");
  ASSERT_EQ(BidiLoadIniSection(ctx()), 1);
  EXPECT_EQ(g_transfer.flags, 0x100u);
  EXPECT_EQ(Value(kLockInfo), 0u);
  EXPECT_EQ(Value(kCopies), 1u);
  EXPECT_EQ(Value(kTray1Paper), 9u);
  EXPECT_EQ(Value(kPrinterMemory), 128u);
  EXPECT_EQ(Value(kTrayField0), 1u);
  EXPECT_EQ(Text(kSystemVersion), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(CtxGetBidiFunc(ctx()), 300 & 0xFF);
  // A failed load takes nothing.
  g_transfer.answer = 0;
  // The fake still writes 256 before it reports failure, so the 128 expected below holds only if
  // the loader keeps a failed transfer's changes out of the context.
  g_transfer.fill = [](SettingsContext* c) { CtxSetItemValue(c, kPrinterMemory, 256); };
  EXPECT_EQ(BidiLoadIniSection(ctx()), 0);
  EXPECT_EQ(Value(kPrinterMemory), 128u);
}

TEST_F(BidiFlagsTest, OpeningHandsTheFlagFileOverToPrinterData) {
  g_transfer.fill = [](SettingsContext* c) { CtxSetItemValue(c, kPrinterMemory, 128); };
  // The section leaves the flag file only when its values have reached printer data. In the second
  // case the load does happen, but nothing can be stored, so the section must stay or the values
  // would be lost. In the last two cases the file is not loaded at all.
  struct Case {
    const char* what;
    bool user;
    BYTE serverClient;
    const char16_t* flag;
    int loads;
    bool keepsSection;
    bool memoryStored;
  } cases[] = {
      {"an administrator moves it", false, 0, u"1", 1, false, true},
      {"a user without rights keeps it", true, 0, u"1", 1, true, false},
      {"the flag off", false, 0, u"0", 0, true, false},
      {"server-client mode", false, 1, u"1", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_transfer.loads = 0;
    // The first case stores this value. Without the removal, the later cases would find it and
    // seem to have stored it themselves.
    DropData(u"RAM");
    std::uint32_t one = 1;
    PutData(kBidiFlagValue, &one, sizeof one);
    PutFlag(kBidiFlagValue, c.flag);
    CtxSetServerClientMode(ctx(), c.serverClient);
    HANDLE admin = ctx()->printer;
    // A second handle to the same printer takes the place of the context's own while the items are
    // opened, so that the rights of that handle decide the outcome.
    HANDLE user = c.user ? Open(kPrinter) : nullptr;
    if (user != nullptr) ctx()->printer = user;
    SyncOpenItems(ctx());
    // The original handle goes back before the other is closed, so the context never holds a
    // closed handle and the checks below run with the usual rights.
    ctx()->printer = admin;
    if (user != nullptr) ClosePrinter(user);
    EXPECT_EQ(g_transfer.loads, c.loads);
    EXPECT_EQ(BidiIsIniFlagPresent(ctx()), c.keepsSection ? 1 : 0);
    std::vector<BYTE> ram;
    EXPECT_EQ(Data(u"RAM", &ram), c.memoryStored);
    if (c.memoryStored) {
      // The item is stored as four bytes, lowest first, so 128 becomes 128, 0, 0, 0.
      EXPECT_EQ(ram, (std::vector<BYTE>{128, 0, 0, 0}));
    }
  }
}

TEST_F(BidiFlagsTest, MigrationOfAnOldFlagFile) {
  std::u16string oldFile = u"C:\\old\\QX44L757.ini";
  // The only section belongs to another printer, so a lookup by the record's name finds nothing.
  machine_.WriteFile(oldFile, "[Other]\r\nBidiFlag=1\r\n");
  FlagFileMigrationRecord record{u"Old Printer"};
  // No section for the old printer: this printer's section goes.
  PutFlag(kBidiFlagValue, u"1");
  EXPECT_EQ(BidiMigrateOldSection(oldFile.c_str(), &record, ctx()), 1);
  EXPECT_EQ(BidiIsIniFlagPresent(ctx()), 0);
  EXPECT_EQ(g_transfer.loads, 0);

  // The section now carries the record's name, so its values are loaded and then saved under this
  // printer's own name.
  machine_.WriteFile(oldFile, "[Old Printer]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  EXPECT_EQ(BidiMigrateOldSection(oldFile.c_str(), &record, ctx()), 1);
  EXPECT_EQ(g_transfer.loads, 1);
  EXPECT_EQ(g_transfer.saves, 1);
  // The save was the last call to record a name, so this is the name the context had at that time,
  // not during the load.
  EXPECT_EQ(g_transfer.printerName, u"Office") << "the name is given back before the save";
  EXPECT_EQ(CtxGetBidiFunc(ctx()), 3);
  EXPECT_EQ(Flag(kBidiFuncValue), u"3");
  // The refresh mark is kept in two places, as a four-byte 1 in printer data and as text in the
  // settings ini. Both are checked.
  std::vector<BYTE> refresh;
  ASSERT_TRUE(Data(kPresetRefreshValue, &refresh));
  EXPECT_EQ(refresh, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(Ini(u"Office", kPresetRefreshValue), u"1");
}

TEST_F(BidiFlagsTest, FlagFileTransferredFromAPrintServer) {
  const std::u16string file = u"C:\\_kvdl\\Office\\QX44L757.ini";
  // The section is looked up by the server's printer name. The second case has a section with the
  // local name, Office, and it must not be used.
  const FlagFileImportRecord record{u"Server Office"};
  struct Case {
    const char* what;
    const char* text;
    bool sectionKept;
    int loads;
  } cases[] = {
      {"BidiFlag 7: no answer on the server", "[Server Office]\r\nBidiFlag=7\r\n", false, 0},
      {"no section for the server's printer", "[Office]\r\nBidiFlag=1\r\n", false, 0},
      {"BidiFlag 1: the answer is taken", "[Server Office]\r\nBidiFlag=1\r\nBidiFunc=258\r\n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_transfer.loads = 0;
    // The 0 written here makes both outcomes visible: the section has either gone, or its flag has
    // been replaced by 1.
    PutFlag(kBidiFlagValue, u"0");
    DropData(kPresetRefreshValue);
    machine_.WriteFile(file, c.text);
    // The call reports 1 even when there was nothing to take, so the result alone does not show
    // whether an import took place.
    EXPECT_EQ(BidiImportFlagsIni(file.c_str(), &record, ctx()), 1);
    EXPECT_EQ(g_transfer.loads, c.loads);
    EXPECT_EQ(BidiIsIniFlagPresent(ctx()), c.sectionKept ? 1 : 0);
    if (!c.sectionKept) continue;
    EXPECT_EQ(g_transfer.printerName, u"Office") << "the printer's own name is back for the save";
    EXPECT_EQ(Flag(kBidiFlagValue), u"1");
    EXPECT_EQ(Flag(kBidiExFlagValue), u"1");
    // 258 is 0x102, and its low byte is 2.
    EXPECT_EQ(Flag(kBidiFuncValue), u"2") << "one byte of BidiFunc";
    std::vector<BYTE> refresh;
    ASSERT_TRUE(Data(kPresetRefreshValue, &refresh));
    EXPECT_EQ(refresh, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(Ini(u"Office", kPresetRefreshValue), u"1");
  }
}

// ---- Import through a configuration-transfer record ----

struct FakeRemote {
  // The size the remote side claims to have. It need not match what the caller expects, which is
  // what the import test varies.
  DWORD size = 4;
  // For both callbacks 0 means success and any other value a failure, the opposite of the settings
  // functions above.
  int sizeAnswer = 0;
  int dataAnswer = 0;
  int dataCalls = 0;
  std::string key, valueName;
};
FakeRemote g_remote;

int RemoteSize(void*, BYTE, const char*, const char* key, const char* valueName, DWORD* size) {
  g_remote.key = key;
  g_remote.valueName = valueName;
  *size = g_remote.size;
  return g_remote.sizeAnswer;
}
int RemoteData(void*, BYTE, const char*, const char*, const char*, DWORD size, BYTE* buffer) {
  ++g_remote.dataCalls;
  // Writes as many bytes as it is asked for, counting up from 0xA0, so four bytes give A0 A1 A2
  // A3. The buffer is filled even when the answer is a failure, so the caller has to go by the
  // answer and not by the contents.
  for (DWORD i = 0; i < size; ++i) buffer[i] = static_cast<BYTE>(0xA0 + i);
  return g_remote.dataAnswer;
}

TEST_F(BidiFlagsTest, ImportViaCallbackTakesOnlyTheExpectedSize) {
  // The claimed size must equal the four bytes of the destination. A larger one would make the
  // data callback write past dest, so the test counts data calls as well as checking the result.
  struct Case {
    const char* what;
    DWORD size;
    int sizeAnswer, dataAnswer;
    int expected, dataCalls;
  } cases[] = {
      {"imported", 4, 0, 0, 1, 1},
      {"size callback fails", 4, 1, 0, 0, 0},
      {"a larger size is never fetched", 0x7FFFFFFF, 0, 0, 0, 0},
      {"a smaller size is never fetched", 2, 0, 0, 0, 0},
      {"data callback fails", 4, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The import writes this value to printer data, so it is dropped before each case to show that
    // a failed import stores nothing.
    DropData(u"RAM");
    g_remote = FakeRemote{c.size, c.sizeAnswer, c.dataAnswer, 0, {}, {}};
    ConfigTransferRecord record{};
    record.printerName = "Remote";
    record.sizeCallback = RemoteSize;
    record.dataCallback = RemoteData;
    BYTE dest[4] = {};
    DWORD type = 0, size = 0;
    EXPECT_EQ(PrnImportValueViaCallback(printer_, u"RAM", &type, dest, 4, &size, REG_BINARY, &record), c.expected);
    EXPECT_EQ(g_remote.dataCalls, c.dataCalls);
    EXPECT_EQ(g_remote.key, c.expected || c.dataCalls || c.size ? "PrinterDriverData" : "");
    EXPECT_EQ(g_remote.valueName, "RAM");
    std::vector<BYTE> stored;
    DWORD storedType = 0;
    EXPECT_EQ(Data(u"RAM", &stored, &storedType), c.expected == 1);
    if (c.expected) {
      EXPECT_EQ(stored, (std::vector<BYTE>{0xA0, 0xA1, 0xA2, 0xA3}));
      EXPECT_EQ(std::vector<BYTE>(dest, dest + 4), stored);
      EXPECT_EQ(size, 4u);
      EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    }
  }
}

TEST_F(BidiFlagsTest, ItemReadsImportThroughTheSeam) {
  g_remote = FakeRemote{4, 0, 0, 0, {}, {}};
  ConfigTransferRecord record{};
  record.printerName = "Remote";
  record.sizeCallback = RemoteSize;
  record.dataCallback = RemoteData;
  SettingsItem* memory = CtxFindItem(ctx(), kPrinterMemory);
  ASSERT_EQ(SyncReadPrinterItem(printer_, ctx(), memory, kSyncModeImport, &record), 1);
  // The fake's bytes A0 A1 A2 A3 are read as a number with the lowest byte first, which gives
  // 0xA3A2A1A0.
  EXPECT_EQ(Value(kPrinterMemory), 0xA3A2A1A0u);
}

// ---- Remote-status component ----

int IsTse() { return 1; }

TEST_F(BidiFlagsTest, RemoteStatusComponentNeedsItsFlagAndDll) {
  WCHAR path[260] = {};
  BidiGetRemoteStatusDllPath(path, 260, ctx());
  std::u16string dll = path;
  // The 13 characters are the backslash and the DLL's name. The length is checked first because
  // substr would get a wrapped-around start on a shorter path.
  ASSERT_GE(dll.size(), 13u);
  EXPECT_EQ(dll.substr(dll.size() - 13), u"\\QMBIDISS.dll");
  EXPECT_EQ(BidiIsRemoteStatusInstalled(ctx()), 0);
  {
    // The key lies under HKEY_LOCAL_MACHINE, so it is written as an administrator. The block ends
    // that object's life before the checks that follow.
    AsUser admin(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRemoteStatusRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(key, kRemoteStatusFlag, 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  EXPECT_EQ(BidiIsRemoteStatusInstalled(ctx()), 0) << "the DLL is missing";
  std::filesystem::path host(machine_.Host(dll));
  std::filesystem::create_directories(host.parent_path());
  // copy_file throws if the source is missing or the target already exists, so a failed copy ends
  // the test here.
  std::filesystem::copy_file(kvdltest::BinDir() + "/QMBIDISS.dll", host);
  EXPECT_EQ(BidiIsRemoteStatusInstalled(ctx()), 1);
  EXPECT_EQ(BidiGetRemoteStatusMode(ctx()), 0) << "not a terminal server";

  // On a terminal server the component serves a printer connected to it.
  WCHAR driverDir[260] = {};
  PrnGetDriverDir(printer_, driverDir);
  std::u16string folder(driverDir);
  folder.pop_back();
  plat::RegisterModule(u"QX44L784.dll", {{"_IsTSE_WMICOM_KVDL_Printer_Driver", reinterpret_cast<void*>(&IsTse)}},
                       nullptr, nullptr, 0, folder);
  // The terminal-server question was already answered above, before the module was registered.
  // Without the reset that cached answer would still be used.
  EnvResetCachedAnswers();
  EXPECT_EQ(BidiGetRemoteStatusMode(ctx()), 2) << "installed, not connected";
  std::uint32_t connected = 1;
  PutData(kRemoteConnectionValue, &connected, sizeof connected);
  EXPECT_EQ(BidiGetRemoteStatusMode(ctx()), 1);
  // Then the device query is the component's: nothing to do, nothing changed
  // (without it the query would fail here, with no library installed).
  CtxSetBiDirect(ctx(), 0);
  // Known values go in before the query, so that any write by it would show in the two checks
  // after it.
  SetText(kSystemVersion, u"KEPT");
  EXPECT_EQ(BidiQueryDevice(ctx()), 1);
  EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::BiDirect), 0);
  EXPECT_EQ(Text(kSystemVersion), u"KEPT");
  // The module and the cached answer are shared state. Both are cleared so that later tests do not
  // run as if on a terminal server.
  plat::UnregisterModule(u"QX44L784.dll");
  EnvResetCachedAnswers();
}

}  // namespace
