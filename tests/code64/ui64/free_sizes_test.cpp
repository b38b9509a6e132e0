// Row 3 of the UI's module table on the sample printer: the custom paper
// size converted when the display unit changes, the row's commands, the
// custom-size dialog's slot list, edits, tray and Default button, and the
// size input dialog's inch clamp.
#include "code64/ui64/pages/free_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/pages/list_entries.h"
#include "code64/ui64/sheet/value_change.h"

namespace kvdltest {
namespace {

constexpr int kRow = 3;
constexpr std::uint32_t kCustomPaper = 256;
constexpr std::uint16_t kSlotList = 2364, kTrayCombo = 2217, kDefaultButton = 2227;
// The sample's ranges of the custom paper (1/1200 inch): width default 9921
// (210 mm); length default 14031 (297 mm), 6992 to 56693 (148 to 1200 mm),
// in hundredths of an inch 583 to 4724.
constexpr std::int32_t kWidthDefault = 9921, kLengthDefault = 14031, kLengthMax = 56693, kInchLengthMin = 583,
                       kInchLengthMax = 4724;

WPARAM Command(std::uint16_t id, std::uint16_t notification) {
  return static_cast<WPARAM>(id) | (static_cast<WPARAM>(notification) << 16);
}

class FreeSizesTest : public PageWindowTest {
 protected:
  std::int32_t Get(std::uint16_t item) { return static_cast<std::int32_t>(CtxGetItemValue(ctx(), item)); }
  void Set(std::uint16_t item, std::int32_t value) { CtxSetItemValue(ctx(), item, static_cast<std::uint32_t>(value)); }
  PageDescriptor* Page(std::uint16_t id) { return CtxFindPage(ctx(), static_cast<std::int16_t>(id)); }
  std::int64_t Offer(PageDescriptor* page, std::uint16_t controlId, std::uint32_t message, std::uint64_t wParam,
                     std::int64_t lParam = 0) {
    return OfferToRow(ctx(), kRow, page, controlId != 0 ? Control(page, controlId) : nullptr, message, wParam, lParam);
  }
  // The unit dialog's OK after kdmDspUnit became unit: the hook answers 0,
  // so the dialog closes as usual.
  void SwitchUnit(std::int32_t unit) {
    Set(item::kdmDspUnit, unit);
    EXPECT_EQ(Offer(Page(1013), 0, WM_COMMAND, IDOK), 0);
  }
  // Custom paper shown in the given unit, converted last for it, edited by
  // the input dialog (type 1) or not.
  void CustomPaper(std::int32_t unit, std::int32_t inputType = 1) {
    Set(item::dmPaperSize, kCustomPaper);
    Set(item::kdmDspUnit, unit);
    Set(item::wdmDspUnit, unit);
    Set(item::wdmInputFreeSizeType, inputType);
  }
  std::int32_t& CurrentSlot() { return record()->customSizeSlot; }
  const FreeSizeSlot& Slot(int i) { return ctx()->work->freeSizeSlots[i]; }
};

// ---- The unit switch ----

// Millimetres to inches: the length in dots by way of tenths of a millimetre
// (truncated) into kdmPaperINCHLength, held inside the length edit's range;
// a length at the range default converts exactly, without the detour.
TEST_F(FreeSizesTest, SwitchingToInchesConvertsTheLength) {
  struct Case {
    const char* what;
    std::int32_t dots;
    std::int32_t inch;
  };
  const Case cases[] = {
      {"2100 tenths of a millimetre", 9921, 826},
      {"the range default", kLengthDefault, 1170},  // 1168 by way of 2969 tenths
      {"above the range", kLengthMax + 1000, kInchLengthMax},
      {"negative", -5, kInchLengthMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CustomPaper(0);
    Set(item::kdmPaperFreeSizeLength, c.dots);
    SwitchUnit(1);
    EXPECT_EQ(Get(item::kdmPaperINCHLength), c.inch);
    EXPECT_EQ(Get(item::wdmDspUnit), 1);
  }
}

// Inches to millimetres: the inch length by way of tenths of a millimetre
// (raised until the way back reaches it) into the dots; the range default
// stays; a length beyond every 32-bit size is held at the range maximum.
TEST_F(FreeSizesTest, SwitchingToMillimetresConvertsTheLength) {
  struct Case {
    const char* what;
    std::int32_t inch;
    std::int32_t dotsBefore;
    std::int32_t mm10;  // the dots' tenths of a millimetre afterwards
  };
  const Case cases[] = {
      {"826 hundredths", 826, 5000, 2099},
      {"850 hundredths", 850, 5000, 2159},
      {"the range default stays", 826, kLengthDefault, 2970},
      {"the largest inch value", std::numeric_limits<std::int32_t>::max(), 5000, 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CustomPaper(1);
    Set(item::kdmPaperFreeSizeLength, c.dotsBefore);
    Set(item::kdmPaperINCHLength, c.inch);
    SwitchUnit(0);
    const std::int32_t dots = Get(item::kdmPaperFreeSizeLength);
    if (c.dotsBefore == kLengthDefault) {
      EXPECT_EQ(dots, kLengthDefault);
    }
    EXPECT_EQ(UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10), static_cast<std::uint32_t>(dots), 1200),
              static_cast<std::uint32_t>(c.mm10));
  }
}

// Switching there and back gives the first value again within one display
// unit, for the length and the width.
TEST_F(FreeSizesTest, SwitchingBackRestoresTheSize) {
  CustomPaper(0);
  Set(item::kdmPaperFreeSizeLength, CtxDisplayUnitsToItem(ctx(), 0, 2100));
  Set(item::kdmPaperFreeSizeWidth, CtxDisplayUnitsToItem(ctx(), 0, 1000));
  SwitchUnit(1);
  EXPECT_EQ(Get(item::kdmPaperINCHLength), 826);
  EXPECT_EQ(Get(item::kdmPaperINCHWidth), 393);
  SwitchUnit(0);
  const auto mm10 = [&](std::uint16_t item) {
    return static_cast<std::int32_t>(UnitDotsToDisplay(1, static_cast<std::uint32_t>(Get(item)), 1200));
  };
  EXPECT_NEAR(mm10(item::kdmPaperFreeSizeLength), 2100, 1);
  // A hundredth of an inch is 2.54 tenths of a millimetre.
  EXPECT_NEAR(mm10(item::kdmPaperFreeSizeWidth), 1000, 3);
  SwitchUnit(1);
  EXPECT_EQ(Get(item::kdmPaperINCHLength), 826);
  EXPECT_EQ(Get(item::kdmPaperINCHWidth), 393);
}

// Nothing converts while the input dialog edits the print size, without a
// custom paper, or when the unit is the one last converted for.
TEST_F(FreeSizesTest, SwitchingConvertsOnlyTheCustomPaperOnce) {
  struct Case {
    const char* what;
    std::int32_t inputType;
    std::uint32_t paper;
    std::int32_t convertedFor;
  };
  for (const Case& c : {Case{"print size", 0, kCustomPaper, 0}, Case{"A4 paper", 1, 9, 0},
                        Case{"already converted", 1, kCustomPaper, 1}}) {
    SCOPED_TRACE(c.what);
    CustomPaper(0, c.inputType);
    Set(item::dmPaperSize, static_cast<std::int32_t>(c.paper));
    Set(item::wdmDspUnit, c.convertedFor);
    Set(item::kdmPaperFreeSizeLength, 9921);
    Set(item::kdmPaperINCHLength, 77);
    SwitchUnit(1);
    EXPECT_EQ(Get(item::kdmPaperINCHLength), 77);
    EXPECT_EQ(Get(item::kdmPaperFreeSizeLength), 9921);
  }
}

TEST_F(FreeSizesTest, RangeDefaultAndLimitsOfTheInputDialog) {
  EXPECT_EQ(FreeSizeIsRangeDefault(ctx(), kLengthDefault, 1), 1);
  EXPECT_EQ(FreeSizeIsRangeDefault(ctx(), kLengthDefault, 0), 0);
  EXPECT_EQ(FreeSizeIsRangeDefault(ctx(), kWidthDefault, 0), 1);
  Set(item::kdmDspUnit, 1);
  PageDescriptor* input = Page(1041);
  std::int32_t lo = -1, hi = -1;
  FreeSizeDisplayLimits(ctx(), input, Control(input, 2682), &lo, &hi);
  EXPECT_EQ(lo, kInchLengthMin);
  EXPECT_EQ(hi, kInchLengthMax);
  // The sample has no limit table; other pages have no table limits.
  std::int32_t max = -1, min = -1;
  EXPECT_EQ(FreeSizeTableLimits(ctx(), input, Control(input, 2682), &max, &min), 0);
  EXPECT_EQ(FreeSizeTableLimits(ctx(), Page(1013), Control(input, 2682), &max, &min), 0);
  EXPECT_EQ(max, -1);
}

// ---- Commands ----

TEST_F(FreeSizesTest, UprightTurnsEachPairAndSavesTheCurrentSlot) {
  CurrentSlot() = 3;
  CustomPaper(1);
  Set(item::wdmFreeSizeWidth, 5000);
  Set(item::wdmFreeSizeLength, 3000);
  Set(item::kdmPaperFreeSizeWidth, 4000);
  Set(item::kdmPaperFreeSizeLength, 2000);
  Set(item::kdmPrintFreeSizeWidth, 1000);
  Set(item::kdmPrintFreeSizeLength, 6000);
  Set(item::kdmPaperINCHLength, 100);
  Set(item::kdmPaperINCHWidth, 300);
  EXPECT_EQ(FreeSizeCommand(ctx(), 202, nullptr), 1u);
  EXPECT_EQ(Get(item::wdmFreeSizeLength), 5000);
  EXPECT_EQ(Get(item::wdmFreeSizeWidth), 3000);
  EXPECT_EQ(Slot(3).length, 5000);
  EXPECT_EQ(Slot(3).width, 3000);
  EXPECT_EQ(Get(item::kdmPaperFreeSizeLength), 4000);
  EXPECT_EQ(Get(item::kdmPaperFreeSizeWidth), 2000);
  EXPECT_EQ(Get(item::kdmPrintFreeSizeLength), 6000);  // already upright
  EXPECT_EQ(Get(item::kdmPrintFreeSizeWidth), 1000);
  EXPECT_EQ(Get(item::kdmPaperINCHLength), 300);
  EXPECT_EQ(Get(item::kdmPaperINCHWidth), 100);
  // In millimetres the inch items are left alone.
  Set(item::kdmDspUnit, 0);
  Set(item::kdmPaperINCHLength, 100);
  EXPECT_EQ(FreeSizeCommand(ctx(), 202, nullptr), 1u);
  EXPECT_EQ(Get(item::kdmPaperINCHLength), 100);
}

TEST_F(FreeSizesTest, TrayCommandsTakeTheSlotsTray) {
  PrsLoadFreeSizeSlots(ctx());
  ctx()->work->freeSizeSlots[2].tray = 3;
  const std::int32_t code = PrsFreeSizeCodeOfSlot(2, PrsCountFreeSizeCodes(), ctx());
  const std::int32_t tray = UiGetFreeSizeTray(ctx(), code, 0);
  ASSERT_NE(tray, 0);
  struct Case {
    std::uint16_t command;
    std::uint16_t paperItem;
  };
  for (const Case& c : {Case{203, item::dmPaperSize}, Case{204, item::kdmOutPaperSize}}) {
    SCOPED_TRACE(c.command);
    Set(item::dmDefaultSource, 7);
    Set(item::dmPaperSize, 9);
    Set(item::kdmOutPaperSize, 9);
    Set(c.paperItem, code);
    EXPECT_EQ(FreeSizeCommand(ctx(), c.command, nullptr), 1u);
    EXPECT_EQ(Get(item::dmDefaultSource), tray);
    // Another paper leaves the source.
    Set(item::dmDefaultSource, 7);
    Set(c.paperItem, 9);
    EXPECT_EQ(FreeSizeCommand(ctx(), c.command, nullptr), 1u);
    EXPECT_EQ(Get(item::dmDefaultSource), 7);
  }
}

TEST_F(FreeSizesTest, SaveAndRebindCommands) {
  PrsLoadFreeSizeSlots(ctx());
  CurrentSlot() = 6;
  Set(item::wdmFreeSizeWidth, 2500);
  EXPECT_EQ(FreeSizeCommand(ctx(), 205, nullptr), 1u);
  EXPECT_EQ(Slot(6).width, 2500);
  // Without a current slot nothing is saved.
  CurrentSlot() = -1;
  Set(item::wdmFreeSizeWidth, 2600);
  EXPECT_EQ(FreeSizeCommand(ctx(), 205, nullptr), 1u);
  EXPECT_EQ(Slot(6).width, 2500);

  PageDescriptor* input = Page(1041);
  EXPECT_EQ(FreeSizeCommand(ctx(), 201, nullptr), 1u);
  for (const FreeSizeBindRow* r = FreeSizePrintBindings(); r->control != 0; ++r) {
    if (ControlEntry* c = Control(input, r->control)) {
      EXPECT_EQ(c->item, CtxFindItem(ctx(), r->item)) << r->control;
    }
  }
  EXPECT_EQ(Control(input, 2692)->item, CtxFindItem(ctx(), item::kdmPrintFreeSizeWidth));
  EXPECT_EQ(FreeSizeCommand(ctx(), 200, nullptr), 1u);
  EXPECT_EQ(Control(input, 2692)->item, CtxFindItem(ctx(), item::kdmPaperFreeSizeWidth));
  EXPECT_EQ(Control(input, 2697)->item, CtxFindItem(ctx(), item::kdmPaperFreeSizeTray));
  EXPECT_EQ(FreeSizeCommand(ctx(), 199, nullptr), 0u);
  EXPECT_EQ(FreeSizeCommand(ctx(), 206, nullptr), 0u);
}

TEST_F(FreeSizesTest, BindingListsHaveSeventeenRows) {
  for (const FreeSizeBindRow* rows : {FreeSizePaperBindings(), FreeSizePrintBindings()}) {
    int n = 0;
    while (rows[n].control != 0) ++n;
    EXPECT_EQ(n, 17);
  }
}

TEST_F(FreeSizesTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {1013, 1017, 1041}) ExpectForeignCommandsIgnored(ctx(), kRow, Page(id));
}

// ---- The custom-size dialog ----

// The list's entries, the current slot after a selection, an edit, a tray
// change and a selection of none; the highlight follows the current slot.
TEST_F(FreeSizesTest, SlotListFollowsTheCurrentSlot) {
  PageDescriptor* page = Open(1017);
  ASSERT_NE(page->hwnd, nullptr);
  HWND list = Control(page, kSlotList)->hwnd;
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 4, 0), 113);
  EXPECT_EQ(CurrentSlot(), 0);

  SendMessageW(list, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(Offer(page, kSlotList, WM_COMMAND, Command(kSlotList, LBN_SELCHANGE)), 1);
  EXPECT_EQ(CurrentSlot(), 4);
  EXPECT_EQ(Get(item::wdmFreeSizeLength), Slot(4).length);

  // A typed width is saved into slot 4.
  Set(item::wdmFreeSizeWidth, 2400);
  EXPECT_EQ(Offer(page, 2224, WM_COMMAND, Command(2224, EN_KILLFOCUS)), 1);
  EXPECT_EQ(Slot(4).width, 2400);
  EXPECT_EQ(Offer(page, 2224, WM_COMMAND, Command(2224, EN_SETFOCUS)), 0);

  // The tray the combo's own step leaves is in the slot as soon as the
  // combo answers, so OK keeps it.
  const std::int16_t tray = Slot(4).tray == 2 ? 3 : 2;
  Set(item::wdmFreeSizeTray, tray);
  EXPECT_EQ(Offer(page, kTrayCombo, WM_COMMAND, Command(kTrayCombo, CBN_SELCHANGE)), 1);
  EXPECT_EQ(Slot(4).tray, tray);

  // A selection of none keeps slot 4, and entry 4 is drawn highlighted.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Offer(page, kSlotList, WM_COMMAND, Command(kSlotList, LBN_SELCHANGE)), 1);
  EXPECT_EQ(CurrentSlot(), 4);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 20);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (const int entry : {4, 5}) {
    SCOPED_TRACE(entry);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kSlotList;
    item.itemID = static_cast<UINT>(entry);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 100, 20};
    item.itemData = static_cast<ULONG_PTR>(109 + entry);
    EXPECT_EQ(Offer(page, kSlotList, WM_DRAWITEM, kSlotList, reinterpret_cast<std::int64_t>(&item)), 1);
    EXPECT_EQ(GetPixel(dc, 99, 1), GetSysColor(entry == 4 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Data of no slot is left to the list itself.
    item.itemData = 200;
    EXPECT_EQ(Offer(page, kSlotList, WM_DRAWITEM, kSlotList, reinterpret_cast<std::int64_t>(&item)), 0);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Default: every slot's name and default size again, slot 0 current; Cancel
// of the dialog brings back the stored slots.
TEST_F(FreeSizesTest, DefaultButtonAndCancel) {
  PageDescriptor* page = Open(1017);
  ASSERT_NE(page->hwnd, nullptr);
  const FreeSizeSlot stored = Slot(5);
  ctx()->work->freeSizeSlots[5].tray = 2;
  std::strcpy(ctx()->work->freeSizeSlots[5].userName, "Mine");
  CurrentSlot() = 5;
  EXPECT_EQ(Offer(page, kDefaultButton, WM_COMMAND, Command(kDefaultButton, BN_CLICKED)), 1);
  EXPECT_EQ(CurrentSlot(), 0);
  FreeSizeSlot after[10];
  std::memcpy(after, ctx()->work->freeSizeSlots, sizeof after);
  ASSERT_EQ(FreeSizeLoadDefaults(ctx()), 1);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(after[i].userName, Slot(i).userName);
    EXPECT_EQ(after[i].tray, Slot(i).tray);
    EXPECT_EQ(after[i].orientation, Slot(i).orientation);
    // The button's own step puts the sizes back to the model's defaults.
    EXPECT_EQ(after[i].width, static_cast<std::int32_t>(MdlGetItemDefault(item::wdmFreeSizeWidth, ctx())));
    EXPECT_EQ(after[i].length, static_cast<std::int32_t>(MdlGetItemDefault(item::wdmFreeSizeLength, ctx())));
  }

  ctx()->work->freeSizeSlots[5].tray = 2;
  EXPECT_EQ(DlgOnCommand(ctx(), page, page->hwnd, IDCANCEL, 0), TRUE);
  EXPECT_EQ(Slot(5).tray, stored.tray);
  EXPECT_STREQ(Slot(5).userName, stored.userName);
}

// ---- The size input dialog ----

// The tray, orientation and Default controls put the inch size in step with
// the size (inside the edits' limits) only while the custom paper is edited
// in inches.
TEST_F(FreeSizesTest, InputControlsClampTheInchSizeInInches) {
  PageDescriptor* page = Page(1041);
  struct Case {
    std::int32_t unit;
    std::int32_t inputType;
    std::int64_t answer;
    std::int32_t inch;
  };
  // 9921 dots are 826.75 hundredths of an inch.
  for (const Case& c : {Case{1, 1, 1, 827}, Case{0, 1, 0, 5000}, Case{1, 0, 0, 5000}}) {
    SCOPED_TRACE(c.unit * 10 + c.inputType);
    CustomPaper(c.unit, c.inputType);
    Set(item::kdmPaperFreeSizeLength, 9921);
    Set(item::kdmPaperINCHLength, 5000);
    EXPECT_EQ(Offer(page, 2701, WM_COMMAND, Command(2701, BN_CLICKED)), c.answer);
    EXPECT_EQ(Get(item::kdmPaperINCHLength), c.inch);
  }
  EXPECT_EQ(Offer(page, 2682, WM_COMMAND, Command(2682, EN_CHANGE)), 1);
  EXPECT_EQ(Offer(page, 2682, WM_COMMAND, Command(2682, EN_SETFOCUS)), 0);
}

}  // namespace
}  // namespace kvdltest
