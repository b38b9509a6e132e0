// Row 1 of the UI's module table on the sample printer: the edit page's
// stamp list and its buttons, the stamp dialogs' start-up, the face combos,
// the margin edits and the margin dialog without its optional area.
#include "code64/ui64/pages/stamp_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "platform/fonts/font_library.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// Runs the stamp row's hooks against page windows of the sample printer. A test stores stamps or
// sets items, opens a page, offers a command, message or lock query to the row, and then compares
// three places that must agree: the controls, the context's item values and the stored stamps. The
// context is shared by all steps of a test, so current items, stamp count and change flags carry
// over from one case of a loop to the next. Dialogs and message boxes run inside the offered
// command, so their script has to be set before it.
constexpr int kRow = 1;
// Controls of the edit page 1003. kList is a combo box and kSwitch a check box; the others are
// pressed as buttons.
constexpr std::uint16_t kList = 2089, kSwitch = 2088, kDelete = 2406, kNewChar = 2091, kNewImage = 2092,
                        kNewOverlay = 2407, kEdit = 2090;

std::u16string Digits(int n) { return plat::FromUtf8(std::to_string(n)); }
// Builds the wParam of a WM_COMMAND: notification code in the high word, control id in the low
// word. CBN_SELCHANGE (1) from 2089 (0x829) gives 0x10829. The cast comes before the shift so that
// a large code cannot run into the sign bit of an int.
std::uint64_t Command(std::uint16_t id, std::uint16_t code) {
  return (static_cast<std::uint64_t>(code) << 16) | id;
}

class StampModuleTest : public PageWindowTest {
 protected:
  // The test families are registered without a context, so they would outlive the test. TearDown
  // also runs after a failed ASSERT, which a cleanup at the end of a test body would miss.
  void TearDown() override {
    plat::fonts::ClearTestFamilies();
    PageWindowTest::TearDown();
  }
  std::u16string Text(std::uint16_t item) {
    WCHAR text[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item), text, 300);
    return text;
  }
  void SetText(std::uint16_t item, const std::u16string& text) {
    CtxSetItemText(ctx(), CtxFindItem(ctx(), item), text.c_str());
  }
  // Expected texts are loaded from the resources by id, so the tests do not repeat the wording of
  // the language DLL.
  std::u16string String(std::uint16_t id) {
    WCHAR text[1025] = {};
    ResLoadString(ctx(), id, text, 1025, 0);
    return text;
  }
  // Stored stamps "S0" .. of the kinds given (kind 0 is a stamp of no kind
  // the list knows), the sheet's settings as before.
  void Stamps(const std::vector<std::uint32_t>& kinds) {
    // The loop overwrites the current kind, so it is kept here and put back at the end. The name
    // items are not put back; they hold the last names written.
    const std::uint64_t kind = CtxGetItemValue(ctx(), item::kdmWmKind);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      // PrsSaveStamp stores the current items under index i, so kind and name must be set first.
      // Kind 1 has its name in the character item and every other kind in the image item: for {1,
      // 2}, S0 goes to the first and S1 to the second.
      CtxSetItemValue(ctx(), item::kdmWmKind, kinds[i]);
      SetText(kinds[i] == 1 ? item::wdmWmCharName : item::wdmWmImageName, u"S" + Digits(static_cast<int>(i)));
      ASSERT_EQ(PrsSaveStamp(ctx(), static_cast<std::int32_t>(i)), 1);
    }
    PrsSetStampCount(ctx(), static_cast<std::int32_t>(kinds.size()));
    CtxSetItemValue(ctx(), item::kdmWmKind, kind);
  }
  // The parentheses matter: they ask for count copies of kind 1, where braces would mean a list of
  // two values.
  void CharStamps(int count) { Stamps(std::vector<std::uint32_t>(static_cast<std::size_t>(count), 1)); }
  // Reads the list back from the control itself. Should the count come back as CB_ERR (-1), the
  // loop does not run and the result is empty.
  std::vector<std::u16string> Entries(HWND combo) {
    std::vector<std::u16string> texts;
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }
  // The edit page with its list filled and entry selected.
  PageDescriptor* EditPage(LRESULT selected) {
    PageDescriptor* page = Open(1003);
    EXPECT_NE(page->hwnd, nullptr);
    UiRecordOf(ctx())->currentPage = 1003;
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the selected stamp is not loaded by this. A test
    // that needs the items to match must send the notification, load the stamp or set the items
    // itself. A value of -1 clears the selection.
    SendMessageW(Control(page, kList)->hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return page;
  }
  // Hands the command straight to the row's hook and returns its answer, 1 when the row took it
  // and 0 when it did not. The control gets no click, so a check box must be set with BM_SETCHECK
  // beforehand.
  std::int64_t Press(PageDescriptor* page, std::uint16_t id, std::uint16_t code = BN_CLICKED) {
    return OfferToRow(ctx(), kRow, page, Control(page, id), WM_COMMAND, Command(id, code), 0);
  }
  // Event 3 for a control: whether the row greyed it.
  bool Greyed(PageDescriptor* page, std::uint16_t id) {
    ControlEntry* control = Control(page, id);
    // Cleared first, so that a grey state left from opening the page or from an earlier query
    // cannot pass for this answer.
    control->state = 0;
    UcfControlLockEvent query{control, page, 0};
    EXPECT_EQ(StampStateHook(ctx(), UcfEvControlLock, &query, nullptr), 1u);
    // Both parts are needed: the row must claim the decision and must have set the grey field to
    // 1. With handled left at 0 the state says nothing about the row.
    return query.handled == 1 && (control->state >> kControlStateGreyShift) == 1;
  }
  // The default text tells a key that is absent from one stored with an empty value.
  std::u16string Ini(const std::u16string& section, const std::u16string& key) {
    WCHAR text[300] = {};
    IniGetString(section.c_str(), key.c_str(), u"<none>", text, 300, CtxGetSettingsIniPath(ctx()));
    return text;
  }
  // Turns what the dialog driver recorded into test failures; it has to come after the command,
  // because the script runs inside it.
  void ExpectNoFailures() {
    for (const std::string& f : ui::Failures()) ADD_FAILURE() << f;
  }
  // Window rectangles come in screen coordinates; turning them into the dialog's client
  // coordinates makes positions comparable between controls and between two openings of the
  // dialog.
  static RECT RectIn(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    RectScreenToClient(dialog, &r);
    return r;
  }
};

