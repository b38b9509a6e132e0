// Settings files on the sample model: a plain save and a plain load of one
// printer's section in a file that also holds 0, 100 or 1000 other sections.
// Each call reads the file once and a save rewrites it once, so the time
// grows with the file's size, not with the number of items times its size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_machine.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"
#include "sample_model.h"

namespace {

constexpr const WCHAR* kFile = u"C:\\settings.qst";

struct FileBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  explicit FileBench(int otherSections) {
    EnvInitLocks();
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
  ~FileBench() { EnvDeleteLocks(); }
};

void BM_SettingsFileSave(benchmark::State& state) {
  FileBench b(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(QstSaveSettings(b.machine.printer, kFile, 0, &b.sample.ctx));
}
BENCHMARK(BM_SettingsFileSave)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SettingsFileLoad(benchmark::State& state) {
  FileBench b(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(QstLoadSettings(b.machine.printer, kFile, 0, &b.sample.ctx));
}
BENCHMARK(BM_SettingsFileLoad)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
