// The controls' common window procedure on page windows made from the
// sample printer's templates: the printer picture's hover and click, labels
// that reach their buddy or the next button of a radio group, the arrow keys
// and character filters of edits, the paste guard and the repeat buttons'
// loop on the test clock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/item_ids.h"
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
#include "platform/sync/clock.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// The sheet frame: counts PSM_CHANGED.
int g_changed = 0;
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  // A window closed by a message the running loop dispatches.
  if (message == WM_APP) DestroyWindow(reinterpret_cast<HWND>(wParam));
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
      control->savedWndProc = nullptr;  // a new window is subclassed anew
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  // The printer picture (2067) of its page (1002), the page opened; null,
  // with a failure added, when the page or the picture has no window.
  ControlEntry* OpenPicture(PageDescriptor** page) {
    *page = Open(1002);
    ControlEntry* picture = (*page)->hwnd != nullptr ? Control(*page, 2067) : nullptr;
    if (picture == nullptr || picture->hwnd == nullptr) {
      ADD_FAILURE() << "the picture page or its printer picture has no window";
      return nullptr;
    }
    return picture;
  }
  static LPARAM Point(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x)); }
  // A point of the picture in screen coordinates, as WM_NCHITTEST gives it.
  static LPARAM ScreenPoint(HWND window, int x, int y) {
    RECT r{};
    GetWindowRect(window, &r);
    return Point(r.left + x, r.top + y);
  }
  // A point as WM_NCHITTEST gives it, as a POINT.
  static POINT AsPoint(LPARAM screen) {
    return POINT{static_cast<short>(LOWORD(screen)), static_cast<short>(HIWORD(screen))};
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
  PageDescriptor* page = nullptr;
  ControlEntry* picture = OpenPicture(&page);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 141, 75)), HTCLIENT);
  EXPECT_EQ(picture->tipStringId, 2);
  SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 142, 75));
  EXPECT_EQ(picture->tipStringId, 0);
  ControlEntry* tray = Control(page, 2007);
  tray->state = 0x4;
  SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, 141, 75));
  EXPECT_EQ(picture->tipStringId, 0);
}

// A greyed tray or bin combo takes its own table out of the hover test and
// leaves the other's: a tray point and a bin point, with either combo
// greyed or neither.
TEST_F(ControlSubclassTest, AGreyedComboTakesOnlyItsTableOutOfTheHoverTest) {
  struct Case {
    const char* name;
    std::uint16_t trayState, outputState;
    int x, y;
    std::uint16_t tip;  // the value id named, 0 for none
  };
  const Case kCases[] = {
      {"a tray, both live", 0, 0, 141, 75, 2},
      {"a tray, its combo greyed", 0x4, 0, 141, 75, 0},
      {"a tray, the bin combo greyed", 0, 0x4, 141, 75, 2},
      {"a bin, both live", 0, 0, 120, 35, 339},
      {"a bin, its combo greyed", 0, 0x4, 120, 35, 0},
      {"a bin, the tray combo greyed", 0x4, 0, 120, 35, 339},
  };
  PageDescriptor* page = Open(1002);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* picture = Control(page, 2067);
  ControlEntry* tray = Control(page, 2007);
  ControlEntry* output = Control(page, 2066);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(tray, nullptr);
  ASSERT_NE(output, nullptr);
  const std::uint16_t trayState = tray->state, outputState = output->state;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tray->state = c.trayState;
    output->state = c.outputState;
    picture->tipStringId = 77;
    EXPECT_EQ(SendMessageW(picture->hwnd, WM_NCHITTEST, 0, ScreenPoint(picture->hwnd, c.x, c.y)), HTCLIENT);
    EXPECT_EQ(picture->tipStringId, c.tip);
  }
  tray->state = trayState;
  output->state = outputState;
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
  SettingsItem* source = CtxFindItem(ctx(), item::dmDefaultSource);
  std::uint64_t lockedValue = 0;
  for (std::uint64_t v = 0; v < 64; ++v) {
    if (CtxMapValueToId(ctx(), source, v) == 3) {
      lockedValue = v;
      break;
    }
  }
  ASSERT_NE(lockedValue, 0u) << "no stored value maps to tray value 3";
  CtxSetItemValue(ctx(), item::wdmLock001Info, lockedValue);
  CtxSetItemValue(ctx(), item::kdmLock000InfoBitTray, 1);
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

