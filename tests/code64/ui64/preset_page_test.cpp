// Row 0 of the UI's module table on the sample printer: the preset
// maintenance dialog's moves, delete, load and name edits, the greyed
// buttons, the save-preset dialog's name checks, the selectors of the main
// pages, the device items a Refresh keeps, and the foreign-command check.
#include "code64/ui64/pages/preset_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr int kRow = 0;
// Ids of controls on the preset pages. Control(page, id) finds a control by them, and Press packs
// the same id into the low word of the WM_COMMAND parameter.
constexpr std::uint16_t kList = 2139, kDelete = 2140, kLoad = 2142, kBack = 2143, kNext = 2144, kNameEdit = 2145,
                        kSave = 2705;

// Fixture for driving row 0 without the sheet around it. Fill writes the preset list, Maintenance
// opens the dialog on it, and Press or OfferToRow hands a message straight to the row. Outcomes
// are then read back from three places that must agree: the settings ini (Entry, Names), the list
// box (SelectedIn) and the context's items (PresetIndexOf, ItemName).
class PresetPageTest : public PageWindowTest {
 protected:
  // The script, its failures and the recorded message boxes belong to the driving layer and not to
  // the fixture, so they are dropped here before the next test can see them.
  void TearDown() override {
    ui::ResetDriving();
    PageWindowTest::TearDown();
  }
  static std::u16string N(const char* s) { return plat::FromUtf8(s); }
  static std::u16string Num(const char* prefix, int i) { return N(prefix) + N(std::to_string(i).c_str()); }
  // The path depends on the number alone, so FileOf(2) still names the file first given to P2
  // after that entry has moved to another position.
  std::u16string FileOf(int i) { return Num("C:\\_kvdl\\p", i) + u".qst"; }
  // Entries P0 ... P<n-1>, each with a settings file of its own.
  void Fill(int n) {
    // Starting from an empty list makes position i hold P<i>, which lets a test call Fill again
    // for each of its cases.
    PrsClearPresets(ctx());
    for (int i = 0; i < n; ++i) {
      // A real settings file: the icon lists load each entry's file to
      // draw it, and drop an entry whose file does not load.
      CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), Num("P", i).c_str());
      // The file is saved before the entry that refers to it is appended. A failing ASSERT here
      // leaves only Fill and not the test that called it.
      ASSERT_EQ(QstSaveSettings(ctx()->printer, FileOf(i).c_str(), QstFlagPreset, ctx()), 1);
      ASSERT_EQ(PrsAppendPreset(ctx(), FileOf(i).c_str(), Num("P", i).c_str(), Num("C", i).c_str()), 1);
    }
  }
  // Reads the stored value from the ini, past the preset functions. Kind 0 is the file, 1 the name
  // and 2 the comment.
  std::u16string Entry(int i, int kind) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, kind);
    return IniText(CtxGetSettingsIniPath(ctx()), CtxGetPrinterName(ctx()), key);
  }
  // A copy of a settings file without its name, as another machine left it.
  void Copy(const std::u16string& from, const std::u16string& to) { machine_.WriteFile(to, machine_.Read(from)); }
  // The count comes from the preset functions but the names come from the ini, so a move or delete
  // that updates only one of them shows up.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < PrsGetPresetCount(ctx()); ++i) names.push_back(Entry(i, 1));
    return names;
  }
  // Builds the expected order from the original numbers: {0, 2, 1, 3} gives P0, P2, P1, P3.
  static std::vector<std::u16string> Named(std::initializer_list<int> order) {
    std::vector<std::u16string> names;
    for (int i : order) names.push_back(Num("P", i));
    return names;
  }
  // The maintenance dialog open on its list with position e selected.
  PageDescriptor* Maintenance(int e) {
    PageDescriptor* page = Open(kPresetMaintenancePageId);
    EXPECT_NE(page, nullptr);
    // ASSERT needs a function returning void, so the failure is recorded with EXPECT and the null
    // result tells the caller to stop with an ASSERT of its own.
    if (page == nullptr || page->hwnd == nullptr) return nullptr;
    // The list offers the presets through the sample's node of its own.
    ControlEntry* list = Control(page, kList);
    EXPECT_NE(list->node, nullptr);
    // Fills the list box, which has to hold its rows before the next line can select one of them.
    CtlInitControl(ctx(), page, list);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the item has to be set by hand as well or the list
    // and kItemMaintenanceEntry would disagree. A negative e clears the list's selection while the
    // item falls back to entry 0.
    SendMessageW(Window(page, kList), LB_SETCURSEL, static_cast<WPARAM>(e), 0);
    CtxSetItemValueId(ctx(), kItemMaintenanceEntry, kPresetFirstEntry + static_cast<std::uint64_t>(e < 0 ? 0 : e));
    return page;
  }
  HWND Window(PageDescriptor* page, std::uint16_t id) { return Control(page, id)->hwnd; }
  // Offers the control's command to the row directly, without going through the window. Code 0 is
  // a button click; the name field is committed with EN_KILLFOCUS instead.
  std::int64_t Press(PageDescriptor* page, std::uint16_t id, WORD code = 0) {
    return OfferToRow(ctx(), kRow, page, Control(page, id), WM_COMMAND, MAKELONG(id, code), 0);
  }
  LRESULT SelectedIn(PageDescriptor* page) { return SendMessageW(Window(page, kList), LB_GETCURSEL, 0, 0); }
  // Expected messages are loaded from the resources by id, so the tests hold no wording of their
  // own.
  std::u16string Text(std::uint16_t id) {
    WCHAR text[kPresetTextChars] = {};
    ResLoadString(ctx(), id, text, kPresetTextChars, 0);
    return text;
  }
  // The texts of the message boxes recorded since the last ResetDriving, in order. Comparing the
  // whole vector also proves that no further box appeared.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const ui::MessageBoxRecord& r : ui::MessageBoxes()) texts.push_back(r.text);
    return texts;
  }
  // Reads the bytes stored in the name item, which are narrow, so expected names are narrowed
  // before they are compared. An item without an address counts as an empty name.
  std::string ItemName() {
    const char* stored =
        reinterpret_cast<const char*>(CtxGetItemAddress(ctx(), CtxFindItem(ctx(), item::wdmPresetName)));
    return stored != nullptr ? std::string(stored) : std::string();
  }
};

