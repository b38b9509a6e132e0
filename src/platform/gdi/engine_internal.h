// What the engine's source files share: the surface, palette and object
// tables and pixel access.
#pragma once
#include <algorithm>
#include <mutex>
#include <span>
#include <unordered_set>

#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine.h"

namespace plat::engine {

// The engine's own surface object; its SURFOBJ is what EngLockSurface hands out.
struct Surface : SURFOBJ {
  std::unique_ptr<BYTE[]> owned;  // rows the engine allocated
  FLONG hooks = 0;
  bool banding = false;
  int locks = 0;
};

// The live surface of a record the engine handed out, or null.
Surface* FindSurface(const SURFOBJ* pso);

// A palette: its mode, colours (0x00RRGGBB) or bit-field masks. A PAL_BGR
// palette with colours is a palette display's surface: pixels stay 0x00RRGGBB
// but only those colours can be shown.
struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  ULONG masks[3] = {0, 0, 0};  // red, green, blue
};
// A copy of the palette's description; false for an unknown handle.
bool GetPalette(HPALETTE hpal, Palette* out);
// A pixel value of the palette as 0x00RRGGBB, and back (nearest entry of an
// indexed palette).
ULONG PaletteToColor(const Palette& pal, ULONG pixel);
ULONG PaletteFromColor(const Palette& pal, ULONG color);
// The bits a pixel keeps through PaletteToColor(from) and PaletteFromColor(to)
// when that is all the two do, else 0.
ULONG SameFormatBits(const Palette& from, const Palette& to);
// The index of the colour nearest to color (0x00RRGGBB) by squared distance,
// the first of equals; 0 when there are none.
ULONG NearestColorIndex(std::span<const ULONG> colors, ULONG color);
// A palette of the shown colours (0x00RRGGBB) of a palette display's surface.
HPALETTE CreateShownPalette(std::span<const ULONG> colors);

// Objects the engine made, so a record passed back can be checked before it
// is taken for the engine's own object.
class LiveObjects {
 public:
  void Add(const void* p) {
    std::lock_guard lock(mutex_);
    set_.insert(p);
  }
  void Remove(const void* p) {
    std::lock_guard lock(mutex_);
    set_.erase(p);
  }
  bool Contains(const void* p) {
    std::lock_guard lock(mutex_);
    return set_.count(p) != 0;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<const void*> set_;
};
LiveObjects& LiveClips();
LiveObjects& LiveBrushes();
LiveObjects& LiveXlates();

// True for a bitmap record whose rows can be read and written.
inline bool IsDrawable(const SURFOBJ* so) {
  return so && so->pvScan0 && so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0 && FormatBits(so->iBitmapFormat) != 0;
}

inline BYTE* Row(const SURFOBJ* so, LONG y) {
  return static_cast<BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta;
}

inline ULONG ReadPixel(const BYTE* row, ULONG format, LONG x) {
  switch (format) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case BMF_4BPP: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (ULONG{row[2 * x + 1]} << 8);
    case BMF_24BPP: return row[3 * x] | (ULONG{row[3 * x + 1]} << 8) | (ULONG{row[3 * x + 2]} << 16);
    default:
      return row[4 * x] | (ULONG{row[4 * x + 1]} << 8) | (ULONG{row[4 * x + 2]} << 16) |
             (ULONG{row[4 * x + 3]} << 24);
  }
}

inline void WritePixel(BYTE* row, ULONG format, LONG x, ULONG v) {
  switch (format) {
    case BMF_1BPP: {
      BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x >> 1] = (x & 1) ? static_cast<BYTE>((row[x >> 1] & 0xF0) | (v & 0x0F))
                            : static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case BMF_8BPP: row[x] = static_cast<BYTE>(v); break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    case BMF_24BPP:
      row[3 * x] = static_cast<BYTE>(v);
      row[3 * x + 1] = static_cast<BYTE>(v >> 8);
      row[3 * x + 2] = static_cast<BYTE>(v >> 16);
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(v >> (8 * i));
      break;
  }
}

