// Drawing primitives and the .bmp writer of the artwork generator.
#include "canvas.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace stsart {

// Every shape here ends in this call, so its bounds test is the only clipping: parts that fall off
// the canvas are dropped silently and callers may pass negative coordinates.
void Canvas::Dot(int x, int y, int c) {
  if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = c;
}

// The corners may come in either order, and both are painted: Fill(13, 9, 14, 18) covers 2 by 10
// pixels.
void Canvas::Fill(int x0, int y0, int x1, int y1, int c) {
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Dot(x, y, c);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, int c) {
  Line(x0, y0, x1, y0, c);
  Line(x0, y1, x1, y1, c);
  Line(x0, y0, x0, y1, c);
  Line(x1, y0, x1, y1, c);
}

void Canvas::Box(int x0, int y0, int x1, int y1, int fill, int line) {
  Fill(x0, y0, x1, y1, fill);
  // The outline goes last because the fill also covers the border pixels.
  Frame(x0, y0, x1, y1, line);
}

void Canvas::Line(int x0, int y0, int x1, int y1, int c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Bresenham's method with dy kept negative, so one error term serves every slope. From (0,0) to
  // (4,2), err starts at 2 and the dots are (0,0), (1,1), (2,1), (3,2), (4,2).
  int err = dx + dy;
  for (;;) {
    Dot(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once for both tests, so the y decision doesn't see the change the x step makes to err;
    // both steps together give a diagonal move.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::Polygon(const std::vector<int>& xy, int fill, int line) {
  std::size_t n = xy.size() / 2;
  // Fewer than three points draw nothing, not even an outline.
  if (n < 3) return;
  int top = h_, bottom = -1;
  for (std::size_t i = 0; i < n; ++i) {
    top = std::min(top, xy[2 * i + 1]);
    bottom = std::max(bottom, xy[2 * i + 1]);
  }
  // Even-odd scanline fill through pixel centres.
  for (int y = top; y <= bottom; ++y) {
    std::vector<double> cross;
    // Vertices are integers, so a scanline at y + 0.5 never meets one. Crossings therefore come in
    // pairs, and horizontal edges fail both tests below, which keeps by - ay from being zero.
    double cy = y + 0.5;
    for (std::size_t i = 0; i < n; ++i) {
      double ax = xy[2 * i], ay = xy[2 * i + 1];
      double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
      if ((ay <= cy && by > cy) || (by <= cy && ay > cy)) cross.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
    }
    std::sort(cross.begin(), cross.end());
    // Paints pixels whose centres lie between a pair of crossings. For the triangle 14,1 27,25
    // 1,25 at y = 12, the crossings are about 7.77 and 20.23, so x runs from 8 to 19.
    for (std::size_t k = 0; k + 1 < cross.size(); k += 2)
      for (int x = static_cast<int>(cross[k] + 0.5); x < static_cast<int>(cross[k + 1] + 0.5); ++x) Dot(x, y, fill);
  }
  // Drawn over the fill, with the modulo closing the last point to the first. The bottom row gets
  // its pixels only from here, since its centre lies below every vertex.
  for (std::size_t i = 0; i < n; ++i)
    Line(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], line);
}

void Canvas::Disc(int cx, int cy, int r, int fill, int line) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r) Dot(cx + x, cy + y, fill);
  Ring(cx, cy, r, line);
}

void Canvas::Ring(int cx, int cy, int r, int c) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      int d = x * x + y * y;
      // The band is one pixel wide in squared distance: radius 3 takes 5 to 9, so (2,2) is painted
      // and (2,0) is not. Radius 0 paints nothing.
      if (d <= r * r && d > (r - 1) * (r - 1)) Dot(cx + x, cy + y, c);
    }
}

namespace {

// The 16 colours of the images, in palette order.
const std::uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0xDC, 0xDE, 0xE2}, {0xB0, 0xB4, 0xBA}, {0x70, 0x74, 0x7A},
    {0xE0, 0x28, 0x20}, {0xF8, 0xD0, 0x20}, {0x20, 0x60, 0xD0}, {0xF8, 0xF8, 0xF0}, {0x30, 0xA0, 0x40},
    {0x28, 0x2C, 0x30}, {0xB0, 0xC8, 0xE8}, {0xF0, 0x80, 0x20}, {0x80, 0x80, 0x80}, {0x80, 0x80, 0x80},
    {0x80, 0x80, 0x80},
};

// Low byte first, as the BMP format requires, whatever the byte order of the host; bits above 16
// are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A BITMAPFILEHEADER, BITMAPINFOHEADER and colour table, then bottom-up rows
// padded to 4 bytes.
bool WriteBmp(const Canvas& c, int bits, const std::vector<std::array<std::uint8_t, 3>>& colours,
              const std::vector<int>& indexes, const std::string& path) {
  // Rounds the row's bits up to whole 32-bit words: 12 pixels at 4 bits are 48 bits, giving 8
  // bytes, of which 2 are padding.
  std::uint32_t stride = static_cast<std::uint32_t>((c.width() * bits + 31) / 32 * 4);
  std::uint32_t imageSize = stride * static_cast<std::uint32_t>(c.height());
  std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(colours.size());
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, offset + imageSize);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(c.width()));
  // A positive height declares bottom-up rows, so it must agree with the descending loop below.
  Put32(b, static_cast<std::uint32_t>(c.height()));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, imageSize);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, static_cast<std::uint32_t>(colours.size()));
  Put32(b, 0);
  for (const auto& rgb : colours) {
    // Colour table entries are stored blue, green, red, then a reserved zero.
    b.push_back(rgb[2]);
    b.push_back(rgb[1]);
    b.push_back(rgb[0]);
    b.push_back(0);
  }
  for (int y = c.height() - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < c.width(); ++x) {
      unsigned v = static_cast<unsigned>(indexes[static_cast<std::size_t>(y * c.width() + x)]);
      int bit = x * bits;
      // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
      // The index must fit in `bits`, or it would spill into neighbouring pixels.
      row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first so the file is closed even after a short write, and an error while flushing
  // also counts as failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// `clear` must be a palette index from 0 to 15, because kClear is -1 and can't be packed into 4
// bits.
bool WriteImage(const Canvas& canvas, int clear, const std::string& path) {
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (const auto& rgb : kPalette) colours.push_back({rgb[0], rgb[1], rgb[2]});
  std::vector<int> indexes;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) indexes.push_back(canvas.At(x, y) == kClear ? clear : canvas.At(x, y));
  return WriteBmp(canvas, 4, colours, indexes, path);
}

bool WriteMask(const Canvas& canvas, const std::string& path) {
  // Entry 0 is black and entry 1 white, matching the 0 for drawn and 1 for clear pixels below; a
  // pixel drawn in kWhite still counts as drawn.
  std::vector<std::array<std::uint8_t, 3>> colours = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
  std::vector<int> indexes;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) indexes.push_back(canvas.At(x, y) == kClear ? 1 : 0);
  return WriteBmp(canvas, 1, colours, indexes, path);
}

}  // namespace stsart
