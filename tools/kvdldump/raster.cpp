/*
 * Paints page records into a 0xRRGGBB picture for each page, shrunk by a whole factor to stay
 * within a pixel limit. StartPage picks the factor and resets canvas and state; OnPageRecord then
 * routes the records, some of which only change state (colours, ROP, brush, clip, font) that later
 * drawing records read. Rectangles, images and glyph bits end in Plot, while paths and outline
 * text become polygons that ScanPolygons turns into spans for FillSpan. The order of records
 * matters, since a ROP may combine with pixels already there. OnPageDone hands the picture over
 * and then drops it.
 */
#include "raster.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>

#include "byte_reader.h"
#include "glyph_unpack.h"

namespace kvdldump {
namespace {

// Rounds towards minus infinity for a positive b. FloorDiv(-1, 4) is -1, where plain division
// gives 0 and would put dots left of or above the page into the first pixel.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A ROP3 on 24-bit colours: bit (p << 2 | s << 1 | d) of the code gives the
// result bit for pattern p, source s and destination d.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  if (rop == 0xCC) return s;
  std::uint32_t out = 0;
  // Each set bit adds the places where p, s and d hold just that combination. 0x5A has bits 1, 3,
  // 4 and 6, which together give p XOR d whatever s is. The inversions also set the top byte,
  // hence the mask at the end.
  for (int i = 0; i < 8; ++i) {
    if (!(rop >> i & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFF;
}

// The ROP of fills and glyph bits: the printer takes 0x00 as white and
// 0xFF as black (the bytes of the white and black mixes); every other code
// reads as the ROP3 table says.
std::uint8_t FillRop(std::uint8_t rop) { return rop == 0x00 ? 0xFF : rop == 0xFF ? 0x00 : rop; }

std::uint32_t Bgr(const std::uint8_t* p) { return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]; }

using Polygon = std::vector<std::pair<double, double>>;

}  // namespace

namespace {

// The start is rounded up and the end down to 2 MiB, so the advice covers only whole huge pages
// inside the buffer and touches no neighbouring memory. A buffer that holds none is left alone.
// The result of madvise is ignored because the call is only a hint.
void AdviseHugePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void RasterSink::StartPage(const PageRecord& r) {
  std::uint64_t w = std::max<std::uint32_t>(U32(r.bytes + 4), 1);
  std::uint64_t h = std::max<std::uint32_t>(U32(r.bytes + 8), 1);
  const std::uint64_t limit = std::max<std::uint64_t>(options_.maxPixels, 1);
  // The square root gives a first guess that is not too large; the loop then raises it until the
  // rounded-up picture fits. For 5000 by 7000 dots and a limit of 10,000,000 the guess is 1, which
  // is too big at 35,000,000 pixels, and 2 gives 2500 by 3500, or 8,750,000.
  std::uint64_t s = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::sqrt(static_cast<double>(w) * static_cast<double>(h) / static_cast<double>(limit))));
  while (((w + s - 1) / s) * ((h + s - 1) / s) > limit) ++s;
  scale_ = static_cast<int>(s);
  canvas_.width = static_cast<int>((w + s - 1) / s);
  canvas_.height = static_cast<int>((h + s - 1) / s);
  const std::size_t pixels = static_cast<std::size_t>(canvas_.width) * static_cast<std::size_t>(canvas_.height);
  // A page picture is some 140 MB: the memory is asked for in huge pages
  // where the system grants them, so filling it takes a few hundred page
  // faults instead of some 35,000.
  canvas_.pixels.clear();
  // The order counts: reserve gets the memory, the advice is given while it is still unwritten,
  // and assign then touches it for the first time without allocating again.
  canvas_.pixels.reserve(pixels);
  AdviseHugePages(canvas_.pixels.data(), pixels * sizeof(std::uint32_t));
  canvas_.pixels.assign(pixels, 0xFFFFFF);
  open_ = true;
  // Every page starts from the same state, so nothing leaks from the page before: black first
  // colour, no second or third, plain copy ROP, solid brush, no clip and no known glyphs. The
  // white in colours_[1] is unused until hasColour_[1] is set.
  colours_[0] = 0, colours_[1] = 0xFFFFFF, colours_[2] = 0;
  hasColour_[0] = true, hasColour_[1] = false, hasColour_[2] = false;
  rop_ = 0xCC;
  mix_ = 2;
  lineWidth_ = 1;
  brushKind_ = 0;
  brushBits_.clear();
  clipOn_ = false;
  clip_.clear();
  font_ = 0;
  glyphs_.clear();
  deviceText_.StartPage();
}

// Gives the brush's colour at a page dot; *paint turns false where the pattern leaves the page as
// it is. The pattern is tiled from the page's origin, not the shape's, so neighbouring shapes
// continue it without a seam.
std::uint32_t RasterSink::PaintAt(std::int64_t x, std::int64_t y, bool* paint) const {
  *paint = true;
  if (brushKind_ == 0 || brushSize_ <= 0) return colours_[0];
  const std::int64_t n = brushSize_;
  // The second modulo brings negative dots into range: for n = 8, x = -3 gives -3, then 5.
  const std::int64_t ix = ((x % n) + n) % n, iy = ((y % n) + n) % n;
  if (brushKind_ == 24) return Bgr(&brushBits_[static_cast<std::size_t>((iy * n + ix) * 3)]);
  // One bit a dot, the leftmost in the high bit: with n = 8, row 2 and column 3 are byte 2, mask
  // 0x10.
  const bool set = brushBits_[static_cast<std::size_t>(iy * n / 8 + ix / 8)] & (0x80 >> (ix & 7));
  if (set) return colours_[0];
  // Unset bits stay transparent under mix 1, or when no second colour was sent.
  if (!hasColour_[1] || mix_ == 1) *paint = false;
  return colours_[1];
}

// Takes picture pixels, not page dots. Pixels outside the canvas or the clip are dropped here, so
// callers may pass any position; clip_ has one byte a pixel in the same layout as the canvas.
void RasterSink::Plot(std::int64_t cx, std::int64_t cy, std::uint32_t paint, std::uint32_t source, std::uint8_t rop) {
  if (cx < 0 || cy < 0 || cx >= canvas_.width || cy >= canvas_.height) return;
  const std::size_t i = static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas_.width) + static_cast<std::size_t>(cx);
  if (clipOn_ && !clip_[i]) return;
  canvas_.pixels[i] = Rop3(rop, paint, source, canvas_.pixels[i]);
}

