// The line art of the sheets' pictures. Every picture is built from boxes,
// lines and discs in a small fixed palette (the status artwork's 13 colours
// plus a backdrop, swatch colours and one ramp); sizes are the ones the
// sheets' lists and picture controls show.
#include "draw.h"

#include <cmath>

namespace picart {
namespace {

using stsart::Canvas;
using namespace stsart;

// Colour indexes beyond the status artwork's.
constexpr int kBackdrop = 13;  // around the printer of a background picture
constexpr int kGreyText = 14;  // lines of a grey form
constexpr int kSwatch = 16;    // 4 swatch colours, then their grey forms
constexpr int kRamp = 32;      // 32 steps of a slider track's ramp
constexpr int kRampSteps = 32;

const Rgb kBase[15] = {
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0xDC, 0xDE, 0xE2}, {0xB0, 0xB4, 0xBA}, {0x70, 0x74, 0x7A},
    {0xE0, 0x28, 0x20}, {0xF8, 0xD0, 0x20}, {0x20, 0x60, 0xD0}, {0xF8, 0xF8, 0xF0}, {0x30, 0xA0, 0x40},
    {0x28, 0x2C, 0x30}, {0xB0, 0xC8, 0xE8}, {0xF0, 0x80, 0x20}, {0xE0, 0xE8, 0xF0}, {0xA0, 0xA0, 0xA0},
};
// Copy-deterrent colours: black, red, blue, green; then their grey forms.
const Rgb kSwatches[8] = {
    {0x20, 0x20, 0x20}, {0xD0, 0x20, 0x20}, {0x20, 0x40, 0xC0}, {0x20, 0x90, 0x30},
    {0x90, 0x90, 0x90}, {0xC8, 0xA0, 0xA0}, {0xA0, 0xA8, 0xC8}, {0xA0, 0xC0, 0xA0},
};
// Ends of each slider track's ramp: brightness, contrast, saturation, red,
// green, blue.
const Rgb kRampEnds[6][2] = {
    {{0x10, 0x10, 0x10}, {0xF0, 0xF0, 0xF0}}, {{0x80, 0x80, 0x80}, {0xFF, 0xFF, 0xFF}},
    {{0x80, 0x80, 0x80}, {0xF0, 0x60, 0x10}}, {{0x00, 0xC0, 0xC0}, {0xF0, 0x10, 0x10}},
    {{0xC0, 0x00, 0xC0}, {0x10, 0xD0, 0x10}}, {{0xC0, 0xC0, 0x00}, {0x10, 0x10, 0xF0}},
};

// A sheet of paper: its outline box.
void Sheet(Canvas& c, int x0, int y0, int x1, int y1) { c.Box(x0, y0, x1, y1, kPaper, kLine); }

// Text lines inside a box, every third one shorter.
void TextLines(Canvas& c, int x0, int y0, int x1, int y1, int colour) {
  for (int y = y0, i = 0; y <= y1; y += 4, ++i) c.Line(x0, y, i % 3 == 2 ? (x0 + x1) / 2 : x1, y, colour);
}

// A small landscape: sky, sun and a hill.
void Scene(Canvas& c, int x0, int y0, int x1, int y1) {
  c.Box(x0, y0, x1, y1, kSky, kLine);
  c.Disc(x1 - 5, y0 + 5, 2, kYellow, kOrange);
  c.Polygon({x0 + 1, y1 - 1, x0 + (x1 - x0) / 3, y0 + (y1 - y0) / 2, (x0 + x1) / 2 + 4, y1 - 1}, kGreen, kGreen);
}

void Preview(Canvas& c, const Picture& p) {
  // The frame is centred in the picture: 50 x 69 upright, 68 x 50 lying.
  const int fw = p.landscape ? 68 : 50, fh = p.landscape ? 50 : 69;
  const int x0 = (p.width - fw) / 2, y0 = (p.height - fh) / 2, x1 = x0 + fw - 1, y1 = y0 + fh - 1;
  Sheet(c, x0, y0, x1, y1);
  // The contents differ by the preview: a heading, text and, for every
  // other one, a picture block.
  c.Fill(x0 + 5, y0 + 5, x0 + 5 + 8 + p.variant % 5 * 4, y0 + 7, kDark);
  if (p.variant % 2 == 0) {
    Scene(c, x0 + 5, y0 + 11, x1 - 5, y0 + 11 + (y1 - y0) / 3);
    TextLines(c, x0 + 5, y0 + 15 + (y1 - y0) / 3, x1 - 5, y1 - 5, kMid);
  } else {
    TextLines(c, x0 + 5, y0 + 11, x1 - 5, y1 - 5, kMid);
  }
}

void QualitySet(Canvas& c, const Picture& p) {
  // A badge with one dot per set number (1 to 8) on a ring.
  const int fill = p.grey ? kLight : kSky, dot = p.grey ? kGreyText : kBlue, line = p.grey ? kMid : kLine;
  c.Disc(20, 20, 17, fill, line);
  const int n = p.variant + 1;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n - 1.5707963267948966;
    c.Disc(20 + static_cast<int>(std::lround(10 * std::cos(a))), 20 + static_cast<int>(std::lround(10 * std::sin(a))),
           2, dot, dot);
  }
}

