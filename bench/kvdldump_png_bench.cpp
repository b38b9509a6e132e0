// kvdldump --png speed: an A4 page at 600 dpi drawn and written as --png
// draws and writes it (RasterSink, then one EncodePng), in CPU time:
// - a blank page costs at most 1.5 s;
// - a full page (a line of device-font text, Arial at 12 points, every
//   sixth of an inch down the page, some 6,000 glyphs drawn with their
//   substitute) costs at most twice one libpng pass over the same picture
//   (EncodePng alone, timed on the drawn picture).
// Each checks what it timed: the picture white where nothing was drawn and
// inked in a known glyph's box, and the PNG bytes begin with the signature.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "bench_check.h"
#include "job_stream.h"
#include "kvdl_stream_bytes.h"
#include "raster.h"

namespace {

using kvdlbench::Bytes;
using kvdlbench::Put32;

constexpr double kBlankBoundSeconds = 1.5;
constexpr double kFullBoundRatio = 2.0;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool IsPng(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return png.size() > sizeof kSignature && std::memcmp(png.data(), kSignature, sizeof kSignature) == 0;
}

struct Pass {
  double seconds = 0;  // drawing and writing the page
  double encode = 0;   // one more EncodePng of the drawn picture alone
  bool pictured = false;
  bool written = false;
};

// Draws and writes the job's one page as --png does; check judges the
// picture.
Pass DrawAndWrite(const Bytes& job, const std::function<bool(const kvdlhost::RgbImage&)>& check) {
  Pass pass;
  const double start = CpuSeconds();
  kvdldump::RasterSink sink({}, [&](int, const kvdlhost::RgbImage& image) {
    pass.pictured = check(image);
    pass.written = IsPng(kvdlhost::EncodePng(image));
    pass.seconds = CpuSeconds() - start;
    const double again = CpuSeconds();
    pass.written = pass.written && IsPng(kvdlhost::EncodePng(image));
    pass.encode = CpuSeconds() - again;
  });
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
  return pass;
}

std::uint32_t Pixel(const kvdlhost::RgbImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x] & 0xFFFFFF;
}

void BM_PngBlankA4(benchmark::State& state) {
  const Bytes job = kvdlbench::A4Job({});
  auto white = [](const kvdlhost::RgbImage& image) {
    if (image.width != 4960 || image.height != 7016) return false;
    for (std::uint32_t p : image.pixels)
      if ((p & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
  };
  for (auto _ : state) {
    const Pass pass = DrawAndWrite(job, white);
    if (!kvdlbench::Check(state, pass.pictured && pass.written, "the blank page was not drawn and written")) return;
    state.counters["cpu_s"] = pass.seconds;
    if (!kvdlbench::Check(state, pass.seconds <= kBlankBoundSeconds, "a blank A4 page took more than 1.5 s of CPU"))
      return;
  }
}

// Lines of Arial at an em of 100 dots (12 points at 600 dpi), 90 glyphs a
// line 48 dots apart from x 200, baselines every 100 dots from 300: a font
// record by name, then one glyph string a line.
Bytes TextPage() {
  Bytes r = {0x50, 0, 0, 0x22};
  r.insert(r.end(), {0x08, 0x00, 0x90, 0x01, 0, 0, 100, 0, 100, 0, 32, 0, 0, 0, 0, 0, 0, 0, '?', 0});
  r.insert(r.end(), {'A', 'r', 'i', 'a', 'l', 0, 0, 0});
  constexpr int kGlyphs = 90;
  for (int line = 0; line < 67; ++line) {
    const std::uint32_t length = 36 + 4 * kGlyphs;
    r.insert(r.end(), {0x52, 0, 0x80, 0});
    Put32(r, length);
    const std::uint32_t top = 300 + 100 * line - 93;
    for (std::uint32_t v : {200u, top, 200u + 48 * kGlyphs, top + 117, 200u, top}) Put32(r, v);
    r.insert(r.end(), {kGlyphs, 0, 0, 0});
    for (int i = 0; i < kGlyphs; ++i) r.insert(r.end(), {48, 0});
    for (int i = 0; i < kGlyphs; ++i) r.insert(r.end(), {static_cast<std::uint8_t>('A' + (line + i) % 58), 0});
  }
  return r;
}

void BM_PngFullA4(benchmark::State& state) {
  const Bytes job = kvdlbench::A4Job(TextPage());
  // The first glyph, an 'A' on the baseline 300 from x 200, has ink in its
  // box; the margin above the first line has none.
  auto inked = [](const kvdlhost::RgbImage& image) {
    if (image.width != 4960 || image.height != 7016) return false;
    bool ink = false;
    for (int y = 230; y < 300; ++y)
      for (int x = 200; x < 248; ++x) ink = ink || Pixel(image, x, y) == 0;
    for (int x = 0; x < image.width; x += 7)
      if (Pixel(image, x, 100) != 0xFFFFFF) return false;
    return ink;
  };
  for (auto _ : state) {
    const Pass pass = DrawAndWrite(job, inked);
    if (!kvdlbench::Check(state, pass.pictured && pass.written, "the text page was not drawn and written")) return;
    state.counters["cpu_s"] = pass.seconds;
    state.counters["encode_s"] = pass.encode;
    if (!kvdlbench::Check(state, pass.seconds <= kFullBoundRatio * pass.encode,
                          "a full A4 page took more than twice one PNG pass of CPU"))
      return;
  }
}

}  // namespace

BENCHMARK(BM_PngBlankA4)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_PngFullA4)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
