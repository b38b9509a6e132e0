// Drawing through a DC: block transfers, pattern fills, stretching, device-
// independent rows, lines, rectangles, arcs, edges, focus rectangles, icons
// and paths. Logical coordinates are offset by the DC's origin; the engine
// does the pixel work inside the DC's clip.
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fonts.h"
#include "platform/lasterror.h"

namespace plat::dc {
namespace {

// PT_CLOSEFIGURE is a flag added to a point's type, so it is masked off before types are compared.
// PT_MOVETO shares its bits with PT_LINETO and PT_BEZIERTO (6 = 2 | 4), so types must be compared
// for equality and not tested bit by bit.
constexpr BYTE PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

// The same ROP3 goes into the foreground and background bytes, 0xCC becoming 0xCCCC, so the result
// does not depend on a mask.
ROP4 Rop4(BYTE rop3) { return static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8); }
// The ROP3 code sits in bits 16 to 23 of a raster operation: SRCCOPY, 0x00CC0020, gives 0xCC.
BYTE Rop3(DWORD rop) { return static_cast<BYTE>(rop >> 16); }
// A ROP3 is a truth table whose high nibble holds the results for pattern bit 1 and whose low
// nibble holds those for 0. If the nibbles match, the pattern has no effect: 0xF0 (PATCOPY)
// differs, 0xCC (SRCCOPY) does not.
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
// The same test for the source, whose bit selects between neighbouring pairs of table bits. 0xCC
// shifted by 2 is 0x33, which differs from 0xCC under the mask; 0xF0 gives 0x3C, which agrees with
// it there.
bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }

// The engine's path coordinates are 28.4 fixed point, so pixel 5 becomes 80.
POINTFIX Fix(POINT p) { return POINTFIX{p.x * 16, p.y * 16}; }

// Runs fn with the DC and its resolved target while holding the DC lock, so neither can change
// under a drawing call. The lock is recursive, which lets fn call other entry points here, as
// StretchBlt does with PatBlt.
template <class Fn>
auto Drawing(HDC h, Fn fn) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  Target t;
  if (!dc || !Resolve(*dc, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    // The call inside decltype is not evaluated, so a null dc does no harm here. The result is
    // zero in fn's own return type, FALSE for the BOOL calls.
    return decltype(fn(*dc, t))(0);
  }
  return fn(*dc, t);
}

// The brush's colour for a pattern ROP; false when it paints nothing.
bool PatternPixel(const Dc& dc, const Target& t, ULONG* pixel) {
  COLORREF c;
  // A null or hollow brush leaves *pixel untouched, so callers must test the result before they
  // use the value.
  if (!BrushColor(dc, static_cast<HBRUSH>(dc.a.brush), &c)) return false;
  *pixel = PixelOf(t, c);
  return true;
}

// A source-to-target translation: monochrome sources take the target DC's
// text (0) and background (1) colours, others map between the palettes.
std::unique_ptr<XlateObject> Translation(const Dc& dest, const Target& dt, const Target& st) {
  // The DC colours apply only when one-bit pixels widen to a deeper format. A copy between two
  // monochrome surfaces goes through their palettes below.
  if (st.bits == 1 && dt.bits != 1) {
    ULONG table[2] = {PixelOf(dt, dest.a.textColor), PixelOf(dt, dest.a.bkColor)};
    return std::make_unique<XlateObject>(std::span<const ULONG>(table, 2));
  }
  return std::make_unique<XlateObject>(st.palette, dt.palette);
}

// The origin is added when the point is recorded, so a path keeps device pixels and a later change
// of origin does not move it. Points and types are pushed together because BuildPath reads both
// with one index.
void PathAdd(Dc& dc, POINT p, BYTE type) {
  dc.pathPoints.push_back(POINT{p.x + dc.origin.x, p.y + dc.origin.y});
  dc.pathTypes.push_back(type);
}

