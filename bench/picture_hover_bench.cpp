// The hover test over the basic page's printer picture (which tray or bin
// lies under the mouse, PicHitTest over the tray and bin tables with their
// conditions) runs on every mouse move. It is compared with the plainest
// test of the same kind: the same points against every row's rectangle of
// the same tables, without conditions or offsets, measured in the same run
// in thread CPU time: no more than its time (the test's index of the rows
// each point may lie in is what keeps it there). Both must find a row.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kWidth = 147, kHeight = 123;
constexpr int kRounds = 2000;

// The point of round i, spread over the picture.
POINT PointOf(int i) { return POINT{(i * 7) % kWidth, (i * 13) % kHeight}; }

// The first row of a table whose rectangle holds the point; null when none.
const PictureHitRow* PlainHit(const PictureHitRow* table, POINT point) {
  for (const PictureHitRow* row = table; row->valueId != 0; ++row)
    if (point.x >= row->rect.left && point.x < row->rect.right && point.y >= row->rect.top &&
        point.y < row->rect.bottom)
      return row;
  return nullptr;
}

void BM_HoverAgainstPlainRectTest(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  DlgInitPage(ctx, nullptr);
  const PictureHitRow* trays = UiGetTrayHitTable(0);
  const PictureHitRow* bins = UiGetOutputHitTable(0);
  double hover = 0, plain = 0;
  int hits = 0, plainHits = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      const POINT point = PointOf(i);
      if (PicHitTest(ctx, nullptr, point, trays) != nullptr || PicHitTest(ctx, nullptr, point, bins) != nullptr) ++hits;
    }
    hover += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      const POINT point = PointOf(i);
      if (PlainHit(trays, point) != nullptr || PlainHit(bins, point) != nullptr) ++plainHits;
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, hits > 0 && plainHits > 0, "the hover test found no tray or bin")) return;
  const double rounds = static_cast<double>(state.iterations()) * kRounds;
  state.counters["hover_ns"] = hover * 1e9 / rounds;
  state.counters["plain_ns"] = plain * 1e9 / rounds;
  kvdlbench::AtMost(state, "ratio", plain > 0 ? hover / plain : 0, 1,
                    "PicHitTest over trays and bins vs plain rectangle test of the same rows, thread CPU");
}
BENCHMARK(BM_HoverAgainstPlainRectTest)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
