// The sample package's custom sizes, stamps and printer information carried
// into a sample printer's settings ini, the repair of incomplete lists and
// the registration of the status-data component in qxodb.ini.
#include "code64/ui64/entry/list_migration.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/status_data.h"
#include "code64/ui64/package_ui_fixture.h"
#include "code64/ui64/pages/user_lists.h"

namespace kvdltest {
namespace {

// Event 15 as the feature modules see it.
struct FillSeen {
  // Owned copies, since the entries are read after the event has returned and its payload pointers
  // need not be valid by then.
  std::u16string source, target;
  // As the migration test expects it: 0 when the lists are to be replaced, 1 when the counts
  // already in the settings ini stay.
  std::uint64_t keep;
};
// Global because the event callback is a plain function without a test object. Clear it before a
// call whose events are to be counted.
std::vector<FillSeen> g_fills;

// Only event 15 with a payload is noted; the 0 is returned for every other code too. The callback
// changes nothing, so the ini results asserted below come from the module rows behind it.
std::uint32_t RecordFill(SettingsContext*, std::uint32_t code, void* payload, void*) {
  if (code == UcfEvDefaultFileFill && payload != nullptr) {
    const auto* e = static_cast<const UcfDefaultFileFillEvent*>(payload);
    g_fills.push_back({e->source, e->target, e->keepCount});
  }
  return 0;
}

// Runs the package fixture with a changed module table: the existing rows are copied, the
// recording row goes in front, and the old table is put back at the end. Tests can then check both
// the ini files and the event that led to them.
class ListMigrationTest : public PackageUiTest {
 protected:
  void SetUp() override {
    PackageUiTest::SetUp();
    // A probe ahead of the modules' own rows, seeing every event.
    std::int32_t n = 0;
    // The fixture's base SetUp has run by now, so the table saved here is the one that its
    // TearDown must find again.
    const UcfModule* base = GetUcfModuleTable(&n);
    savedTable_ = base;
    savedCount_ = n;
    rows_.assign(base, base + n);
    rows_.insert(rows_.begin(), UcfModule{0, nullptr, nullptr, nullptr, RecordFill});
    // The extra row may push the table past kUcfModuleCount. The cut is made at the end, so the
    // probe in front always stays.
    rows_.resize(std::min<std::size_t>(rows_.size(), kUcfModuleCount));
    // The table is handed over as a pointer into rows_, so rows_ must not grow or be reassigned
    // while it is installed.
    UcfSetModuleTable(rows_.data(), static_cast<std::int32_t>(rows_.size()));
    g_fills.clear();
  }
  void TearDown() override {
    // Restored first, while rows_ still exists and before the base class tears down what it set
    // up.
    UcfSetModuleTable(savedTable_, savedCount_);
    PackageUiTest::TearDown();
  }
  std::u16string SystemFile(const std::u16string& leaf) {
    WCHAR path[kMaxPathChars] = {};
    EnvMakeSystemPath(path, kMaxPathChars, leaf.c_str());
    return path;
  }
  // Last write time of a file, opened for reading only so that the query itself does not alter it.
  // A file that cannot be opened gives an all-zero time.
  static FILETIME WriteTime(const std::u16string& path) {
    FILETIME t{};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      GetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    return t;
  }

