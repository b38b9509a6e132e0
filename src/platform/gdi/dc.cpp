// The DC table, window surfaces, GDI objects and their selection, DC
// attributes, clipping and the system colours.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/printer_dc.h"
#include "platform/lasterror.h"
#include "platform/text/display_facts.h"
#include "platform/ui/user.h"

namespace plat::dc {
namespace {

// A top-level window's pixels and the engine surface over them.
struct WindowPixels {
  // The engine surface is created directly over this buffer, so PixelsOf deletes the surface
  // before it reassigns the vector.
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  HSURF surface = nullptr;
  // The locked form of surface. PixelsOf takes a null here as having no usable surface and builds
  // one.
  SURFOBJ* so = nullptr;
};

// Shared by all DCs and guarded by DcLock(). Helpers such as PixelsOf, AddDc and FindDc do not
// take the lock themselves and rely on their caller holding it.
struct State {
  std::map<std::uintptr_t, std::unique_ptr<Dc>> dcs;
  // The next handle value. It grows by 4 and is never wound back, so the handle of a closed DC is
  // not given to a later one.
  std::uintptr_t next = 0x30010;
  std::map<HWND, WindowPixels> surfaces;  // null: the screen
  // Log entries of window DCs already closed, kept until TakeWindowLog collects them or the window
  // is forgotten.
  std::map<HWND, std::vector<std::string>> windowLogs;
  HPALETTE rgb = nullptr;  // 0x00RRGGBB pixels
};
State& S() {
  static State state;
  return state;
}

constexpr std::size_t kLogLimit = 4096;  // entries a DC or window keeps
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// The classic scheme, as COLORREFs.
constexpr std::array<COLORREF, 31> kSysColors{
    RGB(200, 200, 200), RGB(58, 110, 165), RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),  RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),   RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),    RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Rectangles that do not overlap, or that just touch, give the all-zero RECT, so callers can test
// the result with Empty.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{} : r;
}

