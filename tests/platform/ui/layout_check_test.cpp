// The layout check of a window: texts measured against the room their
// control draws them in, controls outside the window or over one another,
// tabs without titles, drop-down lists without a value or with entries their
// field cuts; each finding names
// the control and the overflow in pixels.
#include <algorithm>
#include <string>

#include "platform/ui/layout_check.h"
#include "ui_fixture.h"

namespace {

using kvdltest::UiTest;
namespace ui = plat::ui;
using ui::LayoutFault;

class LayoutCheck : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    parent = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -11;  // 8 points at 96 dots per inch
    std::u16string face = u"MS Shell Dlg";
    face.copy(lf.lfFaceName, face.size());
    font = CreateFontIndirectW(&lf);
  }
  void TearDown() override {
    DestroyWindow(parent);
    DeleteObject(font);
    UiTest::TearDown();
  }
  HWND Make(const char16_t* cls, DWORD style, const char16_t* text, int id, RECT r) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr,
                             nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    return h;
  }
  // The width of a text in the dialog font.
  int Width(const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }
  HWND parent = nullptr;
  HFONT font = nullptr;
};

// Each kind of text is measured against its own room: a push button's
// inside its insets, a check box's right of its box, a group box's title
// between its margins, a label's as it stands (or in lines, for a label that
// wraps); what fits is not reported.
TEST_F(LayoutCheck, TooLongTextsAreReportedWithTheirOverflow) {
  const std::u16string text = u"Change Settings...";
  const int w = Width(text);
  ASSERT_GT(w, 40);
  Make(WC_BUTTONW, BS_PUSHBUTTON, text.c_str(), 1, {0, 0, w, 20});                            // 8 px short
  Make(WC_BUTTONW, BS_PUSHBUTTON, text.c_str(), 2, {0, 30, w + 2 * ui::kButtonTextInset, 50});  // fits
  Make(WC_BUTTONW, BS_AUTOCHECKBOX, text.c_str(), 3, {0, 60, w + 10, 75});                      // 7 px short
  Make(WC_BUTTONW, BS_GROUPBOX, text.c_str(), 4, {150, 0, 150 + w, 60});                        // 18 px short
  Make(WC_STATICW, SS_LEFTNOWORDWRAP, text.c_str(), 5, {0, 80, w - 3, 95});                     // 3 px short
  const int word = std::max(Width(u"Change"), Width(u"Settings")) + 2;  // one word a line
  Make(WC_STATICW, SS_LEFT, u"Change Settings", 6, {0, 100, word, 113});  // two lines in one line's height
  Make(WC_STATICW, SS_LEFT, u"Change Settings", 7, {0, 120, word, 150});  // fits in two lines
  const std::vector<ui::LayoutFinding> found = ui::CheckLayout(parent);
  std::string all;
  for (const ui::LayoutFinding& f : found) all += ui::DescribeFinding(f) + "\n";
  ASSERT_EQ(found.size(), 5u) << all;
  const struct {
    int id;
    LayoutFault fault;
    int overflow;
  } expected[] = {{1, LayoutFault::TextTooWide, 2 * ui::kButtonTextInset},
                  {3, LayoutFault::TextTooWide, ui::kCheckTextLeft - 10},
                  {4, LayoutFault::TextTooWide, ui::kGroupTitleLeft + ui::kGroupTitleRight},
                  {5, LayoutFault::TextTooWide, 3},
                  {6, LayoutFault::TextTooTall, 13}};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].controlId, expected[i].id) << i;
    EXPECT_EQ(found[i].fault, expected[i].fault) << i;
    EXPECT_EQ(found[i].overflow, expected[i].overflow) << i;
  }
  EXPECT_EQ(ui::DescribeFinding(found[0]),
            "control 1: text \"Change Settings...\" is 8 px wider than its room");
  EXPECT_EQ(ui::DescribeFinding(found[4]), "control 6: text \"Change Settings\" needs 13 px more height");
}

// A tab without a title and a drop-down list without a current entry are
// reported; titled tabs and a list with its value are not.
TEST_F(LayoutCheck, UntitledTabsAndEmptyDropDownListsAreReported) {
  HWND tabs = Make(WC_TABCONTROLW, 0, u"", 20, {0, 0, 200, 100});
  WPARAM at = 0;
  for (const char16_t* title : {u"Basic", u"", u"Layout"}) {
    std::u16string t = title;
    TCITEMW item{TCIF_TEXT, 0, 0, t.data(), 0, -1, 0};
    SendMessageW(tabs, TCM_INSERTITEMW, at++, reinterpret_cast<LPARAM>(&item));
  }
  HWND empty = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, u"", 21, {210, 0, 290, 100});
  HWND chosen = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, u"", 22, {210, 120, 290, 200});
  for (HWND combo : {empty, chosen}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  SendMessageW(chosen, CB_SETCURSEL, 0, 0);
  const std::vector<ui::LayoutFinding> found = ui::CheckLayout(parent);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].fault, LayoutFault::UntitledTab);
  EXPECT_EQ(ui::DescribeFinding(found[0]), "control 20: tab 2 has no title");
  EXPECT_EQ(found[1].fault, LayoutFault::NoValue);
  EXPECT_EQ(ui::DescribeFinding(found[1]), "control 21: the drop-down list shows no value");
}

