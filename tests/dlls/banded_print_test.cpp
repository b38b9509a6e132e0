// The banded sample printed as a person prints it: kvdlhost print through
// the graphics DLL loaded from the driver directory in raster mode, the job
// drawn by kvdldump's rasteriser. Its page equals the engine's drawing of
// the same script into one whole-page bitmap (a reference driver of this
// test, whose single band is the page and which hooks nothing): dot for dot
// but for the stretch, which the graphics DLL halftones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gr_draw_fixture.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine.h"
#include "platform/modules/modules.h"
#include "platform/text/machine.h"

namespace kvdltest {
namespace {

// ---- The reference driver: the device kvdlhost showed, one band a page ----

struct Reference {
  GDIINFO gdi{};
  ULONG format = BMF_1BPP;
  HDEV hdev = nullptr;
  HPALETTE palette = nullptr;
  HSURF surface = nullptr;
  std::vector<std::uint8_t> page;  // the band's bytes when it was done
  LONG stride = 0;
} g_reference;

DHPDEV RefEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG cjDevInfo, DEVINFO* info,
                     HDEV, LPWSTR, HANDLE) {
  std::memcpy(caps, &g_reference.gdi, std::min<ULONG>(cjCaps, sizeof(GDIINFO)));
  DEVINFO di{};
  ULONG colours[2] = {0x000000, 0xFFFFFF};
  g_reference.palette = g_reference.format == BMF_1BPP ? EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0)
                                                       : EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  di.iDitherFormat = g_reference.format;
  di.hpalDefault = g_reference.palette;
  std::memcpy(info, &di, std::min<ULONG>(cjDevInfo, sizeof(DEVINFO)));
  return reinterpret_cast<DHPDEV>(&g_reference);
}
void RefCompletePDEV(DHPDEV, HDEV hdev) { g_reference.hdev = hdev; }
void RefDisablePDEV(DHPDEV) {
  if (g_reference.palette) EngDeletePalette(g_reference.palette);
  g_reference.palette = nullptr;
}
HSURF RefEnableSurface(DHPDEV) {
  SIZEL size{static_cast<LONG>(g_reference.gdi.ulHorzRes), static_cast<LONG>(g_reference.gdi.ulVertRes)};
  HSURF s = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, g_reference.format, BMF_TOPDOWN, nullptr));
  if (s && (!EngMarkBandingSurface(s) || !EngAssociateSurface(s, g_reference.hdev, 0))) {
    EngDeleteSurface(s);
    s = nullptr;
  }
  return g_reference.surface = s;
}
void RefDisableSurface(DHPDEV) {
  if (g_reference.surface) EngDeleteSurface(g_reference.surface);
  g_reference.surface = nullptr;
}
BOOL RefStartBanding(SURFOBJ* pso, POINTL* origin) {
  std::memset(pso->pvBits, 0xFF, pso->cjBits);
  *origin = POINTL{0, 0};
  return TRUE;
}
BOOL RefNextBand(SURFOBJ* pso, POINTL* origin) {
  const auto* bits = static_cast<const std::uint8_t*>(pso->pvBits);
  g_reference.page.assign(bits, bits + pso->cjBits);
  g_reference.stride = pso->lDelta;
  *origin = POINTL{-1, -1};
  return TRUE;
}

