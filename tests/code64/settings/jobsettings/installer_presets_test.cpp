// Installer presets: the list file named by DefaultQst, the import of the
// shipped settings files it names (the 16-entry limit, the first file and
// listed leaves), the re-validation of the listed presets, the folders a
// list may name, and the batch-install question.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/model/model_seams.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

class InstallerPresets : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    PrsInstallSeams();
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    WCHAR dir[260] = {};
    PrnGetDriverDir(printer_, dir);
    driverDir_ = dir;
    if (!driverDir_.empty() && driverDir_.back() != u'\\') driverDir_ += u'\\';
  }
  void TearDown() override {
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  std::u16string Printer() { return CtxGetPrinterName(ctx()); }
  std::u16string Lang() { return IniGetLangSection(ctx()); }
  // A list file in the driver folder naming the shipped files (bare names,
  // found in the driver folder), each shipped with its name and comment.
  std::u16string WriteList(const std::vector<std::string>& leaves, const std::string& count = "") {
    std::string list = "[" + Narrow(Lang()) + "]\r\nNumDeficonfiles=" +
                       (count.empty() ? std::to_string(leaves.size()) : count) + "\r\n";
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      list += "Deficonfiles" + std::to_string(i + 1) + "=" + leaves[i] + "\r\n";
      machine_.WriteFile(driverDir_ + Wide(leaves[i]),
                         "[" + Narrow(Lang()) + "]\r\nsetname=Set " + leaves[i] + "\r\nsetcomment=shipped\r\n");
    }
    const std::u16string path = driverDir_ + u"KXPRESET.INI";
    machine_.WriteFile(path, list);
    PutIni(Printer(), u"DefaultQst", path);
    return path;
  }
  std::u16string Entry(std::int32_t i, int kind = 0) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, kind);
    return Ini(Printer(), key);
  }
  // Copies a file of the sample data in models/ into a folder of the machine.
  void ShipSample(const std::string& leaf, const std::u16string& folder) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/" + leaf, std::ios::binary);
    ASSERT_TRUE(in) << leaf;
    machine_.WriteFile(folder + Wide(leaf),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // The sample preset list and its shipped files in the driver folder, named
  // by the printer's DefaultQst.
  std::u16string ShipSampleList() {
    for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) ShipSample(leaf, driverDir_);
    const std::u16string list = driverDir_ + u"KX55PRST.INI";
    PutIni(Printer(), u"DefaultQst", list);
    return list;
  }
  // Presets user0.qsd, user1.qsd, ... after the listed ones.
  void ListUserPresets(int n) {
    for (int i = 0; i < n; ++i)
      PrsAppendPreset(ctx(), (u"C:\\_kvdl\\user" + Wide(std::to_string(i)) + u".qsd").c_str(), u"User", u"");
  }
  static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  std::u16string driverDir_;
  SettingsSeams saved_{};
};

TEST_F(InstallerPresets, ListFileMustLieInTheDriverOrSettingsFolder) {
  const struct {
    std::u16string path;
    int allowed;
  } cases[] = {
      {u"C:\\_kvdl\\list.ini", 1},
      {u"C:\\_kvdl\\sub\\list.ini", 1},
      {u"C:\\_kvdl\\..\\Windows\\win.ini", 0},
      {u"C:\\_kvdl\\a\\..\\..\\x.ini", 0},
      {u"C:\\Users\\bob\\list.ini", 0},
      {u"C:\\_kvdlx\\list.ini", 0},
      {u"\\\\server\\share\\list.ini", 0},
      {u"C:\\_kvdl", 0},
      {u"C:\\_kvdl\\..list.ini", 1},  // a name starting with two dots is no step up
  };
  for (const auto& c : cases)
    EXPECT_EQ(QstIsInstallerPathAllowed(c.path.c_str(), ctx()), c.allowed) << Narrow(c.path);
  EXPECT_EQ(QstIsInstallerPathAllowed((driverDir_ + u"list.ini").c_str(), ctx()), 1);

  WCHAR buf[260] = {};
  PutIni(Printer(), u"DefaultQst", u"C:\\Users\\bob\\list.ini");
  EXPECT_EQ(QstGetDefaultQstPath(buf, ctx()), 0);
  EXPECT_EQ(buf[0], 0);
  PutIni(Printer(), u"DefaultQst", u"C:\\_kvdl\\list.ini");
  EXPECT_EQ(QstGetDefaultQstPath(buf, ctx()), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\list.ini");
}

TEST_F(InstallerPresets, ImportOfAnEmptyListAnswersOneAndAddsNothing) {
  const std::u16string list = WriteList({}, "0");
  EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), 0xC1, ctx(), 0, nullptr), 1);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 0);
  // Without the count it answers 1 as well; re-validation gives up instead.
  const std::u16string bare = WriteList({}, "");
  machine_.WriteFile(bare, "[" + Narrow(Lang()) + "]\r\n");
  EXPECT_EQ(QstImportDefaultPresets(bare.c_str(), Lang().c_str(), 0xC1, ctx(), 0, nullptr), 1);
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 0);
}

