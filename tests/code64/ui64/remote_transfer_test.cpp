// The terminal-server configuration transfer against the remote-configuration
// client stand-in (QMBIDISS.dll installed in the system directory of a
// terminal server), which answers for a simulated print server whose
// system drive is a folder of the test machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/entry/remote_config.h"
#include "code64/ui64/entry/remote_record.h"
#include "package_ui_fixture.h"

namespace {

using kvdltest::PackageUiTest;

// Folder that plays the server's whole system drive: a list entry that says C:\_kvdl\p0.qst stands
// for C:\server\_kvdl\p0.qst here. The ini texts must keep the short form and the files must be
// written under this folder, or the two no longer meet.
constexpr const char16_t* kServerDrive = u"C:\\server";
// Section name in the server's files. It differs from kName on purpose, so a value found under
// this printer's section shows that the import changed sections.
constexpr const char16_t* kServerPrinter = u"Office";

// Turns the fresh machine into a terminal server with the client DLL installed, and steers that
// DLL through an ini beside it. A test describes the server, writes the server's files, runs a
// transfer or import, then compares the local files, the printer data markers and the log of the
// client's calls.
class RemoteTransferTest : public PackageUiTest {
 protected:
  void SetUp() override {
    PackageUiTest::SetUp();
    WCHAR dir[kMaxPathChars] = {};
    std::u16string driverDir = PrnGetDriverDir(printer_, dir);
    // Drops the directory's last character before the terminal-server setup gets it. The string
    // must not be empty, since pop_back on an empty one is undefined.
    driverDir.pop_back();
    TurnOnTerminalServer(driverDir);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRemoteStatusRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(key, kRemoteStatusFlag, 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    WCHAR dll[kMaxPathChars] = {};
    EnvMakeSystemPath(dll, kMaxPathChars, kRemoteStatusDll);
    // Host turns a path of the simulated machine into a real one. The folder has to exist before
    // the copy, which throws if it is missing or if the DLL is already there.
    std::filesystem::path host(machine_.Host(dll));
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(kvdltest::BinDir() + "/QMBIDISS.dll", host);
    std::u16string base(dll);
    // Takes off the four characters of the extension, so x.dll yields x.ini for the description
    // and x.log for the calls, both beside the DLL.
    base.resize(base.size() - 4);
    clientIni_ = base + u".ini";
    clientLog_ = base + u".log";
    Describe(u"ServerType", u"18");
    Describe(u"ServerPrinter", kServerPrinter);
    Describe(u"SystemDrive", kServerDrive);
  }

  void TearDown() override {
    // The terminal-server answer is cached for the life of the process, so both the module and the
    // cached answers have to go, or a later test would still find a terminal server.
    plat::UnregisterModule(kTerminalServerDll);
    EnvResetCachedAnswers();
    PackageUiTest::TearDown();
  }

  // Sets one key of the server's description, under the local printer's name. An empty value
  // leaves the key present but blank. A failed assertion here ends only this helper, not the
  // calling test.
  void Describe(const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kName, key, value.c_str(), clientIni_.c_str()));
  }
  // Reads the same ini back, because the client also records there what it was told.
  std::u16string Described(const char16_t* key) { return IniText(clientIni_, kName, key); }
  static std::u16string IniText(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    WCHAR buf[1024] = {};
    // The fallback text separates a missing key from one with an empty value. Text longer than the
    // buffer is cut.
    GetPrivateProfileStringW(section.c_str(), key, u"<absent>", buf, 1024, ini.c_str());
    return buf;
  }
  // Reads in binary so that copies compare byte for byte. A missing file also gives an empty
  // string, so a test that expects an empty file has to check Exists as well.
  std::string HostText(const std::u16string& path) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::u16string& path) { return std::filesystem::exists(machine_.Host(path)); }
  std::string Log() { return HostText(clientLog_); }
  static std::u16string ServerFile(const std::u16string& leaf) {
    return std::u16string(kServerDrive) + u"\\_kvdl\\" + leaf;
  }
  std::u16string TransferFile(const std::u16string& leaf) { return SettingsDir() + u"\\Sample\\" + leaf; }
  // The server's settings ini is served under the same leaf name as the context's own.
  static std::u16string IniLeaf(SettingsContext* ctx) { return StrGetLeafName(CtxGetSettingsIniPath(ctx)); }
  // Gives all bits set when the value can't be read, which keeps "no marker" apart from a stored
  // 0.
  std::uint32_t Marker(const WCHAR* name) {
    std::uint32_t value = 0;
    return PrnGetData(printer_, &value, sizeof value, name) ? value : 0xFFFFFFFFu;
  }
  // A server settings ini with the preset and quality lists of the server's
  // printer, and the settings files they name saved from the context under
  // the server printer's section.
  void ServeLists(SettingsContext* ctx, const std::string& presetOne = "C:\\_kvdl\\p1.qst") {
    // Count covers the presets and QualityCount the quality sets, each numbered from 0. presetOne
    // replaces only the second preset's path, so a test can spoil one entry and leave the others
    // usable.
    std::string ini = "[Office]\r\nCount=2\r\nPresetList0=C:\\_kvdl\\p0.qst\r\nPresetList0Name=Fast\r\n"
                      "PresetList0Comment=draft\r\nPresetList1=" + presetOne +
                      "\r\nPresetList1Name=Slow\r\nQualityCount=1\r\nQualityList0=C:\\_kvdl\\q0.qsq\r\n"
                      "QualityList0Name=Fine\r\n";
    machine_.WriteFile(ServerFile(IniLeaf(ctx)), ini);
    // Has to come before the duplex item is changed, since the save starts by emptying the file.
    SaveServerFile(ctx, u"p0.qst", QstFlagPreset);
    // The first preset differs from the context in one item.
    Put(ServerFile(u"p0.qst"), kServerPrinter, u"kdmFuncSelectDuplex",
        CtxGetItemValue(ctx, item::kdmFuncSelectDuplex) ? u"0" : u"1");
    SaveServerFile(ctx, u"p1.qst", QstFlagPreset);
    SaveServerFile(ctx, u"q0.qsq", QstFlagQuality);
    machine_.WriteFile(ServerFile(u"QX44L757.ini"), "[Office]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  }
  // Writes the context's settings under the server printer's section instead of this printer's.
  // The empty file is created first, then the save runs inside the section swap, whose answer must
  // be 1.
  void SaveServerFile(SettingsContext* ctx, const std::u16string& leaf, std::uint32_t flags) {
    machine_.WriteFile(ServerFile(leaf), "");
    ASSERT_EQ(PrsWithSectionAsPrinter(ctx, kServerPrinter,
                                      [&] { return QstSaveSettings(ctx->printer, ServerFile(leaf).c_str(),
                                                                   flags | QstFlagWrite, ctx); }),
              1);
  }
  // Stamps that make the user's copy current.
  void CurrentStamps(SettingsContext* ctx) {
    WCHAR machine[kMaxPathChars] = {};
    EnvGetSettingsIniPath(machine, 0, printer_);
    Put(machine, kName, u"DrvFirstInstTime", u"20250101000000");
    Put(machine, kName, u"DrvInstTime", u"20250101000000");
    const std::u16string userIni = CtxGetSettingsIniPath(ctx);
    // Writing an ini does not create its folder, so the folder is made before the user's stamp is
    // put. That stamp is later than both machine stamps.
    std::filesystem::create_directories(machine_.Host(userIni.substr(0, userIni.rfind(u'\\'))));
    Put(userIni, kName, u"DrvInstTime", u"20260101000000");
  }

  // Paths on the simulated machine; reading them as real files goes through Host.
  std::u16string clientIni_;
  std::u16string clientLog_;
};

// Cleaning and judging are separate steps. Cleaning drops forbidden characters in place, but "..",
// "COM1" and "name." pass through it unchanged and are refused only by the leaf check, as is the
// empty text left of two backslashes.
TEST_F(RemoteTransferTest, NamesOfFolders) {
  // The third row's literal is split so that the hex escape \x01 does not take the following c as
  // another digit.
  struct Case {
    const char16_t* in;
    int stored;
    const char16_t* out;
    int plain;
  } cases[] = {
      {u"\\\\SRV\\Share", 1, u"SRVShare", 1},
      {u"a\"*/<>?|b", 1, u"ab", 1},
      {u"a:b\x01" u"c", 1, u"abc", 1},
      {u"..", 1, u"..", 0},
      {u"name.", 1, u"name.", 0},
      {u"name ", 1, u"name ", 0},
      {u"COM1", 1, u"COM1", 0},
      {u"nul.txt", 1, u"nul.txt", 0},
      {u"\\\\", 1, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in)));
    WCHAR text[kMaxPathChars] = {};
    // copy writes no terminator; the zeroed buffer and the one character held back supply it.
    std::u16string(c.in).copy(text, kMaxPathChars - 1);
    EXPECT_EQ(StrRemoveUnsafeChars(text, kMaxPathChars), c.stored);
    EXPECT_EQ(std::u16string(text), c.out);
    EXPECT_EQ(RcfgIsPlainLeaf(text), c.plain);
  }
  // A text that does not fit is left as it was.
  WCHAR small[4] = {u'a', u'*', u'b', u'c'};
  // The array holds four characters and no terminator, so no text ends within the given size. The
  // call answers 0 and must not have removed the '*'.
  EXPECT_EQ(StrRemoveUnsafeChars(small, 4), 0);
  EXPECT_EQ(small[1], u'*');

  // Only a path to a plain leaf that climbs nowhere gives its leaf.
  EXPECT_EQ(std::u16string(RcfgPlainLeafOf(u"C:\\_kvdl\\p0.qst")), u"p0.qst");
  // In turn: no folder at all, a climb by "..", a "." step inside the path, an empty leaf, and a
  // device name as leaf.
  for (const char16_t* path : {u"p0.qst", u"..\\..\\x.qst", u"C:\\a\\.\\x.qst", u"C:\\_kvdl\\", u"C:\\_kvdl\\con"}) {
    EXPECT_EQ(RcfgPlainLeafOf(path), nullptr);
  }
}

