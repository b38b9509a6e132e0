// The owner-drawn tray labels: which texts and feed picture each form shows,
// the grey text of a disabled label, the paint posted on WM_ERASEBKGND and
// the first shown label of a page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/pictures.h"
#include "support/print_machine.h"
#include "code64/ui64/sheet/tray_labels.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "platform/gdi/dc.h"
#include "support/canvas.h"

namespace kvdltest {
namespace {

constexpr COLORREF kFace = RGB(0x10, 0x20, 0x30);

class TrayLabelTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll");
    record()->buttonFaceColour = kFace;
  }
  // Stores the value of a named value in an item, as a tray's paper or media.
  void Store(std::uint16_t itemId, const char* valueName) {
    const ValueNameRow* row = CtxFindValueSymbolByName(valueName);
    ASSERT_NE(row, nullptr) << valueName;
    CtxSetItemValue(ctx(), itemId, row->value);
  }
  // A label control of no page of the sample, bound to tray 1's paper item.
  ControlEntry Label(std::uint16_t id) {
    ControlEntry control{};
    control.controlId = id;
    control.item = CtxFindItem(ctx(), item::kdmTray1Paper);
    return control;
  }
  // Paints a label into the canvas through the paint DC; its drawing log.
  std::vector<std::string> Paint(Canvas& canvas, PageDescriptor* page, ControlEntry* control, std::uint16_t tray,
                                 TrayLabelMode mode) {
    record()->paintDC = canvas.dc;
    plat::dc::DrawLog(canvas.dc);
    EXPECT_EQ(CtlDrawTrayLabel(ctx(), page, control, WM_PAINT, tray, mode), 1);
    record()->paintDC = nullptr;
    return plat::dc::DrawLog(canvas.dc);
  }
  static std::u16string Text(const WCHAR* text) { return text; }
  // The text of a combo's selected entry; empty without a selection.
  std::u16string Selected(PageDescriptor* page, std::uint16_t comboId) {
    ControlEntry* combo = Control(page, comboId);
    if (combo == nullptr || combo->hwnd == nullptr) return u"";
    const LRESULT index = SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0);
    if (index < 0) return u"";
    WCHAR text[kTrayLabelChars] = {};
    SendMessageW(combo->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::u16string String(std::uint32_t id) {
    WCHAR text[kTrayLabelChars] = {};
    ResLoadString(ctx(), id, text, kTrayLabelChars, 0);
    return text;
  }
};

// Composited pictures write through BitBlt; text and the face fill do not.
int PictureWrites(const std::vector<std::string>& log) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind("BitBlt", 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(TrayLabelTest, EachFormShowsItsParts) {
  Store(10175, "KDMPAPERSIZE_9");        // tray 0: A4
  Store(10207, "KDMKDMMEDIATYPE_2");     // tray 0: transparency
  Store(10175 + 29, "KDMPAPERSIZE_9");   // tray 29: A4
  ControlEntry control = Label(2410);
  const std::u16string tray = String(static_cast<std::uint32_t>(CtxReadItemValueId(ctx(), control.item)));
  const std::u16string separator = String(854);
  ASSERT_FALSE(tray.empty());
  struct Case {
    std::uint16_t tray;
    TrayLabelMode mode;
    std::u16string trayText;
    bool paper, picture, showMedia;
  } cases[] = {
      {0, TrayLabelMode::PaperMedia, tray + separator, true, true, true},
      {0, TrayLabelMode::Paper, tray + separator, true, true, false},
      {0, TrayLabelMode::TrayOnly, tray, false, false, false},
      {29, TrayLabelMode::PaperMedia, tray + separator, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tray " << c.tray << " mode " << static_cast<int>(c.mode));
    TrayLabelParts parts;
    CtlGetTrayLabelParts(ctx(), nullptr, &control, c.tray, c.mode, &parts);
    EXPECT_EQ(Text(parts.trayText), c.trayText);
    EXPECT_EQ(parts.showPaper, c.paper);
    EXPECT_EQ(parts.mediaText[0] != 0, c.showMedia);
    EXPECT_EQ(parts.feedPicture != 0, c.picture);
    EXPECT_EQ(parts.showMedia, c.showMedia);
  }
}

// Each label of the device setup page names the paper and media its row's
// combos show: the tray's stored values through the tray items' own value
// maps. Every row holds a different pair, so a label reading another tray's
// items or the raw stored value shows up.
TEST_F(TrayLabelTest, DeviceSetupLabelsNameTheirRowsPaperAndMedia) {
  struct Row {
    std::uint16_t label, tray, paperCombo, mediaCombo;
    std::uint64_t paper, media;  // stored values
  } rows[] = {
      {2410, 0, 3501, 3502, 9, 1},     {2412, 1, 3504, 3505, 1, 2},    {2413, 2, 3507, 3508, 5, 257},
      {2538, 3, 3510, 3511, 11, 258},  {2539, 25, 3513, 3514, 13, 260}, {2540, 27, 3516, 3517, 20, 1},
  };
  for (const Row& r : rows) {
    CtxSetItemValue(ctx(), static_cast<std::uint16_t>(item::kdmTray1Paper + r.tray), r.paper);
    CtxSetItemValue(ctx(), static_cast<std::uint16_t>(item::kdmTray1Media + r.tray), r.media);
  }
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "label " << r.label);
    ControlEntry* label = Control(page, r.label);
    ASSERT_NE(label, nullptr);
    TrayLabelParts parts;
    CtlGetTrayLabelParts(ctx(), page, label, r.tray, TrayLabelMode::PaperMedia, &parts);
    ASSERT_TRUE(parts.showPaper);
    ASSERT_TRUE(parts.showMedia);
    const std::u16string paper = Selected(page, r.paperCombo);
    const std::u16string media = Selected(page, r.mediaCombo);
    EXPECT_FALSE(paper.empty());
    EXPECT_FALSE(media.empty());
    EXPECT_EQ(Text(parts.paperText), paper);
    EXPECT_EQ(Text(parts.mediaText), media);
  }
  // What a person sees in the first row.
  TrayLabelParts first;
  CtlGetTrayLabelParts(ctx(), page, Control(page, 2410), 0, TrayLabelMode::PaperMedia, &first);
  EXPECT_EQ(Text(first.paperText), u"A4");
  EXPECT_EQ(Text(first.mediaText), u"Plain");
}

// The numbered trays' labels of the device setup page show the sample's
// paper and media whole: the tray text, the paper, the feed picture (one
// line high), "/" and the media fit the label in the page's font, so the
// painter cuts nothing. The longer tray names ("Large capacity", "Bypass
// tray") leave less room and are cut, as the painter does by design.
TEST_F(TrayLabelTest, DeviceSetupNumberedTrayLabelsShowTheSamplesPaperAndMediaWhole) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  HDC dc = GetDC(page->hwnd);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0)));
  auto width = [dc](const WCHAR* text) {
    SIZE size{};
    CtlMeasureText(dc, text, &size);
    return size.cx;
  };
  SIZE line{};
  CtlMeasureText(dc, nullptr, &line);
  const std::pair<std::uint16_t, std::uint16_t> labels[] = {{2410, 0}, {2412, 1}, {2413, 2}, {2538, 3}};
  for (const auto& [id, tray] : labels) {
    SCOPED_TRACE(testing::Message() << "label " << id);
    ControlEntry* label = Control(page, id);
    ASSERT_NE(label, nullptr);
    TrayLabelParts parts;
    CtlGetTrayLabelParts(ctx(), page, label, tray, TrayLabelMode::PaperMedia, &parts);
    EXPECT_EQ(Text(parts.paperText), u"A4");
    EXPECT_EQ(Text(parts.mediaText), u"Plain");
    RECT client{};
    GetClientRect(label->hwnd, &client);
    EXPECT_LE(width(parts.trayText) + width(parts.paperText) + line.cy + width(u"/") + width(parts.mediaText),
              client.right - client.left);
  }
  ReleaseDC(page->hwnd, dc);
}