// The stock objects, made once and never deleted.
struct Stock {
  std::array<HGDIOBJ, 20> objects{};
  std::array<HBRUSH, kSysColors.size()> sysBrushes{};
  HGDIOBJ monoBitmap = nullptr;
};
HGDIOBJ Keep(std::unique_ptr<GdiObject> o) {
  o->stock = true;
  return AddGdiObject(std::move(o));
}
// A sys of -1 marks a brush that stands for no system colour; the system brushes carry their index
// in kSysColors.
HGDIOBJ StockBrush(UINT style, COLORREF c, int sys = -1) {
  auto b = std::make_unique<GdiBrush>();
  b->brush = LOGBRUSH{style, c, 0};
  b->sysColor = sys;
  return Keep(std::move(b));
}
HGDIOBJ StockPen(int style, COLORREF c) {
  auto p = std::make_unique<GdiPen>();
  p->pen = LOGPEN{static_cast<UINT>(style), POINT{0, 0}, c};
  return Keep(std::move(p));
}
HGDIOBJ StockFont(const char16_t* face, LONG weight, BYTE pitch) {
  auto f = std::make_unique<GdiFont>();
  f->logical.lfWeight = weight;
  f->logical.lfPitchAndFamily = pitch;
  // The copy stops one short of LF_FACESIZE to leave room for the terminator. The face has to be
  // in place before Realize reads the logical font.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->logical.lfFaceName[i] = face[i];
  f->font = fonts::Realize(f->logical);
  return Keep(std::move(f));
}
// Built once, on the first call, by the initializer of the static. The initializer must not call
// Stocks() itself, directly or through a helper, because the static is not ready until it returns.
// Slot 9 has no stock object and stays null.
const Stock& Stocks() {
  static const Stock stock = [] {
    Stock s;
    s.objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    s.objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    s.objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    s.objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    s.objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    s.objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    s.objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    s.objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    s.objects[NULL_PEN] = StockPen(PS_NULL, 0);
    s.objects[OEM_FIXED_FONT] = StockFont(u"Terminal", 400, 1);
    s.objects[ANSI_FIXED_FONT] = StockFont(u"Courier", 400, 1);
    s.objects[ANSI_VAR_FONT] = StockFont(u"MS Sans Serif", 400, 2);
    s.objects[SYSTEM_FONT] = StockFont(u"System", 700, 2);
    s.objects[DEVICE_DEFAULT_FONT] = StockFont(u"System", 700, 2);
    auto pal = std::make_unique<GdiPalette>();
    for (int i = 0; i < 20; ++i) {
      // The 20 static colours: the 16 VGA colours and the 4 added grays.
      static constexpr COLORREF kStatic[20] = {
          RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
          RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
          RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
          RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
      COLORREF c = kStatic[i];
      pal->entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
    }
    s.objects[DEFAULT_PALETTE] = Keep(std::move(pal));
    s.objects[SYSTEM_FIXED_FONT] = StockFont(u"Fixedsys", 400, 1);
    s.objects[DEFAULT_GUI_FONT] = StockFont(u"MS Shell Dlg", 400, 2);
    s.objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    s.objects[DC_PEN] = StockPen(PS_SOLID, 0);
    for (std::size_t i = 0; i < kSysColors.size(); ++i)
      s.sysBrushes[i] = static_cast<HBRUSH>(StockBrush(BS_SOLID, kSysColors[i], static_cast<int>(i)));
    auto mono = std::make_unique<GdiBitmap>();
    mono->width = mono->height = 1;
    mono->bitCount = 1;
    mono->palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // One pixel of one bit still takes a full row of 4 bytes, since bitmap rows are padded to 32
    // bits.
    mono->bits.assign(4, 0);
    s.monoBitmap = Keep(std::move(mono));
    return s;
  }();
  return stock;
}

// Each default object is counted as selected. ReleaseAttributes gives these counts back when the
// DC goes, so the two must cover the same four slots.
void DefaultAttributes(Dc& dc) {
  const Stock& s = Stocks();
  dc.a.pen = s.objects[BLACK_PEN];
  dc.a.brush = s.objects[WHITE_BRUSH];
  dc.a.font = s.objects[SYSTEM_FONT];
  dc.a.palette = s.objects[DEFAULT_PALETTE];
  for (HGDIOBJ o : {dc.a.pen, dc.a.brush, dc.a.font, dc.a.palette}) ++FindGdiObject(o)->selected;
}

// A handle that is no longer in the object table is skipped.
void Unselect(HGDIOBJ o) {
  if (GdiObject* obj = FindGdiObject(o)) --obj->selected;
}

void ReleaseAttributes(const DcAttributes& a) {
  for (HGDIOBJ o : {a.pen, a.brush, a.font, a.palette}) Unselect(o);
}

// Made on first use and then shared by the window surfaces and by memory DCs whose bitmap has no
// palette of its own, as with 24 bits a pixel.
HPALETTE RgbPalette() {
  if (!S().rgb) S().rgb = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  return S().rgb;
}

// A palette display's system palette: 256 entries, 20 of them the static
// colours, so a realised palette adds at most 236.
constexpr std::size_t kStaticColours = 20;
constexpr COLORREF kPaletteRgbFlag = 0x02;  // the high byte of a palette-relative colour
constexpr std::size_t kSystemPaletteSize = 256;
// Raster capabilities: RC_BITBLT, RC_BITMAP64, RC_PALETTE, RC_STRETCHBLT.
constexpr int kRcBitBlt = 0x0001, kRcBitmap64 = 0x0008, kRcPalette = 0x0100, kRcStretchBlt = 0x0800;

// The first entries (at most limit) of a palette as 0x00RRGGBB colours.
std::vector<ULONG> ColoursOf(const GdiPalette& palette, std::size_t limit = kSystemPaletteSize) {
  std::vector<ULONG> out;
  const std::size_t n = std::min(palette.entries.size(), limit);
  for (std::size_t i = 0; i < n; ++i) {
    const PALETTEENTRY& e = palette.entries[i];
    out.push_back(ColorValue(RGB(e.peRed, e.peGreen, e.peBlue)));
  }
  return out;
}

// Whether the DC draws on the display of a 256-colour machine.
bool OnPaletteDisplay(const Dc& dc) { return dc.kind != DcKind::kMemory && plat::Display().bits == 8; }

// The engine palette of what a palette display shows through the DC: the
// default palette's static colours, then what the DC's palette realised.
HPALETTE ShownPalette(Dc& dc) {
  std::vector<ULONG> colours;
  if (const auto* p = ObjectAs<GdiPalette>(Stocks().objects[DEFAULT_PALETTE])) colours = ColoursOf(*p);
  colours.insert(colours.end(), dc.realized.begin(), dc.realized.end());
  // The engine palette is rebuilt when the list of colours differs from the one it was made from,
  // so repeated drawing reuses it. A full list is 20 static colours and 236 realised ones, 256 in
  // all.
  if (dc.shown != nullptr && colours == dc.shownColours) return dc.shown;
  if (dc.shown != nullptr) EngDeletePalette(dc.shown);
  dc.shown = engine::CreateShownPalette(colours);
  dc.shownColours = std::move(colours);
  return dc.shown;
}

// The window's surface, made or resized to its window rectangle.
WindowPixels* PixelsOf(HWND root) {
  // A null root stands for the screen, which has a fixed size and needs no window.
  int w = kScreenWidth, h = kScreenHeight;
  if (root) {
    RECT r{};
    if (!GetWindowRect(root, &r)) return nullptr;
    // The lower bound keeps a window of no size from having an empty surface. The upper bound
    // limits the buffer to 4096 x 4096 x 4 bytes, which is 64 MiB.
    w = std::clamp<int>(r.right - r.left, 1, 4096);
    h = std::clamp<int>(r.bottom - r.top, 1, 4096);
  }
  // Creates an empty entry on the first request. Map entries do not move, so the returned pointer
  // holds until the entry is erased.
  WindowPixels& p = S().surfaces[root];
  // An unchanged size keeps the surface together with what was drawn on it.
  if (p.so && p.width == w && p.height == h) return &p;
  if (p.so) {
    // The old surface has to go first, because it still points into the buffer that assign may
    // reallocate. Unlocking comes before deleting.
    EngUnlockSurface(p.so);
    EngDeleteSurface(p.surface);
    p.so = nullptr;
  }
  p.width = w;
  p.height = h;
  // A resized surface starts out all zero; the earlier drawing is not carried over.
  p.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  p.surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, w * 4, BMF_32BPP, BMF_TOPDOWN, p.pixels.data()));
  p.so = p.surface ? EngLockSurface(p.surface) : nullptr;
  // After a failure so is null, so the next call tries to build the surface again.
  return p.so ? &p : nullptr;
}

// The table takes ownership of the DC. The caller holds the lock, and ReserveDcHandle takes it a
// second time, which the recursive mutex allows.
HDC AddDc(std::unique_ptr<Dc> dc) {
  HDC h = ReserveDcHandle();
  S().dcs[reinterpret_cast<std::uintptr_t>(h)] = std::move(dc);
  return h;
}

// Takes x (surface coordinates) out of a clip list of rectangles.
void SubtractFromClip(std::vector<RECT>& clip, const RECT& x) {
  std::vector<RECT> kept;
  for (const RECT& c : clip) {
    RECT i = Intersect(c, x);
    // A rectangle that x does not touch is kept whole.
    if (Empty(i)) {
      kept.push_back(c);
      continue;
    }
    // What is left of c around i: the bands above and below, the sides.
    RECT parts[4] = {{c.left, c.top, c.right, i.top},
                     {c.left, i.bottom, c.right, c.bottom},
                     {c.left, i.top, i.left, i.bottom},
                     {i.right, i.top, c.right, i.bottom}};
    // Taking (3,3,6,6) out of (0,0,10,10) leaves (0,0,10,3), (0,6,10,10), (0,3,3,6) and
    // (6,3,10,6). The parts do not overlap, and those with no area are dropped, so a rectangle
    // wholly covered by x vanishes.
    for (const RECT& p : parts)
      if (!Empty(p)) kept.push_back(p);
  }
  clip = std::move(kept);
}

