// Paths: building and enumeration, flattening, and filling them into spans
// that are drawn into a bitmap or handed to a device surface's DrvBitBlt.
#include <algorithm>
#include <cmath>

#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

// Builds paths as records of points, enumerates them and fills them. A fill runs in stages:
// Flatten turns the records into polygons in pixels, AddEdge makes directed edges of their sides,
// FillRects scans those into rectangles, and DrawRects sends them to the engine's own blit or the
// device's hook. The building calls steer by the flags of the last record, which tell whether a
// subpath is open and whether it holds curves. Each PathObject is in the live set from
// construction to destruction, and the public calls go through AsPath, which gives null for a
// pointer not in the set.
engine::LiveObjects& LivePaths() {
  static engine::LiveObjects set;
  return set;
}

BOOL Fill(SURFOBJ* pso, PathObject* path, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix, FLONG options) {
  engine::Figures figures = engine::Flatten(*path);
  std::vector<engine::Edge> edges;
  for (const auto& poly : figures.points) {
    // The modulo joins the last point to the first, so open figures are filled as if closed; the
    // closed flags play no part here.
    for (std::size_t i = 0; i < poly.size(); ++i) engine::AddEdge(edges, poly[i], poly[(i + 1) % poly.size()]);
  }
  auto rects = engine::FillRects(edges, (options & FP_WINDINGMODE) != 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy);
  // Only the low byte of the mix, the foreground operation, is used.
  return engine::DrawRects(pso, rects, pco, pbo, org, engine::Rop3FromR2(mix & 0xFF));
}

}  // namespace

PathObject* engine::AsPath(PATHOBJ* ppo) {
  return ppo && LivePaths().Contains(ppo) ? static_cast<PathObject*>(ppo) : nullptr;
}

bool engine::Usable(SURFOBJ* pso) { return pso && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0; }

