// Row 5 of the UI's module table on the sample printer: the options dialog's
// combination table driven through its option list, the tray list and the
// selected tray's editors, and the tray code table's rows.
#include "code64/ui64/pages/option_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/option_combos.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

constexpr int kRow = 5;
constexpr std::uint16_t kOptionList = 2164, kTrayList = 2166, kTrayPaper = 2168, kTrayLock = 2551,
                        kFeedShort = 2173;

// The frame standing for the sheet: counts PSM_CHANGED.
int g_changed = 0;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return CallWindowProcW(g_frameProc, hwnd, message, wParam, lParam);
}
INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class OptionDialogTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    DlgInitPage(ctx(), nullptr);
    frame_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc)));
    g_changed = 0;
    page_ = Open();
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->hwnd, nullptr);
  }
  void TearDown() override {
    if (page_ != nullptr) {
      for (std::int16_t i = 0; i < page_->controlCount; ++i) {
        page_->controls[i].hwnd = nullptr;
        page_->controls[i].savedWndProc = nullptr;
      }
      if (page_->hwnd != nullptr) DestroyWindow(page_->hwnd);
      page_->hwnd = nullptr;
    }
    if (frame_ != nullptr) DestroyWindow(frame_);
    context_.reset();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() const { return context_->ctx; }
  PageDescriptor* Open() {
    PageDescriptor* page = CtxFindPage(ctx(), kOptionPageId);
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(kOptionPageId), frame_, PlainDialog, 0);
    if (page->hwnd == nullptr) return page;
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    UiRecordOf(ctx())->currentPage = kOptionPageId;
    return page;
  }
  ControlEntry* Control(std::uint16_t id) { return CtxFindControlById(ctx(), page_, static_cast<std::int16_t>(id)); }
  HWND Window(std::uint16_t id) { return Control(id)->hwnd; }
  std::uint64_t Id(std::uint16_t item) { return CtxGetItemValueId(ctx(), item); }
  std::uint64_t Raw(std::uint16_t item) { return CtxGetItemValue(ctx(), item); }
  void SetId(std::uint16_t item, std::uint64_t v) { CtxSetItemValueId(ctx(), item, v); }
  std::int64_t Offer(std::uint16_t id, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam = 0) {
    return OfferToRow(ctx(), kRow, page_, Control(id), message, wParam, lParam);
  }
  // The option list shows the one option, selected, and is clicked.
  std::int64_t Click(std::uint16_t optionId) {
    HWND list = Window(kOptionList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const LRESULT i = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), optionId);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return Offer(kOptionList, WM_LBUTTONUP, 0);
  }
  // Tray rows of the tray list by value id, the first selected.
  void Trays(std::initializer_list<std::uint16_t> values) {
    HWND list = Window(kTrayList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (std::uint16_t v : values) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = row++;
      item.pszText = const_cast<WCHAR*>(u"tray");
      item.lParam = v;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // LVN_ITEMCHANGED of a row that became selected.
  std::int64_t Select(int row) {
    NMLISTVIEW change{};
    change.hdr.hwndFrom = Window(kTrayList);
    change.hdr.idFrom = kTrayList;
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = row;
    change.uNewState = LVIS_SELECTED;
    change.uChanged = LVIF_STATE;
    return Offer(kTrayList, WM_NOTIFY, kTrayList, reinterpret_cast<std::int64_t>(&change));
  }

  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
  PageDescriptor* page_ = nullptr;
};

// ---- The combination table ----

TEST(OptionComboTable, HasItsRowsAndFindsThemById) {
  const OptionComboRow* table = UiGetOptionComboTable(0);
  int rows = 0;
  for (const OptionComboRow* row = table; row->optionId != 0; ++row) {
    ++rows;
    EXPECT_EQ(OptionFindRow(row->optionId), row);
    EXPECT_EQ(row->grey, nullptr);
    EXPECT_EQ(row->dependents, nullptr);
  }
  EXPECT_EQ(rows, 22);
  EXPECT_EQ(OptionFindRow(999), nullptr);
  EXPECT_EQ(OptionFindRow(0), nullptr);
}

TEST(TrayCodeTable, RowOfCodeGivesTheLabelOrTheEndRow) {
  const TrayBitRow* first = TrayRowOfCode(2);
  EXPECT_EQ(first->bit, 0);
  EXPECT_EQ(first->label, 13445);
  EXPECT_EQ(TrayRowOfCode(3)->label, 3);
  EXPECT_EQ(TrayRowOfCode(13551)->bit, 286);
  const TrayBitRow* none = TrayRowOfCode(12345);
  EXPECT_EQ(none->valueId, 0);
  EXPECT_EQ(none, TrayRowOfCode(54321));
  EXPECT_EQ(UcfTrayBitOfCode(12345), 0u);
  EXPECT_EQ(UcfTrayBitOfCode(13627), 4u);
}

TEST(TrayCodeTable, BitTestsStayWithinTheMask) {
  EXPECT_TRUE(UcfTrayBitSet(0x80000000u, 31));
  EXPECT_FALSE(UcfTrayBitSet(0xFFFFFFFFu, 32));
  EXPECT_FALSE(UcfTrayBitSet(0xFFFFFFFFu, 286));
  EXPECT_FALSE(UcfTrayBitSet(0xFFFFFFFFu, 299));
}

// Ticking a Fin2000 finisher switches the mailbox and the other finishers off
// and the duplex unit on.
TEST_F(OptionDialogTest, TickingAFinisherClearsMailboxAndOtherFinishersAndFitsDuplex) {
  struct Case {
    std::uint16_t option;
    std::uint16_t item;
  };
  const std::uint16_t finishers[] = {10074, 10075, 10076, 10077};
  for (const Case& c : {Case{364, 10058}, Case{389, 10074}, Case{390, 10075}, Case{391, 10076}, Case{412, 10077}}) {
    SetId(10057, 1);
    SetId(10014, 0);
    SetId(10058, 0);
    SetId(10064, 1);
    for (std::uint16_t f : finishers) SetId(f, 1);
    if (c.option == 364) SetId(10058, 0);
    SetId(c.item, 0);
    EXPECT_EQ(Click(c.option), 0);
    EXPECT_EQ(Raw(c.item), 1u) << c.option;
    EXPECT_EQ(Raw(10057), 0u) << c.option;
    EXPECT_EQ(Raw(10014), 1u) << c.option;
    EXPECT_EQ(Raw(10064), 0u) << c.option;
    if (c.option == 364) continue;  // its list leaves the NA to NoPunch family alone
    for (std::uint16_t f : finishers) {
      if (f == c.item) continue;
      EXPECT_EQ(Raw(f), 0u) << c.option << " leaves " << f;
    }
  }
}

TEST_F(OptionDialogTest, UntickingDuplexClearsEveryFinisher) {
  const std::uint16_t finishers[] = {10058, 10074, 10075, 10076, 10077, 10064, 10098, 10099, 10100, 10101, 10102, 10103};
  SetId(10014, 1);
  for (std::uint16_t f : finishers) SetId(f, 1);
  Click(146);
  EXPECT_EQ(Raw(10014), 0u);
  for (std::uint16_t f : finishers) EXPECT_EQ(Raw(f), 0u) << f;
}

// A memory size is a choice, not a switch: clearing it puts 128 MB and the
// default memory type back.
TEST_F(OptionDialogTest, UntickingMemoryRestoresTheSmallestSize) {
  SetId(10012, 609);
  SetId(10013, 7);
  ASSERT_EQ(Id(10012), 609u);
  Click(609);
  EXPECT_EQ(Id(10012), 605u);
  EXPECT_EQ(Id(10013), 200u);
  // Ticking another size chooses it.
  Click(613);
  EXPECT_EQ(Id(10012), 613u);
}

TEST_F(OptionDialogTest, TickingTheBankTrayClearsTheOtherBigTraysAndRebuildsTheTrayList) {
  SetId(10020, 0);
  SetId(10018, 1);
  SetId(10023, 1);
  SetId(10110, 1);
  CtxSetItemValue(ctx(), item::kdmTrayField25, 1);
  Trays({2, 3});
  Click(273);
  EXPECT_EQ(Raw(10020), 1u);
  EXPECT_EQ(Raw(10018), 0u);
  EXPECT_EQ(Raw(10023), 0u);
  EXPECT_EQ(Raw(10110), 0u);
  // Rebuilt from the sample's trays: the hand-made rows are gone; trays 1 to
  // 4 and the bypass tray are listed and marked fitted, the large-capacity
  // tray (value 169, bit 25) is left out and marked not fitted; the four
  // columns are made.
  HWND list = Window(kTrayList);
  std::vector<std::uint64_t> rows;
  for (int i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    rows.push_back(static_cast<std::uint64_t>(item.lParam));
  }
  EXPECT_EQ(rows, (std::vector<std::uint64_t>{2, 3, 5, 6, 4}));
  for (std::uint16_t field : {10111, 10112, 10113, 10114, 10138}) EXPECT_EQ(Raw(field), 1u) << field;
  EXPECT_EQ(Raw(10136), 0u);
  EXPECT_GT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 4, 0), 0);
}