void RasterSink::FillRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Right and bottom are exclusive, hence the minus one. A pixel is painted if the rectangle
  // touches any of its dots, so thin rules survive scaling: at scale 4, dots 3 to 4 (l = 3, r = 5)
  // paint pixels 0 and 1.
  const std::int64_t x0 = std::max<std::int64_t>(FloorDiv(l, scale_), 0), x1 = std::min<std::int64_t>(FloorDiv(r - 1, scale_), canvas_.width - 1);
  const std::int64_t y0 = std::max<std::int64_t>(FloorDiv(t, scale_), 0), y1 = std::min<std::int64_t>(FloorDiv(b - 1, scale_), canvas_.height - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      bool paint;
      const std::uint32_t c = PaintAt(x * scale_, y * scale_, &paint);
      if (paint) Plot(x, y, c, c, FillRop(rop_));
    }
  }
}

namespace {

// Calls span(cy, from, to) for the picture pixels [from, to) of row cy whose
// centres lie inside the polygons (page dots, floating point). Edges are
// sorted by their top; each row looks only at the edges it crosses, so the
// cost grows with the rows and the painted pixels, not with the pen.
template <typename Span>
void ScanPolygons(const std::vector<Polygon>& polys, bool winding, int width, int height, int scale, Span span) {
  struct Edge {
    double top, bottom, x0, y0, slope;
    int dir;
  };
  std::vector<Edge> edges;
  for (const Polygon& poly : polys) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto& a = poly[i];
      const auto& b = poly[(i + 1) % poly.size()];
      // A level edge crosses no row and would make the slope divide by zero.
      if (a.second == b.second) continue;
      edges.push_back({std::min(a.second, b.second), std::max(a.second, b.second), a.first, a.second,
                       (b.first - a.first) / (b.second - a.second), b.second > a.second ? 1 : -1});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.top < q.top; });
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> cross;
  std::vector<const Edge*> active;
  std::size_t next = 0;
  if (edges.empty()) return;
  // Only the rows the edges reach.
  double bottom = edges[0].bottom;
  for (const Edge& e : edges) bottom = std::max(bottom, e.bottom);
  const double rows = height;
  // Clamping happens in floating point, before the cast, so far-off coordinates cannot overflow an
  // int. At scale 4 a shape from 10 to 18 gives rows 2 to 4; row 4 has its centre at 18 and finds
  // its edges already ended.
  const int first = static_cast<int>(std::clamp(std::floor(edges[0].top / scale - 0.5), 0.0, rows));
  const int last = static_cast<int>(std::clamp(std::ceil(bottom / scale), 0.0, rows));
  for (int cy = first; cy < last; ++cy) {
    const double y = (cy + 0.5) * scale;
    while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
    cross.clear();
    for (std::size_t i = 0; i < active.size();) {
      const Edge& e = *active[i];
      // An edge counts from its top up to but not including its bottom, so a corner shared by two
      // edges down the page is crossed once. The last active edge takes the freed place, so i must
      // not advance; the crossings are sorted afterwards anyway.
      if (e.bottom <= y) {
        active[i] = active.back();
        active.pop_back();
        continue;
      }
      cross.push_back({e.x0 + (y - e.y0) * e.slope, e.dir});
      ++i;
    }
    std::sort(cross.begin(), cross.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    int count = 0;
    for (std::size_t i = 0; i + 1 < cross.size(); ++i) {
      // Winding adds the edge directions and is inside while the sum is not 0; alternate counts
      // crossings and is inside after an odd number.
      count += winding ? cross[i].dir : 1;
      const bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      // Pixel cx is inside when its centre, (cx + 0.5) * scale, lies from the left crossing up to
      // but not at the right one. At scale 2, crossings at 3 and 9 give pixels 1 to 3 with centres
      // 3, 5 and 7. Shapes that share an edge thus neither overlap nor leave a gap.
      const double from = std::max(0.0, std::ceil(cross[i].x / scale - 0.5));
      const double to = std::min(static_cast<double>(width), std::ceil(cross[i + 1].x / scale - 0.5));
      if (from < to) span(cy, static_cast<int>(from), static_cast<int>(to));
    }
  }
}