std::unique_ptr<PathObject> BuildPath(const Dc& dc) {
  auto path = std::make_unique<PathObject>();
  for (std::size_t i = 0; i < dc.pathPoints.size(); ++i) {
    BYTE type = dc.pathTypes[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      path->MoveTo(Fix(dc.pathPoints[i]));
    } else if (type == PT_BEZIERTO && i + 2 < dc.pathPoints.size()) {
      // A curve takes three consecutive entries: two control points and the end point. With fewer
      // than three left, the entry falls through to a plain line, which keeps the reads inside the
      // vector.
      path->BezierTo(Fix(dc.pathPoints[i]), Fix(dc.pathPoints[i + 1]), Fix(dc.pathPoints[i + 2]));
      // Two entries are skipped here and the loop's own increment passes the third. It also leaves
      // i on the curve's end point, whose close flag is the one tested below.
      i += 2;
    } else {
      path->LineTo(Fix(dc.pathPoints[i]));
    }
    if (dc.pathTypes[i] & PT_CLOSEFIGURE) path->CloseFigure();
  }
  return path;
}

// The points of an elliptic arc in device pixels, counter-clockwise from
// the start radial to the end radial.
std::vector<POINT> ArcPoints(RECT box, POINT start, POINT end) {
  // Right and bottom are exclusive, so the last pixel column is right - 1: a box from 0 to 10 has
  // its centre at 4.5 and a radius of 4.5.
  double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  // The floor of 0.5 keeps the divisions below away from zero when the box is one pixel wide or
  // high, or empty.
  double rx = std::max(0.5, (box.right - box.left - 1) / 2.0), ry = std::max(0.5, (box.bottom - box.top - 1) / 2.0);
  // Dividing by the radii turns the ellipse into a circle before the angle is taken. The y term is
  // negated because device rows grow downwards while the angles run counter-clockwise.
  double a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
  double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
  // The end angle must lie beyond the start for the sweep to run counter-clockwise. Equal radials
  // therefore give a full turn and draw the whole ellipse.
  if (a1 <= a0) a1 += 2 * std::numbers::pi;
  // Chords are about two pixels long on the larger radius: a quarter turn at radius 100 takes 1.57
  // * 100 / 2, so 78 steps. The limits keep tiny arcs from collapsing and cap the work for huge
  // ones.
  int steps = std::clamp(static_cast<int>((a1 - a0) * std::max(rx, ry) / 2.0), 4, 720);
  std::vector<POINT> pts;
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + (a1 - a0) * i / steps;
    pts.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                        static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
  }
  return pts;
}

// Takes logical points by value, since it shifts its own copy by the origin before stroking.
// Callers must not add the origin first. Without a pen nothing is drawn.
void DrawLines(Dc& dc, const Target& t, std::vector<POINT> pts, bool closed) {
  LOGPEN pen;
  if (!PenOf(dc, &pen)) return;
  for (POINT& p : pts) p.x += dc.origin.x, p.y += dc.origin.y;
  StrokeDevice(dc, t, pts, closed, PixelOf(t, pen.lopnColor), static_cast<int>(pen.lopnWidth.x), R2_COPYPEN,
               pen.lopnStyle == PS_DOT || pen.lopnStyle == PS_DASH);
}

// One band of an edge: the top-left and bottom-right sides of a rectangle.
void EdgeRing(Dc& dc, const Target& t, const RECT& r, UINT flags, int light, int dark) {
  // Light colours the top and left sides, dark the bottom and right. The dark sides are filled
  // last, so with all four flags they own the bottom-left and top-right corner pixels.
  ULONG lt = PixelOf(t, GetSysColor(light)), rb = PixelOf(t, GetSysColor(dark));
  LONG x0 = r.left + dc.origin.x, y0 = r.top + dc.origin.y, x1 = r.right + dc.origin.x, y1 = r.bottom + dc.origin.y;
  if (flags & BF_TOP) FillDevice(dc, t, RECTL{x0, y0, x1, y0 + 1}, lt, ROP3_PATCOPY);
  if (flags & BF_LEFT) FillDevice(dc, t, RECTL{x0, y0, x0 + 1, y1}, lt, ROP3_PATCOPY);
  if (flags & BF_BOTTOM) FillDevice(dc, t, RECTL{x0, y1 - 1, x1, y1}, rb, ROP3_PATCOPY);
  if (flags & BF_RIGHT) FillDevice(dc, t, RECTL{x1 - 1, y0, x1, y1}, rb, ROP3_PATCOPY);
}

}  // namespace

