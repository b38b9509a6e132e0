// kvdldump speed: listing a 200 MB job stream (an 8 MB job listed 25 times
// per iteration, so memory stays at the one job), unpacking a million
// packed glyph bitmaps into one reused buffer, and drawing an A4 page at
// 600 dpi into a PNG picture as --png does: a stroke of the largest line
// width must take less than twice the time of the empty page (the ratio of
// BM_WideStrokeAgainstEmptyPage, both pages drawn side by side in thread CPU
// time, the median of its rounds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "glyph_unpack.h"
#include "job_stream.h"
#include "kvdl_stream_bytes.h"
#include "listing.h"
#include "raster.h"

namespace {

using kvdlbench::A4Job;
using kvdlbench::Bytes;
using kvdlbench::Outer;
using kvdlbench::Put32;

// One page's records: state, fills, an 8-bit image and glyphs, about 1 MB.
Bytes PageRecords() {
  Bytes p = {0x60, 0, 0, 0};
  Put32(p, 4960), Put32(p, 7016), Put32(p, 600 | 600 << 16);
  for (int i = 0; i < 4000; ++i) {
    p.insert(p.end(), {0x30, 8, 1, 0, static_cast<std::uint8_t>(i), 0x40, 0x80, 0});
    p.insert(p.end(), {0x10, 0, 1, 0, 40, 0, 0, 0});
    for (int k = 0; k < 8; ++k) Put32(p, static_cast<std::uint32_t>(i + k * 10));
    p.insert(p.end(), {0x31, 0xCC, 0, 0});
  }
  // 8-bit 512 x 1000 image without palette.
  Bytes img = {0x20, 0, 0x22, 0};
  Put32(img, 56 + 512 * 1000);
  for (std::uint32_t v : {0u, 0u, 512u, 1000u, 0u, 0u, 512u, 1000u, 0u, 0u, 512u, 1000u}) Put32(img, v);
  img.resize(56 + 512 * 1000, 0x77);
  p.insert(p.end(), img.begin(), img.end());
  for (int g = 0; g < 2000; ++g) {
    // A glyph definition with a 16 x 16 raw bitmap, then a one-glyph run.
    p.insert(p.end(), {0x54, 0, 8, 0, 60, 0, 0, 0});
    Put32(p, 32), Put32(p, 16), Put32(p, 16), Put32(p, 0);
    p.insert(p.end(), {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8), 0, 0});
    p.insert(p.end(), 32, 0x3C);
    p.insert(p.end(), {0x55, 0, 8, 0, 44, 0, 0, 0});
    for (int k = 0; k < 6; ++k) Put32(p, 100);
    Put32(p, 1);
    p.insert(p.end(), {0, 0, 0, 0, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8), 0, 0});
  }
  p.insert(p.end(), {0x61, 0, 0, 0});
  return p;
}

// A job of 8 pages, each split into blocks of 10240 bytes.
Bytes Job() {
  static const char kStart[] = "\x1B%-12345X@PJL JOB\r\n@PJL SET RESOLUTION = 600\r\n";
  Bytes job;
  Outer(job, 0xF3, reinterpret_cast<const std::uint8_t*>(kStart), sizeof kStart - 1);
  const Bytes page = PageRecords();
  for (int n = 0; n < 8; ++n) {
    Outer(job, 0xF4, nullptr, 0);
    Outer(job, 0xF0, nullptr, 0);
    for (std::size_t at = 0; at < page.size(); at += 10240)
      Outer(job, 0xF5, page.data() + at, std::min<std::size_t>(10240, page.size() - at));
    Outer(job, 0xF1, nullptr, 0);
  }
  return job;
}

class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

void BM_ListJobStream(benchmark::State& state) {
  const Bytes job = Job();
  constexpr int kRepeats = 200 * 1024 * 1024 / (8 * 1024 * 1024);
  NullBuffer null;
  std::ostream out(&null);
  // Every decode must read the same records, and all eight pages.
  kvdldump::ListingSink first(out);
  const kvdldump::DecodeSummary expected = kvdldump::DecodeJobStream(job.data(), job.size(), {}, first);
  if (!kvdlbench::Check(state, expected.pages == 8, "pages not found")) return;
  for (auto _ : state) {
    for (int i = 0; i < kRepeats; ++i) {
      kvdldump::ListingSink sink(out);
      const kvdldump::DecodeSummary summary = kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
      if (!kvdlbench::Check(state, summary.records == expected.records && summary.issues == expected.issues,
                            "job listed differently")) {
        break;
      }
    }
    if (state.error_occurred()) break;
  }
  state.SetBytesProcessed(state.iterations() * kRepeats * static_cast<std::int64_t>(job.size()));
}

