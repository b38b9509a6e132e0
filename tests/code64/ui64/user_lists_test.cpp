// The UI DLL's operations on a sample printer's stored lists: the rewrite of
// every entry, the presets' companions and read-only marks, the driver's
// default stamps and sizes, and the shipped files' condition sections.
#include "code64/ui64/pages/user_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/list_migration.h"
#include "code64/ui64/package_ui_fixture.h"

namespace kvdltest {
namespace {

// Fixture for the stored-list tests, and the base of DefaultSectionsTest below. Migrate fills the
// settings ini with the package's lists, AddPreset puts a preset file and its list entry on top,
// and ItemText reads back what a load left in the context. Tests that edit entries call Migrate
// first, since it starts the ini from empty.
class UserListsTest : public PackageUiTest {
 protected:
  // The package's lists in the settings ini.
  void Migrate(SettingsContext* ctx) {
    const std::u16string ini = SettingsIni(ctx);
    // Emptied first, so the lists found later come from the migration alone. A failed ASSERT in
    // this helper ends only the helper; the calling test runs on.
    machine_.WriteFile(ini, "");
    ASSERT_EQ(InstMigrateFreeSizeAndStamps(ini.c_str(), DriverIni().c_str(), ctx), 1);
  }
  // A preset entry whose file holds the context's current settings under
  // the entry's name, as the preset page saves one.
  void AddPreset(SettingsContext* ctx, const std::u16string& path, const char16_t* name) {
    // The name and comment go into the context before the save, because the file records the
    // context's current settings. The list entry is appended last, when the file it names exists.
    CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), name);
    CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetComment), u"comment");
    ASSERT_EQ(QstSaveSettings(printer_, path.c_str(), QstFlagPreset, ctx), 1);
    ASSERT_EQ(PrsAppendPreset(ctx, path.c_str(), name, u"comment"), 1);
  }
  static std::u16string ItemText(SettingsContext* ctx, std::uint16_t id) {
    // Zero-filled, so an item that yields no text reads as an empty string.
    WCHAR text[1025] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, id), text, 1025);
    return text;
  }
};

// The two counts are bounded differently. Free sizes are all or nothing: 10 is taken, while 9, 11
// and a missing key all give 0. Stamps are clamped: 3 stays 3, -4 becomes 0 and 70000 becomes
// kUserListMaxStamps.
TEST_F(UserListsTest, DefaultCounts) {
  struct Case {
    const char* driverIni;
    std::int32_t freeSizes, stamps;
  } cases[] = {
      {"[us]\r\nFreeSizeCount=10\r\nStampCount=3\r\n", 10, 3},
      {"[us]\r\nFreeSizeCount=9\r\nStampCount=0\r\n", 0, 0},
      {"[us]\r\nFreeSizeCount=11\r\nStampCount=-4\r\n", 0, 0},
      {"[us]\r\nStampCount=70000\r\n", 0, kUserListMaxStamps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driverIni);
    machine_.WriteFile(DriverIni(), c.driverIni);
    // A new context for each case, built after its ini is written, so no state carries over from
    // the case before.
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    EXPECT_EQ(FreeSizeReadDefaultCount(ctx), c.freeSizes);
    EXPECT_EQ(StampReadDefaultCount(ctx), c.stamps);
  }
}

TEST_F(UserListsTest, DefaultEntriesLoadUnderTheirSectionNames) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // A different name is put in first, so the check after the load cannot pass on a leftover value.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmFreeSizeName), u"before");
  EXPECT_EQ(FreeSizeLoadDefaultEntry(ctx, 4), 1);
  EXPECT_EQ(ItemText(ctx, 915), u"Banner 297x900");
  EXPECT_EQ(CtxGetItemValue(ctx, item::wdmFreeSizeLength), 42518u);
  EXPECT_EQ(StampLoadDefaultEntry(ctx, 2), 1);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmWmKind), 3u);
  // The printer name is back after every load, also after a failed one.
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), kName);
  // Only the restored printer name matters here, so the result of the failed load is not looked
  // at.
  StampLoadEntryFromIni(u"C:\\missing.ini", nullptr, 0, ctx);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), kName);
}

