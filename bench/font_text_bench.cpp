// Window text: one line of dialog text measured, laid out and drawn onto a
// 32-bit canvas with the dialog font, as a control paints its caption.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/fonts/font_library.h"

namespace {

using namespace plat::fonts;

const std::u16string kCaption = u"Print on both sides (flip on long edge) - 2 copies";

void BM_DrawDialogLine(benchmark::State& state) {
  FontRef font = Realize(LOGFONTW{});
  std::vector<std::uint32_t> pixels(400 * 20, 0xFFFFFF);
  Canvas canvas{pixels.data(), 400, 20, 400, RECT{0, 0, 400, 20}};
  for (auto _ : state) {
    Draw(*font, canvas, 2, 3, kCaption, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kCaption.size()));
}
BENCHMARK(BM_DrawDialogLine);

void BM_LayoutWrappedCaption(benchmark::State& state) {
  FontRef font = Realize(LOGFONTW{});
  for (auto _ : state) {
    TextLayout layout = LayoutText(*font, kCaption, RECT{0, 0, 120, 60}, DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS);
    benchmark::DoNotOptimize(layout.lines.data());
  }
}
BENCHMARK(BM_LayoutWrappedCaption);

void BM_RealizeAndMeasure(benchmark::State& state) {
  for (auto _ : state) {
    FontRef font = Realize(LOGFONTW{});
    benchmark::DoNotOptimize(Extent(*font, kCaption).cx);
  }
}
BENCHMARK(BM_RealizeAndMeasure);

}  // namespace
