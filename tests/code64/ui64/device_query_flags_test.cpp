// The sheets' device-query flags on a printer of the sample model: where a
// printer's flags live, the default trays taken over once, the query's
// failure and the settings ini that forbids it.
#include "code64/ui64/sheet/device_query_flags.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// Each test moves one flag between its two possible homes: a number in printer data, set with
// SetNumber, and text under the printer's own section of the flag file, set with WriteFlag.
class DeviceQueryFlagsTest : public SheetTest {
 protected:
  // The driving state goes first, before the base fixture is taken down, because a test here
  // installs a script and counts the recorded message boxes.
  void TearDown() override {
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  static std::u16string FlagFile(SettingsContext* ctx) {
    WCHAR path[kMaxPathChars] = {};
    BidiGetFlagFilePath(path, kMaxPathChars, ctx);
    return path;
  }
  static void WriteFlag(SettingsContext* ctx, const WCHAR* key, const WCHAR* value) {
    IniWriteString(CtxGetPrinterName(ctx), key, value, FlagFile(ctx).c_str());
  }
  // Stores the full four bytes of a DWORD.
  void SetNumber(const std::u16string& name, std::uint32_t value) { SetData(name, &value, sizeof value); }
  static std::u16string ItemText(SettingsContext* ctx, std::uint16_t id) {
    WCHAR text[256] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, id), text, 256);
    return text;
  }
};

// The extended flag where it lives: the flag file only for a local printer
// whose section has the key.
TEST_F(DeviceQueryFlagsTest, FlagsLiveInTheFlagFileOnlyForALocalPrinterWithTheKey) {
  struct Case {
    const char* name;
    bool remote;
    const WCHAR* iniValue;  // null: no key
    std::uint32_t dataValue;
    int done;
    FlagHome home;
  };
  // Where both homes hold a value, the two disagree, so the answer shows which one was read: ini 0
  // with data 1 must give 0 for a local printer and 1 for a remote one.
  const Case cases[] = {
      {"local, ini 0, data 1", false, u"0", 1, 0, FlagHome::Ini},
      {"local, ini 1, data 0", false, u"1", 0, 1, FlagHome::Ini},
      {"local, no key, data 1", false, nullptr, 1, 1, FlagHome::PrinterData},
      {"remote, ini 0, data 1", true, u"0", 1, 1, FlagHome::PrinterData},
      {"remote, ini 1, data 0", true, u"1", 0, 0, FlagHome::PrinterData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiContext ctx(printer_);
    // BidiFlag has to be stored here: without it the extended flag counts as done whatever either
    // home says.
    SetNumber(kBidiFlagValue, 1);
    SetNumber(kBidiExFlagValue, c.dataValue);
    // A null value takes the key out, so the case without an ini value does not inherit the key of
    // the case before it.
    IniWriteString(CtxGetPrinterName(ctx), kBidiExFlagValue, nullptr, FlagFile(ctx).c_str());
    if (c.iniValue != nullptr) WriteFlag(ctx, kBidiExFlagValue, c.iniValue);
    // Only this byte makes the printer remote. The key stays in the flag file, so the remote cases
    // show that its presence alone does not decide.
    CtxSetFlagByte(ctx, DmFlagByte::ServerClientMode, c.remote ? 1 : 0);
    EXPECT_EQ(UiFlagHome(ctx, kBidiExFlagValue), c.home);
    EXPECT_EQ(UiIsBidiExDone(ctx), c.done);
    // Marking writes where the flag lives, and only there.
    SetNumber(kBidiExFlagValue, 0);
    if (c.iniValue != nullptr) WriteFlag(ctx, kBidiExFlagValue, u"0");
    // Every home in use holds 0 by now, so a 1 found afterwards was written by this call.
    UiSetBidiExDone(ctx);
    EXPECT_EQ(Number(kBidiExFlagValue), c.home == FlagHome::PrinterData ? 1u : 0u);
    if (c.iniValue != nullptr) {
      EXPECT_EQ(IniText(FlagFile(ctx), CtxGetPrinterName(ctx), kBidiExFlagValue),
                c.home == FlagHome::Ini ? u"1" : u"0");
    }
  }
}

// Without a stored BidiFlag the caller could never mark the trays taken over:
// they count as taken over.
TEST_F(DeviceQueryFlagsTest, AnUnwritableFlagCountsAsDone) {
  UiContext ctx(printer_);
  Delete(kBidiFlagValue);
  // Read alone, this 0 would mean not done; the answer 1 below comes from the missing BidiFlag.
  SetNumber(kBidiExFlagValue, 0);
  EXPECT_EQ(UiIsBidiExDone(ctx), 1);
}

TEST_F(DeviceQueryFlagsTest, DefaultTraysAreTakenOverOnce) {
  struct Case {
    const char* name;
    std::uint32_t exFlag;
    bool batchFile;
    std::uint64_t coverTray;
    bool applied;
  };
  // The first case is the one that applies; each other case changes a single condition of it, so
  // that condition alone must stop the takeover.
  const Case cases[] = {
      {"extended flag off", 0, false, 3, true},
      {"extended flag on", 1, false, 3, false},
      {"batch settings file named", 0, true, 3, false},
      {"a tray the job item does not take", 0, false, 0xFFF0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiContext ctx(printer_);
    SetNumber(kBidiFlagValue, 1);
    SetNumber(kBidiExFlagValue, c.exFlag);
    // The null also clears the batch file named by the third case; left in place, it would block
    // the fourth case before its tray value mattered.
    IniWriteString(CtxGetPrinterName(ctx), u"BatchInstQst", c.batchFile ? u"C:\\batch.qst" : nullptr,
                   CtxGetSettingsIniPath(ctx));
    const std::uint64_t coverBefore = CtxGetItemValue(ctx, item::kdmCoverInputTray);
    const std::uint64_t backBefore = CtxGetItemValue(ctx, item::kdmBackCoverInputTray);
    // Only the cover default is set, yet both cover items are checked against it: with 3 here, the
    // front and the back cover tray must both become 3.
    CtxSetItemValue(ctx, item::kdmCoverDefTray, c.coverTray);
    UiApplyDeviceDefaultTrays(ctx);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmCoverInputTray), c.applied ? c.coverTray : coverBefore);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmBackCoverInputTray), c.applied ? c.coverTray : backBefore);
  }
}