// A later control takes the point while its window rectangle, edges
// included, holds it and the control is shown and no tab: the control right
// after the picture, the page's last, and each edge of the window, with the
// window's other edges far from the point. An earlier control never does.
TEST_F(ControlSubclassTest, LaterControlsTakeThePointUpToTheirWindowsEdges) {
  enum class Which { Next, Last, Earlier };
  struct Case {
    const char* name;
    Which which;
    int left, top;  // the window's corner from the point; it is 10 by 10
    std::uint16_t state;
    bool takesPoint;
  };
  const Case kCases[] = {
      {"the next control over the point", Which::Next, -5, -5, 0, true},
      {"the last control over the point", Which::Last, -5, -5, 0, true},
      {"an earlier control over the point", Which::Earlier, -5, -5, 0, false},
      {"a hidden later control", Which::Last, -5, -5, 0x1, false},
      {"its left edge on the point", Which::Last, 0, -5, 0, true},
      {"its left edge past the point", Which::Last, 1, -5, 0, false},
      {"its right edge on the point", Which::Next, -10, -5, 0, true},
      {"its right edge before the point", Which::Next, -11, -5, 0, false},
      {"its top edge on the point", Which::Last, -5, 0, 0, true},
      {"its top edge below the point", Which::Last, -5, 1, 0, false},
      {"its bottom edge on the point", Which::Next, -5, -10, 0, true},
      {"its bottom edge above the point", Which::Next, -5, -11, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDescriptor* page = nullptr;
    ControlEntry* picture = OpenPicture(&page);
    ASSERT_NE(picture, nullptr);
    const std::ptrdiff_t at = picture - page->controls;
    auto usable = [&](std::ptrdiff_t i) {
      return page->controls[i].hwnd != nullptr && page->controls[i].controlType != kCtlTab;
    };
    std::ptrdiff_t chosen = -1;
    if (c.which == Which::Next) {
      for (std::ptrdiff_t i = at + 1; i < page->controlCount && chosen < 0; ++i) chosen = usable(i) ? i : -1;
      ASSERT_EQ(chosen, at + 1) << "the control after the picture has no window";
    } else if (c.which == Which::Last) {
      for (std::ptrdiff_t i = page->controlCount - 1; i > at && chosen < 0; --i) chosen = usable(i) ? i : -1;
      ASSERT_EQ(chosen, page->controlCount - 1) << "the page's last control has no window";
    } else {
      for (std::ptrdiff_t i = 0; i < at && chosen < 0; ++i) chosen = usable(i) ? i : -1;
    }
    ASSERT_GE(chosen, 0);
    ControlEntry* other = &page->controls[chosen];
    const LPARAM screen = ScreenPoint(picture->hwnd, 141, 75);
    POINT p = AsPoint(screen);
    ScreenToClient(page->hwnd, &p);
    // A window of 10 by 10 pixels spans 11 columns and lines, edges included.
    MoveWindow(other->hwnd, p.x + c.left, p.y + c.top, 10, 10, FALSE);
    const std::uint16_t savedState = other->state;
    other->state = c.state;
    picture->tipStringId = 77;
    SendMessageW(picture->hwnd, WM_NCHITTEST, 0, screen);
    EXPECT_EQ(picture->tipStringId, c.takesPoint ? 77 : 2);
    other->state = savedState;
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

// The picture's hover test over its tray (141, 75) with a window made around
// that point first. A window of the page that is none of its controls takes
// the point wherever it stands in the z-order, shown or hidden, so the test
// does not run; one that leaves the point out (its right edge excluded), a
// window of a control and a control out of its place in the z-order do not.
TEST_F(ControlSubclassTest, WindowsOfThePageThatAreNoControlsTakeThePoint) {
  enum class Made { PageChild, PictureChild, FirstControlMoved };
  enum class Z { Bottom, Top, AfterFirstControl };
  struct Case {
    const char* name;
    Made made;
    DWORD style;  // besides WS_CHILD
    int left;     // the window's left edge from the point; it is 10 wide
    Z z;
    bool takesPoint;
  };
  const Case kCases[] = {
      {"a shown window at the bottom", Made::PageChild, WS_VISIBLE, -5, Z::Bottom, true},
      {"a hidden window", Made::PageChild, 0, -5, Z::Bottom, true},
      {"a window on top", Made::PageChild, WS_VISIBLE, -5, Z::Top, true},
      {"a window between the controls", Made::PageChild, WS_VISIBLE, -5, Z::AfterFirstControl, true},
      {"a window whose left edge is the point", Made::PageChild, WS_VISIBLE, 0, Z::Bottom, true},
      {"a window whose right edge is the point", Made::PageChild, WS_VISIBLE, -10, Z::Bottom, false},
      {"a window beside the point", Made::PageChild, WS_VISIBLE, 20, Z::Top, false},
      {"a window of the picture", Made::PictureChild, WS_VISIBLE, -5, Z::Bottom, false},
      {"the first control moved to the bottom", Made::FirstControlMoved, 0, -5, Z::Bottom, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDescriptor* page = nullptr;
    ControlEntry* picture = OpenPicture(&page);
    ASSERT_NE(picture, nullptr);
    const ControlEntry* first = &page->controls[0];
    ASSERT_NE(first->hwnd, nullptr);
    ASSERT_NE(first, picture);
    const LPARAM screen = ScreenPoint(picture->hwnd, 141, 75);
    POINT at = AsPoint(screen);
    const HWND parent = c.made == Made::PictureChild ? picture->hwnd : page->hwnd;
    ScreenToClient(parent, &at);
    HWND window = first->hwnd;
    if (c.made == Made::FirstControlMoved) {
      MoveWindow(window, at.x + c.left, at.y - 5, 10, 10, FALSE);
    } else {
      window = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | c.style, at.x + c.left, at.y - 5, 10, 10, parent,
                               nullptr, nullptr, nullptr);
      ASSERT_NE(window, nullptr);
    }
    const HWND after = c.z == Z::Top ? HWND_TOP : c.z == Z::Bottom ? HWND_BOTTOM : first->hwnd;
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    picture->tipStringId = 77;
    SendMessageW(picture->hwnd, WM_NCHITTEST, 0, screen);
    EXPECT_EQ(picture->tipStringId, c.takesPoint ? 77 : 2);
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

// Each hover test looks at the page's windows as they stand: a window made,
// moved, hidden or destroyed between two messages, here or by another
// thread, changes the next answer.
TEST_F(ControlSubclassTest, EachHoverTestSeesThePagesWindowsAsTheyStand) {
  PageDescriptor* page = nullptr;
  ControlEntry* picture = OpenPicture(&page);
  ASSERT_NE(picture, nullptr);
  const LPARAM screen = ScreenPoint(picture->hwnd, 141, 75);
  POINT at = AsPoint(screen);
  ScreenToClient(page->hwnd, &at);
  const auto hoverRuns = [&] {
    picture->tipStringId = 77;
    SendMessageW(picture->hwnd, WM_NCHITTEST, 0, screen);
    return picture->tipStringId == 2;
  };
  EXPECT_TRUE(hoverRuns()) << "no window over the point";
  HWND mine = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE, at.x - 5, at.y - 5, 10, 10, page->hwnd,
                              nullptr, nullptr, nullptr);
  EXPECT_FALSE(hoverRuns()) << "a window made over the point";
  MoveWindow(mine, at.x + 20, at.y - 5, 10, 10, FALSE);
  EXPECT_TRUE(hoverRuns()) << "the window moved off the point";
  MoveWindow(mine, at.x - 5, at.y - 5, 10, 10, FALSE);
  ShowWindow(mine, SW_HIDE);
  EXPECT_FALSE(hoverRuns()) << "the window back over the point, hidden";
  DestroyWindow(mine);
  EXPECT_TRUE(hoverRuns()) << "the window destroyed";
  // Another thread's window over the point, while it lives.
  std::mutex m;
  std::condition_variable cv;
  int stage = 0;
  std::thread other([&] {
    HWND theirs = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD, at.x - 5, at.y - 5, 10, 10, page->hwnd, nullptr,
                                  nullptr, nullptr);
    std::unique_lock<std::mutex> lock(m);
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    DestroyWindow(theirs);
    stage = 3;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return stage == 1; });
    lock.unlock();
    EXPECT_FALSE(hoverRuns()) << "another thread's window over the point";
    lock.lock();
    stage = 2;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 3; });
  }
  other.join();
  EXPECT_TRUE(hoverRuns()) << "another thread's window destroyed";
}