// A child window with WS_CLIPSIBLINGS does not draw where a visible
// sibling above it in the z-order lies, and neither does anything inside
// such a child; children without the style draw over their siblings.
void ClipSiblingsAbove(Dc& dc, const RECT& rootRect) {
  // Climbs from the window through its child ancestors and stops at the first window that is not a
  // child.
  for (HWND h = dc.hwnd; h && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD); h = GetParent(h)) {
    // Passes over this level alone; an ancestor that has the style still loses the area under its
    // own siblings.
    if (!(GetWindowLongW(h, GWL_STYLE) & WS_CLIPSIBLINGS)) continue;
    for (HWND above = GetWindow(h, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
      if (!(GetWindowLongW(above, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r{};
      GetWindowRect(above, &r);
      // Window rectangles are in screen coordinates, while the clip list is in those of the root's
      // surface.
      OffsetRectBy(r, -rootRect.left, -rootRect.top);
      SubtractFromClip(dc.a.clip, r);
    }
  }
}

// Places a window DC: origin and visible area on the root's surface.
bool PlaceWindowDc(Dc& dc) {
  // Works in screen coordinates first and moves to surface coordinates at the end. Fails when the
  // root's rectangle cannot be read.
  RECT rootRect{}, area{};
  if (!GetWindowRect(dc.root, &rootRect)) return false;
  if (dc.whole) {
    GetWindowRect(dc.hwnd, &area);
  } else {
    // The client rectangle starts at (0,0), so it has to be moved to its place on the screen. The
    // window rectangle used for a whole-window DC is already there.
    GetClientRect(dc.hwnd, &area);
    POINT tl{0, 0};
    ClientToScreen(dc.hwnd, &tl);
    OffsetRectBy(area, tl.x, tl.y);
  }
  // With the root at (100,50) and the client area at (104,76), the origin is (4,26), and a point
  // drawn at (0,0) lands there on the surface.
  dc.origin = POINT{area.left - rootRect.left, area.top - rootRect.top};
  // Visible through every parent's client area.
  RECT visible = area;
  for (HWND p = GetParent(dc.hwnd); p && (GetWindowLongW(dc.hwnd, GWL_STYLE) & WS_CHILD); p = GetParent(p)) {
    RECT pc{};
    GetClientRect(p, &pc);
    POINT tl{0, 0};
    ClientToScreen(p, &tl);
    OffsetRectBy(pc, tl.x, tl.y);
    visible = Intersect(visible, pc);
    // Stops after the first parent that is not itself a child, since GetParent would go on to that
    // window's owner, whose client area does not confine it.
    if (!(GetWindowLongW(p, GWL_STYLE) & WS_CHILD)) break;
  }
  OffsetRectBy(visible, -rootRect.left, -rootRect.top);
  RECT surface{0, 0, rootRect.right - rootRect.left, rootRect.bottom - rootRect.top};
  // The bounds stay one rectangle, while the clip list starts as a copy of them and may be cut
  // into several.
  dc.bounds = Intersect(visible, surface);
  dc.a.clip.assign(1, dc.bounds);
  // Has to follow the assignment of the clip list, which would otherwise undo the cuts.
  ClipSiblingsAbove(dc, rootRect);
  return true;
}

// Drops the old engine surface and palette, then builds new ones over the bitmap's own bits. A
// null bitmap stops after the first half, which is how DeleteDC releases them.
void SetBitmapSurface(Dc& dc, GdiBitmap* b) {
  if (dc.bitmapSurface) EngDeleteSurface(dc.bitmapSurface);
  if (dc.bitmapPalette) EngDeletePalette(dc.bitmapPalette);
  dc.bitmapSurface = nullptr;
  dc.bitmapPalette = nullptr;
  if (!b) return;
  // Indexed by bits a pixel: 1, 4 and 8 have a format and the other slots hold 0.
  static constexpr ULONG kFormats[] = {0, BMF_1BPP, 0, 0, BMF_4BPP, 0, 0, 0, BMF_8BPP};
  ULONG format = b->bitCount <= 8 ? kFormats[b->bitCount]
                 : b->bitCount == 16 ? BMF_16BPP
                 : b->bitCount == 24 ? BMF_24BPP
                                     : BMF_32BPP;
  dc.bitmapSurface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{b->width, b->height},
                                                             static_cast<LONG>(b->Stride()), format, 0, b->bits.data()));
  if (b->bitCount <= 8) {
    std::vector<ULONG> colors;
    for (const RGBQUAD& q : b->palette)
      colors.push_back((static_cast<ULONG>(q.rgbRed) << 16) | (static_cast<ULONG>(q.rgbGreen) << 8) | q.rgbBlue);
    // An empty colour table becomes a single black entry, so the palette is never created with a
    // count of zero.
    if (colors.empty()) colors.push_back(0);
    dc.bitmapPalette = EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(colors.size()), colors.data(), 0, 0, 0);
  } else if (b->bitCount == 16 || b->bitCount == 32) {
    // The channel masks say where red, green and blue sit in a pixel. A 24-bit bitmap gets no
    // palette here, and Resolve supplies the shared one.
    dc.bitmapPalette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, b->masks[0], b->masks[1], b->masks[2]);
  }
  dc.bounds = RECT{0, 0, b->width, b->height};
  // Selecting a bitmap resets the clip to the whole bitmap, so an earlier clip in this DC is lost.
  dc.a.clip.assign(1, dc.bounds);
}

