// Painting a tiled text stamp into a portrait page preview (frame 50 x 69,
// the preview 48 x 67, laid into the picture cache) is to cost at most 3
// times as many TextOutW calls of the stamp text on a memory DC of the same
// size as the preview draws stamps, both measured in the same run (the
// fastest of ten iterations of each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/preview_draw.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "platform/gdi/dc.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kFrameW = 50, kFrameH = 69, kW = kFrameW - 2, kH = kFrameH - 2;
constexpr int kCacheW = 55, kCacheH = 50;
constexpr int kRounds = 100;
constexpr const char16_t* kText = u"COPY";
// The stamp items the preview reads, as page initialisation resolves them.
constexpr PreviewBlock kStampItems{ExtraKind::Preview,
                                   {929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 0}};

// Thread CPU time: what the painting costs, not the pauses of a busy machine.
double Seconds() { return kvdlbench::ThreadCpuSeconds(); }

struct MemoryDc {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  MemoryDc(int w, int h) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~MemoryDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// The text origins the preview draws, read from one drawing's log.
std::vector<POINT> StampOrigins(SettingsContext* ctx) {
  MemoryDc probe(kW, kH);
  PreviewDrawStamp(ctx, kStampItems.slots, nullptr, probe.dc, kW, kH);
  std::vector<POINT> origins;
  for (const std::string& line : plat::dc::DrawLog(probe.dc)) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "TextOut %d,%d", &x, &y) == 2) origins.push_back(POINT{x, y});
  }
  return origins;
}

// The cache's pixels the stamp darkened (the small letters are smoothed).
int InkedPixels(HDC dc) {
  int n = 0;
  for (int y = 0; y < kCacheH; ++y)
    for (int x = 0; x < kCacheW; ++x) n += GetPixel(dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
  return n;
}

void BM_TiledStampPreviewAgainstTextOut(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  UiRecord* record = ctx != nullptr ? UiRecordOf(ctx) : nullptr;
  if (!kvdlbench::Check(state, record != nullptr, "context creation failed")) return;
  // A black 72-point "COPY" tiled over an A4 page at 600 dpi.
  const struct {
    std::uint16_t id;
    std::uint64_t value;
  } values[] = {{38, 600}, {47, 7016}, {48, 4961}, {60, 1},  {117, 1}, {940, 1},
                {947, 0},  {937, 100}, {946, 72},  {944, 0}, {938, 0}, {935, 0}};
  for (const auto& v : values) CtxSetItemValue(ctx, v.id, v.value);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmChar), kText);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmFontName), u"Arial");
  ControlEntry control{};
  control.controlId = 2039;
  control.extra = &kStampItems;
  const std::vector<POINT> origins = StampOrigins(ctx);

  // The same number of TextOutW calls in the preview's font.
  MemoryDc plain(kW, kH);
  HFONT font = PreviewMakeFont(nullptr, PreviewFontChoice{u"Arial", 72, 0, 0, 4961, 600}, 0);
  HGDIOBJ oldFont = SelectObject(plain.dc, font);
  SetBkMode(plain.dc, TRANSPARENT);
  MemoryDc cache(kCacheW, kCacheH);
  record->cacheDc = cache.dc;
  const RECT area{0, 0, kCacheW, kCacheH};
  // The fastest iteration of each, so that a busy machine's pauses do not
  // decide the ratio.
  double own = 1e9, platform = 1e9;
  for (auto _ : state) {
    double start = Seconds();
    for (int i = 0; i < kRounds; ++i)
      for (const POINT& at : origins) TextOutW(plain.dc, at.x, at.y, kText, 4);
    platform = std::min(platform, Seconds() - start);
    start = Seconds();
    for (int i = 0; i < kRounds; ++i) PicDrawStampPreview(ctx, &control, kFrameW, kFrameH, nullptr, &area);
    own = std::min(own, Seconds() - start);
  }
  const int stamped = InkedPixels(cache.dc);
  record->cacheDc = nullptr;
  SelectObject(plain.dc, oldFont);
  DeleteObject(font);
  CtxRelease(ctx, CtxReleaseDestroy);

  const double ratio = platform > 0 ? own / platform : 0;
  state.counters["stamps"] = static_cast<double>(origins.size());
  state.counters["preview_us"] = own * 1e6 / kRounds;
  state.counters["textout_us"] = platform * 1e6 / kRounds;
  if (!kvdlbench::Check(state, origins.size() > 4, "the tiled stamp did not repeat over the preview")) return;
  if (!kvdlbench::Check(state, stamped > 0, "the stamp did not reach the picture cache")) return;
  kvdlbench::AtMost(state, "ratio", ratio, 3, "tiled stamp preview vs TextOutW of its stamps, time");
}
BENCHMARK(BM_TiledStampPreviewAgainstTextOut)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