// Each hover test also sees the page's control array as it stands, though
// no window changed since the last: a window over the point is foreign
// until a control names it; named by a later control it covers the picture
// while that control is shown, and named by an earlier one it does not.
TEST_F(ControlSubclassTest, EachHoverTestSeesThePagesControlsAsTheyStand) {
  PageDescriptor* page = nullptr;
  ControlEntry* picture = OpenPicture(&page);
  ASSERT_NE(picture, nullptr);
  const std::ptrdiff_t at = picture - page->controls;
  ASSERT_GT(at, 0);
  ASSERT_LT(at + 1, page->controlCount);
  ControlEntry* earlier = &page->controls[0];
  ControlEntry* later = &page->controls[page->controlCount - 1];
  ASSERT_NE(later->controlType, kCtlTab);
  const LPARAM screen = ScreenPoint(picture->hwnd, 141, 75);
  POINT point = AsPoint(screen);
  ScreenToClient(page->hwnd, &point);
  HWND cover = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE, point.x - 5, point.y - 5, 10, 10,
                               page->hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  const HWND earlierOwn = earlier->hwnd, laterOwn = later->hwnd;
  const std::uint16_t laterState = later->state;
  const struct {
    const char* name;
    HWND earlierWindow, laterWindow;
    bool laterHidden;
    bool hoverRuns;
  } steps[] = {
      {"a foreign window over the point", earlierOwn, laterOwn, false, false},
      {"the window named by a later control", earlierOwn, cover, false, false},
      {"that control hidden", earlierOwn, cover, true, true},
      {"that control shown again", earlierOwn, cover, false, false},
      {"the window named by an earlier control", cover, laterOwn, false, true},
      {"no control names it again", earlierOwn, laterOwn, false, false},
  };
  for (const auto& step : steps) {
    earlier->hwnd = step.earlierWindow;
    later->hwnd = step.laterWindow;
    later->state = step.laterHidden ? static_cast<std::uint16_t>((laterState & ~0x3) | 0x1) : laterState;
    picture->tipStringId = 77;
    SendMessageW(picture->hwnd, WM_NCHITTEST, 0, screen);
    EXPECT_EQ(picture->tipStringId == 2, step.hoverRuns) << step.name;
  }
  earlier->hwnd = earlierOwn;
  later->hwnd = laterOwn;
  later->state = laterState;
  DestroyWindow(cover);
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

// The colour-balance buttons held on the test clock. The first step comes
// at the press, the next at 400 ms, then one every 100 ms while the pointer
// is over the button. Each wait ends between two ticks, so which tick comes
// before a release is never a matter of message order.
class RepeatButtonTest : public ControlSubclassTest {
 protected:
  void SetUp() override {
    ControlSubclassTest::SetUp();
    plat::SetTestClock(0x01DA000000000000ull, 1000);
    page_ = Open(1038);
    ASSERT_NE(page_->hwnd, nullptr);
    up_ = Control(page_, 2503);
    slider_ = Control(page_, 2273);
    ASSERT_NE(up_, nullptr);
    ASSERT_NE(up_->hwnd, nullptr);
    ASSERT_NE(slider_, nullptr);
    ASSERT_EQ(MdlGetControlNodeRange(ctx(), slider_, &minimum_, &maximum_), 1);
    UiSetControlValue(ctx(), slider_, static_cast<std::uint64_t>(minimum_));
  }
  void TearDown() override {
    plat::UseRealClock();
    ControlSubclassTest::TearDown();
  }
  std::int64_t Steps() const {
    return static_cast<std::int64_t>(UiGetControlValue(ctx(), slider_)) - minimum_;
  }
  // Holds the button: the steps run at the loop's idle points, then the
  // button is released by the last call.
  void Hold(std::vector<ui::Step> steps) {
    ui::ResetDriving();
    ui::SetStrict(false);
    // What earlier sends left queued (the release messages of clicks) is
    // not this press's.
    MSG stale{};
    while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    ui::SetScript(std::move(steps));
    SendMessageW(up_->hwnd, kCtlRepeatMessage, WM_LBUTTONDOWN, 0);
    EXPECT_EQ(ui::StepsLeft(), 0u);
  }
  ui::Step Release() const {
    HWND button = up_->hwnd;
    return {ui::AnyWindow(), ui::Call([button] { PostMessageW(button, WM_LBUTTONUP, 0, 0); })};
  }
  ui::Step MoveTo(int x, int y) const {
    HWND button = up_->hwnd;
    return {ui::AnyWindow(), ui::Call([button, x, y] { PostMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, Point(x, y)); })};
  }
  PageDescriptor* page_ = nullptr;
  ControlEntry* up_ = nullptr;
  ControlEntry* slider_ = nullptr;
  std::int32_t minimum_ = 0, maximum_ = 0;
};

