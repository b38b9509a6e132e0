// Host reduction of large pictures: a page holding a 24-bit 4000 x 3000
// source drawn at 1000 x 750 through DrvStretchBlt, shrunk on the host,
// against the same page with the picture sent whole for the printer to
// scale, in the same run (the reduction must be at least twice as fast).
// Each page takes a job's whole road: the page buffer, the output library's
// write and WritePrinter into the job's spool file. Reports the bytes each
// page writes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_check.h"
#include "bench_job.h"
#include "code64/gr64/gr_image.h"
#include "page_records.h"

namespace {

using kvdlbench::Check;

constexpr LONG kSourceWidth = 4000, kSourceHeight = 3000;
constexpr LONG kDestWidth = 1000, kDestHeight = 750;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// An engine bitmap whose bytes are a function of their place.
struct Source {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  Source() {
    handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{kSourceWidth, kSourceHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    so = handle ? EngLockSurface(handle) : nullptr;
    if (!so) return;
    auto* bits = static_cast<std::uint8_t*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + i / 4001);
  }
  ~Source() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

// One page with the picture, reduced on the host or not: the bytes it added
// to the spool file, 0 on failure.
std::uint64_t PrintPage(kvdlbench::PrintedJob& job, SURFOBJ* source, bool reduce) {
  RECTL dest{100, 100, 100 + kDestWidth, 100 + kDestHeight};
  RECTL src{0, 0, kSourceWidth, kSourceHeight};
  const std::uint64_t before = job.SpoolBytes();
  bool ok = job.Page([&] {
    job.pdev->reduceImages = reduce ? 1 : 0;
    return DrvStretchBlt(&job.device, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                         COLORONCOLOR) != FALSE;
  });
  const std::uint64_t after = job.SpoolBytes();
  return ok && after > before ? after - before : 0;
}

// The job so far decodes strictly, with one image record a page: the
// reduced page's of the destination's size, the whole page's of the
// source's, both placed at the destination.
bool RecordsAsSent(const kvdlbench::PrintedJob& job) {
  kvdlbench::DecodedJob d = job.Decode();
  if (!d.issues.empty()) return false;
  std::vector<kvdldump::ImageView> images;
  for (const auto& r : d.records) {
    if (r[0] != static_cast<std::uint8_t>(kvdldump::Op::kImage)) continue;
    kvdldump::PageRecord record;
    record.op = r[0];
    record.bytes = r.data();
    record.length = static_cast<std::uint32_t>(r.size());
    kvdldump::ImageView v;
    if (!kvdldump::ReadImage(record, &v)) return false;
    images.push_back(v);
  }
  auto placed = [](const kvdldump::ImageView& v, std::uint32_t width, std::uint32_t rows) {
    return v.bits == 24 && v.width == width && v.rows == rows && v.box[2] == kDestWidth && v.box[3] == kDestHeight;
  };
  return images.size() == 2 && placed(images[0], kDestWidth, kDestHeight) &&
         placed(images[1], kSourceWidth, kSourceHeight);
}

void BM_PictureHostReduction(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  // A colour job on a colour machine: the 24-bit rows go as they are.
  job.pdev->colorMachine = 1;
  job.pdev->dmColor = 2;
  Source source;
  if (!Check(state, source.so != nullptr, "no source bitmap")) return;

  // The first two pages, one of each, show what every later page sends.
  bool ok = Check(state, PrintPage(job, source.so, true) > 0 && PrintPage(job, source.so, false) > 0,
                  "a page was not printed") &&
            Check(state, RecordsAsSent(job), "the pictures did not decode as sent");

  double reducedSeconds = 0, wholeSeconds = 0;
  std::uint64_t reducedBytes = 0, wholeBytes = 0;
  const std::uint64_t reducedRows = std::uint64_t{kDestHeight} * ((kDestWidth * 3 + 3) & ~3);
  const std::uint64_t wholeRows = std::uint64_t{kSourceHeight} * ((kSourceWidth * 3 + 3) & ~3);
  auto near = [](std::uint64_t bytes, std::uint64_t rows) { return bytes > rows && bytes < rows + rows / 100 + 4096; };
  for (auto _ : state) {
    if (!ok) break;
    auto start = std::chrono::steady_clock::now();
    reducedBytes = PrintPage(job, source.so, true);
    reducedSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    wholeBytes = PrintPage(job, source.so, false);
    wholeSeconds += Seconds(start);
    // The reduced page holds the destination's pixels, the whole one the source's.
    ok = Check(state, near(reducedBytes, reducedRows) && near(wholeBytes, wholeRows),
               "a picture was not sent at its size");
  }
  if (!ok || reducedSeconds <= 0) return;
  const double ratio = wholeSeconds / reducedSeconds;
  state.counters["reduced_bytes"] = static_cast<double>(reducedBytes);
  state.counters["whole_bytes"] = static_cast<double>(wholeBytes);
  state.counters["reduced_ms"] = 1e3 * reducedSeconds / static_cast<double>(state.iterations());
  state.counters["whole_ms"] = 1e3 * wholeSeconds / static_cast<double>(state.iterations());
  kvdlbench::AtLeast(state, "speedup", ratio, 2, "picture sent whole vs reduced on the host, time");
}
BENCHMARK(BM_PictureHostReduction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
