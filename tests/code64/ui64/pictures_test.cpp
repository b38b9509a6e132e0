// The pages' pictures: which DLL a picture id comes from, bitmap files read
// soundly, placement inside a control, recolouring, layering with key-colour
// masks, the paint cache and the push-button face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sheet/bmp_file.h"
#include "code64/ui64/bmp_bytes.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet_support.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "platform/gdi/dc.h"
#include "platform/text/display_facts.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

constexpr COLORREF kFace = RGB(0x10, 0x20, 0x30);  // the button face of the tests
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBodyGrey = RGB(192, 192, 192);
// The printer background 6205: its backdrop and the printer's body.
constexpr COLORREF kBackdrop = RGB(0xE0, 0xE8, 0xF0);
constexpr COLORREF kPrinterBody = RGB(0xDC, 0xDE, 0xE2);

// A 32-bit memory DC of w x h filled with one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

class PicturesTest : public SheetTest {
 protected:
  void InstallBitmapDll() { InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll"); }
  HWND Window(int w, int h) {
    HWND hwnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    SheetTest::TearDown();
  }
  std::vector<HWND> windows_;
};

// ---- Where a picture comes from ----

TEST_F(PicturesTest, RangesNameTheDllOfEachId) {
  InstallBitmapDll();
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  // The bitmap DLL's small pictures are green, the language DLL's blue.
  const struct {
    std::int32_t id;
    COLORREF colour;
  } cases[] = {{8213, kGreen}, {8212, kBlue}, {6229, kGreen}, {6228, kBlue}};
  for (const auto& k : cases) {
    HBITMAP bitmap = ResLoadBitmapById(c, k.id);
    ASSERT_NE(bitmap, nullptr) << k.id;
    EXPECT_EQ(PixelOf(bitmap, 0, 0), k.colour) << k.id;
    DeleteObject(bitmap);
    DWORD size = 0;
    EXPECT_NE(ResLoadBitmapResource(c, k.id, &size), nullptr) << k.id;
    EXPECT_GT(size, 40u) << k.id;
  }
  for (std::int32_t id : {10001, 6000}) EXPECT_EQ(ResLoadBitmapById(c, id), nullptr) << id;
  EXPECT_NE(c->resDll2, nullptr);
}

TEST_F(PicturesTest, MissingBitmapDllGivesNoPictureOfItsRanges) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  EXPECT_EQ(ResLoadBitmapDll(c), nullptr);
  // The language DLL is not tried for the bitmap DLL's ids.
  for (std::int32_t id : {8213, 6229, 8000}) EXPECT_EQ(ResLoadBitmapById(c, id), nullptr) << id;
  HBITMAP language = ResLoadBitmapById(c, 8212);
  EXPECT_NE(language, nullptr);
  DeleteObject(language);
  EXPECT_EQ(ResLoadBitmapByName(c, u"X"), nullptr);
}

// ---- Bitmap files ----

class BmpFileTest : public PicturesTest {
 protected:
  HBITMAP Load(const BmpShape& shape, std::int32_t* w = nullptr, std::int32_t* h = nullptr) {
    machine_.WriteFile(u"C:\\pics\\p.bmp", BmpBytes(shape));
    return PicLoadBmpFile(u"C:\\pics\\p.bmp", w, h);
  }
  void SetUp() override {
    PicturesTest::SetUp();
    CreateDirectoryW(u"C:\\pics", nullptr);
  }
};