TEST_F(InstallerPresets, ImportSkipsTheFirstFileAndStopsAtSixteen) {
  const std::u16string list = WriteList({"KXONE.QSD", "KXTWO.QSD", "KXTHREE.QSD", "KXFOUR.QSD"});
  for (int i = 0; i < 15; ++i)
    PrsAppendPreset(ctx(), (u"C:\\_kvdl\\user" + Wide(std::to_string(i)) + u".qsd").c_str(), u"User", u"");
  ASSERT_EQ(PrsGetPresetCount(ctx()), 15);
  EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), 0xC1, ctx(), 0, nullptr), 1);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 16);
  EXPECT_EQ(Entry(15), u"C:\\_kvdl\\KXTWO.qsr");
  EXPECT_EQ(Entry(15, 1), u"Set KXTWO.QSD");
  EXPECT_EQ(Entry(15, 2), u"shipped");
}

TEST_F(InstallerPresets, ImportAddsOnlyLeavesNotListedAndInstallationMarksTheList) {
  const std::u16string list = WriteList({"KXONE.QSD", "KXTWO.QSD", "KXTHREE.QSD"});
  QstPresetEntry listed{};
  std::u16string two = u"C:\\_kvdl\\KXTWO.qsr";
  two.copy(listed.file, two.size());
  EXPECT_EQ(QstFindListedLeaf(u"C:\\x\\kxtwo.qsr", 1, &listed, nullptr), 1);
  EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), 0xC1, ctx(), 1, &listed), 1);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 1);
  EXPECT_EQ(Entry(0), u"C:\\_kvdl\\KXTHREE.qsr");
  WCHAR done[8] = {};
  IniGetString(Lang().c_str(), u"DrvInstPresetDone", u"", done, 8, list.c_str());
  EXPECT_EQ(std::u16string(done), u"");

  // Installation mode clears nothing, adds every file and marks the list.
  PrsClearPresets(ctx());
  EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), 0x141, ctx(), 0, nullptr), 1);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 3);
  IniGetString(Lang().c_str(), u"DrvInstPresetDone", u"", done, 8, list.c_str());
  EXPECT_EQ(std::u16string(done), u"1");
}

TEST_F(InstallerPresets, ShippedPathsThatLeaveTheFoldersAreSkipped) {
  const std::u16string list = WriteList({"KXONE.QSD", "KXTWO.QSD"});
  IniWriteString(Lang().c_str(), u"Deficonfiles2", u"C:\\Users\\bob\\evil.qsd", list.c_str());
  machine_.WriteFile(u"C:\\Users\\bob\\evil.qsd", "[" + Narrow(Lang()) + "]\r\nsetname=Evil\r\n");
  EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), 0x141, ctx(), 0, nullptr), 1);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 1);
  EXPECT_EQ(Entry(0), u"C:\\_kvdl\\KXONE.qsr");
  // The re-validation needs every listed file.
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 0);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
}

TEST_F(InstallerPresets, RevalidationKeepsUnlistedCopiesAndDropsFailingListedOnes) {
  WriteList({"KXONE.QSD", "KXTWO.QSD"});
  // Private copies: one no longer shipped, one shipped whose watermark now
  // fails the type gate.
  const std::u16string key = CtxGetItemName(ctx(), item::kdmFuncSelectWaterMark);
  const std::string wm = "[" + Narrow(Printer()) + "]\r\n" + Narrow(key) + "=1\r\n";
  machine_.WriteFile(u"C:\\_kvdl\\KXOLD.qsr", wm);
  machine_.WriteFile(u"C:\\_kvdl\\KXTWO.qsr", wm);
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\KXOLD.qsr", u"Old", u"");
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\KXTWO.qsr", u"Two", u"");
  CtxSetItemValue(ctx(), item::kdmFunc2SelectTintBlockUI, 1);

  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 1);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
  EXPECT_EQ(Entry(0), u"C:\\_kvdl\\KXOLD.qsr");
  EXPECT_EQ(Entry(0, 1), u"Old");
}