int ClipAnswer(const Dc& dc) {
  if (dc.a.clip.empty()) return NULLREGION;
  return dc.a.clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Finds the DC and runs fn on it, with the lock held for the whole call. An unknown handle sets
// the last error and returns failure. The type of failure comes from what fn returns, so a plain 0
// or nullptr converts to it.
template <class Fn>
auto WithDc(HDC h, Fn fn, decltype(fn(std::declval<Dc&>())) failure) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return fn(*dc);
}

}  // namespace

void OffsetRectBy(RECT& r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// Recursive because functions that hold it call others that take it again, as DeleteDC does with
// CloseWindowDc.
std::recursive_mutex& DcLock() {
  static std::recursive_mutex mu;
  return mu;
}

// The pointer stays owned by the table, so it may be used only while the lock is held and the DC
// is open.
Dc* FindDc(HDC h) {
  auto it = S().dcs.find(reinterpret_cast<std::uintptr_t>(h));
  return it == S().dcs.end() ? nullptr : it->second.get();
}

GdiBitmap* BitmapOf(HGDIOBJ h) { return ObjectAs<GdiBitmap>(h); }

// Fills in what drawing needs: the bitmap for a memory DC, otherwise the surface of the root
// window or the screen. A window surface may be rebuilt here when the window has changed size, so
// a Target must not be kept from one operation to the next.
bool Resolve(Dc& dc, Target* t) {
  *t = Target{};
  if (dc.kind == DcKind::kMemory) {
    GdiBitmap* b = BitmapOf(dc.bitmap);
    if (!b || !dc.bitmapSurface) return false;
    t->so = EngLockSurface(dc.bitmapSurface);
    if (!t->so) return false;
    // The lock is taken just to get the SURFOBJ from the handle, so a Target holds no lock that
    // its user must release.
    EngUnlockSurface(t->so);
    t->palette = dc.bitmapPalette ? dc.bitmapPalette : RgbPalette();
    t->bits = b->bitCount;
    t->width = b->width;
    t->height = b->height;
    return true;
  }
  WindowPixels* p = PixelsOf(dc.kind == DcKind::kDisplay ? nullptr : dc.root);
  if (!p) return false;
  t->so = p->so;
  t->palette = RgbPalette();
  if (OnPaletteDisplay(dc)) {
    t->palette = ShownPalette(dc);
    t->shown = true;
  }
  t->top32 = p->pixels.data();
  t->width = p->width;
  t->height = p->height;
  // Counted in pixels, not bytes, to match the 32-bit pointer in top32.
  t->stride = p->width;
  return true;
}

// Gives the value to store for a colour in the target's own format: a palette index, a packed
// 16-bit pixel or a 0x00RRGGBB value. If the palette cannot be read, the 0x00RRGGBB value is the
// fallback.
ULONG PixelOf(const Target& t, COLORREF color) {
  ULONG c = ColorValue(color);
  engine::Palette pal;
  if (t.shown) {
    // A palette-relative colour takes the nearest shown colour, a plain one
    // the nearest static colour.
    if (!engine::GetPalette(t.palette, &pal) || pal.colors.empty()) return c;
    std::span<const ULONG> from(pal.colors);
    // The static colours come first in the shown palette, so the first 20 entries are the whole
    // choice for a plain colour.
    if ((color >> 24) != kPaletteRgbFlag) from = from.first(std::min(from.size(), kStaticColours));
    // Returns the colour and not its index, because the surface behind a palette display still
    // holds 32-bit pixels.
    return from[engine::NearestColorIndex(from, c)];
  }
  // Targets of 24 and 32 bits take the colour value as it is.
  if (t.bits > 8 && t.bits != 16) return c;
  if (!engine::GetPalette(t.palette, &pal)) return c;
  return engine::PaletteFromColor(pal, c);
}

void Log(Dc& dc, const std::string& entry) {
  // At 4096 entries the oldest 2048 go at once, so the cost of shifting the vector is not paid on
  // every later call.
  if (dc.log.size() >= kLogLimit) dc.log.erase(dc.log.begin(), dc.log.begin() + kLogLimit / 2);
  dc.log.push_back(entry);
}

std::string Narrow(std::u16string_view text) {
  std::string s;
  // Works on UTF-16 units, so a character stored as a surrogate pair becomes two question marks.
  for (char16_t c : text) s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return s;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

fonts::FontRef FontOf(const Dc& dc) {
  auto* f = ObjectAs<GdiFont>(dc.a.font);
  if (f && f->font) return f->font;
  // Used when the selected handle is no longer a font or its font was not realised.
  return ObjectAs<GdiFont>(Stocks().objects[DEFAULT_GUI_FONT])->font;
}

bool BrushColor(const Dc& dc, HBRUSH brush, COLORREF* out) {
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  // A brush value from 1 to 31 is a system colour index plus one and not a handle, so it is tested
  // before the object table. For example, 6 means kSysColors[5], which is white.
  if (value > 0 && value <= kSysColors.size()) {
    *out = kSysColors[value - 1];
    return true;
  }
  auto* b = ObjectAs<GdiBrush>(brush);
  // False tells the caller there is nothing to fill with, as for a null brush or an unknown
  // handle.
  if (!b || b->brush.lbStyle == BS_NULL) return false;
  *out = brush == Stocks().objects[DC_BRUSH] ? dc.a.dcBrush : b->brush.lbColor;
  return true;
}

// Returns false when no line should be drawn. The stock DC pen is shared between DCs, so its
// colour is taken from this DC's attributes.
bool PenOf(const Dc& dc, LOGPEN* out) {
  auto* p = ObjectAs<GdiPen>(dc.a.pen);
  if (!p || p->pen.lopnStyle == PS_NULL) return false;
  *out = p->pen;
  if (dc.a.pen == Stocks().objects[DC_PEN]) out->lopnColor = dc.a.dcPen;
  return true;
}

// ClipObject sorts and merges the rectangles into bands, so their order in the clip list does not
// matter. An empty list gives a region without bands. The caller owns the object, which stays
// registered as a live clip until destroyed.
std::unique_ptr<ClipObject> ClipOf(const Dc& dc) {
  std::vector<RECTL> rects;
  for (const RECT& r : dc.a.clip) rects.push_back(RECTL{r.left, r.top, r.right, r.bottom});
  return std::make_unique<ClipObject>(rects);
}

// A null buffer asks for the size needed. A buffer that is too small gets 0 and is left untouched,
// with no partial copy. The brush, font and palette versions follow the same rule.
int GdiPen::Describe(int size, LPVOID buffer) const {
  if (!buffer) return sizeof(LOGPEN);
  if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
  std::memcpy(buffer, &pen, sizeof pen);
  return sizeof(LOGPEN);
}
int GdiBrush::Describe(int size, LPVOID buffer) const {
  if (!buffer) return sizeof(LOGBRUSH);
  if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
  std::memcpy(buffer, &brush, sizeof brush);
  return sizeof(LOGBRUSH);
}
int GdiFont::Describe(int size, LPVOID buffer) const {
  if (!buffer) return sizeof(LOGFONTW);
  if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
  std::memcpy(buffer, &logical, sizeof logical);
  return sizeof(LOGFONTW);
}
int GdiPalette::Describe(int size, LPVOID buffer) const {
  // A palette answers its entry count as a WORD.
  if (!buffer) return sizeof(WORD);
  if (size < static_cast<int>(sizeof(WORD))) return 0;
  WORD n = static_cast<WORD>(entries.size());
  std::memcpy(buffer, &n, sizeof n);
  return sizeof(WORD);
}

// Returns a copy, so the caller can read it without the lock. An unknown handle gives an empty
// list.
std::vector<std::string> DrawLog(HDC h) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  return dc ? dc->log : std::vector<std::string>{};
}

// Hands out a value without adding a DC under it, so until AddDc stores one there FindDc does not
// know the handle.
HDC ReserveDcHandle() {
  DcGuard g(DcLock());
  std::uintptr_t value = S().next;
  S().next += 4;
  return reinterpret_cast<HDC>(value);
}

// Moves the entries out and forgets them, so a second call returns nothing until another DC of the
// window with a log is closed.
std::vector<std::string> TakeWindowLog(HWND hwnd) {
  DcGuard g(DcLock());
  auto it = S().windowLogs.find(hwnd);
  if (it == S().windowLogs.end()) return {};
  std::vector<std::string> out = std::move(it->second);
  S().windowLogs.erase(it);
  return out;
}

// A null window means the whole screen. A window DC is placed once, here, so its origin and clip
// do not follow a window that moves later.
HDC OpenWindowDc(HWND hwnd, bool wholeWindow) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  if (hwnd && !root) return nullptr;
  DcGuard g(DcLock());
  auto dc = std::make_unique<Dc>();
  dc->kind = hwnd ? DcKind::kWindow : DcKind::kDisplay;
  dc->hwnd = hwnd;
  dc->root = root;
  dc->whole = wholeWindow;
  DefaultAttributes(*dc);
  if (hwnd) {
    if (!PlaceWindowDc(*dc)) return nullptr;
  } else {
    dc->bounds = RECT{0, 0, kScreenWidth, kScreenHeight};
    dc->a.clip.assign(1, dc->bounds);
  }
  return AddDc(std::move(dc));
}