void FillDevice(Dc& dc, const Target& t, RECTL r, ULONG pixel, BYTE rop3) {
  auto clip = ClipOf(dc);
  BrushObject brush(pixel);
  POINTL org{dc.a.brushOrg.x, dc.a.brushOrg.y};
  // Trims to the surface before the engine is called; the DC's clip then narrows the fill further.
  // A span from -5 to 10 becomes 0 to 10.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, t.width);
  r.bottom = std::min<LONG>(r.bottom, t.height);
  // Also drops rectangles passed with their corners reversed, so callers that need those drawn
  // must order them first, as PatBlt does.
  if (r.right <= r.left || r.bottom <= r.top) return;
  EngBitBlt(t.so, nullptr, nullptr, clip.get(), nullptr, &r, nullptr, nullptr, &brush, &org, Rop4(rop3));
}

// Strokes a path with a pen of the colour: cosmetic one pixel wide, or
// geometric with round joins and ends (a pen's default).
void StrokeObject(Dc& dc, const Target& t, PathObject& path, ULONG pixel, int width, ULONG mix, bool alternate) {
  auto clip = ClipOf(dc);
  BrushObject brush(pixel);
  POINTL org{0, 0};
  LINEATTRS la{};
  // Path points are already device pixels, so the pen's transform must not scale or move anything.
  XformObject identity(XFORML{1, 0, 0, 1, 0, 0});
  // Widths of 0 and 1 both stay cosmetic. The alternate pattern exists only there: a wide pen
  // ignores the flag and strokes solid.
  if (width > 1) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = static_cast<FLOATL>(width);
    la.iJoin = JOIN_ROUND;
    la.iEndCap = ENDCAP_ROUND;
    la.eMiterLimit = 10.0f;
  } else if (alternate) {
    la.fl = LA_ALTERNATE;
  }
  // The mix is repeated for foreground and background: R2_COPYPEN, 13, becomes 0x0D0D.
  EngStrokePath(t.so, &path, clip.get(), &identity, &brush, &org, &la, mix | (mix << 8));
}

void StrokeDevice(Dc& dc, const Target& t, const std::vector<POINT>& points, bool closed, ULONG pixel, int width,
                  ULONG mix, bool alternate) {
  if (points.empty()) return;
  PathObject path;
  path.MoveTo(Fix(points[0]));
  for (std::size_t i = 1; i < points.size(); ++i) path.LineTo(Fix(points[i]));
  // A single point gets a segment back to itself, because a move alone would leave the path
  // without a line.
  if (points.size() == 1) path.LineTo(Fix(points[0]));
  if (closed) path.CloseFigure();
  StrokeObject(dc, t, path, pixel, width, mix, alternate);
}

}  // namespace plat::dc

using namespace plat::dc;
using plat::BrushObject;
using plat::XlateObject;

extern "C" BOOL PatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    BYTE rop3 = Rop3(rop);
    Log(dc, "PatBlt " + RectText(RECT{x, y, x + width, y + height}) + " " + std::to_string(rop3));
    ULONG pixel = 0;
    // With a hollow brush a pattern operation succeeds without touching the target. Operations
    // that ignore the pattern, such as inverting the target, go on with pixel 0.
    if (UsesPattern(rop3) && !PatternPixel(dc, t, &pixel)) return TRUE;
    // A negative extent counts from the other corner.
    RECTL r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    // The corners are already ordered, so x = 10 with width -4 covers 6 to 10 before the origin
    // shifts it.
    r.left += dc.origin.x, r.right += dc.origin.x, r.top += dc.origin.y, r.bottom += dc.origin.y;
    FillDevice(dc, t, r, pixel, rop3);
    return TRUE;
  });
}

extern "C" BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  BYTE rop3 = Rop3(rop);
  // Without a source term in the operation, src is never looked up and may be null.
  if (!UsesSource(rop3)) return PatBlt(dest, x, y, width, height, rop);
  // Equal extents make StretchBlt take its one-to-one branch, so trimming and colour translation
  // live in one place.
  return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

