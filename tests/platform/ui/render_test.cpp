// Rendering windows to pictures: a dialog of controls renders the same way
// twice; probe pixels show checked, disabled and focused controls; the
// window's draw log holds the geometry; PNG files are written.
#include <cstdio>
#include <fstream>
#include <malloc.h>

#include "platform/ui/render.h"
#include "template_builder.h"
#include "ui_fixture.h"

namespace {

using kvdltest::AlignedTemplate;
using kvdltest::TemplateBuilder;
using kvdltest::TemplateItem;
using kvdltest::UiTest;
namespace ui = plat::ui;

enum : int { kChecked = 101, kUnchecked = 102, kDisabled = 103, kPush = 104, kRadio = 105, kThird = 106 };

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

class Render : public UiTest {
 protected:
  HWND MakeDialog() {
    TemplateBuilder b;
    b.style |= WS_VISIBLE;
    b.cx = 180;
    b.cy = 120;
    auto item = [](int id, DWORD style, std::u16string cls, std::u16string title, short y) {
      TemplateItem t;
      t.cls = std::move(cls);
      t.title = std::move(title);
      t.style = WS_VISIBLE | WS_CHILD | style;
      t.id = static_cast<DWORD>(id);
      t.x = 7;
      t.y = y;
      t.cx = 80;
      t.cy = 12;
      return t;
    };
    b.items = {item(kPush, BS_PUSHBUTTON | WS_TABSTOP, u"Button", u"OK", 7),
               item(kChecked, BS_AUTOCHECKBOX | WS_TABSTOP, u"Button", u"On", 22),
               item(kUnchecked, BS_AUTOCHECKBOX | WS_TABSTOP, u"Button", u"Off", 36),
               item(kDisabled, BS_AUTOCHECKBOX | WS_DISABLED, u"Button", u"Gray", 50),
               item(kRadio, BS_AUTORADIOBUTTON, u"Button", u"Radio", 64),
               item(kThird, BS_AUTO3STATE, u"Button", u"Maybe", 78)};
    bytes_ = std::make_unique<AlignedTemplate>(b.Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, bytes_->get(), nullptr, Quiet, 0);
    CheckDlgButton(dlg, kChecked, BST_CHECKED);
    CheckDlgButton(dlg, kRadio, BST_CHECKED);
    CheckDlgButton(dlg, kThird, BST_INDETERMINATE);
    return dlg;
  }
  // The colour at a control's client point in the dialog's picture.
  static std::uint32_t Probe(const ui::Image& img, HWND dlg, HWND control, int x, int y) {
    RECT d{}, c{};
    GetWindowRect(dlg, &d);
    GetWindowRect(control, &c);
    int px = c.left - d.left + x, py = c.top - d.top + y;
    return img.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(px)];
  }
  // The top of a check box's 13-pixel box in its client area.
  static int BoxTop(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    return (r.bottom - 13) / 2;
  }
  std::unique_ptr<AlignedTemplate> bytes_;
};

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kFace = 0xD4D0C8, kGray = 0x808080;

TEST_F(Render, ADialogRendersTheSameTwice) {
  HWND dlg = MakeDialog();
  ui::Image first, second;
  ASSERT_TRUE(ui::Render(dlg, first));
  ASSERT_TRUE(ui::Render(dlg, second));
  RECT r{};
  GetWindowRect(dlg, &r);
  EXPECT_EQ(first.width, r.right - r.left);
  EXPECT_EQ(first.height, r.bottom - r.top);
  EXPECT_EQ(first.pixels, second.pixels);
  // The caption bar in the caption colour, the client in the face colour.
  EXPECT_TRUE(first.pixels[5 * static_cast<std::size_t>(first.width) + 20] == 0x0A246A ||
              first.pixels[5 * static_cast<std::size_t>(first.width) + 20] == kGray);
  POINT client{0, 0};
  ClientToScreen(dlg, &client);
  std::size_t at = static_cast<std::size_t>(client.y - r.top + 2) * static_cast<std::size_t>(first.width) +
                   static_cast<std::size_t>(client.x - r.left + 150);
  EXPECT_EQ(first.pixels[at], kFace);
  DestroyWindow(dlg);
}

