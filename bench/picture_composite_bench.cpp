// Layering a picture: compositing the 4-bit 108 x 91 printer picture with
// its key-colour mask into a paint cache is to cost at most 12 times a plain
// SRCCOPY block transfer of the same size, measured in the same run (thread
// CPU time over all iterations; the median of the iterations' own ratios is
// reported beside it).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/pictures.h"
#include "platform/gdi/dc.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr std::uint16_t kPrinterPicture = 8000;  // 4 bits, white key, in the bitmap DLL
constexpr int kWidth = 108, kHeight = 91;
constexpr int kRounds = 200;

// Thread CPU time: what the painting costs, not the pauses of a busy machine.
double Seconds() { return kvdlbench::ThreadCpuSeconds(); }

void BM_CompositeAgainstBitBlt(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  ctx->resDll2 = LoadLibraryW(u"QX36C7XX.dll");
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC target = CreateCompatibleDC(screen), source = CreateCompatibleDC(screen);
  HBITMAP targetBitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HBITMAP sourceBitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ oldTarget = SelectObject(target, targetBitmap), oldSource = SelectObject(source, sourceBitmap);
  PatBlt(target, 0, 0, kWidth, kHeight, WHITENESS);
  const RECT r{0, 0, kWidth, kHeight};
  // The cache is flushed onto the paint DC, as while a picture paints itself.
  UiRecordOf(ctx)->paintDC = target;
  bool drawn = true;
  // One round of each, its time: kRounds transfers, kRounds composites.
  auto copyRound = [&] {
    const double start = Seconds();
    for (int i = 0; i < kRounds; ++i) BitBlt(target, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY);
    const double seconds = Seconds() - start;
    PatBlt(target, 0, 0, kWidth, kHeight, WHITENESS);
    return seconds;
  };
  auto compositeRound = [&] {
    const double start = Seconds();
    for (int i = 0; i < kRounds; ++i) {
      PicBeginCache(ctx);
      PicComposite(ctx, nullptr, nullptr, target, &r, 0, 0, PicById(kPrinterPicture), kPicTransparent, 1);
      drawn = drawn && UiRecordOf(ctx)->cacheDc != nullptr;
      PicFlushCache(ctx, nullptr, &r);
    }
    return Seconds() - start;
  };
  // One untimed round of each first: the first of either pays for what
  // later ones find ready (the picture loaded, the cache's bitmap made).
  copyRound();
  compositeRound();
  double composite = 0, copy = 0;
  std::vector<double> ratios;  // each iteration's, both timed side by side
  for (auto _ : state) {
    const double copied = copyRound();
    copy += copied;
    const double composited = compositeRound();
    composite += composited;
    if (copied > 0) ratios.push_back(composited / copied);
  }
  // The picture's grey body over the white target, its key left white.
  const bool right = GetPixel(target, 10, 15) == RGB(192, 192, 192) && GetPixel(target, 0, 0) == RGB(255, 255, 255);
  UiRecordOf(ctx)->paintDC = nullptr;
  SelectObject(target, oldTarget);
  SelectObject(source, oldSource);
  DeleteObject(targetBitmap);
  DeleteObject(sourceBitmap);
  DeleteDC(target);
  DeleteDC(source);
  DeleteDC(screen);
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, drawn && right, "the picture was not composited through the cache")) return;
  const double ratio = copy > 0 ? composite / copy : 0;
  state.counters["median_ratio"] = kvdlbench::Median(ratios);
  state.counters["composite_us"] = composite * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  state.counters["bitblt_us"] = copy * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  kvdlbench::AtMost(state, "ratio", ratio, 12, "printer picture composite vs SRCCOPY BitBlt, time");
}
BENCHMARK(BM_CompositeAgainstBitBlt)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
