// Device contexts: raster operations on memory DCs, bitmaps from device-
// independent headers (colours per bit depth, malformed headers refused),
// clipping, palettes, object selection and the drawing log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32.h"
#include "platform/gdi/dc.h"

namespace {

// A memory DC holding a fresh 32-bit bitmap of the given size.
struct MemoryDc {
  // Members are initialized in the order of declaration: the DC and the bitmap need screen, and
  // old needs both dc and bmp. Moving a member would use a handle before it is set.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp;
  HGDIOBJ old;
  // The bitmap is made to match the screen and not dc, because a new memory DC holds a monochrome
  // bitmap and would give a monochrome one.
  MemoryDc(int w, int h) : bmp(CreateCompatibleBitmap(screen, w, h)), old(SelectObject(dc, bmp)) {}
  // The first bitmap goes back before bmp is deleted, since an object that is still selected
  // cannot be deleted. The DCs go last.
  ~MemoryDc() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    DeleteDC(screen);
  }
  // The brush is passed to FillRect and never selected, so it can be deleted at once. The fill
  // does leave an entry in the drawing log, and it obeys the clip region.
  void Fill(COLORREF c, RECT r) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

// A packed DIB: header, colour table, rows (bottom-up).
std::vector<std::uint32_t> PackedDib(int bits, int width, int height, const std::vector<RGBQUAD>& table,
                                     const std::vector<BYTE>& rows, DWORD compression = BI_RGB) {
  // The caller must pad each row to four bytes; the rows are copied as they stand.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  // Zero for the depths without a colour table, which are passed an empty vector.
  h.biClrUsed = static_cast<DWORD>(table.size());
  std::vector<BYTE> bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  for (const RGBQUAD& q : table) bytes.insert(bytes.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  // Words are returned so that callers can view the start as a BITMAPINFO with proper alignment.
  // The length is rounded up: 42 bytes would take 11 words.
  std::vector<std::uint32_t> out((bytes.size() + 3) / 4);
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

TEST(DeviceContexts, RasterOperationsCombinePatternSourceAndDestination) {
  constexpr COLORREF kDest = RGB(0xF0, 0x0F, 0x3C), kSrc = RGB(0x33, 0x55, 0xCC), kPat = RGB(0x0F, 0xF0, 0xAA);
  struct Row {
    DWORD rop;
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // states the operation on whole COLORREF values.
    DWORD (*expect)(DWORD p, DWORD s, DWORD d);
  };
  const Row rows[] = {
      {SRCCOPY, "SRCCOPY", [](DWORD, DWORD s, DWORD) { return s; }},
      {SRCPAINT, "SRCPAINT", [](DWORD, DWORD s, DWORD d) { return s | d; }},
      {SRCAND, "SRCAND", [](DWORD, DWORD s, DWORD d) { return s & d; }},
      {SRCINVERT, "SRCINVERT", [](DWORD, DWORD s, DWORD d) { return s ^ d; }},
      {SRCERASE, "SRCERASE", [](DWORD, DWORD s, DWORD d) { return s & ~d; }},
      {NOTSRCCOPY, "NOTSRCCOPY", [](DWORD, DWORD s, DWORD) { return ~s; }},
      {NOTSRCERASE, "NOTSRCERASE", [](DWORD, DWORD s, DWORD d) { return ~(s | d); }},
      {MERGECOPY, "MERGECOPY", [](DWORD p, DWORD s, DWORD) { return p & s; }},
      {MERGEPAINT, "MERGEPAINT", [](DWORD, DWORD s, DWORD d) { return ~s | d; }},
      {PATCOPY, "PATCOPY", [](DWORD p, DWORD, DWORD) { return p; }},
      {PATPAINT, "PATPAINT", [](DWORD p, DWORD s, DWORD d) { return p | ~s | d; }},
      {PATINVERT, "PATINVERT", [](DWORD p, DWORD, DWORD d) { return p ^ d; }},
      {DSTINVERT, "DSTINVERT", [](DWORD, DWORD, DWORD d) { return ~d; }},
      {BLACKNESS, "BLACKNESS", [](DWORD, DWORD, DWORD) { return DWORD{0}; }},
      {WHITENESS, "WHITENESS", [](DWORD, DWORD, DWORD) { return DWORD{0xFFFFFF}; }},
  };
  for (const Row& row : rows) {
    // New bitmaps for each row, so no operation sees the result of the one before.
    MemoryDc src(4, 4), dst(4, 4);
    src.Fill(kSrc, RECT{0, 0, 4, 4});
    dst.Fill(kDest, RECT{0, 0, 4, 4});
    HBRUSH pattern = CreateSolidBrush(kPat);
    // BitBlt has no brush parameter: the pattern is the brush selected in the destination DC.
    HGDIOBJ old = SelectObject(dst.dc, pattern);
    // Covers pixels 1 and 2 each way in a 4 x 4 bitmap, which leaves a border of one pixel to show
    // writes outside the target.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, row.rop)) << row.name;
    SelectObject(dst.dc, old);
    DeleteObject(pattern);
    // The complement also sets the unused top byte. NOTSRCCOPY turns 0x00CC5533 into 0xFF33AACC,
    // and the mask leaves 0x33AACC, as GetPixel returns it.
    COLORREF want = row.expect(kPat, kSrc, kDest) & 0xFFFFFF;
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), want) << row.name;
    EXPECT_EQ(GetPixel(dst.dc, 2, 2), want) << row.name;
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kDest) << row.name << ": outside the target";
    EXPECT_EQ(GetPixel(dst.dc, 3, 3), kDest) << row.name << ": outside the target";
  }
}

