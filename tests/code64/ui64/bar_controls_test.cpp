// Spin bars, plus-minus sliders and trackbars on the sample model's pages:
// the step of each scroll code, display units, reversal by a feature module,
// the refusal of presses at a limit, the painting of the ends and thumb, and
// which of them run the value-change flow.
#include "code64/ui64/sheet/bar_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

// The events the modules were sent; event 58 answered while reversed.
std::vector<std::uint32_t> g_events;
bool g_reversed = false;
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  g_events.push_back(code);
  if (code == UcfEvScrollReversed && g_reversed) {
    static_cast<UcfControlAnswerEvent*>(payload)->answer = 1;
    return 1;
  }
  return UiGetModuleTable()[0].onEvent != nullptr ? UiGetModuleTable()[0].onEvent(ctx, code, payload, buffer) : 0;
}

class BarControlsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onEvent = &SpyEvent;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    g_events.clear();
    g_reversed = false;
    ctx_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx_->ctx, nullptr);
    DlgInitPage(*ctx_, nullptr);
    frame_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 100, 100, 600, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    for (ControlEntry* c : made_) c->hwnd = nullptr;
    DestroyWindow(frame_);
    ctx_.reset();
    plat::ui::ResetDriving();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() { return ctx_->ctx; }
  PageDescriptor* page(std::uint16_t id) { return ctx_->page(id); }
  ControlEntry* Bar(std::uint16_t pageId, std::uint16_t controlId, const char16_t* cls, DWORD style) {
    PageDescriptor* p = page(pageId);
    if (p == nullptr) return nullptr;
    ControlEntry* c = CtxFindControlById(ctx(), p, static_cast<std::int16_t>(controlId));
    if (c == nullptr || c->item == nullptr) return nullptr;
    c->hwnd = CreateWindowExW(0, cls, u"", WS_CHILD | style, 10, 10, 120, 16, frame_, nullptr, nullptr, nullptr);
    c->state = 0;
    made_.push_back(c);
    return c;
  }
  std::int32_t Value(const ControlEntry* c) { return static_cast<std::int32_t>(CtxReadItemValueId(ctx(), c->item)); }
  static int Pos(const ControlEntry* c) { return static_cast<int>(SendMessageW(c->hwnd, SBM_GETPOS, 0, 0)); }
  static int Count(std::uint32_t event) { return static_cast<int>(std::count(g_events.begin(), g_events.end(), event)); }
  int Scroll(std::uint16_t pageId, ControlEntry* c, UINT message, int code) {
    return CtlDispatchMessage(ctx(), page(pageId), c, message, static_cast<WPARAM>(code),
                              reinterpret_cast<LPARAM>(c->hwnd));
  }

  std::unique_ptr<UiContext> ctx_;
  HWND frame_ = nullptr;
  std::vector<ControlEntry*> made_;
};

// The copies spin: the upper arrow raises the value, the lower one lowers
// it, the page keys do nothing without a track bitmap, and no alert or
// value-change event runs.
TEST_F(BarControlsTest, SpinBarSteps) {
  ControlEntry* spin = Bar(1002, 3432, u"SCROLLBAR", SBS_VERT);
  ASSERT_NE(spin, nullptr);
  CtxWriteItemValueId(ctx(), spin->item, 3);
  CtlInitControl(ctx(), page(1002), spin);
  EXPECT_EQ(Pos(spin), 3);
  g_events.clear();
  const struct {
    int code;
    std::int32_t want;
  } steps[] = {{SB_LINEUP, 4}, {SB_LINEDOWN, 3}, {SB_PAGEUP, 3}, {SB_PAGEDOWN, 3}};
  for (const auto& s : steps) {
    EXPECT_EQ(Scroll(1002, spin, WM_VSCROLL, s.code), 1);
    EXPECT_EQ(Value(spin), s.want) << s.code;
    EXPECT_EQ(Count(UcfEvControlCommitted), 0) << "a spin stores without the value-change flow";
    CtlRefreshControl(ctx(), page(1002), spin);
  }
  // The end of a press that comes before any refresh keeps the step.
  EXPECT_EQ(Scroll(1002, spin, WM_VSCROLL, SB_LINEUP), 1);
  EXPECT_EQ(Scroll(1002, spin, WM_VSCROLL, SB_ENDSCROLL), 1);
  EXPECT_EQ(Value(spin), 4);
  // Another bar's scroll is not this one's.
  EXPECT_EQ(CtlSpinBarMessage(ctx(), page(1002), spin, WM_VSCROLL, SB_LINEUP, 0), 0);
}