TEST_F(BmpFileTest, SoundFilesGiveTheirPictures) {
  // Bottom-up rows unless the height is negative.
  const std::vector<std::uint32_t> grey16 = [] {
    std::vector<std::uint32_t> t;
    for (std::uint32_t i = 0; i < 16; ++i) t.push_back(i * 0x111111);
    return t;
  }();
  std::vector<std::uint32_t> full256(256, 0);
  full256[1] = 0xFF0000;
  full256[255] = 0x00FF00;
  const struct {
    const char* name;
    BmpShape shape;
    COLORREF bottomLeft;
    COLORREF topLeft;
  } cases[] = {
      {"24 bits, no table", {2, 2, 24, 0, 40, {}, {0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}}, kRed, kBlue},
      {"8 bits, full table", {1, 2, 8, 0, 40, full256, {1, 0, 0, 0, 255, 0, 0, 0}}, kRed, kGreen},
      // Sixteen entries: the rows start right after them, and index 15 is
      // the table's last colour.
      {"8 bits, 16 colours", {1, 2, 8, 16, 40, grey16, {15, 0, 0, 0, 1, 0, 0, 0}}, kWhite, RGB(0x11, 0x11, 0x11)},
      {"4 bits", {2, 2, 4, 0, 40, grey16, {0xF0, 0, 0, 0, 0x10, 0, 0, 0}}, kWhite, RGB(0x11, 0x11, 0x11)},
      {"top-down", {1, -2, 8, 16, 40, grey16, {15, 0, 0, 0, 1, 0, 0, 0}}, RGB(0x11, 0x11, 0x11), kWhite},
      // The rows at bfOffBits, past a gap after the table.
      {"bits offset", {1, 2, 8, 16, 40, grey16, {15, 0, 0, 0, 1, 0, 0, 0}, 200}, kWhite, RGB(0x11, 0x11, 0x11)},
      {"16 bits, 5-6-5 masks",
       {1, 2, 16, 0, 40, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0, 0, 0x1F, 0x00, 0, 0}, -1, true, BI_BITFIELDS},
       kRed,
       kBlue},
  };
  for (const auto& k : cases) {
    std::int32_t w = 0, h = 0;
    HBITMAP bitmap = Load(k.shape, &w, &h);
    ASSERT_NE(bitmap, nullptr) << k.name;
    EXPECT_EQ(w, k.shape.width) << k.name;
    EXPECT_EQ(h, 2) << k.name;
    EXPECT_EQ(PixelOf(bitmap, 0, 1), k.bottomLeft) << k.name;
    EXPECT_EQ(PixelOf(bitmap, 0, 0), k.topLeft) << k.name;
    DeleteObject(bitmap);
  }
}

TEST_F(BmpFileTest, UnsoundFilesGiveNone) {
  BmpShape ok{1, 2, 8, 16, 40, std::vector<std::uint32_t>(16, 0), {15, 0, 0, 0, 1, 0, 0, 0}};
  const auto with = [&](auto change) {
    BmpShape s = ok;
    change(s);
    return s;
  };
  const struct {
    const char* name;
    BmpShape shape;
  } cases[] = {
      {"12-byte header", with([](BmpShape& s) { s.headerSize = 12; })},
      {"truncated rows", with([](BmpShape& s) { s.rows.resize(5); })},
      {"huge width", with([](BmpShape& s) { s.width = 100000; })},
      {"huge height", with([](BmpShape& s) { s.height = -2147483647 - 1; })},
      {"4096 square in a small file", with([](BmpShape& s) { s.width = s.height = 4096; })},
      {"more colours than bits", with([](BmpShape& s) {
         s.clrUsed = 257;
         s.table.resize(257);
       })},
      {"table past the end", with([](BmpShape& s) {
         s.clrUsed = 256;
         s.rows.clear();
         s.offBits = 14 + 40;
       })},
      {"bits offset past the end", with([](BmpShape& s) {
         s.offBits = 0x7FFFFFFF;
         s.pad = false;
       })},
      {"12 bits", with([](BmpShape& s) { s.bits = 12; })},
  };
  for (const auto& k : cases) {
    std::int32_t w = -1, h = -1;
    EXPECT_EQ(Load(k.shape, &w, &h), nullptr) << k.name;
    EXPECT_EQ(w, 0) << k.name;
    EXPECT_EQ(h, 0) << k.name;
  }
  EXPECT_EQ(PicLoadBmpFile(u"C:\\pics\\none.bmp", nullptr, nullptr), nullptr);
}

// ---- Colour ----

