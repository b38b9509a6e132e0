// A memory bitmap of the display's format to paint into and probe pixel by
// pixel.
#pragma once
#include "platform/win32.h"

namespace kvdltest {

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Fill(COLORREF colour) {
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // Pixels of the rectangle [left, right) x [top, bottom) other than colour.
  int CountOther(COLORREF colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) != colour ? 1 : 0;
    return n;
  }
};

}  // namespace kvdltest