// The area a square pen of half side h sweeps along the segment a-b: the
// convex hull of the pen's corners at both ends, counter-clockwise.
Polygon PenSweep(double ax, double ay, double bx, double by, double h) {
  std::pair<double, double> pts[8] = {{ax - h, ay - h}, {ax + h, ay - h}, {ax + h, ay + h}, {ax - h, ay + h},
                                      {bx - h, by - h}, {bx + h, by - h}, {bx + h, by + h}, {bx - h, by + h}};
  // The chain needs the points ordered by x, then y. Equal points from a segment of no length make
  // a turn of 0 and are popped, which leaves the plain square of the pen.
  std::sort(std::begin(pts), std::end(pts));
  auto turn = [](const std::pair<double, double>& o, const std::pair<double, double>& p, const std::pair<double, double>& q) {
    return (p.first - o.first) * (q.second - o.second) - (p.second - o.second) * (q.first - o.first);
  };
  // Andrew's monotone chain: lower hull, then upper hull.
  Polygon hull;
  for (const auto& p : pts) {
    while (hull.size() >= 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
    hull.push_back(p);
  }
  // Keeps the upper pass from popping points of the finished lower hull. That pass starts at 6
  // because point 7 already ends the lower hull, and its last point repeats the first, so it is
  // removed.
  const std::size_t lower = hull.size() + 1;
  for (int i = 6; i >= 0; --i) {
    while (hull.size() >= lower && turn(hull[hull.size() - 2], hull.back(), pts[i]) <= 0) hull.pop_back();
    hull.push_back(pts[i]);
  }
  hull.pop_back();
  return hull;
}

}  // namespace

