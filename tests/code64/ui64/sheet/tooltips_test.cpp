// The sheets' tooltip on a page of the sample printer: the value-bitmap and
// caption-override tables, the tip window's size and place on the screen,
// combo entries, the pending tip under a moving pointer, the tip timer on the
// test clock and the tip of a page that goes first.
#include "code64/ui64/sheet/tooltips.h"

#include <gtest/gtest.h>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/value_bitmaps.h"
#include "platform/sync/clock.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kTipOneLine = 7030;
constexpr std::uint16_t kTipThreeLines = 7031;
constexpr std::uint16_t kTrayCombo = 2007;
constexpr std::uint16_t kCopiesEdit = 3431;

TEST(ValueBitmapTableTest, BitmapsAndTipsByControlValueAndState) {
  ControlEntry colour{};
  colour.controlId = 2937;
  EXPECT_EQ(CtlGetValueBitmap(&colour, 13139), 7445);
  colour.state = 0x4;  // disabled
  EXPECT_EQ(CtlGetValueBitmap(&colour, 13139), 7449);
  colour.state = 0x8;
  EXPECT_EQ(CtlGetValueBitmap(&colour, 13137), 7451);
  EXPECT_EQ(CtlGetValueBitmap(&colour, 13141), 0);
  EXPECT_EQ(CtlGetValueBitmap(&colour, -1), 0);
  EXPECT_EQ(CtlGetValueTip(&colour, 13139), 0);
  ControlEntry other{};
  other.controlId = 2938;
  EXPECT_EQ(CtlGetValueBitmap(&other, 13139), 0);
  EXPECT_EQ(CtlGetValueBitmap(nullptr, 13139), 0);
}

class TooltipTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    plat::SetTestClock(0x01DA000000000000ull, 1000);
    page_ = Open(1002);
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->hwnd, nullptr);
    edit_ = Control(page_, kCopiesEdit);
    combo_ = Control(page_, kTrayCombo);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(edit_->hwnd, nullptr);
    ASSERT_NE(combo_, nullptr);
    ASSERT_NE(combo_->hwnd, nullptr);
    // The tip texts come from the test driver's strings.
    language_ = ctx()->resDll;
    ctx()->resDll = LoadLibraryW(u"kvdlsheet.dll");
    ASSERT_NE(ctx()->resDll, nullptr);
  }
  void TearDown() override {
    if (ctx() != nullptr && ctx()->resDll != language_) {
      FreeLibrary(ctx()->resDll);
      ctx()->resDll = language_;
    }
    plat::UseRealClock();
    PageWindowTest::TearDown();
  }
  // The tip of the edit at a point of the page's client area.
  HWND TipAt(std::uint16_t text, int x, int y) {
    edit_->tipStringId = text;
    DlgUpdateTooltip(ctx(), edit_, page_->hwnd, x, y);
    return record()->tipWindow;
  }
  void Hide() {
    DlgUpdateTooltip(ctx(), nullptr, page_->hwnd, 0, 0);
  }
  static SIZE SizeOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // A screen point as a point of the page's client area.
  POINT ClientOf(int x, int y) const {
    POINT p{x, y};
    ScreenToClient(page_->hwnd, &p);
    return p;
  }
  void FillCombo(std::initializer_list<std::pair<const char16_t*, LPARAM>> entries) {
    SendMessageW(combo_->hwnd, CB_RESETCONTENT, 0, 0);
    for (const auto& [text, data] : entries) {
      const LRESULT at = SendMessageW(combo_->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      SendMessageW(combo_->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
    }
  }

  PageDescriptor* page_ = nullptr;
  ControlEntry* edit_ = nullptr;
  ControlEntry* combo_ = nullptr;
  HMODULE language_ = nullptr;
};

// Three lines make a window three line heights high plus the border of 6;
// the width is the widest line's plus 8. The tip waits hidden for its timer.
TEST_F(TooltipTest, TheWindowFitsItsLines) {
  HWND one = TipAt(kTipOneLine, 10, 10);
  ASSERT_NE(one, nullptr);
  EXPECT_FALSE(IsWindowVisible(one));
  EXPECT_NE(record()->tipTimer, 0u);
  EXPECT_EQ(TextOf(one), u"Paper");
  const SIZE single = SizeOf(one);
  ASSERT_GT(single.cy, 6);
  HWND three = TipAt(kTipThreeLines, 20, 10);
  ASSERT_NE(three, nullptr);
  EXPECT_FALSE(IsWindow(one));
  const SIZE triple = SizeOf(three);
  EXPECT_EQ(triple.cy - 6, 3 * (single.cy - 6));
  EXPECT_GT(triple.cx, single.cx);
  EXPECT_EQ(TextOf(three), u"Paper source\nTray 1\nTray 2");
}

// Near the lower right corner the text keeps 16 pixels to the screen's right
// edge and 12 to its bottom; elsewhere the tip stands at the point.
TEST_F(TooltipTest, TheTipStaysOnTheScreen) {
  const POINT free = ClientOf(100, 200);
  HWND tip = TipAt(kTipThreeLines, free.x, free.y);
  ASSERT_NE(tip, nullptr);
  RECT r{};
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 200);
  const POINT corner = ClientOf(1020, 760);
  tip = TipAt(kTipThreeLines, corner.x, corner.y);
  ASSERT_NE(tip, nullptr);
  GetWindowRect(tip, &r);
  const int textWidth = r.right - r.left - 8, textHeight = r.bottom - r.top - 6;
  EXPECT_EQ(r.left + textWidth + 16, 1024);
  EXPECT_EQ(r.top + textHeight + 12, 768);
}

