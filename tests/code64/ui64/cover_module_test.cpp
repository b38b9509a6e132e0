// Row 4 of the UI's module table on the sample printer: the chapter
// dialog's add (the page text refused with its message or merged), delete
// and clear; the chapter list's rows and the delete button's state; the
// chapters switch's warning; Cancel putting back the list, also after a
// nested undo level; OK collecting the trays; and the cover tray combos'
// default-tray suffix.
#include "code64/ui64/pages/cover_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"
#include "support/canvas.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr int kRow = 4;
constexpr std::uint16_t kCoverTrayCombo = 2440;

INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class CoverModuleTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    DlgInstallItemEvents();
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    CtxSetItemValue(ctx(), item::wdmChapterMax, 6);
    CtxSetItemValue(ctx(), item::wdmChapterTrayMax, 2);
    ASSERT_EQ(UcfChapterCapacity(ctx()), 6);
    DlgInitPage(ctx(), nullptr);
    frame_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ui::ResetDriving();
    if (frame_ != nullptr) DestroyWindow(frame_);
    context_.reset();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() const { return context_->ctx; }
  PageDescriptor* Open(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(pageId));
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(pageId), frame_, PlainDialog, 0);
    if (page->hwnd == nullptr) return page;
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    UiRecordOf(ctx())->currentPage = pageId;
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  // Adds the text as the dialog's add button does, OK answering every box.
  void Add(const std::u16string& text) {
    UiSetControlText(ctx(), kChapterPageEdit, text.c_str());
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    EXPECT_EQ(ChaptersCommand(ctx(), kCmdChapterAdd, nullptr), 1u);
  }
  // The texts of the boxes shown so far, as the string ids they came from.
  std::vector<std::uint16_t> Shown(std::initializer_list<std::uint16_t> candidates) {
    std::vector<std::uint16_t> ids;
    for (const auto& box : ui::MessageBoxes()) {
      std::uint16_t found = 0;
      for (std::uint16_t id : candidates) {
        WCHAR text[1024] = {};
        ResLoadString(ctx(), id, text, 1024, 0);
        if (text[0] != 0 && box.text == text) found = id;
      }
      ids.push_back(found);
    }
    return ids;
  }
  // "page" for each entry, "page[range]" for kind 3.
  std::string Listing() {
    std::string out;
    for (std::int32_t i = 0;; ++i) {
      const ChapterEntry* e = UcfGetChapterEntry(ctx(), i);
      if (e == nullptr) break;
      if (!out.empty()) out += " ";
      out += std::to_string(e->page);
      if (e->kind == kChapterKindRange) out += "[" + plat::ToUtf8(e->range) + "]";
    }
    return out;
  }
  std::uint16_t Greyed(PageDescriptor* page, std::uint16_t id) {
    ControlEntry* control = Control(page, id);
    control->state = 0;
    UcfControlLockEvent query{control, page, 0};
    UcfSendEvent(ctx(), UcfEvControlLock, &query);
    return query.handled != 0 ? static_cast<std::uint16_t>((control->state >> 2) & 3) : 0;
  }
  std::vector<std::u16string> ComboTexts(ControlEntry* combo) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[600] = {};
      SendMessageW(combo->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.emplace_back(text);
    }
    return out;
  }

  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
};

// The question a save or load through the settings ini asks for every row
// of the item table: through the UI's module table only the chapter items
// pass (no module after the chapters' vetoes one) and every other row is
// vetoed; each module before the chapters' leaves the question unanswered
// and the chapters' own handler gives the answer itself.
TEST_F(CoverModuleTest, SyncItemQuestionsOfEveryRow) {
  const UcfModule* rows = UiGetModuleTable();
  int chapterRows = 0;
  for (std::int16_t i = 0; i < ctx()->items->count; ++i) {
    SettingsItem* item = &ctx()->items->rows[i];
    const bool chapter = item->id >= 996 && item->id <= 1009;
    chapterRows += chapter ? 1 : 0;
    for (std::uint32_t event : {UcfEvSyncSaveItem, UcfEvSyncLoadItem}) {
      SCOPED_TRACE(testing::Message() << "item " << item->id << " event " << event);
      UcfSyncItemEvent sent{kSyncModeIni, item, 0};
      UcfSendEvent(ctx(), event, &sent);
      EXPECT_EQ(sent.veto, chapter ? 0u : 1u);
      for (int row = 0; row < kUcfModuleCount; ++row) {
        if (rows[row].onEvent == nullptr) continue;
        UcfSyncItemEvent asked{kSyncModeIni, item, 0};
        const std::uint32_t answer = rows[row].onEvent(ctx(), event, &asked, nullptr);
        const bool vetoes = row == UcfRowChapters && !chapter;
        EXPECT_EQ(answer, vetoes ? 1u : 0u) << "module " << row;
        EXPECT_EQ(asked.veto, vetoes ? 1u : 0u) << "module " << row;
      }
    }
  }
  EXPECT_EQ(chapterRows, 14);
}

