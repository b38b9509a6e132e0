// The button and static kinds on pages of the sample printer: static texts
// through the bounded formatter, check boxes with an indeterminate item,
// radio buttons over their own value, push buttons' captions and the free
// square of a two-line button, and the follow-up dialog of a push button.
#include "code64/ui64/sheet/button_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/message_format.h"
#include "code64/ui64/sheet/value_bitmaps.h"
#include "code64/ui64/sheet/value_change.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kPagePreset = 1001;
constexpr std::uint16_t kOrientationGroup = 3404;  // the frame around the orientation radios
constexpr std::uint16_t kPortrait = 2026, kLandscape = 2027;
constexpr std::uint16_t kCheckDuplex = 3418;
constexpr std::uint16_t kCopiesEdit = 3401;
constexpr std::uint16_t kPaperCombo = 2017;
constexpr std::uint16_t kButtonMaintenance = 2002, kButtonChange = 2003, kButtonDefault = 2034;
constexpr std::uint32_t kEventCommitted = 47;

// The committed events the feature modules were sent, counted by a spy in
// front of the UI's row 0.
int g_committed = 0;
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  if (code == kEventCommitted) ++g_committed;
  return UiGetModuleTable()[0].onEvent != nullptr ? UiGetModuleTable()[0].onEvent(ctx, code, payload, buffer) : 0;
}

class ButtonsTest : public PageWindowTest {
 protected:
  void BeforeContext() override {
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onEvent = &SpyEvent;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
  }
  void SetUp() override {
    PageWindowTest::SetUp();
    g_committed = 0;
    page_ = Open(kPagePreset);
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->hwnd, nullptr);
  }
  void TearDown() override {
    ui::ResetDriving();
    PageWindowTest::TearDown();
  }
  ControlEntry* Bound(std::uint16_t id) {
    ControlEntry* c = Control(page_, id);
    EXPECT_NE(c, nullptr);
    if (c != nullptr) {
      EXPECT_NE(c->hwnd, nullptr);
    }
    return c;
  }
  // A click on the box as the user makes it: the box changes its own state,
  // then its parent gets the command.
  void ClickBox(const ControlEntry* c) { SendMessageW(c->hwnd, BM_CLICK, 0, 0); }
  UINT Shown(const ControlEntry* c) const { return IsDlgButtonChecked(page_->hwnd, c->controlId); }

  // The button painted into a bitmap of its size as WM_DRAWITEM asks.
  struct Painted {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Columns of the inner face (the frames left out) holding anything but
    // the face colour; -1, -1 when none.
    std::pair<int, int> InkColumns(int fromX = 3) const {
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      int first = -1, last = -1;
      for (int x = fromX; x < width - 3; ++x) {
        for (int y = 3; y < height - 3; ++y) {
          if (At(x, y) == face) continue;
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
      return {first, last};
    }
  };
  Painted Paint(ControlEntry* c, int width, int height) {
    Painted out;
    out.width = width;
    out.height = height;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = c->controlId;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = c->hwnd;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, width, height};
    EXPECT_EQ(CtlButtonMessage(ctx(), page_, c, WM_DRAWITEM, c->controlId, reinterpret_cast<LPARAM>(&item)), 1);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) out.pixels.push_back(GetPixel(dc, x, y));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
  }
  int TextWidth(const ControlEntry* c, const WCHAR* text) {
    HDC dc = GetDC(c->hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c->hwnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(c->hwnd, dc);
    return size.cx;
  }

  PageDescriptor* page_ = nullptr;
};

// The static kinds show the last offered value's display text as a format of
// the item's value id: one number placeholder takes it, "%%" is a percent
// sign, a "%s" stays as written. The page's own frame names no item (it
// keeps its title), so the test binds it to the orientation as a value
// static is bound.
TEST_F(ButtonsTest, AStaticShowsTheLastOfferedFormat) {
  ControlEntry* group = Bound(kOrientationGroup);
  CtlRefreshControl(ctx(), page_, group);
  EXPECT_EQ(TextOf(group->hwnd), u"Orientation");
  const ControlEntry* radio = Bound(kPortrait);
  ASSERT_NE(radio->node, nullptr);
  group->node = radio->node;
  group->item = radio->item;
  UiSetControlValue(ctx(), group, kPortrait);
  CtlRefreshControl(ctx(), page_, group);
  EXPECT_EQ(TextOf(group->hwnd), u"Landscape");

  HMODULE language = ctx()->resDll;
  ctx()->resDll = LoadLibraryW(u"kvdlsheet.dll");
  ASSERT_NE(ctx()->resDll, nullptr);
  CtlRefreshControl(ctx(), page_, group);
  EXPECT_EQ(TextOf(group->hwnd), u"Scale 2026%");
  FreeLibrary(ctx()->resDll);
  ctx()->resDll = language;
}