TEST_F(UserListsTest, RefreshRewritesTheListsAndKeepsTheContext) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Migrate(ctx);
  const std::u16string ini = SettingsIni(ctx);
  const std::u16string preset = SettingsDir() + u"\\user0000.qst";
  AddPreset(ctx, preset, u"Mine");
  // Put with a null value removes the key. One key is taken from each kind of list, so that only a
  // real load and save of the entry can bring it back.
  Put(ini, kName, u"PresetList0Name", nullptr);
  Put(ini, u"FreeSize3us", u"wdmFreeSizeTray", nullptr);
  Put(ini, u"Stamp0us", u"wdmWmFontName", nullptr);
  // The refresh loads stamps through this same context, which changes the stamp items. The block
  // is captured after this set, so the comparison below shows that the caller's settings return
  // and not some default.
  CtxSetItemValue(ctx, item::kdmWmKind, 2);
  const std::vector<BYTE> before = Block(ctx);
  EXPECT_EQ(PageRefreshUserLists(nullptr, ctx), 1);
  EXPECT_EQ(Block(ctx), before);
  // Every entry was loaded and saved again: missing keys are back.
  EXPECT_NE(IniText(ini, u"FreeSize3us", u"wdmFreeSizeTray"), u"<absent>");
  EXPECT_NE(IniText(ini, u"Stamp0us", u"wdmWmFontName"), u"<absent>");
  // Keys that were not removed must come through the load and save with their values unchanged.
  EXPECT_EQ(IniText(ini, u"Stamp0us", u"wdmWmChar"), u"CONFIDENTIAL");
  EXPECT_EQ(IniText(ini, u"FreeSize3us", u"wdmFreeSizeName"), u"Square 210");
  // The list had lost this name; it returns as the one AddPreset saved the preset under.
  EXPECT_EQ(IniText(ini, kName, u"PresetList0Name"), u"Mine");
  EXPECT_EQ(IniText(ini, kName, u"PresetRefresh"), u"1");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), kName);
}

TEST_F(UserListsTest, ResaveKeepsAReadOnlyMark) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Migrate(ctx);
  const std::u16string preset = SettingsDir() + u"\\user0000.qst";
  AddPreset(ctx, preset, u"Locked");
  Put(preset, kName, u"Readonly", u"1");
  // A planted value that a save overwrites. Without it the test could not tell a rewritten file
  // from an untouched one, whose mark would survive as well.
  Put(preset, kName, u"QstOSKind", u"x");
  PresetResaveAll(ctx);
  // The file was written again, its mark put back.
  EXPECT_NE(IniText(preset, kName, u"QstOSKind"), u"x");
  EXPECT_EQ(IniText(preset, kName, u"Readonly"), u"1");
  EXPECT_EQ(IniText(SettingsIni(ctx), kName, u"PresetList0Name"), u"Locked");
}

TEST_F(UserListsTest, PresetCompanion) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Migrate(ctx);
  const std::u16string preset = SettingsDir() + u"\\user0001.qst";
  AddPreset(ctx, preset, u"Named");
  // Without its companion the entry is left to its own file.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), u"as before");
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetComment), u"");
  PresetLoadCompanionFile(ctx, 0);
  EXPECT_EQ(ItemText(ctx, 925), u"as before");
  // 0 means there is no snapshot to apply: nothing was captured for the entry without its
  // companion.
  EXPECT_EQ(PrsPresetSnapshot(ctx, u"PresetList0", PresetSnapshotMode::Apply), 0);
  PresetResaveAll(ctx);
  // The context's differing name must not leak into the list entry during the resave.
  EXPECT_EQ(IniText(SettingsIni(ctx), kName, u"PresetList0Name"), u"Named");

  // With it: loaded from its language section, named, captured.
  const std::u16string companion = SettingsDir() + u"\\user0001.qsd";
  // A companion has the preset's base name with the extension .qsd. Its settings are read from the
  // language section, so the save runs with "us" standing in for the printer name.
  ASSERT_EQ(PrsWithSectionAsPrinter(ctx, u"us", [&] {
              return QstSaveSettings(printer_, companion.c_str(), QstFlagPreset, ctx);
            }), 1);
  PresetLoadCompanionFile(ctx, 0);
  EXPECT_EQ(ItemText(ctx, 925), u"Named");
  EXPECT_EQ(ItemText(ctx, 926), u"comment");
  // The load captured a snapshot under the key of entry 0, so applying it now succeeds.
  EXPECT_EQ(PrsPresetSnapshot(ctx, u"PresetList0", PresetSnapshotMode::Apply), 1);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), kName);
}