TEST(DeviceContexts, BitmapsFromEveryDepthKeepTheirColours) {
  // RGBQUAD holds blue first, then green and red, so red has its 255 in third place.
  const RGBQUAD red{0, 0, 255, 0}, green{0, 255, 0, 0}, blue{255, 0, 0, 0}, white{255, 255, 255, 0};
  // Two pixels a row, one row: left and right colours.
  struct Row {
    int bits;
    std::vector<RGBQUAD> table;
    std::vector<BYTE> row;
    COLORREF left, right;
  };
  // Packed pixels start at the high bits: 0x40 is 0 then 1, so red then white, and 0x12 is index 1
  // then 2. The 16-bit values are little-endian, 0x7C00 and 0x001F. The 24-bit bytes 10 20 30 are
  // blue, green and red, and two zeros pad that row to eight bytes.
  const Row rows[] = {
      {1, {red, white}, {0x40, 0, 0, 0}, RGB(255, 0, 0), RGB(255, 255, 255)},
      {4, {red, green, blue}, {0x12, 0, 0, 0}, RGB(0, 255, 0), RGB(0, 0, 255)},
      {8, {red, green, blue}, {2, 0, 0, 0}, RGB(0, 0, 255), RGB(255, 0, 0)},
      {16, {}, {0x00, 0x7C, 0x1F, 0x00}, RGB(255, 0, 0), RGB(0, 0, 255)},  // 5-5-5
      {24, {}, {0x00, 0xFF, 0x00, 0x10, 0x20, 0x30, 0, 0}, RGB(0, 255, 0), RGB(0x30, 0x20, 0x10)},
      {32, {}, {0x01, 0x02, 0x03, 0, 0xFF, 0xFF, 0xFF, 0}, RGB(3, 2, 1), RGB(255, 255, 255)},
  };
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  for (const Row& r : rows) {
    auto dib = PackedDib(r.bits, 2, 1, r.table, r.row);
    auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // The pixels follow the header and the table: with three colours they start at 40 + 12 = 52
    // bytes.
    const BYTE* bits = reinterpret_cast<const BYTE*>(dib.data()) + sizeof(BITMAPINFOHEADER) + 4 * r.table.size();
    HBITMAP bmp = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    ASSERT_NE(bmp, nullptr) << r.bits << " bits";
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32) << "a display-compatible bitmap";
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    EXPECT_EQ(GetPixel(mem, 0, 0), r.left) << r.bits << " bits";
    EXPECT_EQ(GetPixel(mem, 1, 0), r.right) << r.bits << " bits";
    // The bitmap must leave the DC before either of them is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  DeleteDC(screen);
}

