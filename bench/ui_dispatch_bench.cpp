// Messages dispatched per second through a subclassed dialog: each posted
// message is taken from the queue, passes the dialog keys, the subclass
// procedure, the dialog's default procedure and its dialog procedure.
#include <benchmark/benchmark.h>

#include "bench_check.h"

#include "../tests/platform/ui/template_builder.h"
#include "platform/win32.h"

namespace {

constexpr int kBatch = 1000;

WNDPROC g_dialogClassProc = nullptr;
LRESULT CALLBACK Subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProcW(g_dialogClassProc, h, msg, wp, lp);
}

// WM_USER messages the dialog procedure got.
long g_delivered = 0;

INT_PTR CALLBACK DialogProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_USER) {
    ++g_delivered;
    SetWindowLongPtrW(h, DWLP_MSGRESULT, GetWindowLongPtrW(h, DWLP_MSGRESULT) + 1);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

void BM_SubclassedDialogDispatch(benchmark::State& state) {
  plat::SetTestClock(plat::kFileTimeUnixEpoch, 0);
  kvdltest::TemplateBuilder b;
  b.style |= WS_VISIBLE;
  kvdltest::AlignedTemplate tmpl(b.Bytes());
  HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, DialogProc, 0);
  if (!kvdlbench::Check(state, dlg != nullptr, "dialog not made")) {
    plat::UseRealClock();
    return;
  }
  g_dialogClassProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  long expected = g_delivered;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostMessageW(dlg, WM_USER, 0, 0);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &m)) DispatchMessageW(&m);
    expected += kBatch;
    if (!kvdlbench::Check(state, g_delivered == expected, "messages not dispatched")) break;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  DestroyWindow(dlg);
  plat::UseRealClock();
}
BENCHMARK(BM_SubclassedDialogDispatch);

}  // namespace
