// Device-independent bitmaps handed to CreateDIBitmap: the header checks
// hold before any size is trusted, and a bitmap that is made can be read
// back and drawn.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bmp = plat::dc::CreateDibitmapFromPacked(screen, data, size);
  if (!bmp) return 0;
  BITMAP bm{};
  GetObjectW(bmp, sizeof bm, &bm);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  (void)GetPixel(mem, bm.bmWidth - 1, bm.bmHeight - 1);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return 0;
}
