// Speed targets of a whole print job:
// - a 50-page vector job (per page 10,000 fills, 3 clips, 200 text lines and
//   4 pictures of 1 MiB) played through the built kvdlgr.dll keeps at least
//   0.3x the pages per second of the same script through the recording test
//   driver, measured in the same run; pages per second and MB/s of job;
// - an A4 600 dpi one-bit raster job of 20 pages sends its bands at least
//   0.2x as fast as copying and clearing one band's bytes and writing them
//   through the output library's write in 4096-byte pieces;
// - DrvBitBlt SRCCOPY of a 24-bit 2000 x 1500 bitmap that needs no
//   conversion moves its bytes at least 0.3x as fast as memcpy of them,
//   both with their buffers in use (the job's first page of the picture is
//   untimed and its time reported apart);
// - CmdPackGlyphBitmap over the glyph bitmaps of the engine faces at 12
//   to 72 pixels packs at least 3x the bytes per second of zlib's
//   compress2 at level 1 over the same bitmaps; both packed sizes reported;
// - a page of 5000 fills under a clip of N = 16, 64, 256 and 1024 rectangles:
//   the job grows as fills + N, at most 64 bytes per rectangle added (the
//   region is sent once, not with every fill), and its time is linear in N
//   (a rectangle adds no more from 256 to 1024 than twice what it adds from
//   16 to 256);
// - building the job header (the job-start record of the sample printer
//   with the letter's text table) costs at most 2% of the CPU of printing
//   the one-page sample letter (two-pages.kps up to its second page)
//   through kvdlgr.dll, the engine's and the spooler's work for its calls
//   included, all in thread CPU time in the same run. (The same letter
//   through the recording driver, reported beside it, costs more than
//   through kvdlgr.dll, so the harness's share cannot be taken off.)
// Each checks what it timed: the job decodes strict with its pages, the
// picture is one image record of its size, every packed glyph unpacks to
// its bitmap.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_job.h"
#include "bench_machine.h"
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_escape.h"
#include "code64/gr64/gr_text.h"
#include "code64/gr64/job_header.h"
#include "glyph_unpack.h"
#include "platform/gdi/fonts.h"
#include "platform/player/player.h"
#include "support/driver_printer.h"

namespace {

using kvdlbench::Check;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---- A 50-page vector job through the graphics DLL and the recording driver ----

constexpr int kPages = 50;

// Per page: a clip, 10,000 fills; a second clip, 200 text lines; a third,
// 4 pictures of 512 x 683 at 24 bits (1 MiB of rows each); no clip.
std::string VectorScript() {
  std::string s = "job \"bench\"\n";
  for (int p = 0; p < kPages; ++p) {
    s += "page\nclip 100 100 4600 3000\n";
    for (int i = 0; i < 10000; ++i) {
      const int x = 100 + (i * 37) % 4400, y = 100 + (i * 53) % 2800;
      s += "fill " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 40) + " " +
           std::to_string(y + 20) + "\n";
    }
    s += "clip 100 3000 4600 5000\n";
    for (int i = 0; i < 200; ++i)
      s += "text " + std::to_string(200 + (i % 2) * 2200) + " " + std::to_string(3050 + (i / 2) * 19) +
           " 16 \"Line " + std::to_string(i) + " of the page, printed in a device font\"\n";
    s += "clip 100 5000 4600 6700\n";
    for (int i = 0; i < 4; ++i) {
      const int x = 200 + i * 1100;
      s += "image " + std::to_string(x) + " 5100 " + std::to_string(x + 512) + " 5783 512 683 bpp=24\n";
    }
    s += "clip none\n";
  }
  return s;
}

