// stsart OUTDIR: draws the status picture's bitmaps as line art and writes
// them as NAME.bmp (and their masks as NAME_B.bmp) into OUTDIR. The body and
// the option pictures share one frame of 256 x 172 pixels and are drawn at
// (0,0); markers are 12 x 10 and placed by the picture's positions.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

using stsart::Canvas;
using namespace stsart;

constexpr int kFrameW = 256;
constexpr int kFrameH = 172;
constexpr int kMarkW = 12;
constexpr int kMarkH = 10;
constexpr int kIconSize = 28;

// A paper drawer across the body's front with its handle.
void Drawer(Canvas& c, int y0, int y1) {
  c.Box(104, y0, 226, y1, kMid);
  c.Box(156, (y0 + y1) / 2 - 1, 174, (y0 + y1) / 2 + 1, kDark);
  c.Line(106, y1 - 2, 224, y1 - 2, kLight);
}

// Casters under a bank or stand.
void Casters(Canvas& c, int y) {
  for (int x : {108, 216}) c.Disc(x + 3, y + 3, 3, kDark);
}

void Body(Canvas& c) {
  // Main housing, output recess on top, control panel, front and right covers.
  c.Box(100, 48, 230, 134, kLight);
  c.Box(150, 44, 204, 52, kDark);
  c.Polygon({156, 50, 198, 50, 194, 46, 160, 46}, kPaper);
  c.Box(206, 40, 228, 48, kMid);
  c.Box(209, 42, 219, 46, kSky);
  c.Disc(224, 44, 1, kGreen, kGreen);
  c.Frame(116, 58, 204, 104, kLine);
  c.Box(152, 98, 168, 100, kDark);
  c.Frame(206, 52, 228, 104, kLine);
  c.Line(210, 60, 210, 96, kMid);
  // Bypass tray folded out on the right.
  c.Polygon({230, 88, 248, 84, 248, 87, 230, 93}, kPaper);
  Drawer(c, 107, 120);
  Drawer(c, 121, 134);
}

void ExternalTray(Canvas& c, int reach) {
  c.Polygon({100, 66, 100 - reach, 58, 100 - reach, 62, 100, 72}, kPaper);
  c.Line(100 - reach, 58, 100 - reach, 55, kLine);
}

void Bank(Canvas& c, int drawers) {
  int y = 135;
  c.Box(100, y, 230, y + 13 * drawers + 1, kLight);
  for (int i = 0; i < drawers; ++i) Drawer(c, y + 13 * i, y + 13 * i + 12);
  Casters(c, y + 13 * drawers + 2);
}

void Lct(Canvas& c) {
  c.Box(100, 135, 230, 161, kLight);
  c.Box(104, 135, 226, 160, kMid);
  c.Box(156, 146, 174, 149, kDark);
  c.Line(108, 139, 222, 139, kLight);
  Casters(c, 162);
}

void Duplex(Canvas& c) {
  c.Box(88, 56, 100, 108, kMid);
  c.Line(91, 62, 91, 102, kLight);
  c.Box(93, 80, 96, 86, kDark);
}

// The 2-tray finisher standing left of the machine, with the bridge over
// the output recess. `lift` raises it over a paper bank.
void Finisher2Tray(Canvas& c, int lift) {
  int top = 30 - lift;
  c.Box(98, 38 - lift, 152, 48 - lift, kMid);  // bridge unit
  c.Box(62, top, 98, 165, kLight);
  c.Frame(66, top + 18, 94, top + 60, kLine);  // front door
  c.Box(78, top + 36, 82, top + 42, kDark);
  for (int ty : {top + 10, top + 48}) c.Polygon({62, ty, 30, ty - 6, 30, ty - 2, 62, ty + 6}, kPaper);
  Casters(c, 166);
}

// The booklet finisher, its booklet tray low on the left and its inner
// unit reaching into the machine.
void BookletFinisher(Canvas& c, int lift) {
  int top = 40 - lift;
  c.Box(60, top, 100, 165, kLight);
  c.Frame(64, top + 20, 96, top + 70, kLine);
  c.Polygon({60, top + 28, 36, top + 22, 36, top + 26, 60, top + 34}, kPaper);  // shift tray
  c.Polygon({60, 112, 40, 112, 40, 120, 60, 120}, kPaper);                      // booklet tray
  c.Frame(128, 66, 150, 112, kMid);                                            // inner unit
  Casters(c, 166);
}

void Mailbox(Canvas& c) {
  c.Box(118, 0, 204, 44, kLight);
  c.Box(118, 0, 134, 44, kMid);  // vertical transport with its cover
  for (int i = 0; i < 4; ++i) {
    int y = 4 + 10 * i;
    c.Polygon({140, y + 2, 200, y + 6, 200, y + 8, 140, y + 4}, kPaper);
    c.Line(138, y + 9, 202, y + 9, kLine);
  }
}

void Stand(Canvas& c) {
  c.Box(100, 135, 230, 165, kMid);
  c.Frame(106, 139, 224, 161, kLine);
  c.Box(160, 148, 170, 151, kDark);
  Casters(c, 166);
}

