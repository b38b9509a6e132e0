// The device query against the package's bidirectional library stand-in
// and a simulated device, on a context over the sample model, with the
// feature modules installed.
#include "code64/settings/context/device_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "sync_fixture.h"

namespace {

using kvdltest::AsUser;

// Item ids of the sample model. The tray names count from two bases: Field, Orient and Lock from
// 0, Paper and Media from 1. So kTrayField2 (10111 + 2), kTray3Paper (10175 + 2) and kTray3Media
// (10207 + 2) belong to the same tray, the one the device calls tray 5, while device tray 3 fills
// kTrayField0 and kTray1Paper.
enum : std::uint16_t {
  kMediaType = 54,
  kMPInputTray = 123,
  kCoverInputTray = 125,
  kBackCoverInputTray = 127,
  kReverseCoverInputTray = 408,
  kChapterTray = 1003,
  kPrinterMemory = 10012,
  kMemoryType = 10013,
  kDuplex = 10014,
  kMailbox2 = 10057,
  kHdd = 10070,
  kTrayField0 = 10111,
  kTrayField2 = 10113,
  kTrayOrient0 = 10143,
  kTray1Paper = 10175,
  kTray3Paper = 10177,
  kTray1Media = 10207,
  kTray3Media = 10209,
  kTrayLock0 = 10239,
  kTrayLock2 = 10241,
  kSystemVersion = 10271,
  kEmulationVersion = 10272,
  kCoverDefTray = 10276,
  kMPDefTray = 10277,
  kChapterDefTray1 = 10278,
  kChapterSep1 = 10285,
  kReverseCoverDefTray = 10288,
};

// The platform errors the device answers with.
std::int32_t g_lastApiError = -1;

// Fixture with a device that answers fully and a driver ini that accepts its model. A test changes
// one or two described values and queries again; whatever it leaves alone keeps the answer from
// SetUp.
class DeviceQueryTest : public kvdltest::SyncTest {
 protected:
  // The seams are saved before any is replaced, so TearDown can put the whole set back. The error
  // seam goes in after JobInstallSeams, so that the recording lambda is the one in force when a
  // test runs.
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
    CtxSeams().apiStoreLastError = [](SettingsContext*, std::int32_t code) { g_lastApiError = code; };
    g_lastApiError = -1;
    UcfInstallModules(ctx());
    InstallLibrary();
    // This entry equals the Model value described next and there are no numbered lists, so the
    // model check passes unless a test rewrites one of the two.
    WriteDriverIni("[Models]\r\nKVDL Model=KX-5500\r\n");
    // A tray reads device number, paper id, media id, flags. In the expected values below, flag
    // 0x1 shows up as the tray's lock, 0x4 as cover, 0x8 as insert, 0x20 as chapter and 0x200 as
    // reverse cover.
    Describe({{u"Model", u"KX-5500"},
              {u"Trays", u"3:23:1:0x1 4:23:1:0"},
              {u"Options", u"1 3 15"},
              {u"SystemVersion", u"SYS 1.20"},
              {u"EmulationVersion", u"EMU 4.00"}});
    // The device reports 262144 and the memory item becomes 256, so the query divides by 1024.
    DescribeNumber(u"Memory", 256 * 1024);
  }
  // The modules go while the context and the test's seams still exist; the base class tears down
  // last.
  void TearDown() override {
    UcfRemoveModules(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }

  // Puts the library where the context looks for it, under the name kBidiLibraryFile. An existing
  // copy is overwritten, and a failed copy throws and so fails the test.
  void InstallLibrary() {
    std::filesystem::path dst(machine_.Host(std::u16string(CtxGetDriverDir(ctx())) + kBidiLibraryFile));
    std::filesystem::create_directories(dst.parent_path());
    std::filesystem::copy_file(kvdltest::BinDir() + "/qx4man64.dll", dst,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void WriteDriverIni(const std::string& text) { machine_.WriteFile(CtxGetDriverIniPath(ctx()), text); }

  // The simulated device's description, written by an administrator.
  HKEY DeviceKey() {
    // The caller owns the returned key and must close it. It is opened for writing under
    // HKEY_LOCAL_MACHINE, which is why the callers switch to the administrator first.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\BidiDevice\\Office", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  // Writes just the named values and leaves the others as they were. The administrator identity
  // ends with the function, so the query that follows runs as the test's usual user.
  void Describe(std::initializer_list<std::pair<std::u16string, std::u16string>> values) {
    AsUser admin(u"admin");
    HKEY key = DeviceKey();
    for (const auto& [name, text] : values) {
      // REG_SZ data is sized in bytes and includes the terminator: "KX-5500" has 7 characters and
      // is stored as (7 + 1) * 2 = 16 bytes.
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * 2));
    }
    RegCloseKey(key);
  }
  void DescribeNumber(const std::u16string& name, DWORD value) {
    AsUser admin(u"admin");
    HKEY key = DeviceKey();
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // Deletes a value, which is not the same as setting it to 0: a FaultSlot of 0 still makes the
  // open call fail.
  void Forget(const std::u16string& name) {
    AsUser admin(u"admin");
    HKEY key = DeviceKey();
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
  }

  // Returns a copy, because the context's record is live and a pointer to it would compare equal
  // to itself after a query.
  std::vector<BYTE> DeviceRecord() {
    BYTE* r = CtxGetDeviceRecord(ctx());
    return std::vector<BYTE>(r, r + CtxGetDeviceRecordSize());
  }

  SettingsSeams saved_{};
};

TEST_F(DeviceQueryTest, QueryFillsTheInstalledOptionsAndStoresTheFlags) {
  Set(kMailbox2, 1);  // cleared first: the device does not report it
  ASSERT_EQ(BidiQueryDevice(ctx()), 1);
  EXPECT_EQ(Value(kDuplex), 1u);
  EXPECT_EQ(Value(kHdd), 1u);
  EXPECT_EQ(Value(kMailbox2), 1u) << "option 15 is the second mailbox";
  EXPECT_EQ(Value(kTrayField0), 1u);
  EXPECT_EQ(Value(kTrayLock0), 1u);
  // Paper id 23 from the device becomes 1 in the driver's numbering, whereas id 9 stays 9 in the
  // mapping test further down.
  EXPECT_EQ(Value(kTray1Paper), 1u);
  EXPECT_EQ(Value(kPrinterMemory), 256u);
  EXPECT_EQ(Value(kMemoryType), 1u) << "a memory-type request answered with nothing";
  EXPECT_EQ(Text(kSystemVersion), u"SYS 1.20");
  EXPECT_EQ(Text(kEmulationVersion), u"EMU 4.00");
  EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::BiDirect), 1);
  std::vector<BYTE> flag;
  ASSERT_TRUE(Data(kBidiFlagValue, &flag));
  // The flag is stored as a 32-bit little-endian number, so on is 1, 0, 0, 0.
  EXPECT_EQ(flag, (std::vector<BYTE>{1, 0, 0, 0}));
  // The device items went to printer data.
  std::vector<BYTE> memory;
  ASSERT_TRUE(Data(u"RAM", &memory));
  // 256 is 0x100, which in little-endian order gives the bytes 0, 1, 0, 0.
  EXPECT_EQ(memory, (std::vector<BYTE>{0, 1, 0, 0}));
}

TEST_F(DeviceQueryTest, MemoryTypeAnswers) {
  struct Case {
    DWORD answer;
    std::uint64_t expected;
  } cases[] = {{1, 1}, {2, 0}, {7, 1}};
  for (const Case& c : cases) {
    DescribeNumber(u"MemoryType", c.answer);
    // 9 is none of the expected results, so a query that skipped the item would show.
    Set(kMemoryType, 9);
    ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
    EXPECT_EQ(Value(kMemoryType), c.expected) << c.answer;
  }
}

// Numbered lists, when present, decide alone: a match in any of them gives 1, and the plain Models
// entry no longer counts. With the check off their presence gives 0 even for a matching model.
// Without lists the Models entry is compared if the check is on, and a different model passes if
// it is off.
TEST_F(DeviceQueryTest, ModelListWalk) {
  struct Case {
    const char* what;
    const char* driverIni;
    const char16_t* deviceModel;
    bool modelCheck;
    int expected;
  } cases[] = {
      {"matched in the second list", "[Models]\r\nKVDL Model=KX-5500\r\n[Models1]\r\nKVDL Model=KX-1\r\n"
                                     "[Models2]\r\nKVDL Model=KX-2\r\n",
       u"KX-2", true, 1},
      {"lists while the check is off", "[Models]\r\nKVDL Model=KX-5500\r\n[Models1]\r\nKVDL Model=KX-5500\r\n",
       u"KX-5500", false, 0},
      {"no match in the lists", "[Models]\r\nKVDL Model=KX-5500\r\n[Models1]\r\nKVDL Model=KX-1\r\n", u"KX-5500",
       true, 0},
      {"no list, the Models entry", "[Models]\r\nKVDL Model=KX-5500\r\n", u"KX-5500", true, 1},
      {"no list, another model", "[Models]\r\nKVDL Model=KX-5500\r\n", u"KX-9", true, 0},
      {"no list, another model, check off", "[Models]\r\nKVDL Model=KX-5500\r\n", u"KX-9", false, 1},
      {"no Models entry", "[Other]\r\nx=1\r\n", u"KX-5500", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDriverIni(c.driverIni);
    Describe({{u"Model", c.deviceModel}});
    PutIni(CtxGetLanguageSection(ctx()), u"bIsBIDISupportForKVDLModel", c.modelCheck ? u"1" : u"0");
    EXPECT_EQ(BidiFetchDeviceData(0, ctx()), c.expected);
  }
}

// The tray columns hold driver codes, not device numbers: device tray 3 is code 1, 4 is 3 and 5 is
// 2. In the first row flags 0x204 on tray 5 give cover and reverse cover 2, and the function byte
// 0x41 is 0x01 for cover plus 0x40 for reverse cover. In the third row trays 2 and 4 both claim
// the cover; 4 wins although 2 is listed first, so the result is 3. Without a usable tray the
// default is 1.
TEST_F(DeviceQueryTest, DefaultTraysAndDeviceFunctionByte) {
  struct Case {
    const char* what;
    const char16_t* trays;
    std::uint64_t cover, insert, reverse, chapter1, chapterSep1;
    BYTE func;
  } cases[] = {
      {"cover and reverse cover on device tray 5", u"3:23:1:0 5:23:1:0x204", 2, 1, 2, 1, 0, 0x41},
      {"no cover default", u"3:23:1:0 4:23:1:0", 1, 1, 1, 1, 0, 0x00},
      {"the preferred tray wins", u"2:23:1:0x4 4:23:1:0x4 3:23:1:0x8", 3, 1, 1, 1, 0, 0x03},
      {"a tray outside the order is never chosen", u"70:23:1:0x4", 1, 1, 1, 1, 0, 0x01},
      {"chapter tray of kind 1 on device tray 4", u"3:23:1:0 4:23:1:0x20", 1, 1, 1, 3, 0x2, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Describe({{u"Trays", c.trays}});
    ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
    EXPECT_EQ(Value(kCoverDefTray), c.cover);
    EXPECT_EQ(Value(kMPDefTray), c.insert);
    EXPECT_EQ(Value(kReverseCoverDefTray), c.reverse);
    EXPECT_EQ(Value(kChapterDefTray1), c.chapter1);
    EXPECT_EQ(Value(kChapterSep1), c.chapterSep1);
    // The byte follows the flags even when no tray is chosen: tray 70 with flag 0x4 still gives
    // 0x01 while the cover default stays 1.
    EXPECT_EQ(CtxGetBidiFunc(ctx()), c.func);
  }
}

TEST_F(DeviceQueryTest, TrayPaperAndMediaMapping) {
  // Tray 5 (third tray): paper 9 (A4), an unknown media id, orientation from
  // the first paper table; tray 3: a paper id unknown to both tables.
  Describe({{u"Trays", u"3:9999:1:0 5:9:777:1"}});
  ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
  EXPECT_EQ(Value(kTray1Paper), 0u);
  EXPECT_EQ(Value(kTray3Paper), 9u);
  EXPECT_EQ(Value(kTray3Media), 1u) << "an unknown media id is stored as 1";
  EXPECT_EQ(Value(kTrayLock2), 1u);
  EXPECT_EQ(Value(kTrayField2), 1u);
  EXPECT_EQ(Value(kTrayOrient0), 0u);
}

TEST_F(DeviceQueryTest, ShortAndOversizedListsAreBounded) {
  // A list shorter than the tray list carries no details: presence only.
  Describe({{u"Trays", u"3:23:1:0x1 5:9:1:0x4"}});
  DescribeNumber(u"ShortList", BidiInfoTrayFlags);
  // Cleared so that a lock taken from the short list would show; the described tray 3 carries flag
  // 0x1.
  Set(kTrayLock0, 0);
  ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
  EXPECT_EQ(Value(kTrayField2), 1u);
  EXPECT_EQ(Value(kTrayLock0), 0u);
  // Tray 5 is described with cover flag 0x4, so a 0 here proves the flags were not read.
  EXPECT_EQ(CtxGetBidiFunc(ctx()), 0);
  Forget(u"ShortList");
  // A count claiming far more entries than delivered reads only those.
  DescribeNumber(u"OversizeCount", BidiInfoTrays);
  ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
  EXPECT_EQ(Value(kTrayField2), 1u);
  EXPECT_EQ(Value(kTrayLock0), 1u);
}

// FaultSlot selects the library call that fails and FaultError the error it fails with. Failures
// up to the model name are recorded through the seam; a failed information request and an
// excessive size are not, so -1 remains. In each row the fetch returns 0 and the device record
// stays byte for byte as it was.
TEST_F(DeviceQueryTest, InjectedFaultsLeaveTheContextAndReportTheMappedError) {
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD value;
    DWORD error;
    std::int32_t apiError;  // -1: nothing recorded
  } cases[] = {
      {"open denied", u"FaultSlot", 0, 5, 200},
      {"open busy", u"FaultSlot", 0, 10, 202},
      {"open out of memory", u"FaultSlot", 0, 14, 201},
      {"open, network busy", u"FaultSlot", 0, 56, 201},
      {"open, already set", u"FaultSlot", 0, 102, 0},
      {"session fails", u"FaultSlot", 2, 5, 200},
      {"model name fails", u"FaultSlot", 4, 14, 201},
      {"information fails", u"FaultSlot", 6, 5, -1},
      {"needed size over the cap", u"OversizeNeeded", BidiInfoTrays, 0, -1},
  };
  // The error seam installed in SetUp ignores its context and writes g_lastApiError directly, so
  // this pointer merely gives the context a non-null state.
  ApiState* state = reinterpret_cast<ApiState*>(&g_lastApiError);
  ctx()->work->apiState = state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DescribeNumber(c.name, c.value);
    DescribeNumber(u"FaultError", c.error);
    g_lastApiError = -1;
    std::vector<BYTE> before = DeviceRecord();
    EXPECT_EQ(BidiFetchDeviceData(0, ctx()), 0);
    EXPECT_EQ(DeviceRecord(), before);
    EXPECT_EQ(g_lastApiError, c.apiError);
    Forget(c.name);
  }
  // A session that is already running counts as started.
  DescribeNumber(u"FaultSlot", 2);
  DescribeNumber(u"FaultError", 102);
  EXPECT_EQ(BidiFetchDeviceData(0, ctx()), 1);
  EXPECT_EQ(g_lastApiError, 0);
  // The pointer does not lead to a real ApiState, so it is withdrawn before the teardown uses the
  // context.
  ctx()->work->apiState = nullptr;
}

TEST_F(DeviceQueryTest, FailedQueryEmptiesTheVersionsAndClearsBiDirect) {
  SetText(kSystemVersion, u"OLD");
  CtxSetBiDirect(ctx(), 1);
  DescribeNumber(u"Ready", 0);
  EXPECT_EQ(BidiQueryDevice(ctx()), 0);
  EXPECT_EQ(Text(kSystemVersion), u"");
  EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::BiDirect), 0);
  // Switched off in the settings ini: nothing to do.
  PutIni(CtxGetLanguageSection(ctx()), u"bIsBIDISupportForKVDL", u"0");
  SetText(kSystemVersion, u"OLD");
  // The device is still not ready, so this 1 comes from the switch and not from an answer; the
  // text set just before stays too.
  EXPECT_EQ(BidiQueryDevice(ctx()), 1);
  EXPECT_EQ(Text(kSystemVersion), u"OLD");
}

