// Scenario export of the sample printer: the time stamp and its names, the
// folder and files a saved settings file becomes, failures that remove the
// folder, and the deletion that trusts nothing the list file names outside
// the printer's scenario folders.
#include "code64/ui64/entry/scenario_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/package_ui_fixture.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/sync/clock.h"

namespace kvdltest {
namespace {

// The item that the event test sets to 1 to put a lock in force.
constexpr std::uint16_t kLockDefault = 10418;
constexpr const char16_t* kUserFile = u"C:\\Users\\user\\office.qst";
constexpr const char16_t* kUserList = u"C:\\Users\\user\\office.lst";
// Follows from the test clock and the user's file: 20261213 for the date, 163000 for the time,
// then the base name of office.qst. A change to the clock in SetUp or to kUserFile must be carried
// over here.
constexpr const char16_t* kFolder = u"C:\\_kvdl\\kvdl\\20261213163000office";

// Globals, because the module table takes a plain function, which cannot reach the fixture. The
// event test clears them itself before use.
std::vector<std::uint32_t> g_events;
std::vector<std::u16string> g_paths;

// Reads the payload as a path for the two scenario codes and leaves it alone for other events,
// whose payload may be something else. The path is copied into a string, so the record does not
// depend on how long the sender keeps its buffer.
std::uint32_t RecordEvent(SettingsContext*, std::uint32_t code, void* payload, void*) {
  if (code == UcfEvScenarioSaved || code == UcfEvScenarioSaved2) {
    g_events.push_back(code);
    g_paths.push_back(static_cast<const WCHAR*>(payload));
  }
  return 0;
}

// Fixture that stops the clock and builds the user's folders, so that folder names, file names and
// list files can be compared with fixed texts. Populate fills the printer's lists, which a test
// then exports; the remaining helpers read the results through the host's file system or the
// platform's file calls.
class ScenarioExportTest : public PackageUiTest {
 protected:
  void SetUp() override {
    PackageUiTest::SetUp();
    // The third member of SYSTEMTIME is the day of the week, so the 0 is not part of the date:
    // this is 13 December 2026, 16:30:00.
    plat::SetTestClock(SYSTEMTIME{2026, 12, 0, 13, 16, 30, 0, 0});
    // CreateDirectoryW makes one level at a time, so the parents come first.
    CreateDirectoryW(u"C:\\Users", nullptr);
    CreateDirectoryW(u"C:\\Users\\user", nullptr);
    CreateDirectoryW(u"C:\\Users\\user\\Documents", nullptr);
  }
  void TearDown() override {
    // The clock is shared by the whole process; left stopped, it would reach into tests that run
    // later.
    plat::UseRealClock();
    PackageUiTest::TearDown();
  }
  // The printer's lists: the ten custom sizes and the stamps of the driver
  // package, and presets and quality sets saved from the context.
  void Populate(SettingsContext* ctx, int presets, int qualities) {
    // The load puts default entry i into the context and the save takes it from there, so the two
    // calls must stay paired and in this order.
    for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
      FreeSizeLoadDefaultEntry(ctx, i);
      PrsSaveFreeSize(ctx, i);
    }
    for (std::int32_t i = 0; i < StampReadDefaultCount(ctx); ++i) {
      StampLoadDefaultEntry(ctx, i);
      PrsSaveStamp(ctx, i);
    }
    // The name and comment go into the printer's preset list, the settings themselves into the
    // file; the export later needs both. A failing ASSERT in here leaves Populate but not the
    // calling test.
    for (int i = 0; i < presets; ++i) {
      const std::u16string n = Num(i);
      const std::u16string path = SettingsDir() + u"\\P" + n + u".qsd";
      ASSERT_EQ(PrsAppendPreset(ctx, path.c_str(), (u"Preset " + n).c_str(), (u"Comment " + n).c_str()), 1);
      ASSERT_EQ(QstSaveSettings(printer_, path.c_str(), QstFlagPreset, ctx), 1);
    }
    const std::u16string ini = SettingsIni(ctx);
    for (int i = 0; i < qualities; ++i) {
      const std::u16string path = SettingsDir() + u"\\S" + Num(i) + u".qsq";
      const std::u16string name = u"Quality " + Num(i);
      QualityInstallAddEntry(ini.c_str(), path.c_str(), name.c_str(), i, ctx);
      // The save on the next line receives just the context and the index, so the name has to be
      // in the context item before it.
      CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmUserSetName), name.c_str());
      PrsSaveQualityIndex(ctx, i);
    }
  }
  static std::u16string Num(int i) {
    const std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
  }
  // Binary mode keeps the \r\n pairs that the expected texts spell out. A file that cannot be
  // opened gives an empty string.
  std::string Bytes(const std::u16string& path) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // With the error code passed in, a missing folder gives an empty list instead of an exception.
  // The names are sorted because a directory iterator promises no order.
  std::vector<std::string> FolderFiles(const std::u16string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(machine_.Host(folder), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // True for folders as well as files, and used for both.
  bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  void ExpectBytes(const std::u16string& path, const std::string& golden) {
    const std::string got = Bytes(path);
    EXPECT_EQ(got, golden) << "got:\n"
                           << HexDump(got.data(), got.size()) << "golden:\n"
                           << HexDump(golden.data(), golden.size());
  }
};

// ---- Names ----

TEST_F(ScenarioExportTest, TheTestClockGivesTheStampAndTheNames) {
  const SYSTEMTIME t{2026, 12, 0, 13, 16, 30, 0, 0};
  // Six digits and the terminator. Read as a base-36 number, U9SR60 is 1830443400.
  WCHAR digits[7] = {};
  InstFormatScenarioStamp(InstScenarioTimeValue(t), digits);
  EXPECT_EQ(std::u16string(digits), u"U9SR60");

  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 1, 1);
  WCHAR path[kMaxPathChars] = {};
  ASSERT_EQ(InstMakeScenarioPath(kUserFile, path, ctx), 1);
  EXPECT_EQ(std::u16string(path), std::u16string(kFolder) + u"\\QU9SR601.qsb");
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, path), 1);
  // A file name is Q, the six stamp digits, one index digit and the extension. Preset 0 is U9SR60
  // with 0 and the scenario file U9SR60 with 1, whereas quality sets use the stamp counted up
  // once: U9SR61 with 0.
  EXPECT_EQ(FolderFiles(kFolder), (std::vector<std::string>{"QU9SR600.qsd", "QU9SR601.qsb", "QU9SR610.qsq"}));
}