  // A member and not a local of SetUp, because the installed table has to live until TearDown.
  std::vector<UcfModule> rows_;
  const UcfModule* savedTable_ = nullptr;
  std::int32_t savedCount_ = 0;
};

// The stored version is compared by its hundreds with the package's 322: 305 / 100 and 322 / 100
// are both 3, so nothing is copied, while 222 / 100 is 2 and the lists are. A missing version
// counts as different.
TEST_F(ListMigrationTest, MigratesOnlyASettingsIniOfAnotherVersion) {
  struct Case {
    const char* name;
    const char16_t* stored;  // QstVersion of the settings ini, null: absent
    bool migrated;
  } cases[] = {
      {"the same hundred", u"305", false},
      {"absent", nullptr, true},
      {"another hundred", u"222", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    const std::u16string ini = SettingsIni(ctx);
    // Name=Old shows whether a size is overwritten, and Extra=5 whether keys outside the lists
    // survive. [us] exists from the start but without a version, which is what the absent case
    // needs.
    machine_.WriteFile(ini, "[us]\r\nTouched=1\r\n[FreeSize0us]\r\nExtra=5\r\nwdmFreeSizeName=Old\r\n");
    if (c.stored != nullptr) Put(ini, u"us", u"QstVersion", c.stored);
    g_fills.clear();
    // The result is 1 with and without a migration, so it cannot tell the two apart; the recorded
    // keep count and the ini contents do.
    EXPECT_EQ(InstMigrateFreeSizeAndStamps(ini.c_str(), DriverIni().c_str(), ctx), 1);
    ASSERT_EQ(g_fills.size(), 1u);
    EXPECT_EQ(g_fills[0].keep, c.migrated ? 0u : 1u);
    EXPECT_EQ(g_fills[0].source, DriverIni());
    EXPECT_EQ(g_fills[0].target, ini);
    if (!c.migrated) {
      EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"<absent>");
      // The older version also stays as it was: 305 is not raised to 322 when the lists are left
      // alone.
      EXPECT_EQ(IniText(ini, u"us", u"QstVersion"), u"305");
      continue;
    }
    // Ten sizes are numbered from 0, so the last one is FreeSize9us; three stamps end likewise at
    // Stamp2us.
    EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"10");
    EXPECT_EQ(IniText(ini, u"us", u"StampCount"), u"3");
    EXPECT_EQ(IniText(ini, u"us", u"QstVersion"), u"322");
    EXPECT_EQ(IniText(ini, u"us", u"bIsBIDISupportForKVDL"), u"1");
    EXPECT_EQ(IniText(ini, u"FreeSize9us", u"wdmFreeSizeName"), u"Long 1200");
    // A copied section keeps the keys the lists do not name.
    EXPECT_EQ(IniText(ini, u"FreeSize0us", u"wdmFreeSizeName"), u"Index Card");
    EXPECT_EQ(IniText(ini, u"FreeSize0us", u"Extra"), u"5");
    EXPECT_EQ(IniText(ini, u"FreeSize9us", u"QstVersion"), u"322");
    EXPECT_EQ(IniText(ini, u"Stamp1us", u"wdmWmImage"), u"KX55LOGO.BMP");
    // Empty fields are written too.
    EXPECT_EQ(IniText(ini, u"Stamp1us", u"wdmWmChar"), u"");
    EXPECT_EQ(IniText(ini, u"Stamp3us", u"kdmWmKind"), u"<absent>");
  }
}

// A count in the driver ini is not taken as it stands: 4000000000, too large for a signed 32-bit
// number, ends as 10 custom sizes, and 99999 ends as 255 stamps.
TEST_F(ListMigrationTest, CountsOfTheDriverIniAreBounded) {
  machine_.WriteFile(DriverIni(), "[us]\r\nFreeSizeCount=4000000000\r\nStampCount=99999\r\n");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string ini = SettingsIni(ctx);
  EXPECT_EQ(InstMigrateFreeSizeAndStamps(ini.c_str(), DriverIni().c_str(), ctx), 1);
  EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(IniText(ini, u"us", u"StampCount"), u"255");
}

TEST_F(ListMigrationTest, DefaultFreeSizesMarkTheDriverIniKeepingItsTime) {
  // The default settings file gives one field of size 0.
  machine_.WriteFile(DriverFile(u"KX55PRST.INI"),
                     SourceText("models/KX55PRST.INI") + "[FreeSize0us]\r\nwdmFreeSizeWidth=1234\r\n");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string ini = SettingsIni(ctx);
  // A name of the user's own in the same section as the default width. The defaults must be merged
  // key by key, for replacing the whole section would lose it.
  Put(ini, u"FreeSize0us", u"wdmFreeSizeName", u"Mine");
  // Taken before the call, because setting the mark writes to the driver ini and would normally
  // move its time. Equal times afterwards, in both halves, mean that the old time was put back.
  const FILETIME before = WriteTime(DriverIni());
  EXPECT_EQ(InstApplyDefaultFreeSizes(ini.c_str(), DriverIni().c_str(), ctx), 1);
  EXPECT_EQ(IniText(DriverIni(), u"BatchInstallDone", u"BatchInstallDone"), u"1");
  const FILETIME after = WriteTime(DriverIni());
  EXPECT_EQ(before.dwLowDateTime, after.dwLowDateTime);
  EXPECT_EQ(before.dwHighDateTime, after.dwHighDateTime);
  EXPECT_EQ(IniText(ini, u"FreeSize0us", u"wdmFreeSizeWidth"), u"1234");
  EXPECT_EQ(IniText(ini, u"FreeSize0us", u"wdmFreeSizeName"), u"Mine");
  // The default file gives a field for size 0 only, so no section appears for the other sizes.
  EXPECT_EQ(IniText(ini, u"FreeSize1us", u"wdmFreeSizeWidth"), u"<absent>");

  // Without a default settings file nothing runs.
  machine_.WriteFile(DriverIni(), "[us]\r\nFreeSizeCount=10\r\n");
  // The driver ini now holds just a count, and with it the earlier mark is gone. A result of 0
  // must therefore also leave the mark unset.
  EXPECT_EQ(InstApplyDefaultFreeSizes(ini.c_str(), DriverIni().c_str(), ctx), 0);
  EXPECT_EQ(IniText(DriverIni(), u"BatchInstallDone", u"BatchInstallDone"), u"<absent>");
}

TEST_F(ListMigrationTest, WritePrinterInfo) {
  // Only the path leaves the lambda; the context is closed again, so the calls below really work
  // without an open one.
  const std::u16string ini = [&] {
    Context ctx(printer_);
    return SettingsIni(ctx);
  }();
  // Without a context on a marked driver ini: nothing at all.
  Put(DriverIni(), u"BatchInstallDone", u"BatchInstallDone", u"1");
  // The result is 1 even though the mark stops all writing, so success does not mean that
  // something was written.
  EXPECT_EQ(InstWritePrinterInfo(printer_, nullptr, 1, nullptr), 1);
  EXPECT_EQ(IniText(ini, u"PrinterInformation", u"TARVOINFO"), u"<absent>");
  EXPECT_EQ(IniText(ini, u"us", u"QstVersion"), u"<absent>");

  // Not marked: the version alone, then the printer information, marked.
  Put(DriverIni(), u"BatchInstallDone", nullptr, nullptr);
  // A null value has removed the mark. The same call now writes the version and TARVOINFO but no
  // size list, then sets the mark itself, so that a repeat without a context would do nothing.
  EXPECT_EQ(InstWritePrinterInfo(printer_, nullptr, 1, nullptr), 1);
  EXPECT_EQ(IniText(ini, u"us", u"QstVersion"), u"322");
  EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"<absent>");
  EXPECT_EQ(IniText(ini, u"PrinterInformation", u"TARVOINFO"), u"KX-5500 KVDL 7.62");
  EXPECT_EQ(IniText(DriverIni(), u"BatchInstallDone", u"BatchInstallDone"), u"1");