// Having a plain cleaned form is not enough for a folder: "a:b" gets none, although cleaning would
// only drop the colon. The share name, in contrast, loses its backslashes and is accepted.
TEST_F(RemoteTransferTest, TransferFolderOfAPrinterName) {
  Context ctx(printer_);
  struct Case {
    const char16_t* printer;
    const char16_t* folder;  // null: no transfer
  } cases[] = {
      {u"\\\\SRV\\Share", u"SRVShare"},
      {u"Sample", u"Sample"},
      {u"a:b", nullptr},
      {u"..", nullptr},
      {u"LPT1", nullptr},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case works with its own printer name.
    CtxPrinterNameSwap swap(ctx);
    swap.Use(c.printer);
    WCHAR folder[kMaxPathChars] = {};
    if (c.folder == nullptr) {
      EXPECT_EQ(RcfgGetTransferFolder(folder, kMaxPathChars, ctx), 0);
      EXPECT_EQ(RcfgTransferAll(ctx), 0);
      continue;
    }
    ASSERT_GT(RcfgGetTransferFolder(folder, kMaxPathChars, ctx), 0);
    EXPECT_EQ(std::u16string(folder), SettingsDir() + u"\\" + c.folder);
  }
  // The loop calls RcfgTransferAll only for names without a folder, so a server type query in the
  // log could come only from one of those.
  EXPECT_EQ(Log().find("QMGetServerType"), std::string::npos) << "no name without a folder reaches the client";
}

