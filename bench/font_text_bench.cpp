// Window text: one line of dialog text measured, laid out and drawn onto a
// 32-bit canvas with the dialog font, as a control paints its caption.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "platform/fonts/font_library.h"

namespace {

using namespace plat::fonts;

const std::u16string kCaption = u"Print on both sides (flip on long edge) - 2 copies";

void BM_DrawDialogLine(benchmark::State& state) {
  FontRef font = Realize(LOGFONTW{});
  if (!kvdlbench::Check(state, font != nullptr, "no dialog font")) return;
  std::vector<std::uint32_t> pixels(400 * 20, 0xFFFFFF);
  Canvas canvas{pixels.data(), 400, 20, 400, RECT{0, 0, 400, 20}};
  for (auto _ : state) {
    Draw(*font, canvas, 2, 3, kCaption, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  // The caption must have left ink.
  bool inked = false;
  for (std::uint32_t p : pixels) inked = inked || p != 0xFFFFFF;
  kvdlbench::Check(state, inked, "nothing drawn");
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kCaption.size()));
}
BENCHMARK(BM_DrawDialogLine);

void BM_LayoutWrappedCaption(benchmark::State& state) {
  FontRef font = Realize(LOGFONTW{});
  if (!kvdlbench::Check(state, font != nullptr, "no dialog font")) return;
  for (auto _ : state) {
    TextLayout layout = LayoutText(*font, kCaption, RECT{0, 0, 120, 60}, DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS);
    if (!kvdlbench::Check(state, layout.lines.size() > 1, "caption not wrapped")) break;
  }
}
BENCHMARK(BM_LayoutWrappedCaption);

void BM_RealizeAndMeasure(benchmark::State& state) {
  for (auto _ : state) {
    FontRef font = Realize(LOGFONTW{});
    if (!kvdlbench::Check(state, font != nullptr && Extent(*font, kCaption).cx > 0, "caption not measured")) break;
  }
}
BENCHMARK(BM_RealizeAndMeasure);

}  // namespace