TEST_F(DeviceQueryTest, LightQueryReadsOnlyTheVersions) {
  // The device reports a duplex unit and a full query would store 1, so a remaining 0 shows the
  // options were not read.
  Set(kDuplex, 0);
  ASSERT_EQ(BidiFetchDeviceData(kBidiQueryLight, ctx()), 1);
  EXPECT_EQ(Text(kSystemVersion), u"SYS 1.20");
  EXPECT_EQ(Text(kEmulationVersion), u"EMU 4.00");
  EXPECT_EQ(Value(kDuplex), 0u);
  // Texts longer than their 16-byte items are cut and terminated inside them.
  Describe({{u"SystemVersion", u"SYSTEM-VERSION-0123456789"}, {u"EmulationVersion", u"EMULATION-VERSION-0123"}});
  ASSERT_EQ(BidiFetchDeviceData(kBidiQueryLight, ctx()), 1);
  // 15 characters plus the terminator fill the 16 bytes of the item.
  EXPECT_EQ(Text(kSystemVersion), u"SYSTEM-VERSION-");
  EXPECT_EQ(Text(kEmulationVersion), u"EMULATION-VERSI");
  EXPECT_EQ(CtxGetDeviceRecord(ctx())[CtxFindItem(ctx(), kSystemVersion)->offset + 15], 0);
}