// Writes without a bounds test: row and span must lie in the canvas, as ScanPolygons ensures by
// clamping. A null pen means the brush; a given pen is one solid colour and has no holes.
void RasterSink::FillSpan(int cy, int from, int to, const std::uint32_t* pen) {
  std::uint32_t* row = canvas_.pixels.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas_.width);
  const std::uint8_t* clip = clipOn_ ? clip_.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas_.width) : nullptr;
  const bool solid = pen || brushKind_ == 0 || brushSize_ <= 0;
  if (solid && !clip && rop_ == 0xCC) {
    std::fill(row + from, row + to, pen ? *pen : colours_[0]);
    return;
  }
  for (int cx = from; cx < to; ++cx) {
    if (clip && !clip[cx]) continue;
    bool paint = true;
    const std::uint32_t c = pen ? *pen : PaintAt(std::int64_t{cx} * scale_, std::int64_t{cy} * scale_, &paint);
    if (paint) row[cx] = Rop3(FillRop(rop_), c, c, row[cx]);
  }
}

namespace {

// The subpaths as polygons in dots, moved by (dx, dy); curves in 16 steps.
std::vector<Polygon> Polygons(const PathView& path, double dx, double dy) {
  std::vector<Polygon> polys;
  for (const Subpath& sp : path.subpaths) {
    Polygon poly;
    double x = sp.startX / 16.0 + dx, y = sp.startY / 16.0 + dy;
    poly.emplace_back(x, y);
    for (const PathSegment& seg : sp.segments) {
      if (!seg.curve) {
        x = seg.pts[0] / 16.0 + dx, y = seg.pts[1] / 16.0 + dy;
        poly.emplace_back(x, y);
        continue;
      }
      const double x0 = x, y0 = y;
      const double x1 = seg.pts[0] / 16.0 + dx, y1 = seg.pts[1] / 16.0 + dy;
      const double x2 = seg.pts[2] / 16.0 + dx, y2 = seg.pts[3] / 16.0 + dy;
      x = seg.pts[4] / 16.0 + dx, y = seg.pts[5] / 16.0 + dy;
      // Samples the cubic Bezier curve from the last point reached. At k = 16, u is 0 and the
      // point is exactly the curve's end, so the next segment joins without a gap.
      for (int k = 1; k <= 16; ++k) {
        const double t = k / 16.0, u = 1 - t;
        poly.emplace_back(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x,
                          u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y);
      }
    }
    polys.push_back(std::move(poly));
  }
  return polys;
}

}  // namespace

void RasterSink::DrawOutlineText(const PageRecord& r) {
  if (r.length < 40 || r.bytes[2] != 1) return;
  // The outline data (weight, then subpaths) read as a path record's tail:
  // a path record holds its weight at 24 and its subpaths from 28.
  PageRecord data = r;
  // Moving the start by 12 puts the weight at 36 and the subpaths at 40 where ReadPath looks for
  // them (24 and 28); hence the least length of 40.
  data.bytes = r.bytes + 12;
  data.length = r.length - 12;
  PathView path;
  if (!ReadPath(data, &path)) return;
  // Points are 28.4 from the text's origin; glyphs fill alternate.
  const std::vector<Polygon> polys = Polygons(path, S32(r.bytes + 24), S32(r.bytes + 28));
  ScanPolygons(polys, false, canvas_.width, canvas_.height, scale_,
               [&](int cy, int from, int to) { FillSpan(cy, from, to, nullptr); });
}