TEST_F(Render, ProbePixelsShowCheckedDisabledAndFocusStates) {
  HWND dlg = MakeDialog();
  HWND push = GetDlgItem(dlg, kPush);
  SetFocus(push);
  ui::Image img;
  ASSERT_TRUE(ui::Render(dlg, img));
  HWND on = GetDlgItem(dlg, kChecked), off = GetDlgItem(dlg, kUnchecked), gray = GetDlgItem(dlg, kDisabled);
  HWND third = GetDlgItem(dlg, kThird), radio = GetDlgItem(dlg, kRadio);
  // The tick crosses the box's centre column; an empty box stays white; a
  // disabled or indeterminate box is filled with the face colour.
  EXPECT_EQ(Probe(img, dlg, on, 6, BoxTop(on) + 6), kBlack);
  EXPECT_EQ(Probe(img, dlg, off, 6, BoxTop(off) + 6), kWhite);
  EXPECT_EQ(Probe(img, dlg, gray, 9, BoxTop(gray) + 3), kFace);
  EXPECT_EQ(Probe(img, dlg, third, 6, BoxTop(third) + 6), kGray);
  EXPECT_EQ(Probe(img, dlg, third, 3, BoxTop(third) + 3), kFace);
  EXPECT_EQ(Probe(img, dlg, radio, 6, BoxTop(radio) + 6), kBlack) << "the radio's dot";
  // The focused push button: a black frame and the dotted focus rectangle.
  EXPECT_EQ(Probe(img, dlg, push, 0, 5), kBlack);
  EXPECT_EQ(Probe(img, dlg, push, 4, 4), ~kFace & 0xFFFFFF) << "an inverted dot";
  EXPECT_EQ(Probe(img, dlg, push, 5, 4), kFace);
  // Focus elsewhere: the button loses frame and dots.
  SetFocus(off);
  ASSERT_TRUE(ui::Render(dlg, img));
  EXPECT_EQ(Probe(img, dlg, push, 4, 4), kFace);
  DestroyWindow(dlg);
}

TEST_F(Render, WindowLogsHoldTheGeometryDrawn) {
  HWND dlg = MakeDialog();
  HWND on = GetDlgItem(dlg, kChecked);
  plat::dc::TakeWindowLog(on);
  ui::Image img;
  ASSERT_TRUE(ui::Render(dlg, img));
  std::vector<std::string> log = plat::dc::TakeWindowLog(on);
  int top = BoxTop(on);
  std::string box = "DrawEdge 0," + std::to_string(top) + ",13," + std::to_string(top + 13) + " 10 15";
  EXPECT_NE(std::find(log.begin(), log.end(), box), log.end()) << ::testing::PrintToString(log);
  EXPECT_TRUE(plat::dc::TakeWindowLog(on).empty()) << "taken";
  DestroyWindow(dlg);
}

// A destroyed window keeps no draw log and no surface: a process that opens
// and closes dialogs all day (the spooler's host of the property sheets) holds
// no more memory for them after the hundredth than after the first.
TEST_F(Render, DestroyedWindowsLeaveNoDrawingBehind) {
  HWND dlg = MakeDialog();
  HWND on = GetDlgItem(dlg, kChecked);
  ui::Image img;
  ASSERT_TRUE(ui::Render(dlg, img));
  ASSERT_TRUE(IsWindow(on));
  DestroyWindow(dlg);
  EXPECT_TRUE(plat::dc::TakeWindowLog(on).empty()) << "the dead check box's log";

  // Painted, never rendered (rendering drops the dead ones): each dialog's
  // surface alone is about 200 KB.
  auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  auto openPaintClose = [this] {
    HWND d = MakeDialog();
    UpdateWindow(d);
    DestroyWindow(d);
  };
  openPaintClose();
  const std::size_t first = inUse();
  for (int i = 0; i < 20; ++i) openPaintClose();
  EXPECT_LT(inUse(), first + (512u << 10)) << "bytes in use after 20 more dialogs, against " << first;
}