TEST_F(InstallerPresets, RevalidationWithoutAListLeavesThePresets) {
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\a.qsr", u"A", u"");
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 0);
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
}

// With 15 presets listed an import adds one file of the sample list: the
// re-validation's import passes over the first shipped file, an installation
// takes it. A second import finds the list full.
TEST_F(InstallerPresets, SampleListFillsOnlyTheSixteenthPlace) {
  const std::u16string list = ShipSampleList();
  const struct {
    std::uint32_t flags;
    std::u16string added;
    std::u16string name;
  } cases[] = {
      {kQstImportAdd | kQstImportGates | kQstImportNewOnly, u"C:\\_kvdl\\KX55DRFT.qsr", u"Draft"},
      {kQstImportAdd | kQstImportGates | kQstImportInstalling, u"C:\\_kvdl\\KX55STD.qsr", u"Standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    PrsClearPresets(ctx());
    ListUserPresets(15);
    EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), c.flags, ctx(), 0, nullptr), 1);
    ASSERT_EQ(PrsGetPresetCount(ctx()), 16);
    EXPECT_EQ(Entry(15), c.added);
    EXPECT_EQ(Entry(15, 1), c.name);
    EXPECT_EQ(QstImportDefaultPresets(list.c_str(), Lang().c_str(), c.flags, ctx(), 0, nullptr), 1);
    EXPECT_EQ(PrsGetPresetCount(ctx()), 16);
  }
  // The same through the re-validation: the 15 presets stay.
  PrsClearPresets(ctx());
  ListUserPresets(15);
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 1);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 16);
  EXPECT_EQ(Entry(14), u"C:\\_kvdl\\user14.qsd");
  EXPECT_EQ(Entry(15), u"C:\\_kvdl\\KX55DRFT.qsr");
}

// The private copies of the sample data carry a condition that fails on this
// printer: KX55OLD.QSR, no longer shipped, stays; KX55DRFT.QSR, still
// shipped, is dropped. The import then adds the shipped files not listed
// before (never the first).
TEST_F(InstallerPresets, RevalidationOfTheSampleCopies) {
  MdlInstallSeams();
  ShipSampleList();
  for (const char* leaf : {"KX55OLD.QSR", "KX55DRFT.QSR"}) ShipSample(leaf, u"C:\\_kvdl\\");
  ASSERT_EQ(QstCheckConditions(u"C:\\_kvdl\\KX55DRFT.QSR", ctx()), 0);
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\KX55OLD.QSR", u"Old", u"");
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\KX55DRFT.QSR", u"Draft", u"");
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 1);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 2);
  EXPECT_EQ(Entry(0), u"C:\\_kvdl\\KX55OLD.QSR");
  EXPECT_EQ(Entry(0, 1), u"Old");
  EXPECT_EQ(Entry(1), u"C:\\_kvdl\\KX55FINE.qsr");
}

// A preset count beyond what a list may hold is clamped before the entries
// are allocated (here without a list file, so the rebuild stops after that).
TEST_F(InstallerPresets, HugePresetCountIsClampedBeforeAllocating) {
  for (const std::u16string count : {u"4294967296", u"99999999999999999999", u"-3"}) {
    SCOPED_TRACE(Narrow(count));
    PutIni(Printer(), u"Count", count);
    EXPECT_LE(PrsGetPresetCount(ctx()), kStoredListMaxCount);
    EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 0);
    EXPECT_EQ(Ini(Printer(), u"Count"), count);
  }
}