void RasterSink::DrawPath(const PageRecord& r) {
  PathView path;
  if (!ReadPath(r, &path)) return;
  std::vector<Polygon> polys = Polygons(path, 0, 0);
  const int w = canvas_.width, h = canvas_.height;
  if (path.kind == 5) {
    // The mask starts all closed and the path opens the pixels inside it, so a new clip replaces
    // the old one and an empty path shuts out everything.
    clip_.assign(canvas_.pixels.size(), 0);
    ScanPolygons(polys, true, w, h, scale_, [&](int cy, int from, int to) {
      std::fill_n(clip_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(cy) * static_cast<std::size_t>(w) + from), to - from, 1);
    });
    clipOn_ = true;
    return;
  }
  if (path.kind >= 1 && path.kind <= 4)
    ScanPolygons(polys, path.kind == 2 || path.kind == 4, w, h, scale_, [&](int cy, int from, int to) { FillSpan(cy, from, to, nullptr); });
  if (path.kind == 1 || path.kind == 2) return;
  // Strokes: the area a square pen of the line width sweeps along each
  // segment, each segment first cut to the picture (widened by the pen). The
  // pen is at least a picture pixel wide, so thin lines show on scaled pages;
  // the pieces are painted as one area, each pixel once.
  const std::uint32_t pen = path.kind == 0 || !hasColour_[2] ? colours_[0] : colours_[2];
  const double half = std::max(lineWidth_, scale_) / 2.0;
  const double minX = -half, minY = -half;
  const double maxX = w * double(scale_) + half, maxY = h * double(scale_) + half;
  std::vector<Polygon> pieces;
  for (const Polygon& poly : polys) {
    // An open path leaves out the edge from the last point back to the first. A polygon holds at
    // least its start point, so the subtraction cannot go below 0.
    const std::size_t edges = path.closed ? poly.size() : poly.size() - 1;
    for (std::size_t i = 0; i < edges; ++i) {
      double ax = poly[i].first, ay = poly[i].second;
      const double dx = poly[(i + 1) % poly.size()].first - ax, dy = poly[(i + 1) % poly.size()].second - ay;
      double t0 = 0, t1 = 1;
      // Liang-Barsky clipping: each border gives a t where the line crosses it; a negative p
      // enters and raises t0, a positive one leaves and lowers t1. With borders at -0.5 and 100.5,
      // a line from x = -100 to 300 keeps t from 0.24875 to 0.50125. For p = 0 the line runs along
      // the border and only its side counts.
      const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - minX, maxX - ax, ay - minY, maxY - ay};
      bool visible = true;
      for (int k = 0; k < 4 && visible; ++k) {
        if (p[k] == 0) {
          visible = q[k] >= 0;
        } else {
          const double t = q[k] / p[k];
          if (p[k] < 0) t0 = std::max(t0, t);
          else t1 = std::min(t1, t);
          visible = t0 <= t1;
        }
      }
      if (visible) pieces.push_back(PenSweep(ax + dx * t0, ay + dy * t0, ax + dx * t1, ay + dy * t1, half));
    }
  }
  // The hulls all turn the same way, so under the winding rule overlapping pieces add up and never
  // cancel, and joints stay filled.
  ScanPolygons(pieces, true, w, h, scale_, [&](int cy, int from, int to) { FillSpan(cy, from, to, &pen); });
}

void RasterSink::DrawSpans(const PageRecord& r) {
  if (r.length < 24) return;
  const std::uint8_t* b = r.bytes;
  const std::int64_t l = S32(b + 8), t = S32(b + 12), rt = S32(b + 16), bt = S32(b + 20);
  const bool wide = (b[2] & 0x10) != 0;
  const std::uint32_t entry = wide ? 12 : 6;
  // An entry is a row and two x positions, of 32 bits each when wide and 16 otherwise. A remainder
  // too short for an entry is ignored.
  for (std::uint64_t pos = 24; pos + entry <= r.length; pos += entry) {
    const std::uint8_t* e = b + pos;
    const std::int64_t y = wide ? S32(e) : S16(e);
    const std::int64_t x1 = wide ? S32(e + 4) : S16(e + 2);
    const std::int64_t x2 = wide ? S32(e + 8) : S16(e + 4);
    if (y < t || y >= bt) continue;
    // The right end of a span is inclusive, the bounds' right edge is not: a span 10 to 12 with
    // bounds 11 to 20 fills 11 up to 13.
    const std::int64_t from = std::max(x1, l), to = std::min(x2 + 1, rt);
    if (from < to) FillRect(from, y, to, y + 1);
  }
}