TEST_F(RepeatButtonTest, HeldForOneSecondStepsEightTimes) {
  Hold({{ui::AnyWindow(), ui::Wait(1050)}, Release()});
  EXPECT_EQ(Steps(), 8);
  // Released at once: the press alone.
  UiSetControlValue(ctx(), slider_, static_cast<std::uint64_t>(minimum_));
  Hold({Release()});
  EXPECT_EQ(Steps(), 1);
}

// Off the button the steps pause without ending the loop; back over it they
// go on.
TEST_F(RepeatButtonTest, PointerOffTheButtonPauses) {
  Hold({{ui::AnyWindow(), ui::Wait(450)}, MoveTo(-500, -500), {ui::AnyWindow(), ui::Wait(500)},
        MoveTo(2, 2), {ui::AnyWindow(), ui::Wait(200)}, Release()});
  // The press, 400 ms, then 650 and 750 ms after the pointer came back.
  EXPECT_EQ(Steps(), 4);
}

// At its maximum the slider stays there.
TEST_F(RepeatButtonTest, ASliderAtItsMaximumStays) {
  UiSetControlValue(ctx(), slider_, static_cast<std::uint64_t>(maximum_));
  Hold({{ui::AnyWindow(), ui::Wait(650)}, Release()});
  EXPECT_EQ(static_cast<std::int32_t>(UiGetControlValue(ctx(), slider_)), maximum_);
}

// The loop ends when the button's window dies and gives back a WM_QUIT it
// took, so neither a closed dialog nor a quitting thread hangs in it.
TEST_F(RepeatButtonTest, ADestroyedButtonOrAQuitEndsTheLoop) {
  HWND button = up_->hwnd;
  HWND frame = frame_;
  Hold({{ui::AnyWindow(), ui::Wait(550)}, {ui::AnyWindow(), ui::Call([frame, button] {
          PostMessageW(frame, WM_APP, reinterpret_cast<WPARAM>(button), 0);
        })}});
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(Steps(), 3);
  up_->hwnd = nullptr;

  PageDescriptor* again = Open(1038);
  up_ = Control(again, 2503);
  ASSERT_NE(up_->hwnd, nullptr);
  UiSetControlValue(ctx(), slider_, static_cast<std::uint64_t>(minimum_));
  Hold({{ui::AnyWindow(), ui::Call([] { PostQuitMessage(7); })}});
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(Steps(), 1);
}

}  // namespace
}  // namespace kvdltest