// ---- The stamp list ----

TEST_F(StampModuleTest, ListShowsEveryStampByItsKindsName) {
  Stamps({1, 2, 3, 0, 1});
  const std::uint64_t kind = CtxGetItemValue(ctx(), item::kdmWmKind);
  // Set before the page opens, because the stored id decides which entry is selected when the list
  // is filled.
  CtxSetItemValue(ctx(), item::kdmWmID, 2);
  PageDescriptor* page = Open(1003);
  HWND list = Control(page, kList)->hwnd;
  ASSERT_NE(list, nullptr);
  // Entry 3 was stored with kind 0, so the list shows an error text in its place; the entry itself
  // must stay, or the later positions would no longer match the stamp indexes.
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"S0", u"S1", u"S2", u"read error", u"S4"}));
  for (LRESULT i = 0; i < 5; ++i) EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
  // Nothing of the loading stays, and a filled list is not filled again.
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), kind);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, kList), kHookInitControl, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 5);
}

TEST_F(StampModuleTest, ChoosingAStampLoadsItAndAsksTheButtonsAgain) {
  Stamps({1, 2, 3, 1, 1, 2});
  PageDescriptor* page = EditPage(2);
  EXPECT_EQ(Press(page, kList, CBN_SELCHANGE), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), 3u);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmID), 2u);
  // Entry 2 is among the first five, which cannot be deleted, and entry 5 below is the first that
  // can. The window's enabled state changing between the two shows that the buttons are asked
  // again on each choice.
  EXPECT_FALSE(IsWindowEnabled(Control(page, kDelete)->hwnd));
  SendMessageW(Control(page, kList)->hwnd, CB_SETCURSEL, 5, 0);
  EXPECT_EQ(Press(page, kList, CBN_SELCHANGE), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), 2u);
  EXPECT_TRUE(IsWindowEnabled(Control(page, kDelete)->hwnd));
  // Only the change of selection is taken; opening the list is left to others.
  EXPECT_EQ(Press(page, kList, CBN_DROPDOWN), 0);
}