// ---- Move back and move next ----

TEST_F(PresetPageTest, MovesSwapWithTheNeighbourButNeverTouchEntryZero) {
  struct Case {
    int selected;
    std::uint16_t button;
    std::vector<std::u16string> after;
    int selectedAfter;
  } cases[] = {
      {2, kBack, Named({0, 2, 1, 3}), 1},
      {1, kNext, Named({0, 2, 1, 3}), 2},
      {1, kBack, Named({0, 1, 2, 3}), 1},  // nothing moves onto entry 0
      {0, kNext, Named({0, 1, 2, 3}), 0},  // entry 0 stays
      {3, kNext, Named({0, 1, 2, 3}), 3},  // the last has no next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Fill(4);
    PageDescriptor* page = Maintenance(c.selected);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(SendMessageW(Window(page, kList), LB_GETCOUNT, 0, 0), 4);
    // The answer is 1 even where nothing moves: the row claims the button's command whether or not
    // there is a neighbour to swap with.
    EXPECT_EQ(Press(page, c.button), 1);
    EXPECT_EQ(Names(), c.after);
    EXPECT_EQ(SelectedIn(page), c.selectedAfter);
    if (c.selectedAfter != c.selected) {
      EXPECT_EQ(PresetIndexOf(ctx(), kItemMaintenanceEntry), c.selectedAfter);
      // For selected 2 and Back, entry 1 must now hold p2.qst together with the name P2. Swapping
      // only the names would leave P2 pointing at the settings of P1.
      EXPECT_EQ(Entry(c.selectedAfter, 0), FileOf(c.selected)) << "the file moves with its name";
      EXPECT_EQ(ItemName(), plat::Narrow(Num("P", c.selected))) << "the moved entry's texts are shown";
    }
  }
}