TEST(DeviceContexts, MalformedBitmapHeadersAreRefused) {
  struct Row {
    const char* what;
    // Changes a single field of a header that is otherwise accepted, so a refusal can only come
    // from that field.
    void (*spoil)(BITMAPINFOHEADER&);
  };
  // The sizes are tried one past 4096 in both directions. INT32_MIN has a row of its own because
  // its negation does not fit in 32 bits, so a limit check that simply negates the height would
  // miss it. 257 colours are one more than 8 bits can index.
  const Row rows[] = {
      {"core-sized header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
      {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 39; }},
      {"odd header size", [](BITMAPINFOHEADER& h) { h.biSize = 200; }},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
      {"2 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 2; }},
      {"0 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; }},
      {"64 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 64; }},
      {"run-length", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }},
      {"bit fields at 8 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
      {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -2; }},
      {"too wide", [](BITMAPINFOHEADER& h) { h.biWidth = 4097; }},
      {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
      {"too tall", [](BITMAPINFOHEADER& h) { h.biHeight = 4097; }},
      {"too tall top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -4097; }},
      {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
      {"too many colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 257; }},
  };
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // A 2 x 2 image with four table entries. Each row is two index bytes padded to four, which makes
  // eight bytes of pixels, all with index 1.
  auto good = PackedDib(8, 2, 2, std::vector<RGBQUAD>(4, RGBQUAD{1, 2, 3, 0}), std::vector<BYTE>(8, 1));
  auto* info = reinterpret_cast<BITMAPINFO*>(good.data());
  const BYTE* bits = reinterpret_cast<const BYTE*>(good.data()) + sizeof(BITMAPINFOHEADER) + 16;
  HBITMAP ok = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  // The unchanged header must be accepted first; otherwise the refusals below would prove nothing.
  ASSERT_NE(ok, nullptr);
  DeleteObject(ok);
  for (const Row& r : rows) {
    // Starts from the good header each time, so the changes do not add up.
    auto copy = good;
    auto* bad = reinterpret_cast<BITMAPINFO*>(copy.data());
    r.spoil(bad->bmiHeader);
    EXPECT_EQ(CreateDIBitmap(screen, &bad->bmiHeader, CBM_INIT, bits, bad, DIB_RGB_COLORS), nullptr) << r.what;
    // The same header must also be refused when drawing directly, where failure is a count of zero
    // lines.
    EXPECT_EQ(SetDIBitsToDevice(screen, 0, 0, 2, 2, 0, 0, 0, 2, bits, bad, DIB_RGB_COLORS), 0) << r.what;
  }
  // Packed bytes that end inside the table or the rows.
  std::size_t full = sizeof(BITMAPINFOHEADER) + 16 + 8;
  // The full size is 40 + 16 + 8 = 64. The lengths tried are nothing, one byte less than the
  // header, 44 with one of four table entries, and 63, one byte short of the last row.
  for (std::size_t size : {std::size_t{0}, std::size_t{39}, sizeof(BITMAPINFOHEADER) + 4, full - 1})
    EXPECT_EQ(plat::dc::CreateDibitmapFromPacked(screen, good.data(), size), nullptr) << size << " bytes";
  // Exactly the full size is accepted, which fixes the limit from the other side.
  HBITMAP whole = plat::dc::CreateDibitmapFromPacked(screen, good.data(), full);
  EXPECT_NE(whole, nullptr);
  DeleteObject(whole);
  DeleteDC(screen);
}

TEST(DeviceContexts, SetDIBitsToDevicePlacesBottomUpRows) {
  // 2 x 2, bottom row red, top row blue.
  auto dib = PackedDib(24, 2, 2, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
  auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const BYTE* bits = reinterpret_cast<const BYTE*>(dib.data()) + sizeof(BITMAPINFOHEADER);
  MemoryDc m(4, 4);
  // The result is the number of rows copied and not just a success flag.
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 0, 255));
  // The first row in memory is the bottom one, so its red lands at y = 2 and the blue row above it
  // at y = 1.
  EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
}

TEST(DeviceContexts, ClippingLimitsDrawing) {
  MemoryDc m(10, 10);
  EXPECT_EQ(IntersectClipRect(m.dc, 2, 2, 8, 8), SIMPLEREGION);
  // Taking the middle out of 2..8 leaves a frame, which no single rectangle can describe.
  EXPECT_EQ(ExcludeClipRect(m.dc, 4, 4, 6, 6), COMPLEXREGION);
  m.Fill(RGB(255, 255, 255), RECT{0, 0, 10, 10});
  EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc, 7, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc, 1, 1), CLR_INVALID) << "outside the clip reads nothing";
  RECT box{};
  EXPECT_EQ(GetClipBox(m.dc, &box), COMPLEXREGION);
  // The box encloses the whole frame, so the hole does not show in it; only the returned
  // complexity tells.
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 8);
  // Inside the excluded hole nothing was drawn.
  EXPECT_EQ(IntersectClipRect(m.dc, 4, 4, 6, 6), NULLREGION);
}

TEST(DeviceContexts, PalettesAndNearestColours) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetNearestColor(screen, RGB(1, 2, 3)), RGB(1, 2, 3)) << "true colour keeps every colour";
  // An 8-bit bitmap with a three-colour table.
  auto dib = PackedDib(8, 1, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 200, 0}, RGBQUAD{255, 255, 255, 0}}, {0, 0, 0, 0});
  // The length covers the header, three table entries of four bytes, and one pixel padded to a row
  // of four.
  HBITMAP indexed = plat::CreateBitmapFromPackedDib(dib.data(), sizeof(BITMAPINFOHEADER) + 12 + 4);
  ASSERT_NE(indexed, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, indexed);
  // Each channel is 10 away from the second entry, while black is 190 away in red alone.
  EXPECT_EQ(GetNearestColor(mem, RGB(190, 10, 10)), RGB(200, 0, 0));
  EXPECT_EQ(GetNearestColor(mem, RGB(240, 240, 240)), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(indexed);

  // LOGPALETTE already contains one entry, so room for two more makes three.
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {0, 0, 0, 0};
  lp->palPalEntry[1] = {0, 128, 0, 0};
  lp->palPalEntry[2] = {250, 250, 250, 0};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  // Green 100 is 28 away from the 128 of entry 1, but 100 away from the black of entry 0.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 100, 0)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(255, 255, 255)), 2u);
  EXPECT_NE(SelectPalette(screen, pal, FALSE), nullptr);
  EXPECT_FALSE(DeleteObject(pal)) << "selected";
  // Selecting the stock palette releases pal. Without this step the deletion below would be
  // refused like the one above.
  SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  EXPECT_TRUE(DeleteObject(pal));
  DeleteDC(screen);
}