void BM_UnpackGlyphs(benchmark::State& state) {
  // A 24 x 24 ring glyph (72 raw bytes): zero skips, repeats and literals.
  const Bytes packed = {0x38, 0x7E, 0x0F, 0x02, 0x01, 0xFF, 0x80, 0x07, 0xFF, 0xE0, 0x0F, 0x81, 0xF0, 0x0F, 0x09, 0xF0,
                        0x1E, 0x09, 0x78, 0x1C, 0x09, 0x38, 0x38, 0x09, 0x1C, 0x38, 0x09, 0x1C, 0x38, 0x09, 0x1C, 0x38,
                        0x09, 0x1C, 0x38, 0x09, 0x1C, 0x38, 0x09, 0x1C, 0x1C, 0x09, 0x38, 0x1E, 0x09, 0x78, 0x0F, 0x0F,
                        0x02, 0xF0, 0x0F, 0x81, 0xF0, 0x07, 0xFF, 0xE0, 0x01, 0xFF, 0x80, 0x08, 0x7E};
  constexpr std::size_t kRaw = 72;
  std::vector<std::uint8_t> raw(kRaw);
  const auto unpacked = kvdldump::UnpackGlyph(packed.data(), packed.size(), raw.data(), kRaw);
  if (!kvdlbench::Check(state, unpacked >= 0, "bad glyph")) return;
  constexpr int kGlyphs = 1'000'000;
  for (auto _ : state) {
    std::int64_t total = 0;
    for (int i = 0; i < kGlyphs; ++i) total += kvdldump::UnpackGlyph(packed.data(), packed.size(), raw.data(), kRaw);
    if (!kvdlbench::Check(state, total == std::int64_t{kGlyphs} * unpacked, "glyph misread")) break;
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

// Draws the job's page and encodes it; false unless the page is one colour
// (black when painted) at its corners and centre.
bool DrawA4(const Bytes& job, std::uint32_t expected) {
  bool ok = false;
  std::size_t pngBytes = 0;
  kvdldump::RasterSink sink({}, [&](int, const kvdlhost::RgbImage& image) {
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    ok = w == 4960 && h == 7016;
    for (std::size_t at : {std::size_t{0}, w - 1, (h - 1) * w, h * w - 1, h / 2 * w + w / 2}) ok = ok && image.pixels[at] == expected;
    pngBytes = kvdlhost::EncodePng(image).size();
  });
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
  return ok && pngBytes != 0;
}

void RenderA4(benchmark::State& state, const Bytes& job, std::uint32_t expected) {
  for (auto _ : state) {
    if (!kvdlbench::Check(state, DrawA4(job, expected), "the page was not drawn as expected")) return;
  }
}

// Line width 32767, then a stroke of two points a dot apart (28.4 units).
Bytes WideStrokeJob() {
  Bytes records = {0x33, 0, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  records.insert(records.end(), {0x12, 0, 0, 0});
  Put32(records, 28 + 12 + 12);
  for (std::uint32_t v : {2480u, 3508u, 2481u, 3508u, 6u, 1u, 2480u * 16, 3508u * 16, 0u, 2481u * 16, 3508u * 16}) Put32(records, v);
  return A4Job(records);
}

void BM_RenderEmptyA4(benchmark::State& state) { RenderA4(state, A4Job({}), 0xFFFFFF); }

void BM_RenderWideStrokeA4(benchmark::State& state) { RenderA4(state, WideStrokeJob(), 0); }

// The widest stroke against the empty page: each iteration draws both, one
// after the other, in thread CPU time; the median of the iterations' ratios
// is held to its bound.
void BM_WideStrokeAgainstEmptyPage(benchmark::State& state) {
  const Bytes empty = A4Job({}), stroke = WideStrokeJob();
  std::vector<double> ratios;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const bool emptyDrawn = DrawA4(empty, 0xFFFFFF);
    const double emptySeconds = kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    const bool strokeDrawn = DrawA4(stroke, 0);
    const double strokeSeconds = kvdlbench::ThreadCpuSeconds() - start;
    if (!kvdlbench::Check(state, emptyDrawn && strokeDrawn, "the page was not drawn as expected")) return;
    if (emptySeconds > 0) ratios.push_back(strokeSeconds / emptySeconds);
  }
  kvdlbench::AtMost(state, "stroke/empty", kvdlbench::Median(ratios), 2,
                    "A4 page with the widest stroke vs the empty page, drawn and encoded, thread CPU");
}

}  // namespace

BENCHMARK(BM_RenderEmptyA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWideStrokeA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideStrokeAgainstEmptyPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListJobStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackGlyphs)->Unit(benchmark::kMillisecond);