// A name read from the ini is cut to the name item's 36 bytes.
TEST_F(PresetPageTest, ShownNamesAreCutToTheNameItem) {
  Fill(3);
  const std::u16string longName(300, u'n');
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, 2, 1);
  // The long name is written into the ini after Fill, so it can reach the name item only through
  // the move, which shows the texts of the entry it moved.
  IniWriteString(CtxGetPrinterName(ctx()), key, longName.c_str(), CtxGetSettingsIniPath(ctx()));
  PageDescriptor* page = Maintenance(2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Press(page, kBack), 1);
  EXPECT_EQ(ItemName(), std::string(36, 'n'));
}

// ---- Delete ----

TEST_F(PresetPageTest, DeleteMovesTheFollowingEntriesUpAndSelectsTheNext) {
  // Of the entries 0 to 5, deleting 3 brings P4 to position 3, so the selected index stays the
  // same. Deleting 5 leaves nothing behind it, so the selection falls back to 4.
  struct Case {
    int selected;
    std::vector<std::u16string> after;
    int selectedAfter;
  } cases[] = {
      {3, Named({0, 1, 2, 4, 5}), 3},
      {5, Named({0, 1, 2, 3, 4}), 4},  // the last: the new last is selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Fill(6);
    PageDescriptor* page = Maintenance(c.selected);
    ASSERT_NE(page, nullptr);
    // Read before the delete, to be compared with the file's content afterwards.
    const std::string file = machine_.Read(FileOf(c.selected));
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    EXPECT_EQ(Press(page, kDelete), 1);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(PrsGetPresetCount(ctx()), 5);
    EXPECT_EQ(Names(), c.after);
    // With five entries left, position 5 is the slot vacated at the end. Its file, name and
    // comment must all be blanked, or the last entry would remain stored twice.
    for (int kind = 0; kind <= 2; ++kind) EXPECT_EQ(Entry(5, kind), u"") << kind;
    EXPECT_EQ(SelectedIn(page), c.selectedAfter);
    EXPECT_EQ(PresetIndexOf(ctx(), kItemMaintenanceEntry), c.selectedAfter);
    // The deleted entry's file stays, untouched.
    EXPECT_EQ(machine_.Read(FileOf(c.selected)), file);
    // Without this the next case would still see this round's script and recorded boxes.
    ui::ResetDriving();
  }
}

TEST_F(PresetPageTest, DeleteDoesNothingWithoutAConfirmation) {
  Fill(4);
  PageDescriptor* page = Maintenance(2);
  ASSERT_NE(page, nullptr);
  // Cancel to the question.
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDCANCEL)}});
  EXPECT_EQ(Press(page, kDelete), 1);
  // Counted before the next press, so the one box is known to belong to the cancelled delete.
  EXPECT_EQ(ui::MessageBoxes().size(), 1u);
  // No alert on the button's node.
  Control(page, kDelete)->node = nullptr;
  // With no node there is no alert to ask with. The row still claims the command but deletes
  // nothing, so a question that cannot be asked counts as a refusal.
  EXPECT_EQ(Press(page, kDelete), 1);
  // Entry 0 is not the row's to delete.
  SendMessageW(Window(page, kList), LB_SETCURSEL, 0, 0);
  // Here the answer is 0: with entry 0 selected the row leaves the command unclaimed, unlike the
  // two presses before.
  EXPECT_EQ(Press(page, kDelete), 0);
  // One check covers all three presses, since none of them may change the list.
  EXPECT_EQ(Names(), Named({0, 1, 2, 3}));
}

// ---- Load ----