TEST_F(ScenarioExportTest, StampDigitsCountUpAndBackInBase36) {
  // The digits run from 0 to 9 and on from A to Z. In 00009Z the Z turns to 0 and carries, and the
  // 9 becomes A, giving 0000A0. ZZZZZZ has no place left to carry into and wraps to zeros;
  // stepping back must undo each case exactly.
  struct Case {
    const char16_t* from;
    const char16_t* up;
  } cases[] = {{u"00000Z", u"000010"}, {u"ZZZZZZ", u"000000"}, {u"U9SR60", u"U9SR61"}, {u"00009Z", u"0000A0"}};
  for (const Case& c : cases) {
    std::u16string d = c.from;
    // The name is changed in place and keeps its six digits, so the string's own buffer can be
    // passed.
    InstStepBase36Name(d.data());
    EXPECT_EQ(d, c.up) << std::string(c.from, c.from + 6);
    InstStepBackBase36Name(d.data());
    EXPECT_EQ(d, c.from);
  }
  std::u16string zero = u"000000";
  InstStepBackBase36Name(zero.data());
  EXPECT_EQ(zero, u"ZZZZZZ");
}

TEST_F(ScenarioExportTest, ALongBaseNameIsCutSoThePathFits) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string longPath = u"C:\\Users\\user\\" + std::u16string(230, u'n') + u".qst";
  WCHAR path[kMaxPathChars] = {};
  ASSERT_EQ(InstMakeScenarioPath(longPath.c_str(), path, ctx), 1);
  const std::u16string made = path;
  // With the terminator this is the 260 characters of MAX_PATH. The parent folder takes 14
  // characters, the time stamp 14 and the file part 13, which leaves room for 218 of the 230
  // letters.
  EXPECT_EQ(made.size(), 259u) << std::string(made.begin(), made.end());
  EXPECT_EQ(made.substr(made.size() - 13), u"\\QU9SR601.qsb");
  // Nothing has been saved yet, so it is making the path that creates the folder.
  EXPECT_TRUE(Exists(made.substr(0, made.size() - 13)));
}