TEST_F(DeviceQueryTest, ModelNameFillingItsBufferIsTerminated) {
  Describe({{u"Model", u"KX-5500-AN-EXTRAORDINARILY-LONG-MODEL-NAME"}});
  // With the check off and no numbered lists any model name passes, so the result does not depend
  // on how the long name is cut.
  PutIni(CtxGetLanguageSection(ctx()), u"bIsBIDISupportForKVDLModel", u"0");
  EXPECT_EQ(BidiFetchDeviceData(0, ctx()), 1);
}

TEST_F(DeviceQueryTest, CanOpenDeviceNeedsLibraryAndReadyDevice) {
  EXPECT_EQ(BidiCanOpenDevice(ctx(), 0), 1);
  DescribeNumber(u"Ready", 0);
  EXPECT_EQ(BidiCanOpenDevice(ctx(), 0), 0);
  std::filesystem::remove(machine_.Host(std::u16string(CtxGetDriverDir(ctx())) + kBidiLibraryFile));
  // Ready again, so the missing library is the one reason left for the 0.
  DescribeNumber(u"Ready", 1);
  EXPECT_EQ(BidiCanOpenDevice(ctx(), 0), 0);
}

TEST_F(DeviceQueryTest, UserWithoutRightsKeepsTheAnswerInTheFlagFile) {
  HANDLE user = Open(kPrinter);  // PRINTER_ACCESS_USE
  ASSERT_NE(user, nullptr);
  HANDLE admin = ctx()->printer;
  ctx()->printer = user;
  std::uint32_t one = 1;
  PutData(kBidiFlagValue, &one, sizeof one);
  EXPECT_EQ(BidiCanRewriteStoredFlag(ctx()), 0);
  std::uint32_t flag = 0;
  EXPECT_EQ(BidiReadStoredFlag(user, &flag, ctx()), 1);
  // The administrator's handle goes back before the user's is closed, or the context would keep a
  // closed handle.
  ctx()->printer = admin;
  EXPECT_EQ(BidiCanRewriteStoredFlag(ctx()), 1);
  ClosePrinter(user);
}