extern "C" BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                           int heightSrc, DWORD rop) {
  return Drawing(dest, [&](Dc& dc, Target& t) -> BOOL {
    BYTE rop3 = Rop3(rop);
    if (!UsesSource(rop3)) return PatBlt(dest, x, y, width, height, rop);
    Dc* sdc = FindDc(src);
    Target st;
    // The source DC is resolved under the lock Drawing already holds, so both surfaces stay put
    // for the whole transfer.
    if (!sdc || !Resolve(*sdc, &st)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    Log(dc, (width == widthSrc && height == heightSrc ? "BitBlt " : "StretchBlt ") +
                RectText(RECT{x, y, x + width, y + height}) + " from " + std::to_string(xSrc) + "," +
                std::to_string(ySrc) + " " + std::to_string(rop3));
    ULONG pixel = 0;
    bool pattern = UsesPattern(rop3) && PatternPixel(dc, t, &pixel);
    auto xlate = Translation(dc, t, st);
    auto clip = ClipOf(dc);
    BrushObject brush(pixel);
    POINTL org{dc.a.brushOrg.x, dc.a.brushOrg.y};
    RECTL target{x + dc.origin.x, y + dc.origin.y, x + width + dc.origin.x, y + height + dc.origin.y};
    // Source coordinates are logical in the source DC and take that DC's origin, not the target's.
    LONG sx = xSrc + sdc->origin.x, sy = ySrc + sdc->origin.y;
    // Only equal, positive extents are a plain copy. Differing, zero or negative ones go on to the
    // stretching call.
    if (width == widthSrc && height == heightSrc && width > 0 && height > 0) {
      // Keep the source inside its surface: trim the target by what falls outside.
      LONG dx0 = std::max<LONG>(0, -sx), dy0 = std::max<LONG>(0, -sy);
      // With sx = 95, width 10 and a source 100 wide, dx1 is 5 and the target loses its last five
      // columns. With sx = -3, dx0 is 3: the target starts three columns later and reading starts
      // at source column 0.
      LONG dx1 = std::max<LONG>(0, sx + width - st.width), dy1 = std::max<LONG>(0, sy + height - st.height);
      target.left += dx0, target.top += dy0, target.right -= dx1, target.bottom -= dy1;
      POINTL from{sx + dx0, sy + dy0};
      // A source rectangle wholly outside its surface counts as success with nothing drawn.
      if (target.right <= target.left || target.bottom <= target.top) return TRUE;
      return EngBitBlt(t.so, st.so, nullptr, clip.get(), xlate.get(), &target, &from, nullptr,
                       pattern ? &brush : nullptr, &org, Rop4(rop3));
    }
    // Here the source is not trimmed: cutting it without rescaling the target would change the
    // stretch ratio. The extents keep their signs in both rectangles.
    RECTL source{sx, sy, sx + widthSrc, sy + heightSrc};
    POINTL htOrg{0, 0};
    return EngStretchBltROP(t.so, st.so, nullptr, clip.get(), xlate.get(), nullptr, &htOrg, &target, &source, nullptr,
                            static_cast<ULONG>(dc.a.stretchMode), pattern ? &brush : nullptr, Rop4(rop3));
  });
}

extern "C" int SetDIBitsToDevice(HDC h, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                                 UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DibLayout layout;
  if (!info || !bits || usage != DIB_RGB_COLORS || !CheckDibHeader(&info->bmiHeader, 0, &layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The band of rows given: lines scan lines from startScan.
  if (startScan >= static_cast<UINT>(layout.height) || lines == 0) return 0;
  // The test above makes startScan smaller than the height, so the subtraction cannot wrap. With
  // height 100 and startScan 90, a request for 20 lines becomes 10.
  lines = std::min<UINT>(lines, static_cast<UINT>(layout.height) - startScan);
  BITMAPINFOHEADER band = info->bmiHeader;
  // The sign carries the row order, so the band must keep the sign of the whole bitmap.
  band.biHeight = layout.topDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
  std::vector<BYTE> packed(layout.headerSize + layout.tableBytes);
  std::memcpy(packed.data(), info, packed.size());
  // Order matters: the full header and colour table are copied first, since the header may be
  // longer than BITMAPINFOHEADER, and then the leading fields are overwritten with the band's
  // height.
  std::memcpy(packed.data(), &band, sizeof band);
  DibLayout bandLayout;
  // Laying out the band again gives an imageBytes for its rows alone. With the whole bitmap's
  // layout, BitmapFromDib would read past the rows the caller supplied.
  if (!CheckDibHeader(&band, 0, &bandLayout)) return 0;
  HBITMAP bmp = BitmapFromDib(reinterpret_cast<const BITMAPINFO*>(packed.data()), bandLayout, bits);
  if (!bmp) return 0;
  HDC mem = CreateCompatibleDC(h);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Source rows count from the bottom of the whole bitmap; the band starts
  // at startScan.
  int top = static_cast<int>(lines) - (ySrc - static_cast<int>(startScan)) - static_cast<int>(height);
  // For a bottom-up image of 10 rows drawn whole, a first band of 4 lines gives top = 4 - 0 - 10 =
  // -6. BitBlt trims the six missing rows, so the band lands on the lowest four rows of the
  // destination.
  BOOL ok = BitBlt(h, xDest, yDest, static_cast<int>(width), static_cast<int>(height), mem, xSrc, top, SRCCOPY);
  // The bitmap is deselected before the DC and then the bitmap are deleted, so it is not deleted
  // while in use.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  // The result is the clamped number of scan lines in the band, not the number of rows that became
  // visible.
  return ok ? static_cast<int>(lines) : 0;
}

extern "C" COLORREF GetPixel(HDC h, int x, int y) {
  return Drawing(h, [&](Dc& dc, Target& t) -> COLORREF {
    LONG dx = x + dc.origin.x, dy = y + dc.origin.y;
    bool inside = false;
    // The clip is a list of device rectangles, so one hit is enough, and an empty list means that
    // no pixel can be read.
    for (const RECT& c : dc.a.clip) inside = inside || (dx >= c.left && dx < c.right && dy >= c.top && dy < c.bottom);
    if (!inside || dx < 0 || dy < 0 || dx >= t.width || dy >= t.height) return CLR_INVALID;
    ULONG v;
    if (t.top32) {
      // The bounds test above guards this index. The stride counts pixels here, not bytes.
      v = t.top32[static_cast<std::size_t>(dy) * static_cast<std::size_t>(t.stride) + static_cast<std::size_t>(dx)];
    } else {
      // Through a one-pixel 32-bit copy, so every format reads the same way.
      ULONG px = 0;
      // The one-pixel bitmap uses px as its storage, so the copy below writes straight into that
      // variable.
      HBITMAP one = EngCreateBitmap(SIZEL{1, 1}, 4, BMF_32BPP, BMF_TOPDOWN, &px);
      SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(one));
      XlateObject xlate(t.palette, nullptr);
      RECTL r{0, 0, 1, 1};
      POINTL from{dx, dy};
      EngCopyBits(so, t.so, nullptr, &xlate, &r, &from);
      EngUnlockSurface(so);
      EngDeleteSurface(reinterpret_cast<HSURF>(one));
      v = px;
    }
    // The pixel is 0x00RRGGBB while a COLORREF has red in its low byte, so 0x112233 comes back as
    // 0x332211.
    return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
  });
}

extern "C" COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
  return Drawing(h, [&](Dc& dc, Target& t) -> COLORREF {
    // A one-pixel fill, which leaves the surface bounds and the clip to FillDevice.
    FillDevice(dc, t, RECTL{x + dc.origin.x, y + dc.origin.y, x + dc.origin.x + 1, y + dc.origin.y + 1},
               PixelOf(t, color), ROP3_PATCOPY);
    return color;
  });
}

// Needs only the DC record and no surface, so it takes the lock itself instead of going through
// Drawing. The position is kept in logical units.
extern "C" BOOL MoveToEx(HDC h, int x, int y, POINT* previous) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->a.current;
  dc->a.current = POINT{x, y};
  if (dc->pathOpen) PathAdd(*dc, dc->a.current, PT_MOVETO);
  return TRUE;
}