namespace engine {
namespace {

// Path coordinates are fixed point with 16 units to the pixel: 24 becomes 1.5.
PointD ToPixels(POINTFIX p) { return PointD{p.x / 16.0, p.y / 16.0}; }

// A cubic curve as line segments about two pixels long (at most 256).
void FlattenBezier(std::vector<PointD>& out, PointD p0, PointD p1, PointD p2, PointD p3) {
  double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                  std::hypot(p3.x - p2.x, p3.y - p2.y);
  // The length of the control polygon is never shorter than the curve, so it serves as an
  // estimate: 100 pixels give 50 segments.
  int steps = static_cast<int>(std::clamp(length / 2.0, 1.0, 256.0));
  // Starts at 1 because the caller's list already ends with p0. At the last step t is exactly 1,
  // so the curve ends on p3 without rounding drift.
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(PointD{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

}  // namespace

Figures Flatten(const PathObject& path) {
  Figures f;
  for (const auto& rec : path.records) {
    std::size_t i = 0;
    // A record without the begin flag continues the polygon of the record before it; the first
    // record starts one in any case.
    if ((rec.flags & PD_BEGINSUBPATH) || f.points.empty()) {
      if (rec.points.empty()) continue;
      f.points.emplace_back();
      f.closed.push_back(false);
      f.points.back().push_back(ToPixels(rec.points[0]));
      i = 1;
    }
    auto& poly = f.points.back();
    if (rec.flags & PD_BEZIERS) {
      // Curves are taken three points at a time, each starting at the last point emitted; an
      // incomplete group at the end is ignored.
      for (; i + 2 < rec.points.size(); i += 3) {
        FlattenBezier(poly, poly.back(), ToPixels(rec.points[i]), ToPixels(rec.points[i + 1]),
                      ToPixels(rec.points[i + 2]));
      }
    } else {
      for (; i < rec.points.size(); ++i) poly.push_back(ToPixels(rec.points[i]));
    }
    if (rec.flags & PD_CLOSEFIGURE) f.closed.back() = true;
  }
  return f;
}

void AddEdge(std::vector<Edge>& edges, PointD a, PointD b) {
  // Horizontal edges cross no row and would divide by zero in the interpolation of FillRects.
  if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(b.x)) return;
  if (a.y < b.y) {
    // Edges are stored top to bottom; the last field keeps the original direction, +1 down and -1
    // up, for the winding count.
    edges.push_back(Edge{a.x, a.y, b.x, b.y, 1});
  } else {
    edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
  }
}

// The rectangles covering the pixels whose integer point lies inside the
// edges, within width x height.
std::vector<RECTL> FillRects(std::vector<Edge>& edges, bool winding, LONG width, LONG height) {
  SpanRects rects;
  if (edges.empty()) return rects.Finish();
  // Ordered by top end, the edges can be taken up by one index that only moves forward.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  double minY = edges.front().y0, maxY = minY;
  for (const Edge& e : edges) maxY = std::max(maxY, e.y1);
  // Rounding both ends up selects the whole rows in the half-open range: edges spanning 1.2 to 3.0
  // give row 2 only.
  LONG yStart = static_cast<LONG>(std::clamp(std::ceil(minY), 0.0, static_cast<double>(height)));
  LONG yEnd = static_cast<LONG>(std::clamp(std::ceil(maxY), 0.0, static_cast<double>(height)));
  // Holds pointers into edges, so that vector must not be sorted or resized from here on.
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::vector<std::pair<LONG, LONG>> spans;
  std::size_t nextEdge = 0;
  for (LONG y = yStart; y < yEnd; ++y) {
    double sy = y;
    while (nextEdge < edges.size() && edges[nextEdge].y0 <= sy) active.push_back(&edges[nextEdge++]);
    // An edge counts from its top row up to, but not including, its bottom end, so a corner where
    // two edges meet and run on downwards is crossed once, not twice.
    std::erase_if(active, [sy](const Edge* e) { return e->y1 <= sy; });
    crossings.clear();
    for (const Edge* e : active) {
      if (sy < e->y0) continue;
      // An edge from (2, 0) to (6, 8) crosses row 2 at 2 + 4 * 2 / 8 = 3.
      double x = e->x0 + (e->x1 - e->x0) * (sy - e->y0) / (e->y1 - e->y0);
      crossings.emplace_back(x, e->direction);
    }
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int count = 0;
    double startX = 0;
    for (const auto& [x, direction] : crossings) {
      int before = count;
      // For two nested squares drawn in the same direction, winding counts 1, 2, 1, 0 and gives
      // one span; the alternate rule counts 1, 0, 1, 0 and leaves the inside empty.
      count = winding ? count + direction : count ^ 1;
      if (before == 0 && count != 0) {
        startX = x;
      } else if (before != 0 && count == 0) {
        // Both ends round up, so a span from 1.5 to 4.0 covers pixels 2 and 3. Shapes sharing a
        // side therefore do not both claim the pixels on it.
        LONG x0 = static_cast<LONG>(std::clamp(std::ceil(startX), 0.0, static_cast<double>(width)));
        LONG x1 = static_cast<LONG>(std::clamp(std::ceil(x), 0.0, static_cast<double>(width)));
        if (x0 < x1) {
          // Overlapping or touching spans are joined, so no pixel of a row is listed twice; a
          // second drawing would show with operations such as XOR.
          if (!spans.empty() && spans.back().second >= x0) {
            spans.back().second = std::max(spans.back().second, x1);
          } else {
            spans.emplace_back(x0, x1);
          }
        }
      }
    }
    rects.Row(y, spans);
  }
  return rects.Finish();
}

}  // namespace engine

BOOL engine::DrawRects(SURFOBJ* pso, const std::vector<RECTL>& rects, CLIPOBJ* pco, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, BYTE rop3) {
  ROP4 rop4 = MakeRop4(rop3, rop3);
  // On a surface the engine can draw on, clipping is left to engine::BitBlt, which receives the
  // clip object.
  if (engine::IsDrawable(pso)) {
    for (const RECTL& r : rects) {
      if (!engine::BitBlt(pso, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, pbo, pptlBrushOrg, rop4)) {
        return FALSE;
      }
    }
    return TRUE;
  }
  PFN_DrvBitBlt bitBlt = engine::DeviceBitBlt(pso);
  if (!bitBlt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const RECTL& r : rects) {
    // For a device the clipping is done here and the hook gets no clip object, just the visible
    // pieces. Each piece is a copy because the hook takes a pointer to a writable rectangle. A
    // failure stops the loop, leaving earlier pieces drawn.
    for (RECTL piece : engine::ClipRects(pco, r)) {
      if (!bitBlt(pso, nullptr, nullptr, nullptr, nullptr, &piece, nullptr, nullptr, pbo, pptlBrushOrg, rop4)) {
        return FALSE;
      }
    }
  }
  return TRUE;
}

PFN_DrvBitBlt engine::DeviceBitBlt(SURFOBJ* pso) {
  engine::Surface* surface = engine::FindSurface(pso);
  EngineDevice* device = surface ? EngineDevice::Find(surface->hdev) : nullptr;
  // A device function is returned only if the surface is known, its device is found and the
  // surface has this hook set; otherwise the result is null.
  PFN fn = device && (surface->hooks & HOOK_BITBLT) ? device->Function(INDEX_DrvBitBlt) : nullptr;
  return reinterpret_cast<PFN_DrvBitBlt>(fn);
}

PFN_DrvCopyBits engine::DeviceCopyBits(SURFOBJ* pso) {
  engine::Surface* surface = engine::FindSurface(pso);
  EngineDevice* device = surface ? EngineDevice::Find(surface->hdev) : nullptr;
  PFN fn = device && (surface->hooks & HOOK_COPYBITS) ? device->Function(INDEX_DrvCopyBits) : nullptr;
  return reinterpret_cast<PFN_DrvCopyBits>(fn);
}

// The ROP3 of a binary raster operation (R2_*, 1 to 16): its four result
// bits, numbered pattern * 2 + destination, whatever the source.
BYTE engine::Rop3FromR2(ULONG r2) {
  // An operation out of range falls back to plain copying of the brush.
  if (r2 < 1 || r2 > 16) r2 = R2_COPYPEN;
  ULONG table = r2 - 1;
  BYTE rop = 0;
  for (int p = 0; p < 2; ++p) {
    for (int s = 0; s < 2; ++s) {
      for (int d = 0; d < 2; ++d) {
        // The source bit is ignored, so each result bit is written twice. R2_COPYPEN is 13, its
        // table is binary 1100, and rop bits 4 to 7 are set: 0xF0.
        if ((table >> (p * 2 + d)) & 1) rop = static_cast<BYTE>(rop | (1u << (p * 4 + s * 2 + d)));
      }
    }
  }
  return rop;
}

PathObject::PathObject() : PATHOBJ{} { LivePaths().Add(this); }
PathObject::~PathObject() { LivePaths().Remove(this); }

void PathObject::EndFigure() {
  if (!records.empty()) records.back().flags |= PD_ENDSUBPATH;
}

void PathObject::MoveTo(POINTFIX p) {
  EndFigure();
  records.push_back(Record{PD_BEGINSUBPATH, {p}});
}

void PathObject::LineTo(POINTFIX p) {
  // A line after an ended subpath opens a new one at the last stored point. On an empty path it
  // starts at its own end point, which is then stored twice.
  if (records.empty() || (records.back().flags & PD_ENDSUBPATH)) {
    MoveTo(records.empty() ? p : records.back().points.back());
  }
  Record& last = records.back();
  // A record holds either lines or curves, so a line after curves goes into a new record without
  // the begin flag, which continues the same subpath.
  if (last.flags & PD_BEZIERS) {
    records.push_back(Record{0, {p}});
  } else {
    last.points.push_back(p);
  }
  ++cCurves;
}

void PathObject::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  if (records.empty() || (records.back().flags & PD_ENDSUBPATH)) {
    MoveTo(records.empty() ? c1 : records.back().points.back());
  }
  Record& last = records.back();
  // A record holding just its start point can still become a curve record. That gives it 1 + 3n
  // points, and a continuing one 3n, the two layouts Flatten relies on.
  if ((last.flags & PD_BEZIERS) || (last.flags & PD_BEGINSUBPATH && last.points.size() == 1)) {
    last.flags |= PD_BEZIERS;
    last.points.insert(last.points.end(), {c1, c2, end});
  } else {
    records.push_back(Record{PD_BEZIERS, {c1, c2, end}});
  }
  fl |= PO_BEZIERS;
  ++cCurves;
}

void PathObject::CloseFigure() {
  // Closing an empty path or a subpath already ended does nothing.
  if (!records.empty() && !(records.back().flags & PD_ENDSUBPATH)) {
    records.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
  }
}

}  // namespace plat

