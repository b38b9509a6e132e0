// The shared pieces of the stamp and copy-pattern previews: turning tables
// and boxes, colours and places, the previews' font and text box, the
// black-on-white road for inexact colours, and the preview bitmap in the
// picture cache.
#include "code64/ui64/sheet/preview_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include "code64/ui64/entry/ui_record.h"

namespace {

constexpr int kDegrees = 360;
// Sines and cosines are kept as whole hundredths, so every product with a table value must be
// divided by this again.
constexpr int kTableScale = 100;
// The preview frame maps the page's short side to this many pixels.
constexpr int kFramePixels = 50;
constexpr int kPointsPerInch = 72;
constexpr int kCircleMargin = 12;
constexpr LONG kBold = 700;
constexpr BYTE kDefaultCharSet = 1;  // DEFAULT_CHARSET: any face of the name
// Raster operations of the colouring: pattern OR destination, pattern AND
// destination.
constexpr DWORD kPatOrDest = 0x00FA0089;
constexpr DWORD kPatAndDest = 0x00A000C9;
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct TurnTables {
  std::array<std::int16_t, kDegrees> sine{};
  std::array<std::int16_t, kDegrees> cosine{};
};

// The tables are built on the first call and shared afterwards. Rounding to the nearest hundredth
// gives 50 for the sine of 30 degrees and 71 for the cosine of 45.
const TurnTables& Tables() {
  static const TurnTables tables = [] {
    TurnTables t;
    for (int i = 0; i < kDegrees; ++i) {
      const double radians = i * std::numbers::pi / 180.0;
      t.sine[i] = static_cast<std::int16_t>(std::lround(kTableScale * std::sin(radians)));
      t.cosine[i] = static_cast<std::int16_t>(std::lround(kTableScale * std::cos(radians)));
    }
    return t;
  }();
  return tables;
}

// Moves the five points so that their smallest x and y are 0; the extent is
// then their largest x and y.
void Settle(PreviewBox* box) {
  LONG minX = box->p[0].x, minY = box->p[0].y;
  for (const POINT& p : box->p) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
  // The extent can start at 0 because no shifted coordinate is negative. The fifth point counts
  // too, so a text origin outside the four corners widens the box.
  box->width = box->height = 0;
  for (POINT& p : box->p) {
    p.x -= minX;
    p.y -= minY;
    box->width = std::max<std::int32_t>(box->width, p.x);
    box->height = std::max<std::int32_t>(box->height, p.y);
  }
}

}  // namespace

std::int16_t PreviewSin(int degree) { return Tables().sine[PreviewNormalAngle(degree)]; }
std::int16_t PreviewCos(int degree) { return Tables().cosine[PreviewNormalAngle(degree)]; }

int PreviewNormalAngle(std::int64_t angle) {
  // The remainder takes the sign of the angle: -90 leaves -90 and becomes 270, which keeps the
  // result a valid table index from 0 to 359.
  const std::int64_t r = angle % kDegrees;
  return static_cast<int>(r < 0 ? r + kDegrees : r);
}

POINT PreviewTurn(POINT p, int angle) {
  // Counter-clockwise on a screen whose y runs down: the tables' index is
  // the angle taken the other way round.
  const int v = (kDegrees - PreviewNormalAngle(angle)) % kDegrees;
  // For 90 degrees the index is 270, so s is -100 and c is 0: the point (20, 0) turns to (0, -20),
  // straight up on the screen. The divisions below cut towards zero, so a turned length may come
  // out a pixel short.
  const LONG s = Tables().sine[v], c = Tables().cosine[v];
  return POINT{(c * p.x - s * p.y) / kTableScale, (s * p.x + c * p.y) / kTableScale};
}

PreviewBox PreviewTurnedBox(std::int32_t tw, std::int32_t th, POINT origin, int angle) {
  PreviewBox box{{{0, 0}, {0, th}, {tw, th}, {tw, 0}, origin}, 0, 0};
  // Point 0 is the centre of the turn and stays put. A 20 x 10 box turned by 90 degrees with its
  // origin at (0, 0) settles to 10 wide and 20 high.
  for (int i = 1; i < 5; ++i) box.p[i] = PreviewTurn(box.p[i], angle);
  Settle(&box);
  return box;
}

PreviewBox PreviewCircleBox(std::int32_t tw, std::int32_t th, int angle) {
  // The square depends on the text size alone, so its extent is the same at every angle. A 40 x 10
  // text gets a side of 52, its corner at (6, 21) and the centre at 26; the points are turned
  // about that centre and are not settled.
  const std::int32_t side = std::max(tw, th) + kCircleMargin;
  const LONG x0 = (side - tw) / 2, y0 = (side - th) / 2, centre = side / 2;
  PreviewBox box{{{x0, y0}, {x0, y0 + th}, {x0 + tw, y0 + th}, {x0 + tw, y0}, {x0 + 1, y0 + 5}}, side, side};
  for (POINT& p : box.p) {
    const POINT turned = PreviewTurn(POINT{p.x - centre, p.y - centre}, angle);
    p = POINT{turned.x + centre, turned.y + centre};
  }
  return box;
}