void RasterSink::DrawImage(const PageRecord& r) {
  ImageView img;
  if (!ReadImage(r, &img) || !img.rowBytes || img.width == 0 || img.rows == 0) return;
  const std::int64_t w = img.box[2], h = img.box[3];
  if (w == 0 || h == 0) return;
  // A negative width or height mirrors the image; the box is turned to its top left corner here
  // and the source row or column is flipped below.
  const std::int64_t x0 = std::min<std::int64_t>(img.box[0], img.box[0] + w), y0 = std::min<std::int64_t>(img.box[1], img.box[1] + h);
  const std::int64_t aw = w < 0 ? -w : w, ah = h < 0 ? -h : h;
  const std::int64_t cx0 = std::max<std::int64_t>(FloorDiv(x0, scale_), 0), cx1 = std::min<std::int64_t>(FloorDiv(x0 + aw - 1, scale_), canvas_.width - 1);
  const std::int64_t cy0 = std::max<std::int64_t>(FloorDiv(y0, scale_), 0), cy1 = std::min<std::int64_t>(FloorDiv(y0 + ah - 1, scale_), canvas_.height - 1);
  for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
    // The first pixel may begin before the image: with y0 = 5 and scale 4 it starts at dot 4,
    // giving -1, which is clamped to row 0. The nearest source row is then taken without blending.
    const std::int64_t dy = std::clamp<std::int64_t>(cy * scale_ - y0, 0, ah - 1);
    std::int64_t sy = dy * img.rows / ah;
    if (h < 0) sy = img.rows - 1 - sy;
    const std::uint8_t* row = img.rowBytes + static_cast<std::uint64_t>(sy) * img.stride;
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
      const std::int64_t dx = std::clamp<std::int64_t>(cx * scale_ - x0, 0, aw - 1);
      std::int64_t sx = dx * img.width / aw;
      if (w < 0) sx = img.width - 1 - sx;
      std::uint32_t pixel;
      if (img.bits == 24) {
        pixel = Bgr(row + sx * 3);
      } else {
        unsigned index;
        // Packed indexes run from the high bits down: an even column is the upper half of its byte
        // in 4-bit rows.
        if (img.bits == 8) index = row[sx];
        else if (img.bits == 4) index = (row[sx / 2] >> ((sx & 1) ? 0 : 4)) & 0x0F;
        else index = (row[sx / 8] >> (7 - (sx & 7))) & 1;
        if (img.paletteBytes) {
          pixel = Bgr(img.paletteBytes + 3 * index);
        } else {
          // Without a palette the indexes are a grey ramp from black to white.
          const unsigned top = (1u << img.bits) - 1;
          const std::uint32_t l = index * 255 / top;
          pixel = l << 16 | l << 8 | l;
        }
      }
      // Images use the ROP code as sent, without FillRop's exchange of 0x00 and 0xFF, which holds
      // for fills and glyphs.
      Plot(cx, cy, colours_[0], pixel, rop_);
    }
  }
}

void RasterSink::DrawGlyphBits(std::int64_t left, std::int64_t top, std::uint32_t w, std::uint32_t h,
                               const std::vector<std::uint8_t>& bits) {
  const std::uint64_t rowBytes = (std::uint64_t{w} + 7) / 8;
  // Makes sure the rows are all there before they are indexed; dividing instead of multiplying
  // avoids an overflow. The maximum with 1 covers a width of 0.
  if (bits.size() / std::max<std::uint64_t>(rowBytes, 1) < h) return;
  const std::int64_t cw = canvas_.width * std::int64_t{scale_}, ch = canvas_.height * std::int64_t{scale_};
  for (std::uint32_t y = 0; y < h; ++y) {
    if (top + y < 0 || top + y >= ch) continue;
    for (std::uint32_t x = 0; x < w; ++x) {
      if (!(bits[y * rowBytes + x / 8] & (0x80 >> (x & 7)))) continue;
      if (left + x < 0 || left + x >= cw) continue;
      Plot(FloorDiv(left + x, scale_), FloorDiv(top + y, scale_), colours_[0], colours_[0], FillRop(rop_));
    }
  }
}

void RasterSink::DrawGlyphRecord(const PageRecord& r) {
  GlyphView g;
  if (!ReadGlyph(r, &g)) return;
  const std::uint64_t key = GlyphKey(font_, g.flags, g.code);
  const bool definition = r.op == static_cast<std::uint8_t>(Op::kGlyphDef);
  if (g.data) {
    Glyph glyph;
    // The limit below is 256 times the record's length plus 256: a record of 100 bytes may unpack
    // to at most 25,856.
    glyph.width = g.width, glyph.height = g.height;
    // A bitmap larger than its record could hold is not believed.
    if (g.RawSize() > std::uint64_t{r.length} * 256 + 256 || !GlyphBits(g.data, g.byteCount, g.compression, g.RawSize(), &glyph.bits)) return;
    // Drawing comes before storing because the move empties the bitmap. A definition is stored but
    // not drawn, a glyph image is drawn but not stored, and a cached glyph does both.
    if (!definition) DrawGlyphBits(g.box[0], g.box[1], g.width, g.height, glyph.bits);
    if (definition || r.op == static_cast<std::uint8_t>(Op::kCachedGlyph)) glyphs_[key] = std::move(glyph);
  } else if (!definition && (g.flags & 0x40)) {
    // Without a bitmap the record refers to a glyph stored earlier on this page under the same
    // font, flags and code; an unknown one draws nothing.
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) DrawGlyphBits(g.box[0], g.box[1], it->second.width, it->second.height, it->second.bits);
  }
}