void Track(Canvas& c, const Picture& p) {
  for (int x = 0; x < p.width; ++x) c.Fill(x, 0, x, p.height - 1, kRamp + x * (kRampSteps - 1) / (p.width - 1));
  c.Frame(0, 0, p.width - 1, p.height - 1, kLine);
}

void TrayIcon(Canvas& c, const Picture& p) {
  if (p.variant == 1) c.Box(3, 3, 10, 6, kPaper, kLine);
  c.Box(1, 6, 12, 11, kMid, kLine);
  c.Line(5, 9, 8, 9, kDark);
}

void SamplePage(Canvas& c, const Picture& p) {
  Sheet(c, 0, 0, p.width - 1, p.height - 1);
  if (p.variant == 0) {
    Scene(c, 6, 8, p.width - 7, 44);
    TextLines(c, 6, 50, p.width - 7, p.height - 8, kMid);
  } else {
    c.Fill(6, 8, 40, 11, kDark);
    TextLines(c, 6, 18, p.width - 7, p.height - 8, kMid);
  }
}

// A paper drawer of the printer from x0 to x1, its handle in the middle.
void Drawer(Canvas& c, int x0, int y0, int x1, int y1) {
  c.Box(x0, y0, x1, y1, kMid, kLine);
  c.Line((x0 + x1) / 2 - 5, (y0 + y1) / 2, (x0 + x1) / 2 + 5, (y0 + y1) / 2, kDark);
}

// The printer. Trays 2 and 3 (95-142, 73-88) and output bins 339
// (107-146, 32-41) and 340 (74-88, 23-37) lie where the hit tables look for
// them; the lower trays and the finishing units are overlays.
void Printer(Canvas& c, const Picture& p) {
  const bool stand = p.variant % 2 == 1, stack = p.variant >= 2;
  c.Line(30, 121, 146, 121, kMid);
  if (stand) {
    c.Box(58, 109, 145, 119, kMid, kLine);
    for (int x : {64, 139}) c.Disc(x, 119, 2, kDark, kLine);
  }
  // Scanner with its document feeder.
  c.Box(66, 4, 140, 9, kMid, kLine);
  c.Box(60, 10, 145, 22, kLight, kLine);
  // Body, output recess and the two inner bins.
  c.Box(58, 23, 145, 108, kLight, kLine);
  c.Fill(59, 24, 144, 41, kDark);
  c.Box(107, 32, 146, 41, kPaper, kLine);
  c.Box(74, 23, 88, 37, kPaper, kLine);
  if (stack) TextLines(c, 110, 34, 143, 40, kMid);
  // Control panel and front cover.
  c.Box(120, 44, 143, 52, kMid, kLine);
  c.Box(123, 46, 134, 50, kSky, kLine);
  c.Disc(139, 48, 1, kGreen, kGreen);
  c.Frame(60, 54, 93, 106, kLine);
  c.Line(62, 80, 91, 80, kMid);
  Drawer(c, 95, 73, 142, 80);
  Drawer(c, 95, 81, 142, 88);
}

// Bank of two drawers below the printer, placed at (92, 88): its drawers at
// 95-142 across, 89-96 and 97-104 down.
void Bank(Canvas& c) {
  c.Box(0, 0, 53, 19, kLight, kLine);
  Drawer(c, 3, 1, 50, 8);
  Drawer(c, 3, 9, 50, 16);
}

