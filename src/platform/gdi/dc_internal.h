// Inside the device contexts: the DC record, the GDI objects a DC selects,
// and what a drawing call resolves a DC to (the engine surface, its palette,
// the clip in device pixels). One lock guards DCs and window surfaces; it is
// never held while a caller's function runs.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/engine.h"

namespace plat::dc {

struct GdiPen : GdiObject {
  LOGPEN pen{};
  int Describe(int size, LPVOID buffer) const override;
};
struct GdiBrush : GdiObject {
  LOGBRUSH brush{};
  int sysColor = -1;  // a system colour brush follows that colour
  int Describe(int size, LPVOID buffer) const override;
};
struct GdiFont : GdiObject {
  LOGFONTW logical{};
  fonts::FontRef font;
  int Describe(int size, LPVOID buffer) const override;
};
struct GdiPalette : GdiObject {
  std::vector<PALETTEENTRY> entries;
  int Describe(int size, LPVOID buffer) const override;
};

enum class DcKind { kWindow, kMemory, kDisplay };

// The state SaveDC keeps.
struct DcAttributes {
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, palette = nullptr;
  COLORREF textColor = 0, bkColor = 0xFFFFFF, dcBrush = 0xFFFFFF, dcPen = 0;
  int bkMode = OPAQUE;
  UINT align = 0;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{};
  POINT current{};
  std::vector<RECT> clip;  // device pixels, non-overlapping
};

struct Dc {
  DcKind kind = DcKind::kMemory;
  HWND hwnd = nullptr;  // window DCs
  HWND root = nullptr;  // the top-level window whose surface it draws on
  bool whole = false;   // the whole window rather than its client area
  POINT origin{};       // the device pixel of logical (0, 0)
  RECT bounds{};        // the visible area in device pixels
  DcAttributes a;
  HGDIOBJ bitmap = nullptr;  // memory DCs
  HSURF bitmapSurface = nullptr;
  HPALETTE bitmapPalette = nullptr;
  std::vector<DcAttributes> saved;
  bool pathOpen = false, pathReady = false;
  std::vector<POINT> pathPoints;  // device pixels
  std::vector<BYTE> pathTypes;    // PT_*
  std::vector<std::string> log;
  // Window and display DCs of a palette display: the selected palette's
  // colours (0x00RRGGBB) once realised, and the engine palette of what the
  // surface can show (the static colours, then those).
  std::vector<ULONG> realized;
  HPALETTE shown = nullptr;
  std::vector<ULONG> shownColours;
};

// A DC resolved for drawing.
struct Target {
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;  // the surface's colours (null: 0x00RRGGBB)
  bool shown = false;          // palette is the shown colours of a palette display
  int bits = 32;
  std::uint32_t* top32 = nullptr;  // 32-bit top-down pixels, when direct
  int width = 0, height = 0;
  int stride = 0;  // pixels, for top32
};

std::recursive_mutex& DcLock();
using DcGuard = std::lock_guard<std::recursive_mutex>;
// The DC of a handle (caller holds the lock), or null.
Dc* FindDc(HDC dc);
bool Resolve(Dc& dc, Target* out);
// A DC value never handed out before (window, memory and printer DCs share
// one series, so a deleted DC's value stays invalid).
HDC ReserveDcHandle();
// The pixel value of a colour on the target.
ULONG PixelOf(const Target& t, COLORREF color);
// Appends a formatted entry to the DC's log (bounded).
void Log(Dc& dc, const std::string& entry);
std::string Narrow(std::u16string_view text);
std::string RectText(const RECT& r);

// Objects by handle.
template <class T>
T* ObjectAs(HGDIOBJ h) {
  return dynamic_cast<T*>(FindGdiObject(h));
}
GdiBitmap* BitmapOf(HGDIOBJ h);
// The selected font's realization (the default GUI font when none is).
fonts::FontRef FontOf(const Dc& dc);
// The brush colour a brush handle paints with (COLOR_* + 1 values are system
// colours); false for a null or hollow brush.
bool BrushColor(const Dc& dc, HBRUSH brush, COLORREF* out);
bool PenOf(const Dc& dc, LOGPEN* out);

// Fills a device rectangle (clipped) with a solid colour under a ROP3.
void FillDevice(Dc& dc, const Target& t, RECTL r, ULONG pixel, BYTE rop3);
// Strokes a polyline in device pixels (closed when asked) with a cosmetic or
// wide pen of the colour; mix is an R2 code.
void StrokeDevice(Dc& dc, const Target& t, const std::vector<POINT>& points, bool closed, ULONG pixel, int width,
                  ULONG mix, bool alternate = false);
void OffsetRectBy(RECT& r, int dx, int dy);
// Appends text outlines (device pixels, PT_* types) to the DC's open path.
void AddOutlineToPath(Dc& dc, const std::vector<POINT>& points, const std::vector<BYTE>& types);
// Strokes an engine path with a pen of the colour and width.
void StrokeObject(Dc& dc, const Target& t, PathObject& path, ULONG pixel, int width, ULONG mix, bool alternate);
// The clip as the engine's region.
std::unique_ptr<ClipObject> ClipOf(const Dc& dc);

// A device-independent bitmap's layout after strict checks.
struct DibLayout {
  int width = 0;
  int height = 0;  // rows
  bool topDown = false;
  int bits = 0;
  DWORD compression = 0;
  std::size_t headerSize = 0;
  std::size_t colors = 0;      // colour table entries
  std::size_t tableBytes = 0;  // the table (and masks) after the header
  std::size_t stride = 0;
  std::size_t imageBytes = 0;
};
// False (ERROR_INVALID_PARAMETER) for a header outside the checked limits;
// available bounds the header and its table when known (0: unbounded).
bool CheckDibHeader(const BITMAPINFOHEADER* header, std::size_t available, DibLayout* out);
// A bitmap in the DIB's own format from header + table + rows.
HBITMAP BitmapFromDib(const BITMAPINFO* info, const DibLayout& layout, const void* bits);

}  // namespace plat::dc