TEST_F(RemoteTransferTest, SetUpTransfersTheServersFilesAndPrinterData) {
  Context ctx(printer_);
  ServeLists(ctx);
  // Bytes in hex, lowest first: 80 00 00 00 is 0x80, the 128 expected of RAM below.
  Describe(u"Data.RAM", u"80000000");
  ASSERT_EQ(BidiGetRemoteStatusMode(ctx), 2);
  ASSERT_EQ(InstSetupRemoteStatus(printer_, ctx), 1);
  EXPECT_EQ(Marker(kRemoteConnectionValue), 1u);
  EXPECT_EQ(Marker(kRemoteQascomIni), 1u);
  EXPECT_EQ(Marker(kPresetRefreshValue), 1u);
  // 1 means transferred but not yet imported; the import raises it to 2. This added section is why
  // the settings ini is left out of the byte comparison that follows.
  EXPECT_EQ(IniText(TransferFile(IniLeaf(ctx)), u"qascom", u"QascomFlg"), u"1");
  for (const char16_t* leaf : {u"QX44L757.ini", u"p0.qst", u"p1.qst", u"q0.qsq"}) {
    EXPECT_EQ(HostText(TransferFile(leaf)), HostText(ServerFile(leaf)));
  }
  // The device record came from the server's printer data.
  EXPECT_EQ(Marker(u"RAM"), 128u);
  EXPECT_EQ(BidiGetRemoteStatusMode(ctx), 1);
  // The client was told which export converts the printer's DEVMODEs.
  EXPECT_EQ(Described(u"ConvertExport"), u"DrvConvertDevMode");
  EXPECT_EQ(Described(u"ConvertDll"), std::u16string(CtxGetDriverDir(ctx)) + u"kvdlui.dll");
  EXPECT_NE(Log().find("QMPrintConfigDisConnect"), std::string::npos);
  // Set up once: the next initialisation finds it done.
  std::filesystem::remove(machine_.Host(clientLog_));
  EXPECT_EQ(InstSetupRemoteStatus(printer_, ctx), 1);
  EXPECT_EQ(Log(), "");
}