TEST_F(PicturesTest, AdjustColourByHand) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  UiRecord* record = c.record();
  const struct {
    const char* name;
    std::int32_t values[6];  // brightness, contrast, saturation, red, green, blue
    int grey;
    COLORREF in;
    COLORREF out;
  } cases[] = {
      {"neutral", {50, 50, 50, 50, 50, 50}, 0, RGB(12, 34, 56), RGB(12, 34, 56)},
      {"neutral keeps colour when grey", {50, 50, 50, 50, 50, 50}, 1, RGB(12, 34, 56), RGB(12, 34, 56)},
      // Y = (30 x 200 + 59 x 100 + 11 x 50) / 100 = 124; balance ignored.
      {"grey gives luma", {50, 50, 50, 51, 50, 50}, 1, RGB(200, 100, 50), RGB(124, 124, 124)},
      {"contrast 100 keeps 128", {50, 100, 50, 50, 50, 50}, 0, RGB(128, 255, 128), RGB(128, 255, 128)},
      {"contrast 0", {50, 0, 50, 50, 50, 50}, 0, RGB(255, 255, 0), RGB(205, 205, 50)},
      // k = 15: Y 100 -> 143 x 100 / 128 = 111; Y 200 -> (113 x 200 + 255 x 15) / 128 = 206.
      {"brightness below 128", {60, 50, 50, 50, 50, 50}, 0, RGB(100, 100, 100), RGB(111, 111, 111)},
      {"brightness above 128", {60, 50, 50, 50, 50, 50}, 0, RGB(200, 200, 200), RGB(206, 206, 206)},
      // Y = 109, dR = 41 -> 158 x 41 / 128 = 50, dB = -59 -> -72;
      // G = 109 - 1500 / 59 + 792 / 59 = 109 - 25 + 13.
      {"saturation", {50, 50, 70, 50, 50, 50}, 0, RGB(150, 100, 50), RGB(159, 97, 37)},
      {"green balance", {50, 50, 50, 50, 60, 50}, 0, RGB(10, 20, 30), RGB(10, 30, 30)},
      {"red balance clamps", {50, 50, 50, 0, 50, 50}, 0, RGB(10, 20, 30), RGB(0, 20, 30)},
  };
  for (const auto& k : cases) {
    std::memcpy(record->colourAdjust, k.values, sizeof k.values);
    EXPECT_EQ(PicAdjustColor(c, k.in, k.grey), k.out) << k.name;
  }
}

TEST_F(PicturesTest, TrueColourDisplayMakesNoPalette) {
  Canvas canvas(4, 4, kWhite);
  PicPaletteBlock block{};
  EXPECT_EQ(PicPalette(&block, nullptr, 0, 0), 0u);
  EXPECT_EQ(PicPalette(&block, canvas.dc, 3, kRed), 0u);
  EXPECT_EQ(PicPalette(&block, canvas.dc, -1, 0), 0u);
  EXPECT_EQ(block.entries[3].peRed, 0);
}

TEST_F(PicturesTest, ComctlVersionFromTheSystemDirectory) {
  // The stand-in reports 5.82 without visual styles and 6.10 with them.
  EXPECT_EQ(UiGetComctlVersion(), 582);
  plat::MachineFacts facts = plat::Facts();
  facts.themes = true;
  ASSERT_TRUE(plat::SetFacts(facts));
  EXPECT_EQ(UiGetComctlVersion(), 610);
  facts.themes = false;
  plat::SetFacts(facts);
}

// ---- Placement and layering ----

class PlacementTest : public PicturesTest {
 protected:
  void SetUp() override {
    PicturesTest::SetUp();
    InstallBitmapDll();
    c_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(c_->ctx, nullptr);
    c_->record()->buttonFaceColour = kFace;
  }
  void TearDown() override {
    c_.reset();
    PicturesTest::TearDown();
  }
  // Places the picture into the canvas through the paint DC.
  void Place(Canvas& canvas, HWND window, const RECT* rect, std::uint16_t id, std::uint32_t flags) {
    c_->record()->paintDC = canvas.dc;
    PicPlaceBitmap(*c_, nullptr, nullptr, window, rect, id, flags, 0);
    c_->record()->paintDC = nullptr;
  }
  std::unique_ptr<UiContext> c_;
};

TEST_F(PlacementTest, WithoutWindowOrRowThePictureIsCentred) {
  Canvas canvas(200, 150, kRed);
  const RECT r{0, 0, 200, 150};
  Place(canvas, nullptr, &r, 8000, 0);
  // 108 x 91 centred: its origin at (46, 30); the body starts at (10, 15).
  EXPECT_EQ(canvas.at(46 + 10, 30 + 15), kBodyGrey);
  EXPECT_EQ(canvas.at(46 + 9, 30 + 15), kFace);
  EXPECT_EQ(canvas.at(46 + 97, 30 + 79), kBodyGrey);
  EXPECT_EQ(canvas.at(46 + 98, 30 + 79), kFace);
}