COLORREF PreviewColour(std::int64_t code, int grey) {
  // Grey is the level of the channels a code does not raise: code 1 with grey 100 gives RGB(255,
  // 100, 100), and a code outside 1 to 6 gives the plain grey.
  const BYTE g = static_cast<BYTE>(std::clamp(grey, 0, 255));
  BYTE r = g, gr = g, b = g;
  switch (code) {
    case 1:
      r = 255;
      break;
    case 2:
      gr = 255;
      break;
    case 3:
      b = 255;
      break;
    case 4:
      gr = b = 255;
      break;
    case 5:
      r = b = 255;
      break;
    case 6:
      r = gr = 255;
      break;
    default:
      break;
  }
  return RGB(r, gr, b);
}

POINT PreviewPlace(std::int64_t code, int w, int h, int bw, int bh) {
  // A 20 x 10 box in a 48 x 67 area is centred at (14, 28) by code 0 and put at (28, 57) by code
  // 32. A box larger than the area gets negative coordinates.
  const int centreX = w / 2 - bw / 2, right = w - bw, bottom = h - bh;
  switch (code) {
    case 0:
      return POINT{centreX, h / 2 - bh / 2};
    case 2:
      return POINT{centreX, 0};
    case 4:
      return POINT{right, 0};
    case 8:
      return POINT{0, bottom};
    case 16:
      return POINT{centreX, bottom};
    case 32:
      return POINT{right, bottom};
    default:
      return POINT{0, 0};
  }
}

LOGFONTW PreviewFontOf(HWND page) {
  LOGFONTW logical{};
  auto font = page != nullptr ? reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)) : nullptr;
  // A window that uses the system font answers WM_GETFONT with null, so the stock GUI font stands
  // in for that as well as for a missing page.
  if (font == nullptr || GetObjectW(font, sizeof logical, &logical) == 0) {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logical, &logical);
  }
  return logical;
}

std::int32_t PreviewFontHeight(const PreviewFontChoice& choice) {
  if (choice.shortSide <= 0 || choice.resolution <= 0) return -1;
  // A page shorter than an inch counts as an inch.
  const std::int64_t inches = std::max<std::int64_t>(1, choice.shortSide / choice.resolution);
  // With a short side of 4960 at resolution 600 the page counts as 8 inches; 48 points become 33
  // after rounding, and 33 / 8 gives a height of 4.
  return static_cast<std::int32_t>(MulDiv(static_cast<int>(choice.points), kFramePixels, kPointsPerInch) / inches);
}

// The page's font supplies whatever is not replaced here, such as the weight for styles other than
// 1 and 3. Null means no height could be worked out or GDI made no font; the caller owns the font
// returned.
HFONT PreviewMakeFont(HWND page, const PreviewFontChoice& choice, std::int32_t escapement) {
  std::int32_t height = PreviewFontHeight(choice);
  if (height < 0) return nullptr;
  LOGFONTW logical = PreviewFontOf(page);
  logical.lfCharSet = kDefaultCharSet;
  logical.lfPitchAndFamily = 0;
  std::fill(std::begin(logical.lfFaceName), std::end(logical.lfFaceName), WCHAR{0});
  // At most LF_FACESIZE - 1 characters are copied, so the cleared last one still ends the name.
  for (int i = 0; i < LF_FACESIZE - 1 && choice.face != nullptr && choice.face[i] != 0; ++i)
    logical.lfFaceName[i] = choice.face[i];
  // Too small a font would vanish; a turned one needs a pixel more.
  if (height <= 2 && choice.angle != 0) {
    // A height of 0 must not get through either, since GDI reads it as its default size.
    height = 3;
  } else if (height <= 1) {
    height = 2;
  }
  logical.lfHeight = height;
  logical.lfEscapement = escapement;
  if (choice.style == 1 || choice.style == 3) logical.lfWeight = kBold;
  if (choice.style == 2 || choice.style == 3) logical.lfItalic = 1;
  return CreateFontIndirectW(&logical);
}

// The plain extent leaves out ink that hangs over the ends. With widths (-2, 10, 1) and (1, 8, -3)
// the advances add up to 15; giving back the 2 on the left and the 3 on the right makes 20.
SIZE PreviewTextBox(HDC dc, const WCHAR* text, int count) {
  SIZE size{};
  if (count <= 0 || !GetTextExtentPoint32W(dc, text, count, &size)) return SIZE{};
  LONG sum = 0;
  for (int i = 0; i < count; ++i) {
    ABC abc{};
    // Character ABC widths exist only for TrueType fonts; with others the plain extent has to do.
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return size;
    sum += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
    if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
    if (i == count - 1 && count >= 2 && abc.abcC < 0) sum -= abc.abcC;
  }
  size.cx = std::max(size.cx, sum);
  return size;
}

