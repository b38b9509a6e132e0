// Raster pages: DrvNextBand over blank A4 600 dpi one-bit bands (4961 dots
// wide, 512 lines, 319488 bytes), each sent as an image record through the
// page buffer and the output library's write to the job's spool file,
// against copying and clearing one band's bytes and writing them through
// the same write in 4096-byte pieces, in the same run. The target: bands
// per second at least 0.3 of the copies'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "bench_job.h"
#include "page_records.h"

namespace {

using kvdlbench::Check;

constexpr LONG kA4Width = 4961, kA4Height = 7016;
constexpr std::size_t kBandsPerPage = 14;  // 512-line bands, the last from 6656
constexpr std::size_t kWritePiece = 4096;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The band surface of a one-bit raster record on the A4 page.
SURFOBJ* MakeBand(GrPdev* pdev) {
  pdev->rasterMode = 1;
  pdev->colorMode = 1;
  pdev->dmColor = 1;
  pdev->surfaceWidth = kA4Width;
  pdev->surfaceHeight = kA4Height;
  HSURF surface = DrvEnableSurface(pdev);
  return surface ? EngLockSurface(surface) : nullptr;
}

// One page of bands; the time inside DrvNextBand is added to seconds. True
// when every band went at its origin and the page ended after the last.
bool BandedPage(SURFOBJ* band, double& seconds) {
  POINTL origin{};
  if (!DrvStartPage(band) || !DrvStartBanding(band, &origin)) return false;
  for (std::size_t i = 0; i < kBandsPerPage; ++i) {
    if (origin.x != 0 || origin.y != static_cast<LONG>(512 * i)) return false;
    auto start = std::chrono::steady_clock::now();
    BOOL sent = DrvNextBand(band, &origin);
    seconds += Seconds(start);
    if (!sent) return false;
  }
  return origin.x == -1 && origin.y == -1;
}

// The first page decodes strictly with one one-bit image record a band.
bool PageAsSent(const kvdlbench::PrintedJob& job) {
  kvdlbench::DecodedJob d = job.Decode();
  if (!d.issues.empty()) return false;
  std::size_t images = 0;
  for (const auto& r : d.records) {
    if (r[0] != static_cast<std::uint8_t>(kvdldump::Op::kImage)) continue;
    kvdldump::PageRecord record;
    record.op = r[0];
    record.bytes = r.data();
    record.length = static_cast<std::uint32_t>(r.size());
    kvdldump::ImageView v;
    if (!kvdldump::ReadImage(record, &v) || v.bits != 1 || v.width != kA4Width || v.rows != 512 ||
        v.box[1] != static_cast<std::int32_t>(512 * images))
      return false;
    ++images;
  }
  return images == kBandsPerPage;
}

void BM_BlankBandsAgainstCopies(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  SURFOBJ* band = MakeBand(job.pdev);
  GrOutputStream& out = job.pdev->stream;
  double bandSeconds = 0, copySeconds = 0, bands = 0, copies = 0;
  bool ok = Check(state, band != nullptr, "no band surface") &&
            Check(state, band->cjBits == 624u * 512, "the band is not 512 lines of 624 bytes") &&
            Check(state, out.libraryWrite != nullptr, "the output library's write is not bound") &&
            Check(state, BandedPage(band, bandSeconds) && PageAsSent(job), "the bands did not decode as sent");
  bandSeconds = 0;
  std::vector<std::uint8_t> copy(ok ? band->cjBits : 0);
  HANDLE output = reinterpret_cast<HANDLE>(out.outputHandle);

  for (auto _ : state) {
    if (!ok) break;
    // A page of bands: the spool file grows by at least their bytes.
    const std::uint64_t before = job.SpoolBytes();
    ok = Check(state, BandedPage(band, bandSeconds), "a band was not sent") &&
         Check(state, job.SpoolBytes() >= before + kBandsPerPage * band->cjBits, "the bands' bytes are missing");
    bands += kBandsPerPage;
    // The same number of bands copied, cleared and written.
    const std::uint64_t base = job.SpoolBytes();
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kBandsPerPage && ok; ++i) {
      std::memcpy(copy.data(), band->pvBits, band->cjBits);
      std::memset(band->pvBits, 0xFF, band->cjBits);
      for (std::size_t at = 0; at < copy.size() && ok; at += kWritePiece) {
        DWORD piece = static_cast<DWORD>(std::min(kWritePiece, copy.size() - at)), done = 0;
        ok = out.libraryWrite(output, copy.data() + at, piece, &done) && done == piece;
      }
    }
    benchmark::ClobberMemory();
    copySeconds += Seconds(start);
    ok = Check(state, ok && job.SpoolBytes() == base + kBandsPerPage * copy.size(), "the copies were not written");
    copies += kBandsPerPage;
  }
  if (band) EngUnlockSurface(band);
  DrvDisableSurface(job.pdev);
  if (!ok || bandSeconds <= 0 || copySeconds <= 0) return;
  const double ratio = (bands / bandSeconds) / (copies / copySeconds);
  state.counters["bands_per_second"] = bands / bandSeconds;
  state.counters["copies_per_second"] = copies / copySeconds;
  kvdlbench::AtLeast(state, "ratio_to_copies", ratio, 0.3, "DrvNextBand bands vs band copy+clear+write, rate");
}
BENCHMARK(BM_BlankBandsAgainstCopies)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
