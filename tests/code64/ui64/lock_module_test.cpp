// Row 8, the limitation dialog and the locks: the commands that answer only
// while the default lock holds, the print type a lock may keep, the stored
// DEVMODE reloaded, the stamps' lock sections kept and removed, the lock
// marks taken out of a scenario's preset and quality files (and the paths
// that touch nothing), the dialog's boxes and OK, and a caller who may not
// change the printer.
#include "code64/ui64/pages/lock_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// Row number handed to OfferToRow and ExpectForeignCommandsIgnored, so that a message goes to the
// lock row's handler.
constexpr int kRow = 8;
// Item ids written as plain numbers. They go to CtxSetItemValue and CtxGetItemValue, where 1 turns
// a lock on and 0 turns it off.
constexpr std::uint16_t kLockDefault = 10418, kLockTray = 10419, kLockMedia = 10420, kLockNupAll = 10422,
                        kLockResolution = 10425, kLockColor = 10426;
// Folder part of the scenario paths. ScenarioFiles adds a backslash, Q, the stamp, one index digit
// and the extension, for example \QU9SR600.qsd.
constexpr const char16_t* kScenario = u"C:\\_kvdl\\kvdl\\20261213163000office";

// Binary mode keeps the fixture's line ends and bytes as they are on disk. A file that cannot be
// opened gives an empty string and no error, so a wrong path first shows in a later check.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR "/") + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Works on the settings context, printer and simulated machine that PageWindowTest provides. The
// helpers prepare ini sections and scenario files, and the tests then call the lock functions and
// read the same files back.
class LockModuleTest : public PageWindowTest {
 protected:
  std::u16string Ini() { return CtxGetSettingsIniPath(ctx()); }
  // The default \x01 marks a key or section that does not exist, so a key that is there with an
  // empty value still counts as present.
  std::u16string Value(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR buf[128] = {};
    IniGetString(section.c_str(), key.c_str(), u"\x01", buf, 128, file.c_str());
    return buf;
  }
  bool Has(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    return Value(file, section, key) != u"\x01";
  }
  // The six stamps of the fixture in the printer's settings ini.
  void AddStamps() {
    // Being a void function lets it use ASSERT checks, but a failed one leaves just this helper
    // and the calling test runs on.
    const std::u16string fixture = u"C:\\_kvdl\\stamps-fixture.ini";
    machine_.WriteFile(fixture, ReadSource("tests/code64/ui64/locks/stamps.ini"));
    // The unnumbered section us is copied along with the six stamp sections, and the count check
    // at the end reads the result.
    for (const char16_t* section : {u"us", u"Stamp0us", u"Stamp1us", u"Stamp2us", u"Stamp3us", u"Stamp4us",
                                    u"Stamp5us"}) {
      WCHAR lines[4096] = {};
      // The section comes back as key=value strings, each closed by a null, with one more null at
      // the end. WritePrivateProfileSectionW takes the same form, so the buffer passes straight
      // through. The write replaces whatever the target section held before.
      ASSERT_GT(GetPrivateProfileSectionW(section, lines, 4096, fixture.c_str()), 0u) << plat::ToUtf8(section);
      ASSERT_TRUE(WritePrivateProfileSectionW(section, lines, Ini().c_str()));
    }
    ASSERT_EQ(PrsGetStampCount(ctx()), 6);
  }
  // Asks the lock module for the section name of stamp i, so the tests follow its naming instead
  // of repeating it.
  std::u16string LockSection(int i) {
    WCHAR section[kStoredKeyChars] = {};
    LockFormatStampSection(section, i, ctx());
    return section;
  }
  // Scenario files named Q + stamp + the index digits of count entries, each
  // a copy of the locked preset fixture.
  std::vector<std::u16string> ScenarioFiles(const std::u16string& stamp, int count, const std::u16string& ext) {
    // The result keeps index order: files[i] is the file whose name ends in digit i. Files of the
    // same name are written afresh, which the quality test needs after an earlier case has taken
    // marks out of them.
    std::vector<std::u16string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(std::u16string(kScenario) + u"\\Q" + stamp + InstDigit(i) + u"." + ext);
      machine_.WriteFile(files.back(), ReadSource("tests/code64/ui64/locks/locked.qsd"));
    }
    return files;
  }
  // One character per index: 0 to 9 give the digits, 10 gives A, 11 gives B and 12 gives C.
  // Nothing checks the range, so i must stay within 0 to 35, where 35 gives Z.
  static std::u16string InstDigit(int i) {
    return std::u16string(1, static_cast<char16_t>(i < 10 ? u'0' + i : u'A' + (i - 10)));
  }
  // Counts are stored as decimal text in the section named after the printer. They decide how many
  // scenario files the lock code visits.
  void SetCount(const char16_t* key, int n) {
    IniWriteString(CtxGetPrinterName(ctx()), key, plat::FromUtf8(std::to_string(n)).c_str(), Ini().c_str());
  }
  // Returns a copy of the bytes, not a view, so a snapshot taken before a command can be compared
  // with the block after it.
  std::vector<BYTE> Block() { return std::vector<BYTE>(ctx()->block, ctx()->block + CtxGetSettingsBlockSize()); }
};

