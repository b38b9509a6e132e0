// The hover test of WM_NCHITTEST over the basic page's printer picture,
// through the controls' common window procedure (the page's other windows
// and the later controls looked at, the tray and bin tables tested), against
// the same message to a plain static of the same size (one that answers the
// hit test itself, SS_NOTIFY, as the picture does), measured in the same run:
// at most 4 times the time. Both answers are checked to be HTCLIENT. The
// static lies over the picture on the frame, not on the page: a window of the
// page at the point that is none of its controls takes the point from the
// picture, which would then hand the message on without testing a tray.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kBasicPage = 1002, kPrinterPicture = 2067;
constexpr int kRounds = 1000;

void BM_PictureHoverAgainstPlainStatic(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  HWND frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  PageDescriptor* page = kvdlbench::OpenPage(ctx, kBasicPage, frame);
  ControlEntry* picture = page != nullptr ? CtxFindControlById(ctx, page, kPrinterPicture) : nullptr;
  RECT r{};
  HWND plain = nullptr;
  if (picture != nullptr && picture->hwnd != nullptr && GetWindowRect(picture->hwnd, &r)) {
    POINT at{r.left, r.top};
    ScreenToClient(frame, &at);
    plain = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE | SS_NOTIFY, at.x, at.y, r.right - r.left,
                            r.bottom - r.top, frame, nullptr, nullptr, nullptr);
  }
  if (!kvdlbench::Check(state, plain != nullptr, "the basic page's printer picture could not be made")) {
    if (frame != nullptr) DestroyWindow(frame);
    if (page != nullptr) page->hwnd = nullptr;
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  // A point inside both windows, over the picture's middle.
  const LPARAM point = MAKELONG((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  bool ok = true;
  double hover = 0, direct = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) ok = ok && SendMessageW(picture->hwnd, WM_NCHITTEST, 0, point) == HTCLIENT;
    hover += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) ok = ok && SendMessageW(plain, WM_NCHITTEST, 0, point) == HTCLIENT;
    direct += kvdlbench::ThreadCpuSeconds() - start;
  }
  DestroyWindow(frame);
  page->hwnd = nullptr;
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, ok, "a hit test did not answer HTCLIENT")) return;
  const double ratio = direct > 0 ? hover / direct : 0;
  kvdlbench::AtMost(state, "time_ratio", ratio, 4.0, "printer picture WM_NCHITTEST vs plain static, time");
}
BENCHMARK(BM_PictureHoverAgainstPlainStatic)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