TEST_F(UserListsTest, CountsOfTheSettingsIniAreBounded) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Migrate(ctx);
  const std::u16string ini = SettingsIni(ctx);
  // An entry beyond the sixteen presets and a stamp count past the list.
  const std::u16string beyond = SettingsDir() + u"\\user0020.qst";
  // With a count of 40, an unbounded loop would reach index 20 and save a file at the path stored
  // there. The file's absence afterwards shows that the loop stopped earlier.
  Put(ini, kName, u"Count", u"40");
  Put(ini, kName, u"PresetList20", beyond.c_str());
  // More than a 32-bit integer can hold; the read must still end at the maximum.
  Put(ini, u"us", u"StampCount", u"99999999999");
  Put(ini, kName, u"QualityCount", u"-3");
  const std::vector<BYTE> before = Block(ctx);
  PresetResaveAll(ctx);
  QualityResaveAll(ctx);
  EXPECT_FALSE(EnvFileExists(beyond.c_str()));
  EXPECT_EQ(Block(ctx), before);
  EXPECT_EQ(UserListReadCount(ini.c_str(), u"us", u"StampCount", kUserListMaxStamps), kUserListMaxStamps);
}

TEST_F(UserListsTest, QualityInstallEntries) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string ini = SettingsIni(ctx);
  const std::u16string file = DriverFile(u"KX55FINE.QSQ");
  machine_.WriteFile(file, "[us]\r\nqualityname=Fine\r\n");
  WCHAR name[kMaxPathChars] = {};
  // Success is 0 here, while QualityInstallAddEntry below reports 1.
  EXPECT_EQ(QualityInstallReadName(file.c_str(), u"us", name), 0);
  EXPECT_EQ(std::u16string(name), u"Fine");
  // Entries are numbered from the stored count, so it is reset before the first one is added.
  QualityResetCount(ctx);
  EXPECT_EQ(QualityInstallAddEntry(ini.c_str(), file.c_str(), name, 0, ctx), 1);
  // An entry without a name is still listed, under the placeholder "NoName".
  EXPECT_EQ(QualityInstallAddEntry(ini.c_str(), u"C:\\b.qsr", nullptr, 1, ctx), 1);
  EXPECT_EQ(IniText(ini, kName, u"QualityCount"), u"2");
  EXPECT_EQ(IniText(ini, kName, u"QualityList0"), file);
  EXPECT_EQ(IniText(ini, kName, u"QualityList0Name"), u"Fine");
  EXPECT_EQ(IniText(ini, kName, u"QualityList1Name"), u"NoName");
  // A list at its bound takes no more.
  Put(ini, kName, u"QualityCount", u"255");
  // The result is 1 even when the list is full, so the refusal shows only in the ini. With 255
  // entries the last index is 254; the next would have been QualityList255.
  EXPECT_EQ(QualityInstallAddEntry(ini.c_str(), u"C:\\c.qsr", nullptr, 2, ctx), 1);
  EXPECT_EQ(IniText(ini, kName, u"QualityCount"), u"255");
  EXPECT_EQ(IniText(ini, kName, u"QualityList255"), u"<absent>");
}

// ---- The shipped files' sections ----

