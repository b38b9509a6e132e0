// Presets and the undo stack on the sample model and a spooler printer:
// applying a preset from its settings file against applying it from its
// in-memory snapshot, and one push/pop pair of the undo stack (a trial).
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "sample_model.h"

namespace {

// Each benchmark builds its own PresetBench, which saves the context's settings to a file, appends
// that file as a preset and, at the end, empties the undo stack. Setup and teardown stay outside
// the timed loops, and a loop stops at the first call that fails its check.
constexpr const WCHAR* kKey = u"PresetList0";

struct PresetBench {
  // Members are built in this order and destroyed in reverse, after the destructor body, so the
  // machine outlives the context that uses its printer.
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  SettingsContext* ctx = &sample.ctx;
  PresetBench() {
    ctx->printer = machine.printer;
    JobSideCreate(ctx);
    // One preset holding the context's current settings.
    WCHAR dir[kMaxPathChars] = {};
    CtxGetSettingsDir(dir, kMaxPathChars, ctx);
    // The result is ignored, so a directory that already exists is no obstacle.
    CreateDirectoryW(dir, nullptr);
    const std::u16string file = std::u16string(dir) + u"\\bench.qsr";
    QstSaveSettings(ctx->printer, file.c_str(), QstFlagPreset | QstFlagQuiet, ctx);
    PrsAppendPreset(ctx, file.c_str(), u"Bench", u"");
  }
  ~PresetBench() {
    // Pops until the stack reports nothing left; the buffers still held by the work record are
    // freed below, before JobSideFree.
    while (PrsPopUndo(ctx, 0) != 0) {
    }
    for (BYTE* b : ctx->work->undoSnapshot) MemFree(b);
    MemFree(ctx->work->undoOverflow);
    JobSideFree(ctx);
  }
};

void BM_ApplyPresetFromFile(benchmark::State& state) {
  PresetBench b;
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    // The ini error is read only after the apply has returned 1.
    if (!kvdlbench::Check(state, PrsApplyPreset(b.ctx, kKey) == 1 && CtxGetLastIniError(b.ctx) == 0,
                          "preset file not loaded")) {
      break;
    }
  }
}
BENCHMARK(BM_ApplyPresetFromFile)->Unit(benchmark::kMicrosecond);

void BM_ApplyPresetFromSnapshot(benchmark::State& state) {
  PresetBench b;
  if (!b.sample.Ready(state)) return;
  // One untimed apply from the file comes first, leaving only snapshot applies in the loop.
  PrsApplyPreset(b.ctx, kKey);
  for (auto _ : state) {
    if (!kvdlbench::Check(state, PrsPresetSnapshot(b.ctx, kKey, PresetSnapshotMode::Apply) == 1, "no snapshot")) break;
  }
}
BENCHMARK(BM_ApplyPresetFromSnapshot)->Unit(benchmark::kMicrosecond);

void BM_PushPopUndo(benchmark::State& state) {
  PresetBench b;
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    // Each push is matched by a pop, so the stack does not grow with the iteration count.
    PrsPushUndo(b.ctx);
    if (!kvdlbench::Check(state, PrsPopUndo(b.ctx, 1) == 1, "nothing to pop")) break;
  }
}
BENCHMARK(BM_PushPopUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