TEST_F(RemoteTransferTest, AFailedTransferLeavesNoMarkerAndIsTriedAgain) {
  Context ctx(printer_);
  ServeLists(ctx);
  // Names the client export that is to fail. Blanking the key further down lets the same context
  // succeed.
  Describe(u"Fault", u"QMGetDataFile");
  EXPECT_EQ(InstSetupRemoteStatus(printer_, ctx), 0);
  // Both markers must be missing after the failure: a setup that finds itself done returns 1
  // without calling the client, and the retry would then transfer nothing.
  EXPECT_EQ(Marker(kRemoteConnectionValue), 0xFFFFFFFFu);
  EXPECT_EQ(Marker(kRemoteQascomIni), 0xFFFFFFFFu);
  EXPECT_NE(Log().find("QMPrintConfigDisConnect"), std::string::npos) << "the connection is closed";
  EXPECT_EQ(BidiGetRemoteStatusMode(ctx), 2);
  Describe(u"Fault", u"");
  EXPECT_EQ(InstSetupRemoteStatus(printer_, ctx), 1);
  EXPECT_EQ(Marker(kRemoteQascomIni), 1u);
}

// Transfer and clearing are separate outcomes. Type 17 does both, type 5 neither, and type 19 has
// the client's clear export called although both functions answer 0.
TEST_F(RemoteTransferTest, ServerTypes) {
  Context ctx(printer_);
  ServeLists(ctx);
  struct Case {
    const char16_t* type;
    int transfer;
    int clear;
    bool cleared;
  } cases[] = {
      {u"19", 0, 0, true},
      {u"17", 1, 1, true},
      {u"5", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type, c.type + std::char_traits<char16_t>::length(c.type)));
    // Files and log entries of the previous case would otherwise satisfy or spoil the checks of
    // this one.
    std::filesystem::remove_all(machine_.Host(SettingsDir() + u"\\Sample"));
    std::filesystem::remove(machine_.Host(clientLog_));
    Describe(u"ServerType", c.type);
    EXPECT_EQ(RcfgTransferAll(ctx), c.transfer);
    // Read before RcfgClearSavedInformation runs, so the log entry can only come from the
    // transfer.
    EXPECT_EQ(Log().find("QMSaveInformationClear") != std::string::npos, c.cleared);
    EXPECT_EQ(Exists(TransferFile(u"p0.qst")), c.transfer == 1);
    EXPECT_EQ(RcfgClearSavedInformation(printer_, ctx), c.clear);
  }
}

TEST_F(RemoteTransferTest, AnEmptyServerFlagFileGivesAnEmptyLocalFile) {
  Context ctx(printer_);
  ServeLists(ctx);
  machine_.WriteFile(ServerFile(u"QX44L757.ini"), "");
  // Old content is put in place first, so the test shows that an empty server file replaces it
  // rather than being skipped.
  machine_.WriteFile(TransferFile(u"QX44L757.ini"), "[Old]\r\nBidiFlag=1\r\n");
  ASSERT_EQ(RcfgTransferAll(ctx), 1);
  EXPECT_TRUE(Exists(TransferFile(u"QX44L757.ini")));
  EXPECT_EQ(HostText(TransferFile(u"QX44L757.ini")), "");
}

TEST_F(RemoteTransferTest, AListEntryThatClimbsEndsTheWalk) {
  Context ctx(printer_);
  // The climbing path has no plain leaf, so the preset walk stops at entry 1. Entry 0 is already
  // copied, the transfer still counts as done, and the client is never asked for p1.qst.
  ServeLists(ctx, "..\\..\\p1.qst");
  ASSERT_EQ(RcfgTransferAll(ctx), 1);
  EXPECT_TRUE(Exists(TransferFile(u"p0.qst")));
  EXPECT_FALSE(Exists(TransferFile(u"p1.qst")));
  EXPECT_EQ(Log().find("p1.qst"), std::string::npos);
  EXPECT_TRUE(Exists(TransferFile(u"q0.qsq"))) << "the quality list has its own walk";
}