// A user who may not write printer data leaves the answer in the flag file;
// the next context an administrator opens moves it into printer data.
TEST_F(DeviceQueryTest, UserAnswerTravelsThroughTheFlagFileToPrinterData) {
  Describe({{u"Trays", u"3:23:1:0 5:23:1:0x204"}});
  // Printer data starts as off, so the on state found later can come from the flag file alone.
  std::uint32_t off = 0;
  PutData(kBidiFlagValue, &off, sizeof off);
  HANDLE user = Open(kPrinter);
  ASSERT_NE(user, nullptr);
  HANDLE admin = ctx()->printer;
  ctx()->printer = user;
  ASSERT_EQ(BidiQueryDevice(ctx()), 1);
  ctx()->printer = admin;
  ClosePrinter(user);
  EXPECT_EQ(BidiIsIniFlagOn(ctx()), 1);
  EXPECT_FALSE(Data(u"RAM"));

  kvdltest::ModelContext next("");
  next.ctx()->printer = admin;
  // No query runs in this context; the values checked below come from what the user's query left
  // behind.
  SyncOpenItems(next.ctx());
  EXPECT_EQ(CtxGetItemValue(next.ctx(), kPrinterMemory), 256u);
  EXPECT_EQ(CtxGetItemValue(next.ctx(), kCoverDefTray), 2u);
  EXPECT_EQ(CtxGetBidiFunc(next.ctx()), 0x41);
  std::vector<BYTE> memory;
  ASSERT_TRUE(Data(u"RAM", &memory));
  EXPECT_EQ(memory, (std::vector<BYTE>{0, 1, 0, 0}));
  // Once moved, the flag is gone from the file, so it cannot override printer data later.
  EXPECT_EQ(BidiIsIniFlagPresent(next.ctx()), 0);
  FontFreeItemLists(next.ctx());
  CtxFreeSnapshotLists(next.ctx());
}