PreviewInk PreviewBeginInk(HDC preview, int w, int h, COLORREF colour) {
  PreviewInk ink{preview, preview, nullptr, nullptr, colour, colour, w, h};
  // A colour the device shows exactly is drawn straight into the preview, and the null bitmap
  // tells PreviewEndInk there is nothing to merge. The same ink is the fallback when the white
  // surface cannot be made.
  if (GetNearestColor(preview, colour) == colour) return ink;
  HDC white = CreateCompatibleDC(preview);
  // Made from the preview's DC, because a new memory DC holds a monochrome bitmap and would yield
  // another one.
  HBITMAP bitmap = white != nullptr ? CreateCompatibleBitmap(preview, w, h) : nullptr;
  if (bitmap == nullptr) {
    if (white != nullptr) DeleteDC(white);
    return ink;
  }
  ink.oldBitmap = SelectObject(white, bitmap);
  PatBlt(white, 0, 0, w, h, WHITENESS);
  ink.draw = white;
  ink.bitmap = bitmap;
  ink.drawColour = kBlack;
  return ink;
}

void PreviewEndInk(PreviewInk* ink, bool opaque) {
  if (ink->bitmap == nullptr) return;
  // The colour is applied through a brush because GDI can dither a brush, while text colours are
  // only matched to the nearest one.
  HBRUSH brush = CreateSolidBrush(ink->colour);
  HGDIOBJ oldBrush = SelectObject(ink->draw, brush);
  const int w = ink->w, h = ink->h;
  if (opaque) {
    // Holes where the text goes, then the text alone in the colour.
    BitBlt(ink->preview, 0, 0, w, h, ink->draw, 0, 0, SRCAND);
    PatBlt(ink->draw, 0, 0, w, h, DSTINVERT);
    PatBlt(ink->draw, 0, 0, w, h, kPatAndDest);
    BitBlt(ink->preview, 0, 0, w, h, ink->draw, 0, 0, SRCPAINT);
  } else {
    // Black text takes the colour and the white around it stays white, so the AND below leaves the
    // surroundings alone. The text mixes with what lies under it: red over blue turns black, where
    // the opaque way shows red.
    PatBlt(ink->draw, 0, 0, w, h, kPatOrDest);
    BitBlt(ink->preview, 0, 0, w, h, ink->draw, 0, 0, SRCAND);
  }
  // The brush and the bitmap must be out of the DC before they are deleted, as GDI does not delete
  // a selected bitmap.
  SelectObject(ink->draw, oldBrush);
  DeleteObject(brush);
  SelectObject(ink->draw, ink->oldBitmap);
  DeleteObject(ink->bitmap);
  DeleteDC(ink->draw);
  ink->draw = ink->preview;
  ink->bitmap = nullptr;
}

bool PreviewOpenCanvas(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth, std::int32_t frameHeight,
                       const RECT* rect, const PreviewOffsets& offsets, PreviewCanvas* canvas) {
  *canvas = PreviewCanvas{};
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->cacheDc == nullptr) return false;
  // One pixel is left on each side for the page's frame: 50 x 69 gives a canvas of 48 x 67.
  const int w = frameWidth - 2, h = frameHeight - 2;
  if (w <= 0 || h <= 0) return false;
  // The cache holds the picture's rectangle from its own origin.
  RECT area{};
  if (rect != nullptr) {
    area = *rect;
  } else if (control != nullptr && control->hwnd != nullptr) {
    GetClientRect(control->hwnd, &area);
  }
  // Only the size of the rectangle counts. In a 100 x 100 one the 48 x 67 canvas lands at (26, 17)
  // before the offsets are taken off.
  const int cx = (area.right - area.left) / 2, cy = (area.bottom - area.top) / 2;
  HDC dc = CreateCompatibleDC(record->cacheDc);
  if (dc == nullptr) return false;
  HBITMAP bitmap = CreateCompatibleBitmap(record->cacheDc, w, h);
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return false;
  }
  record->previewBitmap = bitmap;
  *canvas = PreviewCanvas{dc,
                          bitmap,
                          SelectObject(dc, bitmap),
                          w,
                          h,
                          cx - w / 2 - offsets.left,
                          cy - h / 2 - (w < h ? offsets.topTall : offsets.topWide)};
  return true;
}

// After a failed open the canvas has no DC and this does nothing. The raster operation decides how
// the canvas joins the picture already in the cache.
void PreviewCloseCanvas(SettingsContext* ctx, PreviewCanvas* canvas, DWORD rop) {
  UiRecord* record = UiRecordOf(ctx);
  if (canvas->dc == nullptr || record == nullptr) return;
  if (record->cacheDc != nullptr)
    BitBlt(record->cacheDc, canvas->left, canvas->top, canvas->w, canvas->h, canvas->dc, 0, 0, rop);
  SelectObject(canvas->dc, canvas->oldBitmap);
  DeleteObject(canvas->bitmap);
  DeleteDC(canvas->dc);
  // The record's handle is cleared only while it still names this canvas's bitmap, so another
  // one's entry is kept.
  if (record->previewBitmap == canvas->bitmap) record->previewBitmap = nullptr;
  *canvas = PreviewCanvas{};
}