TEST(DeviceContexts, ObjectsSelectDescribeAndStayWhileSelected) {
  MemoryDc m(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(m.dc, pen);
  // A new DC starts with the stock black pen, and selecting another returns it.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen)) << "a selected pen stays";
  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  // Selecting the old pen back returns the one it replaces, and from then on that pen can be
  // deleted.
  EXPECT_EQ(SelectObject(m.dc, old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects are never deleted";
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  EXPECT_EQ(GetObjectType(m.dc), OBJ_MEMDC);
  // A bitmap goes into one DC at a time.
  HDC other = CreateCompatibleDC(m.screen);
  // m.bmp is still selected in m.dc, so the second DC must refuse it.
  EXPECT_EQ(SelectObject(other, m.bmp), nullptr);
  DeleteDC(other);
  LOGFONTW lf{};
  lf.lfHeight = -20;
  // Escapement is in tenths of a degree, so this is a quarter turn. It is read back below to show
  // that the font keeps the field.
  lf.lfEscapement = 900;
  HFONT font = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfEscapement, 900);
  DeleteObject(font);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  LOGBRUSH lb{};
  GetObjectW(GetSysColorBrush(COLOR_HIGHLIGHT), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_HIGHLIGHT));
}

TEST(DeviceContexts, ShapesDrawAndLogTheirGeometry) {
  MemoryDc m(20, 20);
  m.Fill(RGB(255, 255, 255), RECT{0, 0, 20, 20});
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(m.dc, red);
  // Covers x 2 to 9 and y 2 to 7, with the outline on the border pixels of that area.
  EXPECT_TRUE(Rectangle(m.dc, 2, 2, 10, 8));
  EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(0, 0, 0)) << "the pen's outline";
  EXPECT_EQ(GetPixel(m.dc, 9, 7), RGB(0, 0, 0)) << "the outline's last pixel is inside";
  EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(255, 0, 0)) << "the brush inside";
  EXPECT_EQ(GetPixel(m.dc, 10, 8), RGB(255, 255, 255)) << "right and bottom are excluded";
  // Sets the start of the line. It makes no log entry of its own; the point shows up in the LineTo
  // entry.
  MoveToEx(m.dc, 0, 15, nullptr);
  LineTo(m.dc, 10, 15);
  EXPECT_EQ(GetPixel(m.dc, 0, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 10, 15), RGB(255, 255, 255)) << "a line leaves its end point";
  RECT focus{12, 2, 18, 8};
  DrawFocusRect(m.dc, &focus);
  EXPECT_EQ(GetPixel(m.dc, 12, 2), RGB(0, 0, 0)) << "inverted dot";
  EXPECT_EQ(GetPixel(m.dc, 13, 2), RGB(255, 255, 255)) << "every other pixel";
  // The focus rectangle inverts pixels, so a second call with the same rectangle restores the
  // white ones.
  DrawFocusRect(m.dc, &focus);
  EXPECT_EQ(GetPixel(m.dc, 12, 2), RGB(255, 255, 255)) << "drawn twice, gone";
  Arc(m.dc, 0, 0, 10, 10, 10, 5, 0, 5);
  SelectObject(m.dc, oldBrush);
  DeleteObject(red);
  std::vector<std::string> log = plat::dc::DrawLog(m.dc);
  std::vector<std::string> shapes;
  // Drops the entries that begin with FillRect, such as the one from the white background, and
  // keeps the shapes in the order they were drawn.
  for (const std::string& e : log)
    if (e.rfind("FillRect", 0) != 0) shapes.push_back(e);
  // Numbers are logged as they were passed, with LineTo giving both its start and its end.
  // Changing this text format breaks the comparison.
  EXPECT_EQ(shapes, (std::vector<std::string>{"Rectangle 2,2,10,8", "LineTo 0,15,10,15", "DrawFocusRect 12,2,18,8",
                                              "DrawFocusRect 12,2,18,8", "Arc 0,0,10,10 10,5,0,5"}));
}