// A machine with the built graphics DLL, the recording driver and the output
// library in its driver directory, and a printer of each.
struct TwoPrinters : kvdlbench::TempMachine {
  std::string error;
  TwoPrinters() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
      error = "no program folder";
      return;
    }
    const auto bin = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path();
    auto install = [&](const std::filesystem::path& from, const char16_t* as) {
      std::string host;
      std::error_code ec;
      if (!plat::MapPath(plat::DriverDirectory() + u"\\" + as, host)) return false;
      std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
      return std::filesystem::copy_file(from, host, std::filesystem::copy_options::overwrite_existing, ec);
    };
    if (!install(bin / "kvdlgr.dll", u"kvdlgr.dll") || !install(bin / "kvdlrec.dll", u"kvdlrec.dll") ||
        !install(bin / "QX36L790.DLL", u"QX36L790.DLL") ||
        !install(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", u"KX5500AA.KPD")) {
      error = "driver files not installed";
      return;
    }
    // Neither configuration DLL sends document events: the two jobs differ
    // only in their graphics DLL.
    if (!kvdltest::AddDriverAndPrinter(u"Sample", u"KVDL Sample",
                                       kvdltest::DriverFiles{u"kvdlgr.dll", u"KX5500AA.KPD", u"kvdlgr.dll"}) ||
        !kvdltest::AddDriverAndPrinter(u"Recorder", u"KVDL Recording",
                                       kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlrec.dll"}))
      error = "printers not added";
  }
};

// The job decodes without a broken rule and holds its pages.
bool DecodesWithPages(const std::string& spoolFile, int pages) {
  std::ifstream in(spoolFile, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kvdlbench::DecodedJob d;
  kvdldump::DecodeSummary s = kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, d);
  return d.issues.empty() && s.pages == pages;
}

void BM_VectorJobAgainstRecordingDriver(benchmark::State& state) {
  TwoPrinters machine;
  if (!Check(state, machine.error.empty(), machine.error.c_str())) return;
  plat::player::Script script;
  std::string parseError;
  if (!Check(state, plat::player::ParseScript(VectorScript(), script, parseError), parseError.c_str())) return;
  double grSeconds = 0, recSeconds = 0;
  std::uint64_t jobBytes = 0;
  auto play = [&](const char16_t* printer, double& seconds, plat::player::PlayReport& report) {
    plat::player::PlayError failure;
    auto start = std::chrono::steady_clock::now();
    const bool ok = plat::player::PlayScript(script, {printer, {}}, report, failure);
    seconds += Seconds(start);
    return Check(state, ok && report.pages == kPages, ok ? "pages missing" : failure.what.c_str());
  };
  for (auto _ : state) {
    plat::player::PlayReport gr, rec;
    if (!play(u"Sample", grSeconds, gr)) break;
    jobBytes += gr.bytes;
    const bool clean = DecodesWithPages(gr.spoolFile, kPages);
    unlink(gr.spoolFile.c_str());
    if (!Check(state, clean, "the graphics DLL's job does not decode clean with its pages")) break;
    if (!play(u"Recorder", recSeconds, rec)) break;
    unlink(rec.spoolFile.c_str());
  }
  if (grSeconds <= 0 || recSeconds <= 0) return;
  const double grPages = kPages * static_cast<double>(state.iterations()) / grSeconds;
  const double recPages = kPages * static_cast<double>(state.iterations()) / recSeconds;
  state.counters["pages_per_second"] = grPages;
  state.counters["recording_pages_per_second"] = recPages;
  state.counters["job_MB_per_second"] = static_cast<double>(jobBytes) / 1e6 / grSeconds;
  kvdlbench::AtLeast(state, "ratio_to_recording", grPages / recPages, 0.3,
                     "vector job through kvdlgr.dll vs the recording driver, pages per second");
}
BENCHMARK(BM_VectorJobAgainstRecordingDriver)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// ---- Raster pages: 20 A4 600 dpi one-bit pages of bands against copies ----

constexpr LONG kA4Width = 4961, kA4Height = 7016;
constexpr std::size_t kBandsPerPage = 14;  // 512-line bands, the last from 6656
constexpr int kRasterPages = 20;
constexpr std::size_t kWritePiece = 4096;

// One page of bands, the time inside DrvNextBand added to seconds; true when
// every band went at its origin and the page ended after the last.
bool BandedPage(SURFOBJ* band, double& seconds) {
  POINTL origin{};
  if (!DrvStartPage(band) || !DrvStartBanding(band, &origin)) return false;
  for (std::size_t i = 0; i < kBandsPerPage; ++i) {
    if (origin.x != 0 || origin.y != static_cast<LONG>(512 * i)) return false;
    auto start = std::chrono::steady_clock::now();
    const BOOL sent = DrvNextBand(band, &origin);
    seconds += Seconds(start);
    if (!sent) return false;
  }
  return origin.x == -1 && origin.y == -1;
}

void BM_RasterJobAgainstBandCopies(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  job.pdev->rasterMode = 1;
  job.pdev->colorMode = 1;
  job.pdev->dmColor = 1;
  job.pdev->surfaceWidth = kA4Width;
  job.pdev->surfaceHeight = kA4Height;
  HSURF surface = DrvEnableSurface(job.pdev);
  SURFOBJ* band = surface ? EngLockSurface(surface) : nullptr;
  GrOutputStream& out = job.pdev->stream;
  bool ok = Check(state, band != nullptr && band->cjBits == 624u * 512, "no band of 512 lines of 624 bytes") &&
            Check(state, out.libraryWrite != nullptr, "the output library's write is not bound");
  // A first page, untimed, starts the job: its header and first page.
  double bandSeconds = 0, copySeconds = 0;
  ok = ok && Check(state, BandedPage(band, bandSeconds), "the first page was not sent");
  bandSeconds = 0;
  std::vector<std::uint8_t> copy(ok ? band->cjBits : 0);
  HANDLE output = reinterpret_cast<HANDLE>(out.outputHandle);
  std::uint64_t bands = 0;
  for (auto _ : state) {
    for (int page = 0; page < kRasterPages && ok; ++page) {
      const std::uint64_t before = job.SpoolBytes();
      ok = Check(state, BandedPage(band, bandSeconds), "a band was not sent") &&
           Check(state, job.SpoolBytes() >= before + kBandsPerPage * band->cjBits, "the bands' bytes are missing");
      bands += kBandsPerPage;
      // The same number of bands copied, cleared and written.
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
      ok = Check(state, ok, "the copies were not written");
    }
    if (!ok) break;
  }
  if (band) EngUnlockSurface(band);
  DrvDisableSurface(job.pdev);
  if (!ok || bandSeconds <= 0 || copySeconds <= 0) return;
  const double ratio = copySeconds / bandSeconds;
  state.counters["bands_per_second"] = static_cast<double>(bands) / bandSeconds;
  state.counters["copies_per_second"] = static_cast<double>(bands) / copySeconds;
  kvdlbench::AtLeast(state, "ratio_to_copies", ratio, 0.2, "raster job bands vs band copy+clear+write, rate");
}
BENCHMARK(BM_RasterJobAgainstBandCopies)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- Picture bytes: DrvBitBlt SRCCOPY of a 24-bit bitmap against memcpy ----

constexpr LONG kPictureWidth = 2000, kPictureHeight = 1500;

void BM_BitBltPictureAgainstMemcpy(benchmark::State& state) {
  kvdlbench::PrintedJob job;
  if (!job.Ready(state)) return;
  // A colour job on a colour machine: the 24-bit rows need no conversion.
  job.pdev->colorMachine = 1;
  job.pdev->dmColor = 2;
  HSURF handle = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{kPictureWidth, kPictureHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* source = handle ? EngLockSurface(handle) : nullptr;
  if (!Check(state, source != nullptr, "no source bitmap")) return;
  auto* bits = static_cast<std::uint8_t*>(source->pvBits);
  for (ULONG i = 0; i < source->cjBits; ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + i / 6001);
  // memcpy's destination is written before it is timed (the vector is
  // cleared when made), and so are the job's own buffers: a first page with
  // the same transfer, untimed but checked like the others, brings the page
  // buffer's blocks and the spooler's buffers into use, as the first page of
  // a job of pictures does. Its time is reported on its own.
  std::vector<std::uint8_t> copy(source->cjBits);
  double bltSeconds = 0, copySeconds = 0, firstSeconds = 0;
  // One page with the transfer, its time added to seconds; true when the
  // page holds the picture's rows and little else.
  auto picturePage = [&](double& seconds) {
    RECTL dest{100, 100, 100 + kPictureWidth, 100 + kPictureHeight};
    POINTL origin{0, 0};
    const std::uint64_t before = job.SpoolBytes();
    // The transfer alone is timed (its rows go through the page buffer's
    // flushes to the spooler as it runs), not the page around it.
    const bool sent = job.Page([&] {
      const double start = kvdlbench::ThreadCpuSeconds();
      const BOOL done = DrvBitBlt(&job.device, source, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr,
                                  nullptr, 0xCCCC);
      seconds += kvdlbench::ThreadCpuSeconds() - start;
      return done != FALSE;
    });
    const std::uint64_t added = job.SpoolBytes() - before;
    return sent && added >= source->cjBits && added < source->cjBits + source->cjBits / 100 + 4096;
  };
  bool ok = Check(state, picturePage(firstSeconds), "the first picture was not sent whole");
  for (auto _ : state) {
    const bool sent = picturePage(bltSeconds);
    const double start = kvdlbench::ThreadCpuSeconds();
    std::memcpy(copy.data(), bits, copy.size());
    benchmark::DoNotOptimize(copy.data());
    copySeconds += kvdlbench::ThreadCpuSeconds() - start;
    ok = Check(state, sent && copy[copy.size() - 1] == bits[copy.size() - 1], "the picture was not sent whole");
    if (!ok) break;
  }
  kvdlbench::DecodedJob d = job.Decode();
  ok = ok && Check(state, d.issues.empty(), "the job does not decode clean");
  EngUnlockSurface(source);
  EngDeleteSurface(handle);
  if (!ok || bltSeconds <= 0 || copySeconds <= 0) return;
  const double bytes = static_cast<double>(copy.size()) * static_cast<double>(state.iterations());
  state.counters["blt_MB_per_second"] = bytes / 1e6 / bltSeconds;
  state.counters["memcpy_MB_per_second"] = bytes / 1e6 / copySeconds;
  state.counters["blt_ms"] = 1e3 * bltSeconds / static_cast<double>(state.iterations());
  state.counters["memcpy_ms"] = 1e3 * copySeconds / static_cast<double>(state.iterations());
  state.counters["first_blt_ms"] = 1e3 * firstSeconds;
  kvdlbench::AtLeast(state, "ratio_to_memcpy", copySeconds / bltSeconds, 0.3,
                     "DrvBitBlt SRCCOPY of 24-bit picture vs memcpy of its bytes, byte rate");
}
BENCHMARK(BM_BitBltPictureAgainstMemcpy)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ---- Glyph packing against zlib ----

// The glyph bitmaps (rows of whole bytes) of every engine face at 12 to
// 72 pixels, printable ASCII.
std::vector<std::vector<std::uint8_t>> GlyphBitmaps() {
  std::vector<std::vector<std::uint8_t>> out;
  const std::size_t faces = plat::EngineFaces().size();
  ULONG uniq = 1;
  for (std::size_t face = 0; face < faces; ++face)
    for (LONG em = 12; em <= 72; em += 6) {
      plat::FontObject font(face, em, uniq++);
      for (HGLYPH hg = 0x21; hg <= 0x7E; ++hg) {
        plat::FontObject::Glyph* g = font.GetGlyph(hg);
        if (g == nullptr || g->bits.size() < sizeof(GLYPHBITS)) continue;
        const auto* gb = reinterpret_cast<const GLYPHBITS*>(g->bits.data());
        const std::size_t size = static_cast<std::size_t>((gb->sizlBitmap.cx + 7) / 8) * gb->sizlBitmap.cy;
        if (size == 0 || offsetof(GLYPHBITS, aj) + size > g->bits.size()) continue;
        out.emplace_back(gb->aj, gb->aj + size);
      }
    }
  return out;
}

void BM_GlyphPackingAgainstZlib(benchmark::State& state) {
  const std::vector<std::vector<std::uint8_t>> glyphs = GlyphBitmaps();
  if (!Check(state, !glyphs.empty(), "no glyph bitmaps")) return;
  std::uint64_t raw = 0;
  std::size_t largest = 0;
  for (const auto& g : glyphs) {
    raw += g.size();
    largest = std::max(largest, g.size());
  }
  std::vector<std::uint8_t> out(2 * largest + 64), back(largest);
  std::vector<Bytef> zout(compressBound(static_cast<uLong>(largest)));
  // Every glyph packs and unpacks to its bitmap.
  for (const auto& g : glyphs) {
    const std::int64_t n = CmdPackGlyphBitmap(g.data(), g.size(), out.data(), out.size());
    if (!Check(state, n >= 0 && kvdldump::UnpackGlyph(out.data(), static_cast<std::size_t>(n), back.data(),
                                                      g.size()) >= 0 &&
                          std::memcmp(back.data(), g.data(), g.size()) == 0,
               "a packed glyph does not unpack to its bitmap"))
      return;
  }
  double packSeconds = 0, zlibSeconds = 0;
  std::uint64_t packed = 0, zipped = 0;
  for (auto _ : state) {
    packed = zipped = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& g : glyphs) packed += static_cast<std::uint64_t>(CmdPackGlyphBitmap(g.data(), g.size(), out.data(), out.size()));
    packSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    bool zok = true;
    for (const auto& g : glyphs) {
      uLongf n = static_cast<uLongf>(zout.size());
      zok = zok && compress2(zout.data(), &n, g.data(), static_cast<uLong>(g.size()), 1) == Z_OK;
      zipped += n;
    }
    zlibSeconds += Seconds(start);
    if (!Check(state, zok, "zlib failed")) return;
  }
  if (packSeconds <= 0 || zlibSeconds <= 0) return;
  const double bytes = static_cast<double>(raw) * static_cast<double>(state.iterations());
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["raw_bytes"] = static_cast<double>(raw);
  state.counters["packed_bytes"] = static_cast<double>(packed);
  state.counters["zlib_bytes"] = static_cast<double>(zipped);
  state.counters["pack_MB_per_second"] = bytes / 1e6 / packSeconds;
  state.counters["zlib_MB_per_second"] = bytes / 1e6 / zlibSeconds;
  kvdlbench::AtLeast(state, "ratio_to_zlib", zlibSeconds / packSeconds, 3,
                     "CmdPackGlyphBitmap vs zlib compress2 level 1, byte rate");
}
BENCHMARK(BM_GlyphPackingAgainstZlib)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ---- Clipped pages: 5000 fills under a clip of N rectangles ----

constexpr int kClipFills = 5000;
constexpr int kClipSizes[] = {16, 64, 256, 1024};

// One page: a clip of rects thin rows down the page, side by side in pairs,
// then the fills over it.
std::string ClippedScript(int rects) {
  std::string s = "job \"clip\"\npage\nclip";
  for (int i = 0; i < rects; ++i) {
    const int row = i / 2, left = i % 2 ? 2400 : 100;
    s += " " + std::to_string(left) + " " + std::to_string(100 + row * 12) + " " + std::to_string(left + 2200) + " " +
         std::to_string(106 + row * 12);
  }
  s += "\n";
  for (int i = 0; i < kClipFills; ++i) {
    const int x = 100 + (i * 37) % 4400, y = 100 + (i * 53) % 6000;
    s += "fill " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 40) + " " +
         std::to_string(y + 20) + "\n";
  }
  return s;
}