TEST_F(StampModuleTest, TickingTheSwitchTakesTheSelectedStamp) {
  Stamps({1, 2});
  PageDescriptor* page = EditPage(1);
  // Makes item and box agree on off, so that the first press has nothing to change and is answered
  // with 0.
  CtxSetItemValue(ctx(), item::kdmFuncSelectWaterMark, 0);
  HWND box = Control(page, kSwitch)->hwnd;
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Press(page, kSwitch), 0) << "the box agrees with the item";
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Press(page, kSwitch), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmFuncSelectWaterMark), 1u);
  // Ticking also loads the stamp of entry 1, which had only been selected so far: kind 2, id 1.
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), 2u);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmID), 1u);
}

// ---- The buttons' state ----

TEST_F(StampModuleTest, DeleteAndNewButtonsFollowTheList) {
  struct Case {
    int stamps;
    LRESULT selected;
    bool deleteGreyed, newGreyed;
  };
  // Delete depends on the selection: greyed for none and for entries 0 to 4, free from 5 on. The
  // New buttons depend on the count alone: free at 31 stamps, greyed at 32. The last two cases
  // show that the two rules do not affect each other.
  const Case cases[] = {
      {6, -1, true, false}, {6, 0, true, false},  {6, 4, true, false},   {6, 5, false, false},
      {31, 30, false, false}, {32, 31, false, true}, {32, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stamps << " stamps, entry " << c.selected);
    CharStamps(c.stamps);
    PageDescriptor* page = EditPage(c.selected);
    EXPECT_EQ(Greyed(page, kDelete), c.deleteGreyed);
    for (std::uint16_t id : {kNewChar, kNewImage, kNewOverlay}) EXPECT_EQ(Greyed(page, id), c.newGreyed) << id;
    // Other controls are the rules' business.
    UcfControlLockEvent query{Control(page, kEdit), page, 0};
    EXPECT_EQ(StampStateHook(ctx(), UcfEvControlLock, &query, nullptr), 0u);
    DestroyWindow(page->hwnd);
    // The descriptor belongs to the context and is used again by the next case, so it must not
    // keep the handle of a destroyed window.
    page->hwnd = nullptr;
  }
}

TEST_F(StampModuleTest, WithoutTheListTheRulesDecide) {
  // The page is looked up but not opened, so there is no list to ask. The row still answers 1 to
  // the event but leaves handled at 0, which is how it passes on the decision.
  PageDescriptor* page = CtxFindPage(ctx(), 1003);
  ControlEntry* button = Control(page, kDelete);
  UcfControlLockEvent query{button, page, 0};
  EXPECT_EQ(StampStateHook(ctx(), UcfEvControlLock, &query, nullptr), 1u);
  EXPECT_EQ(query.handled, 0u);
  EXPECT_EQ(StampStateHook(ctx(), 99, &query, nullptr), 0u);
}

// ---- Delete ----

