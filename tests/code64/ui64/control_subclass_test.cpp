// The controls' common window procedure on page windows made from the
// sample printer's templates: the printer picture's hover and click, labels
// that reach their buddy or the next button of a radio group, the arrow keys
// and character filters of edits, the paste guard and the repeat buttons'
// loop on the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_seams.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/facts.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kItemSource = 13;
constexpr std::uint16_t kItemTrayLockValue = 1202;
constexpr std::uint16_t kItemTrayLocked = 10419;

// The sheet frame: counts PSM_CHANGED.
int g_changed = 0;
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class ControlSubclassTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FrameProc;
    wc.lpszClassName = u"ControlsFrame";
    RegisterClassW(&wc);
    g_changed = 0;
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    DlgInitPage(ctx(), nullptr);
    frame_ = CreateWindowExW(0, u"ControlsFrame", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ui::ResetDriving();
    if (frame_ != nullptr) DestroyWindow(frame_);
    context_.reset();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() const { return context_->ctx; }
  // A page of the frame from its template, its controls bound to their
  // windows and subclassed as the page initialisation does.
  PageDescriptor* Open(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(pageId));
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(pageId), frame_, PlainDialog, 0);
    if (page->hwnd == nullptr) return page;
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  static LPARAM Point(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x)); }
  // A point of the picture in screen coordinates, as WM_NCHITTEST gives it.
  static LPARAM ScreenPoint(HWND window, int x, int y) {
    RECT r{};
    GetWindowRect(window, &r);
    return Point(r.left + x, r.top + y);
  }
  // The combo's entries: one per value id, the value id its item data.
  static void FillCombo(HWND combo, std::initializer_list<int> values) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int v : values) {
      const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
      SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), v);
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  static LRESULT Selected(HWND combo) {
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  }

  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
};

// The hover test names the tray under the pointer; the right edge of a row
// is outside it. A greyed tray combo takes the trays out of the test.
TEST_F(ControlSubclassTest, HoverOverThePrinterPictureNamesTheTray) {
  PageDescriptor* page = Open(1002);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* picture = Control(page, 2067);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->hwnd, nullptr);
  EXPECT_EQ(SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 141, 75)), HTCLIENT);
  EXPECT_EQ(picture->tipStringId, 2);
  SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 142, 75));
  EXPECT_EQ(picture->tipStringId, 0);
  ControlEntry* tray = Control(page, 2007);
  tray->state = 0x4;
  SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 141, 75));
  EXPECT_EQ(picture->tipStringId, 0);
}

// A click on a tray selects its entry in the tray combo and tells the sheet;
// with the trays locked to another tray nothing changes, and the bins are
// not tested on that click.
TEST_F(ControlSubclassTest, ClickOnATrayAndTheTrayLock) {
  PageDescriptor* page = Open(1002);
  ControlEntry* picture = Control(page, 2067);
  ControlEntry* tray = Control(page, 2007);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(tray, nullptr);
  // The picture's window as large as the printer bitmap.
  RECT r{};
  GetWindowRect(picture->hwnd, &r);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(picture->hwnd, r.left, r.top, 200, 150, FALSE);
  FillCombo(tray->hwnd, {2, 3, 4});
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, Point(141, 75));
  EXPECT_EQ(Selected(tray->hwnd), 2);
  EXPECT_EQ(g_changed, 1);
  // The administrator locked the trays on tray value 3.
  SettingsItem* source = CtxFindItem(ctx(), kItemSource);
  std::uint64_t lockedValue = 0;
  for (std::uint64_t v = 0; v < 64; ++v) {
    if (CtxMapValueToId(ctx(), source, v) == 3) {
      lockedValue = v;
      break;
    }
  }
  ASSERT_NE(lockedValue, 0u) << "no stored value maps to tray value 3";
  CtxSetItemValue(ctx(), kItemTrayLockValue, lockedValue);
  CtxSetItemValue(ctx(), kItemTrayLocked, 1);
  FillCombo(tray->hwnd, {2, 3, 4});
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, Point(141, 75));
  EXPECT_EQ(Selected(tray->hwnd), -1);
  EXPECT_EQ(g_changed, 1);
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, Point(141, 82));
  EXPECT_EQ(Selected(tray->hwnd), 3);
  EXPECT_EQ(g_changed, 2);
  // A click outside the window is not a click on the picture.
  FillCombo(tray->hwnd, {2, 3, 4});
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, Point(-5, 75));
  EXPECT_EQ(Selected(tray->hwnd), -1);
}