void RasterSink::DrawGlyphRun(const PageRecord& r) {
  if (r.length < 36) return;
  const std::uint8_t* b = r.bytes;
  std::int64_t x = S32(b + 24), y = S32(b + 28);
  const std::uint64_t n = U32(b + 32);
  for (std::uint64_t i = 0; i < n && 36 + 6 * i + 6 <= r.length; ++i) {
    const std::uint8_t* e = b + 36 + 6 * i;
    // Offsets add up and apply before the glyph is drawn: from x = 100, steps of 10 and 12 draw at
    // 110 and 122. An unknown code still moves the position.
    x += S16(e), y += S16(e + 2);
    auto it = glyphs_.find(GlyphKey(font_, b[2], U16(e + 4)));
    if (it != glyphs_.end()) DrawGlyphBits(x, y, it->second.width, it->second.height, it->second.bits);
  }
}

void RasterSink::DrawDeviceGlyph(double x, double y, std::uint16_t code) {
  const plat::fonts::GlyphBits* g = deviceText_.Glyph(code);
  if (!g || g->width <= 0) return;
  // Glyphs sit on whole dots, as the printer places them.
  DrawGlyphBits(std::llround(x) + g->left, std::llround(y) + g->top, static_cast<std::uint32_t>(g->width),
                static_cast<std::uint32_t>(g->height), g->rows);
}

void RasterSink::DrawGlyphString(const PageRecord& r) {
  if (r.length < 36 || !deviceText_.Active()) return;
  const std::uint8_t* b = r.bytes;
  const bool perGlyph = b[2] & 0x80;
  const std::uint64_t n = U16(b + 32);
  const std::uint64_t advances = perGlyph ? n : 1;
  // The advances come before the codes. Three glyphs with an advance each have codes from 42 and
  // need 48 bytes; with one shared advance they start at 38 and need 44.
  if (36 + 2 * advances + 2 * n > r.length) return;
  // The origin is the top of the first glyph's cell: the baseline lies the
  // ascent below it, down the cell (the baseline turned a quarter); each
  // glyph steps along the baseline, or down the cell in vertical text.
  const double downX = -deviceText_.AlongY(), downY = deviceText_.AlongX();
  const double stepX = deviceText_.Vertical() ? downX : deviceText_.AlongX();
  const double stepY = deviceText_.Vertical() ? downY : deviceText_.AlongY();
  double x = S32(b + 24) + deviceText_.Ascent() * downX, y = S32(b + 28) + deviceText_.Ascent() * downY;
  for (std::uint64_t i = 0; i < n; ++i) {
    DrawDeviceGlyph(x, y, U16(b + 36 + 2 * advances + 2 * i));
    const int step = S16(b + 36 + 2 * (perGlyph ? i : 0));
    x += step * stepX;
    y += step * stepY;
  }
}

void RasterSink::DrawPositionedText(const PageRecord& r) {
  // Byte 2 tells the two text forms apart: 0 is drawn here and 1 by DrawOutlineText, so the caller
  // can run both and at most one paints.
  if (r.length < 36 || r.bytes[2] != 0 || !deviceText_.Active()) return;
  // One character whose cell's top lies at the origin.
  const double downX = -deviceText_.AlongY(), downY = deviceText_.AlongX();
  DrawDeviceGlyph(S32(r.bytes + 24) + deviceText_.Ascent() * downX, S32(r.bytes + 28) + deviceText_.Ascent() * downY,
                  U16(r.bytes + 32));
}