TEST_F(StampModuleTest, DeletingMovesTheLaterStampsAndTurnsPrintingOff) {
  struct Case {
    const char* name;
    LRESULT selected;
    LRESULT selectedAfter;
    std::u16string nameAfter;
  };
  // With 8 stamps, deleting index 7 leaves nothing in its place and the selection goes to entry 0.
  // Deleting index 5 moves S6 down into slot 5, which stays selected.
  const Case cases[] = {
      {"the last", 7, 0, u"S0"},
      {"one in the middle", 5, 5, u"S6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharStamps(8);
    PageDescriptor* page = EditPage(c.selected);
    // Selecting the entry did not load it, so id and switch are set by hand. Printing starts
    // switched on, in both the item and the box, so that the checks below can see it turned off.
    CtxSetItemValue(ctx(), item::kdmWmID, static_cast<std::uint64_t>(c.selected));
    CtxSetItemValue(ctx(), item::kdmFuncSelectWaterMark, 1);
    SendMessageW(Control(page, kSwitch)->hwnd, BM_SETCHECK, BST_CHECKED, 0);
    ui::ResetDriving();
    // The message box is modal and Press returns only once it is answered, so the answer must be
    // waiting before the command is sent.
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    EXPECT_EQ(Press(page, kDelete), 1);
    ExpectNoFailures();
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].text, String(10029));
    EXPECT_EQ(ui::MessageBoxes()[0].caption, CtxGetPrinterName(ctx()));
    HWND list = Control(page, kList)->hwnd;
    EXPECT_EQ(PrsGetStampCount(ctx()), 7);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 7);
    // Item data is the index of the stored stamp, so it has to be renumbered after a delete: S6
    // must now carry 5, not 6.
    for (LRESULT i = 0; i < 7; ++i) EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), c.selectedAfter);
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmID), static_cast<std::uint64_t>(c.selectedAfter));
    EXPECT_EQ(Text(item::wdmWmCharName), c.nameAfter);
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmFuncSelectWaterMark), 0u);
    EXPECT_EQ(SendMessageW(Control(page, kSwitch)->hwnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

TEST_F(StampModuleTest, FixedStampsAndCancelledDeletesKeepTheList) {
  struct Case {
    const char* name;
    LRESULT selected;
    bool overlayHidden;
    std::uint16_t message;
  };
  // Entry 4 is the last of the fixed ones. It and an empty selection lead to the same notice;
  // entry 6 leads to a question, whose text depends on whether the overlay button is hidden.
  const Case cases[] = {
      {"a printer's stamp", 4, false, 10041},
      {"no selection", -1, false, 10041},
      {"cancelled", 6, false, 10029},
      {"cancelled without overlays", 6, true, 10063},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharStamps(7);
    PageDescriptor* page = EditPage(c.selected);
    ControlEntry* overlay = Control(page, kNewOverlay);
    // Replaces only the hidden field and keeps the other state bits. It is done after the page is
    // open, just before the command that depends on it.
    overlay->state = static_cast<std::uint16_t>((overlay->state & ~kControlStateHiddenMask) | (c.overlayHidden ? 1 : 0));
    ui::ResetDriving();
    // The notice 10041 can only be acknowledged, while the questions are cancelled; in every case
    // all 7 stamps must remain.
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(c.message == 10041 ? IDOK : IDCANCEL)}});
    EXPECT_EQ(Press(page, kDelete), 1);
    ExpectNoFailures();
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].text, String(c.message));
    EXPECT_EQ(PrsGetStampCount(ctx()), 7);
    EXPECT_EQ(SendMessageW(Control(page, kList)->hwnd, CB_GETCOUNT, 0, 0), 7);
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

// ---- New and edited stamps ----

TEST_F(StampModuleTest, NewTextStampIsAppendedAfterOk) {
  CharStamps(6);
  PageDescriptor* page = EditPage(2);
  const std::u16string printer = CtxGetPrinterName(ctx());
  ui::ResetDriving();
  const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, 1022);
  // Starts as a text the dialog would not give, so that an empty result proves the step really ran
  // and saw an empty name.
  std::u16string nameSeen = u"?";
  // The first step reads the name before anything is typed. The steps run inside Press, while the
  // locals they refer to are still alive.
  ui::SetScript({{dialog, ui::Call([&]() { nameSeen = Text(item::wdmWmCharName); })},
                 {dialog, ui::Type(2310, u"Mine")},
                 {dialog, ui::Type(2312, u"COPY")},
                 {dialog, ui::PressOk()}});
  EXPECT_EQ(Press(page, kNewChar), 1);
  ExpectNoFailures();
  EXPECT_EQ(ui::StepsLeft(), 0u);
  EXPECT_EQ(nameSeen, u"") << "a new stamp starts without a name";
  HWND list = Control(page, kList)->hwnd;
  EXPECT_EQ(Entries(list).back(), u"Mine");
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 6);
  EXPECT_EQ(PrsGetStampCount(ctx()), 7);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), 1u);
  // Six stamps hold the indexes 0 to 5, so the appended one gets 6, in the list as well as in the
  // id item.
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmID), 6u);
  EXPECT_EQ(CtxGetChangeFlags(ctx()) & (kStampNewRequest | kStampEditRequest), 0u);
}