// The preset control as the property sheets bind it (page 1001, control
// 2001, the model node of kdmPresetNo) on a printer whose preset item warns
// about duplex printing on transparencies. A preset that raises the warning
// is dropped by the re-validation, one that does not stays.
TEST_F(InstallerPresets, PresetRaisingAnAlertOnThePresetControlIsDropped) {
  JobSideFree(ctx());
  // The sample's own alert of the preset control (tray 1 locked) gives way
  // to this printer's.
  std::string sample = ReadSourceFile("models/KX5500AA.KPD");
  const std::string ownAlert = "  KPD_PresetNo NULL NULL NULL PresetTrayAlert NULL NULL NULL\r\n";
  ASSERT_NE(sample.find(ownAlert), std::string::npos);
  sample.erase(sample.find(ownAlert), ownAlert.size());
  model_ = std::make_unique<ModelContext>(sample +
                                          "*OpenUI *KPD_PresetNo: Numeric\r\n"
                                          "*NumericValue: \"0 255 0 255\"\r\n"
                                          "*CloseUI\r\n"
                                          "*Exclusive: {\r\n"
                                          "  KPD_PresetNo NULL NULL NULL DuplexMediaAlert NULL NULL NULL\r\n"
                                          "}\r\n");
  ctx()->printer = printer_;
  ASSERT_EQ(JobSideCreate(ctx()), 1);
  ControlEntry control{};
  control.controlId = 2001;
  control.node = model_->Node("KPD_PresetNo");
  ASSERT_NE(control.node, nullptr);
  PageDescriptor page{};
  page.pageId = 1001;
  page.controls = &control;
  page.controlCount = 1;
  PageTable pages{1, &page};
  struct PagesScope {
    SettingsContext* ctx;
    PageTable* kept;
    ~PagesScope() { ctx->pages = kept; }
  } scope{ctx(), ctx()->pages};
  ctx()->pages = &pages;

  // Two presets saved with this printer's header: duplex on plain paper, and
  // duplex on transparencies.
  enum : std::uint16_t { kMediaType = 54, kDuplex = 58 };
  Set(kDuplex, 1);
  Set(kMediaType, 1);
  ASSERT_EQ(QstSaveSettings(printer_, u"C:\\_kvdl\\plain.qsd", QstFlagPreset, ctx()), 1);
  Set(kMediaType, 2);
  ASSERT_EQ(QstSaveSettings(printer_, u"C:\\_kvdl\\foil.qsd", QstFlagPreset, ctx()), 1);
  Set(kMediaType, 1);
  EXPECT_EQ(QstPresetPassesAlerts(u"C:\\_kvdl\\plain.qsd", ctx()), 1);
  EXPECT_EQ(QstPresetPassesAlerts(u"C:\\_kvdl\\foil.qsd", ctx()), 0);
  EXPECT_EQ(Value(kMediaType), 1u);  // the settings are given back

  ShipSampleList();
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\foil.qsd", u"Foil", u"");
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\plain.qsd", u"Plain", u"");
  EXPECT_EQ(QstInstallShippedPresets(ctx(), 0), 1);
  ASSERT_GE(PrsGetPresetCount(ctx()), 1);
  EXPECT_EQ(Entry(0), u"C:\\_kvdl\\plain.qsd");
  for (std::int32_t i = 1; i < PrsGetPresetCount(ctx()); ++i) EXPECT_NE(Entry(i), u"C:\\_kvdl\\foil.qsd");
}

TEST_F(InstallerPresets, BatchInstallFileIsAskedOfTheMachineSettingsIni) {
  EXPECT_EQ(QstGetBatchInstQst(ctx()), 0);
  const struct {
    const char* ini;
    int named;
  } cases[] = {
      {"[Office]\r\nBatchInstQst=\r\n", 0},
      {"[Other]\r\nBatchInstQst=C:\\_kvdl\\batch.qsd\r\n", 0},
      {"[Office]\r\nDefaultQst=C:\\_kvdl\\list.ini\r\n", 0},
      {"[Office]\r\nBatchInstQst=C:\\_kvdl\\batch.qsd\r\n", 1},
  };
  QstInstallSeams();
  ASSERT_NE(CtxSeams().qstGetBatchInstQst, nullptr);
  enum : std::uint16_t { kCoverInputTray = 125, kCoverDefTray = 10276 };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini", c.ini);
    EXPECT_EQ(QstGetBatchInstQst(ctx()), c.named);
    // The device side asks through the seam: a named file keeps the job's
    // insert trays.
    EXPECT_EQ(CtxSeams().qstGetBatchInstQst(ctx()), c.named);
    Set(kCoverInputTray, 3);
    Set(kCoverDefTray, 7);
    BidiApplyDefaultInsertTrays(ctx());
    EXPECT_EQ(Value(kCoverInputTray), c.named != 0 ? 3u : 7u);
  }
}

}  // namespace
}  // namespace kvdltest
