// Administrator locks carried into 16 preset files (event 59), the lock
// alternately set and lifted so that every run rewrites each carried
// setting of every file.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/ucf_module_locks.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "sample_model.h"

namespace {

constexpr int kPresets = 16;
// The lock bits of the six carried groups.
constexpr std::uint16_t kLockBits[] = {10419, 10420, 10421, 10423, 10424, 10426};

struct LockBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  LockBench() {
    SettingsContext* ctx = &sample.ctx;
    ctx->printer = machine.printer;
    const std::u16string section = CtxGetPrinterName(ctx);
    std::u16string ini = CtxGetSettingsIniPath(ctx);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    for (int i = 0; i < kPresets; ++i) {
      const std::u16string n = plat::FromUtf8(std::to_string(i));
      const std::u16string file = u"C:\\preset" + n + u".qst";
      for (const char16_t* key : {u"QstVersion", u"dmDefaultSource", u"kdmMediaType", u"kdmFuncSelectNup",
                                  u"kdmNUPPOSTKind", u"kdmNUPType", u"kdmFuncSelectDuplex", u"kdmDuplexType",
                                  u"kdmPrnMethod", u"dmColor"}) {
        IniWriteString(section.c_str(), key, u"7", file.c_str());
      }
      IniWriteString(section.c_str(), (u"PresetList" + n).c_str(), file.c_str(), ini.c_str());
    }
    IniWriteString(section.c_str(), u"Count", u"16", ini.c_str());
  }
};

void BM_LockIntoPresets(benchmark::State& state) {
  LockBench b;
  if (!b.sample.Ready(state)) return;
  std::uint64_t locked = 0;
  for (auto _ : state) {
    locked ^= 1;
    for (std::uint16_t bit : kLockBits) CtxSetItemValue(&b.sample.ctx, bit, locked);
    UcfLockIntoPresets(&b.sample.ctx);
  }
}
BENCHMARK(BM_LockIntoPresets)->Unit(benchmark::kMillisecond);

}  // namespace