extern "C" BOOL LineTo(HDC h, int x, int y) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    POINT from = dc.a.current;
    // The position moves before the branches below, so it advances whether the line is recorded in
    // a path, drawn or found to have no length.
    dc.a.current = POINT{x, y};
    if (dc.pathOpen) {
      // The first segment of an empty path needs a start, which is the position before this call.
      // Later segments continue from the last recorded point.
      if (dc.pathPoints.empty()) PathAdd(dc, from, PT_MOVETO);
      PathAdd(dc, dc.a.current, PT_LINETO);
      return TRUE;
    }
    Log(dc, "LineTo " + std::to_string(from.x) + "," + std::to_string(from.y) + "," + std::to_string(x) + "," +
                std::to_string(y));
    // The end point is not drawn.
    int dx = (x > from.x) - (x < from.x), dy = (y > from.y) - (y < from.y);
    // A horizontal or vertical line has its end pulled back one pixel: (0,0) to (10,0) is passed
    // on as (0,0) to (9,0).
    bool straight = dx == 0 || dy == 0;
    POINT last{x - (straight ? dx : 0), y - (straight ? dy : 0)};
    if (from.x == x && from.y == y) return TRUE;
    DrawLines(dc, t, {from, last}, false);
    return TRUE;
  });
}

extern "C" BOOL Polyline(HDC h, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    std::vector<POINT> pts(points, points + count);
    if (dc.pathOpen) {
      // Each polyline starts its own figure, even when the path already has points, and the DC's
      // current position is neither used nor changed.
      PathAdd(dc, pts[0], PT_MOVETO);
      for (std::size_t i = 1; i < pts.size(); ++i) PathAdd(dc, pts[i], PT_LINETO);
      return TRUE;
    }
    std::string entry = "Polyline";
    for (const POINT& p : pts) entry += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    Log(dc, entry);
    DrawLines(dc, t, pts, false);
    return TRUE;
  });
}

