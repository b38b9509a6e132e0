// A memory bitmap of the display's format to paint into and probe pixel by
// pixel.
#pragma once
#include <vector>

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
  // Pixels of the whole canvas in colour.
  int Count(COLORREF colour) const { return width * height - CountOther(colour, 0, 0, width, height); }
  // The pixels of a rectangle, row by row.
  std::vector<COLORREF> Pixels(const RECT& r) const {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(at(x, y));
    return out;
  }
  // Whether another canvas of the same size holds the same pixels.
  bool SameAs(const Canvas& other) const {
    return Pixels(RECT{0, 0, width, height}) == other.Pixels(RECT{0, 0, other.width, other.height});
  }
};

}  // namespace kvdltest
