// The finishing predicates: over their input records, every family member
// and the feed direction per call over a batch of mixed inputs and the most
// expensive record member (the FinBF11 staple positions) on its own; through
// the dispatcher of a settings context with its inputs cached, every
// finishing item and the most expensive one (the Fin100 punch positions,
// which read every input). No call allocates: after the timing, 100 calls
// take no heap block.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_check.h"
#include "heap_peak.h"
#include "bench_context.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/finisher_engine.h"

namespace {

// The punch positions item; the item table gives it no name.
constexpr std::uint16_t kItemPunchPositions = 798;

std::vector<FinInputs> MixedInputs() {
  std::mt19937 rng(7);
  const std::uint16_t papers[] = {1, 5, 6, 8, 9, 11, 12, 13, 93, 256, 512, 517};
  const std::uint16_t machines[] = {144, 150, 157, 158, 162, 165};
  const std::uint16_t staple[] = {33, 34, 49, 50, 65, 66, 67, 68};
  const std::uint16_t punch[] = {1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66};
  std::vector<FinInputs> out(256);
  for (FinInputs& v : out) {
    v.paper = papers[rng() % std::size(papers)];
    v.machine = machines[rng() % std::size(machines)];
    v.landscape = rng() & 1;
    v.feedFlags = static_cast<std::uint8_t>(1 + rng() % 3);
    v.inSource = v.feedFlags;
    v.families = 0x7FF;
    v.fin2000Kind = true;
    v.options = std::uint64_t{1} << (item::kdmOutputOption2TypeFin100 - kFinOptionFirst) |
                std::uint64_t{1} << (item::kdmOutputOption2TypeFIN3EU - kFinOptionFirst) |
                std::uint64_t{1} << (item::kdmOutputOptionTypeFinBF - kFinOptionFirst);
    v.modelSlots = 0xA;
    v.stapleOn = v.punchOn = true;
    v.staplePos = staple[rng() % std::size(staple)];
    v.punchPos = punch[rng() % std::size(punch)];
    v.hasFreeWidth = v.paper == 256;
    v.freeWidth = static_cast<std::int16_t>(9000 + rng() % 4000);
  }
  return out;
}

void BM_FinisherMember(benchmark::State& state) {
  const FinItemRow* row = FinFindItemRow(static_cast<std::uint16_t>(state.range(0)));
  if (!kvdlbench::Check(state, row != nullptr, "no finishing row")) return;
  const std::vector<FinInputs> inputs = MixedInputs();
  auto judgeAll = [&] {
    int sum = 0;
    for (const FinInputs& in : inputs) sum += FinJudgeMember(in, row->family, row->member);
    return sum;
  };
  // The predicates are pure: every pass must judge the batch as the first.
  const int expected = judgeAll();
  for (auto _ : state) {
    if (!kvdlbench::Check(state, judgeAll() == expected, "a pass judged the batch differently")) break;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { FinJudgeMember(inputs.front(), row->family, row->member); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_FinisherMember)->Apply([](benchmark::internal::Benchmark* b) {
  for (int i = 0; i < kFinItemRowCount; ++i) b->Arg(kFinItemRows[i].id);
});

// The worst case: the FinBF11 staple positions, which work out all four of
// its set members first.
void BM_FinisherWorstMember(benchmark::State& state) {
  FinInputs in{};
  in.paper = 8;
  in.machine = 151;
  in.feedFlags = in.inSource = 3;
  in.families = 0x7FF;
  in.stapleOn = true;
  in.staplePos = 68;
  const int expected = FinJudgeMember(in, FinFamily::FinBF11, FinMember::StapleTypeSupport);
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    if (!kvdlbench::Check(state, FinJudgeMember(in, FinFamily::FinBF11, FinMember::StapleTypeSupport) == expected,
                          "the member judged differently")) {
      break;
    }
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { FinJudgeMember(in, FinFamily::FinBF11, FinMember::StapleTypeSupport); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_FinisherWorstMember);

void BM_FinisherFeedDirection(benchmark::State& state) {
  std::vector<FinInputs> inputs = MixedInputs();
  // The last family tried: only FinTolvenaBase installed.
  for (FinInputs& in : inputs) in.families = FinFamilyBit(FinFamily::FinTolvenaBase);
  auto feedAll = [&] {
    std::int32_t sum = 0;
    for (const FinInputs& in : inputs) sum += FinFeedDirection(in);
    return sum;
  };
  const std::int32_t expected = feedAll();
  for (auto _ : state) {
    if (!kvdlbench::Check(state, feedAll() == expected, "a pass found other feed directions")) break;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { FinFeedDirection(inputs.front()); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_FinisherFeedDirection);

// A context on machine 165 whose automatic source finds the output paper
// (A4) portrait in tray 1 and landscape in tray 2, with Fin100's FIN3 EU unit
// and the FinBF unit, punching at 34 and stapling at 68.
struct FinisherContext : kvdlbench::BenchContext {
  FinisherContext() {
    ctx.constants->slot[DrvConstMachineId].number = 165;
    const std::pair<std::uint16_t, std::uint64_t> settings[] = {
        {item::dmDefaultSource, 7},
        {item::kdmOutPaperSize, 9},
        {item::kdmTray1Paper, 9},
        {item::kdmTray2Paper, 9},
        {item::kdmTrayOrient1, 1},
        {item::dmOrientation, 1},
        {item::kdmFuncSelectPunch, 1},
        {item::kdmPunchType, 34},
        {item::kdmFuncSelectStaple, 1},
        {item::kdmStapleType, 68},
        {item::kdmOutputOption2TypeFIN3EU, 1},
        {item::kdmOutputOptionTypeFinBF, 1},
    };
    for (const auto& [id, value] : settings) CtxSetItemValue(&ctx, id, value);
  }
};

void BM_FinisherItemInContext(benchmark::State& state) {
  FinisherContext c;
  const auto id = static_cast<std::uint16_t>(state.range(0));
  const std::int32_t expected = JudgeComputedItem(&c.ctx, id);  // the first read fills the cached inputs
  for (auto _ : state) {
    if (!kvdlbench::Check(state, JudgeComputedItem(&c.ctx, id) == expected, "a cached read differs from the first")) {
      break;
    }
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { JudgeComputedItem(&c.ctx, id); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_FinisherItemInContext)->Apply([](benchmark::internal::Benchmark* b) {
  for (int i = 0; i < kFinItemRowCount; ++i) b->Arg(kFinItemRows[i].id);
  for (int id : {743, 744, 745, 746, 827, 828}) b->Arg(id);
});

// The most expensive item: the Fin100 punch positions read every input.
void BM_FinisherWorstItemInContext(benchmark::State& state) {
  FinisherContext c;
  // The first read fills the cached inputs; on this context the item reads 1.
  if (!kvdlbench::Check(state, JudgeComputedItem(&c.ctx, kItemPunchPositions) == 1,
                        "the punch positions are not offered"))
    return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, JudgeComputedItem(&c.ctx, kItemPunchPositions) == 1,
                          "the punch positions judged differently"))
      break;
  }
  kvdlbench::AtMost(state, "heap_blocks_per_call",
                    kvdlbench::HeapBlocksPerCall(100, [&] { JudgeComputedItem(&c.ctx, kItemPunchPositions); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_FinisherWorstItemInContext);

}  // namespace