// A display-unit spin shows tenths of a millimetre or hundredths of an inch
// and stores even dots: the custom-size dialog's third group follows the
// display unit, its millimetre and inch groups keep their own.
TEST_F(BarControlsTest, DisplayUnitSpin) {
  ControlEntry* spin = Bar(1017, 2401, u"SCROLLBAR", SBS_VERT);
  ControlEntry* mm = Bar(1017, 2221, u"SCROLLBAR", SBS_VERT);
  ControlEntry* inch = Bar(1017, 2393, u"SCROLLBAR", SBS_VERT);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(mm, nullptr);
  ASSERT_NE(inch, nullptr);
  for (int unit : {0, 1}) {
    CtxSetItemValueId(ctx(), item::kdmDspUnit, static_cast<std::uint64_t>(unit));
    const std::uint64_t chosen = CtxGetItemValue(ctx(), item::kdmDspUnit);
    CtxWriteItemValueId(ctx(), mm->item, 9920);
    CtlInitControl(ctx(), page(1017), mm);
    CtlInitControl(ctx(), page(1017), inch);
    EXPECT_EQ(Pos(mm), 2100) << unit;
    EXPECT_EQ(Pos(inch), 827) << unit;
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmDspUnit), chosen) << "the unit stays the user's";
  }
  for (int unit : {0, 1}) {
    CtxSetItemValueId(ctx(), item::kdmDspUnit, static_cast<std::uint64_t>(unit));
    CtxWriteItemValueId(ctx(), spin->item, 9920);
    CtlInitControl(ctx(), page(1017), spin);
    const int shown = Pos(spin);
    EXPECT_EQ(shown, CtxItemToDisplayUnits(ctx(), 0, 9920)) << unit;
    EXPECT_EQ(shown, unit == 0 ? 2100 : 827);
    g_events.clear();
    EXPECT_EQ(Scroll(1017, spin, WM_VSCROLL, SB_LINEUP), 1);
    EXPECT_EQ(Value(spin), CtxDisplayUnitsToItem(ctx(), 0, shown + 1)) << unit;
    EXPECT_EQ(Value(spin) % 2, 0);
    EXPECT_EQ(Count(UcfEvScrolled), 1);
    CtlRefreshControl(ctx(), page(1017), spin);
    EXPECT_EQ(Pos(spin), shown + 1);
  }
}

// A plus-minus slider at its minimum refuses its minus end (click and
// hover) but pages on the track; reversed, the refused end is the right one.
TEST_F(BarControlsTest, PlusMinusLimits) {
  ControlEntry* slider = Bar(1038, 2264, u"SCROLLBAR", SBS_HORZ);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(SliderStepsOf(slider), nullptr);
  CtlInitControl(ctx(), page(1038), slider);
  int lo = 0, hi = 0;
  SendMessageW(slider->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  ASSERT_LT(lo, hi);
  CtxWriteItemValueId(ctx(), slider->item, static_cast<std::uint32_t>(lo));
  CtlRefreshControl(ctx(), page(1038), slider);
  RECT r{};
  GetWindowRect(slider->hwnd, &r);
  const int w = CtlArrowWidth();
  const int y = (r.top + r.bottom) / 2;
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, r.left + 1, y), 1);
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, r.right - 2, y), 0);
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, (r.left + r.right) / 2, y), 0);
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, r.left + 1, r.bottom + 5), 0) << "outside the bar";
  // A press on the track shows no popup; one on an end shows the pressed end.
  HWND popup = reinterpret_cast<HWND>(1);
  CtlSliderPress(ctx(), slider, static_cast<LPARAM>((r.right - r.left) / 2 + (5 << 16)), &popup);
  EXPECT_EQ(popup, nullptr);
  CtlSliderPress(ctx(), slider, static_cast<LPARAM>(r.right - r.left - 2 + (5 << 16)), &popup);
  ASSERT_NE(popup, nullptr);
  RECT pr{};
  GetWindowRect(popup, &pr);
  EXPECT_EQ(pr.left, r.right - w);
  EXPECT_EQ(pr.bottom - pr.top, r.bottom - r.top);
  DestroyWindow(popup);
  // The track pages by the slider's page step.
  g_events.clear();
  EXPECT_EQ(Scroll(1038, slider, WM_HSCROLL, SB_PAGERIGHT), 1);
  EXPECT_EQ(Value(slider), lo + SliderStepsOf(slider)->pageStep);
  EXPECT_EQ(Count(UcfEvControlCommitted), 1) << "a slider runs the value-change flow";

  g_reversed = true;
  CtxWriteItemValueId(ctx(), slider->item, static_cast<std::uint32_t>(lo));
  CtlRefreshControl(ctx(), page(1038), slider);
  EXPECT_EQ(Pos(slider), hi - lo) << "v is shown at maximum - v";
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, r.left + 1, y), 0);
  EXPECT_EQ(CtlSliderRefusesPoint(ctx(), slider, r.right - 2, y), 1);
  // The right end of a reversed bar lowers the value.
  EXPECT_EQ(Scroll(1038, slider, WM_HSCROLL, SB_LINELEFT), 1);
  EXPECT_EQ(Value(slider), lo + 1);
}

