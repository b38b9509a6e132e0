// The job header's text: the job-start record of the header fixture model
// (every entry kind and formatter) made by its producer and written through
// SplWriteTextRecord, beside a ready-made text of the same length written
// through the same writer, both in thread CPU time in the same run: the
// counter "ratio" shows how much of a record's cost making its text is.
// It has no bound: a header is made once a job, so its cost counts against
// the job's, and that bound (at most 2% of the driver's CPU for the
// one-page sample letter) is checked by print_job_bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/gr64/gr_stream.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_image.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// The bytes a record writer handed on.
std::uint64_t g_written = 0;
BOOL CountWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD written) {
  g_written += count;
  *written = count;
  return TRUE;
}

// The ready-made text of the comparison.
std::string g_ready;
int ReadyText(SettingsContext*, std::uint32_t capacity, char* buffer, std::uint32_t* length) {
  *length = static_cast<std::uint32_t>(g_ready.size());
  if (buffer && capacity >= g_ready.size()) std::memcpy(buffer, g_ready.data(), g_ready.size());
  return 0;
}

// Printer P enabled, its context running the fixture model, and a stream of
// its own whose output only counts bytes.
struct HeaderBench : kvdlbench::SampleModelPrinter {
  HeaderBench() {
    static int anchor;
    DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_ATTACH, nullptr);
    if (!error.empty()) return;
    std::ifstream in(KVDL_SOURCE_DIR "/tests/code64/gr64/models/HEADER.KPD", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    ModelParseResult* parsed = MdlParseBuffer(text.data(), text.size());
    if (!parsed) {
      error = "fixture model not compiled";
      return;
    }
    const std::uint64_t size = MdlImageSize(parsed);
    image.assign((size + 7) / 8, 0);
    parsed->header.imageSize = static_cast<std::uint32_t>(size);
    if (MdlFlattenModel(image.data(), parsed) == 0) {
      error = "fixture model not laid";
      return;
    }
    MdlRelocateImage(image.data());
    GDIINFO gdi{};
    DEVINFO devinfo{};
    pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                                              sizeof devinfo, &devinfo, nullptr, nullptr, printer));
    if (!pdev) {
      error = "DrvEnablePDEV failed";
      return;
    }
    ctx = pdev->settings;
    sampleModel = ctx->model;
    ctx->model = image.data();
    for (auto [id, value] : {std::pair<std::uint16_t, std::uint64_t>{item::kdmDstResolutionW, 600},
                             {item::kdmMarginOdd, 1200},
                             {item::kdmShiftMarginX, 240},
                             {item::kdmHFPageForm, 2}})
      CtxSetItemValue(ctx, id, value);
    CtxSetItemValue(ctx, item::kdmOwnerName, reinterpret_cast<std::uintptr_t>("Ann Lee"));
    pool = GrPoolCreate();
    owner = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
    std::memset(static_cast<void*>(owner), 0, sizeof(GrPdev));
    owner->pool = pool;
    owner->stream.owner = owner;
    owner->stream.outputModule = reinterpret_cast<HMODULE>(1);
    owner->stream.writeFunction = &CountWrite;
    CmdResetPageBuffer(&owner->stream);
  }
  ~HeaderBench() {
    if (pool) GrPoolDestroy(pool);
    if (pdev) {
      ctx->model = sampleModel;
      DrvDisablePDEV(pdev);
    }
    static int anchor;
    DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_DETACH, nullptr);
  }
  // One job-start record; false when it was not written whole.
  bool Write(GrTextProducer producer, std::uint64_t length) {
    const std::uint64_t before = g_written;
    return SplWriteJobStart(&owner->stream, ctx, producer) && g_written - before == length + kGrRecordHeaderBytes;
  }

  std::vector<std::uint64_t> image;
  GrPdev* pdev = nullptr;
  SettingsContext* ctx = nullptr;
  const void* sampleModel = nullptr;
  GrPool* pool = nullptr;
  GrPdev* owner = nullptr;
};

void BM_JobStartTextRatio(benchmark::State& state) {
  HeaderBench b;
  if (!b.Ready(state)) return;
  // The made text, once, gives the ready-made one its length.
  std::uint32_t length = 0;
  if (!kvdlbench::Check(state, JobMakeJobStartText(b.ctx, 0, nullptr, &length) > 0 && length > 400,
                        "job-start text not measured"))
    return;
  std::vector<char> text(length);
  std::uint32_t filled = 0;
  if (!kvdlbench::Check(state, JobMakeJobStartText(b.ctx, length, text.data(), &filled) == 0 && filled == length,
                        "job-start text not filled"))
    return;
  g_ready.assign(text.data(), length);
  constexpr int kRecords = 200;
  double made = 0, ready = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRecords; ++i)
      if (!kvdlbench::Check(state, b.Write(&JobMakeJobStartText, length), "made record not written")) return;
    made += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRecords; ++i)
      if (!kvdlbench::Check(state, b.Write(&ReadyText, length), "ready-made record not written")) return;
    ready += kvdlbench::ThreadCpuSeconds() - start;
  }
  state.counters["ratio"] = made > 0 ? ready / made : 0;  // no bound: see the top
  state.counters["made_records_per_s"] = made > 0 ? kRecords * state.iterations() / made : 0;
  state.counters["ready_records_per_s"] = ready > 0 ? kRecords * state.iterations() / ready : 0;
  state.counters["text_bytes"] = length;
}
BENCHMARK(BM_JobStartTextRatio)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