extern "C" PATHOBJ* EngCreatePath() {
  auto* path = new (std::nothrow) plat::PathObject();
  // Marks the path as one EngDeletePath may free; paths made elsewhere are left to their owners.
  if (path) path->ownedByEngine = true;
  return path;
}

extern "C" void EngDeletePath(PATHOBJ* ppo) {
  plat::PathObject* path = plat::engine::AsPath(ppo);
  if (path && path->ownedByEngine) delete path;
}

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (plat::PathObject* path = plat::engine::AsPath(ppo)) {
    // Ends the open subpath, so a line added after enumeration has begun starts a new record
    // instead of growing one already handed out.
    if (!path->records.empty()) path->records.back().flags |= PD_ENDSUBPATH;
    path->next = 0;
  }
}

extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  plat::PathObject* path = plat::engine::AsPath(ppo);
  if (!ppd) return FALSE;
  *ppd = PATHDATA{0, 0, nullptr};
  if (!path || path->next >= path->records.size()) return FALSE;
  auto& rec = path->records[path->next++];
  if (path->next == path->records.size()) rec.flags |= PD_ENDSUBPATH;
  ppd->flags = rec.flags;
  ppd->count = static_cast<ULONG>(rec.points.size());
  // The caller gets the path's own storage, not a copy; adding to the path or deleting it can
  // invalidate the pointer.
  ppd->pptfx = rec.points.data();
  // FALSE comes together with the last record, so the caller must use the data before testing the
  // result. An empty path also returns FALSE, with a count of 0.
  return path->next < path->records.size() ? TRUE : FALSE;
}

