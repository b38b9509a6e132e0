// The stored lists through real settings files and ini sections: presets
// applied from their files, stamps, custom sizes, quality sets and the
// default section written and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kColor = 15,  // dmColor, a preset item
  kWaterMark = 60,
  kWmKind = 117,
  kWmId = 118,
  kUserPrintMacro = 179,  // a quality item
  kFreeName = 915,        // 915-919
};

class StoredFiles : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
    CtxSeams().ucfSendEvent = nullptr;
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    Set(169, 1);  // us
  }
  void TearDown() override {
    FreeUndoLevels(ctx());
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  std::u16string Printer() { return CtxGetPrinterName(ctx()); }
  std::u16string Lang() { return CtxGetLanguageSection(ctx()); }
  // Saves the context's current settings as a preset file.
  void SavePresetFile(const std::u16string& path) {
    ASSERT_EQ(QstSaveSettings(printer_, path.c_str(), QstFlagPreset | QstFlagQuiet, ctx()), 1)
        << ctx()->work->lastIniError;
  }

  // Preset 0 with dmColor 1, preset 1 with dmColor 2.
  void TwoPresets() {
    Set(kColor, 1);
    SavePresetFile(u"C:\\_kvdl\\zero.qsr");
    Set(kColor, 2);
    SavePresetFile(u"C:\\_kvdl\\one.qsr");
    PrsAppendPreset(ctx(), u"C:\\_kvdl\\zero.qsr", u"Zero", u"");
    PrsAppendPreset(ctx(), u"C:\\_kvdl\\one.qsr", u"One", u"");
  }

  SettingsSeams saved_{};
};

TEST_F(StoredFiles, PresetsApplyFromTheirFilesAndAnEmptyKeyLoadsPresetZero) {
  TwoPresets();
  PutIni(Printer(), u"PresetList2", u"");
  const struct {
    const char16_t* key;
    std::uint64_t color;
  } cases[] = {{u"PresetList1", 2}, {u"PresetList0", 1}, {u"PresetList2", 1}, {u"PresetList9", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    Set(kColor, 0);
    EXPECT_EQ(PrsApplyPreset(ctx(), c.key), 1);
    EXPECT_EQ(Value(kColor), c.color);
    EXPECT_EQ(ctx()->work->lastIniError, 0u);
  }
  EXPECT_EQ(PrsApplyPresetIndex(ctx(), 1), 1);
  EXPECT_EQ(Value(kColor), 2u);
}

TEST_F(StoredFiles, ThePropertySheetsUseSnapshotsAndDropPresetsThatNoLongerLoad) {
  TwoPresets();
  PrsAppendPreset(ctx(), u"C:\\_kvdl\\gone.qsr", u"Gone", u"");
  const CtxLibraryHost host = CtxGetLibraryHost();
  CtxSetLibraryHost(CtxLibraryHost::Ui);

  // Once applied, a preset comes from its snapshot: its file is not read.
  Set(kColor, 0);
  EXPECT_EQ(PrsApplyPreset(ctx(), u"PresetList1"), 1);
  PutIni(Printer(), u"PresetList1", u"C:\\_kvdl\\gone.qsr");
  Set(kColor, 0);
  EXPECT_EQ(PrsApplyPreset(ctx(), u"PresetList1"), 1);
  EXPECT_EQ(Value(kColor), 2u);
  EXPECT_EQ(Ini(Printer(), u"PresetList1"), u"C:\\_kvdl\\gone.qsr");

  // A file that does not load: the entry's key goes, preset 0 stands in and
  // the status stays for the sheet's warning.
  Set(kColor, 0);
  EXPECT_EQ(PrsApplyPreset(ctx(), u"PresetList2"), 1);
  EXPECT_EQ(Value(kColor), 1u);
  EXPECT_EQ(Ini(Printer(), u"PresetList2"), u"<none>");
  EXPECT_NE(CtxGetLastIniError(ctx()), 0u);
  CtxSetLibraryHost(host);
}

// In the property sheets a preset whose file does not load always gets
// preset 0 in its place and leaves the status set, but only a file that is
// gone loses its entry: a file that is there and cannot be read now, or is
// no settings file, keeps the user's preset.
TEST_F(StoredFiles, OnlyAPresetWhoseFileIsGoneLeavesTheList) {
  TwoPresets();
  machine_.WriteFile(u"C:\\_kvdl\\junk.qsr", "not a settings file\r\n");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_kvdl\\folder.qsr", nullptr));
  const struct {
    const char* what;
    const char16_t* file;
    bool kept;
  } cases[] = {
      {"the file is gone", u"C:\\_kvdl\\gone.qsr", false},
      {"its folder is gone", u"C:\\_kvdl\\away\\gone.qsr", false},
      {"no settings file", u"C:\\_kvdl\\junk.qsr", true},
      {"cannot be read", u"C:\\_kvdl\\folder.qsr", true},
  };
  const CtxLibraryHost host = CtxGetLibraryHost();
  CtxSetLibraryHost(CtxLibraryHost::Ui);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutIni(Printer(), u"PresetList2", c.file);
    PutIni(Printer(), u"PresetList2Name", u"Mine");
    Set(kColor, 0);
    EXPECT_EQ(PrsApplyPreset(ctx(), u"PresetList2"), 1);
    EXPECT_EQ(Value(kColor), 1u);
    EXPECT_NE(CtxGetLastIniError(ctx()), 0u);
    EXPECT_EQ(Ini(Printer(), u"PresetList2"), c.kept ? std::u16string(c.file) : u"<none>");
    EXPECT_EQ(Ini(Printer(), u"PresetList2Name"), u"Mine");
    PrsPresetSnapshot(ctx(), nullptr, PresetSnapshotMode::Free);
  }
  CtxSetLibraryHost(host);
}