// An option without a row toggles nothing, but the list's command step, the
// sheet's changed mark and the refresh still run.
TEST_F(OptionDialogTest, AnOptionWithoutARowTogglesNothingButMarksTheSheet) {
  SetId(10057, 0);
  UiSetControlValue(ctx(), Control(kOptionList), 148);
  const std::uint64_t before = Raw(10057);
  EXPECT_EQ(Click(286), 0);
  EXPECT_EQ(Raw(10057), before);
  EXPECT_EQ(g_changed, 1);
  // The command step took the selected entry after the value was cleared.
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kOptionList)), 286u);
  Click(148);
  EXPECT_EQ(Raw(10057), 1u);
  EXPECT_EQ(g_changed, 2);
}

// ---- The tray list and editors ----

TEST_F(OptionDialogTest, WithNoTrayOfferedTheListStaysEmptyOnTrayValueTwo) {
  // The sample always offers trays 1, 2 and the bypass tray: a list without
  // a node of values offers none.
  Control(kTrayList)->node = nullptr;
  Trays({});
  UiSetControlValue(ctx(), Control(kTrayList), 5);
  EXPECT_EQ(Offer(kTrayList, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(SendMessageW(Window(kTrayList), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayList)), 2u);
}

TEST_F(OptionDialogTest, SelectingATrayLoadsItsEditorsAndEditorsChangeOnlyThatTray) {
  // Tray 2 (bit 1) locked with a paper of its own; tray 1 (bit 0) not.
  CtxSetItemValue(ctx(), item::kdmTrayLock1, 1);
  CtxSetItemValue(ctx(), item::kdmTrayLock0, 0);
  CtxSetItemValue(ctx(), item::kdmTrayOrient1, 1);
  CtxSetItemValue(ctx(), item::kdmTray2Paper, 1);
  Trays({2, 3});
  UiSetControlValue(ctx(), Control(kTrayList), 2);
  EXPECT_EQ(Select(1), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayList)), 3u);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayPaper)), Id(10176));
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayLock)), 1u);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kFeedShort)), 2175u);
  // Clearing the lock check box changes tray 2's lock only.
  SendMessageW(Window(kTrayLock), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Offer(kTrayLock, WM_COMMAND, kTrayLock), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayLock)), 0u);
  EXPECT_EQ(Raw(10240), 0u);
  EXPECT_EQ(Raw(10239), 0u);
  // The short-edge radio button clears tray 2's orientation only.
  CtxSetItemValue(ctx(), item::kdmTrayOrient0, 1);
  UiSetControlValue(ctx(), Control(kFeedShort), 2173);
  SendMessageW(Window(kFeedShort), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(Window(2175), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Offer(kFeedShort, WM_COMMAND, kFeedShort), 1);
  EXPECT_EQ(Raw(10144), 0u);
  EXPECT_EQ(Raw(10143), 1u);
}

