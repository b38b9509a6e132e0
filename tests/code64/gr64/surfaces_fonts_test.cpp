// Surfaces of both modes, the device-font queries, the ANSI conversion and
// the PATH entry the driver directory gets.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code64/gr64/gr_items.h"
#include "gr_fixture.h"
#include "platform/gdi/engine_internal.h"

namespace kvdltest {
namespace {

using GrSurfaceTest = GrTest;

// Checks four driver areas through the driver's own entry points: the surface made for raster and
// vector pages, the device-font queries, the bounded conversion of UTF-16 to the process code
// page, and the driver directory's entry in PATH. The surface cases load settings into the enabled
// device, set its page size, enable the surface and read it back through the engine's lock. The
// code page and PATH belong to the whole process, so a test that needs particular values sets them
// first.
struct SurfaceLook {
  SIZEL size{};
  ULONG format = 0;
  FLONG hooks = 0;
  bool banding = false;
};

// Width, height and format come from the locked SURFOBJ, hooks and the banding flag from the
// engine's own record of the surface. A surface that cannot be locked gives an all-zero look, so
// the caller's comparisons fail instead of reading through null.
SurfaceLook Look(HSURF surface) {
  SurfaceLook look;
  SURFOBJ* so = EngLockSurface(surface);
  if (!so) return look;
  look.size = so->sizlBitmap;
  look.format = so->iBitmapFormat;
  if (plat::engine::Surface* s = plat::engine::FindSurface(so)) {
    look.hooks = s->hooks;
    look.banding = s->banding;
  }
  EngUnlockSurface(so);
  return look;
}

TEST_F(GrSurfaceTest, SurfacesOfBothModes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
    LONG width, height;
    SurfaceLook want;
  };
  // Banded rows expect the height GrBandHeight gives: 512 for a 7016-dot page, but 300 when the
  // page has just 300. The 24-bit row still gets 512 because the band is sized by the one-bit
  // stride. In the vector rows, setting kdmHiddenFunc5 to 1 clears hook bit 0x2000, turning 0x24EB
  // into 0x4EB.
  const Case cases[] = {
      {"raster one bit",
       {{item::kdmImagePrint, 1}, {item::kdmColorProcess, 1}, {item::dmColor, 1}},
       4961,
       7016,
       {{4961, 512}, BMF_1BPP, 0xB, true}},
      {"raster 24 bits keep the one-bit band",
       {{item::kdmImagePrint, 1}, {item::kdmColorProcess, 2}, {item::dmColor, 2}},
       4961,
       7016,
       {{4961, 512}, BMF_24BPP, 0xB, true}},
      {"raster band no higher than the page",
       {{item::kdmImagePrint, 1}, {item::kdmColorProcess, 1}, {item::dmColor, 1}},
       4961,
       300,
       {{4961, 300}, BMF_1BPP, 0xB, true}},
      {"vector",
       {{item::kdmImagePrint, 0}, {item::kdmColorProcess, 2}, {item::kdmHiddenFunc5, 0}},
       4800,
       6800,
       {{4800, 6800}, BMF_24BPP, 0x24EB, false}},
      {"vector without stretch with ROP",
       {{item::kdmImagePrint, 0}, {item::kdmHiddenFunc5, 1}},
       4800,
       6800,
       {{4800, 6800}, BMF_24BPP, 0x4EB, false}},
      {"vector one bit",
       {{item::kdmImagePrint, 0},
        {item::kdmColorProcess, 1},
        {item::dmColor, 1},
        {item::kdmHiddenFunc30, 1},
        {item::kdmHiddenFunc5, 0}},
       4800,
       6800,
       {{4800, 6800}, BMF_1BPP, 0x24EB, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Enable(), nullptr);
    Reload(c.items);
    // Set after Reload so that DrvEnableSurface works from the case's dimensions; surface and
    // printable size are kept equal.
    pdev_->surfaceWidth = pdev_->printWidthDots = c.width;
    pdev_->surfaceHeight = pdev_->printLengthDots = c.height;
    HSURF surface = DrvEnableSurface(pdev_);
    ASSERT_NE(surface, nullptr) << GetLastError();
    EXPECT_EQ(pdev_->surface, surface);
    SurfaceLook got = Look(surface);
    EXPECT_EQ(got.size.cx, c.want.size.cx);
    EXPECT_EQ(got.size.cy, c.want.size.cy);
    EXPECT_EQ(got.hooks, c.want.hooks);
    EXPECT_EQ(got.banding, c.want.banding);
    if (c.want.banding) {
      EXPECT_EQ(got.format, c.want.format);
    }
    // Disabling has to clear the handle kept in the device record as well, not just release the
    // surface.
    DrvDisableSurface(pdev_);
    EXPECT_EQ(pdev_->surface, nullptr);
  }
  // A raster page without width or height makes no band.
  ASSERT_NE(Enable(), nullptr);
  Reload({{item::kdmImagePrint, 1}});
  pdev_->surfaceWidth = 0;
  EXPECT_EQ(DrvEnableSurface(pdev_), nullptr);
}

// The expected rows fit a budget of 307200 bytes: 307200 / 624 is 492, rounded down to 480, plus
// 32 gives 512. A stride of 4 gives 76800 rows, already a multiple of 32, and still gains 32. The
// page height caps the result, and a zero width or height gives 0.
TEST(GrBand, HeightFollowsTheOneBitStride) {
  EXPECT_EQ(GrBandHeight(4961, 7016), 512);  // stride 624: 492 rows, 480 + 32
  EXPECT_EQ(GrBandHeight(4961, 100), 100);
  EXPECT_EQ(GrBandHeight(32, 100000), 76800 + 32);  // stride 4: an exact multiple of 32 still gains 32
  EXPECT_EQ(GrBandHeight(0, 100), 0);
  EXPECT_EQ(GrBandHeight(100, 0), 0);
}

TEST_F(GrSurfaceTest, DeviceFontQueriesFindNoFont) {
  ASSERT_NE(Enable(), nullptr);
  // Starts at a nonzero value so that the 0 expected below proves the call wrote it.
  ULONG_PTR id = 9;
  // Successful calls need not reset the last error, so it is cleared before each group whose error
  // matters. Here the glyph-set query must return null and leave the error at 0, while the
  // ligature query returns null and sets one.
  SetLastError(0);
  EXPECT_NE(DrvQueryFontTree(pdev_, 0, 1, QFT_KERNPAIRS, &id), nullptr);
  EXPECT_EQ(id, 0u);
  // No kerning is reported as a pointer to a list holding just its all-zero terminator, not as
  // null.
  const auto* pairs = static_cast<const FD_KERNINGPAIR*>(DrvQueryFontTree(pdev_, 0, 1, QFT_KERNPAIRS, &id));
  EXPECT_EQ(pairs->wcFirst, 0);
  EXPECT_EQ(pairs->wcSecond, 0);
  EXPECT_EQ(DrvQueryFontTree(pdev_, 0, 1, QFT_GLYPHSET, &id), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(DrvQueryFontTree(pdev_, 0, 1, QFT_LIGATURES, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  SetLastError(0);
  EXPECT_EQ(DrvQueryFont(pdev_, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FONTOBJ font{};
  font.iFace = 1;
  GLYPHDATA data{};
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(pdev_, &font, 0, 0, &data, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HGLYPH glyph = 0;
  USHORT width = 0;
  // Asking for zero widths succeeds in both known modes. One glyph is already too many without a
  // device font, and mode 2 is refused even with a count of 0.
  EXPECT_TRUE(DrvQueryAdvanceWidths(pdev_, &font, QAW_GETWIDTHS, &glyph, &width, 0));
  EXPECT_TRUE(DrvQueryAdvanceWidths(pdev_, &font, QAW_GETEASYWIDTHS, &glyph, &width, 0));
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidths(pdev_, &font, QAW_GETWIDTHS, &glyph, &width, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvQueryAdvanceWidths(pdev_, &font, 2, &glyph, &width, 0));

  EXPECT_EQ(GrGetDeviceFont(nullptr, 1), nullptr);
  EXPECT_EQ(GrGetGlyphSet(pdev_, nullptr, 1), nullptr);
}

std::string Ansi(std::u16string_view text, ULONG capacity) {
  // Four filler bytes past the capacity keep the check of out[capacity] inside the string, and
  // show a write that runs one byte over.
  std::string out(capacity + 4, '\x7F');
  // The source length is passed in bytes, two for each UTF-16 unit; the result is the number of
  // bytes written.
  ULONG n = GrUnicodeToAnsi(out.data(), capacity, text.data(), static_cast<ULONG>(text.size() * 2), kGrAnsiMode);
  EXPECT_EQ(out[capacity], '\x7F') << "wrote past its capacity";
  return out.substr(0, n);
}

TEST_F(GrSurfaceTest, UnicodeToAnsiStopsBeforeACharacterThatDoesNotFit) {
  struct Case {
    UINT codePage;
    std::u16string text;
    ULONG capacity;
    std::string bytes;
  };
  const Case cases[] = {
      {1252, u"EUDC", 16, "EUDC"},
      {932, u"\u3042", 16, "\x82\xA0"},
      {1252, u"\u00E9", 16, "\xE9"},
      {1252, u"\u0080", 16, "\x80"},
      {932, u"A\u3042", 2, "A"},          // the pair would end past the capacity
      {932, u"A\u3042B", 3, "A\x82\xA0"},
      {1252, u"EUDC", 2, "EU"},
      {1252, u"EUDC", 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::SetProcessCodePage(c.codePage));
    EXPECT_EQ(Ansi(c.text, c.capacity), c.bytes) << c.codePage << " " << c.capacity;
  }
  // The code page is process-wide, so it is put back to 1252 for whatever runs next.
  plat::SetProcessCodePage(1252);
  EXPECT_EQ(GrWideLength(u"EUDC"), 4u);
  EXPECT_EQ(GrWideLength(u""), 0u);
}

TEST(GrPathEntry, WholeEntriesWithoutRegardToCaseOrATrailingBackslash) {
  struct Case {
    std::u16string path, dir;
    bool has;
  };
  // Matches must cover an entire entry between semicolons: "3" is not found in "30", nor a
  // directory at the tail of a longer entry. An empty path or one of bare semicolons contains
  // nothing.
  const Case cases[] = {
      {u"C:\\Windows;C:\\Drivers\\x64\\3", u"C:\\Drivers\\x64\\3", true},
      {u"c:\\drivers\\X64\\3\\;C:\\Windows", u"C:\\Drivers\\x64\\3", true},
      {u"C:\\Drivers\\x64\\3", u"C:\\Drivers\\x64\\3\\", true},
      {u"C:\\Drivers\\x64\\30;C:\\Windows", u"C:\\Drivers\\x64\\3", false},  // part of a longer entry
      {u"D:\\C:\\Drivers\\x64\\3", u"C:\\Drivers\\x64\\3", false},
      {u"", u"C:\\Drivers", false},
      {u";;", u"C:\\Drivers", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GrPathHasEntry(c.path, c.dir), c.has) << plat::ToUtf8(c.path);
}

std::u16string PathValue() {
  WCHAR buf[8192] = {};
  DWORD n = GetEnvironmentVariableW(u"PATH", buf, 8192);
  // When the buffer is too small the call returns the size it needs, not a copied length, so such
  // a value gives an empty string, as does a missing variable.
  return std::u16string(buf, n < 8192 ? n : 0);
}

int CountEntries(const std::u16string& path, const std::u16string& dir) {
  int n = 0;
  std::size_t at = 0;
  // With <= the empty entry after a final semicolon is visited too. For "A;B" the starts are 0 and
  // 2, and the next, 4, passes the size of 3 and ends the loop.
  while (at <= path.size()) {
    std::size_t end = path.find(u';', at);
    if (end == std::u16string::npos) end = path.size();
    if (plat::WEqualI(std::u16string_view(path).substr(at, end - at), dir)) ++n;
    at = end + 1;
  }
  return n;
}

// The driver directory joins PATH once, also when it only begins a longer
// entry already there, and when records are enabled side by side.
TEST_F(GrSurfaceTest, EnableAppendsTheDriverDirectoryToPathOnce) {
  const std::u16string dir = plat::DriverDirectory();
  // The existing entry is the directory with "0" added, so a plain substring search would wrongly
  // take the directory as present.
  SetEnvironmentVariableW(u"PATH", (u"C:\\Windows;" + dir + u"0").c_str());
  HANDLE second = AddSamplePrinter(machine_, u"Q");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(Enable(), nullptr);  // warms the model cache
  Disable();
  // The warm-up call has already added the directory, so PATH is reset for the threads to compete
  // over adding it.
  SetEnvironmentVariableW(u"PATH", (u"C:\\Windows;" + dir + u"0").c_str());
  std::vector<std::thread> threads;
  // Sized before the threads start: each writes its own element, so no lock is needed and nothing
  // reallocates.
  std::vector<DHPDEV> made(8, nullptr);
  for (std::size_t i = 0; i < made.size(); ++i)
    threads.emplace_back([&, i] {
      GDIINFO gdi{};
      DEVINFO devinfo{};
      // Odd indexes use the second printer and even ones the fixture's, so both printers are
      // enabled concurrently.
      made[i] = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                              sizeof devinfo, &devinfo, nullptr, nullptr, i % 2 ? second : printer_);
    });
  for (auto& t : threads) t.join();
  for (DHPDEV d : made) {
    EXPECT_NE(d, nullptr);
    if (d) DrvDisablePDEV(d);
  }
  ClosePrinter(second);
  // Read after every record is disabled, so the entry must also outlast the records that added it.
  std::u16string path = PathValue();
  EXPECT_EQ(CountEntries(path, dir), 1) << plat::ToUtf8(path);
  EXPECT_EQ(CountEntries(path, dir + u"0"), 1) << plat::ToUtf8(path);
}

}  // namespace
}  // namespace kvdltest