TEST_F(RemoteTransferTest, ServerDevmodeOnlyOfTheWholeSize) {
  Context ctx(printer_);
  std::string own(reinterpret_cast<const char*>(ctx->block), DmGetTotalSize());
  // The same DEVMODE with the server's passwords in every secret field.
  std::string withSecrets = own;
  int secretFields = 0;
  for (int row = 0; row < ctx->items->count; ++row) {
    const SettingsItem* item = &ctx->items->rows[row];
    const BYTE* at = CtxIsSecretItem(item->id) ? CtxGetItemAddress(ctx, item) : nullptr;
    // An item may have no address or lie outside the DEVMODE. A null address becomes -1, and a
    // field that would run past the end is skipped too, so the replace below stays inside the
    // string and keeps its length.
    const std::ptrdiff_t offset = at != nullptr ? at - ctx->block : -1;
    if (offset < 0 || offset + ItemTypeSize(item->type) > static_cast<std::ptrdiff_t>(own.size())) continue;
    withSecrets.replace(static_cast<std::size_t>(offset), ItemTypeSize(item->type), ItemTypeSize(item->type), 'A');
    ++secretFields;
  }
  // With no field filled, withSecrets would equal own and its case would prove nothing.
  ASSERT_GT(secretFields, 0);
  // One block cut short, one good, one good with filled secrets, and one of the right size whose
  // content is no DEVMODE: size alone does not make it acceptable.
  struct Case {
    std::string bytes;
    int answer;
  } cases[] = {
      {own.substr(0, 1200), 0},
      {own, 1},
      {withSecrets, 1},
      {std::string(DmGetTotalSize(), 'x'), 0},
  };
  for (const Case& c : cases) {
    machine_.WriteFile(u"C:\\server\\dm.bin", c.bytes);
    Describe(u"Devmode", u"C:\\server\\dm.bin");
    // The filler makes any partial write visible when the fetch is refused.
    std::vector<BYTE> out(DmGetTotalSize(), 0xEE);
    std::uint32_t type = 0;
    EXPECT_EQ(RcfgFetchDevMode(printer_, ctx, reinterpret_cast<DEVMODEW*>(out.data()), &type), c.answer);
    // The server type is reported even when the DEVMODE is refused.
    EXPECT_EQ(type, 18u);
    if (c.answer == 0) {
      EXPECT_EQ(out, std::vector<BYTE>(DmGetTotalSize(), 0xEE)) << "the buffer is untouched";
    } else {
      // Comparing with own, not with the bytes served, shows that none of the 'A' filler came
      // through.
      EXPECT_EQ(std::string(out.begin(), out.end()), own) << "the whole DEVMODE, without the server's passwords";
    }
  }
  // Only type 18 serves a DEVMODE.
  Describe(u"ServerType", u"17");
  std::vector<BYTE> out(DmGetTotalSize(), 0);
  std::uint32_t type = 0;
  EXPECT_EQ(RcfgFetchDevMode(printer_, ctx, reinterpret_cast<DEVMODEW*>(out.data()), &type), 0);
  EXPECT_EQ(type, 17u);
}

