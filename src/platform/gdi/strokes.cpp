// Stroking paths: cosmetic lines one pixel wide and geometric wide lines
// with their end caps, joins and styles, each piece a polygon of one
// orientation so that the winding fill of all of them is the stroke.
#include <algorithm>
#include <cmath>

#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fonts.h"
#include "platform/lasterror.h"

namespace plat::engine {
namespace {

// The most dashes a stroke is cut into; a finer style draws solid.
constexpr double kMaxDashes = 100000;

struct Pen {
  bool geometric = false;
  double width = 1;  // device pixels
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miterLimit = 10;
  std::vector<double> style;  // dash and gap lengths, in the units lines are measured in
  bool startGap = false;
  double styleStart = 0;  // where in the style the first figure starts
};

// A line piece of the stroke: an open run of points (a dash, or a whole open
// figure) or a closed figure.
struct Run {
  std::vector<PointD> points;
  bool closed = false;
};

void AddPolygon(std::vector<Edge>& edges, std::vector<PointD> pts) {
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const PointD& a = pts[i];
    const PointD& b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(pts.begin(), pts.end());
  for (std::size_t i = 0; i < pts.size(); ++i) AddEdge(edges, pts[i], pts[(i + 1) % pts.size()]);
}

// A disk as a polygon whose edges are at most about a pixel long.
void AddDisk(std::vector<Edge>& edges, PointD c, double r) {
  int n = static_cast<int>(std::clamp(std::ceil(2 * M_PI * r), 8.0, 256.0));
  std::vector<PointD> pts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    pts[static_cast<std::size_t>(i)] = PointD{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  AddPolygon(edges, std::move(pts));
}

PointD Unit(PointD a, PointD b) {
  double l = std::hypot(b.x - a.x, b.y - a.y);
  return PointD{(b.x - a.x) / l, (b.y - a.y) / l};
}

// The join at p between a segment arriving in direction d1 and one leaving
// in direction d2 (unit vectors), on the outer side of the turn.
void AddJoin(std::vector<Edge>& edges, const Pen& pen, PointD p, PointD d1, PointD d2) {
  double h = pen.width / 2;
  double cross = d1.x * d2.y - d1.y * d2.x;
  double dot = d1.x * d2.x + d1.y * d2.y;
  if (std::fabs(cross) < 1e-9 && dot > 0) return;  // straight on
  if (pen.join == JOIN_ROUND) {
    AddDisk(edges, p, h);
    return;
  }
  // The outer side is left of the path for a right turn and right of it for a
  // left turn (y grows downwards).
  double side = cross > 0 ? -1 : 1;
  PointD o1{p.x + side * -d1.y * h, p.y + side * d1.x * h};
  PointD o2{p.x + side * -d2.y * h, p.y + side * d2.x * h};
  if (pen.join == JOIN_MITER) {
    // The miter's length over the line width is 1 / sin(half the angle
    // between the segments).
    double halfSin = std::sqrt(std::max(0.0, (1 + dot) / 2));
    if (halfSin > 0 && 1 / halfSin <= pen.miterLimit) {
      PointD bisector{o1.x + o2.x - 2 * p.x, o1.y + o2.y - 2 * p.y};
      double bl = std::hypot(bisector.x, bisector.y);
      if (bl > 0) {
        double reach = h / halfSin;
        PointD tip{p.x + bisector.x / bl * reach, p.y + bisector.y / bl * reach};
        AddPolygon(edges, {p, o1, tip, o2});
        return;
      }
    }
  }
  AddPolygon(edges, {p, o1, o2});
}

// The cap at an end p of a run whose last segment points along d (outwards).
void AddCap(std::vector<Edge>& edges, const Pen& pen, PointD p, PointD d) {
  double h = pen.width / 2;
  if (pen.cap == ENDCAP_ROUND) {
    AddDisk(edges, p, h);
  } else if (pen.cap == ENDCAP_SQUARE) {
    PointD n{-d.y * h, d.x * h};
    PointD f{p.x + d.x * h, p.y + d.y * h};
    AddPolygon(edges, {{p.x + n.x, p.y + n.y}, {f.x + n.x, f.y + n.y}, {f.x - n.x, f.y - n.y}, {p.x - n.x, p.y - n.y}});
  }
}

void AddRun(std::vector<Edge>& edges, const Pen& pen, Run run) {
  auto& pts = run.points;
  pts.erase(std::unique(pts.begin(), pts.end(), [](PointD a, PointD b) { return a.x == b.x && a.y == b.y; }),
            pts.end());
  if (run.closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  if (pts.size() < 2) {
    // A dot: only a round pen leaves a mark.
    if (pts.size() == 1 && pen.geometric && pen.cap == ENDCAP_ROUND) AddDisk(edges, pts[0], pen.width / 2);
    return;
  }
  const std::size_t segments = run.closed ? pts.size() : pts.size() - 1;
  double h = pen.width / 2;
  for (std::size_t i = 0; i < segments; ++i) {
    PointD a = pts[i], b = pts[(i + 1) % pts.size()];
    PointD d = Unit(a, b);
    PointD n{-d.y * h, d.x * h};
    AddPolygon(edges, {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
  }
  if (!pen.geometric) return;  // cosmetic lines: no joins or caps
  for (std::size_t i = run.closed ? 0 : 1; i < (run.closed ? pts.size() : pts.size() - 1); ++i) {
    PointD prev = pts[(i + pts.size() - 1) % pts.size()], p = pts[i], next = pts[(i + 1) % pts.size()];
    AddJoin(edges, pen, p, Unit(prev, p), Unit(p, next));
  }
  if (!run.closed) {
    AddCap(edges, pen, pts.front(), Unit(pts[1], pts[0]));
    AddCap(edges, pen, pts.back(), Unit(pts[pts.size() - 2], pts.back()));
  }
}

// Walks a style along the figures: which lengths are drawn, from where.
class Styler {
 public:
  explicit Styler(const Pen& pen) : style_(pen.style) {
    double period = 0;
    for (double e : style_) period += e;
    // Odd-length styles repeat with dashes and gaps swapped.
    period_ = style_.size() % 2 ? 2 * period : period;
    on_ = !pen.startGap;
    Advance(std::fmod(pen.styleStart, period_));
  }
  bool On() const { return on_; }
  double Left() const { return left_; }
  double Position() const { return position_; }
  // Moves d along the style (d at most Left()).
  void Advance(double d) {
    position_ = std::fmod(position_ + d, period_);
    left_ -= d;
    while (left_ <= 1e-9) {
      if (started_) {
        index_ = (index_ + 1) % style_.size();
        on_ = !on_;
      }
      started_ = true;
      left_ += style_[index_];
    }
  }

 private:
  const std::vector<double>& style_;
  double period_ = 0;
  std::size_t index_ = 0;
  double left_ = 0;
  double position_ = 0;
  bool on_ = true;
  bool started_ = false;
};

// The figures cut into runs by the pen's style; `measure` gives a segment's
// length in style units. Returns the style position after the last figure.
double CutRuns(const Figures& figures, const Pen& pen, double (*measure)(PointD, PointD), std::vector<Run>& runs) {
  Styler styler(pen);
  for (std::size_t f = 0; f < figures.points.size(); ++f) {
    const auto& poly = figures.points[f];
    std::size_t segments = figures.closed[f] ? poly.size() : poly.size() - 1;
    Run dash;
    bool inDash = false;
    for (std::size_t i = 0; i < segments && poly.size() > 1; ++i) {
      PointD a = poly[i], b = poly[(i + 1) % poly.size()];
      double length = measure(a, b);
      if (!(length > 0)) continue;
      double t = 0;
      while (t < length) {
        const bool last = styler.Left() >= length - t;
        double step = last ? length - t : styler.Left();
        double u0 = t / length, u1 = (t + step) / length;
        PointD p0{a.x + (b.x - a.x) * u0, a.y + (b.y - a.y) * u0};
        PointD p1{a.x + (b.x - a.x) * u1, a.y + (b.y - a.y) * u1};
        if (styler.On()) {
          if (!inDash) dash.points.push_back(p0);
          dash.points.push_back(p1);
          inDash = true;
        }
        t = last ? length : t + step;
        bool wasOn = styler.On();
        styler.Advance(step);
        if (wasOn && !styler.On()) {
          runs.push_back(std::move(dash));
          dash = Run{};
          inDash = false;
        }
      }
    }
    if (inDash) runs.push_back(std::move(dash));
  }
  return styler.Position();
}

double Euclidean(PointD a, PointD b) { return std::hypot(b.x - a.x, b.y - a.y); }
// A cosmetic line's style advances one unit per pixel along its major axis.
double PixelSteps(PointD a, PointD b) { return std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)); }

// World units to device pixels: the square root of the transform's area
// scale (1 without a transform).
double WorldScale(XFORMOBJ* pxo) {
  XFORML m;
  if (!pxo || XFORMOBJ_iGetXform(pxo, &m) == 0xFFFFFFFFu) return 1;
  double s = std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
  return std::isfinite(s) && s > 0 ? s : 1;
}

Pen MakePen(const LINEATTRS* la, XFORMOBJ* pxo) {
  Pen pen;
  if (!la) return pen;
  pen.geometric = (la->fl & LA_GEOMETRIC) != 0;
  const double scale = pen.geometric ? WorldScale(pxo) : 1;
  if (pen.geometric) {
    double w = la->elWidth.e * scale;
    pen.width = std::isfinite(w) ? std::clamp(w, 1.0, 1e6) : 1;
    pen.join = la->iJoin;
    pen.cap = la->iEndCap;
    pen.miterLimit = std::isfinite(la->eMiterLimit) ? std::max(1.0, static_cast<double>(la->eMiterLimit)) : 1;
  }
  // Styles: the style array (floats in world units for geometric lines,
  // integers in pixel steps for cosmetic ones), or every other pixel.
  if (!pen.geometric && (la->fl & LA_ALTERNATE)) {
    pen.style = {1, 1};
  } else if ((la->fl & (LA_STYLED | LA_GEOMETRIC)) && la->pstyle && la->cstyle) {
    for (ULONG i = 0; i < std::min<ULONG>(la->cstyle, 256); ++i) {
      double e = pen.geometric ? la->pstyle[i].e * scale : static_cast<double>(la->pstyle[i].l);
      // Elements too short to step along count as none.
      pen.style.push_back(std::isfinite(e) && e >= 1e-6 ? std::min(e, 1e9) : 0);
    }
    pen.startGap = (la->fl & LA_STARTGAP) != 0;
  }
  if (!pen.style.empty()) {
    if (pen.geometric) {
      double s = la->elStyleState.e * scale;
      pen.styleStart = std::isfinite(s) && s > 0 ? s : 0;
    } else {
      // The high word counts whole style units, the low word is the fraction
      // in pixel steps: one step per unit here.
      ULONG state = static_cast<ULONG>(la->elStyleState.l);
      pen.styleStart = (state >> 16) + (state & 0xFFFF);
    }
  }
  return pen;
}

}  // namespace

BOOL Stroke(SURFOBJ* pso, PathObject* path, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org,
            LINEATTRS* la, MIX mix) {
  Pen pen = MakePen(la, pxo);
  Figures figures = Flatten(*path);
  auto measure = pen.geometric ? &Euclidean : &PixelSteps;
  double period = 0, total = 0;
  for (double e : pen.style) period += e;
  for (std::size_t f = 0; f < figures.points.size(); ++f) {
    const auto& poly = figures.points[f];
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) total += measure(poly[i], poly[i + 1]);
    if (figures.closed[f] && poly.size() > 1) total += measure(poly.back(), poly.front());
  }
  // A style too fine to cut into at most kMaxDashes dashes draws solid.
  if (!(period > 0) || total / period * static_cast<double>(pen.style.size()) > kMaxDashes) pen.style.clear();

  std::vector<Run> runs;
  if (pen.style.empty()) {
    for (std::size_t f = 0; f < figures.points.size(); ++f) runs.push_back(Run{figures.points[f], figures.closed[f]});
  } else {
    double end = CutRuns(figures, pen, measure, runs);
    // A cosmetic line hands its style position on to the next line drawn.
    if (la && !pen.geometric) {
      la->elStyleState.l = static_cast<LONG>(static_cast<ULONG>(std::fmod(end, 65536.0)) << 16);
    }
  }
  std::vector<Edge> edges;
  for (Run& run : runs) AddRun(edges, pen, std::move(run));
  auto rects = FillRects(edges, true, pso->sizlBitmap.cx, pso->sizlBitmap.cy);
  return DrawRects(pso, rects, pco, pbo, org, Rop3FromR2(mix & 0xFF));
}

}  // namespace plat::engine

extern "C" BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                              POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  plat::PathObject* path = plat::engine::AsPath(ppo);
  if (!plat::engine::Usable(pso) || !path || !pbo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::engine::Stroke(pso, path, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}
