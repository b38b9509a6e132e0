// Glyph download speed: a page of 2000 glyphs of repeated characters (12
// points at 600 dpi) as definitions and one glyph run, against the same text
// as uncached glyph images in the same run, in thread CPU time (the run must
// be 3 times faster).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/gr64/gr_text.h"
#include "platform/gdi/fonts.h"

namespace {

using kvdlbench::Check;

constexpr int kGlyphs = 2000;

std::uint64_t written = 0;
BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  written += count;
  *done = count;
  return TRUE;
}

// Sends the text one way and flushes it; the bytes written, 0 on failure.
template <typename Send>
std::uint64_t SendPage(GrPdev* pdev, Send send) {
  written = 0;
  CmdResetPageBuffer(&pdev->stream);
  GrGlyphCacheClear(pdev);
  if (!send() || !CmdFlushPageBuffer(&pdev->stream)) return 0;
  return written;
}

void BM_GlyphRunAgainstImages(benchmark::State& state) {
  GrPool* pool = GrPoolCreate();
  auto* pdev = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (!Check(state, pdev != nullptr, "no record")) return;
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;

  plat::FontObject font(0, 100, 1);
  std::u16string text;
  const std::u16string line = u"The quick brown fox jumps over the lazy dog. ";
  while (text.size() < kGlyphs) text += line;
  text.resize(kGlyphs);
  GrFontDesc desc{};
  std::strcpy(desc.faceName, "Arial");
  desc.mode = 5;
  desc.glyphMode = 2;

  // The engine makes a font's glyphs (FreeType's outlines filled) on first
  // use and keeps them: one untimed page makes them, so both roads are
  // timed on the glyphs as the driver finds them from then on.
  {
    plat::StringObject warm(font, text, POINTL{100, 200});
    if (!Check(state, SendPage(pdev, [&] { return GrSendGlyphRun(pdev, &font, &warm, 75, desc); }) > 0,
               "glyphs not sent")) {
      GrPoolDestroy(pool);
      return;
    }
  }
  double runSeconds = 0, imageSeconds = 0;
  for (auto _ : state) {
    plat::StringObject runText(font, text, POINTL{100, 200});
    plat::StringObject imageText(font, text, POINTL{100, 200});
    double start = kvdlbench::ThreadCpuSeconds();
    std::uint64_t runBytes = SendPage(pdev, [&] { return GrSendGlyphRun(pdev, &font, &runText, 75, desc); });
    runSeconds += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    std::uint64_t imageBytes =
        SendPage(pdev, [&] { return GrSendGlyphImages(pdev, &font, &imageText, 75, false, desc); });
    imageSeconds += kvdlbench::ThreadCpuSeconds() - start;
    // The run holds 6 bytes a glyph; every image at least its 64-byte head.
    if (!Check(state, runBytes >= 6 * kGlyphs && imageBytes >= 64 * kGlyphs && runBytes < imageBytes,
               "glyphs not sent")) {
      break;
    }
  }
  GrPoolDestroy(pool);
  if (state.error_occurred() || runSeconds <= 0) return;
  state.counters["run_pages_per_second"] = static_cast<double>(state.iterations()) / runSeconds;
  state.counters["image_pages_per_second"] = static_cast<double>(state.iterations()) / imageSeconds;
  kvdlbench::AtLeast(state, "ratio_to_images", imageSeconds / runSeconds, 3,
                     "2000 glyphs as uncached images vs definitions and one glyph run, thread CPU");
}
BENCHMARK(BM_GlyphRunAgainstImages)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