TEST(DeviceContexts, PathsStrokeAndFill) {
  MemoryDc m(20, 20);
  m.Fill(RGB(255, 255, 255), RECT{0, 0, 20, 20});
  EXPECT_FALSE(StrokePath(m.dc)) << "no path yet";
  BeginPath(m.dc);
  // Between BeginPath and EndPath the rectangle is recorded as an outline and not drawn.
  Rectangle(m.dc, 2, 2, 12, 12);
  EndPath(m.dc);
  // FillPath uses the selected brush. Black is chosen so that the filled area stands out from the
  // white background.
  HGDIOBJ old = SelectObject(m.dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(FillPath(m.dc));
  SelectObject(m.dc, old);
  EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 15, 15), RGB(255, 255, 255));
  // The successful fill above has consumed the path, so there is nothing left to fill.
  EXPECT_FALSE(FillPath(m.dc)) << "a path is used once";
}

TEST(DeviceContexts, TextGoesThroughTheSelectedFont) {
  MemoryDc m(100, 40);
  LOGFONTW lf{};
  lf.lfHeight = -16;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(m.dc, font);
  // Realizes the same LOGFONTW directly, so the DC functions are compared with the font layer and
  // not with fixed numbers.
  auto realized = plat::fonts::Realize(lf);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(m.dc, u"Abc", 3, &size));
  SIZE want = plat::fonts::Extent(*realized, u"Abc");
  EXPECT_EQ(size.cx, want.cx);
  EXPECT_EQ(size.cy, want.cy);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(m.dc, &tm));
  TEXTMETRICW direct{};
  plat::fonts::Metrics(*realized, &direct);
  EXPECT_EQ(tm.tmHeight, direct.tmHeight);
  // The range from a to c includes both ends, hence three elements.
  ABC abc[3]{};
  EXPECT_TRUE(GetCharABCWidthsW(m.dc, u'a', u'c', abc));
  EXPECT_TRUE(TextOutW(m.dc, 1, 2, u"Hi", 2));
  RECT r{0, 0, 100, 40};
  // A length of -1 means that the text ends at its null character. The result is the height of the
  // text.
  int height = DrawTextW(m.dc, u"Go", -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(height, 0);
  RECT calc{0, 0, 100, 40};
  DrawTextW(m.dc, u"Go", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  // The rectangle starts at x = 0, so bounds.right is also the width.
  EXPECT_EQ(calc.right - calc.left, plat::fonts::LayoutText(*realized, u"Go", RECT{0, 0, 100, 40}, DT_CALCRECT | DT_SINGLELINE).bounds.right);
  SelectObject(m.dc, old);
  DeleteObject(font);
  std::vector<std::string> log = plat::dc::DrawLog(m.dc);
  EXPECT_NE(std::find(log.begin(), log.end(), "TextOut 1,2 \"Hi\""), log.end());
  // The flags are logged in decimal: DT_CENTER 1, DT_SINGLELINE 32 and DT_NOPREFIX 2048 add up to
  // 2081.
  EXPECT_NE(std::find(log.begin(), log.end(), "DrawText 0,0,100,40 2081 \"Go\""), log.end());
}

TEST(DeviceContexts, UnknownDevicesAndHandlesFail) {
  EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  // The handle is an arbitrary number that no create call here returned, so it has to be
  // recognized as unknown and not used as an address.
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x1234)), nullptr);
  EXPECT_FALSE(PatBlt(reinterpret_cast<HDC>(0x1234), 0, 0, 1, 1, BLACKNESS));
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 5000, 1), nullptr);
}

}  // namespace