void BM_ClippedFillsAgainstRegionSize(benchmark::State& state) {
  TwoPrinters machine;
  if (!Check(state, machine.error.empty(), machine.error.c_str())) return;
  constexpr std::size_t kSizes = std::size(kClipSizes);
  plat::player::Script scripts[kSizes];
  for (std::size_t k = 0; k < kSizes; ++k) {
    std::string parseError;
    if (!Check(state, plat::player::ParseScript(ClippedScript(kClipSizes[k]), scripts[k], parseError),
               parseError.c_str()))
      return;
  }
  std::vector<double> samples[kSizes];
  std::uint64_t bytes[kSizes] = {};
  // One page of each size, checked: the bytes; then timed rounds, the sizes
  // in turn, each size's time the median of its rounds.
  auto play = [&](std::size_t k, double* seconds) {
    plat::player::PlayReport report;
    plat::player::PlayError failure;
    const double start = kvdlbench::ThreadCpuSeconds();
    const bool ok = plat::player::PlayScript(scripts[k], {u"Sample", {}}, report, failure);
    if (seconds != nullptr) *seconds = kvdlbench::ThreadCpuSeconds() - start;
    const bool clean = ok && DecodesWithPages(report.spoolFile, 1);
    if (!report.spoolFile.empty()) unlink(report.spoolFile.c_str());
    bytes[k] = report.bytes;
    return Check(state, clean, ok ? "the clipped page does not decode clean" : failure.what.c_str());
  };
  for (std::size_t k = 0; k < kSizes; ++k)
    if (!play(k, nullptr)) return;
  for (auto _ : state) {
    for (std::size_t k = 0; k < kSizes; ++k) {
      double took = 0;
      if (!play(k, &took)) return;
      samples[k].push_back(took);
    }
  }
  double seconds[kSizes] = {};
  for (std::size_t k = 0; k < kSizes; ++k) {
    seconds[k] = kvdlbench::Median(samples[k]);
    const std::string n = std::to_string(kClipSizes[k]);
    state.counters["job_KB_" + n] = static_cast<double>(bytes[k]) / 1024;
    state.counters["ms_" + n] = 1e3 * seconds[k];
  }
  // Linear in N: what a rectangle adds from 256 to 1024 is no more than
  // twice what it adds from 16 to 256, in bytes and in time.
  auto slope = [&](const auto& figure, std::size_t from, std::size_t to) {
    return (static_cast<double>(figure[to]) - static_cast<double>(figure[from])) / (kClipSizes[to] - kClipSizes[from]);
  };
  const double perRect = slope(bytes, 0, kSizes - 1);
  kvdlbench::AtMost(state, "bytes_per_added_rect", perRect, 64,
                    "job bytes 1024 vs 16 clip rectangles under 5000 fills, per added rectangle");
  const double lowTime = slope(seconds, 0, 2), highTime = slope(seconds, 2, kSizes - 1);
  state.counters["us_per_added_rect"] = 1e6 * highTime;
  kvdlbench::AtMost(state, "time_slope_high/low", lowTime > 0 ? highTime / lowTime : 0, 2,
                    "time per added rectangle from 256 to 1024 vs from 16 to 256, thread CPU");
}
BENCHMARK(BM_ClippedFillsAgainstRegionSize)->Unit(benchmark::kMillisecond)->Iterations(7);

