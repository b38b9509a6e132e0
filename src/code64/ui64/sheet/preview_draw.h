// What the stamp and copy-pattern previews share: the turning tables and a
// turned text box, the colour of a code and a grey level, where a position
// code puts a box, the font made from the page's font, the text box with its
// overhangs, the black-on-white road for colours the target cannot show
// exactly, and the preview bitmap placed in the picture cache.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// 100 x sin and 100 x cos of a whole degree (0 to 359), rounded.
std::int16_t PreviewSin(int degree);
std::int16_t PreviewCos(int degree);
// An angle in degrees brought into 0 to 359 (-90 is 270, 725 is 5).
int PreviewNormalAngle(std::int64_t angle);
// The point turned counter-clockwise by the angle (0 to 359) on the screen,
// through the tables, each coordinate's division truncating.
POINT PreviewTurn(POINT p, int angle);

// A text box: its corners P0 to P3 (top left, bottom left, bottom right, top
// right before turning), the text origin P4, and the box's extent.
struct PreviewBox {
  POINT p[5];
  std::int32_t width;
  std::int32_t height;
};
// The box tw x th with the text origin at origin, turned by the angle about
// P0 and moved so that its smallest x and y are 0.
PreviewBox PreviewTurnedBox(std::int32_t tw, std::int32_t th, POINT origin, int angle);
// The box centred in a square of max(tw, th) + 12 and turned about its centre;
// the extent is the square.
PreviewBox PreviewCircleBox(std::int32_t tw, std::int32_t th, int angle);

// The colour of a colour code (1 red, 2 green, 3 blue, 4 green and blue,
// 5 red and blue, 6 red and green at 255) over the grey level (held in 0 to
// 255); other codes give the grey.
COLORREF PreviewColour(std::int64_t code, int grey);
// Where the position code puts a box of bw x bh inside w x h: 0 centred,
// 2 top centre, 4 top right, 8 bottom left, 16 bottom centre, 32 bottom
// right, any other value top left.
POINT PreviewPlace(std::int64_t code, int w, int h, int bw, int bh);

// The font of the previews: the page's font (the parent window's, else the
// default GUI font) with the given face, style (1 bold, 2 italic, 3 both) and
// escapement, its height the points scaled from the page to the preview
// frame (50 pixels for the short side). Null when the page's short side or
// the resolution is 0, which leaves nothing to scale.
struct PreviewFontChoice {
  const WCHAR* face;
  std::int64_t points;
  std::int64_t style;
  int angle;                // 0 to 359
  std::int64_t shortSide;   // device dots
  std::int64_t resolution;  // dots per inch
};
LOGFONTW PreviewFontOf(HWND page);
// The logical height of the chosen font (before the minimum heights apply);
// -1 when the short side or the resolution is 0.
std::int32_t PreviewFontHeight(const PreviewFontChoice& choice);
HFONT PreviewMakeFont(HWND page, const PreviewFontChoice& choice, std::int32_t escapement);
// The text's box in the DC's font: the extent, its width raised to the sum
// of the characters' A + B + C widths with a negative first A and a
// negative last C counted as overhangs.
SIZE PreviewTextBox(HDC dc, const WCHAR* text, int count);

// The road for a colour the preview cannot show exactly: the text is drawn
// in black on a white bitmap of the preview's size, then coloured onto the
// preview. Without it (an exact colour, or no bitmap) drawing goes straight
// to the preview in the colour.
struct PreviewInk {
  HDC preview;
  HDC draw;        // where the text is drawn: the preview or the white bitmap
  HBITMAP bitmap;  // the white bitmap, null on the direct road
  HGDIOBJ oldBitmap;
  COLORREF colour;      // the colour asked for
  COLORREF drawColour;  // black on the white bitmap, else the colour
  int w, h;
};
PreviewInk PreviewBeginInk(HDC preview, int w, int h, COLORREF colour);
// Colours what was drawn onto the preview: opaque covers it with the colour,
// otherwise the colour is AND-ed over it; then frees the bitmap.
void PreviewEndInk(PreviewInk* ink, bool opaque);

// The preview bitmap of one painter, placed in the picture cache: frame
// width and height less 2, centred on the cache's rectangle and raised by
// the painter's offsets.
struct PreviewCanvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  int w, h;
  int left, top;
};
struct PreviewOffsets {
  int left;     // subtracted from the centred left
  int topTall;  // subtracted from the centred top when w < h
  int topWide;  // otherwise
};
// False (nothing made) without a cache or when the DC or bitmap cannot be
// made. The rectangle is the picture's in the cache; null takes the
// control's client rectangle.
bool PreviewOpenCanvas(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth, std::int32_t frameHeight,
                       const RECT* rect, const PreviewOffsets& offsets, PreviewCanvas* canvas);
// Copies the preview into the cache with the raster operation and frees it.
void PreviewCloseCanvas(SettingsContext* ctx, PreviewCanvas* canvas, DWORD rop);

// The two painters' drawing into a preview DC of w x h (as it stands: the
// painters first fill it with white or the cache's picture). The page window
// gives the font.
void PreviewDrawStamp(SettingsContext* ctx, const std::uint16_t* items, HWND page, HDC preview, int w, int h);
void PreviewDrawPattern(SettingsContext* ctx, std::uint16_t controlId, HWND page, HDC preview, int w, int h);