// A combo entry shows its value's tip, or its own text when its data is -1
// or its value has none. The same entry under a moving pointer keeps its one
// pending tip; another entry replaces it.
TEST_F(TooltipTest, ComboEntriesUnderAMovingPointer) {
  FillCombo({{u"Tray one", -1}, {u"Tray two", 13139}});
  DlgShowTooltip(ctx(), combo_, page_->hwnd, 5, 5, 0);
  HWND first = record()->tipWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TextOf(first), u"Tray one");
  DlgShowTooltip(ctx(), combo_, page_->hwnd, 40, 9, 0);
  EXPECT_EQ(record()->tipWindow, first);
  EXPECT_TRUE(IsWindow(first));
  DlgShowTooltip(ctx(), combo_, page_->hwnd, 40, 9, 1);
  HWND second = record()->tipWindow;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(TextOf(second), u"Tray two");
  // Without an entry and without a tip string a combo has no tip.
  DlgUpdateTooltip(ctx(), combo_, page_->hwnd, 50, 9);
  EXPECT_EQ(record()->tipWindow, nullptr);
}

// A mouse move elsewhere leaves a pending tip alone; a hide after the timer
// has fired destroys it.
TEST_F(TooltipTest, APendingTipOutlivesAHide) {
  HWND tip = TipAt(kTipOneLine, 10, 10);
  ASSERT_NE(tip, nullptr);
  Hide();
  EXPECT_EQ(record()->tipWindow, tip);
  DlgOnTooltipTimer(ctx(), page_->hwnd);
  EXPECT_EQ(record()->tipTimer, 0u);
  Hide();
  EXPECT_EQ(record()->tipWindow, nullptr);
  EXPECT_EQ(record()->tipControlId, 0);
  EXPECT_FALSE(IsWindow(tip));
}

// The tip shows when its timer fires one second later with the pointer on
// the control, and stays hidden when the pointer has left it.
TEST_F(TooltipTest, TheTimerShowsTheTipOnlyOverItsControl) {
  RECT r{};
  GetWindowRect(edit_->hwnd, &r);
  SetFocus(edit_->hwnd);
  SetCursorPos(r.left + 2, r.top + 2);
  HWND tip = TipAt(kTipOneLine, 10, 10);
  ASSERT_NE(tip, nullptr);
  plat::AdvanceTestClock(999);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  plat::AdvanceTestClock(1);
  Pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(record()->tipTimer, 0u);

  Hide();
  SetCursorPos(r.left + 2, r.top + 2);
  tip = TipAt(kTipOneLine, 30, 10);
  ASSERT_NE(tip, nullptr);
  SetCursorPos(r.right + 50, r.bottom + 50);
  plat::AdvanceTestClock(1000);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(record()->tipTimer, 0u);
  EXPECT_EQ(record()->tipWindow, tip);
}