// Each entry of a drop-down list is measured as the selection field shows
// it once chosen: in the place between the field's 3-pixel sunken edge and
// the drop button (SM_CXVSCROLL wide, 2 pixels inside the right edge, one
// pixel apart), the combo's own text inset 2 pixels on each side; an owner
// draws from the place's left edge. Entries that fit are not reported, nor
// an owner-drawn list without strings.
TEST_F(LayoutCheck, DropDownEntriesWiderThanTheFieldAreReported) {
  const std::u16string text = u"Booklet F, Right Binding";
  const int w = Width(text);
  const int button = GetSystemMetrics(SM_CXVSCROLL) + 2 + 1;
  const int plain = 3 + button + 2 * 2;  // edge, button, text insets
  const int owner = 3 + button;
  const DWORD ownerStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  const struct {
    int id;
    DWORD style;
    int width;
  } combos[] = {{40, CBS_DROPDOWNLIST, w + plain},          // fits
                {41, CBS_DROPDOWNLIST, w + plain - 1},      // 1 px short
                {42, ownerStyle, w + owner},                // fits
                {43, ownerStyle, w + owner - 3},            // 3 px short
                {44, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 40}};  // no texts to measure
  int y = 0;
  for (const auto& c : combos) {
    HWND combo = Make(WC_COMBOBOXW, c.style, u"", c.id, {0, y, c.width, y + 100});
    y += 30;
    // The long entry second, the current one first.
    for (const char16_t* entry : {u"A4", text.c_str()})
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  const std::vector<ui::LayoutFinding> found = ui::CheckLayout(parent);
  std::string all;
  for (const ui::LayoutFinding& f : found) all += ui::DescribeFinding(f) + "\n";
  ASSERT_EQ(found.size(), 2u) << all;
  EXPECT_EQ(found[0].fault, LayoutFault::EntryTooWide);
  EXPECT_EQ(ui::DescribeFinding(found[0]),
            "control 41: entry 2 \"Booklet F, Right Binding\" is 1 px wider than the field shows");
  EXPECT_EQ(found[1].controlId, 43);
  EXPECT_EQ(found[1].overflow, 3);
}

// Controls reaching out of the window or lying over one another are
// reported with the pixels they reach out or overlap by; a group box frames
// what lies over it, and hidden or put-away (one-pixel) controls are not
// seen.
TEST_F(LayoutCheck, ControlsOutsideOrOverOneAnotherAreReported) {
  Make(WC_BUTTONW, BS_GROUPBOX, u"", 30, {0, 0, 150, 100});
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 31, {10, 20, 60, 40});
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 32, {50, 30, 100, 50});   // over 31: 10 x 10
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 33, {270, 180, 305, 195});  // 5 px out
  HWND hidden = Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 34, {10, 20, 60, 40});
  ShowWindow(hidden, SW_HIDE);
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 35, {10, 20, 11, 21});
  const std::vector<ui::LayoutFinding> found = ui::CheckLayout(parent);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(ui::DescribeFinding(found[0]), "control 32: lies 10 px over control 31");
  EXPECT_EQ(ui::DescribeFinding(found[1]), "control 33: reaches 5 px out of the window");
}

// A control a group box holds keeps off the group's title: the title's
// text width from its left inset, one text line from the box's top. A
// control just below or right of the title, or inside an untitled group, is
// not reported; one that lies over it is, with the overlap's smaller side.
TEST_F(LayoutCheck, ControlsOverAGroupTitleAreReported) {
  const std::u16string title = u"Paper";
  const int w = Width(title);
  const int line = 13;  // one line of the 8-point dialog font
  const int right = 100 + ui::kGroupTitleLeft + w;  // the right end of the title in the right-hand boxes
  for (const auto& [id, box] : {std::pair{50, RECT{0, 0, 90, 40}}, std::pair{57, RECT{0, 50, 90, 90}},
                                std::pair{58, RECT{100, 0, 190, 40}}, std::pair{59, RECT{100, 50, 190, 90}}})
    Make(WC_BUTTONW, BS_GROUPBOX, title.c_str(), id, box);
  Make(WC_STATICW, SS_LEFTNOWORDWRAP, u"", 51, {4, line - 4, 80, line + 8});         // 4 px into the title's height
  Make(WC_STATICW, SS_LEFTNOWORDWRAP, u"", 52, {4, 50 + line, 80, 50 + line + 12});  // just below it
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 53, {right - 2, 2, 185, 20});                 // 2 px into its width
  Make(WC_BUTTONW, BS_PUSHBUTTON, u"", 54, {right, 52, 185, 60});                    // right of it
  Make(WC_BUTTONW, BS_GROUPBOX, u"", 55, {200, 0, 290, 100});
  Make(WC_STATICW, SS_LEFTNOWORDWRAP, u"", 56, {204, 2, 250, 14});  // no title to lie over
  const std::vector<ui::LayoutFinding> found = ui::CheckLayout(parent);
  std::string all;
  for (const ui::LayoutFinding& f : found) all += ui::DescribeFinding(f) + "\n";
  ASSERT_EQ(found.size(), 2u) << all;
  EXPECT_EQ(found[0].fault, LayoutFault::OverTitle);
  EXPECT_EQ(ui::DescribeFinding(found[0]), "control 51: lies 4 px over the title of group box 50");
  EXPECT_EQ(found[1].controlId, 53);
  EXPECT_EQ(found[1].overflow, 2);
}

}  // namespace