TEST_F(CoverModuleTest, LeavesOtherControlsCommandsAlone) {
  for (std::uint16_t id : {kPageCover, kPageMark, kPageCoversChapters, kPageBackCover, kPageChapter,
                           kPageReverseCover}) {
    ExpectForeignCommandsIgnored(ctx(), kRow, Open(id));
  }
}

// The page text, added to an empty list: the entries it gives, or the
// message it is refused with (none for an empty text).
TEST_F(CoverModuleTest, AddTakesThePageTextOrShowsWhyNot) {
  struct Case {
    const char16_t* text;
    std::uint64_t kind;
    int featureBit9;
    const char* listing;
    std::uint16_t message;  // 0: no box
  };
  const Case cases[] = {
      {u"3,1-2", 0, 0, "1 2 3", 0},
      {u"10-20,5", 3, 0, "5[5] 10[10-20]", 0},
      {u"", 0, 0, "", 0},
      {u"1-7", 0, 0, "", 10065},
      {u"1,,2", 0, 0, "", 10073},
      {u"1, 2", 0, 0, "", 12049},
      {u"1, 2", 0, 1, "", 12047},
  };
  PageDescriptor* page = Open(kPageChapter);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    UcfClearChapters(ctx());
    ui::ResetDriving();
    CtxSetItemValue(ctx(), item::wdmChapterKind, c.kind);
    const int bitWas = EnvSwitchFeatureBit(9, c.featureBit9);
    Add(c.text);
    EnvSwitchFeatureBit(9, bitWas);
    EXPECT_EQ(Listing(), c.listing);
    if (c.message == 0) {
      EXPECT_TRUE(ui::MessageBoxes().empty());
    } else {
      EXPECT_EQ(Shown({c.message}), std::vector<std::uint16_t>{c.message});
      EXPECT_EQ(GetFocus(), GetDlgItem(page->hwnd, kChapterPageEdit));
    }
  }
}

// A merge the list refuses shows the library's reason; the list stays.
TEST_F(CoverModuleTest, RefusedMergeShowsItsMessageAndKeepsTheList) {
  Open(kPageChapter);
  CtxSetItemValue(ctx(), item::wdmChapterKind, 3);
  Add(u"10-20");
  ui::ResetDriving();
  Add(u"15");
  EXPECT_EQ(Listing(), "10[10-20]");
  EXPECT_EQ(Shown({12045}), std::vector<std::uint16_t>{12045});
  ui::ResetDriving();
  CtxSetItemValue(ctx(), item::wdmChapterKind, 0);
  Add(u"1-6");  // six pages parse, seven entries overfill the list
  EXPECT_EQ(Listing(), "10[10-20]");
  EXPECT_EQ(Shown({10065}), std::vector<std::uint16_t>{10065});
}

TEST_F(CoverModuleTest, ListShowsOneRowPerPossibleChapter) {
  PageDescriptor* page = Open(kPageChapter);
  HWND list = Control(page, kChapterList)->hwnd;
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  CtxSetItemValue(ctx(), item::wdmChapterMax, 3);
  CtlInitControl(ctx(), page, Control(page, kChapterList));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
}

// Delete asks first and takes the selected entry; the button is greyed
// without a selection and on an empty row.
TEST_F(CoverModuleTest, DeleteTakesTheSelectedEntry) {
  PageDescriptor* page = Open(kPageChapter);
  HWND list = Control(page, kChapterList)->hwnd;
  Add(u"1-3");
  ASSERT_EQ(Listing(), "1 2 3");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);  // the last entry
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(Greyed(page, kChapterDelete), 0);
  ui::ResetDriving();
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDCANCEL)}});
  ChaptersCommand(ctx(), kCmdChapterDelete, nullptr);
  EXPECT_EQ(Shown({10064}), std::vector<std::uint16_t>{10064});
  EXPECT_EQ(Listing(), "1 2 3");
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  ChaptersCommand(ctx(), kCmdChapterDelete, nullptr);
  EXPECT_EQ(Listing(), "1 3");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  SendMessageW(list, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(Greyed(page, kChapterDelete), 1);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Greyed(page, kChapterDelete), 1);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  ChaptersCommand(ctx(), kCmdChapterClear, nullptr);
  EXPECT_EQ(Listing(), "");
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmChapterNum), 0u);
}

