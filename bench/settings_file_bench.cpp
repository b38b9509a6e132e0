// Settings files on the sample model: a plain save and a plain load of one
// printer's section in a file that also holds 0, 100 or 1000 other sections.
// Each call reads the file once and a save rewrites it once, so the time
// grows with the file's size, not with the number of items times its size.
// And a plain load whose file brings a custom size, a stamp and a quality set
// with the job settings in place: the read, the fix-ups with their nested
// saves of the printer's stored lists, and the merge.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"
#include "sample_model.h"

namespace {

constexpr const WCHAR* kFile = u"C:\\settings.qst";

struct FileBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  explicit FileBench(int otherSections) {
    sample.ctx.printer = machine.printer;
    plat::WCopy(sample.ctx.work->driverName, kDriverNameChars, u"Bench");
    // Other printers' sections of about the size of one saved section.
    std::string text;
    for (int i = 0; i < otherSections; ++i) {
      text += "[Other" + std::to_string(i) + "]\r\n";
      for (int k = 0; k < 40; ++k) text += "kdmKey" + std::to_string(k) + "=" + std::to_string(i * k) + "\r\n";
    }
    HANDLE f = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    CloseHandle(f);
    QstSaveSettings(machine.printer, kFile, 0, &sample.ctx);
  }
};

void BM_SettingsFileSave(benchmark::State& state) {
  FileBench b(static_cast<int>(state.range(0)));
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, QstSaveSettings(b.machine.printer, kFile, 0, &b.sample.ctx) == 1, "not saved")) break;
  }
}
BENCHMARK(BM_SettingsFileSave)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SettingsFileLoad(benchmark::State& state) {
  FileBench b(static_cast<int>(state.range(0)));
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, QstLoadSettings(b.machine.printer, kFile, 0, &b.sample.ctx) == 1, "not loaded")) break;
  }
}
BENCHMARK(BM_SettingsFileLoad)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The job settings in place and a file whose settings name custom size 1, a
// watermark stamp and quality set 0 of the printer's list.
struct FixUpBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  SettingsContext* ctx = &sample.ctx;
  FixUpBench() {
    ctx->printer = machine.printer;
    JobSideCreate(ctx);
    plat::WCopy(ctx->work->driverName, kDriverNameChars, u"Bench");
    WCHAR dir[kMaxPathChars] = {};
    CtxGetSettingsDir(dir, kMaxPathChars, ctx);
    CreateDirectoryW(dir, nullptr);
    const std::u16string quality = std::u16string(dir) + u"\\q0.qsq";
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    IniWriteString(CtxGetPrinterName(ctx), u"QualityCount", u"1", ini);
    IniWriteString(CtxGetPrinterName(ctx), u"QualityList0", quality.c_str(), ini);
    CtxSetItemValue(ctx, 8, 385);    // dmPaperSize: stored custom size 1
    CtxSetItemValue(ctx, 60, 1);     // kdmFuncSelectWaterMark
    CtxSetItemValue(ctx, 118, 0);    // kdmWmID
    CtxSetItemValue(ctx, 176, 1);    // kdmUseUserMacro
    CtxSetItemValue(ctx, 179, 32);   // kdmUserPrintMacro: quality set 0
    QstSaveSettings(machine.printer, kFile, 0, ctx);
  }
  ~FixUpBench() {
    JobSideFree(ctx);
  }
};

void BM_SettingsFileLoadWithFixUps(benchmark::State& state) {
  FixUpBench b;
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, QstLoadSettings(b.machine.printer, kFile, 0, b.ctx) == 1, "not loaded")) break;
  }
}
BENCHMARK(BM_SettingsFileLoadWithFixUps)->Unit(benchmark::kMicrosecond);

}  // namespace