TEST_F(StampModuleTest, CancelledOrFullListAddsNoStamp) {
  struct Case {
    const char* name;
    int stamps;
    bool opens;
  };
  for (const Case& c : {Case{"cancelled", 6, true}, Case{"full list", kStampListMax, false}}) {
    SCOPED_TRACE(c.name);
    CharStamps(c.stamps);
    PageDescriptor* page = EditPage(0);
    // The image dialog works with kind 2. Starting from 1 lets the check at the end show that a
    // cancelled dialog leaves the current kind as it was.
    CtxSetItemValue(ctx(), item::kdmWmKind, 1);
    ui::ResetDriving();
    // With a full list no script is set, since no dialog may open.
    if (c.opens) ui::SetScript({{ui::ModalWindow(ui::ModalKind::Dialog, 1023), ui::PressCancel()}});
    EXPECT_EQ(Press(page, kNewImage), 1);
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    EXPECT_EQ(SendMessageW(Control(page, kList)->hwnd, CB_GETCOUNT, 0, 0), c.stamps);
    EXPECT_EQ(PrsGetStampCount(ctx()), c.stamps);
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), 1u);
    // Stamps are numbered from 0, so the section numbered kStampListMax is the first one past a
    // full list and must not have been written.
    EXPECT_EQ(Ini(u"Stamp" + Digits(kStampListMax) + u"us", u"kdmWmKind"), u"<none>");
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

TEST_F(StampModuleTest, EditingRenamesTheStampInPlace) {
  CharStamps(7);
  PageDescriptor* page = EditPage(5);
  // The dialog edits the current items, and selecting entry 5 did not fill them, so the stamp is
  // loaded here.
  PrsLoadStamp(ctx(), 5);
  ui::ResetDriving();
  const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, 1022);
  std::u16string title;
  // The title is read while the dialog is open, since its window is gone after OK.
  ui::SetScript({{dialog, ui::Call([&]() { title = TextOf(CtxFindPage(ctx(), 1022)->hwnd); })},
                 {dialog, ui::Type(2310, u"Logo")},
                 {dialog, ui::PressOk()}});
  EXPECT_EQ(Press(page, kEdit), 1);
  ExpectNoFailures();
  EXPECT_EQ(title, String(5005));
  HWND list = Control(page, kList)->hwnd;
  EXPECT_EQ(Entries(list)[5], u"Logo");
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(PrsGetStampCount(ctx()), 7);
  // Stored under the same index 5, so editing replaces the stamp and adds none.
  EXPECT_EQ(Ini(u"Stamp5us", u"wdmWmCharName"), u"Logo");
}

TEST_F(StampModuleTest, DialogStartUpTakesTheRequest) {
  struct Case {
    std::uint16_t page;
    std::uint32_t flags;
    std::uint32_t kind;
    bool blank;
  };
  // The page alone decides the kind: 1022 gives 1, 1023 gives 2 and 1037 gives 3, even with no
  // request at all. Only a new request blanks the names; an edit request or none keeps them.
  const Case cases[] = {
      {1022, kStampNewRequest | 2330, 1, true},
      {1037, kStampNewRequest | 2581, 3, true},
      {1023, kStampNewRequest | 4321, 2, true},  // no such button: the request ends all the same
      {1023, kStampEditRequest | 5006, 2, false},
      {1037, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << std::hex << c.flags);
    // Both name items are filled, because a new request must blank both, whichever of them the
    // kind uses.
    SetText(item::wdmWmCharName, u"old");
    SetText(item::wdmWmImageName, u"old");
    CtxAddChangeFlags(ctx(), c.flags);
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(c.page));
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(CtxGetChangeFlags(ctx()) & (kStampNewRequest | kStampEditRequest), 0u);
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmWmKind), c.kind);
    EXPECT_EQ(Text(item::wdmWmCharName), c.blank ? u"" : u"old");
    EXPECT_EQ(Text(item::wdmWmImageName), c.blank ? u"" : u"old");
  }
}