TEST_F(PlacementTest, RowOffsetsBackgroundAndRightAlignment) {
  HWND window = Window(200, 150);
  {
    // The mark's row puts it at (118, 22); its blue square starts 3 in.
    Canvas canvas(200, 150, kRed);
    Place(canvas, window, nullptr, 6801, 0);
    EXPECT_EQ(canvas.at(118 + 3, 22 + 3), kBlue);
    EXPECT_EQ(canvas.at(118 + 2, 22 + 3), kFace);
    EXPECT_EQ(canvas.at(118 + 9, 22 + 9), kBlue);
  }
  {
    // A background picture at the origin records its size.
    Canvas canvas(200, 150, kRed);
    Place(canvas, window, nullptr, 6205, 0);
    EXPECT_EQ(canvas.at(0, 0), kBackdrop);
    EXPECT_EQ(canvas.at(100, 60), kPrinterBody);
    EXPECT_EQ(canvas.at(147, 5), kRed);
    EXPECT_EQ(c_->record()->pictureSizeKnown, 1);
    EXPECT_EQ(c_->record()->pictureWidth, 147);
    EXPECT_EQ(c_->record()->pictureHeight, 123);
    c_->record()->pictureSizeKnown = 0;
  }
  {
    // 0x20: the 10-pixel picture's right edge on the window's.
    Canvas canvas(200, 150, kRed);
    Place(canvas, window, nullptr, 8001, kPicRight);
    EXPECT_EQ(canvas.at(199, 5), kWhite);
    EXPECT_EQ(canvas.at(190, 5), kWhite);
    EXPECT_EQ(canvas.at(189, 5), kFace);
  }
}

TEST_F(PlacementTest, KeyColoursShowWhatLiesBelow) {
  const RECT r{0, 0, 200, 150};
  {
    // 4 bits: the bottom-left pixel's white is the key.
    Canvas canvas(200, 150, kGreen);
    PicComposite(*c_, nullptr, nullptr, canvas.dc, &r, 0, 0, PicById(8000), kPicTransparent, 0);
    EXPECT_EQ(canvas.at(0, 0), kGreen);
    EXPECT_EQ(canvas.at(10, 15), kBodyGrey);
    EXPECT_EQ(canvas.at(10, 40), kRed);
    EXPECT_EQ(canvas.at(150, 100), kGreen);
  }
  {
    // 8 bits: only 0x3300CC is the key; white stays white.
    Canvas canvas(200, 150, kRed);
    PicComposite(*c_, nullptr, nullptr, canvas.dc, &r, 0, 0, PicById(8001), kPicTransparent, 0);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(0, 5), kWhite);
    EXPECT_EQ(canvas.at(4, 4), kBlue);
  }
  {
    // True colour: no mask, the rectangle around it stays black.
    Canvas canvas(200, 150, kRed);
    PicComposite(*c_, nullptr, nullptr, canvas.dc, &r, 0, 0, PicById(8002), kPicTransparent, 0);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(4, 4), kBlue);
    EXPECT_EQ(canvas.at(20, 20), RGB(0, 0, 0));
  }
  {
    // Opaque: the picture covers what lies below, key included.
    Canvas canvas(200, 150, kRed);
    PicComposite(*c_, nullptr, nullptr, canvas.dc, &r, 0, 0, PicById(8001), kPicOpaque, 0);
    EXPECT_EQ(canvas.at(0, 0), RGB(0xCC, 0x00, 0x33));
    EXPECT_EQ(canvas.at(20, 20), kRed);
  }
}