// Trays 13551 and 13552 carry bits 286 and 299: listed, but nothing of
// theirs is read or written and their editors are greyed.
TEST_F(OptionDialogTest, ATrayBeyondThePerTrayItemsOnlyShowsItsName) {
  std::vector<std::uint64_t> locks;
  for (std::uint16_t i = 10239; i < 10271; ++i) locks.push_back(Raw(i));
  Trays({2, 13551});
  UiSetControlValue(ctx(), Control(kTrayList), 2);
  Select(1);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayList)), 13551u);
  SendMessageW(Window(kTrayLock), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Offer(kTrayLock, WM_COMMAND, kTrayLock), 1);
  for (std::uint16_t i = 10239; i < 10271; ++i) EXPECT_EQ(Raw(i), locks[i - 10239]) << i;
  UcfControlLockEvent query{Control(kTrayLock), page_, 0};
  EXPECT_EQ(OptionStateEvent(ctx(), 3, &query, nullptr), 1u);
  EXPECT_EQ(query.handled, 1u);
  EXPECT_NE(Control(kTrayLock)->state & 0xC, 0);
  // Back on tray 1 the editors are the rules' again.
  Select(0);
  UcfControlLockEvent again{Control(kTrayLock), page_, 0};
  EXPECT_EQ(OptionStateEvent(ctx(), 3, &again, nullptr), 0u);
  EXPECT_EQ(again.handled, 0u);
}