TEST_F(StoredFiles, StampsAreWrittenAndReadByIndex) {
  PutIni(Lang(), u"StampCount", u"3");
  Set(kWaterMark, 1);
  Set(kWmKind, 2);
  PrsSaveStamp(ctx(), 5);
  EXPECT_EQ(Ini(Lang(), u"StampCount"), u"6");
  EXPECT_EQ(Ini(u"Stamp5us", u"kdmWmKind"), u"2");
  Set(kWmKind, 3);
  PrsSaveStamp(ctx(), kUnlistedStampIndex);
  EXPECT_EQ(Ini(u"Stamp256us", u"kdmWmKind"), u"3");
  EXPECT_EQ(Ini(Lang(), u"StampCount"), u"6");
  // Loading gives back the stamp's items and makes it the current one.
  Set(kWmKind, 1);
  PrsLoadStamp(ctx(), 5);
  EXPECT_EQ(Value(kWmKind), 2u);
  EXPECT_EQ(CtxGetItemValueId(ctx(), kWmId), 5u);
  // The printer name is the printer's again.
  EXPECT_EQ(Printer(), u"Office");
}

TEST_F(StoredFiles, CustomSizesAreStoredAndFillTheSlots) {
  SetText(kFreeName, u"Postcard");
  Set(kFreeName + 1, 1200);
  Set(kFreeName + 2, 1800);
  Set(kFreeName + 3, 4);
  Set(kFreeName + 4, 2);
  PrsSaveFreeSize(ctx(), 2);
  EXPECT_EQ(Value(1126), 1200u);  // slot 2's width item
  EXPECT_EQ(Ini(u"FreeSize2us", u"wdmFreeSizeLength"), u"1800");

  SetText(kFreeName, u"Other");
  Set(kFreeName + 1, 99);
  PrsLoadFreeSize(ctx(), 2);
  EXPECT_EQ(Text(kFreeName), u"Postcard");
  EXPECT_EQ(Value(kFreeName + 2), 1800u);

  // The slots load through a trial: the items keep their values.
  SetText(kFreeName, u"Other");
  CtxAddChangeFlags(ctx(), 0);
  PrsLoadFreeSizeSlots(ctx());
  const FreeSizeSlot& slot = ctx()->work->freeSizeSlots[2];
  EXPECT_STREQ(slot.userName, "Postcard");
  EXPECT_EQ(slot.width, 1200);
  EXPECT_EQ(slot.orientation, 2);
  EXPECT_EQ(Text(kFreeName), u"Other");
  EXPECT_EQ(Value(1129), 2u);  // slot 2's orientation item

  // The output paper 386 (slot 2) in tenths of a millimetre.
  std::int32_t w = 0, l = 0;
  ASSERT_EQ(CtxSeams().prsCustomPaperSize(ctx(), &w, &l, 386, 0), 1);
  EXPECT_EQ(w, 254);
  EXPECT_EQ(l, 381);
}