// ---- The job header's share of the one-page sample letter ----

// two-pages.kps up to its second page: the job, its DEVMODE, the text
// table's escape and the first page.
std::string LetterPageOne() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/scripts/two-pages.kps");
  std::string text, line;
  int pages = 0;
  while (std::getline(in, line)) {
    if (line == "page" && ++pages == 2) break;
    text += line + "\n";
  }
  return pages > 0 ? text : std::string();
}

std::uint64_t g_headerBytes = 0;
BOOL CountHeaderBytes(ULONG_PTR, LPVOID, DWORD count, LPDWORD written) {
  g_headerBytes += count;
  *written = count;
  return TRUE;
}

void BM_JobHeaderShareOfLetter(benchmark::State& state) {
  TwoPrinters machine;
  if (!Check(state, machine.error.empty(), machine.error.c_str())) return;
  plat::player::Script letter;
  std::string parseError;
  if (!Check(state, plat::player::ParseScript(LetterPageOne(), letter, parseError), parseError.c_str())) return;
  const plat::player::Command* table = nullptr;
  for (const plat::player::Command& c : letter.commands)
    if (c.verb == plat::player::Verb::Escape && c.escape == GrEscTextTable) table = &c;
  if (!Check(state, table != nullptr, "the letter has no text table")) return;
  // The linked graphics objects make the header on the letter's printer, as
  // the loaded DLL does at the letter's first page.
  static int anchor;
  const auto module = reinterpret_cast<HINSTANCE>(&anchor);
  DllMain(module, DLL_PROCESS_ATTACH, nullptr);
  HANDLE printer = nullptr;
  OpenPrinterW(const_cast<LPWSTR>(u"Sample"), &printer, nullptr);
  GDIINFO gdi{};
  DEVINFO devinfo{};
  auto* pdev = printer ? static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi,
                                                             reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                                                             nullptr, nullptr, printer))
                       : nullptr;
  GrPool* pool = GrPoolCreate();
  auto* owner = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  bool ok = Check(state, pdev != nullptr && owner != nullptr, "no record on the letter's printer") &&
            Check(state, GrStoreEscapeTextTable(table->data.data(), table->data.size()) != 0,
                  "the letter's text table was not taken");
  if (ok) {
    std::memset(static_cast<void*>(owner), 0, sizeof(GrPdev));
    owner->pool = pool;
    owner->stream.owner = owner;
    owner->stream.outputModule = reinterpret_cast<HMODULE>(1);
    owner->stream.writeFunction = &CountHeaderBytes;
    CmdResetPageBuffer(&owner->stream);
  }
  // The record each header makes: its text and the record's head.
  std::uint32_t length = 0;
  ok = ok && Check(state, JobMakeJobStartText(pdev->settings, 0, nullptr, &length) > 0 && length > 0,
                   "the job header's text was not measured");
  constexpr int kHeaders = 20;
  double gr = 0, rec = 0, header = 0;
  auto play = [&](const char16_t* name, double& seconds) {
    plat::player::PlayReport report;
    plat::player::PlayError failure;
    const double start = kvdlbench::ThreadCpuSeconds();
    const bool played = plat::player::PlayScript(letter, {name, {}}, report, failure);
    seconds += kvdlbench::ThreadCpuSeconds() - start;
    const bool clean = played && report.pages == 1 && (name[0] != u'S' || DecodesWithPages(report.spoolFile, 1));
    if (!report.spoolFile.empty()) unlink(report.spoolFile.c_str());
    return Check(state, clean, played ? "the letter did not print its page clean" : failure.what.c_str());
  };
  for (auto _ : state) {
    if (!ok) break;
    ok = play(u"Sample", gr) && play(u"Recorder", rec);
    const std::uint64_t before = g_headerBytes;
    const double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kHeaders && ok; ++i) ok = SplWriteJobStart(&owner->stream, pdev->settings, JobMakeJobStartText);
    header += (kvdlbench::ThreadCpuSeconds() - start) / kHeaders;
    ok = Check(state, ok && g_headerBytes - before == (length + kGrRecordHeaderBytes) * std::uint64_t{kHeaders},
               "the job header was not written whole");
  }
  if (pdev) DrvDisablePDEV(pdev);
  if (printer) ClosePrinter(printer);
  GrPoolDestroy(pool);
  DllMain(module, DLL_PROCESS_DETACH, nullptr);
  if (!ok) return;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["header_us"] = 1e6 * header / iterations;
  state.counters["letter_ms"] = 1e3 * gr / iterations;
  state.counters["recording_ms"] = 1e3 * rec / iterations;
  kvdlbench::AtMost(state, "header_pct", gr > 0 ? 100 * header / gr : 100, 2,
                    "job header vs printing the one-page letter through kvdlgr.dll, thread CPU");
}
BENCHMARK(BM_JobHeaderShareOfLetter)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