  // With a context and the lists asked for: migrated (the version is current,
  // so event 15 keeps the counts).
  Put(ini, u"us", u"QstVersion", u"222");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // The driver ini still carries the mark from the call before, yet the lists are written: with a
  // context the mark does not hold the call back. FreeSizeCount goes from absent to 10.
  EXPECT_EQ(InstWritePrinterInfo(printer_, nullptr, 0, ctx), 1);
  EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(IniText(ini, u"us", u"QstVersion"), u"322");
}

TEST_F(ListMigrationTest, RepairOfCustomSizes) {
  // One count lies below and one above the ten sizes of the sample package. Both are read as a
  // default count of 0, even where the driver ini has a section for size 0.
  for (const char* driverIni : {"[us]\r\nFreeSizeCount=9\r\n[FreeSize0us]\r\nQstVersion=322\r\nwdmFreeSizeWidth=1\r\n",
                                "[us]\r\nFreeSizeCount=11\r\n"}) {
    SCOPED_TRACE(driverIni);
    machine_.WriteFile(DriverIni(), driverIni);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    const std::u16string ini = SettingsIni(ctx);
    // Emptied after the context is open, so whatever the ini holds later was written by the
    // repair.
    machine_.WriteFile(ini, "");
    EXPECT_EQ(FreeSizeReadDefaultCount(ctx), 0);
    // The repair may touch the ini only; the context's own block must be the same byte for byte
    // afterwards.
    const std::vector<BYTE> before = Block(ctx);
    EXPECT_EQ(InstRepairFreeSizeAndStamps(ctx), 1);
    EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"0");
    // The FreeSize0us section of the first driver ini is not copied either, since a count of 0
    // leaves no size to write.
    EXPECT_EQ(Section(ini, u"FreeSize0us"), u"");
    EXPECT_EQ(Block(ctx), before);
  }
}

