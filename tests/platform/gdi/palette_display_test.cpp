// A 256-colour display: what it answers about itself, which colours it shows
// before and after a palette is realised on it, and that the default machine
// stays true colour.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/dc.h"
#include "platform/text/display_facts.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

constexpr COLORREF kSalmon = RGB(255, 51, 51);  // no static colour; nearest static is red
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kJade = RGB(10, 200, 90);
constexpr int kRcBitBlt = 0x0001, kRcPalette = 0x0100;
// A colour matched against the realised palette (PALETTERGB).
constexpr COLORREF PaletteRgb(COLORREF c) { return 0x02000000 | c; }

class PaletteDisplayTest : public kvdltest::MachineTest {
 protected:
  void SetDisplayBits(DWORD bits) {
    ASSERT_TRUE(plat::SetDisplayFacts(plat::DisplayFacts{bits}));
  }
  // A two-entry palette of the two chosen colours.
  static HPALETTE MakePalette() {
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {GetRValue(kSalmon), GetGValue(kSalmon), GetBValue(kSalmon), 0};
    lp->palPalEntry[1] = {GetRValue(kJade), GetGValue(kJade), GetBValue(kJade), 0};
    return CreatePalette(lp);
  }
};

TEST_F(PaletteDisplayTest, DeviceCapsFollowTheDisplayDepth) {
  struct Case {
    DWORD bits;
    int bitsPixel, paletteCaps, sizePalette, numColors;
  };
  const Case cases[] = {{32, 32, 0, 0, -1}, {8, 8, kRcPalette, 256, 20}};
  for (const Case& c : cases) {
    SetDisplayBits(c.bits);
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bitsPixel) << c.bits;
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & kRcPalette, c.paletteCaps) << c.bits;
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), c.sizePalette) << c.bits;
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), c.numColors) << c.bits;
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & kRcBitBlt, 0) << c.bits;
    DeleteDC(screen);
  }
}

// Each way of putting a colour on the display, probed with GetPixel: a plain
// RGB colour takes the nearest static colour whatever is realised; a
// palette-relative colour and a copied true-colour bitmap take the nearest
// realised colour; GetNearestColor answers what would be shown.
TEST_F(PaletteDisplayTest, RealisedPaletteChangesWhatIsShown) {
  enum class Way { kFillRgb, kFillPaletteRgb, kCopyBitmap, kNearest };
  struct Case {
    const char* name;
    DWORD bits;
    Way way;
    COLORREF colour;
    bool realise;
    COLORREF shown;
  };
  const Case cases[] = {
      {"true colour fill", 32, Way::kFillRgb, kSalmon, false, kSalmon},
      {"true colour copy", 32, Way::kCopyBitmap, kSalmon, true, kSalmon},
      {"true colour nearest", 32, Way::kNearest, kSalmon, true, kSalmon},
      {"rgb fill, default palette", 8, Way::kFillRgb, kSalmon, false, kRed},
      {"rgb fill, realised", 8, Way::kFillRgb, kSalmon, true, kRed},
      {"palette rgb fill, default palette", 8, Way::kFillPaletteRgb, kSalmon, false, kRed},
      {"palette rgb fill, realised", 8, Way::kFillPaletteRgb, kSalmon, true, kSalmon},
      {"copy, default palette", 8, Way::kCopyBitmap, kSalmon, false, kRed},
      {"copy, realised", 8, Way::kCopyBitmap, kSalmon, true, kSalmon},
      {"copy near an entry, realised", 8, Way::kCopyBitmap, RGB(12, 198, 92), true, kJade},
      {"nearest, default palette", 8, Way::kNearest, kSalmon, false, kRed},
      {"nearest, realised", 8, Way::kNearest, RGB(12, 198, 92), true, kJade},
      {"static colour kept", 8, Way::kNearest, RGB(192, 192, 192), true, RGB(192, 192, 192)},
  };
  for (const Case& c : cases) {
    SetDisplayBits(c.bits);
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    HPALETTE palette = MakePalette();
    ASSERT_NE(palette, nullptr);
    HPALETTE old = SelectPalette(screen, palette, FALSE);
    if (c.realise) {
      EXPECT_EQ(RealizePalette(screen), c.bits == 8 ? 2u : 0u) << c.name;
    }

    const RECT box{0, 0, 4, 4};
    COLORREF got = CLR_INVALID;
    switch (c.way) {
      case Way::kFillRgb:
      case Way::kFillPaletteRgb: {
        const COLORREF colour = c.way == Way::kFillRgb ? c.colour : PaletteRgb(c.colour);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(screen, &box, brush);
        DeleteObject(brush);
        got = GetPixel(screen, 1, 1);
        break;
      }
      case Way::kCopyBitmap: {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(c.colour);
        FillRect(memory, &box, brush);
        DeleteObject(brush);
        BitBlt(screen, 0, 0, 4, 4, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
        got = GetPixel(screen, 2, 2);
        break;
      }
      case Way::kNearest: got = GetNearestColor(screen, c.colour); break;
    }
    EXPECT_EQ(got, c.shown) << c.name;

    SelectPalette(screen, old, FALSE);
    DeleteObject(palette);
    DeleteDC(screen);
  }
}

}  // namespace