// Folding unit at the printer's left, placed at (36, 38): bins at 39-57,
// 40-58 and 57-80, 73-81.
void FoldingUnit(Canvas& c) {
  c.Box(0, 0, 21, 45, kLight, kLine);
  c.Box(3, 2, 21, 20, kPaper, kLine);
  c.Box(21, 35, 44, 43, kPaper, kLine);
  c.Line(5, 26, 18, 26, kMid);
}

// Finisher at the printer's left, placed at (37, 17): bins at 40-55 across,
// 20-39 and 39-58 down.
void Finisher(Canvas& c) {
  c.Box(0, 0, 21, 43, kLight, kLine);
  c.Box(3, 3, 18, 22, kPaper, kLine);
  c.Box(3, 22, 18, 41, kPaper, kLine);
  for (int y : {6, 25}) c.Line(6, y, 15, y, kMid);
}

// Mailbox on the scanner, placed at (104, 5): four bins at 106-131 across,
// from 7 down in steps of 7.
void Mailbox(Canvas& c) {
  c.Box(0, 0, 29, 31, kLight, kLine);
  for (int i = 0; i < 4; ++i) c.Box(2, 2 + 7 * i, 27, 8 + 7 * i, kPaper, kLine);
}

// Cells of an N-up sheet: pages across and down, from the value (1 one, 2
// and 3 two, 33-38 four, 65-70 nine, 97-102 sixteen, 32769-32771 a poster of
// four, nine or sixteen sheets).
void NUpCells(int value, bool landscape, int& across, int& down) {
  int n = value <= 1 ? 1 : value <= 3 ? 2 : value < 65 ? 4 : value < 97 ? 9 : value < 32769 ? 16 : (value - 32767) * (value - 32767);
  int side = static_cast<int>(std::lround(std::sqrt(n)));
  if (side * side == n) {
    across = down = side;
  } else {
    across = landscape ? 2 : 1;
    down = landscape ? 1 : 2;
  }
}

void NUp(Canvas& c, const Picture& p) {
  const int x0 = p.landscape ? 6 : 15, y0 = p.landscape ? 16 : 7, x1 = p.landscape ? 69 : 60, y1 = p.landscape ? 61 : 70;
  Sheet(c, x0, y0, x1, y1);
  int across = 1, down = 1;
  NUpCells(p.variant, p.landscape, across, down);
  const bool poster = p.variant >= 32769, columnsFirst = (p.variant & 2) == 2 && p.variant > 3, rightToLeft = (p.variant & 4) == 4;
  const int cw = (x1 - x0 - 2) / across, ch = (y1 - y0 - 2) / down;
  std::vector<int> centres;
  for (int k = 0; k < across * down; ++k) {
    int col = columnsFirst ? k / down : k % across, row = columnsFirst ? k % down : k / across;
    if (rightToLeft) col = across - 1 - col;
    const int cx0 = x0 + 2 + col * cw, cy0 = y0 + 2 + row * ch;
    c.Box(cx0, cy0, cx0 + cw - 2, cy0 + ch - 2, poster ? kSky : kPaper, kMid);
    centres.push_back(cx0 + cw / 2 - 1);
    centres.push_back(cy0 + ch / 2 - 1);
  }
  // The page order as a line through the cells; a poster shows one page.
  if (poster) {
    c.Frame(x0 + 4, y0 + 4, x1 - 4, y1 - 4, kBlue);
  } else {
    for (std::size_t i = 2; i < centres.size(); i += 2) c.Line(centres[i - 2], centres[i - 1], centres[i], centres[i + 1], kRed);
    if (p.variant == 3) c.Line(x0, (y0 + y1) / 2, x1, (y0 + y1) / 2, kRed);
  }
}