TEST(StaticFormatTest, OneNumberAndNothingElse) {
  struct Case {
    const char16_t* format;
    const char16_t* shown;
  } cases[] = {
      {u"Scale %d%%", u"Scale 80%"}, {u"%s wide", u"%s wide"},   {u"%d of %d", u"80 of %d"},
      {u"%ld dpi", u"80 dpi"},       {u"100%", u"100%"},         {u"%x%", u"%x%"},
  };
  for (const Case& c : cases) {
    WCHAR out[64] = {};
    const std::int32_t value = 80;
    FormatArgs args;
    args.kind = FormatArgKind::Numbers;
    args.numbers = &value;
    args.count = 1;
    args.keepMissing = true;
    DlgFormatText(out, 64, c.format, args);
    EXPECT_EQ(std::u16string(out), c.shown) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)).c_str();
  }
}

// An item of 2 shows indeterminate; a click on the box leaves it at 2 and the
// next refresh shows indeterminate again; a click on the label sets 0. The
// box is bound to the copies, an item that can hold 2.
TEST_F(ButtonsTest, AnIndeterminateCheckBoxAnswersOnlyItsLabel) {
  ControlEntry* box = Bound(kCheckDuplex);
  const ControlEntry* copies = Bound(kCopiesEdit);
  box->item = copies->item;
  box->node = copies->node;
  UiSetControlValue(ctx(), box, 2);
  CtlRefreshControl(ctx(), page_, box);
  EXPECT_EQ(Shown(box), static_cast<UINT>(BST_INDETERMINATE));
  ClickBox(box);
  EXPECT_EQ(UiGetControlValue(ctx(), box), 2u);
  EXPECT_EQ(g_committed, 0);
  CtlRefreshControl(ctx(), page_, box);
  EXPECT_EQ(Shown(box), static_cast<UINT>(BST_INDETERMINATE));
  EXPECT_EQ(CtlCheckActivate(ctx(), page_, box, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), box), 0u);
  EXPECT_EQ(g_committed, 1);
  // 0 and 1 follow the box.
  CtlRefreshControl(ctx(), page_, box);
  EXPECT_EQ(Shown(box), static_cast<UINT>(BST_UNCHECKED));
  ClickBox(box);
  EXPECT_EQ(UiGetControlValue(ctx(), box), 1u);
  ClickBox(box);
  EXPECT_EQ(UiGetControlValue(ctx(), box), 0u);
  EXPECT_EQ(CtlCheckActivate(ctx(), page_, box, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), box), 1u);
}