void Caution(Canvas& c) {
  c.Polygon({14, 1, 27, 25, 1, 25}, kYellow, kBlack);
  c.Fill(13, 9, 14, 18, kBlack);
  c.Fill(13, 21, 14, 22, kBlack);
}

void Service(Canvas& c) {
  c.Disc(13, 13, 13, kBlue, kBlack);
  // A spanner: its handle and open jaw.
  for (int d = -1; d <= 1; ++d) c.Line(7 + d, 19, 17 + d, 9, kWhite);
  c.Disc(18, 8, 4, kWhite, kWhite);
  c.Fill(18, 4, 22, 7, kBlue);
}

void PowerOff(Canvas& c) {
  c.Disc(13, 13, 13, kDark, kBlack);
  c.Ring(13, 14, 7, kWhite);
  c.Ring(13, 14, 6, kWhite);
  c.Fill(11, 4, 15, 9, kDark);
  c.Fill(12, 4, 14, 13, kWhite);
}

// A red arrow filling the marker cell, pointing in a direction.
enum class Dir { kLeft, kRight, kDown };

void Marker(Canvas& c, Dir dir) {
  switch (dir) {
    case Dir::kLeft:
      c.Polygon({0, 4, 5, 0, 5, 2, 11, 2, 11, 7, 5, 7, 5, 9}, kRed, kBlack);
      break;
    case Dir::kRight:
      c.Polygon({11, 4, 6, 0, 6, 2, 0, 2, 0, 7, 6, 7, 6, 9}, kRed, kBlack);
      break;
    case Dir::kDown:
      c.Polygon({6, 9, 0, 4, 3, 4, 3, 0, 8, 0, 8, 4, 11, 4}, kRed, kBlack);
      break;
  }
}

struct Art {
  std::string name;
  int width;
  int height;
  std::function<void(Canvas&)> draw;
};

std::vector<Art> Artwork() {
  std::vector<Art> art = {
      {"BM_BASE", kFrameW, kFrameH, Body},
      {"BM_EXTERA", kFrameW, kFrameH, [](Canvas& c) { ExternalTray(c, 18); }},
      {"BM_EXTERB", kFrameW, kFrameH, [](Canvas& c) { ExternalTray(c, 30); }},
      {"BM_BANK1", kFrameW, kFrameH, [](Canvas& c) { Bank(c, 1); }},
      {"BM_BANK2", kFrameW, kFrameH, [](Canvas& c) { Bank(c, 2); }},
      {"BM_LCT", kFrameW, kFrameH, Lct},
      {"BM_DUPLEX", kFrameW, kFrameH, Duplex},
      {"BM_FIN1_A", kFrameW, kFrameH, [](Canvas& c) { Finisher2Tray(c, 0); }},
      {"BM_FIN1_B", kFrameW, kFrameH, [](Canvas& c) { Finisher2Tray(c, 13); }},
      {"BM_FIN2_A", kFrameW, kFrameH, [](Canvas& c) { BookletFinisher(c, 0); }},
      {"BM_FIN2_B", kFrameW, kFrameH, [](Canvas& c) { BookletFinisher(c, 13); }},
      {"BM_MAILBOX", kFrameW, kFrameH, Mailbox},
      {"BM_TABLE", kFrameW, kFrameH, Stand},
      {"BM_POWEROFF", kIconSize, kIconSize, PowerOff},
      {"BM_CAUTION", kIconSize, kIconSize, Caution},
      {"BM_SERVICE", kIconSize, kIconSize, Service},
  };
  // Markers 1 to 21: which way each points at its tray, cover or unit.
  const Dir dirs[21] = {Dir::kDown, Dir::kDown, Dir::kRight, Dir::kRight, Dir::kLeft, Dir::kLeft, Dir::kDown,
                        Dir::kDown, Dir::kLeft, Dir::kDown, Dir::kDown, Dir::kDown, Dir::kLeft, Dir::kLeft,
                        Dir::kLeft, Dir::kLeft, Dir::kDown, Dir::kDown, Dir::kLeft, Dir::kLeft, Dir::kDown};
  for (int i = 0; i < 21; ++i) {
    Dir d = dirs[i];
    art.push_back({"BM_POINT_" + std::to_string(i + 1), kMarkW, kMarkH, [d](Canvas& c) { Marker(c, d); }});
  }
  return art;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stsart OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  int written = 0;
  for (const Art& a : Artwork()) {
    Canvas c(a.width, a.height);
    a.draw(c);
    // The body is drawn opaque on white; everything else over its mask.
    bool body = a.name == "BM_BASE";
    if (!WriteImage(c, body ? kWhite : kBlack, dir + "/" + a.name + ".bmp") ||
        (!body && !WriteMask(c, dir + "/" + a.name + "_B.bmp"))) {
      std::fprintf(stderr, "stsart: cannot write %s into %s\n", a.name.c_str(), dir.c_str());
      return 1;
    }
    written += body ? 1 : 2;
  }
  if (written != 73) {
    std::fprintf(stderr, "stsart: %d bitmaps instead of 73\n", written);
    return 1;
  }
  return 0;
}