// The intersection of two rectangles; false when empty.
inline bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
          a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

// The rectangles a drawing call may touch: the clip region's (bands for a
// complex region, the bounds otherwise), each cut to `limit`.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& limit);

}  // namespace plat::engine

namespace plat::engine {
// The ROP3 of a binary raster operation (R2_*, 1 to 16; others: R2_COPYPEN).
BYTE Rop3FromR2(ULONG r2);
// EngBitBlt's work, for the engine's other drawing calls.
BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, const RECTL* prclTrg,
            const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo, const POINTL* pptlBrush, ROP4 rop4);

// Collects a fill's spans as rectangles: a span repeated on the next row
// grows the rectangle above it.
class SpanRects {
 public:
  void Row(LONG y, const std::vector<std::pair<LONG, LONG>>& spans) {
    std::vector<RECTL> still;
    for (const auto& s : spans) {
      auto it = std::find_if(open_.begin(), open_.end(),
                             [&](const RECTL& r) { return r.left == s.first && r.right == s.second && r.bottom == y; });
      if (it != open_.end()) {
        RECTL r = *it;
        r.bottom = y + 1;
        still.push_back(r);
        open_.erase(it);
      } else {
        still.push_back(RECTL{s.first, y, s.second, y + 1});
      }
    }
    done_.insert(done_.end(), open_.begin(), open_.end());
    open_ = std::move(still);
  }
  std::vector<RECTL> Finish() {
    done_.insert(done_.end(), open_.begin(), open_.end());
    open_.clear();
    return std::move(done_);
  }

 private:
  std::vector<RECTL> open_, done_;
};


// The hooked DrvBitBlt of a device surface, or null (a bitmap, no device,
// or the surface does not hook HOOK_BITBLT).
PFN_DrvBitBlt DeviceBitBlt(SURFOBJ* pso);
// The hooked DrvCopyBits of a device surface, or null.
PFN_DrvCopyBits DeviceCopyBits(SURFOBJ* pso);
// EngBitBlt and EngCopyBits onto a device surface that hooks DrvCopyBits.
BOOL BitBltToDevice(SURFOBJ* trg, PFN_DrvCopyBits copy, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                    const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo,
                    const POINTL* pptlBrush, ROP4 rop4);
// The engine's own path of a record, or null.
PathObject* AsPath(PATHOBJ* ppo);
// True for a surface with a size (a bitmap or a device surface).
bool Usable(SURFOBJ* pso);

struct PointD {
  double x, y;
};
// The figures of a path as polygons in pixels, curves flattened. `closed`
// tells which figures were closed by PD_CLOSEFIGURE.
struct Figures {
  std::vector<std::vector<PointD>> points;
  std::vector<bool> closed;
};
Figures Flatten(const PathObject& path);

struct Edge {
  double x0, y0, x1, y1;  // y0 < y1
  int direction;          // +1 downwards, -1 upwards
};
// The edge from a to b; horizontal and non-finite ones are left out.
void AddEdge(std::vector<Edge>& edges, PointD a, PointD b);
// The rectangles covering the pixels whose integer point lies inside the
// edges (alternate or winding rule), within width x height.
std::vector<RECTL> FillRects(std::vector<Edge>& edges, bool winding, LONG width, LONG height);
// EngStrokePath's work on a checked surface and path.
BOOL Stroke(SURFOBJ* pso, PathObject* path, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* la,
            MIX mix);

// Draws the rectangles with the brush under the ROP3: into a bitmap through
// the clip region, or on a device surface as one hooked DrvBitBlt per piece
// of each rectangle inside the clip region (FALSE with
// ERROR_INVALID_PARAMETER when the surface has no hooked DrvBitBlt).
BOOL DrawRects(SURFOBJ* pso, const std::vector<RECTL>& rects, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
               BYTE rop3);
}  // namespace plat::engine