TEST_F(PlacementTest, ThemedTabBackgroundOnlyOnModelessPagesWithoutGivenDc) {
  plat::MachineFacts facts = plat::Facts();
  facts.themes = true;
  ASSERT_TRUE(plat::SetFacts(facts));
  c_->record()->buttonFaceColour = GetSysColor(COLOR_BTNFACE);
  HWND pageWindow = Window(200, 150);
  PageDescriptor page{};
  page.hwnd = pageWindow;
  ControlEntry control{};
  control.hwnd = pageWindow;
  const RECT r{0, 0, 200, 150};
  // The theme's pane paints a raised edge at the page's bottom-right corner;
  // the flat background is the button face there.
  const auto corner = [&](std::uint32_t modal, int givenDc) {
    page.modal = modal;
    Canvas canvas(200, 150, kRed);
    PicComposite(*c_, &page, &control, canvas.dc, &r, 100, 75, PicById(8000), kPicCentreX | kPicCentreY, givenDc);
    EXPECT_EQ(canvas.at(46 + 10, 30 + 15), kBodyGrey);
    return canvas.at(199, 149);
  };
  EXPECT_NE(corner(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(corner(1, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(corner(0, 1), GetSysColor(COLOR_BTNFACE));
  facts.themes = false;
  plat::SetFacts(facts);
  EXPECT_EQ(corner(0, 0), GetSysColor(COLOR_BTNFACE));
}

// The entries of a drawing log that write pixels (clipping changes none).
std::vector<std::string> Writes(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind("IntersectClipRect", 0) != 0) out.push_back(line);
  return out;
}

TEST_F(PlacementTest, TwentyPicturesOneCacheOneWindowWrite) {
  HWND window = Window(200, 150);
  ShowWindow(window, SW_SHOW);
  plat::dc::TakeWindowLog(window);
  UiRecord* record = c_->record();
  PicBeginCache(*c_);
  HDC first = nullptr;
  for (int i = 0; i < 20; ++i) {
    PicPlaceBitmap(*c_, nullptr, nullptr, window, nullptr, i % 2 == 0 ? 6801 : 8001, kPicTransparent, 0);
    if (i == 0) first = record->cacheDc;
    ASSERT_NE(record->cacheDc, nullptr);
    EXPECT_EQ(record->cacheDc, first);
  }
  EXPECT_TRUE(Writes(plat::dc::TakeWindowLog(window)).empty());
  PicFlushCache(*c_, window, nullptr);
  EXPECT_EQ(record->cacheDc, nullptr);
  EXPECT_EQ(record->cacheArmed, 0);
  const std::vector<std::string> log = Writes(plat::dc::TakeWindowLog(window));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("BitBlt 0,0,200,150", 0), 0u) << log[0];
}

TEST_F(PlacementTest, ColourOverrideRecolours) {
  // A module's colour answer (red balance +50) recolours the background
  // picture once, through the masked path.
  UiRecord* record = c_->record();
  for (std::int32_t& v : record->colourAdjust) v = 50;
  record->colourAdjust[3] = 100;  // red balance +50
  record->colourOverridden = 1;
  Canvas canvas(200, 150, kRed);
  HWND window = Window(200, 150);
  Place(canvas, window, nullptr, 6205, 0);
  EXPECT_EQ(record->colourOverridden, 0);
  EXPECT_EQ(record->pictureWidth, 147);
  // The sample printer is monochrome (item 234 at value 0): the picture
  // turns grey, each colour its luma (30 R + 59 G + 11 B) / 100.
  ASSERT_EQ(CtxGetItemValueId(*c_, item::kdmMachineTypeColor), 0u);
  EXPECT_EQ(canvas.at(100, 60), RGB(221, 221, 221));  // the body (220, 222, 226)
  EXPECT_EQ(canvas.at(0, 0), RGB(230, 230, 230));     // the backdrop (224, 232, 240)
}

// On a 256-colour display the background picture reaches the window through
// a palette of its recoloured entries: each lands exactly where, without the
// palette, the display would show the nearest of its static colours. The
// display's answer is probed once per process, so the check runs in a fresh
// process whose display is 256-colour from the start.
TEST_F(PlacementTest, PaletteDisplayRealisesTheRecolouredEntries) {
  struct Case {
    const char* name;
    bool overridden;  // red balance +50 on the monochrome printer: grey
    int x, y;
    COLORREF shown;
    COLORREF nearestStatic;
  };
  const Case cases[] = {
      {"backdrop", false, 0, 0, kBackdrop, RGB(255, 251, 240)},
      {"printer body", false, 100, 60, kPrinterBody, RGB(192, 220, 192)},
      {"grey backdrop", true, 0, 0, RGB(230, 230, 230), RGB(255, 251, 240)},
      {"grey body", true, 100, 60, RGB(221, 221, 221), RGB(192, 220, 192)},
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [&] {
    int faults = 0;
    const auto expect = [&](bool ok, const char* what, const char* name, COLORREF got) {
      if (ok) return;
      std::fprintf(stderr, "%s %s: got %06X\n", name, what, static_cast<unsigned>(got));
      ++faults;
    };
    expect(plat::SetDisplayFacts(plat::DisplayFacts{8}), "set to 256 colours", "display", 0);
    PicPaletteBlock block{};
    expect(PicPalette(&block, nullptr, 0, 0) == 1, "needs a palette", "display", 0);
    HWND window = Window(200, 150);
    ShowWindow(window, SW_SHOW);
    UiRecord* record = c_->record();
    for (const Case& k : cases) {
      for (std::int32_t& v : record->colourAdjust) v = 50;
      if (k.overridden) record->colourAdjust[3] = 100;
      record->colourOverridden = k.overridden ? 1 : 0;
      HDC dc = GetDC(window);
      expect(GetNearestColor(dc, k.shown) == k.nearestStatic, "static colour before", k.name,
             GetNearestColor(dc, k.shown));
      record->paintDC = dc;
      PicPlaceBitmap(*c_, nullptr, nullptr, window, nullptr, 6205, 0, 0);
      record->paintDC = nullptr;
      expect(GetPixel(dc, k.x, k.y) == k.shown, "drawn", k.name, GetPixel(dc, k.x, k.y));
      // The window's own palette is back in place afterwards.
      expect(GetNearestColor(dc, k.shown) == k.nearestStatic, "static colour after", k.name,
             GetNearestColor(dc, k.shown));
      ReleaseDC(window, dc);
    }
    std::_Exit(faults == 0 ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// ---- Button face ----

TEST_F(PicturesTest, ButtonFaceEdgesCaptionAndFocus) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  HWND button = Window(60, 24);
  const RECT r{0, 0, 60, 24};
  const struct {
    int pressed;
    int outerTl, innerTl, outerBr, innerBr;
  } edges[] = {
      {0, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},
      {1, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT},
  };
  for (const auto& e : edges) {
    Canvas canvas(60, 24, kRed);
    CtlDrawButtonFace(c, nullptr, nullptr, nullptr, canvas.dc, &r, e.pressed, 0);
    // Mid-edge pixels of the two frames.
    EXPECT_EQ(canvas.at(30, 0), GetSysColor(e.outerTl)) << e.pressed;
    EXPECT_EQ(canvas.at(0, 12), GetSysColor(e.outerTl)) << e.pressed;
    EXPECT_EQ(canvas.at(30, 1), GetSysColor(e.innerTl)) << e.pressed;
    EXPECT_EQ(canvas.at(30, 23), GetSysColor(e.outerBr)) << e.pressed;
    EXPECT_EQ(canvas.at(59, 12), GetSysColor(e.outerBr)) << e.pressed;
    EXPECT_EQ(canvas.at(30, 22), GetSysColor(e.innerBr)) << e.pressed;
    EXPECT_EQ(canvas.at(30, 12), GetSysColor(COLOR_BTNFACE)) << e.pressed;
  }
  const auto drawn = [&](std::uint16_t override, int focused, int* width) {
    c.record()->captionOverride = override;
    Canvas canvas(60, 24, kRed);
    *width = CtlDrawButtonFace(c, nullptr, nullptr, button, canvas.dc, &r, 0, focused);
    return plat::dc::DrawLog(canvas.dc);
  };
  const auto has = [](const std::vector<std::string>& log, const std::string& prefix) {
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  };
  int width = 0;
  std::vector<std::string> log = drawn(0, 0, &width);
  EXPECT_TRUE(has(log, "DrawText")) << "no caption";
  EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("\"...\"") != std::string::npos; }), log.end());
  EXPECT_GT(width, 0);
  log = drawn(0xFFFF, 0, &width);
  EXPECT_FALSE(has(log, "DrawText"));
  EXPECT_EQ(width, 0);
  log = drawn(39001, 1, &width);
  EXPECT_FALSE(has(log, "DrawText"));
  EXPECT_TRUE(has(log, "FillPath"));
  // Focused: one pixel in for the face, two frames, then two more.
  EXPECT_TRUE(has(log, "DrawFocusRect 4,4,56,20"));
}

}  // namespace
}  // namespace kvdltest