TEST_F(PresetPageTest, LoadedFilesAreAppendedWhileThereIsRoom) {
  // Fifteen entries leave exactly one free place below the limit of sixteen.
  Fill(15);
  PageDescriptor* page = Maintenance(1);
  ASSERT_NE(page, nullptr);
  for (const char16_t* name : {u"a", u"b", u"c"}) Copy(FileOf(1), u"C:\\_kvdl\\in\\" + std::u16string(name) + u".qst");
  IniWriteString(u"Sample", u"wdmPresetName", u"Alpha", u"C:\\_kvdl\\in\\a.qst");
  IniWriteString(u"Sample", u"wdmPresetComment", u"First", u"C:\\_kvdl\\in\\a.qst");
  // The first part is the folder and the rest are names inside it, so a.qst is stored as
  // C:\_kvdl\in\a.qst. It takes the sixteenth place, and the result 2 matches b.qst and c.qst,
  // which are left out.
  EXPECT_EQ(PresetAddSelectedFiles(ctx(), page, Control(page, kList), u"C:\\_kvdl\\in a.qst b.qst c.qst"), 2);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 16);
  EXPECT_EQ(Entry(15, 0), u"C:\\_kvdl\\in\\a.qst");
  EXPECT_EQ(Entry(15, 1), u"Alpha");
  EXPECT_EQ(Entry(15, 2), u"First");
  // The entry just added becomes the selected one.
  EXPECT_EQ(PresetIndexOf(ctx(), kItemMaintenanceEntry), 15);

  // A full list: the button opens no dialog (none is scripted).
  DlgRefreshPresetControls(ctx());
  ASSERT_EQ(SendMessageW(Window(page, kList), LB_GETCOUNT, 0, 0), 16);
  EXPECT_EQ(Press(page, kLoad), 1);
  EXPECT_TRUE(ui::Failures().empty());
  EXPECT_EQ(PrsGetPresetCount(ctx()), 16);
}

TEST_F(PresetPageTest, AFileWithoutANameIsListedUnderItsLeaf) {
  Fill(2);
  PageDescriptor* page = Maintenance(1);
  ASSERT_NE(page, nullptr);
  Copy(FileOf(1), u"C:\\_kvdl\\in\\my.file.qst");
  IniWriteString(u"Sample", u"wdmPresetName", nullptr, u"C:\\_kvdl\\in\\my.file.qst");
  // A single selection arrives as one full path, without the separate folder part of the form with
  // several names. The result is 0 because no file was left out.
  EXPECT_EQ(PresetAddSelectedFiles(ctx(), page, Control(page, kList), u"C:\\_kvdl\\in\\my.file.qst"), 0);
  ASSERT_EQ(PrsGetPresetCount(ctx()), 3);
  // Only the last extension is removed, so the earlier dot in the name survives.
  EXPECT_EQ(Entry(2, 1), u"my.file");
}

// ---- Name and comment edits ----

// A renamed entry whose file is read-only keeps its file; a writable one is
// saved whole.
TEST_F(PresetPageTest, RenamingAReadOnlyEntryWritesOnlyItsTexts) {
  Fill(3);
  // The Readonly key inside the settings file marks the entry, not a file attribute. It is written
  // before the content is read into locked, so the later comparison includes it.
  IniWriteString(u"Sample", u"Readonly", u"1", FileOf(1).c_str());
  const std::string locked = machine_.Read(FileOf(1));
  PageDescriptor* page = Maintenance(1);
  ASSERT_NE(page, nullptr);
  SetWindowTextW(Window(page, kNameEdit), u"Renamed");
  // Changing the window's text stores nothing yet; losing the focus is what commits the edit.
  EXPECT_EQ(Press(page, kNameEdit, EN_KILLFOCUS), 1);
  EXPECT_EQ(Entry(1, 1), u"Renamed");
  EXPECT_EQ(machine_.Read(FileOf(1)), locked);

  const std::string writable = machine_.Read(FileOf(2));
  // Only the list box moves to entry 2 and kItemMaintenanceEntry is not written here, so the edit
  // has to find its entry through the list's selection.
  SendMessageW(Window(page, kList), LB_SETCURSEL, 2, 0);
  SetWindowTextW(Window(page, kNameEdit), u"Other");
  EXPECT_EQ(Press(page, kNameEdit, EN_KILLFOCUS), 1);
  EXPECT_EQ(Entry(2, 1), u"Other");
  EXPECT_NE(machine_.Read(FileOf(2)), writable) << "the writable entry's file is saved";

  // An empty name is refused.
  SetWindowTextW(Window(page, kNameEdit), u"");
  EXPECT_EQ(Press(page, kNameEdit, EN_KILLFOCUS), 1);
  // Exactly one box in total, so the two accepted renames above showed none.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{Text(10031)});
  EXPECT_EQ(Entry(2, 1), u"Other");
}

// ---- Duplicate names ----