extern "C" BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    if (dc.pathOpen) {
      // Right and bottom are exclusive, so the recorded corners stop one pixel short: 0 to 10
      // becomes 0 to 9. The last point carries the close flag that supplies the fourth side.
      PathAdd(dc, POINT{left, top}, PT_MOVETO);
      PathAdd(dc, POINT{right - 1, top}, PT_LINETO);
      PathAdd(dc, POINT{right - 1, bottom - 1}, PT_LINETO);
      PathAdd(dc, POINT{left, bottom - 1}, PT_LINETO | PT_CLOSEFIGURE);
      return TRUE;
    }
    Log(dc, "Rectangle " + RectText(RECT{left, top, right, bottom}));
    if (right - left < 1 || bottom - top < 1) return TRUE;
    ULONG pixel;
    // The interior is filled first, over the full rectangle, so that the outline lands on top of
    // it. A hollow brush skips only this step.
    if (PatternPixel(dc, t, &pixel))
      FillDevice(dc, t, RECTL{left + dc.origin.x, top + dc.origin.y, right + dc.origin.x, bottom + dc.origin.y},
                 pixel, ROP3_PATCOPY);
    LOGPEN pen;
    if (PenOf(dc, &pen) && pen.lopnWidth.x <= 1 && pen.lopnStyle == PS_SOLID) {
      // A one-pixel outline is four exact bands.
      ULONG p = PixelOf(t, pen.lopnColor);
      LONG x0 = left + dc.origin.x, y0 = top + dc.origin.y, x1 = right + dc.origin.x, y1 = bottom + dc.origin.y;
      FillDevice(dc, t, RECTL{x0, y0, x1, y0 + 1}, p, ROP3_PATCOPY);
      FillDevice(dc, t, RECTL{x0, y1 - 1, x1, y1}, p, ROP3_PATCOPY);
      FillDevice(dc, t, RECTL{x0, y0, x0 + 1, y1}, p, ROP3_PATCOPY);
      FillDevice(dc, t, RECTL{x1 - 1, y0, x1, y1}, p, ROP3_PATCOPY);
      return TRUE;
    }
    // Wide and non-solid pens go through the stroker. A missing pen also gets here, and DrawLines
    // then returns without drawing.
    DrawLines(dc, t, {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}}, true);
    return TRUE;
  });
}

extern "C" BOOL Arc(HDC h, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    std::vector<POINT> pts = ArcPoints(RECT{left, top, right, bottom}, POINT{xStart, yStart}, POINT{xEnd, yEnd});
    if (dc.pathOpen) {
      // ArcPoints yields at least five points, so the first one exists. The points are still
      // logical; PathAdd or DrawLines adds the origin.
      PathAdd(dc, pts[0], PT_MOVETO);
      for (std::size_t i = 1; i < pts.size(); ++i) PathAdd(dc, pts[i], PT_LINETO);
      return TRUE;
    }
    Log(dc, "Arc " + RectText(RECT{left, top, right, bottom}) + " " + std::to_string(xStart) + "," +
                std::to_string(yStart) + "," + std::to_string(xEnd) + "," + std::to_string(yEnd));
    DrawLines(dc, t, pts, false);
    return TRUE;
  });
}

