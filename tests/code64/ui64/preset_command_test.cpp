// The preset commands of a sheet page: registering through the save-preset
// dialog (a fresh user file, the new entry selected and saved, OK pressed
// afterwards), the update's name checks, and the refusals that store
// nothing (every user file name taken, a name the user will not replace).
#include "code64/ui64/sheet/preset_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// The save-preset dialog's name field.
constexpr int kSaveNameField = 2452;

// The UI hook codes of refusals, recorded by a spy in front of row 0.
std::vector<std::uint32_t> g_refusals;
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyUi(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                    std::uint64_t wParam, std::int64_t lParam, void* buffer) {
  if (message == kHookChangeRefused) g_refusals.push_back(static_cast<std::uint32_t>(wParam));
  auto next = UiGetModuleTable()[0].onUi;
  return next != nullptr ? next(ctx, page, control, message, wParam, lParam, buffer) : 0;
}

int TakeEveryName(SettingsContext*, const WCHAR*) { return 1; }

class PresetCommandTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onUi = &SpyUi;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    g_refusals.clear();
    page_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    PresetSetNameTakenTest(nullptr);
    DestroyWindow(page_);
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  // The built-in entry 0, a user entry and a read-only one.
  void AddEntries(SettingsContext* ctx) {
    ASSERT_EQ(PrsGetPresetCount(ctx), 0);
    machine_.WriteFile(u"C:\\_kvdl\\locked.qst", "[Sample]\r\nReadonly=1\r\n");
    ASSERT_EQ(PrsAppendPreset(ctx, u"", u"Standard", u""), 1);
    ASSERT_EQ(PrsAppendPreset(ctx, u"C:\\_kvdl\\draft.qst", u"Draft", u""), 1);
    ASSERT_EQ(PrsAppendPreset(ctx, u"C:\\_kvdl\\locked.qst", u"Locked", u""), 1);
  }
  static std::u16string EntryValue(SettingsContext* ctx, std::int32_t index, int kind) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, index, kind);
    return IniText(CtxGetSettingsIniPath(ctx), CtxGetPrinterName(ctx), key);
  }
  // Whether the command posted the OK press to the page.
  bool OkPosted() {
    MSG msg{};
    bool found = false;
    while (PeekMessageW(&msg, page_, WM_COMMAND, WM_COMMAND, PM_REMOVE) != 0) {
      if (LOWORD(msg.wParam) == kCommandPressOk) found = true;
    }
    return found;
  }
  INT_PTR Run(SettingsContext* ctx, WORD id) {
    PageDescriptor* page = CtxFindPage(ctx, 1001);
    page->hwnd = page_;
    return DlgOnPresetCommand(ctx, page, page_, id);
  }
  // The save-preset dialog names the preset (typed into its name field)
  // and closes with OK.
  static void NameInDialog(const std::u16string& name) {
    const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, 1032);
    ui::SetScript({{dialog, ui::Type(kSaveNameField, name)}, {dialog, ui::PressOk()}});
  }
  static void ExpectNoFailures() {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
  HWND page_ = nullptr;
};

// With no preset or the built-in one selected, a registration appends an
// entry with a fresh user file, selects and saves it and presses OK; entry 0
// stays as it was.
TEST_F(PresetCommandTest, RegisterAppendsANewEntry) {
  for (std::uint64_t selected : {118u, 119u}) {
    SCOPED_TRACE(selected);
    UiContext c(printer_);
    DlgInitPage(c, nullptr);
    if (PrsGetPresetCount(c) == 0) AddEntries(c);
    const std::int32_t count = PrsGetPresetCount(c);
    CtxSetItemValueId(c, item::kdmPresetNo, selected);
    CtxAddChangeFlags(c, kChangePresetBeforeOk);
    // A name of its own each time: the dialog asks before taking over the
    // entry an earlier round made.
    const std::u16string name = selected == 118u ? u"Mine" : u"Mine too";
    NameInDialog(name);
    EXPECT_EQ(Run(c, kPresetRegisterId), 0);
    ExpectNoFailures();
    ASSERT_EQ(PrsGetPresetCount(c), count + 1);
    const std::u16string file = EntryValue(c, count, 0);
    EXPECT_NE(file.find(u"user0"), std::u16string::npos) << plat::Narrow(file);
    EXPECT_EQ(file.substr(file.size() - 4), u".qst");
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the entry was saved";
    EXPECT_EQ(EntryValue(c, count, 1), name);
    EXPECT_EQ(CtxGetItemValueId(c, item::kdmPresetNo), static_cast<std::uint64_t>(count) + 119);
    EXPECT_EQ(EntryValue(c, 0, 0), u"");
    EXPECT_EQ(EntryValue(c, 0, 1), u"Standard");
    EXPECT_EQ(CtxGetChangeFlags(c) & kChangePresetBeforeOk, 0u);
    EXPECT_TRUE(OkPosted());
    EXPECT_TRUE(g_refusals.empty());
  }
}