// Hands the DC's log to its window, gives back what it holds and removes it. Memory DCs are
// refused, as they also own a bitmap surface that DeleteDC has to release.
bool CloseWindowDc(HDC h) {
  DcGuard g(DcLock());
  auto it = S().dcs.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == S().dcs.end() || it->second->kind == DcKind::kMemory) return false;
  Dc& dc = *it->second;
  if (dc.hwnd && !dc.log.empty()) {
    auto& log = S().windowLogs[dc.hwnd];
    // When the two logs together would pass the limit, the entries of earlier DCs are dropped and
    // the newest ones kept.
    if (log.size() + dc.log.size() > kLogLimit) log.clear();
    log.insert(log.end(), dc.log.begin(), dc.log.end());
  }
  if (dc.shown != nullptr) EngDeletePalette(dc.shown);
  ReleaseAttributes(dc.a);
  // Each saved level holds its own selection counts, which have to be given back along with the
  // current ones.
  for (const DcAttributes& a : dc.saved) ReleaseAttributes(a);
  // Destroys the DC that the reference above points to, so it comes last.
  S().dcs.erase(it);
  return true;
}

HWND WindowOfDc(HDC h) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  return dc ? dc->hwnd : nullptr;
}

// The view points into the window's own pixels. It goes stale when the surface is resized or
// dropped.
bool WindowSurface(HWND root, SurfaceView* out) {
  DcGuard g(DcLock());
  WindowPixels* p = PixelsOf(root);
  if (!p) return false;
  *out = SurfaceView{p->pixels.data(), p->width, p->height};
  return true;
}

namespace {
// Frees a window's surface and forgets it; the entry after it. Caller holds
// the DC table's lock.
auto DropSurface(decltype(S().surfaces)::iterator it) {
  if (it->second.so) {
    EngUnlockSurface(it->second.so);
    EngDeleteSurface(it->second.surface);
  }
  return S().surfaces.erase(it);
}
}  // namespace

void ForgetWindow(HWND hwnd) {
  // The null key belongs to the screen's surface, which has to outlive every window.
  if (hwnd == nullptr) return;
  DcGuard g(DcLock());
  S().windowLogs.erase(hwnd);
  auto it = S().surfaces.find(hwnd);
  if (it != S().surfaces.end()) DropSurface(it);
}