TEST_F(Render, OwnerDrawnButtonsAskTheirParent) {
  static int drawn = 0;
  static RECT where{};
  struct Parent {
    static INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM lp) {
      if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        ++drawn;
        where = dis->rcItem;
        FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return TRUE;
      }
      return msg == WM_INITDIALOG;
    }
  };
  TemplateBuilder b;
  b.style |= WS_VISIBLE;
  TemplateItem owner;
  owner.cls = u"Button";
  owner.style = WS_VISIBLE | WS_CHILD | BS_OWNERDRAW;
  owner.id = 7;
  owner.x = 10;
  owner.y = 10;
  b.items = {owner};
  AlignedTemplate tmpl(b.Bytes());
  HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, Parent::Proc, 0);
  ui::Image img;
  drawn = 0;
  ASSERT_TRUE(ui::Render(dlg, img));
  EXPECT_GE(drawn, 1);
  EXPECT_EQ(Probe(img, dlg, GetDlgItem(dlg, 7), where.right / 2, where.bottom / 2), kBlack);
  DestroyWindow(dlg);
}

// The ink box (dark pixels) of a control in the dialog's picture, inside
// an inset that leaves out its frame, relative to the control's corner.
RECT InkBox(const ui::Image& img, HWND dlg, HWND control, int inset = 0) {
  RECT d{}, c{};
  GetWindowRect(dlg, &d);
  GetWindowRect(control, &c);
  c = RECT{c.left + inset, c.top + inset, c.right - inset, c.bottom - inset};
  RECT ink{c.right, c.bottom, c.left - 1, c.top - 1};
  for (LONG y = c.top; y < c.bottom; ++y)
    for (LONG x = c.left; x < c.right; ++x) {
      std::uint32_t p = img.pixels[static_cast<std::size_t>(y - d.top) * static_cast<std::size_t>(img.width) +
                                   static_cast<std::size_t>(x - d.left)];
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128) continue;
      ink = RECT{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  return RECT{ink.left - c.left, ink.top - c.top, ink.right - c.left, ink.bottom - c.top};
}

// A DS_SETFONT template's font reaches the dialog and each control through
// WM_SETFONT, WM_GETFONT answers it, and the controls draw their text in it.
TEST_F(Render, ControlsDrawInTheTemplatesFont) {
  constexpr int kLabel = 201, kPushed = 202;
  struct Drawn {
    RECT label, push;
  };
  auto draw = [](WORD points, Drawn& out) {
    TemplateBuilder b;
    b.style |= WS_VISIBLE;
    b.font = u"Tahoma";
    b.pointSize = points;
    TemplateItem label, push;
    label.cls = u"Static";
    label.title = u"HHHH";
    label.style = WS_VISIBLE | WS_CHILD;
    label.id = kLabel;
    label.x = label.y = 7;
    label.cx = 100;
    label.cy = 20;
    push = label;
    push.cls = u"Button";
    push.style = WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON;
    push.id = kPushed;
    push.y = 40;
    b.items = {label, push};
    AlignedTemplate tmpl(b.Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, Quiet, 0);
    ASSERT_NE(dlg, nullptr);
    auto font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, kLabel), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, kPushed), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -(points * 96 + 36) / 72);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    ui::Image img;
    ASSERT_TRUE(ui::Render(dlg, img));
    out.label = InkBox(img, dlg, GetDlgItem(dlg, kLabel));
    out.push = InkBox(img, dlg, GetDlgItem(dlg, kPushed), 3);
    DestroyWindow(dlg);
  };
  Drawn eight{}, ten{};
  draw(8, eight);
  draw(10, ten);
  // The 10-point label's letters are taller than the 8-point ones.
  EXPECT_GT(ten.label.bottom - ten.label.top, eight.label.bottom - eight.label.top);
  // The same 10-point text drawn with the font outright has the same ink.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 200, 60);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfCharSet = 1;
  std::u16string face = u"Tahoma";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(mem, font);
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(mem, u"HHHH", 4, &extent));
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBm);
  DeleteObject(font);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  EXPECT_LE(ten.label.right - ten.label.left, extent.cx);
  EXPECT_GT(ten.label.right - ten.label.left, extent.cx * 3 / 4);
  // The push button's label too.
  EXPECT_GT(ten.push.bottom - ten.push.top, eight.push.bottom - eight.push.top);
}

// A window that fills its client area with the colour kept in its user data.
LRESULT CALLBACK FillProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcW(h, msg, wp, lp);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(h, &ps);
  RECT r{};
  GetClientRect(h, &r);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EndPaint(h, &ps);
  return 0;
}