// ---- Commands ----

TEST_F(LockModuleTest, WithoutTheDefaultLockItsCommandsAnswerNothingAndChangeNothing) {
  // The stamps are in place so that a stamp command would have something to load. An unchanged
  // block then comes from the lock being off and not from an empty list.
  AddStamps();
  CtxSetItemValue(ctx(), kLockDefault, 0);
  const std::vector<BYTE> before = Block();
  // 318 to 322 are the stamp commands that load a section once the default lock is on. 323 and 326
  // are left out because other tests expect them to answer 1.
  for (std::uint16_t code : {318, 319, 320, 321, 322, 10000, 10001, 10500, 11976}) {
    EXPECT_EQ(LockCommand(ctx(), code, nullptr), 0u) << code;
    EXPECT_TRUE(Block() == before) << code;
  }
  // Codes of no row are another's.
  for (std::uint16_t code : {311, 317, 324, 327, 9999, 11977}) EXPECT_EQ(LockCommand(ctx(), code, nullptr), 0u) << code;
}

TEST_F(LockModuleTest, LockedStampCommandsLoadTheirLockSection) {
  AddStamps();
  CtxSetItemValue(ctx(), kLockDefault, 1);
  // Creates the lock sections from the plain stamps. The loop below then changes the text in the
  // lock sections alone, so a command that loaded the plain section would show STAMP 0 instead of
  // LOCKED 0.
  LockSaveStamps(ctx());
  for (int i = 0; i < 5; ++i) {
    const std::u16string locked = u"LOCKED " + InstDigit(i);
    IniWriteString(LockSection(i).c_str(), u"wdmWmChar", locked.c_str(), Ini().c_str());
  }
  for (int i = 0; i < 5; ++i) {
    // 5 is none of the ids 0 to 4 expected below, so a command that loads nothing cannot pass on a
    // value left by the round before.
    CtxSetItemValueId(ctx(), item::kdmWmID, 5);
    // The code carries the stamp index: 318 loads stamp 0 and 322 loads stamp 4. The sixth stamp
    // of the fixture has no code in this run.
    ASSERT_EQ(LockCommand(ctx(), static_cast<std::uint16_t>(318 + i), nullptr), 1u) << i;
    EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmWmID), static_cast<std::uint64_t>(i));
    WCHAR text[64] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item::wdmWmChar), text, 64);
    EXPECT_EQ(std::u16string(text), u"LOCKED " + InstDigit(i));
  }
}

TEST_F(LockModuleTest, ProofMergeAndOverlayPrintTypesAreNeverLocked) {
  struct Case {
    std::uint64_t printType;
    // An expected 9 means that the lock kept its old value, as for print types 2, 5 and 7. The
    // others are copied into the lock. For 0x108 the expected 8 is the low byte of the print type.
    std::uint64_t locked;
  } cases[] = {{0, 0}, {1, 1}, {2, 9}, {3, 3}, {4, 4}, {5, 9}, {6, 6}, {7, 9}, {0x108, 8}};
  for (const Case& c : cases) {
    // 9 is not among the print types tried, so a kept lock cannot be mistaken for a copied one. It
    // is set anew in each round because the command may have overwritten it.
    CtxSetItemValue(ctx(), item::kdmLockPrnMethod, 9);
    CtxSetItemValue(ctx(), item::kdmPrnMethod, c.printType);
    // The answer is 1 for kept locks too, so it does not tell whether the lock value changed.
    EXPECT_EQ(LockCommand(ctx(), 326, nullptr), 1u);
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmLockPrnMethod), c.locked) << c.printType;
  }
}