// Which keys a stamp needs depends on its kind. An image stamp may lack its text but not its image
// or its angle, and one incomplete stamp is enough to start the repair.
TEST_F(ListMigrationTest, RepairOfStampsByKind) {
  struct Case {
    const char* name;
    const char16_t* removed;  // key of Stamp1us (an image stamp) removed
    bool repaired;
  } cases[] = {
      {"no text on an image stamp", u"wdmWmChar", false},
      {"no image on an image stamp", u"wdmWmImage", true},
      {"no angle", u"wdmWmAngle", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    const std::u16string ini = SettingsIni(ctx);
    machine_.WriteFile(ini, "");
    // Starts from complete lists, so the single key removed next is the only gap the repair can
    // find.
    ASSERT_EQ(InstMigrateFreeSizeAndStamps(ini.c_str(), DriverIni().c_str(), ctx), 1);
    // Marks of every stamp: a repair rewrites them all from the stored keys.
    Put(ini, u"Stamp1us", c.removed, nullptr);
    // A value that differs from the package's own. If the repair refilled the stamps from the
    // driver ini, 77 would be lost.
    Put(ini, u"Stamp0us", u"wdmWmDensity", u"77");
    const std::vector<BYTE> before = Block(ctx);
    EXPECT_EQ(InstRepairFreeSizeAndStamps(ctx), 1);
    EXPECT_EQ(Block(ctx), before);
    EXPECT_EQ(IniText(ini, u"Stamp0us", u"wdmWmDensity"), u"77");
    const std::u16string restored = IniText(ini, u"Stamp1us", c.removed);
    if (c.repaired) {
      EXPECT_NE(restored, u"<absent>");
      EXPECT_EQ(IniText(ini, u"Stamp1us", u"wdmWmImage"), u"KX55LOGO.BMP");
    } else {
      EXPECT_EQ(restored, u"<absent>");
    }
    EXPECT_EQ(IniText(ini, u"us", u"StampCount"), u"3");
  }
}

TEST_F(ListMigrationTest, RepairFillsAnEmptyStampList) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string ini = SettingsIni(ctx);
  // A stamp section without a StampCount counts as an empty list, so all three stamps are filled
  // in, and the missing custom sizes with them.
  machine_.WriteFile(ini, "[Stamp0us]\r\nwdmWmDensity=12\r\n");
  EXPECT_EQ(InstRepairFreeSizeAndStamps(ctx), 1);
  EXPECT_EQ(IniText(ini, u"us", u"StampCount"), u"3");
  EXPECT_EQ(IniText(ini, u"Stamp2us", u"wdmWmImageName"), u"Letterhead Form");
  EXPECT_EQ(IniText(ini, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(IniText(ini, u"FreeSize4us", u"wdmFreeSizeLength"), u"42518");
  // The context must still name the same printer once the repair is through.
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), kName);
}

// ---- Status data ----

class StatusDataTest : public ListMigrationTest {
 protected:
  // The status-data ini lies in the system directory, not beside the driver files, and is shared
  // by all models, one section each.
  std::u16string Qxodb() { return SystemFile(kStatusDataIniName); }
};

// Only spaces are skipped: a tab stays in front. A text of nothing but spaces gives its end, not
// null; null is handed back as null.
TEST_F(StatusDataTest, SkipBlanks) {
  EXPECT_EQ(StrSkipBlanks(nullptr), nullptr);
  EXPECT_EQ(std::u16string(StrSkipBlanks(u"  KX-5500")), u"KX-5500");
  EXPECT_EQ(std::u16string(StrSkipBlanks(u"   ")), u"");
  EXPECT_EQ(std::u16string(StrSkipBlanks(u"\tA")), u"\tA");
}