// Cancel of the dialog: the undo level taken when it opened puts back the
// list, also after a nested level was pushed and popped meanwhile; the
// count comes back with it.
TEST_F(CoverModuleTest, CancelRestoresTheListAfterNestedUndoLevels) {
  PageDescriptor* page = Open(kPageChapter);
  Add(u"1,2");
  PrsPushUndo(ctx());  // the dialog opens
  Add(u"5");
  SendMessageW(Control(page, kChapterList)->hwnd, LB_SETCURSEL, 0, 0);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  ChaptersCommand(ctx(), kCmdChapterDelete, nullptr);
  ASSERT_EQ(Listing(), "2 5");
  for (int restore : {1, 0}) {
    PrsPushUndo(ctx());  // another list's drawing or filling
    Add(u"9");
    PrsPopUndo(ctx(), restore);
  }
  UcfSubDialogButtonEvent cancel{page, nullptr, IDCANCEL};
  UcfSendEvent(ctx(), UcfEvSubDialogButton, &cancel);
  PrsPopUndo(ctx(), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmChapterNum), 2u);
  EXPECT_EQ(Listing(), "1 2");
}

// The trays of kind-0 entries in page order, each once; kind 1 has none.
TEST_F(CoverModuleTest, OkCollectsTheTraysOfTrayChapters) {
  PageDescriptor* page = Open(kPageChapter);
  // Stored trays of tray bits 0 and 1.
  const std::uint64_t first = 2, second = 3;
  CtxSetItemValue(ctx(), item::wdmChapterTray, second);
  Add(u"4");
  CtxSetItemValue(ctx(), item::wdmChapterTray, first);
  Add(u"2,6");
  CtxSetItemValue(ctx(), item::wdmChapterKind, 1);
  Add(u"8");
  for (std::uint16_t id = item::wdmChapterUseTray1; id <= item::wdmChapterTrayNum; ++id) CtxSetItemValue(ctx(), id, 0);
  UcfSubDialogButtonEvent ok{page, nullptr, IDOK};
  UcfSendEvent(ctx(), UcfEvSubDialogButton, &ok);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmChapterTrayNum), 2u);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmChapterUseTray1), first);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::wdmChapterUseTray1 + 1), second);
}

// Ticking chapters on warns once when chapters take the document's source.
TEST_F(CoverModuleTest, ChaptersSwitchWarnsAboutTheDocumentsSource) {
  Open(kPageChapter);
  CtxSetItemValue(ctx(), item::wdmChapterTray, 2);
  Add(u"3,5");
  PageDescriptor* page = Open(kPageCoversChapters);
  ControlEntry* box = Control(page, kChapterSwitch);
  UiSetControlValue(ctx(), box, 0);
  CheckDlgButton(page->hwnd, kChapterSwitch, BST_CHECKED);
  for (std::uint64_t source : {std::uint64_t{2}, std::uint64_t{7}, std::uint64_t{3}}) {
    ui::ResetDriving();
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    CtxSetItemValue(ctx(), item::dmDefaultSource, source);
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, box, kHookCommand, kChapterSwitch, 0), 0);
    EXPECT_EQ(ui::MessageBoxes().size(), source == 2 ? 1u : 0u) << source;
  }
}