TEST_F(PresetPageTest, ADuplicateNameShowsTheLaterEntryOfTheFirstPair) {
  Fill(4);
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, 3, 1);
  // Entries 1 and 3 now share the name P1. The later of the two is 3, which is the index expected
  // from the check and carried by its message.
  IniWriteString(CtxGetPrinterName(ctx()), key, u"P1", CtxGetSettingsIniPath(ctx()));
  PageDescriptor* page = Maintenance(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(PresetPostDuplicate(ctx(), page->hwnd, -1), 3);
  // The posted message is not pumped here, so it is offered to the row by hand with the entry's
  // index as its first parameter.
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, kPresetDuplicateMessage, 3, 0), 1);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), Text(kTextPresetNameTwice));
  // The page was opened on entry 0, so a selection of 3 can only come from handling the message.
  EXPECT_EQ(SelectedIn(page), 3);
  EXPECT_EQ(PresetIndexOf(ctx(), kItemMaintenanceEntry), 3);
}

// ---- Status pane ----

TEST_F(PresetPageTest, TheStatusPaneListsTheSettings) {
  Fill(2);
  PageDescriptor* page = Maintenance(1);
  ASSERT_NE(page, nullptr);
  ControlEntry* pane = Control(page, 2148);
  // Blanked first, so the text found afterwards must come from the refresh.
  SetWindowTextW(pane->hwnd, u"");
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, pane, kHookRefreshControl, 0, 0), 0);
  EXPECT_FALSE(TextOf(pane->hwnd).empty());
}

// ---- Greyed buttons ----

TEST_F(PresetPageTest, TheSelectedEntryGreysTheButtons) {
  Fill(5);
  PageDescriptor* page = Maintenance(0);
  ASSERT_NE(page, nullptr);
  SettingsItem* item = Control(page, kList)->item;
  ASSERT_NE(item, nullptr);
  // Entry 0 can be saved but neither moved nor deleted. Entry 1 has no way back because position 0
  // is fixed, and entry 4 is the last of five and has no next.
  struct Case {
    std::int64_t e;
    bool back, next, remove, save;
  } cases[] = {
      {-1, false, false, false, false},
      {0, false, false, false, true},
      {1, false, true, true, true},
      {2, true, true, true, true},
      {4, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    // The position is written as a plain value, without kPresetFirstEntry added. The cast turns -1
    // into the largest 64-bit value, which has to be read as no selection.
    CtxWriteItemValue(ctx(), item, static_cast<std::uint64_t>(c.e));
    // Load is expected to be enabled in every case, as it does not depend on the selected entry.
    const std::pair<std::uint16_t, bool> buttons[] = {
        {kBack, c.back}, {kNext, c.next}, {kDelete, c.remove}, {kSave, c.save}, {kLoad, true}};
    for (const auto& [id, enabled] : buttons) {
      ControlEntry* button = Control(page, id);
      UcfControlStateQuery query{button, page, 0};
      EXPECT_EQ(PresetStateHook(ctx(), UcfEvControlLock, &query, nullptr), 1u) << id;
      EXPECT_EQ(query.handled, 1u);
      // The hook leaves its answer in the button's state, where either bit of the mask 0xC greys
      // it. Enabled therefore means that both are clear.
      EXPECT_EQ((button->state & 0xC) == 0, enabled) << id;
    }
  }
  // Not its controls: the list itself, and another page's button.
  UcfControlStateQuery list{Control(page, kList), page, 0};
  EXPECT_EQ(PresetStateHook(ctx(), UcfEvControlLock, &list, nullptr), 0u);
  EXPECT_EQ(list.handled, 0u);
}

// ---- Save-preset dialog ----

TEST_F(PresetPageTest, TheSaveDialogChecksTheTypedName) {
  // The value 118 means no preset and entry i is 119 + i, so 120 is P1 and 121 is P2. A name taken
  // by another entry is a question while 118 is current, but a plain refusal while an entry is
  // selected.
  struct Case {
    const char* label;
    int entries;
    std::uint64_t current;
    const char* typed;
    int answerBox;  // the answer to a question, 0 for none
    std::uint32_t result;
    std::uint16_t message;  // 0: no message
    std::uint64_t currentAfter;
  } cases[] = {
      {"new name", 4, 118, "New", 0, 0, 0, 118},
      {"list full", 16, 118, "New", 0, 1, kTextPresetListFull, 118},
      {"entry 0's name", 4, 118, "P0", 0, 1, 10024, 118},
      {"another entry's name while one is selected", 4, 120, "P2", 0, 1, kTextPresetNameTwice, 120},
      {"the selected entry renamed", 4, 120, "Renamed", 0, 0, 0, 120},
      {"replace another: yes", 4, 118, "P2", IDYES, 0, 10032, 121},
      {"replace another: no", 4, 118, "P2", IDNO, 1, 10032, 118},
  };
  PageDescriptor* page = Open(kPresetSavePageId);
  ASSERT_NE(page, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fill(c.entries);
    CtxSetItemValueId(ctx(), item::kdmPresetNo, c.current);
    CtxSetItemText(ctx(), CtxFindItem(ctx(), kItemSaveName), N(c.typed).c_str());
    // Only a question needs a scripted answer; the plain messages are recorded without one.
    if (c.answerBox != 0) ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(c.answerBox)}});
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_COMMAND, IDOK, 0), c.result);
    EXPECT_EQ(Boxes(), c.message != 0 ? std::vector<std::u16string>{Text(c.message)} : std::vector<std::u16string>{});
    // Answering Yes is the only case that changes the current preset: it goes from 118 to 121, so
    // the save that follows is stored in P2.
    EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmPresetNo), c.currentAfter);
    // This holds for refused names too: the item takes the typed name before the checks decide.
    EXPECT_EQ(ItemName(), c.typed) << "the typed name is the preset's";
    ui::ResetDriving();
  }
}