TEST_F(LockModuleTest, ReloadTakesTheStoredDevmodeButKeepsTheSessionBytes) {
  // The stored DEVMODE: colour 1, two-way communication off.
  CtxSetItemValue(ctx(), item::dmColor, 1);
  CtxSetBiDirect(ctx(), 0);
  CtxSetBidiFunc(ctx(), 0);
  // Snapshot of the block with the stored values in it. It must be taken before the session values
  // are set below, or both sides would hold the same data.
  std::vector<BYTE> stored(ctx()->block, ctx()->block + DmGetTotalSize());
  PRINTER_INFO_2W* info = reinterpret_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  // The printer info borrows the vector's memory, so the vector has to live until SetPrinterW has
  // returned. MemFree then releases the info block alone.
  info->pDevMode = reinterpret_cast<DEVMODEW*>(stored.data());
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info), 0));
  MemFree(info);
  // This session: colour 2, two-way communication on, no permission.
  CtxSetItemValue(ctx(), item::dmColor, 2);
  CtxSetBiDirect(ctx(), 1);
  CtxSetBidiFunc(ctx(), 1);
  CtxSetNoPermission(ctx(), 1);
  EXPECT_EQ(LockCommand(ctx(), 323, nullptr), 1u);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::dmColor), 1u);
  EXPECT_EQ(CtxGetBiDirect(ctx()), 1);
  EXPECT_EQ(CtxGetBidiFunc(ctx()), 1);
  EXPECT_EQ(CtxGetNoPermission(ctx()), 1);
  EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::PropertyType), 1);
}

// ---- The stamps' lock sections ----

TEST_F(LockModuleTest, SavedStampsLeaveTheSettingsAsTheyWereAndAnApplyWithoutTheDefaultLockRemovesThem) {
  AddStamps();
  // Stamp 2 is made the current one before saving. Going through all six stamps must not leave
  // another id behind, which the byte comparison of the whole block would show.
  CtxSetItemValueId(ctx(), item::kdmWmID, 2);
  const std::vector<BYTE> before = Block();
  EXPECT_EQ(LockEventHook(ctx(), UcfEvLockDefaultsStored, nullptr, nullptr), 1u);
  EXPECT_TRUE(Block() == before);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Value(Ini(), LockSection(i), u"wdmWmChar"), u"STAMP " + InstDigit(i)) << i;
    EXPECT_EQ(Value(Ini(), LockSection(i), u"kdmWmID"), InstDigit(i)) << i;
  }
  // Six stamps use the indexes 0 to 5, so a section for index 6 would mean that the save ran past
  // the count.
  EXPECT_FALSE(Has(Ini(), LockSection(6), u"wdmWmChar"));

  // The device sheet's apply with the locks confirmed, the default unlocked.
  record()->sheetKind = UiSheetKind::Device;
  record()->lockSettingsChanged = 1;
  CtxSetItemValue(ctx(), kLockDefault, 0);
  // Sent through the event dispatcher instead of straight to the hook, so the route from event to
  // lock module is covered as well. Sheet kind, confirmed change and unlocked default have to be
  // set before this.
  UcfSendEvent(ctx(), UcfEvLockDefaultsNotStored, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Has(Ini(), LockSection(i), u"wdmWmChar")) << i;
  // Removal is limited to the lock sections; the stamp that was copied keeps its own section and
  // text.
  EXPECT_EQ(Value(Ini(), u"Stamp3us", u"wdmWmChar"), u"STAMP 3");
}

// ---- The scenario's lock marks ----

TEST_F(LockModuleTest, ScenarioPresetsLoseTheMarksOfTheLocksThatAreOn) {
  SetCount(u"Count", 12);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 12);
  CtxSetItemValue(ctx(), kLockTray, 1);
  CtxSetItemValue(ctx(), kLockColor, 1);
  CtxSetItemValue(ctx(), kLockMedia, 0);
  // One file more than the count of 12. The thirteenth, whose index digit is C, must keep its
  // marks and so shows where the loop ends.
  const std::vector<std::u16string> files = ScenarioFiles(u"U9SR60", 13, u"qsd");
  // The handed path is the last of the twelve, with index digit B, yet files 0 to 10 must be
  // changed too. The hook therefore has to build the other names from this one. The cast is needed
  // because the parameter is not const.
  EXPECT_EQ(LockEventHook(ctx(), UcfEvScenarioSaved, const_cast<char16_t*>(files[11].c_str()), nullptr), 1u);
  for (int i = 0; i < 13; ++i) {
    const bool visited = i < 12;
    EXPECT_EQ(Has(files[i], u"us", u"dmDefaultSourceLock"), !visited) << i;
    EXPECT_EQ(Has(files[i], u"us", u"dmColorLock"), !visited) << i;
    // The media lock is off, so its mark stays even in the visited files. The setting behind the
    // tray mark, dmDefaultSource, keeps its value 7 as well.
    EXPECT_TRUE(Has(files[i], u"us", u"kdmMediaTypeLock")) << i;
    EXPECT_EQ(Value(files[i], u"us", u"dmDefaultSource"), u"7") << i;
  }
}

