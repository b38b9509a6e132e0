// Enabling a device record on a printer of the sample model: what the
// settings turn into in GDIINFO and DEVINFO, the caller's DEVMODE copy, the
// filter list, refusal of a damaged record, and enable under failing
// allocations.
#include <cstring>
#include <thread>
#include <vector>

#include "code64/gr64/gr_items.h"
#include "gr_fixture.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"

namespace kvdltest {
namespace {

using GrEnableTest = GrTest;

// Enable() is called without a DEVMODE here, which is why the record's devmode must stay null. The
// magic is checked at both ends of the record, and stream.owner must point back at the record
// itself.
TEST_F(GrEnableTest, TheRecordCarriesItsMagicPoolContextAndCopies) {
  ASSERT_NE(Enable(), nullptr) << GetLastError();
  EXPECT_TRUE(GrIsValidPdev(pdev_));
  EXPECT_EQ(pdev_->headMagic, kGrPdevMagic);
  EXPECT_EQ(pdev_->tailMagic, kGrPdevMagic);
  EXPECT_NE(pdev_->settings, nullptr);
  EXPECT_NE(pdev_->pool, nullptr);
  EXPECT_EQ(pdev_->printer, printer_);
  EXPECT_EQ(pdev_->stream.printer, printer_);
  EXPECT_EQ(pdev_->stream.owner, pdev_);
  EXPECT_EQ(pdev_->engineDevice, engine_->Handle());
  EXPECT_NE(pdev_->module, nullptr);
  EXPECT_NE(pdev_->clipCache, nullptr);
  EXPECT_EQ(pdev_->fontTable, nullptr);
  EXPECT_EQ(pdev_->devmode, nullptr);
  EXPECT_EQ(pdev_->osVersion.dwMajorVersion, 10u);
  EXPECT_EQ(std::u16string(pdev_->spoolDllName), u"QX36L790.DLL");
  EXPECT_EQ(got_.devinfo.cFonts, 0u);
  EXPECT_EQ(got_.devinfo.hpalDefault, pdev_->palette);
  EXPECT_EQ(got_.gdi.ulVersion, 0x500u);
  EXPECT_EQ(got_.gdi.ulHorzRes, static_cast<ULONG>(pdev_->printWidthDots));
  EXPECT_EQ(pdev_->surfaceWidth, pdev_->printWidthDots);
  EXPECT_EQ(pdev_->surfaceHeight, pdev_->printLengthDots);
  EXPECT_GT(pdev_->printWidthDots, 0);
}

// The sample prints in black: with its own defaults, in the vector mode and
// in the raster mode, GDI is told of a one-colour device of two colours, and
// a raster page is made one bit deep (it was told of a colour device, whose
// pages GDI and the driver made 24 bits deep for a black printer).
TEST_F(GrEnableTest, TheBlackSamplesDefaultsTellGdiOfOneColour) {
  // The mode is switched by writing the item into the enabled record's settings and calling
  // Reload({}). The GDI structures in got_ are read only after that, because the values from
  // Enable() were worked out before the item changed.
  for (const std::uint64_t raster : {0u, 1u}) {
    SCOPED_TRACE(raster != 0 ? "raster" : "vector");
    ASSERT_NE(Enable(), nullptr) << GetLastError();
    CtxSetItemValue(pdev_->settings, item::kdmImagePrint, raster);
    Reload({});
    EXPECT_EQ(pdev_->colorMode, 1);
    EXPECT_EQ(pdev_->dmColor, 1);
    EXPECT_EQ(got_.gdi.cBitsPixel, 1u);
    EXPECT_EQ(got_.gdi.cPlanes, 1u);
    EXPECT_EQ(got_.gdi.ulNumColors, 2u);
    EXPECT_EQ(got_.gdi.ulNumPalReg, 2u);
    if (raster != 0) {
      EXPECT_EQ(got_.gdi.ulHTOutputFormat, 0u);
      EXPECT_EQ(got_.devinfo.iDitherFormat, BMF_1BPP);
    }
  }
}

// The caller's DEVMODE is copied only when its header's sizes are sound;
// otherwise the record is made as without one.
TEST_F(GrEnableTest, TheCallersDevmodeIsCopiedOnlyWithinSoundSizes) {
  // The rows sit on the limits. A dmSize of 188 is the smallest one accepted and 187 is refused.
  // Size and extra together may reach 65535, as in the fifth row, while a full 65535 extra bytes
  // on top of a whole DEVMODEW is too much.
  struct Case {
    WORD size, extra;
    bool copied;
  };
  const Case cases[] = {
      {sizeof(DEVMODEW), 0, true},
      {188, 16, true},
      {187, 0, false},
      {0, 0, false},
      {sizeof(DEVMODEW), 65535 - sizeof(DEVMODEW), true},
      {sizeof(DEVMODEW), 65535, false},
  };
  for (const Case& c : cases) {
    // The buffer has one DEVMODEW more than the sizes claim, so clearing a whole structure below
    // stays in bounds even when dmSize is 0 or 187. The 0x5A fill survives past that structure, so
    // in the 65535-byte row a copy that stopped early would differ in the comparison.
    std::vector<BYTE> bytes(std::size_t{c.size} + c.extra + sizeof(DEVMODEW), 0x5A);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    std::memset(dm, 0, sizeof *dm);
    dm->dmSize = c.size;
    dm->dmDriverExtra = c.extra;
    dm->dmSpecVersion = 0x401;
    ASSERT_NE(Enable(dm), nullptr) << c.size << "+" << c.extra;
    // A refused DEVMODE is no failure of the enable: the ASSERT above has already required a
    // record, and only its devmode pointer stays null.
    if (!c.copied) {
      EXPECT_EQ(pdev_->devmode, nullptr) << c.size << "+" << c.extra;
      continue;
    }
    ASSERT_NE(pdev_->devmode, nullptr) << c.size << "+" << c.extra;
    // The comparison spans the public part and the driver's extra bytes, for example 188 + 16 =
    // 204 bytes in the second row.
    EXPECT_EQ(std::memcmp(pdev_->devmode, dm, std::size_t{c.size} + c.extra), 0);
  }
}

// One row of the settings table: the items are written into the record's settings by id, and after
// a reload check receives the record with the GDIINFO and DEVINFO made from it. Items that a row
// doesn't list keep the values they had after Enable(), so a row names those its expectations
// depend on.
struct GdiCase {
  const char* name;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
  std::function<void(const GrPdev&, const GDIINFO&, const DEVINFO&)> check;
};

// The low byte 0x1F of flGraphicsCaps recurs in the vector rows, and bit 0x2000 is set when EMF
// spooling is off. Expectations mask the caps down to the bits that the row's own items decide.
TEST_F(GrEnableTest, SettingsBecomeTheGdiInformation) {
  const GdiCase cases[] = {
      {"print quality 0 is 600 dpi",
       {{item::dmPrintQuality, 0}},
       [](const GrPdev& p, const GDIINFO& g, const DEVINFO&) {
         // A print quality of 0 must not reach the GDI data as a resolution of 0, since sizes are
         // divided by the resolution. It is replaced by 600.
         EXPECT_EQ(p.resolution, 600);
         EXPECT_EQ(g.ulLogPixelsX, 600u);
         EXPECT_EQ(g.ulLogPixelsY, 600u);
         EXPECT_EQ(g.ulAspectX, 600u);
         EXPECT_EQ(g.ulAspectY, 600u);
         // The diagonal of the two aspects, rounded down: the square root of 600 * 600 + 600 * 600
         // is about 848.5, which gives 848.
         EXPECT_EQ(g.ulAspectXY, 848u);
         EXPECT_EQ(g.denStyleStep, 24);
         // 600 dpi in both directions gives 7, in line with the 2400 x 600 row of the halftone
         // test below, where the smaller value is 600 too.
         EXPECT_EQ(g.ulHTPatternSize, 7u);
         EXPECT_EQ(g.flTextCaps, 0x581Fu);
         EXPECT_EQ(g.flHTFlags, 2u);
         EXPECT_EQ(g.ulPrimaryOrder, 4u);
         EXPECT_EQ(g.ciDevice.Red.x, 6380);
         EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
       }},
      {"print area 2 in millimetres",
       {{item::kdmExtPrintArea, 2}},
       [](const GrPdev& p, const GDIINFO& g, const DEVINFO&) {
         // The record keeps tenths of a millimetre, so dividing by 10 gives whole millimetres and
         // drops the remainder: 2032 tenths become 203.
         EXPECT_EQ(g.ulHorzSize, static_cast<ULONG>(p.printWidthMm10 / 10));
         EXPECT_EQ(g.ulVertSize, static_cast<ULONG>(p.printLengthMm10 / 10));
         // An inch is 254 tenths of a millimetre. A width of 4800 dots at 600 dpi would be 4800 *
         // 254 / 600 = 2032 tenths. Multiplying before dividing keeps the precision in integer
         // arithmetic.
         EXPECT_EQ(p.printWidthMm10, p.printWidthDots * 254 / p.resolution);
       }},
      {"print area 0 in negative micrometres",
       {{item::kdmExtPrintArea, 0}},
       [](const GrPdev& p, const GDIINFO& g, const DEVINFO&) {
         // GDI reads a negative size as micrometres. A tenth of a millimetre is 100 micrometres,
         // so 2032 tenths become -203200. The field is unsigned, hence the cast before comparing.
         EXPECT_EQ(static_cast<LONG>(g.ulHorzSize), -100 * p.printWidthMm10);
         EXPECT_EQ(static_cast<LONG>(g.ulVertSize), -100 * p.printLengthMm10);
       }},
      {"raster one-colour monochrome",
       {{item::kdmImagePrint, 1}, {item::kdmColorProcess, 1}, {item::dmColor, 1}, {item::dmPrintQuality, 600}},
       [](const GrPdev& p, const GDIINFO& g, const DEVINFO& d) {
         EXPECT_EQ(p.rasterMode, 1);
         EXPECT_EQ(g.cBitsPixel, 1u);
         EXPECT_EQ(g.cPlanes, 1u);
         EXPECT_EQ(g.ulNumColors, 2u);
         EXPECT_EQ(g.ulNumPalReg, 2u);
         EXPECT_EQ(g.ulHTOutputFormat, 0u);
         EXPECT_EQ(d.iDitherFormat, BMF_1BPP);
         EXPECT_EQ(d.cxDither, 8);
         EXPECT_EQ(d.cyDither, 8);
         // Two bits are masked out before the comparison. Bit 0x2000 follows the EMF spooling
         // item, which this row doesn't set and which has rows of its own.
         EXPECT_EQ(d.flGraphicsCaps & ~0x2000u & ~0x2000000u, 0x430u | 0x800000u);
         plat::engine::Palette pal;
         ASSERT_TRUE(plat::engine::GetPalette(d.hpalDefault, &pal));
         EXPECT_EQ(pal.mode, PAL_INDEXED);
         // The order matters as much as the colours: in a one-bit bitmap index 0 is black and
         // index 1 is white.
         EXPECT_EQ(pal.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
       }},
      {"raster colour",
       {{item::kdmImagePrint, 1}, {item::kdmColorProcess, 1}, {item::dmColor, 2}},
       [](const GrPdev&, const GDIINFO& g, const DEVINFO& d) {
         // A colour raster page is announced as three planes of 8 bits, while the vector row below
         // announces one plane of 24. The dither format is 24 bits per pixel all the same.
         EXPECT_EQ(g.cBitsPixel, 8u);
         EXPECT_EQ(g.cPlanes, 3u);
         EXPECT_EQ(g.ulHTOutputFormat, 6u);
         EXPECT_EQ(d.iDitherFormat, BMF_24BPP);
         EXPECT_EQ(d.cxDither, 0);
         plat::engine::Palette pal;
         ASSERT_TRUE(plat::engine::GetPalette(d.hpalDefault, &pal));
         EXPECT_EQ(pal.mode, PAL_BGR);
       }},
      {"vector colour mode 2",
       {{item::kdmImagePrint, 0}, {item::kdmColorProcess, 2}},
       [](const GrPdev&, const GDIINFO& g, const DEVINFO& d) {
         EXPECT_EQ(g.cBitsPixel, 24u);
         EXPECT_EQ(g.cPlanes, 1u);
         EXPECT_EQ(g.ulNumColors, 0xFFFFFFu);
         EXPECT_EQ(d.flGraphicsCaps & 0xFFu, 0x1Fu);
       }},
      {"vector colour mode forced to 2",
       {{item::kdmImagePrint, 0}, {item::kdmColorProcess, 0}, {item::kdmHidden2Func9, 1}},
       [](const GrPdev& p, const GDIINFO& g, const DEVINFO&) {
         // kdmColorProcess asks for 0, but kdmHidden2Func9 overrides it, and the pixel depth
         // follows the forced mode and not the item.
         EXPECT_EQ(p.colorMode, 2);
         EXPECT_EQ(g.cBitsPixel, 24u);
       }},
      {"vector one colour on a colour page",
       {{item::kdmImagePrint, 0}, {item::kdmColorProcess, 1}, {item::dmColor, 2}},
       [](const GrPdev&, const GDIINFO& g, const DEVINFO&) {
         // The surface is still one bit deep, yet because dmColor is 2 GDI is told of 8 colours
         // and 20 palette entries, where the monochrome raster row has 2 and 2.
         EXPECT_EQ(g.cBitsPixel, 1u);
         EXPECT_EQ(g.ulNumColors, 8u);
         EXPECT_EQ(g.ulNumPalReg, 20u);
       }},
      {"one-bit vector surface",
       {{item::kdmImagePrint, 0}, {item::kdmColorProcess, 1}, {item::dmColor, 1}, {item::kdmHiddenFunc30, 1}},
       [](const GrPdev&, const GDIINFO& g, const DEVINFO&) { EXPECT_EQ(g.ulHTOutputFormat, 0u); }},
      {"pass-through forces vector mode",
       {{item::kdmImagePrint, 1}, {item::kdmRidIzedir, 1}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO& d) {
         // The row asks for raster mode and pass-through together. Pass-through wins: rasterMode
         // ends at 0 and the caps are those of a vector device.
         EXPECT_EQ(p.passThrough, 1);
         EXPECT_EQ(p.rasterMode, 0);
         EXPECT_EQ(d.flGraphicsCaps & 0xFFFu, 0x1Fu);
       }},
      {"EMF spooling on",
       {{item::kdmExtOutputEMFSpool, 1}},
       [](const GrPdev&, const GDIINFO&, const DEVINFO& d) { EXPECT_EQ(d.flGraphicsCaps & 0x2000u, 0u); }},
      {"EMF spooling off",
       {{item::kdmExtOutputEMFSpool, 0}},
       [](const GrPdev&, const GDIINFO&, const DEVINFO& d) { EXPECT_EQ(d.flGraphicsCaps & 0x2000u, 0x2000u); }},
      {"colour matching by the device",
       {{item::dmColor, 2}, {item::kdmColorMatching, 1}, {item::kdmICMType, 1}},
       [](const GrPdev&, const GDIINFO&, const DEVINFO& d) { EXPECT_NE(d.flGraphicsCaps & GCAPS_ICM, 0u); }},
      {"default font",
       {{item::kdmImagePrint, 0}, {item::kdmLanguageID, 0}, {item::kdmHiddenFunc4, 1}, {item::dmPrintQuality, 600}},
       [](const GrPdev&, const GDIINFO&, const DEVINFO& d) {
         // The height is in device dots: 87 at 600 dpi is about 10.4 points. The width is half the
         // height, rounded down, so both depend on the dmPrintQuality that the row sets.
         EXPECT_EQ(d.lfDefaultFont.lfHeight, 87);
         EXPECT_EQ(d.lfDefaultFont.lfWidth, 43);
         EXPECT_EQ(d.lfDefaultFont.lfWeight, 400);
         EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x11);
         EXPECT_EQ(d.lfDefaultFont.lfOutPrecision, 1);
         EXPECT_EQ(d.lfDefaultFont.lfClipPrecision, 2);
         EXPECT_EQ(std::u16string(d.lfDefaultFont.lfFaceName), u"\u660E\u671D");
         EXPECT_EQ(d.lfAnsiVarFont.lfHeight, 87);
         EXPECT_EQ(d.lfAnsiVarFont.lfCharSet, 0);
         EXPECT_EQ(std::u16string(d.lfAnsiFixFont.lfFaceName), u"\u660E\u671D");
       }},
      {"no default font in raster mode",
       {{item::kdmImagePrint, 1}, {item::kdmLanguageID, 0}, {item::kdmHiddenFunc4, 1}},
       [](const GrPdev&, const GDIINFO&, const DEVINFO& d) {
         // The language and kdmHiddenFunc4 items are the same as in the row above; raster mode
         // alone leaves the font zeroed, with an empty face name.
         EXPECT_EQ(d.lfDefaultFont.lfHeight, 0);
         EXPECT_EQ(d.lfDefaultFont.lfFaceName[0], 0);
       }},
      {"EUDC by the front function bit",
       {{item::kdmHiddenFunc15, 0}, {item::kdmFrontFunc, 0x80}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) { EXPECT_EQ(p.eudcMode, 1u); }},
      {"text as bitmap by the quality item",
       {{item::kdmQualityFuncTextBitmapSupport, 1}, {item::kdmQualityFuncTextBitmap, 1}, {item::kdmHiddenFunc26, 0}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) { EXPECT_EQ(p.textAsBitmap, 1u); }},
      {"text as bitmap by the hidden item",
       {{item::kdmQualityFuncTextBitmapSupport, 0}, {item::kdmQualityFuncTextBitmap, 1}, {item::kdmHiddenFunc26, 0}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) { EXPECT_EQ(p.textAsBitmap, 0u); }},
      {"images reduced on an unscaled page",
       {{item::kdmScaleH, 100}, {item::kdmScaleV, 100}, {item::kdmPrnMethod, 0}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) { EXPECT_EQ(p.reduceImages, 1u); }},
      {"images not reduced when enlarged",
       {{item::kdmScaleH, 200}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) { EXPECT_EQ(p.reduceImages, 0u); }},
      {"images not reduced with print method 7",
       {{item::kdmPrnMethod, 7}},
       [](const GrPdev& p, const GDIINFO&, const DEVINFO&) {
         // Print method 7 is enough to switch image reduction off; the row sets no scale.
         EXPECT_EQ(p.prnMethod7, 1u);
         EXPECT_EQ(p.reduceImages, 0u);
       }},
  };
  for (const GdiCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Enable(), nullptr) << GetLastError();
    Reload({});
    std::vector<std::pair<std::uint16_t, std::uint64_t>> items = c.items;
    // The items go straight into the record's settings context, so nothing derived from them
    // changes until the Reload that follows.
    for (const auto& [id, value] : items) CtxSetItemValue(pdev_->settings, id, value);
    Reload({});
    c.check(*pdev_, got_.gdi, got_.devinfo);
  }
}

// The smaller of the two resolutions picks the size: 2400 x 600 gives 7 like 400 x 400, not 15
// like 2400 x 2400. The pairs 400/399 and 180/179 pin two limits exactly, each one belonging to
// the larger size. With reduce set, 600 x 600 drops from 7 to 5.
TEST_F(GrEnableTest, HalftonePatternSizeTakesTheSmallerResolution) {
  struct Case {
    ULONG x, y;
    int reduce;
    ULONG size;
  };
  const Case cases[] = {{2400, 600, 0, 7}, {2400, 2400, 0, 15}, {1800, 1800, 0, 13}, {1200, 1200, 0, 11},
                        {900, 900, 0, 9},  {400, 400, 0, 7},    {399, 600, 0, 5},    {180, 180, 0, 5},
                        {179, 600, 0, 3},  {600, 600, 1, 5}};
  for (const Case& c : cases) EXPECT_EQ(GrGetHalftonePatternSize(c.x, c.y, c.reduce), c.size) << c.x << "x" << c.y;
}

TEST_F(GrEnableTest, TheAnsiCodePageGivesTheDefaultFontsCharacterSet) {
  struct Case {
    UINT codePage;
    BYTE charset;
  };
  // Code page 437 has no character set of its own here and falls back to 0. Only the default font
  // follows the code page; the ANSI variable font keeps character set 0 even under 932.
  for (const Case& c : {Case{932, 128}, Case{1252, 0}, Case{1251, 204}, Case{437, 0}}) {
    ASSERT_TRUE(plat::SetProcessCodePage(c.codePage));
    ASSERT_NE(Enable(), nullptr);
    EXPECT_EQ(got_.devinfo.lfDefaultFont.lfCharSet, c.charset) << c.codePage;
    EXPECT_EQ(got_.devinfo.lfAnsiVarFont.lfCharSet, 0) << c.codePage;
  }
  // The code page belongs to the whole process, so it is put back to 1252 once the enables are
  // done. The direct lookups below pass their keys explicitly.
  plat::SetProcessCodePage(1252);
  GrCharsetCodePage pair{};
  // The last argument says which half of the pair the key is matched against. A match returns 1
  // and fills in both halves: code page 932 finds character set 128, and character set 136 finds
  // code page 950.
  EXPECT_EQ(GrMapCharsetCodePage(932, &pair, GrLookupCodePage), 1);
  EXPECT_EQ(pair.charset, 128);
  EXPECT_EQ(pair.codePage, 932);
  EXPECT_EQ(GrMapCharsetCodePage(136, &pair, GrLookupCharset), 1);
  EXPECT_EQ(pair.codePage, 950);
  EXPECT_EQ(GrMapCharsetCodePage(0x10000 + 874, &pair, GrLookupCodePage), 1);  // taken as 16 bits
  EXPECT_EQ(pair.charset, 222);
  // 932 is known as a code page but not as a character set, so the same number searched for in the
  // other column returns 0.
  EXPECT_EQ(GrMapCharsetCodePage(932, &pair, GrLookupCharset), 0);
}

// A registered output filter with its force-raw flag forbids EMF spooling.
TEST_F(GrEnableTest, AForceRawFilterForbidsEmfSpooling) {
  // The ini file must exist before Enable(), which looks for the filters. PluginID0 names the
  // section that holds the filter's own keys, and ForceRAW=1 there is what sets forceRawFilter.
  machine_.WriteFile(plat::DriverDirectory() + u"\\KVDLPLUG.ini",
                     "[iKVDLFilter]\r\nCount=1\r\nPluginID0=com.test.raw\r\n[com.test.raw]\r\nForceRAW=1\r\n");
  ASSERT_NE(Enable(), nullptr);
  // EMF spooling is asked for explicitly, so bit 0x2000 at the end can only come from the filter
  // and not from the setting.
  CtxSetItemValue(pdev_->settings, item::kdmExtOutputEMFSpool, 1);
  Reload({});
  EXPECT_EQ(pdev_->filtersPresent, 1);
  EXPECT_EQ(pdev_->forceRawFilter, 1);
  ASSERT_NE(pdev_->filterList, nullptr);
  EXPECT_EQ(pdev_->filterList->count, 1u);
  EXPECT_EQ(got_.devinfo.flGraphicsCaps & 0x2000u, 0x2000u);
}

TEST_F(GrEnableTest, ADamagedRecordIsRefused) {
  ASSERT_NE(Enable(), nullptr);
  const HDEV engine = pdev_->engineDevice;
  // Only the tail magic is damaged, by one bit, so a hook that looked at the head alone would
  // accept the record.
  pdev_->tailMagic ^= 1;
  // The last error is cleared before each call; otherwise a code left by the previous refusal
  // would pass for this one.
  SetLastError(0);
  DrvCompletePDEV(pdev_, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The call passed a null HDEV, so an unchanged handle shows that nothing was stored before the
  // check.
  EXPECT_EQ(pdev_->engineDevice, engine);
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(pdev_), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(pdev_->surface, nullptr);
  SetLastError(0);
  DrvDisableSurface(pdev_);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // The id starts at a nonzero value to show that DrvQueryFont clears it even when it refuses the
  // record.
  ULONG_PTR id = 7;
  EXPECT_EQ(DrvQueryFont(pdev_, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(id, 0u);
  SetLastError(0);
  DrvDisablePDEV(pdev_);  // refused too: the record is left alone
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Flipping the same bit again restores the magic. DrvDisablePDEV refuses the record while it is
  // wrong, so without this it could not be released.
  pdev_->tailMagic ^= 1;
}

// Each allocation of an enable failing in turn: the pool, the record, the
// context's creation, the DEVMODE copy and the clip cache fail the enable,
// which frees what it made (the sanitizer build finds any leak). Allocations
// the settings library treats as optional (stored items, the plug-in list)
// leave a sound record, which disables cleanly.
TEST_F(GrEnableTest, EveryFailedAllocationFailsEnableOrLeavesASoundRecord) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmSpecVersion = 0x401;
  // Through the hook table, as GDI calls it: the hook's guard answers a
  // failure that the enable's own steps throw.
  PFN_DrvEnablePDEV hook = nullptr;
  // The hook is found by its index because the table's order is not the order of the index
  // numbers.
  for (ULONG i = 0; i < enableData_.c; ++i)
    if (enableData_.pdrvfn[i].iFunc == INDEX_DrvEnablePDEV)
      hook = reinterpret_cast<PFN_DrvEnablePDEV>(enableData_.pdrvfn[i].pfn);
  ASSERT_NE(hook, nullptr);
  auto enable = [&] {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    return hook(&dm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                nullptr, nullptr, printer_);
  };
  // A first enable compiles the model into the process cache; the count is
  // taken on the second.
  ASSERT_NE(Enable(&dm), nullptr);
  Disable();
  // The cache is purged before the counted run and again before each failing run. All of them then
  // start from the same state, so a call number refers to the same allocation in each.
  CtxPurgeCache(1);
  std::uint64_t calls = 0;
  {
    // An empty plan fails nothing and only counts. The count is read while the plan is still in
    // scope, and before the disable.
    plat::ScopedFault count(plat::FaultPoint::GlobalAlloc, {});
    DHPDEV d = enable();
    calls = plat::FaultCalls(plat::FaultPoint::GlobalAlloc);
    ASSERT_NE(d, nullptr);
    DrvDisablePDEV(d);
  }
  CtxPurgeCache(1);
  ASSERT_GT(calls, 4u);
  std::vector<std::uint64_t> failed;
  for (std::uint64_t call = 1; call <= calls; ++call) {
    DHPDEV d;
    {
      // The fault covers the enable alone. It ends with this block, so the disable and the purge
      // below run with working allocations.
      plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, {.failCall = call});
      d = enable();
    }
    if (d) {
      // An enable that succeeds despite the fault must still return a record with both magics in
      // place, and it is disabled like any other.
      EXPECT_TRUE(GrIsValidPdev(static_cast<GrPdev*>(d))) << call;
      DrvDisablePDEV(d);
    } else {
      failed.push_back(call);
    }
    CtxPurgeCache(1);
  }
  // The pool's head word, the record and, last, the clip cache.
  ASSERT_GE(failed.size(), 3u);
  EXPECT_EQ(failed[0], 1u);
  EXPECT_EQ(failed[1], 2u);
  // The last allocation of an enable is one it can't do without. If the counted run made 9 calls,
  // the ninth must be among the failures, which also exercises the cleanup of everything made
  // before it.
  EXPECT_EQ(failed.back(), calls) << ::testing::PrintToString(failed);
}

}  // namespace
}  // namespace kvdltest
