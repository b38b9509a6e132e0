// Filled paths as records: a page holding one filled path of 5000 line
// segments (a star of 2500 points round the page's middle) sent through
// DrvFillPath as a path record, against the engine filling the same path
// into an A4 600 dpi 1-bit bitmap with EngFillPath, in the same run (the
// record must be 5 times faster). The page takes a job's whole road: the
// page buffer, the output library's write and WritePrinter into the job's
// spool file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "bench_check.h"
#include "bench_job.h"
#include "code64/gr64/gr_draw.h"
#include "page_records.h"

namespace {

using kvdlbench::Check;

constexpr LONG kA4Width = 4961, kA4Height = 7016;
constexpr int kSegments = 5000;
constexpr MIX kCopy = R2_COPYPEN << 8 | R2_COPYPEN;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The star: points at radii of 2200 and 1600 dots in turn, in 28.4 fixed
// point, the last segment back to the first point.
void Star(plat::PathObject& path) {
  auto point = [](int i) {
    const double angle = 2 * std::numbers::pi * i / kSegments;
    const double radius = i % 2 ? 1600 : 2200;
    return POINTFIX{static_cast<FIX>(std::lround((kA4Width / 2 + radius * std::cos(angle)) * 16)),
                    static_cast<FIX>(std::lround((kA4Height / 2 + radius * std::sin(angle)) * 16))};
  };
  path.MoveTo(point(0));
  for (int i = 1; i <= kSegments; ++i) path.LineTo(point(i % kSegments));
  path.CloseFigure();
}

// The job decodes strictly, with one line-path record filled alternate of
// all the star's segments.
bool RecordAsSent(const kvdlbench::PrintedJob& job) {
  kvdlbench::DecodedJob d = job.Decode();
  if (!d.issues.empty()) return false;
  int paths = 0;
  for (const auto& r : d.records) {
    if (r[0] != static_cast<std::uint8_t>(kvdldump::Op::kLinePath) &&
        r[0] != static_cast<std::uint8_t>(kvdldump::Op::kCurvePath))
      continue;
    kvdldump::PageRecord record;
    record.op = r[0];
    record.bytes = r.data();
    record.length = static_cast<std::uint32_t>(r.size());
    kvdldump::PathView v;
    if (!kvdldump::ReadPath(record, &v) || r[0] != static_cast<std::uint8_t>(kvdldump::Op::kLinePath) || v.kind != 1 ||
        v.subpaths.size() != 1 || v.subpaths[0].segments.size() != kSegments)
      return false;
    ++paths;
  }
  return paths == 1;
}

// A dot of the bitmap: 0 is black.
int Dot(const SURFOBJ* so, LONG x, LONG y) {
  const auto* row = static_cast<const std::uint8_t*>(so->pvScan0) + std::int64_t{y} * so->lDelta;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

void BM_FilledPathAgainstEngine(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  plat::PathObject path;
  Star(path);
  plat::BrushObject black(0x000000);
  HSURF handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kA4Width, kA4Height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* bitmap = handle ? EngLockSurface(handle) : nullptr;
  // The path is within the printer's limit of curves, so it goes as a record.
  bool ok = Check(state, bitmap != nullptr, "no bitmap") &&
            Check(state, path.cCurves == kSegments && path.cCurves <= kGrMaxPathCurves, "the star is not 5000 segments");
  auto sendPage = [&] {
    return job.Page([&] {
      return DrvFillPath(&job.device, &path, nullptr, &black, nullptr, kCopy, FP_ALTERNATEMODE) == TRUE;
    });
  };
  ok = ok && Check(state, sendPage() && RecordAsSent(job), "the path did not decode as sent");

  RECTL whole{0, 0, kA4Width, kA4Height};
  double recordSeconds = 0, engineSeconds = 0;
  for (auto _ : state) {
    if (!ok) break;
    auto start = std::chrono::steady_clock::now();
    bool sent = sendPage();
    recordSeconds += Seconds(start);
    ok = Check(state, EngEraseSurface(bitmap, &whole, 1), "bitmap not erased");
    start = std::chrono::steady_clock::now();
    bool drawn = ok && EngFillPath(bitmap, &path, nullptr, &black, nullptr, kCopy, FP_ALTERNATEMODE);
    engineSeconds += Seconds(start);
    // The star's middle is inked, its corner of the page not.
    ok = Check(state, sent && drawn && Dot(bitmap, kA4Width / 2, kA4Height / 2) == 0 && Dot(bitmap, 10, 10) == 1,
               "path not sent or filled");
  }
  if (bitmap) EngUnlockSurface(bitmap);
  if (handle) EngDeleteSurface(handle);
  if (!ok || recordSeconds <= 0) return;
  const double ratio = engineSeconds / recordSeconds;
  state.counters["record_pages_per_second"] = state.iterations() / recordSeconds;
  state.counters["engine_fills_per_second"] = state.iterations() / engineSeconds;
  state.counters["ratio_to_engine"] = ratio;
  if (ratio < 5) state.SkipWithError("filled path record not 5 times faster than the engine's fill");
}
BENCHMARK(BM_FilledPathAgainstEngine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