HWND MakeFill(HWND parent, DWORD style, RECT at, COLORREF colour) {
  HWND h = CreateWindowExW(0, u"TestFill", nullptr, style | WS_VISIBLE | (parent ? DWORD{WS_CHILD} : DWORD{WS_POPUP}),
                           at.left, at.top, at.right - at.left, at.bottom - at.top, parent, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  return h;
}

// Overlapping siblings: they paint top of the z-order first, so where they
// overlap the lower one shows, unless it has WS_CLIPSIBLINGS (its drawing,
// its children's too, leaves out the visible siblings above it).
TEST_F(Render, OverlappingSiblingsComposeAsTheirClipStylesSay) {
  kvdltest::uidetail::Register(u"TestFill", FillProc);
  constexpr COLORREF kUpper = RGB(200, 0, 0), kLower = RGB(0, 0, 200), kInner = RGB(0, 150, 0);
  constexpr std::uint32_t kUpperPixel = 0xC80000, kLowerPixel = 0x0000C8, kInnerPixel = 0x009600;
  struct Case {
    const char* what;
    DWORD upperStyle, lowerStyle;
    bool upperHidden, lowerHasChild;
    std::uint32_t overlap, lowerOnly;
  };
  const Case cases[] = {
      {"neither clips: the lower paints last", 0, 0, false, false, kLowerPixel, kLowerPixel},
      {"the lower clips: the upper shows", 0, WS_CLIPSIBLINGS, false, false, kUpperPixel, kLowerPixel},
      {"only the upper clips: nothing lies above it", WS_CLIPSIBLINGS, 0, false, false, kLowerPixel, kLowerPixel},
      {"both clip", WS_CLIPSIBLINGS, WS_CLIPSIBLINGS, false, false, kUpperPixel, kLowerPixel},
      {"a hidden upper sibling clips nothing", 0, WS_CLIPSIBLINGS, true, false, kLowerPixel, kLowerPixel},
      {"the child of a clipping sibling is clipped too", 0, WS_CLIPSIBLINGS, false, true, kUpperPixel, kInnerPixel},
      {"the child of a sibling that does not clip", 0, 0, false, true, kInnerPixel, kInnerPixel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND top = MakeFill(nullptr, 0, RECT{0, 0, 120, 120}, RGB(128, 128, 128));
    // Created first, so above the second in the z-order.
    HWND upper = MakeFill(top, c.upperStyle, RECT{10, 10, 60, 60}, kUpper);
    HWND lower = MakeFill(top, c.lowerStyle, RECT{40, 40, 100, 100}, kLower);
    if (c.lowerHasChild) MakeFill(lower, 0, RECT{0, 0, 60, 60}, kInner);
    if (c.upperHidden) ShowWindow(upper, SW_HIDE);
    ui::Image img;
    ASSERT_TRUE(ui::Render(top, img));
    auto at = [&](int x, int y) {
      return img.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)];
    };
    EXPECT_EQ(at(50, 50), c.overlap) << std::hex << at(50, 50);
    EXPECT_EQ(at(90, 90), c.lowerOnly) << std::hex << at(90, 90);
    EXPECT_EQ(at(20, 20), c.upperHidden ? 0x808080u : kUpperPixel) << std::hex << at(20, 20);
    EXPECT_EQ(at(110, 5), 0x808080u) << "the parent around them";
    DestroyWindow(top);
  }
}

TEST_F(Render, RenderingRefusesDeadWindowsAndWritesPng) {
  ui::Image img;
  EXPECT_FALSE(ui::Render(reinterpret_cast<HWND>(0x4321), img));
  HWND dlg = MakeDialog();
  ASSERT_TRUE(ui::Render(dlg, img));
  std::string path = ::testing::TempDir() + "render_test.png";
  ASSERT_TRUE(ui::WritePng(img, path));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(path.c_str());
  EXPECT_FALSE(ui::WritePng(img, ::testing::TempDir() + "no/such/dir/x.png"));
  EXPECT_FALSE(ui::WritePng(ui::Image{}, path)) << "an empty picture";
  DestroyWindow(dlg);
}

}  // namespace
