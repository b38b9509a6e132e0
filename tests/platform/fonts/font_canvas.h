// A pixel buffer with a canvas over it and helpers that make fonts and find
// where text left ink, for the font layer's tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/fonts/font_library.h"

namespace fonttest {

using namespace plat::fonts;

constexpr std::uint32_t kWhite = 0xFFFFFF;

inline LOGFONTW Logfont(std::u16string_view face, LONG height, LONG escapement = 0, BYTE charSet = 1) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfCharSet = charSet;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

struct PixelCanvas {
  std::vector<std::uint32_t> pixels;
  Canvas canvas;
  PixelCanvas(int width, int height, std::uint32_t fill = kWhite)
      : pixels(static_cast<std::size_t>(width) * height, fill) {
    canvas.pixels = pixels.data();
    canvas.width = width;
    canvas.height = height;
    canvas.stride = width;
    canvas.clip = RECT{0, 0, width, height};
  }
  PixelCanvas(const PixelCanvas& other) : pixels(other.pixels), canvas(other.canvas) { canvas.pixels = pixels.data(); }
  PixelCanvas& operator=(const PixelCanvas&) = delete;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * canvas.width + x]; }
  // The box around every pixel that differs from fill; empty when none.
  RECT Ink(std::uint32_t fill = kWhite) const {
    RECT box{canvas.width, canvas.height, 0, 0};
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x)
        if (At(x, y) != fill) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    if (box.right == 0) box = RECT{0, 0, 0, 0};
    return box;
  }
  int Changed(std::uint32_t fill = kWhite) const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != fill; }));
  }
};

}  // namespace fonttest