// Sweeps out surfaces and logs whose window no longer exists. The null key is tested before
// IsWindow, which would report it as no window and drop the screen. Each step continues from the
// iterator that the erase returns, since the erased one is no longer valid.
void DropDeadSurfaces() {
  DcGuard g(DcLock());
  for (auto it = S().surfaces.begin(); it != S().surfaces.end();)
    it = it->first && !IsWindow(it->first) ? DropSurface(it) : std::next(it);
  for (auto it = S().windowLogs.begin(); it != S().windowLogs.end();)
    it = IsWindow(it->first) ? std::next(it) : S().windowLogs.erase(it);
}

}  // namespace plat::dc

using namespace plat::dc;
using plat::AddGdiObject;
using plat::FindGdiObject;
using plat::GdiBitmap;
using plat::GdiObject;

extern "C" HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* devmode) {
  static constexpr char16_t kDisplay[] = u"DISPLAY";
  bool display = driver != nullptr;
  // Compares eight characters, the terminator included and lower case folded, so "display" matches
  // and "DISPLAY1" does not. A shorter name differs at its terminator, which ends the loop before
  // anything past it is read.
  for (int i = 0; display && i < 8; ++i) {
    char16_t c = driver[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    display = c == kDisplay[i];
  }
  if (!display && device && *device)
    return plat::gdi::CreatePrinterDc(device, static_cast<const DEVMODEW*>(devmode), {});
  if (!display) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenWindowDc(nullptr, false);
}

// The source handle is checked for being known but nothing is taken from it: the new DC starts
// with the default attributes and a 1 x 1 monochrome bitmap. A null source is accepted.
extern "C" HDC CreateCompatibleDC(HDC source) {
  DcGuard g(DcLock());
  if (source && !FindDc(source)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = std::make_unique<Dc>();
  dc->kind = DcKind::kMemory;
  DefaultAttributes(*dc);
  dc->bitmap = Stocks().monoBitmap;
  // Balances the Unselect that follows when another bitmap is selected or the DC is deleted.
  ++FindGdiObject(dc->bitmap)->selected;
  SetBitmapSurface(*dc, BitmapOf(dc->bitmap));
  return AddDc(std::move(dc));
}

extern "C" BOOL DeleteDC(HDC h) {
  // Asked first because printer DCs are deleted by their own module and not through the table
  // here.
  if (plat::gdi::IsPrinterDc(h)) return plat::gdi::DeletePrinterDc(h);
  DcGuard g(DcLock());
  auto it = S().dcs.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == S().dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second->kind != DcKind::kMemory) {
    CloseWindowDc(h);
    return TRUE;
  }
  Dc& dc = *it->second;
  // The engine surface points into the bitmap's bits, so it is released before the bitmap is
  // unselected and may be deleted by its owner.
  SetBitmapSurface(dc, nullptr);
  Unselect(dc.bitmap);
  ReleaseAttributes(dc.a);
  for (const DcAttributes& a : dc.saved) ReleaseAttributes(a);
  S().dcs.erase(it);
  return TRUE;
}

extern "C" int GetDeviceCaps(HDC h, int index) {
  return WithDc(
      h,
      [&](Dc& dc) -> int {
        // A memory DC answers with the size and depth of its bitmap, while the other kinds use
        // their visible bounds and the display's depth.
        const GdiBitmap* b = dc.kind == DcKind::kMemory ? BitmapOf(dc.bitmap) : nullptr;
        const bool palette = OnPaletteDisplay(dc);
        switch (index) {
          case HORZRES: return b ? b->width : dc.bounds.right - dc.bounds.left;
          case VERTRES: return b ? b->height : dc.bounds.bottom - dc.bounds.top;
          case BITSPIXEL: return b ? b->bitCount : palette ? 8 : 32;
          case PLANES: return 1;
          case NUMCOLORS: return palette ? static_cast<int>(kStaticColours) : -1;
          case LOGPIXELSX:
          case LOGPIXELSY: return 96;
          case SIZEPALETTE: return palette ? static_cast<int>(kSystemPaletteSize) : 0;
          case RASTERCAPS: return kRcBitBlt | kRcBitmap64 | kRcStretchBlt | (palette ? kRcPalette : 0);
          default: return 0;
        }
      },
      0);
}

extern "C" int SaveDC(HDC h) {
  return WithDc(
      h,
      [](Dc& dc) {
        // The saved copy refers to the same four objects, so each is counted once more and stays
        // selected even if the DC then switches to another.
        for (HGDIOBJ o : {dc.a.pen, dc.a.brush, dc.a.font, dc.a.palette}) ++FindGdiObject(o)->selected;
        dc.saved.push_back(dc.a);
        // The answer is the new depth, counted from 1, which RestoreDC accepts as a level.
        return static_cast<int>(dc.saved.size());
      },
      0);
}

extern "C" BOOL RestoreDC(HDC h, int saved) {
  return WithDc(
      h,
      [&](Dc& dc) -> BOOL {
        int n = static_cast<int>(dc.saved.size());
        // Negative values count back from the newest level: with three levels saved, -1 means 3
        // and -3 means 1. A value of 0 falls below 1 and is refused.
        int level = saved < 0 ? n + saved + 1 : saved;
        if (level < 1 || level > n) return FALSE;
        ReleaseAttributes(dc.a);
        // The counts of the restored level pass to the current attributes, so nothing is added for
        // them. The levels above it are discarded and give theirs back.
        dc.a = dc.saved[static_cast<std::size_t>(level - 1)];
        for (std::size_t i = static_cast<std::size_t>(level); i < dc.saved.size(); ++i) ReleaseAttributes(dc.saved[i]);
        // The restored level leaves the stack as well: going back to level 2 of 3 leaves one.
        dc.saved.resize(static_cast<std::size_t>(level - 1));
        return TRUE;
      },
      FALSE);
}

extern "C" HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
  return Stocks().objects[static_cast<std::size_t>(index)];
}

