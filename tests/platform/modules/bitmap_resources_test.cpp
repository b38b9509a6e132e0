// BITMAP resources as GDI bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "resource_fixture.h"

namespace {

using kvdltest::ResourceTest;

// Loads bitmap resources from the fixture's module and follows them from packed bytes to GDI
// bitmaps and back out through GetDIBits. Format queries come first, then the raw resource layout,
// then pixel rows in the bitmap's own depth and converted to 32 bits. The last test skips the
// module and hands hand-built packed bitmaps straight to the loader. The tests delete each bitmap
// they load, and rows count from the bottom unless the header's height is negative.
struct BitmapCase {
  const char* name;  // a name, or "#id"
  LONG width, height, widthBytes;
  WORD bits;
};

TEST_F(ResourceTest, LoadBitmapReportsItsFormat) {
  // Names match in either case, and "#5" selects the resource with id 5. Rows here are padded to 2
  // bytes, not the 4 of a DIB: three 4-bit pixels are 12 bits, so 2 bytes, and two 24-bit pixels
  // take 6.
  const BitmapCase cases[] = {
      {"bm_test", 3, 2, 2, 4},
      {"BM_TEST", 3, 2, 2, 4},
      {"#5", 2, 2, 6, 24},
  };
  for (const auto& c : cases) {
    HBITMAP h = LoadBitmapA(module_, c.name);
    ASSERT_NE(h, nullptr) << c.name;
    BITMAP bm;
    // Without a buffer the call returns the size it needs; a buffer one byte short, further down,
    // gets 0.
    EXPECT_EQ(GetObjectA(h, 0, nullptr), static_cast<int>(sizeof bm));
    ASSERT_EQ(GetObjectW(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.width) << c.name;
    EXPECT_EQ(bm.bmHeight, c.height) << c.name;
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.name;
    EXPECT_EQ(bm.bmPlanes, 1) << c.name;
    EXPECT_EQ(bm.bmBitsPixel, c.bits) << c.name;
    EXPECT_EQ(GetObjectW(h, sizeof bm - 1, &bm), 0);
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), 0);
  }
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(module_, u"BM_NONE"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// The resource is the packed bitmap: the .bmp file without its file header.
TEST_F(ResourceTest, BitmapResourceIsPackedDib) {
  HRSRC r = FindResourceA(module_, "BM_TEST", MAKEINTRESOURCEA(2));
  ASSERT_NE(r, nullptr);
  // Header, 16 colours of 4 bytes, and two rows of 4 bytes: 112 in all. The type 2 asked for above
  // is RT_BITMAP.
  EXPECT_EQ(SizeofResource(module_, r), 40u + 16 * 4 + 8);
  BITMAPINFOHEADER h;
  std::memcpy(&h, LockResource(LoadResource(module_, r)), sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biBitCount, 4);
}

// BITMAPINFO itself has room for one colour only, so this gives GetDIBits space for a full table
// of 256 behind the header.
struct Pixels {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

TEST_F(ResourceTest, GetDIBitsGivesRowsAndConvertedPixels) {
  HBITMAP h = LoadBitmapW(module_, u"BM_TEST");
  ASSERT_NE(h, nullptr);
  Pixels info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, the call only fills in the header. The calls below reuse
  // that header, so this one must come first.
  ASSERT_NE(GetDIBits(nullptr, h, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.header.biWidth, 3);
  EXPECT_EQ(info.header.biHeight, 2);
  EXPECT_EQ(info.header.biBitCount, 4);
  EXPECT_EQ(info.header.biSizeImage, 8u);

  // Own format: rows bottom-up with the colour table.
  BYTE own[8] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, own, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  // Two pixels to a byte, high half first: indexes 1, 2, 3, then 4, 5, 6, each row padded to 4
  // bytes.
  const BYTE wantOwn[8] = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
  EXPECT_EQ(std::memcmp(own, wantOwn, 8), 0) << kvdltest::HexDump(own, 8);
  EXPECT_EQ(info.colors[5].rgbRed, 250);
  EXPECT_EQ(info.colors[5].rgbGreen, 80);
  EXPECT_EQ(info.colors[5].rgbBlue, 5);

  // 32 bits, top-down: the top row (indexes 4, 5, 6) comes first.
  info.header.biBitCount = 32;
  info.header.biHeight = -2;
  BYTE rgb[3 * 2 * 4] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, rgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  // Bytes run blue, green, red, 0. Index 5 is 5, 80, 250, the same colour as entry 5 of the table
  // above.
  const BYTE wantRgb[24] = {4, 64, 251, 0, 5, 80, 250, 0, 6, 96, 249, 0,
                            1, 16, 254, 0, 2, 32, 253, 0, 3, 48, 252, 0};
  EXPECT_EQ(std::memcmp(rgb, wantRgb, sizeof rgb), 0) << kvdltest::HexDump(rgb, sizeof rgb);

  // One scan line from the top; a start beyond the bitmap copies nothing.
  BYTE row[12] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 1, 5, row, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::memcmp(row, wantRgb, 12), 0) << kvdltest::HexDump(row, 12);
  EXPECT_EQ(GetDIBits(nullptr, h, 2, 1, row, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  // Wrong size or an unsupported format.
  info.header.biWidth = 4;
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, rgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  info.header.biWidth = 3;
  info.header.biBitCount = 8;
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, rgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  DeleteObject(h);

  // A top-down 24-bit resource is stored bottom-up.
  h = LoadBitmapW(module_, MAKEINTRESOURCEW(5));
  ASSERT_NE(h, nullptr);
  // Clears the 8-bit header left by the refused call; this time every field is set by hand.
  info = Pixels{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 2;
  info.header.biHeight = 2;
  info.header.biBitCount = 24;
  BYTE bgr[16] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, bgr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  // Blue and white from the bottom row come first, then red and green, each row's 6 bytes padded
  // to 8.
  const BYTE wantBgr[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bgr, wantBgr, sizeof bgr), 0) << kvdltest::HexDump(bgr, sizeof bgr);
  DeleteObject(h);
}

// Packed bitmaps that must be refused.
TEST(PackedDib, MalformedBitmapsAreRefused) {
  auto header = [](LONG w, LONG h, WORD bits, DWORD compression, DWORD colors) {
    std::vector<BYTE> d(40, 0);
    BITMAPINFOHEADER bih{40, w, h, 1, bits, compression, 0, 0, 0, colors, 0};
    std::memcpy(d.data(), &bih, sizeof bih);
    return d;
  };
  // Each gets 16 bytes of rows (two rows of a 2x2 24-bit bitmap).
  struct Case {
    const char* what;
    std::vector<BYTE> dib;
  } cases[] = {
      {"rows missing", header(2, 3, 24, BI_RGB, 0)},
      {"colour table missing", header(2, 2, 8, BI_RGB, 0)},
      {"zero width", header(0, 2, 24, BI_RGB, 0)},
      {"odd depth", header(2, 2, 7, BI_RGB, 0)},
      {"run-length", header(2, 2, 8, BI_RLE8, 0)},
      {"too many colours", header(2, 2, 4, BI_RGB, 17)},
      {"huge", header(0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 0)},
      {"short header", std::vector<BYTE>(8, 0)},
  };
  for (auto& c : cases) {
    c.dib.resize(c.dib.size() + 16);
    SetLastError(0);
    EXPECT_EQ(plat::CreateBitmapFromPackedDib(c.dib.data(), c.dib.size()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
  }
  // The same builder with a fitting size is accepted, which shows that the refusals come from the
  // altered fields.
  std::vector<BYTE> ok = header(2, 2, 24, BI_RGB, 0);
  ok.resize(40 + 16);
  HBITMAP h = plat::CreateBitmapFromPackedDib(ok.data(), ok.size());
  EXPECT_NE(h, nullptr);
  DeleteObject(h);
}

}  // namespace
