// Path records: GDI's path walked into the subpath data of a record (count,
// start point, line and Bezier segments), each write checked against the
// room the record has, and the clip path record built from it.
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/record_writer.h"

using namespace grrec;

namespace {

constexpr std::size_t kPathHeaderBytes = 28;
constexpr std::size_t kSubpathStartBytes = 12;  // count, start x, start y
constexpr std::size_t kLineBytes = 12;
constexpr std::size_t kCurveBytes = 28;

struct PathWalk {
  std::uint8_t* at;     // next byte to write
  std::uint8_t* limit;  // one past the room
  std::int32_t dx = 0, dy = 0;  // added to every point
  std::uint32_t linePoints = 0, curves = 0, extraSubpaths = 0;
  bool closed = false;
  bool more = true;  // the path has data not walked yet
  bool pointsRequired = false;  // data without points fail the walk

  bool Room(std::size_t n) const { return static_cast<std::size_t>(limit - at) >= n; }
};

// Path data behind the header, from where the enumeration stands: the whole
// rest of the path, or with oneSubpath up to the end of the next subpath.
// False when a Bezier run is not in threes, a subpath has no start point,
// or the data do not fit the room.
bool WalkPath(PATHOBJ* path, PathWalk& w, bool oneSubpath = false) {
  std::uint8_t* countAt = nullptr;  // the count of the subpath being written
  std::uint32_t count = 0;
  POINTFIX moved[3];
  auto offset = [&](const POINTFIX* pts, ULONG k) {
    for (ULONG i = 0; i < k; ++i) moved[i] = POINTFIX{pts[i].x + w.dx, pts[i].y + w.dy};
    return moved;
  };
  while (w.more) {
    PATHDATA data{};
    w.more = PATHOBJ_bEnum(path, &data);
    const POINTFIX* pts = data.pptfx;
    ULONG n = pts ? data.count : 0;
    if (w.pointsRequired && n == 0) return false;
    // A subpath starts at its first point; data without a start before
    // them start one too.
    if ((data.flags & PD_BEGINSUBPATH) || (!countAt && n > 0)) {
      if (countAt) {
        Put32(countAt, count);
        ++w.extraSubpaths;
      }
      if (n == 0 || !w.Room(kSubpathStartBytes)) return false;
      countAt = w.at;
      const POINTFIX* start = offset(pts, 1);
      Put32(w.at + 4, static_cast<std::uint32_t>(start->x));
      Put32(w.at + 8, static_cast<std::uint32_t>(start->y));
      w.at += kSubpathStartBytes;
      count = 0;
      ++pts;
      --n;
    }
    if (data.flags & PD_BEZIERS) {
      if (n % 3 != 0) return false;
      for (; n > 0; n -= 3, pts += 3) {
        if (!w.Room(kCurveBytes)) return false;
        w.at = CmdAddCurvePoints(w.at, offset(pts, 3));
        ++count;
        ++w.curves;
      }
    } else {
      for (; n > 0; --n, ++pts) {
        if (!w.Room(kLineBytes)) return false;
        w.at = CmdAddLinePoints(w.at, *offset(pts, 1));
        ++count;
        ++w.linePoints;
      }
    }
    if (data.flags & PD_CLOSEFIGURE) w.closed = true;
    // A subpath that ends with more data behind it is one more subpath.
    if ((data.flags & PD_ENDSUBPATH) && countAt) {
      Put32(countAt, count);
      countAt = nullptr;
      if (oneSubpath) return true;
      if (w.more) ++w.extraSubpaths;
    }
  }
  if (countAt) Put32(countAt, count);
  return true;
}

// Header of a path record: opcode, kind byte, length, whole-pixel bounds of
// the 28.4 path bounds, weight.
void PutPathHeader(std::uint8_t* p, PATHOBJ* path, bool curves, std::uint8_t flags, std::uint8_t* end,
                   std::uint32_t weight) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  PutHead(p, curves ? GrOp::CurvePath : GrOp::LinePath, 0, flags, 0);
  Put32(p + 4, static_cast<std::uint32_t>(end - p));
  Put32(p + 8, static_cast<std::uint32_t>(bounds.xLeft >> 4));
  Put32(p + 12, static_cast<std::uint32_t>(bounds.yTop >> 4));
  Put32(p + 16, static_cast<std::uint32_t>(bounds.xRight >> 4));
  Put32(p + 20, static_cast<std::uint32_t>(bounds.yBottom >> 4));
  Put32(p + 24, weight);
}

