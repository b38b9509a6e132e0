// Filled paths as records: a page holding one filled path of 5000 line
// segments (a star of 2500 points round the page's middle) sent through
// DrvFillPath as a path record, against the same number of bytes copied and
// written straight through the output library's write in 4096-byte pieces,
// in the same run: the page keeps at least 0.2 of the straight writes' byte
// rate (thread CPU time, the median of the iterations' ratios). The record
// converts each of the 5000 points as well as writing them. The page takes a job's whole road: the page buffer, the output
// library's write and WritePrinter into the job's spool file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>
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

void BM_FilledPathAgainstStraightWrites(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  plat::PathObject path;
  Star(path);
  plat::BrushObject black(0x000000);
  // The path is within the printer's limit of curves, so it goes as a record.
  bool ok = Check(state, path.cCurves == kSegments && path.cCurves <= kGrMaxPathCurves, "the star is not 5000 segments");
  auto sendPage = [&] {
    return job.Page([&] {
      return DrvFillPath(&job.device, &path, nullptr, &black, nullptr, kCopy, FP_ALTERNATEMODE) == TRUE;
    });
  };
  ok = ok && Check(state, sendPage() && RecordAsSent(job), "the path did not decode as sent");
  // The first page carried the job's header too: a second one, untimed,
  // gives the bytes of a page alone.
  const std::uint64_t first = job.SpoolBytes();
  ok = ok && Check(state, sendPage(), "a second page was not sent");
  // The straight writes carry as many bytes as a page of the path.
  std::vector<std::uint8_t> source(ok ? job.SpoolBytes() - first : 0), copy;
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 13);
  double recordSeconds = 0;
  std::vector<double> ratios;  // each iteration's, both sides timed side by side
  std::uint64_t pageBytes = 0;
  for (auto _ : state) {
    if (!ok) break;
    const std::uint64_t before = job.SpoolBytes();
    double start = kvdlbench::ThreadCpuSeconds();
    const bool sent = sendPage();
    const double record = kvdlbench::ThreadCpuSeconds() - start;
    recordSeconds += record;
    pageBytes = job.SpoolBytes() - before;
    start = kvdlbench::ThreadCpuSeconds();
    const bool written = job.WriteStraight(source, copy);
    if (record > 0) ratios.push_back((kvdlbench::ThreadCpuSeconds() - start) / record);
    ok = Check(state, sent && written && pageBytes == source.size(), "the page or the straight bytes were not written");
  }
  if (!ok || recordSeconds <= 0) return;
  state.counters["record_pages_per_second"] = static_cast<double>(state.iterations()) / recordSeconds;
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  kvdlbench::AtLeast(state, "ratio_to_writes", kvdlbench::Median(ratios), 0.2,
                     "filled path page vs the same bytes written straight, byte rate");
}
BENCHMARK(BM_FilledPathAgainstStraightWrites)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