TEST_F(LockModuleTest, ScenarioQualitySetsTakeTheNextCounter) {
  struct Case {
    // The counter runs through 0 to 9 and then A to Z, with carry. U9SR69 becomes U9SR6A, U9SR6Z
    // becomes U9SR70, and U9SZZZ carries through three places to U9T000. ZZZZZZ has no successor,
    // so nothing is visited.
    const char16_t* handed;
    const char16_t* visited;  // null: nothing
  } cases[] = {{u"U9SR69", u"U9SR6A"}, {u"U9SR6Z", u"U9SR70"}, {u"U9SZZZ", u"U9T000"}, {u"ZZZZZZ", nullptr}};
  SetCount(u"QualityCount", 2);
  ASSERT_EQ(PrsGetQualityCount(ctx()), 2);
  CtxSetItemValue(ctx(), kLockResolution, 1);
  for (const Case& c : cases) {
    const std::u16string handed = std::u16string(kScenario) + u"\\Q" + c.handed + u"1.qsq";
    const std::vector<std::u16string> own = ScenarioFiles(c.handed, 2, u"qsq");
    // In the case without a successor the files get the stamp 000000, the name a counter wrapping
    // round would reach. Their marks must survive. The third file lies past the quality count of
    // 2.
    const std::vector<std::u16string> next = ScenarioFiles(c.visited != nullptr ? c.visited : u"000000", 3, u"qsq");
    EXPECT_EQ(LockEventHook(ctx(), UcfEvScenarioSaved2, const_cast<char16_t*>(handed.c_str()), nullptr), 1u);
    for (int i = 0; i < 3; ++i) {
      const bool visited = c.visited != nullptr && i < 2;
      // One resolution lock governs three marks, and they have to go together. The colour mark in
      // the same files must stay.
      for (const char16_t* key : {u"kdmDstResolutionBothLock", u"kdmDstResolutionWLock", u"kdmDstResolutionHLock"}) {
        EXPECT_EQ(Has(next[i], u"us", key), !visited) << plat::ToUtf8(c.handed) << " " << i;
      }
      EXPECT_TRUE(Has(next[i], u"us", u"dmColorLock"));
    }
    // The files carrying the handed stamp itself are left alone; the marks are taken out of the
    // next counter's files.
    for (const std::u16string& f : own) EXPECT_TRUE(Has(f, u"us", u"kdmDstResolutionBothLock"));
  }
  // Without the resolution lock nothing is taken out.
  CtxSetItemValue(ctx(), kLockResolution, 0);
  // Writes the U9SR6A files again, since the first case above has already stripped their marks.
  // Without fresh copies the check below would fail although the lock is off.
  const std::vector<std::u16string> next = ScenarioFiles(u"U9SR6A", 2, u"qsq");
  const std::u16string handed = std::u16string(kScenario) + u"\\QU9SR691.qsq";
  LockEventHook(ctx(), UcfEvScenarioSaved2, const_cast<char16_t*>(handed.c_str()), nullptr);
  EXPECT_TRUE(Has(next[0], u"us", u"kdmDstResolutionBothLock"));
}