TEST_F(RemoteTransferTest, ImportIntoTheUsersSettings) {
  Context ctx(printer_);
  ServeLists(ctx);
  ASSERT_EQ(InstSetupRemoteStatus(printer_, ctx), 1);
  CurrentStamps(ctx);
  // Taken before the import, which loads each settings file through this same context and has to
  // put the context's values back.
  const std::uint64_t duplexBefore = CtxGetItemValue(ctx, item::kdmFuncSelectDuplex);
  const std::u16string userIni = CtxGetSettingsIniPath(ctx);
  const std::u16string userDir = userIni.substr(0, userIni.rfind(u'\\'));
  ASSERT_NE(userDir, SettingsDir()) << "a terminal-server user's own settings ini";
  ASSERT_EQ(RcfgImportTransferred(ctx), 1);
  EXPECT_EQ(Marker(kRemoteQascomIni), 2u);
  EXPECT_EQ(IniText(TransferFile(IniLeaf(ctx)), u"qascom", u"QascomFlg"), u"2");
  EXPECT_EQ(IniText(userIni, kName, u"Count"), u"2");
  // The server's path is rewritten to the user's own folder; only the leaf is kept.
  EXPECT_EQ(IniText(userIni, kName, u"PresetList0"), userDir + u"\\p0.qst");
  EXPECT_EQ(IniText(userIni, kName, u"PresetList0Name"), u"Fast");
  EXPECT_EQ(IniText(userIni, kName, u"PresetList0Comment"), u"draft");
  EXPECT_EQ(IniText(userIni, kName, u"QualityList0"), userDir + u"\\q0.qsq");
  // (A quality set's name is written again from the loaded set by its save.)
  // Each file was loaded from the server printer's section and saved as
  // the user's under this printer's.
  for (const char16_t* leaf : {u"p0.qst", u"p1.qst", u"q0.qsq"}) {
    SCOPED_TRACE(std::string(leaf, leaf + std::char_traits<char16_t>::length(leaf)));
    const std::u16string local = userDir + u"\\" + leaf;
    EXPECT_FALSE(Section(local, kName).empty());
  }
  const std::uint64_t duplex = CtxGetItemValue(ctx, item::kdmFuncSelectDuplex);
  // p0 was served with the opposite duplex value and p1 with the context's. With duplex 1, p0 must
  // read 0 and p1 must read 1; saving the context's current settings for both would give 1 twice.
  EXPECT_EQ(IniText(userDir + u"\\p0.qst", kName, u"kdmFuncSelectDuplex"), duplex ? u"0" : u"1");
  EXPECT_EQ(IniText(userDir + u"\\p1.qst", kName, u"kdmFuncSelectDuplex"), duplex ? u"1" : u"0");
  EXPECT_EQ(duplex, duplexBefore) << "the context's settings are kept";
  // The flag file's answer for the server's printer is this printer's.
  EXPECT_EQ(BidiIsIniFlagPresent(ctx), 1);
  // Imported once.
  EXPECT_EQ(RcfgImportTransferred(ctx), 0);
}

TEST_F(RemoteTransferTest, NoSecondImportAndNoneIntoTheMachineSettings) {
  Context ctx(printer_);
  ServeLists(ctx);
  ASSERT_EQ(InstSetupRemoteStatus(printer_, ctx), 1);
  CurrentStamps(ctx);
  // The transferred ini already imported: nothing.
  Put(TransferFile(IniLeaf(ctx)), u"qascom", u"QascomFlg", u"2");
  EXPECT_EQ(RcfgImportTransferred(ctx), 0);
  EXPECT_EQ(Marker(kRemoteQascomIni), 1u);
  EXPECT_EQ(IniText(CtxGetSettingsIniPath(ctx), kName, u"Count"), u"<absent>");

  // The machine settings ini as the context's: nothing imported.
  Put(TransferFile(IniLeaf(ctx)), u"qascom", u"QascomFlg", u"1");
  RemoteRecordScope scope;
  // RcfgImportSettings is called directly here, so the test itself loads the client into the
  // record and then gets the server type first.
  ASSERT_EQ(RcfgLoadClient(scope.get(), ctx), 1);
  ASSERT_EQ(RcfgGetServerType(scope.get(), kName, nullptr), 1);
  WCHAR machine[kMaxPathChars] = {};
  EnvGetSettingsIniPath(machine, 0, printer_);
  // Makes the context's settings path the machine ini. The assertion after it confirms the switch,
  // without which the refusal would not be about the machine settings.
  ctx->work->callerKind |= CallerFlagInstalling;
  ASSERT_EQ(std::u16string(CtxGetSettingsIniPath(ctx)), std::u16string(machine));
  EXPECT_EQ(RcfgImportSettings(scope.get(), ctx), 0);
  EXPECT_EQ(IniText(machine, kName, u"Count"), u"<absent>");
}

// The first answer is for type 18, set in SetUp. Type 19 counts as server-configured just like 17,
// although it transfers no files.
TEST_F(RemoteTransferTest, ServerConfiguredPrinterIsNoRenamedPrinter) {
  EXPECT_EQ(InstIsServerConfigured(printer_, kName), 0);
  Describe(u"ServerType", u"17");
  EXPECT_EQ(InstIsServerConfigured(printer_, kName), 1);
  Describe(u"ServerType", u"19");
  EXPECT_EQ(InstIsServerConfigured(printer_, kName), 1);
}

}  // namespace