std::uint32_t WholeWeight(const PathWalk& w) {
  return 3 * w.linePoints + 7 * w.curves + 3 * w.extraSubpaths + 3 + (w.extraSubpaths > 0 ? 1 : 0);
}

}  // namespace

void GrMendMark(const GrOutputStream* stream, CmdMarkPoint* mark) {
  if (mark->flushCount == stream->flushCount) return;
  auto* s = const_cast<GrOutputStream*>(stream);
  *mark = CmdMarkPoint{&s->firstBlock.block, s->firstBlock.data, 0, 0, s->flushCount};
}

std::uint8_t* CmdAddClipPath(GrPdev* pdev, PATHOBJ* path, std::uint8_t kind) {
  if (!path) return nullptr;
  GrOutputStream* s = &pdev->stream;
  CmdMarkPoint mark = CmdMark(s);
  std::uint8_t* p = CmdReservePath(s, path->cCurves);
  if (!p) return nullptr;
  GrMendMark(s, &mark);
  // The room CmdReservePath took: 40 bytes a curve and 40.
  PathWalk w{p + kPathHeaderBytes, p + std::uint64_t{path->cCurves} * 40 + 40};
  PATHOBJ_vEnumStart(path);
  bool walked = WalkPath(path, w);
  bool many = w.extraSubpaths > 0;
  if (!walked) {
    CmdRollback(s, mark);
    return nullptr;
  }
  // A stroke of several subpaths with a closed figure goes one record per
  // subpath, so that each figure closes on its own start.
  if (kind == kGrPathStroke && many && w.closed) {
    CmdRollback(s, mark);
    return CmdAddPath(pdev, path, kGrPathStroke);
  }
  std::uint8_t flags = static_cast<std::uint8_t>(kind | (many ? kGrPathManySubpaths : 0) | (w.closed ? kGrPathClosed : 0));
  PutPathHeader(p, path, w.curves > 0, flags, w.at, WholeWeight(w));
  CmdTrimRecord(s, w.at);
  return p;
}

std::uint8_t* CmdAddPath(GrPdev* pdev, PATHOBJ* path, std::uint8_t kind) {
  if (!path) return nullptr;
  GrOutputStream* s = &pdev->stream;
  // One mark before the first record: a subpath that fails takes the
  // records of the earlier ones back too, since the engine draws the whole
  // path again.
  CmdMarkPoint mark = CmdMark(s);
  bool first = true;
  bool curves = false;
  std::uint8_t* last = nullptr;
  PATHOBJ_vEnumStart(path);
  PathWalk rest{nullptr, nullptr};
  while (rest.more) {
    CmdMarkPoint here = CmdMark(s);
    std::uint8_t* p = CmdReservePath(s, path->cCurves);
    if (!p) {
      if (!first) CmdRollback(s, mark);
      return nullptr;
    }
    if (first) GrMendMark(s, &mark);
    GrMendMark(s, &here);
    first = false;
    PathWalk w{p + kPathHeaderBytes, p + std::uint64_t{path->cCurves} * 40 + 40};
    bool walked = WalkPath(path, w, true);
    rest.more = w.more;
    if (!walked) {
      CmdRollback(s, mark);
      return nullptr;
    }
    // Data that end without a subpath leave nothing to record.
    if (w.at == p + kPathHeaderBytes) {
      CmdRollback(s, here);
      continue;
    }
    curves = curves || w.curves > 0;
    std::uint8_t flags = static_cast<std::uint8_t>(kind | (w.closed ? kGrPathClosed : 0));
    PutPathHeader(p, path, curves, flags, w.at, 3 * w.linePoints + 7 * w.curves + 3);
    CmdTrimRecord(s, w.at);
    last = p;
  }
  if (!last) CmdRollback(s, mark);
  return last;
}

std::uint32_t GrWriteGlyphOutline(GrPdev*, PATHOBJ* path, int* closed, std::uint8_t* buffer, std::size_t size,
                                  std::int32_t dx, std::int32_t dy) {
  constexpr std::size_t kWeightBytes = 4;
  if (!path || !buffer || size < kWeightBytes) return 0;
  PathWalk w{buffer + kWeightBytes, buffer + size, dx, dy};
  w.pointsRequired = true;
  PATHOBJ_vEnumStart(path);
  if (!WalkPath(path, w)) return 0;
  Put32(buffer, WholeWeight(w));
  if (closed) *closed = w.closed ? 1 : 0;
  // Every piece is a multiple of 4 bytes long already.
  return static_cast<std::uint32_t>(w.at - buffer);
}