// A radio button stands for its own id: an unchecked button over its own
// value sets it again and the change runs; a checked one over another value
// takes it; agreement changes nothing.
TEST_F(ButtonsTest, ARadioButtonOverItsOwnValueSetsItAgain) {
  ControlEntry* portrait = Bound(kPortrait);
  ControlEntry* landscape = Bound(kLandscape);
  UiSetControlValue(ctx(), portrait, kPortrait);
  CtlRefreshControl(ctx(), page_, portrait);
  CtlRefreshControl(ctx(), page_, landscape);
  EXPECT_EQ(Shown(portrait), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(Shown(landscape), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(CtlRadioCommand(ctx(), page_, portrait, kPortrait, 0), 0);
  EXPECT_EQ(g_committed, 0);
  CheckDlgButton(page_->hwnd, kPortrait, BST_UNCHECKED);
  EXPECT_EQ(CtlRadioCommand(ctx(), page_, portrait, kPortrait, 0), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), portrait), kPortrait);
  EXPECT_EQ(g_committed, 1);
  CheckDlgButton(page_->hwnd, kLandscape, BST_CHECKED);
  EXPECT_EQ(CtlRadioCommand(ctx(), page_, landscape, kLandscape, 0), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), landscape), kLandscape);
  EXPECT_EQ(CtlRadioActivate(ctx(), page_, portrait, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(UiGetControlValue(ctx(), portrait), kPortrait);
  EXPECT_EQ(g_committed, 3);
}

// Fixed captions: none in the table paints "...", -1 paints none (the
// maintenance button shows only its model node's 16-pixel picture), the
// preset change button paints its string; init sets the same as the
// window's text.
TEST_F(ButtonsTest, PushButtonCaptionsFollowTheOverrideTable) {
  struct Case {
    std::uint16_t id;
    const char16_t* caption;  // null: none
  } cases[] = {{kButtonDefault, u"..."}, {kButtonMaintenance, nullptr}, {kButtonChange, u"Change..."}};
  for (const Case& c : cases) {
    // Wide enough for the caption on one line.
    ControlEntry* button = Bound(c.id);
    const Painted painted = Paint(button, 200, 24);
    const auto [first, last] = painted.InkColumns();
    if (c.caption == nullptr) {
      ASSERT_GE(first, 0) << c.id;
      EXPECT_LE(last - first + 1, 16) << c.id << ": no caption beside the picture";
      continue;
    }
    ASSERT_GE(first, 0) << c.id;
    EXPECT_NEAR(last - first + 1, TextWidth(button, c.caption), 2) << c.id;
    EXPECT_EQ(record()->captionOverride, 0) << c.id;
  }
  EXPECT_EQ(TextOf(Bound(kButtonChange)->hwnd), u"Change...");
  EXPECT_EQ(TextOf(Bound(kButtonMaintenance)->hwnd), u"");
  // The table alone.
  CtlSetCaptionOverride(ctx(), Bound(kButtonMaintenance));
  EXPECT_EQ(record()->captionOverride, 0xFFFF);
  CtlSetCaptionOverride(ctx(), Bound(kButtonDefault));
  EXPECT_EQ(record()->captionOverride, 0);
  CtlSetCaptionOverride(ctx(), Bound(kButtonChange));
  EXPECT_EQ(record()->captionOverride, 13187);
  CtlClearCaptionOverride(ctx());
  EXPECT_EQ(record()->captionOverride, 0);
}

// A two-line button draws its title and subtitle right of a free square as
// wide as the button is high; its window text is title, blank, subtitle.
TEST_F(ButtonsTest, ATwoLineButtonKeepsASquareFree) {
  static const CaptionPair pair{ExtraKind::Caption, 13189, 13190, 1};
  ControlEntry* button = Bound(kButtonDefault);
  button->controlType = 24;
  button->extra = &pair;
  EXPECT_EQ(CtlCaptionButtonInit(ctx(), page_, button), 1);
  EXPECT_EQ(TextOf(button->hwnd), u"Move Up Move Down");
  constexpr int kWidth = 160, kHeight = 48;
  const Painted painted = Paint(button, kWidth, kHeight);
  const auto [first, last] = painted.InkColumns();
  ASSERT_GE(first, 0);
  EXPECT_GE(first, kHeight);
  EXPECT_LT(last, kWidth - 3);
}

// A push button runs its node's consequences unless the node's check found
// a conflict: the check has then shown the alert and run its answer, and the
// follow-up does not run a second time. The button stands for the paper,
// whose alert holds for a paper tray 1 does not take.
TEST_F(ButtonsTest, APushButtonAfterAConflictOpensNothingMore) {
  ControlEntry* button = Bound(kButtonDefault);
  const ControlEntry* paper = Bound(kPaperCombo);
  ASSERT_NE(paper->node, nullptr);
  button->node = paper->node;
  const auto* node = static_cast<const ItemNode*>(paper->node);
  EXPECT_EQ(CtlButtonCommand(ctx(), page_, button, kButtonDefault, 0), 1);
  EXPECT_EQ(g_committed, 1);

  CtxSetItemValueId(ctx(), item::dmDefaultSource, CtxFindValueSymbolByName("KDMDEFAULTSOURCE_1")->valueId);
  // Tray 1 loaded with Legal, which neither default paper (A4, Letter) is.
  CtxSetItemValueId(ctx(), item::kdmTray1Paper, CtxFindValueSymbolByName("KDMTRAY1PAPER_5")->valueId);
  bool conflict = false;
  for (const char* name : {"KDMPAPERSIZE_8", "KDMPAPERSIZE_9", "KDMPAPERSIZE_11", "KDMPAPERSIZE_1",
                           "KDMPAPERSIZE_5", "KDMPAPERSIZE_20"}) {
    const ValueNameRow* row = CtxFindValueSymbolByName(name);
    if (row == nullptr) continue;
    CtxSetItemValueId(ctx(), item::dmPaperSize, row->valueId);
    if ((conflict = RuleGetActiveAlert(node, ctx()) != 0)) break;
  }
  ASSERT_TRUE(conflict) << "no paper of the list is missing from tray 1";
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(CtlButtonCommand(ctx(), page_, button, kButtonDefault, 0), 1);
  EXPECT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui::Failures().empty());
  EXPECT_EQ(g_committed, 1);

  // Without a node a button does nothing.
  button->node = nullptr;
  EXPECT_EQ(CtlButtonCommand(ctx(), page_, button, kButtonDefault, 0), 1);
  EXPECT_EQ(g_committed, 1);
}

}  // namespace
}  // namespace kvdltest