TEST_F(LockModuleTest, AHandedPathOfAnotherFormChangesNoFile) {
  SetCount(u"Count", 3);
  CtxSetItemValue(ctx(), kLockTray, 1);
  const std::vector<std::u16string> files = ScenarioFiles(u"U9SR60", 3, u"qsd");
  const std::u16string folder = kScenario;
  // Nearly every entry departs in one respect from the accepted form, the folder followed by
  // \QU9SR600.qsd: no folder, a missing digit, lower case, another first letter, a longer
  // extension, no dot, a trailing backslash, a forward slash or a question mark. The last one is
  // empty. Count and tray lock are set so that an accepted path would remove marks.
  for (const std::u16string& path :
       {std::u16string(u"QU9SR600.qsd"), folder + u"\\QU9SR60.qsd", folder + u"\\qu9sr600.qsd", folder + u"\\XU9SR600.qsd",
        folder + u"\\QU9SR600.qsdx", folder + u"\\QU9SR600qsd", folder + u"\\QU9SR600.qsd\\",
        folder + u"/QU9SR600.qsd",
        folder + u"\\QU9SR6?0.qsd", std::u16string()}) {
    LockClearScenarioPresets(ctx(), path.c_str());
    for (const std::u16string& f : files) EXPECT_TRUE(Has(f, u"us", u"dmDefaultSourceLock")) << plat::ToUtf8(path);
  }
  LockClearScenarioPresets(ctx(), nullptr);
  for (const std::u16string& f : files) EXPECT_TRUE(Has(f, u"us", u"dmDefaultSourceLock"));
}

// ---- The caller ----

TEST_F(LockModuleTest, ACallerWhoMayNotChangeThePrinterGetsNoLockStep) {
  AddStamps();
  CtxSetItemValue(ctx(), kLockDefault, 1);
  plat::SetThreadIdentity(u"user");
  EXPECT_FALSE(LockCallerMayChange(ctx()));
  // The hook still answers 1 for a caller without the right, so the refusal can be seen in the ini
  // file alone.
  EXPECT_EQ(LockEventHook(ctx(), UcfEvLockDefaultsStored, nullptr, nullptr), 1u);
  EXPECT_FALSE(Has(Ini(), LockSection(0), u"wdmWmChar"));
  plat::SetThreadIdentity(u"admin");
  EXPECT_TRUE(LockCallerMayChange(ctx()));
  // Saved as administrator so that lock sections exist, which the next event, sent as the plain
  // user, must leave in place.
  LockSaveStamps(ctx());
  plat::SetThreadIdentity(u"user");
  EXPECT_EQ(LockEventHook(ctx(), UcfEvLockDefaultsNotStored, nullptr, nullptr), 1u);
  EXPECT_TRUE(Has(Ini(), LockSection(0), u"wdmWmChar"));
  plat::SetThreadIdentity(u"admin");
  // A device sheet opened without the right to change the printer keeps even
  // an administrator from the steps.
  record()->sheetKind = UiSheetKind::Device;
  // The identity is still admin here, so the refusal comes from the flag together with the device
  // sheet. Clearing the flag gives the right back at once, so the answer is worked out at each
  // call.
  CtxSetNoPermission(ctx(), 1);
  EXPECT_FALSE(LockCallerMayChange(ctx()));
  CtxSetNoPermission(ctx(), 0);
  EXPECT_TRUE(LockCallerMayChange(ctx()));
}

// ---- The limitation dialog ----

TEST_F(LockModuleTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {kPageLimitation, kPageLimitationStatus}) ExpectForeignCommandsIgnored(ctx(), kRow, Open(id));
}

TEST_F(LockModuleTest, TheAllKindsBoxActsOnlyWhenItDisagreesWithItsValue) {
  PageDescriptor* page = Open(kPageLimitation);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* box = Control(page, 3151);
  // Already 1 and checked: nothing changes.
  CtxSetItemValue(ctx(), kLockNupAll, 1);
  // CheckDlgButton changes the box without sending a click, so the command is offered to the row
  // by hand afterwards. Box and value agree here, and the row answers 0.
  CheckDlgButton(page->hwnd, 3151, BST_CHECKED);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, box, kHookCommand, 3151, 0), 0);
  EXPECT_EQ(CtxGetItemValue(ctx(), kLockNupAll), 1u);
  // Unchecked while 1: every kind is let go, the text shows the remembered one.
  CtxSetItemValue(ctx(), item::wdmLock003Info, 2);
  // Box and value now disagree, so the row answers 1 and takes the box's state over: the lock item
  // drops to 0. The next step starts from that 0.
  CheckDlgButton(page->hwnd, 3151, BST_UNCHECKED);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, box, kHookCommand, 3151, 0), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), kLockNupAll), 0u);
  EXPECT_EQ(TextOf(GetDlgItem(page->hwnd, 3150)), LimitNupText(ctx()));
  // Checked while 0: the text lists every kind the N-up control offers.
  CheckDlgButton(page->hwnd, 3151, BST_CHECKED);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, box, kHookCommand, 3151, 0), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), kLockNupAll), 1u);
  EXPECT_EQ(TextOf(GetDlgItem(page->hwnd, 3150)), u"1 Up\r\n2 Up\r\n4 Up\r\n8 Up\r\nPoster");
}

