// Text by the printer-font road: a page of 200 lines of 80 characters sent
// through DrvTextOut as font and glyph-string records, against the least a
// driver does with the same calls: each line's glyphs enumerated with
// STROBJ_bEnum and their handles and positions copied into the page's bytes
// (as a recording driver keeps them), in the same run, thread CPU time. The
// road may cost no more than that.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_text.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/fonts.h"

namespace {

using kvdlbench::Check;

constexpr int kLines = 200, kColumns = 80;
constexpr LONG kEm = 33, kLineStep = 34;

std::uint64_t written = 0;
BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  written += count;
  *done = count;
  return TRUE;
}

void BM_PrinterFontAgainstGlyphEnumeration(benchmark::State& state) {
  // A vector device record on its own pool writing to a counter.
  GrPool* pool = GrPoolCreate();
  auto* pdev = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (!Check(state, pdev != nullptr, "no record")) return;
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  pdev->headMagic = pdev->tailMagic = kGrPdevMagic;
  pdev->osVersion.dwMajorVersion = 6;
  pdev->clipCache = GrClipCacheCreate(pdev);
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;
  SURFOBJ device{};
  device.dhpdev = pdev;
  device.iType = STYPE_DEVICE;
  if (!Check(state, pdev->clipCache != nullptr, "no clip cache")) {
    GrPoolDestroy(pool);
    return;
  }

  plat::FontObject font(0, kEm, 1);
  plat::BrushObject ink(0);
  std::vector<std::u16string> lines;
  const std::u16string words = u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen jugs. ";
  for (int i = 0; i < kLines; ++i) lines.push_back((words + words).substr(i % 7, kColumns));
  auto sendAll = [&] {
    for (int i = 0; i < kLines; ++i) {
      plat::StringObject text(font, lines[i], POINTL{100, 60 + i * kLineStep});
      if (!DrvTextOut(&device, &text, &font, nullptr, nullptr, nullptr, &ink, nullptr, nullptr, R2_COPYPEN)) return false;
    }
    return CmdFlushPageBuffer(s) != 0;
  };
  // Every line's glyphs enumerated and their handles and positions kept.
  std::vector<std::uint8_t> kept;
  auto keepAll = [&] {
    kept.clear();
    for (int i = 0; i < kLines; ++i) {
      plat::StringObject text(font, lines[i], POINTL{100, 60 + i * kLineStep});
      STROBJ_vEnumStart(&text);
      BOOL more = TRUE;
      while (more) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(&text, &count, &glyphs);
        for (ULONG g = 0; g < count; ++g) {
          const std::uint32_t entry[3] = {static_cast<std::uint32_t>(glyphs[g].hg),
                                          static_cast<std::uint32_t>(glyphs[g].ptl.x),
                                          static_cast<std::uint32_t>(glyphs[g].ptl.y)};
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry);
          kept.insert(kept.end(), bytes, bytes + sizeof entry);
        }
      }
    }
    return kept.size() == sizeof(std::uint32_t) * 3 * kLines * kColumns;
  };

  double roadSeconds = 0, keepSeconds = 0;
  for (auto _ : state) {
    written = 0;
    CmdResetPageBuffer(s);
    GrInvalidateGraphicsState(pdev);
    double start = kvdlbench::ThreadCpuSeconds();
    const bool sent = sendAll();
    roadSeconds += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    const bool enumerated = keepAll();
    keepSeconds += kvdlbench::ThreadCpuSeconds() - start;
    // One glyph-string record a line: 36 bytes and 4 a glyph at least.
    if (!Check(state, sent && enumerated && written >= kLines * (36 + 4 * kColumns), "text not sent or enumerated"))
      break;
  }
  GrPoolDestroy(pool);
  if (state.error_occurred() || keepSeconds <= 0) return;
  state.counters["road_pages_per_second"] = static_cast<double>(state.iterations()) / roadSeconds;
  kvdlbench::AtMost(state, "ratio_to_enumeration", roadSeconds / keepSeconds, 1,
                    "printer-font text road vs enumerating and keeping the same glyphs, thread CPU");
}
BENCHMARK(BM_PrinterFontAgainstGlyphEnumeration)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
