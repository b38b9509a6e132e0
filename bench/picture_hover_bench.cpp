// The hover test over the basic page's printer picture (which tray or bin
// lies under the mouse) runs on every mouse move, so it is to be at least
// 20 times faster than painting that picture, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_check.h"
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
constexpr std::int16_t kPrinterPicture = 2067;
constexpr int kWidth = 147, kHeight = 123;
constexpr int kRounds = 50;
constexpr COLORREF kBackdrop = RGB(0xE0, 0xE8, 0xF0);

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_HoverAgainstPaint(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  ctx->resDll2 = LoadLibraryW(u"QX36C7XX.dll");
  DlgInitPage(ctx, nullptr);
  ControlEntry* control = CtxFindControlById(ctx, nullptr, kPrinterPicture);
  if (!kvdlbench::Check(state, control != nullptr, "no printer picture control")) return;
  control->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(target, bitmap);
  UiRecord* record = UiRecordOf(ctx);
  // The hover test walks both tables for points spread over the picture.
  const PictureHitRow* trays = UiGetTrayHitTable(0);
  const PictureHitRow* bins = UiGetOutputHitTable(0);
  double paint = 0, hover = 0;
  int hits = 0;
  for (auto _ : state) {
    record->paintDC = target;
    double start = Seconds();
    for (int i = 0; i < kRounds; ++i) PicPaintControl(ctx, nullptr, control, nullptr, nullptr);
    paint += Seconds() - start;
    record->paintDC = nullptr;
    start = Seconds();
    for (int i = 0; i < kRounds; ++i) {
      POINT point{(i * 7) % kWidth, (i * 13) % kHeight};
      HitRect rect{};
      if (PicHitTest(ctx, &rect, point, trays) != nullptr || PicHitTest(ctx, &rect, point, bins) != nullptr) ++hits;
    }
    hover += Seconds() - start;
  }
  const bool painted = GetPixel(target, 0, 0) == kBackdrop;
  SelectObject(target, old);
  DeleteObject(bitmap);
  DeleteDC(target);
  DeleteDC(screen);
  DestroyWindow(control->hwnd);
  control->hwnd = nullptr;
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, painted, "the printer picture was not painted")) return;
  if (!kvdlbench::Check(state, hits > 0, "the hover test found no tray or bin")) return;
  const double ratio = hover > 0 ? paint / hover : 0;
  state.counters["ratio"] = ratio;
  state.counters["paint_us"] = paint * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  state.counters["hover_us"] = hover * 1e6 / (static_cast<double>(state.iterations()) * kRounds);
  const std::string slow = "the hover test is less than 20 times faster than a paint (" + std::to_string(ratio) + ")";
  kvdlbench::Check(state, ratio >= 20, slow.c_str());
}
BENCHMARK(BM_HoverAgainstPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
