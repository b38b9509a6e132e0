// Loading a page's picture by id: the range lookup that names the DLL, then
// LoadBitmapW, is to cost at most 1.5 times LoadBitmapW on the already known
// module, measured in the same run over every picture of the placement
// table.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kRounds = 50;

// The thread's own processor time: the machine's other work does not count.
double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_LoadByIdAgainstLoadBitmap(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  ctx->resDll2 = LoadLibraryW(u"QX36C7XX.dll");
  // Every picture of the table with the module its range names.
  std::vector<std::pair<std::int32_t, HMODULE>> pictures;
  for (const PlacementRow* r = UiGetPicturePlacementTable(); r->pictureId != 0; ++r) {
    const PictureSource source = UiFindPictureSource(r->pictureId);
    pictures.emplace_back(r->pictureId, source == PictureSource::BitmapDll ? ctx->resDll2 : ctx->resDll);
  }
  double byId = 0, known = 0;
  std::size_t missing = 0;
  // The two ways take turns, each round starting with the other one, so
  // neither gains from warm caches.
  auto direct = [&]() {
    const double start = Seconds();
    for (const auto& [id, module] : pictures) {
      HBITMAP b = LoadBitmapW(module, MAKEINTRESOURCEW(id));
      missing += b == nullptr;
      DeleteObject(b);
    }
    return Seconds() - start;
  };
  auto viaRanges = [&]() {
    const double start = Seconds();
    for (const auto& picture : pictures) {
      HBITMAP b = ResLoadBitmapById(ctx, picture.first);
      missing += b == nullptr;
      DeleteObject(b);
    }
    return Seconds() - start;
  };
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      if (i % 2 == 0) {
        known += direct();
        byId += viaRanges();
      } else {
        byId += viaRanges();
        known += direct();
      }
    }
  }
  FreeLibrary(ctx->resDll2);
  ctx->resDll2 = nullptr;
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, !pictures.empty() && missing == 0, "a picture of the table did not load")) return;
  const double ratio = known > 0 ? byId / known : 0;
  state.counters["pictures"] = static_cast<double>(pictures.size());
  const double loads = static_cast<double>(state.iterations()) * kRounds * static_cast<double>(pictures.size());
  state.counters["by_id_us"] = byId * 1e6 / loads;
  state.counters["load_bitmap_us"] = known * 1e6 / loads;
  kvdlbench::AtMost(state, "ratio", ratio, 1.5, "picture load by id vs LoadBitmapW on the known module, time");
}
BENCHMARK(BM_LoadByIdAgainstLoadBitmap)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