TEST_F(LockModuleTest, TheResolutionBoxSetsItsLockBit) {
  PageDescriptor* page = Open(kPageLimitation);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* box = Control(page, 3147);
  // Checking comes first and unchecking second, so the second round has to clear the bit that the
  // first one set.
  for (UINT state : {BST_CHECKED, BST_UNCHECKED}) {
    CheckDlgButton(page->hwnd, 3147, state);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, box, kHookCommand, 3147, 0), 1);
    EXPECT_EQ(CtxGetItemValue(ctx(), kLockResolution), state == BST_CHECKED ? 1u : 0u);
  }
}

TEST_F(LockModuleTest, OkAsksAndOnlyAConfirmedOkTakesTheLocks) {
  PageDescriptor* page = Open(kPageLimitation);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetItemValue(ctx(), item::kdmLockDstResolutionBoth, 3);
  CtxSetItemValue(ctx(), item::wdmLock007Info, 0);
  // The scripted key press answers the message box that the next call opens. After Cancel the row
  // answers 1 and neither the changed flag nor the remembered value may move.
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDCANCEL)}});
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_COMMAND, IDOK, 0), 1);
  EXPECT_EQ(record()->lockSettingsChanged, 0);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmLock007Info), 0u);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_COMMAND, IDOK, 0), 0);
  EXPECT_EQ(record()->lockSettingsChanged, 1);
  // The confirmed OK copies the locked resolution 3 into the remembered value, which stood at 0
  // until now.
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmLock007Info), 3u);
  ASSERT_EQ(ui::MessageBoxes().size(), 2u);
  WCHAR text[kUiTextChars] = {};
  ResLoadString(ctx(), kTextConfirmLimitation, text, kUiTextChars, 0);
  EXPECT_EQ(ui::MessageBoxes()[1].text, std::u16string(text));
  EXPECT_EQ(ui::MessageBoxes()[1].caption, CtxGetPrinterName(ctx()));
  // Without the right to change the printer no question is asked.
  record()->lockSettingsChanged = 0;
  plat::SetThreadIdentity(u"user");
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_COMMAND, IDOK, 0), 1);
  plat::SetThreadIdentity(u"admin");
  // Still the two boxes from before: the refused caller gets the same answer 1 as after Cancel,
  // but without a question.
  EXPECT_EQ(ui::MessageBoxes().size(), 2u);
  EXPECT_EQ(record()->lockSettingsChanged, 0);
}

TEST_F(LockModuleTest, TheDialogShowsTheRememberedValuesAndThePresetName) {
  IniWriteString(CtxGetPrinterName(ctx()), u"PresetList2Name", u"Office preset", Ini().c_str());
  IniWriteString(CtxGetPrinterName(ctx()), u"PresetList2Comment", u"For the office", Ini().c_str());
  PageDescriptor* page = Open(kPageLimitation);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetItemValue(ctx(), item::wdmLock008Info, 1);
  struct Case {
    std::uint64_t presetValueId;
    // Value id 121 picks the entry stored as PresetList2. It stands first so that 118 and 135,
    // which have no name to show, must also wipe the texts it left in the items.
    const char* name;
    const char* comment;
  } cases[] = {{121, "Office preset", "For the office"}, {118, "", ""}, {135, "", ""}};
  for (const Case& c : cases) {
    CtxSetItemValueId(ctx(), item::kdmPresetNo, c.presetValueId);
    // Sending WM_INITDIALOG again makes the open page fill itself anew, so one window serves all
    // three cases.
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    WCHAR wide[600] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), wide, 600);
    EXPECT_EQ(plat::ToUtf8(wide), c.name) << c.presetValueId;
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetComment), wide, 600);
    EXPECT_EQ(plat::ToUtf8(wide), c.comment) << c.presetValueId;
  }
  EXPECT_FALSE(TextOf(GetDlgItem(page->hwnd, 3154)).empty());
}

}  // namespace
}  // namespace kvdltest
