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
  std::uint32_t linePoints = 0, curves = 0, extraSubpaths = 0;
  bool closed = false;

  bool Room(std::size_t n) const { return static_cast<std::size_t>(limit - at) >= n; }
};

// The whole path behind the header. False when a Bezier run is not in
// threes, a subpath has no start point, or the data do not fit the room.
bool WalkPath(PATHOBJ* path, PathWalk& w) {
  PATHOBJ_vEnumStart(path);
  std::uint8_t* countAt = nullptr;  // the count of the subpath being written
  std::uint32_t count = 0;
  BOOL more;
  do {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    const POINTFIX* pts = data.pptfx;
    ULONG n = pts ? data.count : 0;
    // A subpath starts at its first point; data without a start before
    // them start one too.
    if ((data.flags & PD_BEGINSUBPATH) || (!countAt && n > 0)) {
      if (countAt) {
        Put32(countAt, count);
        ++w.extraSubpaths;
      }
      if (n == 0 || !w.Room(kSubpathStartBytes)) return false;
      countAt = w.at;
      Put32(w.at + 4, static_cast<std::uint32_t>(pts[0].x));
      Put32(w.at + 8, static_cast<std::uint32_t>(pts[0].y));
      w.at += kSubpathStartBytes;
      count = 0;
      ++pts;
      --n;
    }
    if (data.flags & PD_BEZIERS) {
      if (n % 3 != 0) return false;
      for (; n > 0; n -= 3, pts += 3) {
        if (!w.Room(kCurveBytes)) return false;
        w.at = CmdAddCurvePoints(w.at, pts);
        ++count;
        ++w.curves;
      }
    } else {
      for (; n > 0; --n, ++pts) {
        if (!w.Room(kLineBytes)) return false;
        w.at = CmdAddLinePoints(w.at, *pts);
        ++count;
        ++w.linePoints;
      }
    }
    if (data.flags & PD_CLOSEFIGURE) w.closed = true;
    // A subpath that ends with more data behind it is one more subpath.
    if ((data.flags & PD_ENDSUBPATH) && countAt) {
      Put32(countAt, count);
      countAt = nullptr;
      if (more) ++w.extraSubpaths;
    }
  } while (more);
  if (countAt) Put32(countAt, count);
  return true;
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
  bool walked = WalkPath(path, w);
  bool many = w.extraSubpaths > 0;
  // A stroke of several subpaths with a closed figure goes one record per
  // subpath, which the stroke hooks bring; no record is made for it here.
  if (!walked || (kind == kGrPathStroke && many && w.closed)) {
    CmdRollback(s, mark);
    return nullptr;
  }
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  std::uint8_t flags = static_cast<std::uint8_t>(kind | (many ? kGrPathManySubpaths : 0) | (w.closed ? kGrPathClosed : 0));
  PutHead(p, w.curves ? GrOp::CurvePath : GrOp::LinePath, 0, flags, 0);
  Put32(p + 4, static_cast<std::uint32_t>(w.at - p));
  // Whole pixels of the 28.4 bounds.
  Put32(p + 8, static_cast<std::uint32_t>(bounds.xLeft >> 4));
  Put32(p + 12, static_cast<std::uint32_t>(bounds.yTop >> 4));
  Put32(p + 16, static_cast<std::uint32_t>(bounds.xRight >> 4));
  Put32(p + 20, static_cast<std::uint32_t>(bounds.yBottom >> 4));
  std::uint32_t weight = 3 * w.linePoints + 7 * w.curves + 3 * w.extraSubpaths + 3 + (many ? 1 : 0);
  Put32(p + 24, weight);
  CmdTrimRecord(s, w.at);
  return p;
}