// ---- Faces ----

TEST_F(StampModuleTest, FaceCombosFindTheStoredFaceOrFallBack) {
  // 36 characters, more than the 31 the font items keep; the stored form ends after "Its". The
  // families are added before a page opens, because the combo takes its faces from the installed
  // ones.
  const std::u16string longFace = u"A Face Whose Name Runs Past Its Item";
  plat::fonts::AddTestFamily(longFace, TRUETYPE_FONTTYPE);
  plat::fonts::AddTestFamily(u"Second Face", TRUETYPE_FONTTYPE);
  struct Case {
    const char* name;
    std::uint16_t page, combo, item;
    std::u16string stored;
    std::u16string expected;  // empty: the default face
  };
  const Case cases[] = {
      {"listed", 1024, 2647, item::kdmHFFontName, u"Second Face", u"Second Face"},
      {"cut to the item", 4017, 2948, item::kdmCopyProtectFontName, longFace, longFace.substr(0, 31)},
      {"not installed", 1022, 2314, item::wdmWmFontName, u"Gone Face", u""},
  };
  WCHAR fallback[40] = {};
  FontGetDefaultFace(ctx(), fallback, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.item, c.stored);
    PageDescriptor* page = Open(c.page);
    HWND combo = Control(page, c.combo)->hwnd;
    ASSERT_NE(combo, nullptr);
    const std::vector<std::u16string> faces = Entries(combo);
    ASSERT_FALSE(faces.empty());
    // Windows lists the vertical variant of a face under the same name with a leading @; those
    // must not be offered.
    for (const std::u16string& f : faces) EXPECT_NE(f.front(), u'@');
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(sel, 0);
    const std::u16string expected = c.expected.empty() ? std::u16string(fallback) : c.expected;
    EXPECT_EQ(Text(c.item), expected);
    // The combo shows the full name while the item holds at most 31 characters, so the entry is
    // cut before the two are compared.
    EXPECT_EQ(faces[static_cast<std::size_t>(sel)].substr(0, 31), expected);
    for (LRESULT i = 0; i < static_cast<LRESULT>(faces.size()); ++i) {
      EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
    }
    // A choice is stored; Default puts the default face back.
    SendMessageW(combo, CB_SETCURSEL, faces.size() - 1, 0);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, c.combo), WM_COMMAND, Command(c.combo, CBN_SELCHANGE), 0), 1);
    EXPECT_EQ(Text(c.item), faces.back().substr(0, 31));
    // Each of the three pages has its own Default button.
    const std::uint16_t button = c.page == 1024 ? 2357 : c.page == 4017 ? 2973 : 2330;
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, button), WM_COMMAND, Command(button, BN_CLICKED), 0), 1);
    EXPECT_EQ(Text(c.item), fallback);
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

TEST_F(StampModuleTest, ADefaultFaceNotInstalledGivesTheFirstFace) {
  // Only the selection is checked here: the list is the test's own.
  PageDescriptor* page = Open(1024);
  ControlEntry* combo = Control(page, 2647);
  // Replaces the installed faces by two made-up ones, so that the default face cannot be found in
  // the list.
  SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
  for (const char16_t* face : {u"First Face", u"Other Face"}) {
    SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  }
  StampResetFontChoice(ctx(), page, combo, item::kdmHFFontName, 2647);
  WCHAR fallback[40] = {};
  FontGetDefaultFace(ctx(), fallback, 40);
  // Guards the premise: if the default face had this very name, the checks below would pass
  // without the fallback.
  ASSERT_NE(std::u16string(fallback), u"First Face");
  EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Text(item::kdmHFFontName), u"First Face");
}

// ---- The margin dialog ----