// ---- Files ----

TEST_F(ScenarioExportTest, NoPresetsAndNoQualitySets) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 0, 0);
  // Receives the path of the scenario file, which the caller does not have to work out from the
  // clock.
  WCHAR scenario[kMaxPathChars] = {};
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, scenario), 1);
  const std::u16string qsb = std::u16string(kFolder) + u"\\QU9SR601.qsb";
  EXPECT_EQ(std::u16string(scenario), qsb);
  const std::u16string lang = IniGetSharedSection(ctx);
  EXPECT_EQ(IniText(qsb, lang, u"NumDeficonfiles"), u"0");
  EXPECT_EQ(IniText(qsb, lang, u"NumDefqualityfiles"), u"0");
  // The comparison covers the whole list file, including key order and line ends. Without presets
  // and quality sets there is no OtherFiles line at all.
  ExpectBytes(kUserList,
              "[ScenarioInstallData]\r\n"
              "TARVOKVDLDriverFileList=1\r\n"
              "DefaultQst=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR601.qsb\r\n"
              "DriverType=KVDL\r\n"
              "QstFileOSVersion=1\r\n"
              "DriverVersion=7.62\r\n"
              "DrvInst=KVDL Sample\r\n");
}

TEST_F(ScenarioExportTest, ThreePresetsAndTwoQualitySets) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 3, 2);
  // The path is optional; a caller that has no use for it passes null.
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
  const std::u16string folder = kFolder;
  const std::u16string qsb = folder + u"\\QU9SR601.qsb";
  const std::u16string lang = IniGetSharedSection(ctx);
  // The keys count from 1 but the file names from 0, so Deficonfiles3 names QU9SR602.qsd. The
  // %sysdir% prefix is stored unexpanded, because the place it leads to depends on where the
  // scenario is installed.
  struct Key {
    const char16_t* key;
    const char16_t* value;
  } keys[] = {
      {u"NumDeficonfiles", u"3"},
      {u"Deficonfiles1", u"%sysdir%QU9SR600.qsd"},
      {u"Deficonfiles3", u"%sysdir%QU9SR602.qsd"},
      {u"NumDefqualityfiles", u"2"},
      {u"Defqualityfiles1", u"%sysdir%QU9SR610.qsq"},
      {u"Defqualityfiles2", u"%sysdir%QU9SR611.qsq"},
      {u"FreeSizeCount", u"10"},
      {u"QstVersion", u"322"},
  };
  for (const Key& k : keys) EXPECT_EQ(IniText(qsb, lang, k.key), k.value) << std::string(k.key, k.key + 10);
  // The number of stamps comes from the driver package, so it is compared with the printer's own
  // count rather than a fixed one.
  EXPECT_EQ(IniText(qsb, lang, u"StampCount"), Num(PrsGetStampCount(ctx)));
  EXPECT_EQ(IniText(qsb, u"ScenarioInstallData", u"DefaultQstName"), kUserFile);
  WCHAR name[kStoredKeyChars] = {};
  // Index 9 is the last of the ten custom sizes.
  PrsFormatFreeSizeSection(name, 9, ctx);
  EXPECT_EQ(Section(qsb, name), Section(SettingsIni(ctx), name));
  // Two missing sections would compare as equal, so the copy must also have content.
  EXPECT_FALSE(Section(qsb, name).empty());

  // Each preset file holds the preset's section with the list's name and
  // comment; each quality file the set's section with its name.
  const std::u16string preset = folder + u"\\QU9SR602.qsd";
  EXPECT_EQ(IniText(preset, lang, u"setname"), u"Preset 2");
  EXPECT_EQ(IniText(preset, lang, u"setcomment"), u"Comment 2");
  EXPECT_EQ(IniText(preset, u"ScenarioInstallData", u"DriverType"), u"KVDL");
  const std::u16string quality = folder + u"\\QU9SR611.qsq";
  EXPECT_EQ(IniText(quality, lang, u"qualityname"), u"Quality 1");
  EXPECT_EQ(IniText(quality, u"ScenarioInstallData", u"DrvInst"), u"KVDL Sample");

  // OtherFiles is numbered straight through: 1 to 3 are the presets and 4 and 5 the quality sets.
  // The scenario file itself stands under DefaultQst instead.
  ExpectBytes(kUserList,
              "[ScenarioInstallData]\r\n"
              "TARVOKVDLDriverFileList=1\r\n"
              "DefaultQst=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR601.qsb\r\n"
              "OtherFiles1=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR600.qsd\r\n"
              "OtherFiles2=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR601.qsd\r\n"
              "OtherFiles3=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR602.qsd\r\n"
              "OtherFiles4=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR610.qsq\r\n"
              "OtherFiles5=C:\\_kvdl\\kvdl\\20261213163000office\\QU9SR611.qsq\r\n"
              "DriverType=KVDL\r\n"
              "QstFileOSVersion=1\r\n"
              "DriverVersion=7.62\r\n"
              "DrvInst=KVDL Sample\r\n");
  // The user's own file got the header and the settings.
  EXPECT_EQ(IniText(kUserFile, u"ScenarioInstallData", u"DriverType"), u"KVDL");
  EXPECT_EQ(IniText(kUserFile, u"KVDL Sample", u"QstVersion"), u"322");
}