// Each cover tray combo marks its default tray with its own suffix only
// while its own bit of the bidirectional flags says the device reported that
// tray: the bit alone marks it, every other bit leaves it plain, and no other
// entry is ever marked.
TEST_F(CoverModuleTest, CoverTrayCombosMarkTheReportedDefaultTray) {
  const struct {
    std::uint16_t page, combo, defaultTrayItem;
    BYTE bit;
    std::uint16_t suffixId;
  } combos[] = {
      {kPageCover, kCoverTrayCombo, item::kdmCoverDefTray, 0x01, 916},  // front cover
      {kPageBackCover, 2752, item::kdmCoverDefTray, 0x01, 916},         // back cover
      {kPageMark, 2443, 10277, 0x02, 911},                          // separator sheets
  };  // The reverse cover's combo (2846, bit 0x40, suffix 919) stays empty on
      // the sample: its item has no symbol, so no description can offer trays.
  for (const auto& c : combos) {
    SCOPED_TRACE(c.combo);
    PageDescriptor* page = Open(c.page);
    ControlEntry* combo = Control(page, c.combo);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->hwnd, nullptr);
    const auto valueId = static_cast<std::uint16_t>(SendMessageW(combo->hwnd, CB_GETITEMDATA, 0, 0));
    CtxSetItemValue(ctx(), c.defaultTrayItem, CtxMapIdToValue(ctx(), combo->item, valueId));
    WCHAR suffix[64] = {};
    ResLoadString(ctx(), c.suffixId, suffix, 64, 0);
    ASSERT_NE(suffix[0], 0);
    const std::u16string marker = std::u16string(u"   ") + suffix;
    for (BYTE bidi : {BYTE{0}, c.bit, static_cast<BYTE>(0x7F & ~c.bit)}) {
      CtxSetFlagByte(ctx(), DmFlagByte::BidiFunc, bidi);
      CtlInitControl(ctx(), page, combo);
      const std::vector<std::u16string> texts = ComboTexts(combo);
      ASSERT_GE(texts.size(), 2u);
      EXPECT_EQ(texts[0].ends_with(marker), bidi == c.bit) << int{bidi};
      for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_FALSE(texts[i].ends_with(marker)) << i;
    }
  }
}

// One owner-drawn row, pixel by pixel: the row's colours on the dialog (plain
// and selected) and read-only on the covers page, lines before columns 2 to 5
// and under the row, and text only in the columns the entry fills.
TEST_F(CoverModuleTest, ChapterRowDrawsItsColumns) {
  Open(kPageChapter);
  Add(u"3");  // kind 0: number, page, kind, tray, print mode
  CtxSetItemValue(ctx(), item::wdmChapterKind, 1);
  Add(u"5");  // kind 1: number, page, kind
  ASSERT_EQ(Listing(), "3 5");
  // A 320-pixel row: the columns start at 0, 24, 50, 142 and 246.
  constexpr int kWidth = 320, kHeight = 16;
  constexpr int kStarts[] = {0, 24, 50, 142, 246, kWidth};
  struct Case {
    std::uint16_t pageId;
    UINT row;
    UINT state;
    int background;
    bool columns[5];
  };
  const Case cases[] = {
      {kPageChapter, 0, 0, COLOR_WINDOW, {true, true, true, true, true}},
      {kPageChapter, 0, ODS_SELECTED, COLOR_HIGHLIGHT, {true, true, true, true, true}},
      {kPageChapter, 1, 0, COLOR_WINDOW, {true, true, true, false, false}},
      {kPageChapter, 2, 0, COLOR_WINDOW, {true, false, false, false, false}},
      {kPageCoversChapters, 0, ODS_SELECTED, COLOR_BTNFACE, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.pageId << " row " << c.row << " state " << c.state);
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(c.pageId));
    Canvas canvas(kWidth, kHeight);
    canvas.Fill(RGB(1, 2, 3));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = c.row;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = canvas.dc;
    item.rcItem = RECT{0, 0, kWidth, kHeight};
    ChapterDrawRow(ctx(), page, Control(page, c.pageId == kPageChapter ? kChapterList : kChapterViewList), &item);
    const COLORREF back = GetSysColor(c.background);
    const COLORREF line = canvas.at(kStarts[1] - 1, 0);
    EXPECT_NE(line, back);
    for (int k = 1; k < 5; ++k) {
      for (int y = 0; y < kHeight; ++y) EXPECT_EQ(canvas.at(kStarts[k] - 1, y), line) << "line " << k << " y " << y;
    }
    // The line under the row ends before its last pixel, as lines do.
    EXPECT_EQ(canvas.CountOther(line, 0, kHeight - 1, kWidth - 1, kHeight), 0) << "bottom line";
    EXPECT_EQ(canvas.at(kWidth - 1, 0), back);
    for (int k = 0; k < 5; ++k) {
      const int ink = canvas.CountOther(back, kStarts[k], 0, kStarts[k + 1] - 1, kHeight - 1);
      EXPECT_EQ(ink > 0, c.columns[k]) << "column " << k + 1 << ": " << ink << " pixels of text";
    }
  }
}

}  // namespace
}  // namespace kvdltest