// A covering control later in the array takes the point: the picture's
// hover test leaves it alone.
TEST_F(ControlSubclassTest, ACoveringControlTakesThePoint) {
  PageDescriptor* page = Open(1002);
  ControlEntry* picture = Control(page, 2067);
  ASSERT_NE(picture, nullptr);
  ControlEntry* later = nullptr;
  for (std::int16_t i = static_cast<std::int16_t>(picture - page->controls + 1); i < page->controlCount; ++i) {
    if (page->controls[i].hwnd != nullptr && page->controls[i].controlType != kCtlTab) later = &page->controls[i];
  }
  ASSERT_NE(later, nullptr);
  RECT r{};
  GetWindowRect(picture->hwnd, &r);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
  const std::uint16_t savedState = later->state;
  later->state = 0;
  MoveWindow(later->hwnd, r.left, r.top, 200, 200, FALSE);
  picture->tipStringId = 77;
  SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 141, 75));
  EXPECT_EQ(picture->tipStringId, 77) << "the hover test did not run";
  later->state = savedState;
}

// A label whose buddy is a radio group targets its next enabled, shown
// button after the checked one and wraps; a group whose only live member is
// the checked one gives no target.
TEST_F(ControlSubclassTest, LabelOfARadioGroupTargetsTheNextButton) {
  PageDescriptor* page = Open(1002);
  // Three buttons of one group bound to a number item (it holds their ids as
  // its value), and a label naming the group by its symbol, standing in for
  // the basic page's controls.
  ControlEntry* bound = Control(page, 3431);
  ASSERT_NE(bound, nullptr);
  ASSERT_EQ(CtxFindControlById(ctx(), nullptr, static_cast<std::int16_t>(bound->symbol)), nullptr);
  ControlEntry controls[4]{};
  for (int i = 0; i < 3; ++i) {
    controls[i].controlId = static_cast<std::uint16_t>(6001 + i);
    controls[i].controlType = 41;
    controls[i].symbol = bound->symbol;
    controls[i].item = bound->item;
  }
  controls[3].controlId = 6004;
  controls[3].controlType = kCtlStatic;
  controls[3].buddyId = bound->symbol;
  PageDescriptor saved = *page;
  page->controls = controls;
  page->controlCount = 4;
  struct Case {
    std::uint16_t checked;
    std::uint16_t states[3];
    std::uint16_t expected;  // 0: no target
  };
  const Case cases[] = {
      {6001, {0, 0, 0}, 6002}, {6003, {0, 0, 0}, 6001},  // the next one, wrapping
      {6001, {0, 4, 0}, 6003}, {6001, {0, 1, 0}, 6003},  // greyed and hidden skipped
      {6002, {4, 0, 1}, 0},                              // only the checked one is live
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) controls[i].state = k.states[i];
    UiSetControlValue(ctx(), &controls[0], k.checked);
    ControlEntry* target = nullptr;
    PageDescriptor* targetPage = nullptr;
    const int found = CtlFindClickTarget(ctx(), &saved, &controls[3], &target, &targetPage);
    EXPECT_EQ(found, k.expected != 0 ? 1 : 0) << k.checked;
    if (found != 0) {
      EXPECT_EQ(target->controlId, k.expected) << k.checked;
      EXPECT_EQ(targetPage, page);
    }
  }
  // A buddy that is a control id targets that control while it is live.
  controls[3].buddyId = 3431;
  ControlEntry* target = nullptr;
  PageDescriptor* targetPage = nullptr;
  *page = saved;
  EXPECT_EQ(CtlFindClickTarget(ctx(), page, &controls[3], &target, &targetPage), 1);
  EXPECT_EQ(target, Control(page, 3431));
  Control(page, 3431)->state = 0x4;
  EXPECT_EQ(CtlFindClickTarget(ctx(), page, &controls[3], &target, &targetPage), 0);
}