// The name field's text is the name, over the copy name the dialog offered
// in its own item; an empty name stores no preset.
TEST_F(PresetPageTest, TheSaveDialogTakesTheFieldsTextAndRefusesAnEmptyName) {
  struct Case {
    const char* label;
    const char* offered;  // the dialog's own name item
    const char* shown;    // the name field's text
    std::uint32_t result;
    std::uint16_t message;  // 0: no message
    const char* nameAfter;
  } cases[] = {
      {"the field's text", "", "Typed", 0, 0, "Typed"},
      {"typed over the offered copy name", "Copy of P1", "Typed", 0, 0, "Typed"},
      {"an empty name", "", "", 1, kTextPresetNameMissing, ""},
  };
  PageDescriptor* page = Open(kPresetSavePageId);
  ASSERT_NE(page, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fill(4);
    CtxSetItemValueId(ctx(), item::kdmPresetNo, 118);
    CtxSetItemText(ctx(), CtxFindItem(ctx(), kItemSaveName), N(c.offered).c_str());
    // Sets the field's window text alone, so it can differ from the name offered in the dialog's
    // item.
    SetDlgItemTextW(page->hwnd, 2452, N(c.shown).c_str());
    // Fill(4) leaves P3 in this item. Clearing it makes sure that a name found later was put there
    // by OK.
    CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), u"");
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_COMMAND, IDOK, 0), c.result);
    EXPECT_EQ(Boxes(), c.message != 0 ? std::vector<std::u16string>{Text(c.message)} : std::vector<std::u16string>{});
    EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmPresetNo), 118u) << "still a new preset";
    EXPECT_EQ(ItemName(), c.nameAfter);
    ui::ResetDriving();
  }
}

TEST_F(PresetPageTest, TheSaveDialogOffersACopyOfTheCurrentPresetsName) {
  Fill(3);
  // Fill(3) leaves P2 in the item, so P1 is set to agree with the entry selected next.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), u"P1");
  CtxSetItemValueId(ctx(), item::kdmPresetNo, kPresetFirstEntry + 1);
  // Set beforehand so that the check below can see the dialog's start clear it.
  CtxAddChangeFlags(ctx(), 0x10000000);
  PageDescriptor* page = Open(kPresetSavePageId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmPresetNo), 118u) << "a new preset is being saved";
  EXPECT_EQ(ctx()->work->changeFlags & 0x10000000, 0u);
  WCHAR offered[kPresetTextChars] = {};
  CtxGetItemText(ctx(), CtxFindItem(ctx(), kItemSaveName), offered, kPresetTextChars);
  EXPECT_EQ(std::u16string(offered), Text(kTextPresetSavePrefix) + u"P1");
}

// ---- Selectors ----

