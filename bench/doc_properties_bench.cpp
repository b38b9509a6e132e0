// An application's DocumentPropertiesW with DM_IN_BUFFER | DM_OUT_BUFFER,
// 100 calls on one printer (the UI DLL's context parked and reused between
// them), against one merge of the same DEVMODE into an open context, in the
// same run: a call may cost at most 3 merges. Every call's answer and the
// copies it gives back are checked.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/ui64/entry/document_properties.h"
#include "platform/modules/modules.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr int kCalls = 100;
constexpr double kMostMerges = 3.0;
constexpr DWORD kMode = DM_IN_BUFFER | DM_OUT_BUFFER;
// The merge flags of the road without a window for that mode.
constexpr std::uint32_t kMergeFlags = kMode | 0x22000008;

// The UI DLL as the spooler loads it from the driver directory: its process
// attach done on P with the sample model, its sheet entry the spooler finds.
struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  LoadedUiDll() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    plat::RegisterModule(u"kvdlui.dll",
                         {{"DrvDocumentPropertySheets", reinterpret_cast<void*>(&DrvDocumentPropertySheets)}}, nullptr,
                         nullptr, 0, plat::DriverDirectory());
  }
  ~LoadedUiDll() {
    plat::UnregisterModule(u"kvdlui.dll");
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
};

DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }

void BM_DocumentPropertiesAgainstMerge(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  // The application's DEVMODE: the printer's own with three copies.
  std::vector<BYTE> in(kUiDevmodeSize), out(kUiDevmodeSize);
  if (!kvdlbench::Check(state,
                        DocumentPropertiesW(nullptr, dll.printer, nullptr, Dm(in), nullptr, DM_OUT_BUFFER) == IDOK,
                        "DocumentPropertiesW gives no DEVMODE")) {
    return;
  }
  Dm(in)->dmCopies = 3;
  Dm(in)->dmFields |= DM_COPIES;
  SettingsContext* ctx =
      CtxOpen(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindDocNoUi));
  if (!kvdlbench::Check(state, ctx != nullptr, "no context of P")) return;
  // The first call set the printer up under its name and parked its
  // context, which the merge's open has just taken: a second call parks one
  // again for the timed calls. The files they wrote settle before the timing
  // starts.
  Dm(out)->dmCopies = 0;
  if (!kvdlbench::Check(state,
                        DocumentPropertiesW(nullptr, dll.printer, nullptr, Dm(out), Dm(in), kMode) == IDOK &&
                            Dm(out)->dmCopies == 3,
                        "the call that parks the context failed")) {
    CtxClose(ctx);
    return;
  }
  kvdlbench::LetWritesSettle();

  double callSeconds = 0, mergeSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    const double t0 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kCalls && ok; ++i) {
      Dm(out)->dmCopies = 0;
      ok = DocumentPropertiesW(nullptr, dll.printer, nullptr, Dm(out), Dm(in), kMode) == IDOK &&
           Dm(out)->dmCopies == 3;
    }
    const double t1 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kCalls && ok; ++i) ok = DmMergePrivate(ctx, Dm(in), kMergeFlags) == 1;
    const double t2 = kvdlbench::ThreadCpuSeconds();
    callSeconds += t1 - t0;
    mergeSeconds += t2 - t1;
    if (!kvdlbench::Check(state, ok, "a call or a merge failed, or the copies did not come back")) break;
  }
  CtxClose(ctx);
  if (!ok) return;
  const double ratio = mergeSeconds > 0 ? callSeconds / mergeSeconds : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCalls);
  kvdlbench::AtMost(state, "merges_per_call", ratio, kMostMerges, "DocumentPropertiesW call vs one DEVMODE merge, time");
}
BENCHMARK(BM_DocumentPropertiesAgainstMerge)->Unit(benchmark::kMillisecond);

// A merge whose DEVMODE carries an application's exchange request with bytes
// 2 to 13 set, against the same merge without one, in the same run: at most
// 2 merges. Every merge's answer is checked, and the request's values in
// the context after it.
constexpr double kMostPlainMerges = 2.0;

void BM_ExchangeRequestMerge(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  SettingsContext* ctx =
      CtxOpen(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindDocNoUi));
  if (!kvdlbench::Check(state, ctx != nullptr, "no context of P")) return;
  std::vector<BYTE> plain(ctx->block, ctx->block + kUiDevmodeSize);
  std::vector<BYTE> request = plain;
  // Kind 1, present; duplex type 2, sorting, punch, staple, bin, resolution,
  // print area, scaling 75 %, 2-up and an output paper.
  const BYTE bytes[14] = {1, 1, 3, 2, 2, 3, 3, 2, 1, 0, 0x03, 0x40, 2, 2};
  std::memcpy(request.data() + kDmExchangeRequest, bytes, sizeof(bytes));

  // The merges timed in turns, each kind first in every other iteration, after
  // one untimed merge of each: the first merge of a kind fills the caches and
  // tables both kinds then share, and whichever ran second would be favoured.
  const auto requestMerge = [&] {
    return DmMergePrivate(ctx, Dm(request), kMergeFlags) == 1 && CtxGetItemValue(ctx, item::kdmDuplexType) == 2;
  };
  const auto plainMerge = [&] { return DmMergePrivate(ctx, Dm(plain), kMergeFlags) == 1; };
  const auto timed = [&](const auto& merge, double* seconds) {
    const double t0 = kvdlbench::ThreadCpuSeconds();
    bool all = true;
    for (int i = 0; i < kCalls && all; ++i) all = merge();
    *seconds += kvdlbench::ThreadCpuSeconds() - t0;
    return all;
  };
  double requestSeconds = 0, plainSeconds = 0;
  bool ok = requestMerge() && plainMerge();
  bool requestFirst = true;
  for (auto _ : state) {
    if (requestFirst) {
      ok = ok && timed(requestMerge, &requestSeconds) && timed(plainMerge, &plainSeconds);
    } else {
      ok = ok && timed(plainMerge, &plainSeconds) && timed(requestMerge, &requestSeconds);
    }
    requestFirst = !requestFirst;
    if (!kvdlbench::Check(state, ok, "a merge failed, or the request's duplex type did not hold")) break;
  }
  CtxClose(ctx);
  if (!ok) return;
  const double ratio = plainSeconds > 0 ? requestSeconds / plainSeconds : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCalls);
  kvdlbench::AtMost(state, "plain_merges_per_request_merge", ratio, kMostPlainMerges, "merge with exchange request vs plain merge, time");
}
BENCHMARK(BM_ExchangeRequestMerge)->Unit(benchmark::kMillisecond);

}  // namespace