TEST_F(ScenarioExportTest, TwoSavesInOneSecondShareTheFolder) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 2, 0);
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
  const std::u16string preset = std::u16string(kFolder) + u"\\QU9SR601.qsd";
  EXPECT_EQ(IniText(preset, IniGetSharedSection(ctx), u"setname"), u"Preset 1");
  // Index 1 is the second preset, whose file is the QU9SR601.qsd read above. The new name shows
  // that the second save rewrites the files it finds in the folder.
  IniWriteString(CtxGetPrinterName(ctx), u"PresetList1Name", u"Renamed", SettingsIni(ctx).c_str());
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
  // The clock stands still, so both saves arrive at the same folder name and no second folder
  // appears.
  EXPECT_EQ(FolderFiles(u"C:\\_kvdl\\kvdl"), std::vector<std::string>{"20261213163000office"});
  EXPECT_EQ(IniText(preset, IniGetSharedSection(ctx), u"setname"), u"Renamed");
}

// ---- Failures ----

TEST_F(ScenarioExportTest, AFailedExportRemovesTheFolderAndStillSavesTheUsersFile) {
  // Each spoil function changes the settings ini after Populate has filled it, so the fault lies
  // in what the export reads. The lambdas capture nothing, which lets them be held as plain
  // function pointers.
  struct Case {
    const char* name;
    int presets;
    int qualities;
    void (*spoil)(SettingsContext* ctx, const std::u16string& ini);
  } cases[] = {
      {"a custom size missing", 0, 0,
       [](SettingsContext* ctx, const std::u16string& ini) {
         WCHAR name[kStoredKeyChars] = {};
         PrsFormatFreeSizeSection(name, 3, ctx);
         WritePrivateProfileSectionW(name, nullptr, ini.c_str());
       }},
      {"40 quality sets listed", 0, 1,
       [](SettingsContext* ctx, const std::u16string& ini) {
         // The count claims 40 sets although Populate saved one.
         IniWriteString(CtxGetPrinterName(ctx), u"QualityCount", u"40", ini.c_str());
       }},
      {"17 presets listed", 1, 0,
       [](SettingsContext* ctx, const std::u16string& ini) {
         IniWriteString(CtxGetPrinterName(ctx), u"Count", u"17", ini.c_str());
       }},
      {"a preset file missing", 1, 0,
       [](SettingsContext* ctx, const std::u16string& ini) {
         IniWriteString(CtxGetPrinterName(ctx), u"PresetList0", u"C:\\_kvdl\\none.qsd", ini.c_str());
       }},
      {"a stamp section too large to copy whole", 0, 0,
       [](SettingsContext* ctx, const std::u16string& ini) {
         WCHAR name[kStoredKeyChars] = {};
         PrsFormatStampSection(name, 0, ctx);
         const std::u16string big(200, u'x');
         // 200 values of 200 characters are 40000 characters before the keys are counted, more
         // than the 32767 that the Windows profile calls can return for one section.
         for (int i = 0; i < 200; ++i) IniWriteString(name, (u"Pad" + Num(i)).c_str(), big.c_str(), ini.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the round before, so the checks at the end prove that this round wrote
    // it.
    DeleteFileW(kUserFile);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    Populate(ctx, c.presets, c.qualities);
    c.spoil(ctx, SettingsIni(ctx));
    // The x makes sure that the empty string checked below was set by the save and was not there
    // from the start.
    WCHAR scenario[kMaxPathChars] = {u'x'};
    // The answer stands for the user's own file. That the scenario failed shows in the empty path
    // and the missing folder.
    EXPECT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, scenario), 1);
    EXPECT_EQ(std::u16string(scenario), u"");
    EXPECT_FALSE(Exists(kFolder));
    EXPECT_EQ(IniText(kUserFile, u"KVDL Sample", u"QstVersion"), u"322");
    EXPECT_EQ(IniText(kUserFile, u"ScenarioInstallData", u"DriverType"), u"KVDL");
  }
}

TEST_F(ScenarioExportTest, LocksInForceSendEvents63And64) {
  std::int32_t count = 0;
  // The table in use is remembered with its count, so it can be put back at the end of the test.
  const UcfModule* saved = GetUcfModuleTable(&count);
  UcfModule rows[kUcfModuleCount] = {};
  // The handler goes into a copy, which leaves the saved rows as they were. The second bound keeps
  // the copying inside the array if the table is longer, and rows without a source stay zero.
  for (std::int32_t i = 0; i < count && i < kUcfModuleCount; ++i) rows[i] = saved[i];
  rows[kUcfModuleCount - 1].onEvent = RecordEvent;
  UcfSetModuleTable(rows, kUcfModuleCount);
  g_paths.clear();
  // Events are cleared in each round but paths are not, so the two paths counted after the loop
  // also show that the unlocked round sent none.
  for (bool locked : {false, true}) {
    g_events.clear();
    {
      Context ctx(printer_);
      ASSERT_NE(ctx.ctx, nullptr);
      Populate(ctx, 1, 1);
      CtxSetItemValue(ctx, kLockDefault, locked ? 1 : 0);
      ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
    }
    const std::vector<std::uint32_t> expected =
        locked ? std::vector<std::uint32_t>{UcfEvScenarioSaved, UcfEvScenarioSaved2} : std::vector<std::uint32_t>{};
    EXPECT_EQ(g_events, expected);
  }
  // Both carry the presets' counter: 63 the last preset's file, 64 the last
  // quality set's index under that counter, which a reader counts up once.
  ASSERT_EQ(g_paths.size(), 2u);
  EXPECT_EQ(g_paths[0], std::u16string(kFolder) + u"\\QU9SR601.qsd");
  EXPECT_EQ(g_paths[1], std::u16string(kFolder) + u"\\QU9SR601.qsq");
  UcfSetModuleTable(saved, count);
}

// ---- Read back by batch installation ----

// A second printer whose driver-directory ini names the scenario file as its
// default settings file gets the three presets and two quality sets. The
// administrator puts the files the list file names where "%sysdir%" leads.
TEST_F(ScenarioExportTest, BatchInstallationAppliesTheScenarioToASecondPrinter) {
  // Declared outside the block because the path is needed after the first printer's context has
  // been closed.
  std::u16string qsb;
  {
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    Populate(ctx, 3, 2);
    WCHAR made[kMaxPathChars] = {};
    ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, made), 1);
    qsb = made;
  }
  // PRINTER_INFO_2W takes pointers to writable text, hence strings with data() instead of
  // literals. The driver is the sample's own, so both printers read the same driver-directory ini.
  std::u16string driver = u"KVDL Sample", name = u"Branch", port = u"FILE:";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE branch = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(branch, nullptr);
  {
    Context ctx(branch);
    ASSERT_NE(ctx.ctx, nullptr);
    // The leaf x.qsd is a dummy. The name is expanded for the second printer, and what stands up
    // to and including the last backslash is the folder sought.
    WCHAR sysdir[kMaxPathChars] = u"%sysdir%x.qsd";
    ASSERT_NE(EnvExpandFileName(sysdir, kMaxPathChars, ctx), 0);
    const std::u16string target(sysdir, std::u16string_view(sysdir).rfind(u'\\') + 1);
    // Three presets and two quality sets make five OtherFiles entries. Each is copied under its
    // own leaf name, since the scenario file refers to it as %sysdir% and that name.
    for (int i = 1; i <= 5; ++i) {
      const std::u16string other = IniText(kUserList, u"ScenarioInstallData", u"OtherFiles" + Num(i));
      ASSERT_TRUE(CopyFileW(other.c_str(), (target + other.substr(other.rfind(u'\\') + 1)).c_str(), FALSE));
    }
    const std::u16string lang = IniGetSharedSection(ctx);
    // The scenario file is not copied; the ini names it where the export put it.
    Put(DriverIni(), lang, u"DefaultQst", qsb.c_str());
    EXPECT_EQ(InstApplyDefaultSettingsFile(0, 0, ctx), 1);
    EXPECT_EQ(PrsGetPresetCount(ctx), 3);
    EXPECT_EQ(PrsGetQualityCount(ctx), 2);
    EXPECT_EQ(IniText(SettingsIni(ctx), u"Branch", u"PresetList2Name"), u"Preset 2");
    EXPECT_EQ(IniText(SettingsIni(ctx), u"Branch", u"QualityList1Name"), u"Quality 1");
    // A finished batch installation is marked in three places: the settings ini here, the flag in
    // the context and the printer's data, which is read at the end.
    EXPECT_EQ(IniText(SettingsIni(ctx), u"Branch", u"BatchInstallDone"), u"1");
    EXPECT_EQ(CtxGetFlagByte(ctx, DmFlagByte::BatchInst), 1);
  }
  std::u16string done = u"BatchInstallDone";
  DWORD type = 0, needed = 0, value = 0;
  // Asked of the second printer's own handle, because the value belongs to that printer and not to
  // the fixture's.
  EXPECT_EQ(GetPrinterDataW(branch, done.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 1u);
  ClosePrinter(branch);
}