TEST_F(TrayLabelTest, FeedPictureFollowsTrayFlagAndMachineFeed) {
  ControlEntry control = Label(2410);
  struct Case {
    std::uint64_t trayFlag, machineFeed;
    std::uint16_t picture;
  } cases[] = {{1, 1, 6194}, {0, 0, 6194}, {1, 0, 6193}, {0, 1, 6193}};
  for (const Case& c : cases) {
    CtxSetItemValue(ctx(), item::kdmTrayOrient0 + 2, c.trayFlag);
    CtxSetItemValue(ctx(), item::kdmMachineTypeFeed, c.machineFeed);
    TrayLabelParts parts;
    CtlGetTrayLabelParts(ctx(), nullptr, &control, 2, TrayLabelMode::Paper, &parts);
    EXPECT_EQ(parts.feedPicture, c.picture) << c.trayFlag << "/" << c.machineFeed;
  }
}

TEST_F(TrayLabelTest, TemplatePageKeepsTheWindowText) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  ControlEntry* control = Control(page, 2412);
  ASSERT_NE(control, nullptr);
  TrayLabelParts parts;
  CtlGetTrayLabelParts(ctx(), page, control, 1, TrayLabelMode::PaperMedia, &parts);
  EXPECT_EQ(Text(parts.trayText), u"Tray 2 ");
}