TEST_F(StampModuleTest, MarginEditsTakeTheirValueAndRefresh) {
  PageDescriptor* page = Open(1024);
  UiRecordOf(ctx())->currentPage = 1024;
  // Leaving the field and changing its text are both taken by the row; gaining the focus is not.
  for (std::uint16_t id : {2352, 2355, 2396, 2605}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, id), WM_COMMAND, Command(id, EN_KILLFOCUS), 0), 1);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, id), WM_COMMAND, Command(id, EN_CHANGE), 0), 1);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, Control(page, id), WM_COMMAND, Command(id, EN_SETFOCUS), 0), 0);
  }
}

TEST_F(StampModuleTest, WithoutTheOptionalAreaTheDialogFolds) {
  // The fold happens only with feature bit 6 off, so the test stops here if the features as built
  // have it on.
  ASSERT_EQ(EnvTestFeatureBit(6), 0);
  PageDescriptor* page = Open(1024);
  HWND dialog = page->hwnd;
  // The old positions are taken before WM_INITDIALOG is offered below, since the hook moves and
  // shrinks these very controls.
  const RECT anchor = RectIn(dialog, GetDlgItem(dialog, 3199));
  const RECT okBefore = RectIn(dialog, GetDlgItem(dialog, IDOK));
  const RECT label = RectIn(dialog, GetDlgItem(dialog, 2664));
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
  int folded = 0;
  // The area's controls are listed up to a 0. Each is shrunk to 1 by 1 and put at the anchor's top
  // left corner, so the space they took is free for the button row.
  for (const std::uint16_t* id = kMarginOptionalArea; *id != 0; ++id, ++folded) {
    const RECT r = RectIn(dialog, GetDlgItem(dialog, *id));
    EXPECT_EQ(r.left, anchor.left) << *id;
    EXPECT_EQ(r.top, anchor.top) << *id;
    EXPECT_EQ(r.right - r.left, 1) << *id;
    EXPECT_EQ(r.bottom - r.top, 1) << *id;
  }
  EXPECT_EQ(folded, kMarginOptionalCount);
  // The button row moves up to the anchor's top. Only the height on the page changes: the checks
  // on OK below show the same left edge and size as before.
  for (int id : {IDOK, IDCANCEL, 9, 2357}) {
    const RECT r = RectIn(dialog, GetDlgItem(dialog, id));
    EXPECT_EQ(r.top, anchor.top) << id;
  }
  const RECT ok = RectIn(dialog, GetDlgItem(dialog, IDOK));
  EXPECT_EQ(ok.left, okBefore.left);
  EXPECT_EQ(ok.bottom - ok.top, okBefore.bottom - okBefore.top);
  EXPECT_EQ(RectIn(dialog, GetDlgItem(dialog, 2505)).top, label.top);
  // With the area offered nothing moves.
  const int was = EnvSwitchFeatureBit(6, 1);
  PageDescriptor* again = CtxFindPage(ctx(), 1024);
  DestroyWindow(again->hwnd);
  again = Open(1024);
  const RECT unfolded = RectIn(again->hwnd, GetDlgItem(again->hwnd, 3183));
  OfferToRow(ctx(), kRow, again, nullptr, WM_INITDIALOG, 0, 0);
  const RECT same = RectIn(again->hwnd, GetDlgItem(again->hwnd, 3183));
  EnvSwitchFeatureBit(6, was);
  EXPECT_EQ(same.right - same.left, unfolded.right - unfolded.left);
  // Equal widths alone would also hold for a control folded both times; being wider than 1 rules
  // that out.
  EXPECT_GT(same.right - same.left, 1);
}

// ---- The row's hook codes ----

TEST_F(StampModuleTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {1003, 1022, 1023, 1024, 1037, 4017}) {
    ExpectForeignCommandsIgnored(ctx(), kRow, CtxFindPage(ctx(), static_cast<std::int16_t>(id)));
  }
  // Without a page, or on a page that is not the row's, the hook must answer 0 and not rely on
  // either pointer.
  EXPECT_EQ(OfferToRow(ctx(), kRow, nullptr, nullptr, WM_COMMAND, 0, 0), 0);
  EXPECT_EQ(OfferToRow(ctx(), kRow, CtxFindPage(ctx(), 1006), nullptr, WM_INITDIALOG, 0, 0), 0);
}

}  // namespace
}  // namespace kvdltest