class DefaultSectionsTest : public UserListsTest {
 protected:
  // The driver ini names LIST.INI; the list names the store and one preset
  // and one quality file.
  void WriteList(const std::string& store, const std::string& preset) {
    // The lookup runs in two steps: DefaultQst in the driver ini gives the list file, and slot 0
    // of each group there gives the store. The files to fill start at slot 1, so a count of 1
    // means slot 1 alone.
    machine_.WriteFile(DriverIni(), "[us]\r\nDefaultQst=LIST.INI\r\n");
    machine_.WriteFile(DriverFile(u"LIST.INI"), "[us]\r\nDeficonfiles0=" + store + "\r\nNumDeficonfiles=1\r\n" +
                                                   "Deficonfiles1=" + preset + "\r\nDefqualityfiles0=" + store +
                                                   "\r\nNumDefqualityfiles=1\r\nDefqualityfiles1=Q1.QSQ\r\n");
  }
  // Each store section is named by its target section followed by its target file:
  // [conditionP1.QST] becomes [condition] in P1.QST, and [usQ1.QSQ] becomes [us] in Q1.QSQ. The
  // parameter sets the length of one value, to test the size limit.
  static std::string StoreText(std::size_t languageChars) {
    return "[conditionP1.QST]\r\nc=1\r\n[disableP1.QST]\r\nd=2\r\n[usP1.QST]\r\nl=" +
           std::string(languageChars, 'x') + "\r\n[usQ1.QSQ]\r\nqualityname=Q\r\n";
  }
};

TEST_F(DefaultSectionsTest, CopiesTheSectionsOfAllowedFilesOnly) {
  const std::u16string inside = DriverFile(u"P1.QST");
  struct Case {
    const char* name;
    std::string store, preset;
    bool copied;
  } cases[] = {
      {"inside the driver folder", "STORE.INI", "P1.QST", true},
      {"a preset outside", "STORE.INI", "C:\\Elsewhere\\P1.QST", false},
      {"a preset that climbs", "STORE.INI", "..\\P1.QST", false},
      {"the store outside", "C:\\Elsewhere\\STORE.INI", "P1.QST", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every possible target is emptied for each case, so sections copied by an earlier case cannot
    // be mistaken for new ones.
    for (const std::u16string& f : {inside, std::u16string(u"C:\\Elsewhere\\P1.QST"), DriverFile(u"Q1.QSQ")})
      machine_.WriteFile(f, "");
    machine_.WriteFile(DriverFile(u"STORE.INI"), StoreText(4));
    // The store also exists outside the folder, so that case fails to copy because of the path and
    // not because the file is missing.
    machine_.WriteFile(u"C:\\Elsewhere\\STORE.INI", StoreText(4));
    WriteList(c.store, c.preset);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    // Refused files are passed over without an error: the result is 1 in all four cases.
    EXPECT_EQ(PresetInstallDefaultSections(ctx), 1);
    const std::vector<std::u16string> expected =
        c.copied ? std::vector<std::u16string>{u"condition", u"disable", u"us"} : std::vector<std::u16string>{};
    EXPECT_EQ(SectionNames(inside), expected);
    EXPECT_EQ(SectionNames(u"C:\\Elsewhere\\P1.QST"), std::vector<std::u16string>{});
    // The quality file is checked only where copying is allowed; the refused cases make no claim
    // about it.
    if (c.copied) {
      EXPECT_EQ(IniText(inside, u"us", u"l"), u"xxxx");
      EXPECT_EQ(IniText(DriverFile(u"Q1.QSQ"), u"us", u"qualityname"), u"Q");
    }
  }
}

// With N for kUserListSectionChars, a value of N - 4 makes a section of N - 4 + 3 = N - 1
// characters, which is copied. A value of N makes N + 3, which is left out whole.
TEST_F(DefaultSectionsTest, ALongSectionIsSkippedNotCut) {
  const std::u16string inside = DriverFile(u"P1.QST");
  struct Case {
    std::size_t valueChars;
    bool copied;
  } cases[] = {{kUserListSectionChars - 4, true}, {kUserListSectionChars, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valueChars);
    machine_.WriteFile(inside, "");
    // "l=" and the line's separator: the section is the value and 3.
    machine_.WriteFile(DriverFile(u"STORE.INI"), StoreText(c.valueChars));
    WriteList("STORE.INI", "P1.QST");
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    EXPECT_EQ(PresetInstallDefaultSections(ctx), 1);
    // Skipping the long section does not stop the others: the short one from the same store
    // arrives in both cases.
    EXPECT_EQ(IniText(inside, u"condition", u"c"), u"1");
    // A refused section must have size 0; any other size below the full one would mean that a cut
    // piece was written.
    EXPECT_EQ(Section(inside, u"us").size(), c.copied ? c.valueChars + 3 : 0u);
  }
}

}  // namespace
}  // namespace kvdltest