// A printer named outside the ANSI code page names its section of the
// settings ini with text an ANSI file cannot carry: the settings ini becomes
// UTF-16, keeps what other printers wrote, and holds the printer's chapters,
// presets in one section, and its custom sizes (whose section the narrow
// section writer rewrites); saving them again does not grow it.
TEST_F(StoredFiles, APrinterNamedOutsideTheCodePageKeepsItsSettings) {
  PutIni(u"Office", u"Kept", u"1");
  const std::u16string name = u"\u6253\u5370\u673a", draft = u"\u8349\u7a3f", postcard = u"Postcard";
  kvdl_text::PutText(ctx()->work->printerName, kPrinterNameChars, name);
  const std::string host = machine_.Host(IniPath());
  auto bytes = [&host] {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ASSERT_EQ(bytes().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Ini(u"Office", u"Kept"), u"1");
  std::size_t size = 0;
  for (int round = 0; round < 3; ++round) {
    UcfWriteChapterKey(ctx(), nullptr, 0, ChapterKeyPage, 3);
    UcfWriteChapterText(ctx(), nullptr, 0, u"3-9");
    PrsClearPresets(ctx());
    ASSERT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\zero.qsr", draft.c_str(), u""), 1);
    SetText(kFreeName, postcard);
    Set(kFreeName + 1, 1200);
    PrsSaveFreeSize(ctx(), 2);
    if (round == 0) size = bytes().size();
    EXPECT_EQ(bytes().size(), size) << round;
  }
  EXPECT_EQ(UcfReadChapterKey(ctx(), nullptr, 0, 0, ChapterKeyPage), 3u);
  WCHAR range[kChapterRangeChars] = {};
  UcfReadChapterText(ctx(), nullptr, 0, 0, range);
  EXPECT_EQ(std::u16string(range), u"3-9");
  EXPECT_EQ(PrsGetPresetCount(ctx()), 1);
  EXPECT_EQ(Ini(name, u"PresetList0Name"), draft);
  SetText(kFreeName, u"Other");
  PrsLoadFreeSize(ctx(), 2);
  EXPECT_EQ(Text(kFreeName), postcard);
  // One section of the printer's name, none of question marks.
  const std::string all = bytes();
  std::u16string text;
  for (std::size_t i = 2; i + 1 < all.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(all[i]) | static_cast<unsigned char>(all[i + 1]) << 8);
  std::size_t sections = 0;
  for (std::size_t at = text.find(u"[" + name + u"]"); at != std::u16string::npos; at = text.find(u"[" + name + u"]", at + 1))
    ++sections;
  EXPECT_EQ(sections, 1u);
  EXPECT_EQ(text.find(u"[?"), std::u16string::npos);
}

TEST_F(StoredFiles, QualitySetsKeepTheirItemsAndNames) {
  PutIni(Printer(), u"QualityCount", u"1");
  PutIni(Printer(), u"QualityList0", u"C:\\_kvdl\\q0.qsq");
  PutIni(Printer(), u"QualityList0Name", u"Photo");
  Set(kUserPrintMacro, 36);
  PrsSaveQualityIndex(ctx(), 0);
  Set(kUserPrintMacro, 33);
  PrsApplyQualityIndex(ctx(), 0);
  EXPECT_EQ(Value(kUserPrintMacro), 36u);
  EXPECT_EQ(Text(927), u"Photo");
}

TEST_F(StoredFiles, TheDefaultSectionLoadsOnlyWithItsMachine) {
  const std::u16string section = Printer() + u".DefaultSection";
  ASSERT_EQ(QstWriteHeader(IniPath().c_str(), nullptr, ctx(), section.c_str(), 0), 1);
  PutIni(section, u"kdmWmID", u"3");
  PutIni(section, u"kdmLogging", u"4");
  Set(kWmId, 8);
  Set(10275, 1);
  EXPECT_EQ(PrsLoadDefaultSection(ctx()), 0);  // no machine named
  EXPECT_EQ(Value(kWmId), 8u);
  PutIni(section, u"kdmMachineID", u"1");
  EXPECT_EQ(PrsLoadDefaultSection(ctx()), 1);
  EXPECT_EQ(Value(kWmId), 3u);
  EXPECT_EQ(Value(10275), 4u);  // a device item
  EXPECT_EQ(Printer(), u"Office");
}

TEST_F(StoredFiles, TheDefaultSectionRoundTrip) {
  Set(kWmId, 3);
  Set(10275, 4);
  EXPECT_EQ(PrsSaveDefaultSection(ctx()), 1);
  EXPECT_EQ(Printer(), u"Office");
  Set(kWmId, 8);
  Set(10275, 1);
  EXPECT_EQ(PrsLoadDefaultSection(ctx()), 1);
  EXPECT_EQ(Value(kWmId), 3u);
  EXPECT_EQ(Value(10275), 4u);
}

}  // namespace
}  // namespace kvdltest