void Duplex(Canvas& c, const Picture& p) {
  if (p.variant >= 17) {
    // A booklet: an open spread with its fold, the reading direction by the
    // arrow (17-19 left to right, 20-22 right to left).
    Sheet(c, 12, 6, 45, 45);
    Sheet(c, 45, 6, 78, 45);
    c.Line(45, 6, 45, 45, kBlue);
    TextLines(c, 16, 12, 41, 40, kMid);
    TextLines(c, 49, 12, 74, 40, kMid);
    const bool left = p.variant >= 20;
    const int tip = left ? 4 : 86, tail = left ? 10 : 80;
    c.Line(tail, 25, tip, 25, kRed);
    c.Line(tip, 25, left ? tip + 3 : tip - 3, 22, kRed);
    c.Line(tip, 25, left ? tip + 3 : tip - 3, 28, kRed);
    return;
  }
  // Two sides; the binding edge (1 left, 2 top, 3 right) drawn bold.
  const int y0 = p.landscape ? 12 : 6, y1 = p.landscape ? 39 : 45;
  const int pages[2][2] = {{p.landscape ? 3 : 6, p.landscape ? 43 : 40}, {p.landscape ? 47 : 50, p.landscape ? 87 : 84}};
  for (const auto& page : pages) {
    Sheet(c, page[0], y0, page[1], y1);
    TextLines(c, page[0] + 4, y0 + 5, page[1] - 4, y1 - 4, kMid);
    for (int d = 0; d < 2; ++d) {
      if (p.variant == 1) c.Line(page[0] + d, y0, page[0] + d, y1, kBlue);
      if (p.variant == 2) c.Line(page[0], y0 + d, page[1], y0 + d, kBlue);
      if (p.variant == 3) c.Line(page[1] - d, y0, page[1] - d, y1, kBlue);
    }
  }
}

void FinishingSheet(Canvas& c, const Picture& p, int& x0, int& y0, int& x1, int& y1) {
  x0 = p.landscape ? 6 : 12;
  y0 = p.landscape ? 8 : 3;
  x1 = p.landscape ? 42 : 36;
  y1 = p.landscape ? 33 : 38;
  Sheet(c, x0, y0, x1, y1);
}

void Staple(Canvas& c, const Picture& p) {
  int x0, y0, x1, y1;
  FinishingSheet(c, p, x0, y0, x1, y1);
  const int my = (y0 + y1) / 2, mx = (x0 + x1) / 2;
  switch (p.variant) {
    case 33: c.Line(x0 + 2, y0 + 6, x0 + 6, y0 + 2, kDark); break;        // top left, slanted
    case 34: c.Line(x1 - 6, y0 + 2, x1 - 2, y0 + 6, kDark); break;        // top right, slanted
    case 49: c.Line(x0 + 2, y0 + 3, x0 + 7, y0 + 3, kDark); break;        // top left, across
    case 50: c.Line(x1 - 7, y0 + 3, x1 - 2, y0 + 3, kDark); break;        // top right, across
    case 65:                                                              // two at the left
      for (int y : {my - 7, my + 7}) c.Line(x0 + 3, y - 2, x0 + 3, y + 2, kDark);
      break;
    case 66:                                                              // two at the top
      for (int x : {mx - 7, mx + 7}) c.Line(x - 2, y0 + 3, x + 2, y0 + 3, kDark);
      break;
    case 67:                                                              // two at the right
      for (int y : {my - 7, my + 7}) c.Line(x1 - 3, y - 2, x1 - 3, y + 2, kDark);
      break;
    default:                                                              // saddle: two on the fold
      c.Line(mx, y0, mx, y1, kMid);
      for (int y : {my - 7, my + 7}) c.Line(mx, y - 2, mx, y + 2, kDark);
      break;
  }
}

void Punch(Canvas& c, const Picture& p) {
  int x0, y0, x1, y1;
  FinishingSheet(c, p, x0, y0, x1, y1);
  // Holes: 2, 3, 4 or many by the value's group; the edge by its last digit
  // (1 left, 2 top, 3 right).
  const int group = p.variant / 16, edge = p.variant % 16;
  const int holes = group == 0 ? 2 : group == 1 ? 3 : group == 2 ? 4 : 7;
  const bool across = edge == 2;
  const int from = across ? x0 + 5 : y0 + 5, to = across ? x1 - 5 : y1 - 5;
  for (int i = 0; i < holes; ++i) {
    const int at = from + (to - from) * i / (holes - 1);
    const int x = across ? at : edge == 1 ? x0 + 4 : x1 - 4, y = across ? y0 + 4 : at;
    c.Disc(x, y, 1, kDark, kDark);
  }
}

void Mark(Canvas& c) { c.Disc(6, 6, 4, kRed, kLine); }

void Check(Canvas& c, const Picture& p) {
  c.Box(2, 1, 12, 11, p.grey ? kLight : kWhite, p.grey ? kMid : kLine);
  if (p.variant == 1) {
    const int tick = p.grey ? kMid : kBlack;
    c.Line(4, 6, 6, 8, tick);
    c.Line(6, 8, 10, 3, tick);
    c.Line(4, 7, 6, 9, tick);
    c.Line(6, 9, 10, 4, tick);
  }
}