// A page that goes takes its tip and timer with it, and a remembered handle
// that no longer names this page's tip is never destroyed.
TEST_F(TooltipTest, ATipGoesWithItsPage) {
  HWND tip = TipAt(kTipOneLine, 10, 10);
  ASSERT_NE(tip, nullptr);
  DestroyWindow(page_->hwnd);
  page_->hwnd = nullptr;
  EXPECT_EQ(record()->tipWindow, nullptr);
  EXPECT_EQ(record()->tipTimer, 0u);
  EXPECT_EQ(record()->tipPageWindow, nullptr);
  EXPECT_FALSE(IsWindow(tip));

  HMODULE strings = ctx()->resDll;
  ctx()->resDll = language_;
  page_ = Open(1002);
  ctx()->resDll = strings;
  ASSERT_NE(page_->hwnd, nullptr);
  edit_ = Control(page_, kCopiesEdit);
  HWND stranger = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  record()->tipWindow = stranger;
  record()->tipPageWindow = page_->hwnd;
  record()->tipTimer = 0;
  ASSERT_NE(TipAt(kTipOneLine, 10, 10), nullptr);
  EXPECT_TRUE(IsWindow(stranger));
  DestroyWindow(stranger);
}

// A preset icon shows its preset's comment, each backslash-n a line break,
// anchored at the icon's centre; a comment longer than the text buffer is
// cut to it; a point past the last icon or below the first row shows none.
TEST_F(TooltipTest, APresetIconShowsItsComment) {
  HMODULE strings = ctx()->resDll;
  ctx()->resDll = language_;
  PageDescriptor* presets = Open(1001);
  ctx()->resDll = strings;
  ASSERT_NE(presets->hwnd, nullptr);
  ControlEntry* icons = Control(presets, 2001);
  ASSERT_NE(icons, nullptr);
  ASSERT_NE(icons->hwnd, nullptr);
  // The entries name their presets by text: a list that keeps strings in the
  // icon list's place.
  RECT place{};
  GetWindowRect(icons->hwnd, &place);
  MapWindowPoints(nullptr, presets->hwnd, reinterpret_cast<POINT*>(&place), 2);
  icons->hwnd = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, place.left, place.top,
                                3 * 108, 120, presets->hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(icons->hwnd, nullptr);
  SendMessageW(icons->hwnd, LB_RESETCONTENT, 0, 0);
  SendMessageW(icons->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList0"));
  SendMessageW(icons->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList1"));
  WCHAR key[64] = {};
  PrsFormatPresetKey(key, 1, 2);
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx()), key, u"Two sides\\nstapled", CtxGetSettingsIniPath(ctx())));
  RECT r{};
  GetWindowRect(icons->hwnd, &r);
  MapWindowPoints(nullptr, presets->hwnd, reinterpret_cast<POINT*>(&r), 2);
  // The second icon (108 x 107 each).
  DlgUpdateTooltip(ctx(), icons, presets->hwnd, r.left + 108 + 5, r.top + 5);
  HWND tip = record()->tipWindow;
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(TextOf(tip), u"Two sides\r\nstapled");
  RECT t{};
  GetWindowRect(tip, &t);
  POINT centre{r.left + 108 + 54, r.top + 53};
  ClientToScreen(presets->hwnd, &centre);
  EXPECT_EQ(t.left, centre.x);
  EXPECT_EQ(t.top, centre.y);
  const SIZE two{t.right - t.left, t.bottom - t.top};
  // One line less for a comment without the sequence.
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx()), key, u"Two sides", CtxGetSettingsIniPath(ctx())));
  Hide();
  DlgOnTooltipTimer(ctx(), presets->hwnd);
  Hide();
  DlgUpdateTooltip(ctx(), icons, presets->hwnd, r.left + 108 + 9, r.top + 5);
  ASSERT_NE(record()->tipWindow, nullptr);
  GetWindowRect(record()->tipWindow, &t);
  EXPECT_EQ((two.cy - 6) / 2, t.bottom - t.top - 6);

  const std::u16string longComment(3000, u'x');
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx()), key, longComment.c_str(), CtxGetSettingsIniPath(ctx())));
  DlgOnTooltipTimer(ctx(), presets->hwnd);
  Hide();
  DlgUpdateTooltip(ctx(), icons, presets->hwnd, r.left + 108 + 13, r.top + 5);
  ASSERT_NE(record()->tipWindow, nullptr);
  EXPECT_EQ(TextOf(record()->tipWindow), longComment.substr(0, 1024));

  // Past the last icon, and below the first row: no tip.
  DlgOnTooltipTimer(ctx(), presets->hwnd);
  Hide();
  DlgUpdateTooltip(ctx(), icons, presets->hwnd, r.left + 2 * 108 + 5, r.top + 5);
  EXPECT_EQ(record()->tipWindow, nullptr);
  DlgUpdateTooltip(ctx(), icons, presets->hwnd, r.left + 5, r.top + 108);
  EXPECT_EQ(record()->tipWindow, nullptr);
}

}  // namespace
}  // namespace kvdltest