// With sixteen entries the save-preset dialog refuses a seventeenth (its
// limit message, then the dialog cancelled): nothing is appended, no user
// file is made and OK is not pressed, so no entry past the sixteenth is ever
// saved.
TEST_F(PresetCommandTest, SeventeenthPresetIsRefused) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  AddEntries(c);
  for (int i = PrsGetPresetCount(c); i < 16; ++i) {
    const std::u16string file = u"C:\\_kvdl\\p" + plat::Widen(std::to_string(i)) + u".qst";
    const std::u16string name = u"P" + plat::Widen(std::to_string(i));
    ASSERT_EQ(PrsAppendPreset(c, file.c_str(), name.c_str(), u""), 1);
  }
  CtxSetItemValueId(c, item::kdmPresetNo, 118);
  const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, 1032);
  ui::SetScript({{dialog, ui::Type(kSaveNameField, u"Mine")},
                 {dialog, ui::PressOk()},
                 {ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)},
                 {dialog, ui::PressCancel()}});
  EXPECT_EQ(Run(c, kPresetRegisterId), 0);
  ExpectNoFailures();
  EXPECT_EQ(PrsGetPresetCount(c), 16);
  EXPECT_EQ(EntryValue(c, 16, 1), u"<absent>");
  EXPECT_FALSE(OkPosted());
  EXPECT_EQ(CtxGetItemValueId(c, item::kdmPresetNo), 118u);
}

// Cancelling the save-preset dialog stores nothing.
TEST_F(PresetCommandTest, CancelledDialogStoresNothing) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  AddEntries(c);
  CtxSetItemValueId(c, item::kdmPresetNo, 118);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::Dialog, 1032), ui::PressCancel()}});
  EXPECT_EQ(Run(c, kPresetRegisterId), 0);
  ExpectNoFailures();
  EXPECT_EQ(PrsGetPresetCount(c), 3);
  EXPECT_FALSE(OkPosted());
}

// With every user file name taken no entry is appended, nothing is saved and
// the command is refused (kHookChangeRefused with 0) instead of reusing a name.
TEST_F(PresetCommandTest, NoFreeFileNameRefuses) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  AddEntries(c);
  PresetSetNameTakenTest(&TakeEveryName);
  CtxSetItemValueId(c, item::kdmPresetNo, 118);
  NameInDialog(u"Mine");
  EXPECT_EQ(Run(c, kPresetRegisterId), 0);
  ExpectNoFailures();
  EXPECT_EQ(PrsGetPresetCount(c), 3);
  EXPECT_EQ(CtxGetItemValueId(c, item::kdmPresetNo), 118u);
  EXPECT_FALSE(OkPosted());
  EXPECT_EQ(g_refusals, std::vector<std::uint32_t>{0});
}

// The update's name checks: a missing name, the built-in entry's or a
// read-only entry's name are refused with a warning; another entry's name
// asks, and No refuses while Yes stores into that entry.
TEST_F(PresetCommandTest, UpdateNameChecks) {
  struct Case {
    const char* name;
    std::u16string text;
    int answer;  // 0: a plain warning
    std::uint16_t message;
    bool stored;
  };
  const Case cases[] = {{"empty", u"", 0, kTextPresetNameMissing, false},
                        {"built-in", u"Standard", 0, kTextPresetNameRefused, false},
                        {"read-only", u"Locked", 0, kTextPresetNameRefused, false},
                        {"another, No", u"Draft", IDNO, kTextPresetNameOther, false},
                        {"another, Yes", u"Draft", IDYES, kTextPresetNameOther, true}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    UiContext c(printer_);
    DlgInitPage(c, nullptr);
    if (PrsGetPresetCount(c) == 0) AddEntries(c);
    // A fourth entry is selected: its own name passes, the others' do not.
    if (PrsGetPresetCount(c) == 3) {
      ASSERT_EQ(PrsAppendPreset(c, u"C:\\_kvdl\\own.qst", u"Own", u""), 1);
    }
    CtxSetItemValueId(c, item::kdmPresetNo, 119 + 3);
    ASSERT_NE(UiSetControlText(c, 2145, t.text.c_str()), nullptr);
    g_refusals.clear();
    ui::ResetDriving();
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(t.answer != 0 ? t.answer : IDOK)}});
    EXPECT_EQ(Run(c, kPresetUpdateId), 0);
    ExpectNoFailures();
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    const UINT buttons = t.answer != 0 ? MB_YESNO : MB_OK;
    EXPECT_EQ(ui::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONWARNING | buttons));
    EXPECT_FALSE(ui::MessageBoxes()[0].text.empty()) << "string " << t.message << " of the language DLL";
    EXPECT_EQ(OkPosted(), t.stored);
    EXPECT_EQ(g_refusals.size(), t.stored ? 0u : 1u);
    EXPECT_EQ(CtxGetItemValueId(c, item::kdmPresetNo), t.stored ? 120u : 122u);
    EXPECT_EQ(PrsGetPresetCount(c), 4);
  }
}

// A flagged button registers as 11111 does but leaves OK alone.
TEST_F(PresetCommandTest, PresetButtonDoesNotPressOk) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  AddEntries(c);
  CtxSetItemValueId(c, item::kdmPresetNo, 118);
  NameInDialog(u"Mine");
  EXPECT_EQ(Run(c, 2038), 0);
  ExpectNoFailures();
  EXPECT_EQ(PrsGetPresetCount(c), 4);
  EXPECT_FALSE(OkPosted());
}

}  // namespace
}  // namespace kvdltest