// ---- Deletion ----

TEST_F(ScenarioExportTest, DeletingTheSettingsFileRemovesItsScenario) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 2, 1);
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
  // A file the export did not make. It must survive the deletion, and it keeps the folder from
  // being empty.
  machine_.WriteFile(std::u16string(kFolder) + u"\\keep.txt", "mine");
  ASSERT_EQ(InstDeleteSettingsFile(kUserFile, ctx), 1);
  EXPECT_FALSE(Exists(kUserFile));
  EXPECT_FALSE(Exists(kUserList));
  // Only the scenario's own files went; the folder stays for the other.
  EXPECT_EQ(FolderFiles(kFolder), std::vector<std::string>{"keep.txt"});
  DeleteFileW((std::u16string(kFolder) + u"\\keep.txt").c_str());
  // The clock has not moved, so this save uses the same folder again. With the foreign file gone,
  // the deletion can now remove the folder too.
  ASSERT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, nullptr), 1);
  ASSERT_EQ(InstDeleteSettingsFile(kUserFile, ctx), 1);
  EXPECT_FALSE(Exists(kFolder));
  // The settings file no longer exists, which is answered with 0.
  EXPECT_EQ(InstDeleteSettingsFile(kUserFile, ctx), 0);
}

TEST_F(ScenarioExportTest, AListFileNamingAnythingElseLosesOnlyItself) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // The name has the right form, but the file lies outside the scenario folders.
  machine_.WriteFile(u"C:\\Users\\user\\Documents\\QU9SR601.qsb", "x");
  // Besides setting the count, this write makes sure that the settings ini exists; the check that
  // it survives would otherwise mean nothing.
  IniWriteString(CtxGetPrinterName(ctx), u"Count", u"0", SettingsIni(ctx).c_str());
  machine_.WriteFile(u"C:\\_kvdl\\kvdl\\notdigits\\QU9SR601.qsb", "x");
  machine_.WriteFile(u"C:\\_kvdl\\kvdl\\20261213163000a\\QU9SR601.qsd", "x");
  machine_.WriteFile(u"C:\\_kvdl\\kvdl\\20261213163000b\\sub\\QU9SR601.qsb", "x");
  const std::u16string settingsIni = SettingsIni(ctx);
  // Each path differs from a proper scenario file in one respect: place, folder name without the
  // time digits, extension, a level too deep, a step through "..", forward slashes, or being the
  // printer's settings ini. A deletion that compared only the start or the end of the path would
  // let some of them through.
  const char16_t* named[] = {
      u"C:\\Users\\user\\Documents\\QU9SR601.qsb",
      u"C:\\_kvdl\\kvdl\\notdigits\\QU9SR601.qsb",
      u"C:\\_kvdl\\kvdl\\20261213163000a\\QU9SR601.qsd",
      u"C:\\_kvdl\\kvdl\\20261213163000b\\sub\\QU9SR601.qsb",
      u"C:\\_kvdl\\kvdl\\20261213163000a\\..\\20261213163000b\\QU9SR601.qsb",
      u"C:/_kvdl/kvdl/20261213163000a/QU9SR601.qsb",
      settingsIni.c_str(),
  };
  for (const char16_t* n : named) {
    SCOPED_TRACE(std::string(n, n + std::char_traits<char16_t>::length(n)));
    // Written anew in each round, as the deletion removes the list file even when it refuses the
    // path named inside.
    machine_.WriteFile(kUserList, "[ScenarioInstallData]\r\nDefaultQst=" +
                                      std::string(n, n + std::char_traits<char16_t>::length(n)) + "\r\n");
    EXPECT_EQ(InstDeleteScenario(kUserFile, ctx), 1);
    EXPECT_FALSE(Exists(kUserList));
  }
  // Checked after the loop, so that a file also counts as lost if a later entry caused its
  // deletion.
  for (const char16_t* n : {u"C:\\Users\\user\\Documents\\QU9SR601.qsb", u"C:\\_kvdl\\kvdl\\notdigits\\QU9SR601.qsb",
                            u"C:\\_kvdl\\kvdl\\20261213163000a\\QU9SR601.qsd",
                            u"C:\\_kvdl\\kvdl\\20261213163000b\\sub\\QU9SR601.qsb"})
    EXPECT_TRUE(Exists(n));
  EXPECT_TRUE(Exists(SettingsIni(ctx)));
  // Without a list file nothing else goes.
  machine_.WriteFile(kUserFile, "x");
  // The last round has already removed the list file, so only the settings file itself is left to
  // delete.
  EXPECT_EQ(InstDeleteSettingsFile(kUserFile, ctx), 1);
  EXPECT_TRUE(Exists(u"C:\\_kvdl\\kvdl\\20261213163000a\\QU9SR601.qsd"));
}