// Item data read back from the list is looked up first: a row whose value
// has no tray row draws its name only and selects nothing.
TEST_F(OptionDialogTest, RowsWithoutATrayRowAreDrawnAndNeverSelected) {
  Trays({2, 4242});
  UiSetControlValue(ctx(), Control(kTrayList), 2);
  Select(1);
  EXPECT_EQ(UiGetControlValue(ctx(), Control(kTrayList)), 2u);
  HDC dc = GetDC(Window(kTrayList));
  for (std::uint16_t id : {kTrayList, kOptionList}) {
    DRAWITEMSTRUCT item{};
    item.CtlID = id;
    item.itemID = 1;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = Window(id);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, 16};
    item.itemData = 4242;
    EXPECT_EQ(Offer(id, WM_DRAWITEM, id, reinterpret_cast<std::int64_t>(&item)), 1);
  }
  ReleaseDC(Window(kTrayList), dc);
}

TEST_F(OptionDialogTest, LeavesOtherControlsCommandsAlone) { ExpectForeignCommandsIgnored(ctx(), kRow, page_); }

TEST_F(OptionDialogTest, AnswersNothingOnOtherPages) {
  PageDescriptor* other = CtxFindPage(ctx(), 1009);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(OptionControlHook(ctx(), other, Control(kTrayList), WM_COMMAND, kTrayList, 0, nullptr), 0u);
}

// ---- Dependents ----

// A table with dependents: option 1 needs one of 2 or 3.
constexpr OptionDependent kNeeds[] = {{1, 2}, {1, 3}, {0, 0}};
constexpr OptionComboRow kDependentTable[] = {
    {1, 10057, 1, 0, 0, nullptr, kNeeds, nullptr, nullptr, 0, 0},
    {2, 10070, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 0},
    {3, 10021, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

TEST_F(OptionDialogTest, DependentsSwitchOnTheFirstOrTheSecondWhenTheFirstWasToggled) {
  SetId(10057, 1);
  SetId(10070, 0);
  SetId(10021, 0);
  EXPECT_EQ(OptionApplyDependents(ctx(), &kDependentTable[0], kDependentTable), kOptionRebuildTrays);
  EXPECT_EQ(Raw(10070), 1u);
  SetId(10070, 0);
  EXPECT_EQ(OptionApplyDependents(ctx(), &kDependentTable[1], kDependentTable), kOptionRepaintOptions);
  EXPECT_EQ(Raw(10070), 0u);
  EXPECT_EQ(Raw(10021), 1u);
  // A dependent already on: nothing.
  EXPECT_EQ(OptionApplyDependents(ctx(), nullptr, kDependentTable), 0u);
  // The shipped table has none.
  SetId(10021, 0);
  EXPECT_EQ(OptionApplyDependents(ctx(), nullptr), 0u);
}

}  // namespace
}  // namespace kvdltest
