// Settings files on the sample model: a plain save and a plain load of one
// printer's section in a file that also holds 0, 100 or 1000 other sections.
// Each call reads the file once and a save rewrites it once, so the time
// grows with the file's size, not with the number of items times its size:
// BM_SettingsFileGrowth holds a load and a save of a file of 1000 other
// sections to at most twice the time per file byte of one of 100.
// And a plain load whose file brings a custom size, a stamp and a quality set
// with the job settings in place: the read, the fix-ups with their nested
// saves of the printer's stored lists, and the merge.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"
#include "sample_model.h"

namespace {

constexpr const WCHAR* kFile = u"C:\\settings.qst";

// Writes file with otherSections other printers' sections, each about the
// size of one saved section, then saves the printer's section into it; the
// file's size.
std::uint64_t WriteSettingsFile(const WCHAR* file, int otherSections, kvdlbench::BenchMachine& machine,
                                SettingsContext* ctx) {
  std::string text;
  for (int i = 0; i < otherSections; ++i) {
    text += "[Other" + std::to_string(i) + "]\r\n";
    for (int k = 0; k < 40; ++k) text += "kdmKey" + std::to_string(k) + "=" + std::to_string(i * k) + "\r\n";
  }
  HANDLE f = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(f);
  QstSaveSettings(machine.printer, file, 0, ctx);
  f = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD size = GetFileSize(f, nullptr);
  CloseHandle(f);
  return size;
}

struct FileBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  explicit FileBench(int otherSections) : FileBench() { WriteSettingsFile(kFile, otherSections, machine, &sample.ctx); }
  FileBench() {
    sample.ctx.printer = machine.printer;
    plat::WCopy(sample.ctx.work->driverName, kDriverNameChars, u"Bench");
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

// A load and a save of a file of 100 and of 1000 other sections, side by
// side in each iteration (thread CPU time); the median of the iterations'
// ratios of time per file byte, large file against small.
void BM_SettingsFileGrowth(benchmark::State& state) {
  FileBench b;
  if (!b.sample.Ready(state)) return;
  constexpr const WCHAR* kSmall = u"C:\\small.qst";
  constexpr const WCHAR* kLarge = u"C:\\large.qst";
  const double smallBytes = static_cast<double>(WriteSettingsFile(kSmall, 100, b.machine, &b.sample.ctx));
  const double largeBytes = static_cast<double>(WriteSettingsFile(kLarge, 1000, b.machine, &b.sample.ctx));
  kvdlbench::LetWritesSettle();
  auto loadAndSave = [&](const WCHAR* file, int times) {
    bool ok = true;
    const double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < times; ++i) {
      ok = QstLoadSettings(b.machine.printer, file, 0, &b.sample.ctx) == 1 && ok;
      ok = QstSaveSettings(b.machine.printer, file, 0, &b.sample.ctx) == 1 && ok;
    }
    return ok ? (kvdlbench::ThreadCpuSeconds() - start) / times : -1.0;
  };
  std::vector<double> ratios;
  for (auto _ : state) {
    const double small = loadAndSave(kSmall, 10), large = loadAndSave(kLarge, 2);
    if (!kvdlbench::Check(state, small >= 0 && large >= 0, "not loaded or not saved")) return;
    if (small > 0) ratios.push_back((large / largeBytes) / (small / smallBytes));
  }
  state.counters["file_bytes_small"] = smallBytes;
  state.counters["file_bytes_large"] = largeBytes;
  kvdlbench::AtMost(state, "per_byte_1000/100", kvdlbench::Median(ratios), 2,
                    "settings-file load+save, time per file byte at 1000 vs 100 other sections, thread CPU");
}
BENCHMARK(BM_SettingsFileGrowth)->Iterations(5)->Unit(benchmark::kMillisecond);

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
    CtxSetItemValue(ctx, item::dmPaperSize, 385);  // stored custom size 1
    CtxSetItemValue(ctx, item::kdmFuncSelectWaterMark, 1);
    CtxSetItemValue(ctx, item::kdmWmID, 0);
    CtxSetItemValue(ctx, item::kdmUseUserMacro, 1);
    CtxSetItemValue(ctx, item::kdmUserPrintMacro, 32);  // quality set 0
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