extern "C" DWORD GetObjectType(HGDIOBJ h) {
  {
    DcGuard g(DcLock());
    // DCs live in their own table, so they are looked up before the GDI objects. The lock is let
    // go at the end of this block.
    if (Dc* dc = FindDc(static_cast<HDC>(h))) return dc->kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  GdiObject* o = FindGdiObject(h);
  if (dynamic_cast<GdiPen*>(o)) return OBJ_PEN;
  if (dynamic_cast<GdiBrush*>(o)) return OBJ_BRUSH;
  if (dynamic_cast<GdiFont*>(o)) return OBJ_FONT;
  if (dynamic_cast<GdiPalette*>(o)) return OBJ_PAL;
  if (dynamic_cast<GdiBitmap*>(o)) return OBJ_BITMAP;
  return 0;
}

// The object's type picks the slot it goes into, and the previous object is returned so the caller
// can put it back. Palettes match no slot and fail here; they go through SelectPalette.
extern "C" HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  return WithDc(
      h,
      [&](Dc& dc) -> HGDIOBJ {
        GdiObject* o = FindGdiObject(object);
        HGDIOBJ* slot = nullptr;
        if (dynamic_cast<GdiPen*>(o)) slot = &dc.a.pen;
        if (dynamic_cast<GdiBrush*>(o)) slot = &dc.a.brush;
        if (dynamic_cast<GdiFont*>(o)) slot = &dc.a.font;
        if (auto* b = dynamic_cast<GdiBitmap*>(o)) {
          // A bitmap goes into one memory DC at a time.
          if (dc.kind != DcKind::kMemory || (b->selected > 0 && dc.bitmap != object)) return nullptr;
          HGDIOBJ old = dc.bitmap;
          // The new object is counted before the old one is released, so selecting the same object
          // again never brings its count to zero in between.
          ++o->selected;
          Unselect(old);
          dc.bitmap = object;
          SetBitmapSurface(dc, b);
          return old;
        }
        if (!slot) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        HGDIOBJ old = *slot;
        ++o->selected;
        Unselect(old);
        *slot = object;
        return old;
      },
      nullptr);
}

extern "C" HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  return WithDc(
      h,
      [&](Dc& dc) -> HGDIOBJ {
        switch (type) {
          case OBJ_PEN: return dc.a.pen;
          case OBJ_BRUSH: return dc.a.brush;
          case OBJ_FONT: return dc.a.font;
          case OBJ_PAL: return dc.a.palette;
          case OBJ_BITMAP: return dc.bitmap;
          default: return nullptr;
        }
      },
      nullptr);
}

extern "C" HPEN CreatePenIndirect(const LOGPEN* pen) {
  // The style is unsigned, so a negative style passed to CreatePen turns into a large number and
  // is refused here too.
  if (!pen || pen->lopnStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<GdiPen>();
  p->pen = *pen;
  return static_cast<HPEN>(AddGdiObject(std::move(p)));
}

extern "C" HPEN CreatePen(int style, int width, COLORREF color) {
  // A negative width is stored as 0.
  LOGPEN pen{static_cast<UINT>(style), POINT{std::max(0, width), 0}, color};
  return CreatePenIndirect(&pen);
}

extern "C" HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  // Accepts solid, null and hatched brushes; the styles numbered above these, such as patterns,
  // are refused.
  if (!brush || brush->lbStyle > BS_HATCHED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_unique<GdiBrush>();
  b->brush = *brush;
  return static_cast<HBRUSH>(AddGdiObject(std::move(b)));
}

extern "C" HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

extern "C" HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_unique<GdiFont>();
  f->logical = *font;
  // Realised once at creation, so FontOf can return the result each time text is drawn.
  f->font = plat::fonts::Realize(*font);
  return static_cast<HFONT>(AddGdiObject(std::move(f)));
}

extern "C" HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<GdiPalette>();
  // The entries are copied from the array at the end of the caller's structure, which need not
  // outlive the call.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddGdiObject(std::move(p)));
}

extern "C" HPALETTE SelectPalette(HDC h, HPALETTE palette, BOOL) {
  return WithDc(
      h,
      [&](Dc& dc) -> HPALETTE {
        GdiObject* o = FindGdiObject(palette);
        // Anything but a palette returns null and leaves the DC as it was.
        if (!dynamic_cast<GdiPalette*>(o)) return nullptr;
        HGDIOBJ old = dc.a.palette;
        ++o->selected;
        Unselect(old);
        dc.a.palette = palette;
        // A newly selected palette shows its colours once realised.
        if (old != palette) dc.realized.clear();
        return static_cast<HPALETTE>(old);
      },
      nullptr);
}

extern "C" UINT RealizePalette(HDC h) {
  // True-colour surfaces and bitmaps need no mapping. On a palette display
  // the selected palette's first entries fill the free system entries; the
  // answer is how many it took.
  return WithDc(
      h,
      [](Dc& dc) -> UINT {
        if (!OnPaletteDisplay(dc)) return 0u;
        // Cleared before the checks below, so a DC that has gone back to the default palette shows
        // just the static colours.
        dc.realized.clear();
        const auto* p = ObjectAs<GdiPalette>(dc.a.palette);
        if (p == nullptr || dc.a.palette == Stocks().objects[DEFAULT_PALETTE]) return 0u;
        // At most 256 - 20 = 236 entries are taken, so a palette of 300 answers 236.
        dc.realized = ColoursOf(*p, kSystemPaletteSize - kStaticColours);
        return static_cast<UINT>(dc.realized.size());
      },
      0xFFFFFFFFu);
}