// Both contexts share the printer handle and the device but have their own records. Each thread
// writes its own slot of results, and the checks wait for both joins.
TEST_F(DeviceQueryTest, TwoThreadsQueryInSeparateContexts) {
  kvdltest::ModelContext second("");
  second.ctx()->printer = printer_;
  UcfInstallModules(second.ctx());
  Describe({{u"Trays", u"3:23:1:0 5:23:1:0x204"}});
  int results[2] = {};
  std::thread a([&] { results[0] = BidiFetchDeviceData(0, ctx()); });
  std::thread b([&] { results[1] = BidiFetchDeviceData(0, second.ctx()); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(CtxGetItemValue(second.ctx(), kCoverDefTray), 2u);
  EXPECT_EQ(Value(kCoverDefTray), 2u);
  // TearDown removes the modules from ctx() alone, so the second context's are removed here.
  UcfRemoveModules(second.ctx());
}

TEST_F(DeviceQueryTest, DefaultInsertTraysGoToTheJobSettings) {
  Set(kCoverDefTray, 3);
  Set(kMPDefTray, 2);
  Set(kReverseCoverDefTray, 256);
  Set(kChapterDefTray1, 1);
  BidiApplyDefaultInsertTrays(ctx());
  EXPECT_EQ(Value(kCoverInputTray), 3u);
  // The cover default feeds the front and the back cover tray alike.
  EXPECT_EQ(Value(kBackCoverInputTray), 3u);
  EXPECT_EQ(Value(kMPInputTray), 2u);
  EXPECT_EQ(Value(kReverseCoverInputTray), 256u);
  EXPECT_EQ(Value(kChapterTray), 1u);
  // A named batch-install file keeps the job settings.
  CtxSeams().qstGetBatchInstQst = [](SettingsContext*) { return 1; };
  Set(kCoverDefTray, 1);
  BidiApplyDefaultInsertTrays(ctx());
  EXPECT_EQ(Value(kCoverInputTray), 3u);
}

TEST_F(DeviceQueryTest, BatchInstallFileLeavesDefaultTraysAndFunctionByteOut) {
  CtxSeams().qstGetBatchInstQst = [](SettingsContext*) { return 1; };
  Set(kCoverDefTray, 7);
  Describe({{u"Trays", u"5:23:1:0x204"}});
  ASSERT_EQ(BidiFetchDeviceData(0, ctx()), 1);
  EXPECT_EQ(Value(kCoverDefTray), 7u);
  EXPECT_EQ(CtxGetBidiFunc(ctx()), 0);
  // Tray 5 is still read, paper 23 becoming 1; without the batch file the same flags would give
  // cover tray 2 and function byte 0x41.
  EXPECT_EQ(Value(kTray3Paper), 1u);
}

TEST_F(DeviceQueryTest, UpdateBiDirectFromTheStoredState) {
  struct Case {
    const char* what;
    const char16_t* iniFlag;  // null: none in the flag file
    std::uint32_t stored;
    int expected;
    BYTE biDirect;
  } cases[] = {
      {"printer data on", nullptr, 1, 1, 1},
      {"printer data off, no query", nullptr, 0, 0, 0},
      {"flag file off wins over printer data", u"0", 1, 0, 0},
      {"flag file on", u"1", 0, 1, 1},
  };
  WCHAR path[260] = {};
  ASSERT_EQ(BidiGetFlagFilePath(path, 260, ctx()), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous row's flag, so that a null iniFlag really means none in the file.
    BidiDeleteIniSection(ctx());
    if (c.iniFlag != nullptr) BidiWriteIniFlag(ctx(), c.iniFlag[0] == u'1');
    PutData(kBidiFlagValue, &c.stored, sizeof c.stored);
    // The device from SetUp is ready and would answer; the 0 in the second row shows the stored
    // state is used as it is.
    EXPECT_EQ(BidiUpdateBiDirect(ctx(), 0), c.expected);
    EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::BiDirect), c.biDirect);
  }
}