// The arrow keys of a numeric edit step the item within its range; at the
// maximum the key changes nothing and does not reach the edit.
TEST_F(ControlSubclassTest, ArrowKeysOfANumericEdit) {
  PageDescriptor* page = Open(1002);
  ControlEntry* copies = Control(page, 3431);
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->hwnd, nullptr);
  NumericValueRecord record{};
  ASSERT_TRUE(MdlReadNumericRecord(static_cast<const ItemNode*>(copies->node), &record));
  CtxWriteItemValueId(ctx(), copies->item, static_cast<std::uint64_t>(record.maximum - 1));
  EXPECT_EQ(SendMessageW(copies->hwnd, WM_KEYDOWN, VK_UP, 0), 0);
  EXPECT_EQ(static_cast<std::int32_t>(CtxReadItemValueId(ctx(), copies->item)), record.maximum);
  SetWindowTextW(copies->hwnd, u"same");
  EXPECT_EQ(SendMessageW(copies->hwnd, WM_KEYDOWN, VK_UP, 0), 0);
  EXPECT_EQ(static_cast<std::int32_t>(CtxReadItemValueId(ctx(), copies->item)), record.maximum);
  SendMessageW(copies->hwnd, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(static_cast<std::int32_t>(CtxReadItemValueId(ctx(), copies->item)), record.maximum - 1);
  CtxWriteItemValueId(ctx(), copies->item, static_cast<std::uint64_t>(record.minimum));
  SendMessageW(copies->hwnd, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(static_cast<std::int32_t>(CtxReadItemValueId(ctx(), copies->item)), record.minimum);
  // Letters never reach the edit.
  SetWindowTextW(copies->hwnd, u"");
  SendMessageW(copies->hwnd, WM_CHAR, u'a', 0);
  SendMessageW(copies->hwnd, WM_CHAR, u'7', 0);
  WCHAR text[16] = {};
  GetWindowTextW(copies->hwnd, text, 16);
  EXPECT_EQ(std::u16string(text), u"7");
}

// The preset-name edit takes characters up to its item's size less one
// byte; a paste into the full edit with nothing selected is refused.
TEST_F(ControlSubclassTest, TextEditsStopAtTheItemSize) {
  PageDescriptor* page = Open(1002);
  ControlEntry* name = Control(page, 2388);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(name->hwnd, nullptr);
  StringValueRecord record{};
  ASSERT_TRUE(MdlReadStringRecord(static_cast<const ItemNode*>(name->node), &record));
  const int size = static_cast<int>(ItemTypeSize(name->item->type));
  ASSERT_GT(size, 2);
  SendMessageW(name->hwnd, EM_LIMITTEXT, 0, 0);
  const std::u16string almost(static_cast<std::size_t>(size - 2), u'x');
  SetWindowTextW(name->hwnd, almost.c_str());
  SendMessageW(name->hwnd, EM_SETSEL, almost.size(), almost.size());
  SendMessageW(name->hwnd, WM_CHAR, u'y', 0);
  SendMessageW(name->hwnd, WM_CHAR, u'z', 0);
  WCHAR text[1025] = {};
  GetWindowTextW(name->hwnd, text, 1025);
  EXPECT_EQ(std::u16string(text), almost + u"y");
  // Backspace always passes; a selection makes room.
  SendMessageW(name->hwnd, EM_SETSEL, 0, 1);
  SendMessageW(name->hwnd, WM_CHAR, u'q', 0);
  GetWindowTextW(name->hwnd, text, 1025);
  EXPECT_EQ(text[0], u'q');
  // A full edit with nothing selected refuses a paste.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 7 * sizeof(WCHAR));
  std::memcpy(GlobalLock(block), u"pasted", 7 * sizeof(WCHAR));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  const std::u16string full(text);
  SendMessageW(name->hwnd, EM_SETSEL, full.size(), full.size());
  SendMessageW(name->hwnd, WM_PASTE, 0, 0);
  GetWindowTextW(name->hwnd, text, 1025);
  EXPECT_EQ(std::u16string(text), full);
}

}  // namespace
}  // namespace kvdltest