// Models1, Models2 and so on are read until one has no value for this driver. A name that cannot
// be a section, such as KX]1, is passed over and the walk goes on to Models2; a name of 33
// characters exceeds the limit of 32 and is not registered.
TEST_F(StatusDataTest, ModelListWalk) {
  struct Case {
    const char* name;
    std::string lists;  // sections of the driver ini besides the model sections
    std::vector<std::u16string> sections;
  } cases[] = {
      {"two models, the third without a value",
       "[Models1]\r\nKVDL Sample=KX-1\r\n[Models2]\r\nKVDL Sample=KX-2\r\n[Models3]\r\nOther=KX-3\r\n",
       {u"KX-1", u"KX-2"}},
      {"leading blanks", "[Models1]\r\nKVDL Sample=  KX-5500\r\n", {u"KX-5500"}},
      {"a key that is no section name", "[Models1]\r\nKVDL Sample=KX]1\r\n[Models2]\r\nKVDL Sample=KX-2\r\n",
       {u"KX-2"}},
      {"a key longer than 32", "[Models1]\r\nKVDL Sample=" + std::string(33, 'K') + "\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.WriteFile(DriverIni(), c.lists + "[KX-1]\r\nResDll=res1.dll\r\n[KX-5500]\r\nResDll=res55.dll\r\n");
    machine_.WriteFile(DriverFile(u"QXINST.INI"),
                       "[KX-1]\r\nLoadDll32=one.dll\r\nVersion32=1.0\r\n[KX-2]\r\nLoadDll32=two.dll\r\n"
                       "[KX-5500]\r\nLoadDll32=stsdat64.dll\r\nVersion32=7.62.0.0\r\n");
    // Emptied for each case, so the section names found belong to this case alone.
    machine_.WriteFile(Qxodb(), "");
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    // The result is 1 as soon as one model is registered and 0 when none is.
    EXPECT_EQ(InstRegisterStatusData(ctx), c.sections.empty() ? 0 : 1);
    EXPECT_EQ(SectionNames(Qxodb()), c.sections);
  }
  // The model's own ResDll, and only values that are given.
  EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"ResDll"), u"<absent>");
  machine_.WriteFile(DriverIni(), "[Models1]\r\nKVDL Sample=KX-1\r\n[Models2]\r\nKVDL Sample=KX-2\r\n"
                                  "[KX-1]\r\nResDll=res1.dll\r\n");
  Context ctx(printer_);
  ASSERT_EQ(InstRegisterStatusData(ctx), 1);
  // The section text has a zero after each entry, so the length must be given: 16 + 16 + 12 = 44.
  // LoadDll32 and Version32 of QXINST.INI lose their suffix, and ResDll comes from the model's
  // section in the driver ini.
  EXPECT_EQ(Section(Qxodb(), u"KX-1"), std::u16string(u"LoadDll=one.dll\0ResDll=res1.dll\0Version=1.0\0", 44));
  // KX-2 has neither a version nor a ResDll, and no empty keys are written for them.
  EXPECT_EQ(Section(Qxodb(), u"KX-2"), std::u16string(u"LoadDll=two.dll\0", 16));
}

TEST_F(StatusDataTest, SingleModelKeyWithoutAList) {
  machine_.WriteFile(DriverIni(), "[Models]\r\nKVDL Sample= KX-5500\r\n[KX-5500]\r\nResDll=res55.dll\r\n");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  machine_.WriteFile(Qxodb(), "");
  EXPECT_EQ(InstRegisterStatusData(ctx), 1);
  EXPECT_EQ(SectionNames(Qxodb()), std::vector<std::u16string>{u"KX-5500"});
  EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"LoadDll"), u"stsdat64.dll");
  // Without a numbered list the DLL name from the context's constants serves for both keys; the
  // res55.dll of the driver ini is not used.
  EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"ResDll"), u"stsdat64.dll");
  EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"Version"), u"7.62.0.0");

  // Without a status-data DLL in the constants nothing is registered.
  machine_.WriteFile(Qxodb(), "");
  ctx->constants->slot[DrvConstStatusDllName].text = u"";
  // Still 1, although no section is written: the result tells that a model key was found. Without
  // such a key it is 0, below.
  EXPECT_EQ(InstRegisterStatusData(ctx), 1);
  EXPECT_EQ(SectionNames(Qxodb()), std::vector<std::u16string>{});

  // No model key at all.
  machine_.WriteFile(DriverIni(), "[us]\r\n");
  Context other(printer_);
  EXPECT_EQ(InstRegisterStatusData(other), 0);
  EXPECT_EQ(InstCheckStatusData(other), 0);
}

// The stored texts are compared without regard to case. In the first case the upper-case LoadDll
// survives, which shows that nothing was rewritten; in the second the version alone differs, yet
// LoadDll turns to lower case, because the whole section is written again.
TEST_F(StatusDataTest, CheckRegistersAgainOnlyWhenTheTextDiffers) {
  machine_.WriteFile(DriverIni(), "[Models]\r\nKVDL Sample=KX-5500\r\n");
  struct Case {
    const char* name;
    const char* stored;
    const char16_t* loadDllAfter;
    const char16_t* versionAfter;
  } cases[] = {
      {"only the case differs", "[KX-5500]\r\nLoadDll=STSDAT64.DLL\r\nResDll=StsDat64.dll\r\nVersion=7.62.0.0\r\n",
       u"STSDAT64.DLL", u"7.62.0.0"},
      {"another version", "[KX-5500]\r\nLoadDll=STSDAT64.DLL\r\nResDll=stsdat64.dll\r\nVersion=7.61\r\n",
       u"stsdat64.dll", u"7.62.0.0"},
      {"not registered", "", u"stsdat64.dll", u"7.62.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.WriteFile(Qxodb(), c.stored);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    EXPECT_EQ(InstCheckStatusData(ctx), 1);
    EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"LoadDll"), c.loadDllAfter);
    EXPECT_EQ(IniText(Qxodb(), u"KX-5500", u"Version"), c.versionAfter);
  }
}

}  // namespace
}  // namespace kvdltest