extern "C" int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  return Drawing(h, [&](Dc& dc, Target& t) -> int {
    Log(dc, "FillRect " + RectText(*rect));
    COLORREF c;
    // A hollow or null brush still reports success.
    if (!BrushColor(dc, brush, &c)) return 1;
    FillDevice(dc, t,
               RECTL{rect->left + dc.origin.x, rect->top + dc.origin.y, rect->right + dc.origin.x,
                     rect->bottom + dc.origin.y},
               PixelOf(t, c), ROP3_PATCOPY);
    return 1;
  });
}

extern "C" int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  return Drawing(h, [&](Dc& dc, Target& t) -> int {
    Log(dc, "FrameRect " + RectText(*rect));
    COLORREF c;
    // Once the rectangle is known to be non-empty, the four one-pixel bands below stay inside it,
    // even when it is a single pixel wide.
    if (!BrushColor(dc, brush, &c) || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    ULONG p = PixelOf(t, c);
    LONG x0 = rect->left + dc.origin.x, y0 = rect->top + dc.origin.y, x1 = rect->right + dc.origin.x,
         y1 = rect->bottom + dc.origin.y;
    FillDevice(dc, t, RECTL{x0, y0, x1, y0 + 1}, p, ROP3_PATCOPY);
    FillDevice(dc, t, RECTL{x0, y1 - 1, x1, y1}, p, ROP3_PATCOPY);
    FillDevice(dc, t, RECTL{x0, y0, x0 + 1, y1}, p, ROP3_PATCOPY);
    FillDevice(dc, t, RECTL{x1 - 1, y0, x1, y1}, p, ROP3_PATCOPY);
    return 1;
  });
}

extern "C" BOOL DrawEdge(HDC h, RECT* rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    Log(dc, "DrawEdge " + RectText(*rect) + " " + std::to_string(edge) + " " + std::to_string(flags));
    RECT r = *rect;
    // Outer band, then inner band, each one pixel: the classic 3-D colours.
    struct Band {
      UINT raised, sunken;
      // Light means the top and left sides and dark the bottom and right, whatever the shade: a
      // sunken outer band has the shadow colour as its light.
      int raisedLight, raisedDark, sunkenLight, sunkenDark;
    };
    static constexpr Band kBands[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    for (const Band& b : kBands) {
      if (!(edge & (b.raised | b.sunken))) continue;
      // If both bits of a band are set, raised wins.
      bool raised = edge & b.raised;
      if (flags & BF_FLAT) {
        EdgeRing(dc, t, r, flags, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
      } else {
        EdgeRing(dc, t, r, flags, raised ? b.raisedLight : b.sunkenLight, raised ? b.raisedDark : b.sunkenDark);
      }
      // Only sides that were drawn move inwards, so the next band sits directly inside this one.
      // With both bands and all four sides, 0 to 20 shrinks to 2 to 18, which is what the middle
      // fill and BF_ADJUST then use.
      if (flags & BF_LEFT) ++r.left;
      if (flags & BF_TOP) ++r.top;
      if (flags & BF_RIGHT) --r.right;
      if (flags & BF_BOTTOM) --r.bottom;
    }
    if (flags & BF_MIDDLE)
      FillDevice(dc, t, RECTL{r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y},
                 PixelOf(t, GetSysColor(COLOR_BTNFACE)), ROP3_PATCOPY);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
  });
}

extern "C" BOOL DrawFocusRect(HDC h, const RECT* rect) {
  if (!rect) return FALSE;
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    Log(dc, "DrawFocusRect " + RectText(*rect));
    if (rect->right - rect->left < 1 || rect->bottom - rect->top < 1) return TRUE;
    // Every other pixel of the outline inverted, so drawing twice removes it.
    LONG x0 = rect->left + dc.origin.x, y0 = rect->top + dc.origin.y, x1 = rect->right + dc.origin.x - 1,
         y1 = rect->bottom + dc.origin.y - 1;
    std::vector<POINT> ring;
    for (LONG x = x0; x <= x1; ++x) ring.push_back(POINT{x, y0});
    // Each side skips the corner the previous one added, and the two tests below skip sides that
    // would coincide in a one-pixel-high or one-pixel-wide rectangle. A repeated pixel could be
    // inverted twice and vanish.
    for (LONG y = y0 + 1; y <= y1; ++y) ring.push_back(POINT{x1, y});
    if (y1 > y0)
      for (LONG x = x1 - 1; x >= x0; --x) ring.push_back(POINT{x, y1});
    if (x1 > x0)
      for (LONG y = y1 - 1; y > y0; --y) ring.push_back(POINT{x0, y});
    std::vector<POINT> dots;
    // The ring runs clockwise from the top-left corner, so the same rectangle picks the same dots
    // again. A 4 by 4 rectangle has 12 ring pixels and 6 dots.
    for (std::size_t i = 0; i < ring.size(); i += 2) dots.push_back(ring[i]);
    // The pixel value 0 is irrelevant, since this operation depends only on the target.
    for (POINT p : dots) FillDevice(dc, t, RECTL{p.x, p.y, p.x + 1, p.y + 1}, 0, ROP3_DSTINVERT);
    return TRUE;
  });
}