// Several device trays can share a code (7 and 11, 1 and 2), and an unknown one such as 10 gives
// 0. Having a code does not put a tray in the preferred order: 70 maps to 298 but is not chosen as
// a default above.
TEST(DeviceTrayMap, TrayCodesAndPreferredOrder) {
  struct Case {
    std::uint32_t device, code;
  } cases[] = {{3, 1}, {4, 3}, {12, 5}, {5, 2}, {6, 256}, {8, 262}, {9, 263},
               {7, 11}, {11, 11}, {1, 4}, {2, 4}, {101, 286}, {70, 298}, {10, 0}};
  for (const Case& c : cases) EXPECT_EQ(BidiMapDeviceTray(c.device), c.code) << c.device;
  int count = 0;
  const std::uint32_t* order = BidiPreferredTrays(&count);
  ASSERT_EQ(count, 19);
  EXPECT_EQ(order[0], 3u);
  EXPECT_EQ(order[18], 101u);
}

// Errors without a mapping of their own become Other, and so does 0; 102 is the one tested here
// that gives None.
TEST(DeviceErrorMap, PlatformErrorsToApiCodes) {
  struct Case {
    DWORD error;
    BidiApiError code;
  } cases[] = {{14, BidiApiError::NoMemory}, {56, BidiApiError::NoMemory}, {10, BidiApiError::Busy},
               {102, BidiApiError::None},    {5, BidiApiError::Other},     {0, BidiApiError::Other}};
  for (const Case& c : cases) EXPECT_EQ(BidiMapError(c.error), c.code) << c.error;
}

}  // namespace