// SB_LEFT and SB_RIGHT step by one, not to the ends.
TEST_F(BarControlsTest, LeftAndRightStepByOne) {
  ControlEntry* slider = Bar(1022, 2323, u"SCROLLBAR", SBS_HORZ);
  ASSERT_NE(slider, nullptr);
  CtlInitControl(ctx(), page(1022), slider);
  int lo = 0, hi = 0;
  SendMessageW(slider->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  ASSERT_GT(hi - lo, 4);
  const std::int32_t middle = (lo + hi) / 2;
  CtxWriteItemValueId(ctx(), slider->item, static_cast<std::uint32_t>(middle));
  CtlRefreshControl(ctx(), page(1022), slider);
  EXPECT_EQ(Scroll(1022, slider, WM_HSCROLL, SB_LEFT), 1);
  EXPECT_EQ(Value(slider), middle - 1);
  CtlRefreshControl(ctx(), page(1022), slider);
  EXPECT_EQ(Scroll(1022, slider, WM_HSCROLL, SB_RIGHT), 1);
  EXPECT_EQ(Value(slider), middle);
  // Without a track bitmap the steps are 1 and 10.
  CtlRefreshControl(ctx(), page(1022), slider);
  EXPECT_EQ(Scroll(1022, slider, WM_HSCROLL, SB_PAGELEFT), 1);
  EXPECT_EQ(Value(slider), std::max(lo, middle - 10));
}

// The ends' glyphs: minus at the left and plus at the right, swapped when
// reversed; the thumb runs from the right; a zero-width range paints nothing.
TEST_F(BarControlsTest, PaintsEndsAndThumb) {
  ControlEntry* slider = Bar(1022, 2323, u"SCROLLBAR", SBS_HORZ);
  ASSERT_NE(slider, nullptr);
  CtlInitControl(ctx(), page(1022), slider);
  RECT client{};
  GetClientRect(slider->hwnd, &client);
  const int w = CtlArrowWidth();
  ASSERT_GT(client.bottom, 9);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC canvas = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(canvas, bitmap);
  UiRecordOf(ctx())->paintDC = canvas;
  const COLORREF white = RGB(255, 255, 255);
  auto clear = [&] {
    HBRUSH brush = CreateSolidBrush(white);
    FillRect(canvas, &client, brush);
    DeleteObject(brush);
  };
  const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
  // The upright bar of a plus sits at the button's centre, above the middle.
  auto plusAt = [&](int left) { return GetPixel(canvas, left + w / 2, client.top + 5) == ink; };
  int lo = 0, hi = 0;
  SendMessageW(slider->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  SendMessageW(slider->hwnd, SBM_SETPOS, static_cast<WPARAM>(lo), TRUE);
  clear();
  CtlSliderPaint(ctx(), page(1022), slider);
  EXPECT_FALSE(plusAt(0));
  EXPECT_TRUE(plusAt(client.right - w));
  EXPECT_NE(GetPixel(canvas, w + 1, client.bottom / 2), white) << "the thumb at the left";
  clear();
  CtlSliderPaintReversed(ctx(), page(1022), slider);
  EXPECT_TRUE(plusAt(0));
  EXPECT_FALSE(plusAt(client.right - w));
  // The reversed refresh puts the minimum's thumb at the right.
  g_reversed = true;
  CtxWriteItemValueId(ctx(), slider->item, static_cast<std::uint32_t>(lo));
  clear();
  CtlRefreshControl(ctx(), page(1022), slider);
  EXPECT_EQ(GetPixel(canvas, w + 1, client.bottom / 2), white);
  EXPECT_NE(GetPixel(canvas, client.right - w - 2, client.bottom / 2), white);
  // No range, no painting.
  SendMessageW(slider->hwnd, SBM_SETRANGE, 5, 5);
  clear();
  CtlSliderPaint(ctx(), page(1022), slider);
  for (int x = 0; x < client.right; x += 3) EXPECT_EQ(GetPixel(canvas, x, client.bottom / 2), white) << x;
  UiRecordOf(ctx())->paintDC = nullptr;
  SelectObject(canvas, old);
  DeleteObject(bitmap);
  DeleteDC(canvas);
}

// A trackbar stores its position without the value-change flow.
TEST_F(BarControlsTest, TrackBarStoresWithoutAlerts) {
  ControlEntry* slider = Bar(1038, 2264, TRACKBAR_CLASSW, 0);
  ASSERT_NE(slider, nullptr);
  ControlEntry track = *slider;
  track.controlType = 85;
  EXPECT_EQ(CtlTrackBarInit(ctx(), page(1038), &track), 1);
  CtlNumberRecord record{};
  ASSERT_TRUE(CtlReadNumberRecord(&track, &record));
  EXPECT_EQ(SendMessageW(track.hwnd, TBM_GETRANGEMAX, 0, 0), record.maximum);
  SendMessageW(track.hwnd, TBM_SETPOS, TRUE, record.maximum);
  g_events.clear();
  EXPECT_EQ(CtlTrackBarMessage(ctx(), page(1038), &track, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(track.hwnd)), 1);
  EXPECT_EQ(Value(&track), record.maximum);
  EXPECT_EQ(Count(UcfEvControlCommitted), 0);
}

INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Through the controls' window procedure on the colour-balance page made
// from its template: the hover over the minus end of a slider at its
// minimum answers HTERROR and a press there changes nothing; the plus end
// and the track answer as the bar does.
TEST_F(BarControlsTest, WindowProcedureRefusesTheLimitEnd) {
  PageDescriptor* p = page(1038);
  ASSERT_NE(p, nullptr);
  p->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(1038), frame_, PlainDialog, 0);
  ASSERT_NE(p->hwnd, nullptr);
  SetWindowLongPtrW(p->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
  for (std::int16_t i = 0; i < p->controlCount; ++i) {
    ControlEntry* control = &p->controls[i];
    control->hwnd = GetDlgItem(p->hwnd, control->controlId);
    if (control->hwnd != nullptr) {
      made_.push_back(control);
      CtlInitControl(ctx(), p, control);
    }
  }
  ControlEntry* slider = CtxFindControlById(ctx(), p, 2264);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(slider->hwnd, nullptr);
  slider->state = 0;
  int lo = 0, hi = 0;
  SendMessageW(slider->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  CtxWriteItemValueId(ctx(), slider->item, static_cast<std::uint32_t>(lo));
  CtlRefreshControl(ctx(), p, slider);
  RECT r{};
  GetWindowRect(slider->hwnd, &r);
  const int y = (r.top + r.bottom) / 2;
  auto at = [](int x, int yy) { return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(yy)) << 16) | static_cast<WORD>(x)); };
  EXPECT_EQ(SendMessageW(slider->hwnd, WM_NCHITTEST, 0, at(r.left + 1, y)), HTERROR);
  EXPECT_NE(SendMessageW(slider->hwnd, WM_NCHITTEST, 0, at(r.right - 2, y)), HTERROR);
  EXPECT_NE(SendMessageW(slider->hwnd, WM_NCHITTEST, 0, at((r.left + r.right) / 2, y)), HTERROR);
  EXPECT_EQ(SendMessageW(slider->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(1, (r.bottom - r.top) / 2)), 0);
  EXPECT_EQ(Value(slider), lo);
  DestroyWindow(p->hwnd);
  p->hwnd = nullptr;
}

}  // namespace
}  // namespace kvdltest