TEST_F(ScenarioExportTest, NoStepFollowsALinkInTheScenarioFolder) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Populate(ctx, 1, 0);
  // A name of the scenario planted as a link to a file elsewhere.
  machine_.WriteFile(u"C:\\Users\\user\\target.txt", "keep");
  CreateDirectoryW(u"C:\\_kvdl\\kvdl", nullptr);
  CreateDirectoryW(kFolder, nullptr);
  // QU9SR600.qsd is the name preset 0 will get. It is known in advance because the clock is fixed,
  // so the link is in place before the export starts.
  std::filesystem::create_symlink(machine_.Host(u"C:\\Users\\user\\target.txt"),
                                  machine_.Host(std::u16string(kFolder) + u"\\QU9SR600.qsd"));
  WCHAR scenario[kMaxPathChars] = {};
  EXPECT_EQ(InstSaveSettingsFile(printer_, kUserFile, ctx, scenario), 1);
  EXPECT_EQ(std::u16string(scenario), u"");
  // Writing through the link would have changed this text, and deleting through it would have
  // removed the file. The folder goes, link included, while the target stays.
  EXPECT_EQ(Bytes(u"C:\\Users\\user\\target.txt"), "keep");
  EXPECT_FALSE(Exists(kFolder));
}

}  // namespace
}  // namespace kvdltest
