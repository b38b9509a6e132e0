// The pages' pictures: loaded from the language and bitmap DLLs or from
// bitmap files, placed inside their controls, layered with transparency in a
// memory cache and recoloured by the colour settings.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// ---- Loading ----
// The context's bitmap DLL, loaded on the first call from the driver
// directory by the leaf UiGetBitmapDllPath names; null when it cannot be.
HMODULE ResLoadBitmapDll(SettingsContext* ctx);
// The bitmap of a picture id from the DLL its range names; when that DLL
// cannot be loaded the later ranges are tried. Null for an id outside every
// range. The caller deletes the bitmap.
HBITMAP ResLoadBitmapById(SettingsContext* ctx, std::int32_t pictureId);
// The picture's packed DIB (header, colour table, rows) found the same way;
// size receives its byte count. Null when there is none.
HGLOBAL ResLoadBitmapResource(SettingsContext* ctx, std::int32_t pictureId, DWORD* size);
// A bitmap of the bitmap DLL by resource name; null without the DLL.
HBITMAP ResLoadBitmapByName(SettingsContext* ctx, const WCHAR* name);
// Draws icon id (low 16 bits) of the language DLL at (x, y).
void PicDrawIcon(SettingsContext* ctx, HDC dc, int x, int y, std::uint32_t iconId);
// Draws the icon at the window's origin through its own DC.
void PicDrawIconInWindow(SettingsContext* ctx, HWND window, std::uint32_t iconId);
// Reads count bytes into the locked movable block in pieces of at most
// 16384 bytes; 1 when all were read.
int PicReadFileBlocks(HANDLE file, HGLOBAL block, DWORD count);
// A bitmap from a .bmp file with a 40-byte header; width and height receive
// its size (0 on failure).
HBITMAP PicLoadBmpFile(const WCHAR* path, std::int32_t* width, std::int32_t* height);

// ---- Placement flags (the row's and the caller's, OR-ed) ----
enum PicFlag : std::uint32_t {
  kPicTransparent = 0x1,  // over what is already there
  kPicBackground = 0x2,   // at the rectangle's origin, recoloured; records its size
  kPicOpaque = 0x4,
  kPicCentreX = 0x10,
  kPicRight = 0x20,
  kPicCentreY = 0x40,
  kPicBottom = 0x80,
};

// A picture to composite: the preview bitmap (none), a picture id of 1 to
// 65535, a bitmap file path or a resource name of the bitmap DLL.
enum class PicRefKind : std::uint8_t { Preview, Id, FilePath, ResourceName };
struct PicRef {
  PicRefKind kind;
  std::uint16_t id;    // kind Id
  const WCHAR* text;   // kind FilePath and ResourceName
};
inline PicRef PicById(std::uint16_t id) { return {PicRefKind::Id, id, nullptr}; }
inline PicRef PicPreview() { return {PicRefKind::Preview, 0, nullptr}; }
// A text names a file when its second character is ':', else a resource.
PicRef PicByText(const WCHAR* text);

// ---- Layering ----
// Arms the cache of one paint; the first composition creates it.
void PicBeginCache(SettingsContext* ctx);
// Copies the cache to the rectangle or the window's client area (stretched
// from the background picture's size when one was drawn) and destroys it.
void PicFlushCache(SettingsContext* ctx, HWND window, const RECT* rect);
// Draws one picture anchored at (x, y) inside the rectangle. givenDc is 1
// when the caller draws into a DC it was given (no themed background).
void PicComposite(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HDC target, const RECT* rect,
                  int x, int y, PicRef picture, std::uint32_t flags, int givenDc);
// The composition used while a feature module overrides the colours.
void PicCompositeMasked(SettingsContext* ctx, HDC target, const RECT* rect, int x, int y, std::uint16_t pictureId,
                        std::uint32_t flags);
// Places a picture in the window's client area, or without a window in the
// rectangle of the paint DC, by its placement row, and composites it.
void PicPlaceBitmap(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HWND window,
                    const RECT* rect, std::uint16_t pictureId, std::uint32_t flags, int givenDc);

// ---- Painting a picture control ----
// The pictures of the control's node, layered through the cache: only the
// current value's for a kind-1 node without buddy, else every value the
// rules do not disable, in model order. Into the control's window, or into
// the given DC and rectangle. The colour settings and the button face are
// as before afterwards.
void PicPaintControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HDC dc, const RECT* rect);

// ---- Stamp and copy-pattern previews ----
// Both draw into the paint's cache, over the page preview the painter placed
// (frame 50 x 69 portrait, 68 x 50 landscape, the page's short side being 50
// pixels); the DC is not used; the rectangle is the picture's in the cache,
// null for the control's client rectangle.
// The stamp of the control's kind-8 block while the stamp is on.
void PicDrawStampPreview(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth,
                         std::int32_t frameHeight, HDC dc, const RECT* rect);
// The copy-deterrent pattern on the printed page (2931) and on its copy
// (2943) while the pattern is on; other controls are left alone.
void PicDrawWatermarkPreview(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth,
                             std::int32_t frameHeight, HDC dc, const RECT* rect);

// ---- Colour ----
// The colour adjusted by the record's six values (each 50 when neutral), or
// its luma when grey.
COLORREF PicAdjustColor(SettingsContext* ctx, COLORREF colour, int grey);
// The 256 palette entries of one composition; each caller keeps its own.
struct PicPaletteBlock {
  PALETTEENTRY entries[256];
};
// Without a DC: 1 when the display needs a palette (probed once per
// process). Otherwise null when none is needed; index >= 0 sets that entry
// of block; index < 0 makes a palette of the 256 entries, selects it into the
// DC as a foreground palette, realises it and answers the one selected before.
std::uintptr_t PicPalette(PicPaletteBlock* block, HDC dc, int index, COLORREF colour);
// major x 100 + minor of the system directory's comctl32.dll; 0 on failure.
int UiGetComctlVersion();

// ---- Drawing helpers of the owner-drawn controls ----
void CtlMeasureText(HDC dc, const WCHAR* text, SIZE* size);
// The paint DC while a picture paints, else the window's DC clipped to its
// client area; CtlReleasePaintDC gives back only the latter.
HDC CtlGetPaintDC(SettingsContext* ctx, HWND window);
void CtlReleasePaintDC(SettingsContext* ctx, HWND window, HDC dc);
void CtlFillRect(HDC dc, const RECT* rect, COLORREF colour);
// The push-button face with its raised or pressed edge, the caption (with a
// window) and the focus frame; answers the caption's width, 0 without window.
int CtlDrawButtonFace(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HWND window, HDC dc,
                      const RECT* rect, int pressed, int focused);
struct MeasureItemRow;
const MeasureItemRow* CtlFindMeasureRow(std::uint16_t controlId);