// The chapter tray is set with the others; its settings-ini key is written
// only when the item has one.
TEST_F(DeviceQueryFlagsTest, ChapterTrayFollowsItsDeviceDefault) {
  UiContext ctx(printer_);
  SetNumber(kBidiFlagValue, 1);
  SetNumber(kBidiExFlagValue, 0);
  SettingsItem* chapter = CtxFindItem(ctx, item::wdmChapterTray);
  ASSERT_NE(chapter, nullptr);
  const std::uint64_t tray = CtxGetItemValue(ctx, item::kdmMPInputTray);
  CtxSetItemValue(ctx, item::kdmChapterDefTray1, tray);
  UiApplyDeviceDefaultTrays(ctx);
  EXPECT_EQ(CtxGetItemValue(ctx, item::wdmChapterTray), tray);
  if (chapter->iniKey != nullptr && chapter->iniKey[0] != 0) {
    // The ini holds the tray number as decimal text, so tray 3 would read "3".
    EXPECT_EQ(IniText(CtxGetSettingsIniPath(ctx), CtxGetPrinterName(ctx), chapter->iniKey),
              plat::Widen(std::to_string(tray)));
  }
}

TEST_F(DeviceQueryFlagsTest, AFailedQueryEmptiesTheVersionsAndLeavesNoBox) {
  UiContext ctx(printer_);
  // Both versions start filled, so the empty texts below prove that the failed query cleared them.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmSystemVersion), u"SYS 1.0");
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmEmulationVersion), u"EMU 1.0");
  EXPECT_EQ(UiQueryDevice(ctx, nullptr), 0);
  EXPECT_EQ(ItemText(ctx, item::kdmSystemVersion), u"");
  EXPECT_EQ(ItemText(ctx, item::kdmEmulationVersion), u"");
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // The caller's warning.
  ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::PressOk()}});
  // The box is modal and returns only once answered, so the script that presses OK must be
  // installed before this call.
  UiShowQueryError(ctx, nullptr);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  WCHAR text[kUiTextChars] = {};
  ResLoadString(ctx, kQueryFailedText, text, kUiTextChars, 0);
  // An empty resource text would match an empty box, so the text is checked before the comparison.
  EXPECT_NE(text[0], 0);
  EXPECT_EQ(ui::MessageBoxes()[0].text, std::u16string(text));
  EXPECT_EQ(ui::MessageBoxes()[0].type, MB_ICONEXCLAMATION | MB_OK);
}

TEST_F(DeviceQueryFlagsTest, ASettingsIniForbiddingQueriesQueriesNothing) {
  UiContext ctx(printer_);
  IniWriteString(CtxGetLanguageSection(ctx), u"bIsBIDISupportForKVDL", u"0", CtxGetSettingsIniPath(ctx));
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmSystemVersion), u"SYS 1.0");
  // A forbidden query answers 1, unlike the 0 of a failed one, and the version text survives
  // because nothing was asked.
  EXPECT_EQ(UiQueryDevice(ctx, nullptr), 1);
  EXPECT_EQ(UiDeviceQueryAtSheetStart(ctx, nullptr), 1);
  EXPECT_EQ(ItemText(ctx, item::kdmSystemVersion), u"SYS 1.0");
}

}  // namespace
}  // namespace kvdltest