void Refusal(Canvas& c) {
  c.Ring(7, 6, 5, kRed);
  c.Ring(7, 6, 4, kRed);
  c.Line(4, 3, 10, 9, kRed);
}

// Two sheets, the front one with the lines of a list.
void PresetList(Canvas& c) {
  Sheet(c, 4, 1, 14, 13);
  Sheet(c, 1, 3, 11, 15);
  for (int y = 6; y <= 12; y += 3) {
    c.Line(3, y, 4, y, kBlue);
    c.Line(6, y, 9, y, kLine);
  }
}

// A disk: its shutter at the top, its label below.
void PresetSave(Canvas& c) {
  c.Box(1, 1, 14, 14, kBlue, kLine);
  c.Box(4, 1, 11, 5, kMid, kLine);
  c.Box(8, 2, 9, 4, kDark, kDark);
  c.Box(3, 8, 12, 14, kPaper, kLine);
  c.Line(5, 10, 10, 10, kLine);
  c.Line(5, 12, 10, 12, kLine);
}

void Swatch(Canvas& c, const Picture& p) { c.Box(1, 1, 14, 12, kSwatch + p.variant + (p.grey ? 4 : 0), p.grey ? kMid : kLine); }

}  // namespace

Canvas Draw(const Picture& p) {
  Canvas c(p.width, p.height);
  switch (p.art) {
    case Art::Preview: Preview(c, p); break;
    case Art::QualitySet: QualitySet(c, p); break;
    case Art::Track: Track(c, p); break;
    case Art::TrayIcon: TrayIcon(c, p); break;
    case Art::SamplePage: SamplePage(c, p); break;
    case Art::Printer: Printer(c, p); break;
    case Art::NUp: NUp(c, p); break;
    case Art::Duplex: Duplex(c, p); break;
    case Art::Staple: Staple(c, p); break;
    case Art::Punch: Punch(c, p); break;
    case Art::Bank: Bank(c); break;
    case Art::FoldingUnit: FoldingUnit(c); break;
    case Art::Finisher: Finisher(c); break;
    case Art::Mailbox: Mailbox(c); break;
    case Art::Mark: Mark(c); break;
    case Art::Check: Check(c, p); break;
    case Art::Refusal: Refusal(c); break;
    case Art::Swatch: Swatch(c, p); break;
    case Art::PresetList: PresetList(c); break;
    case Art::PresetSave: PresetSave(c); break;
  }
  return c;
}

std::vector<Rgb> TableFor(const Picture& p) {
  std::vector<Rgb> table(p.bits == 4 ? 16 : 256, Rgb{0, 0, 0});
  for (int i = 0; i < 15; ++i) table[static_cast<std::size_t>(i)] = kBase[i];
  if (p.bits == 4) {
    table[kKeyIndex4] = kKey4;
    return table;
  }
  for (int i = 0; i < 8; ++i) table[static_cast<std::size_t>(kSwatch + i)] = kSwatches[i];
  if (p.art == Art::Track) {
    const Rgb& a = kRampEnds[p.variant][0];
    const Rgb& b = kRampEnds[p.variant][1];
    for (int i = 0; i < kRampSteps; ++i) {
      Rgb& e = table[static_cast<std::size_t>(kRamp + i)];
      for (int k = 0; k < 3; ++k) e[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(a[k] + (b[k] - a[k]) * i / (kRampSteps - 1));
    }
  }
  table[kKeyIndex8] = kKey8;
  return table;
}

int ClearIndexFor(const Picture& p) {
  if (p.art == Art::Printer) return kBackdrop;
  if (p.art == Art::Track || p.art == Art::SamplePage) return kWhite;
  return p.bits == 4 ? kKeyIndex4 : kKeyIndex8;
}

Canvas DrawCursor(bool pressed) {
  Canvas c(32, 32);
  c.Polygon({1, 1, 1, 20, 6, 15, 10, 23, 13, 22, 9, 14, 16, 14}, kWhite, kBlack);
  if (pressed) {
    c.Ring(20, 20, 6, kBlack);
    c.Ring(20, 20, 5, kWhite);
  }
  return c;
}

}  // namespace picart