TEST_F(PresetPageTest, ASelectorListsTheEntriesAndAppliesTheChosenOne) {
  Fill(3);
  CtxSetItemValueId(ctx(), item::kdmPresetNo, kPresetFirstEntry + 1);
  PageDescriptor* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ControlEntry* combo = Control(page, 2036);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, combo, WM_INITDIALOG, 0, 0), 1);
  ASSERT_EQ(SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0), 3);
  WCHAR text[64] = {};
  SendMessageW(combo->hwnd, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"P2");
  // Row i of the selector is entry i, so kPresetFirstEntry + 1 must show as row 1.
  EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0), 1);

  // CB_SETCURSEL sends no CBN_SELCHANGE either, so the notification is offered by hand afterwards.
  SendMessageW(combo->hwnd, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, combo, WM_COMMAND, MAKELONG(2036, CBN_SELCHANGE), 0), 1);
  EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmPresetNo), kPresetFirstEntry + 2);

  // The save-preset dialog sets "no preset"; the focus coming back to the
  // selector afterwards applies nothing, so the save that follows adds a new
  // entry instead of overwriting the one the selector still shows.
  CtxSetItemValueId(ctx(), item::kdmPresetNo, 118);
  // A name that no entry has: applying the entry still shown would replace it with P2 and be
  // noticed.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), u"Mine");
  // The row claims each of these notifications with 1 but acts on none of them; a preset is
  // applied on CBN_SELCHANGE.
  for (WORD notification : {CBN_SETFOCUS, CBN_KILLFOCUS, CBN_DROPDOWN, CBN_CLOSEUP}) {
    SCOPED_TRACE(notification);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, combo, WM_COMMAND, MAKELONG(2036, notification), 0), 1);
    EXPECT_EQ(CtxGetItemValueId(ctx(), item::kdmPresetNo), 118u);
    EXPECT_EQ(ItemName(), "Mine");
  }
}

// ---- The device items a Refresh keeps ----

TEST_F(PresetPageTest, PendingDeviceItemsAreWrittenBackOnlyWithinTheTable) {
  UiRecord* r = record();
  ASSERT_NE(r, nullptr);
  ASSERT_GT(ctx()->items->count, 2);
  const std::uint32_t index = 1;
  SettingsItem* item = &ctx()->items->rows[index];
  const std::uint64_t before = CtxReadItemValueId(ctx(), item);
  // Only the pointer is handed over, without a count, so the zeroed third element marks the end.
  // The test never frees the list, because applying it takes it over.
  auto* list = static_cast<PresetDeviceValue*>(MemAllocZero(3 * sizeof(PresetDeviceValue)));
  // With a count of n this index is n + 5, past the last row, and must be skipped without touching
  // any item.
  list[0] = {static_cast<std::uint32_t>(ctx()->items->count) + 5, 7};  // not in the table
  // Row 1 is given the value it already has, so it must read the same after the write.
  list[1] = {index, static_cast<std::uint32_t>(before)};
  r->presetDeviceValues = list;
  EXPECT_EQ(PresetApplyPendingDeviceItems(ctx()), 1);
  // The list is used once: the pointer is cleared, and the second call below therefore finds
  // nothing and returns 0.
  EXPECT_EQ(r->presetDeviceValues, nullptr);
  EXPECT_EQ(CtxReadItemValueId(ctx(), item), before);
  EXPECT_EQ(PresetApplyPendingDeviceItems(ctx()), 0) << "nothing pending";
}

// ---- Foreign commands ----

TEST_F(PresetPageTest, OtherControlsCommandsAreLeftAlone) {
  Fill(3);
  // Row 0 is offered the commands of all these pages, so on each of them it must leave alone the
  // controls that are not its own.
  for (std::uint16_t id : {1001, 1002, 1003, 1004, 1005, 1042, 4016, 4030, 1007, 1032}) {
    PageDescriptor* page = Open(id);
    ASSERT_NE(page, nullptr) << id;
    ExpectForeignCommandsIgnored(ctx(), kRow, page);
  }
  // Checked once after the loop, since failures add up over the pages until the driving state is
  // reset.
  EXPECT_TRUE(ui::Failures().empty());
}

}  // namespace
}  // namespace kvdltest