TEST_F(TrayLabelTest, PaintsPictureOnlyWhereTheTrayHasOneAndGreysWhenDisabled) {
  Store(10175, "KDMPAPERSIZE_9");
  Store(10175 + 29, "KDMPAPERSIZE_9");
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  ControlEntry* control = Control(page, 2410);
  ASSERT_NE(control, nullptr);
  RECT client{};
  GetClientRect(control->hwnd, &client);
  {
    Canvas canvas(client.right, client.bottom);
    EXPECT_EQ(PictureWrites(Paint(canvas, page, control, 0, TrayLabelMode::PaperMedia)), 1);
    EXPECT_GT(canvas.Count(GetSysColor(COLOR_MENUTEXT)), 0);
    EXPECT_EQ(canvas.Count(GetSysColor(COLOR_GRAYTEXT)), 0);
  }
  {
    Canvas canvas(client.right, client.bottom);
    EXPECT_EQ(PictureWrites(Paint(canvas, page, control, 29, TrayLabelMode::PaperMedia)), 0);
  }
  {
    control->state = 1 << 2;  // greyed
    Canvas canvas(client.right, client.bottom);
    Paint(canvas, page, control, 0, TrayLabelMode::TrayOnly);
    EXPECT_GT(canvas.Count(GetSysColor(COLOR_GRAYTEXT)), 0);
    EXPECT_EQ(canvas.Count(GetSysColor(COLOR_MENUTEXT)), 0);
  }
}

TEST_F(TrayLabelTest, EraseBackgroundPostsAPaint) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  ControlEntry* control = Control(page, 2410);
  ASSERT_NE(control, nullptr);
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(CtlPaintTrayLabel(ctx(), page, control, WM_ERASEBKGND, 0), 1);
  ASSERT_TRUE(PeekMessageW(&m, control->hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(CtlPaintTrayLabel(ctx(), page, control, WM_MOUSEMOVE, 0), 0);
}

TEST_F(TrayLabelTest, FirstShownListedLabelOfThePage) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page, nullptr);
  ControlEntry* first = Control(page, 2410);
  ControlEntry* second = Control(page, 2412);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  RECT client{};
  GetClientRect(second->hwnd, &client);
  // The second label painted itself, and as the first shown one.
  Canvas expected(client.right, client.bottom);
  record()->paintDC = expected.dc;
  EXPECT_EQ(CtlPaintFirstTrayLabel(ctx(), page, second, WM_PAINT), 1);
  first->state = 1;  // hidden
  Canvas picked(client.right, client.bottom);
  record()->paintDC = picked.dc;
  EXPECT_EQ(CtlPaintFirstTrayLabel(ctx(), page, nullptr, WM_ERASEBKGND), 1);
  record()->paintDC = nullptr;
  EXPECT_TRUE(picked.SameAs(expected));
  // A hidden or unlisted control paints nothing.
  EXPECT_EQ(CtlPaintFirstTrayLabel(ctx(), page, first, WM_PAINT), 0);
  EXPECT_EQ(CtlPaintFirstTrayLabel(ctx(), page, Control(page, 2152), WM_PAINT), 0);
}

}  // namespace
}  // namespace kvdltest
