// Capability lists and the page-size fit: the paper-code list of the sample
// model (count then fill, as the device capabilities ask), the resolution
// list, and JudgeFitPage on a page that fits and one that falls back. None
// allocates per call: after the timing, 100 calls take no heap block.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "code64/settings/context/item_ids.h"
#include "heap_peak.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/page_fit.h"
#include "sample_model.h"

namespace {

using kvdlbench::SampleContext;

void BM_PaperCodeList(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  // Duplex on or off: the rules leave two papers out or none.
  CtxSetItemValue(&s.ctx, CtxFindSymbolByName("KPD_FuncSelectDuplex")->itemId,
                  static_cast<std::uint64_t>(state.range(0)));
  std::vector<std::uint16_t> codes(64);
  for (auto _ : state) {
    const std::int32_t n = MdlListChoiceCodes(&s.ctx, nullptr, 0, item::dmPaperSize);
    if (!kvdlbench::Check(state, n > 0, "no paper codes")) break;
    if (n > static_cast<std::int32_t>(codes.size())) codes.resize(static_cast<std::size_t>(n));
    if (!kvdlbench::Check(state, MdlListChoiceCodes(&s.ctx, codes.data(), n, item::dmPaperSize) == n,
                          "paper codes not filled")) {
      break;
    }
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call",
                    kvdlbench::HeapBlocksPerCall(100,
                                                 [&] {
                                                   MdlListChoiceCodes(&s.ctx, codes.data(),
                                                                      static_cast<std::int32_t>(codes.size()),
                                                                      item::dmPaperSize);
                                                 }),
                    0, "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_PaperCodeList)->Arg(0)->Arg(1);

void BM_ResolutionList(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  CtxSetItemValue(&s.ctx, item::kdmDstResolutionW, 600);
  std::vector<std::int32_t> pairs(64);
  for (auto _ : state) {
    const std::int32_t n = MdlListResolutions(&s.ctx, nullptr, 0, MdlResolutionMode::Pairs);
    if (!kvdlbench::Check(state, n > 0, "no resolutions")) break;
    if (2 * n > static_cast<std::int32_t>(pairs.size())) pairs.resize(2 * static_cast<std::size_t>(n));  // two values per entry
    if (!kvdlbench::Check(state, MdlListResolutions(&s.ctx, pairs.data(), n, MdlResolutionMode::Pairs) == n,
                          "resolutions not filled")) {
      break;
    }
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { MdlListResolutions(&s.ctx, pairs.data(), static_cast<std::int32_t>(pairs.size() / 2), MdlResolutionMode::Pairs); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_ResolutionList);

// 1200 dpi on a page of the given source width (32124 fits, 32125 not),
// load share 0 and the output paper the same as the paper.
void BM_JudgeFitPage(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  CtxSetItemValue(&s.ctx, item::dmPrintQuality, 1200);
  CtxSetItemValue(&s.ctx, item::kdmOutPaperSize, 1024);
  CtxSetItemValue(&s.ctx, item::kdmSrcPaperLengthDot, 32124);
  CtxSetItemValue(&s.ctx, item::kdmSrcPaperWidthDot, static_cast<std::uint64_t>(state.range(0)));
  const bool fits = state.range(0) == 32124;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, (JudgeFitPage(&s.ctx, FitSide::Source, FitCompare::Equal) == 0) == fits,
                          fits ? "page judged not to fit" : "page judged to fit")) {
      break;
    }
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { JudgeFitPage(&s.ctx, FitSide::Source, FitCompare::Equal); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_JudgeFitPage)->Arg(32124)->Arg(32125);

}  // namespace