const DRVFN kReferenceHooks[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(RefEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(RefCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(RefDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(RefEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(RefDisableSurface)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(RefStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(RefNextBand)},
};

BOOL RefEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
  if (size < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
  data->c = static_cast<ULONG>(std::size(kReferenceHooks));
  data->pdrvfn = const_cast<DRVFN*>(kReferenceHooks);
  return TRUE;
}

// ---- The test ----

// The grey the printer receives for a 24-bit picture of a job without colour.
std::uint32_t Grey(std::uint32_t rgb) {
  std::uint32_t l = ((rgb >> 16 & 255) * 306 + (rgb >> 8 & 255) * 601 + (rgb & 255) * 117) >> 10;
  return l * 0x010101;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BandedSample : public GrDrawTest {
 protected:
  void SetUp() override {
    GrDrawTest::SetUp();
    plat::RegisterModule(u"refband.dll", {{"DrvEnableDriver", reinterpret_cast<void*>(&RefEnableDriver)}}, nullptr,
                         nullptr, 0, plat::DriverDirectory());
    g_reference = Reference{};
  }
  void TearDown() override {
    plat::UnregisterModule(u"refband.dll");
    g_reference = Reference{};
    GrDrawTest::TearDown();
  }
};

TEST_F(BandedSample, PrintsAsTheEngineDrawsTheWholePage) {
  const std::string script = std::string(KVDL_SOURCE_DIR) + "/models/scripts/banded.kps";
  const std::string job = machine_.root() + "/job.bin";
  std::string out;
  ASSERT_EQ(RunHost(machine_.root(), "print Office --script '" + script + "' --out '" + job + "' --device", out), 0)
      << out;
  EXPECT_NE(out.find("setting kdmImagePrint=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("printed 1 pages of"), std::string::npos) << out;
  GDIINFO& gdi = g_reference.gdi;
  const std::size_t at = out.find("device: ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "device: %ux%u dots at %ux%u dpi, %u bits x %u planes, %u colours",
                        &gdi.ulHorzRes, &gdi.ulVertRes, &gdi.ulLogPixelsX, &gdi.ulLogPixelsY, &gdi.cBitsPixel,
                        &gdi.cPlanes, &gdi.ulNumColors),
            7)
      << out;
  gdi.ulVersion = 0x500;
  gdi.ulTechnology = DT_RASPRINTER;
  g_reference.format = gdi.cBitsPixel * gdi.cPlanes == 1 ? BMF_1BPP : BMF_24BPP;

  // The job: the page's records are the bands' images alone.
  const std::string bytes = ReadFile(job);
  Drawn drawn{kvdldump::RasterOptions{}};
  kvdldump::DecodeJobStream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), {}, drawn);
  ASSERT_TRUE(drawn.issues.empty()) << ::testing::PrintToString(drawn.issues);
  ASSERT_EQ(drawn.pages.size(), 1u);
  // About 300 KB of one-bit rows a band, in whole 32 lines plus 32; bands
  // go on until one reaches below the page.
  const std::uint64_t stride = (gdi.ulHorzRes + 31) / 32 * 4, lines = 307200 / stride / 32 * 32 + 32;
  const std::size_t bands = gdi.ulVertRes / lines + 1;
  std::vector<std::uint8_t> ops = {0x60, 0x31};
  ops.insert(ops.end(), bands, 0x20);
  ops.push_back(0x61);
  EXPECT_EQ(drawn.ops, ops) << HexDump(drawn.ops.data(), drawn.ops.size());

  // The same script on the reference driver; its setting lines are the
  // graphics DLL's own and change nothing here.
  plat::player::Script parsed;
  std::string parseError;
  ASSERT_TRUE(plat::player::ParseScript(ReadFile(script), parsed, parseError)) << parseError;
  plat::player::PlayOptions options(u"Office", plat::DriverDirectory() + u"\\refband.dll");
  options.applySettings = [](std::vector<BYTE>&, const std::vector<plat::player::SettingValue>&, std::string&) {
    return true;
  };
  ASSERT_TRUE(plat::player::PlayScript(parsed, options, report_, error_)) << error_.what;
  ASSERT_EQ(report_.bands, 1u);
  ASSERT_FALSE(g_reference.page.empty());

  // Dot for dot, but for the stretch (300,3000)-(2300,4000) of a one-bit
  // job: the engine stretched the checker's black and white squares as they
  // stand, the graphics DLL halftoned them, which can move a square's edge
  // by a dot. A job without colour has its 24-bit bands sent as grey.
  const kvdlhost::RgbImage& page = drawn.pages.begin()->second;
  ASSERT_EQ(page.width, static_cast<int>(gdi.ulHorzRes));
  ASSERT_EQ(page.height, static_cast<int>(gdi.ulVertRes));
  std::uint64_t differ = 0, stretchDiffer = 0, ink = 0, stretchInk = 0, referenceStretchInk = 0;
  for (int y = 0; y < page.height; ++y) {
    const std::uint8_t* row = g_reference.page.data() + static_cast<std::int64_t>(y) * g_reference.stride;
    for (int x = 0; x < page.width; ++x) {
      std::uint32_t expected;
      if (g_reference.format == BMF_1BPP) {
        expected = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0x000000;
      } else {
        const std::uint8_t* bgr = row + 3 * x;
        expected = std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
      }
      std::uint32_t got = At(page, x, y);
      if (got != expected && got == Grey(expected)) got = expected;
      const bool stretch = x >= 300 && x < 2300 && y >= 3000 && y < 4000;
      ink += got == 0;
      if (stretch) {
        stretchDiffer += got != expected;
        stretchInk += got == 0;
        referenceStretchInk += expected == 0;
      } else {
        differ += got != expected;
      }
    }
  }
  EXPECT_EQ(differ, 0u);
  // The fill alone inks 4761 x 100 dots; the checker half its box.
  EXPECT_GT(ink, 4761u * 100 + 2000u * 1000 / 3);
  EXPECT_LT(stretchDiffer, 2000u * 1000 / 50);
  EXPECT_NEAR(static_cast<double>(stretchInk), static_cast<double>(referenceStretchInk), 2000.0 * 1000 / 100);
}

}  // namespace
}  // namespace kvdltest