extern "C" void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  plat::PathObject* path = plat::engine::AsPath(ppo);
  bool first = true;
  for (const auto& rec : path ? path->records : std::vector<plat::PathObject::Record>{}) {
    for (const POINTFIX& p : rec.points) {
      // The first point seeds the box; starting from the zero rectangle would stretch it to the
      // origin. Curve control points count as well, so the box can be larger than the drawn curve.
      if (first) {
        *prectfx = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, p.x);
      prectfx->yTop = std::min(prectfx->yTop, p.y);
      prectfx->xRight = std::max(prectfx->xRight, p.x);
      prectfx->yBottom = std::max(prectfx->yBottom, p.y);
    }
  }
}

extern "C" PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco || plat::FaultHits(plat::FaultPoint::ClipGetPath)) return nullptr;
  // The limits are divided by 16 so that the multiplication to fixed point below stays within 32
  // bits.
  std::vector<RECTL> rects = plat::engine::ClipRects(pco, RECTL{INT32_MIN / 16, INT32_MIN / 16, INT32_MAX / 16, INT32_MAX / 16});
  PATHOBJ* ppo = EngCreatePath();
  auto* path = plat::engine::AsPath(ppo);
  if (!path) return nullptr;
  for (const RECTL& r : rects) {
    // Each clip rectangle becomes its own closed figure: a left edge of 3 is stored as 48. The
    // caller owns the finished path and frees it with EngDeletePath.
    path->MoveTo(POINTFIX{r.left * 16, r.top * 16});
    path->LineTo(POINTFIX{r.right * 16, r.top * 16});
    path->LineTo(POINTFIX{r.right * 16, r.bottom * 16});
    path->LineTo(POINTFIX{r.left * 16, r.bottom * 16});
    path->CloseFigure();
  }
  return ppo;
}

extern "C" BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  plat::PathObject* path = plat::engine::AsPath(ppo);
  if (!plat::engine::Usable(pso) || !path || !pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::Fill(pso, path, pco, pbo, pptlBrushOrg, mix, flOptions);
}

extern "C" BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  // The fill comes first so that the stroke lies on top of it, and a failed fill skips the stroke.
  // mixFill applies to the fill alone; the stroke uses R2_COPYPEN in both bytes of its mix.
  return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
         EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, R2_COPYPEN | (R2_COPYPEN << 8));
}