void RasterSink::OnPageRecord(const OuterRecord&, const PageRecord& r) {
  const Op op = static_cast<Op>(r.op);
  if (op == Op::kPageStart) return StartPage(r);
  // Records before a page start or after the page is done have no canvas to draw on.
  if (!open_) return;
  const std::uint8_t* b = r.bytes;
  switch (op) {
    case Op::kRect:
      if (r.length < 24) break;
      if (b[2] == 5 || b[2] == 6) {
        // A clip replaces the clip in force.
        const std::int64_t l = S32(b + 8), t = S32(b + 12), rt = S32(b + 16), bt = S32(b + 20);
        clip_.assign(canvas_.pixels.size(), 0);
        clipOn_ = true;
        const std::int64_t x0 = std::max<std::int64_t>(FloorDiv(std::min(l, rt), scale_), 0), x1 = std::min<std::int64_t>(FloorDiv(std::max(l, rt) - 1, scale_), canvas_.width - 1);
        const std::int64_t y0 = std::max<std::int64_t>(FloorDiv(std::min(t, bt), scale_), 0), y1 = std::min<std::int64_t>(FloorDiv(std::max(t, bt) - 1, scale_), canvas_.height - 1);
        for (std::int64_t y = y0; y <= y1; ++y)
          for (std::int64_t x = x0; x <= x1; ++x) clip_[static_cast<std::size_t>(y * canvas_.width + x)] = 1;
      } else {
        FillRect(S32(b + 8), S32(b + 12), S32(b + 16), S32(b + 20));
      }
      break;
    case Op::kCurvePath:
    case Op::kLinePath: DrawPath(r); break;
    case Op::kSpans: DrawSpans(r); break;
    case Op::kImage: DrawImage(r); break;
    case Op::kColour: {
      if (r.length < 8) break;
      const bool second = b[2] & 0x08, third = b[2] & 0x10;
      auto rgb = [&](std::uint32_t at) { return std::uint32_t{b[at]} << 16 | std::uint32_t{b[at + 1]} << 8 | b[at + 2]; };
      colours_[0] = rgb(4);
      hasColour_[1] = second && r.length >= 12;
      if (hasColour_[1]) colours_[1] = rgb(7);
      // The colours are packed without gaps, so the third moves up when there is no second: it
      // stands at 10 after a second one, otherwise at 7.
      const std::uint32_t at3 = second ? 10 : 7;
      hasColour_[2] = third && r.length >= at3 + 3;
      if (hasColour_[2]) colours_[2] = rgb(at3);
      break;
    }
    case Op::kRop: rop_ = b[1]; break;
    case Op::kMix: mix_ = b[1]; break;
    case Op::kLineWidth: lineWidth_ = std::max<int>(1, S16(b + 2)); break;
    case Op::kClipReset:
      clipOn_ = false;
      clip_.clear();
      break;
    case Op::kBrush: {
      const std::uint64_t n = U16(b + 4), size = b[2];
      // The brush falls back to solid first, so a pattern whose size does not fit its data leaves
      // a usable state. For size 8 the data must be 192 bytes in colour or 8 bytes at one bit a
      // dot.
      brushKind_ = 0;
      if (!(b[1] & 0x80) || size == 0 || 6 + n > r.length) break;
      if ((b[1] & 0x01) && n == size * size * 3) brushKind_ = 24;
      else if (!(b[1] & 0x01) && n == size * size / 8) brushKind_ = 1;
      else break;
      brushSize_ = static_cast<int>(size);
      brushBits_.assign(b + 6, b + 6 + n);
      break;
    }
    case Op::kFont:
    case Op::kDownloadFont:
      // The identity becomes part of each glyph key, so the same code finds a different bitmap
      // after a font change.
      font_ = FontIdentity(r);
      deviceText_.SetFont(r);
      break;
    case Op::kCachedGlyph:
    case Op::kGlyphImage:
    case Op::kGlyphDef: DrawGlyphRecord(r); break;
    case Op::kGlyphRun: DrawGlyphRun(r); break;
    case Op::kText:
      DrawOutlineText(r);
      DrawPositionedText(r);
      break;
    case Op::kGlyphString: DrawGlyphString(r); break;
    default: break;
  }
}

void RasterSink::OnPageDone(int, int page) {
  if (!open_) return;
  open_ = false;
  // The callback must run before the pixels are dropped below. Closing the page first makes a
  // second call for it do nothing.
  if (onPage_) onPage_(page, canvas_);
  canvas_.pixels.clear();
  canvas_.pixels.shrink_to_fit();
  clip_.clear();
  glyphs_.clear();
}

}  // namespace kvdldump
