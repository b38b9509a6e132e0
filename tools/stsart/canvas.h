// A small paletted drawing surface for the status picture's line art, and
// its output as Windows .bmp files (4-bit images, 1-bit masks).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace stsart {

// Palette indexes of the artwork.
enum Colour : int {
  kClear = -1,  // not drawn: transparent in an image, white in the body
  kBlack = 0,
  kWhite = 1,
  kLight = 2,   // body panels
  kMid = 3,     // drawers, units
  kDark = 4,    // recesses
  kRed = 5,     // markers
  kYellow = 6,  // caution mark
  kBlue = 7,    // service mark
  kPaper = 8,
  kGreen = 9,
  kLine = 10,   // outlines
  kSky = 11,    // panel display
  kOrange = 12,
};

class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width * height), kClear) {}
  int width() const { return w_; }
  int height() const { return h_; }
  int At(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }

  void Dot(int x, int y, int c);
  // The rectangle from (x0,y0) to (x1,y1), both corners included.
  void Fill(int x0, int y0, int x1, int y1, int c);
  void Frame(int x0, int y0, int x1, int y1, int c);
  // A filled box with an outline.
  void Box(int x0, int y0, int x1, int y1, int fill, int line = kLine);
  void Line(int x0, int y0, int x1, int y1, int c);
  // A filled polygon with an outline (points as x,y pairs).
  void Polygon(const std::vector<int>& xy, int fill, int line = kLine);
  void Disc(int cx, int cy, int r, int fill, int line = kLine);
  void Ring(int cx, int cy, int r, int c);

 private:
  int w_, h_;
  std::vector<int> px_;
};

// Writes the canvas as a 4-bit bitmap; clear pixels become `clear`.
bool WriteImage(const Canvas& canvas, int clear, const std::string& path);
// Writes the mask of the canvas as a 1-bit bitmap: black where drawn,
// white where clear.
bool WriteMask(const Canvas& canvas, const std::string& path);

}  // namespace stsart