// Starting a path discards what an earlier one collected, even if it was ended but not yet drawn.
extern "C" BOOL BeginPath(HDC h) {
  if (!AbortPath(h)) return FALSE;
  DcGuard g(DcLock());
  FindDc(h)->pathOpen = true;
  return TRUE;
}

extern "C" BOOL EndPath(HDC h) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  if (!dc || !dc->pathOpen) return FALSE;
  dc->pathOpen = false;
  // StrokePath and FillPath refuse a path until this is set. The points stay in place until one of
  // them, or AbortPath, clears them.
  dc->pathReady = true;
  return TRUE;
}

// Resets flags, points and types together so the two vectors keep equal lengths. StrokePath and
// FillPath call it with the lock held, which relies on the lock being recursive.
extern "C" BOOL AbortPath(HDC h) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  if (!dc) return FALSE;
  dc->pathOpen = dc->pathReady = false;
  dc->pathPoints.clear();
  dc->pathTypes.clear();
  return TRUE;
}

extern "C" BOOL StrokePath(HDC h) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    if (!dc.pathReady) return FALSE;
    Log(dc, "StrokePath " + std::to_string(dc.pathPoints.size()));
    LOGPEN pen;
    // Without a pen nothing is stroked, yet the path is still used up below.
    if (PenOf(dc, &pen)) {
      auto path = BuildPath(dc);
      StrokeObject(dc, t, *path, PixelOf(t, pen.lopnColor), static_cast<int>(pen.lopnWidth.x), R2_COPYPEN, false);
    }
    AbortPath(h);
    return TRUE;
  });
}

extern "C" BOOL FillPath(HDC h) {
  return Drawing(h, [&](Dc& dc, Target& t) -> BOOL {
    if (!dc.pathReady) return FALSE;
    Log(dc, "FillPath " + std::to_string(dc.pathPoints.size()));
    ULONG pixel;
    if (PatternPixel(dc, t, &pixel)) {
      // Filling closes every figure, so the last point before each move, and the last of all, gets
      // the flag: types 6, 2, 2, 6, 2 become 6, 2, 3, 6, 3. This must precede BuildPath, which
      // reads the flags; the changed types are discarded afterwards.
      for (std::size_t i = 0; i < dc.pathTypes.size(); ++i)
        if (i + 1 == dc.pathTypes.size() || dc.pathTypes[i + 1] == PT_MOVETO) dc.pathTypes[i] |= PT_CLOSEFIGURE;
      auto path = BuildPath(dc);
      auto clip = ClipOf(dc);
      BrushObject brush(pixel);
      POINTL org{dc.a.brushOrg.x, dc.a.brushOrg.y};
      // Alternate mode fills by the even-odd rule, so a figure inside another leaves a hole.
      EngFillPath(t.so, path.get(), clip.get(), &brush, &org, R2_COPYPEN | (R2_COPYPEN << 8), FP_ALTERNATEMODE);
    }
    AbortPath(h);
    return TRUE;
  });
}

namespace plat::dc {
// Text outlines join an open path (the text file calls this).
void AddOutlineToPath(Dc& dc, const std::vector<POINT>& points, const std::vector<BYTE>& types) {
  // The points are already device pixels, so they bypass PathAdd, which would add the origin
  // again. Stopping at the shorter vector keeps points and types paired.
  for (std::size_t i = 0; i < points.size() && i < types.size(); ++i) {
    dc.pathPoints.push_back(points[i]);
    dc.pathTypes.push_back(types[i]);
  }
}
}  // namespace plat::dc