extern "C" UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  auto* p = ObjectAs<GdiPalette>(palette);
  if (!p || p->entries.empty()) return 0xFFFFFFFFu;
  // Passes the full entry count in place of the usual limit of 256, so a large palette can give an
  // index above 255.
  return plat::engine::NearestColorIndex(ColoursOf(*p, p->entries.size()), ColorValue(color));
}

extern "C" COLORREF GetNearestColor(HDC h, COLORREF color) {
  return WithDc(
      h,
      [&](Dc& dc) -> COLORREF {
        Target t;
        if (!Resolve(dc, &t)) return CLR_INVALID;
        // 16-bit targets keep 5 bits a channel; a palette display shows the
        // static colours and the realised ones.
        if (t.bits > 8 && t.bits != 16 && !t.shown) return color & 0xFFFFFF;
        plat::engine::Palette pal;
        if (!plat::engine::GetPalette(t.palette, &pal)) return color & 0xFFFFFF;
        // Converting to a pixel value and back gives the colour the target would really show.
        ULONG c = plat::engine::PaletteToColor(pal, plat::engine::PaletteFromColor(pal, ColorValue(color)));
        return RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
      },
      CLR_INVALID);
}

// Like the other attribute setters, stores the new value and returns the one it replaces.
// CLR_INVALID signals an unknown DC.
extern "C" COLORREF SetTextColor(HDC h, COLORREF color) {
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.textColor, color); }, CLR_INVALID);
}
extern "C" COLORREF GetTextColor(HDC h) {
  return WithDc(h, [](Dc& dc) { return dc.a.textColor; }, CLR_INVALID);
}
extern "C" COLORREF SetBkColor(HDC h, COLORREF color) {
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.bkColor, color); }, CLR_INVALID);
}
extern "C" COLORREF GetBkColor(HDC h) {
  return WithDc(h, [](Dc& dc) { return dc.a.bkColor; }, CLR_INVALID);
}
extern "C" int SetBkMode(HDC h, int mode) {
  // An unknown mode is refused before the DC is looked up, so it leaves the last error alone.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.bkMode, mode); }, 0);
}
extern "C" int GetBkMode(HDC h) {
  return WithDc(h, [](Dc& dc) { return dc.a.bkMode; }, 0);
}
extern "C" UINT SetTextAlign(HDC h, UINT align) {
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.align, align); }, 0xFFFFFFFFu);
}
extern "C" UINT GetTextAlign(HDC h) {
  return WithDc(h, [](Dc& dc) { return dc.a.align; }, 0xFFFFFFFFu);
}
extern "C" int SetStretchBltMode(HDC h, int mode) {
  if (mode < static_cast<int>(BLACKONWHITE) || mode > static_cast<int>(HALFTONE)) return 0;
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.stretchMode, mode); }, 0);
}
extern "C" COLORREF SetDCBrushColor(HDC h, COLORREF color) {
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.dcBrush, color); }, CLR_INVALID);
}
extern "C" COLORREF SetDCPenColor(HDC h, COLORREF color) {
  return WithDc(h, [&](Dc& dc) { return std::exchange(dc.a.dcPen, color); }, CLR_INVALID);
}
extern "C" BOOL SetBrushOrgEx(HDC h, int x, int y, POINT* previous) {
  return WithDc(
      h,
      [&](Dc& dc) {
        if (previous) *previous = dc.a.brushOrg;
        dc.a.brushOrg = POINT{x, y};
        return TRUE;
      },
      FALSE);
}

// The caller's rectangle is moved by the DC's origin into surface coordinates, as used by the clip
// list, and each part is cut to it. The log records the rectangle as the caller gave it. If
// nothing is left, the list is empty and the answer is NULLREGION.
extern "C" int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  return WithDc(
      h,
      [&](Dc& dc) {
        RECT r{left + dc.origin.x, top + dc.origin.y, right + dc.origin.x, bottom + dc.origin.y};
        std::vector<RECT> kept;
        for (const RECT& c : dc.a.clip)
          if (RECT i = Intersect(c, r); !Empty(i)) kept.push_back(i);
        dc.a.clip = std::move(kept);
        Log(dc, "IntersectClipRect " + RectText(RECT{left, top, right, bottom}));
        return ClipAnswer(dc);
      },
      ERROR);
}

extern "C" int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
  return WithDc(
      h,
      [&](Dc& dc) {
        // One rectangle may be split into as many as four here, which turns a simple clip into a
        // complex one.
        SubtractFromClip(dc.a.clip, RECT{left + dc.origin.x, top + dc.origin.y, right + dc.origin.x, bottom + dc.origin.y});
        Log(dc, "ExcludeClipRect " + RectText(RECT{left, top, right, bottom}));
        return ClipAnswer(dc);
      },
      ERROR);
}

extern "C" int GetClipBox(HDC h, RECT* rect) {
  return WithDc(
      h,
      [&](Dc& dc) {
        RECT box{};
        for (const RECT& c : dc.a.clip) {
          // The first rectangle starts the box. Joining it with the all-zero one would stretch the
          // result to the surface's corner.
          if (Empty(box)) {
            box = c;
            continue;
          }
          box = RECT{std::min(box.left, c.left), std::min(box.top, c.top), std::max(box.right, c.right),
                     std::max(box.bottom, c.bottom)};
        }
        // An empty clip has to answer with an all-zero rectangle, so that one is not moved by the
        // origin.
        if (!Empty(box)) OffsetRectBy(box, -dc.origin.x, -dc.origin.y);
        if (rect) *rect = box;
        return ClipAnswer(dc);
      },
      ERROR);
}

extern "C" DWORD GetSysColor(int index) {
  // An index out of range answers 0, which is also the value of black, so the two cannot be told
  // apart.
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
  return kSysColors[static_cast<std::size_t>(index)];
}

extern "C" HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return nullptr;
  return Stocks().sysBrushes[static_cast<std::size_t>(index)];
}
