// Administrator locks carried into 16 preset files (event 59), the lock
// alternately set and lifted so that every run rewrites each carried
// setting of every file. The carry returns nothing, so the files are read
// back after the loop: a write that was lost fails the run.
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
// The settings those groups carry, by item and the key each file holds it
// under. Every file starts with "7" under each key; the context is given 2
// (a switch item keeps it as 1).
struct Carried {
  std::uint16_t item;
  const char16_t* key;
};
constexpr Carried kCarried[] = {{13, u"dmDefaultSource"},     {54, u"kdmMediaType"},  {56, u"kdmFuncSelectNup"},
                                {91, u"kdmNUPPOSTKind"},      {92, u"kdmNUPType"},    {58, u"kdmFuncSelectDuplex"},
                                {94, u"kdmDuplexType"},       {209, u"kdmPrnMethod"}, {15, u"dmColor"}};
constexpr char16_t kFileValue[] = u"7";
constexpr std::uint64_t kContextValue = 2;

std::u16string PresetFile(int i) { return u"C:\\preset" + plat::FromUtf8(std::to_string(i)) + u".qst"; }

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
      const std::u16string file = PresetFile(i);
      IniWriteString(section.c_str(), u"QstVersion", kFileValue, file.c_str());
      for (const Carried& c : kCarried) IniWriteString(section.c_str(), c.key, kFileValue, file.c_str());
      IniWriteString(section.c_str(), (u"PresetList" + plat::FromUtf8(std::to_string(i))).c_str(), file.c_str(),
                     ini.c_str());
    }
    IniWriteString(section.c_str(), u"Count", u"16", ini.c_str());
    for (const Carried& c : kCarried) CtxSetItemValue(ctx, c.item, kContextValue);
  }

  // True when every file holds what the last carry leaves: while locked the
  // context's value under each key and the file's own under key + "Lock";
  // unlocked its own value back and no "Lock" key.
  bool FilesHold(bool locked) {
    SettingsContext* ctx = &sample.ctx;
    const WCHAR* section = CtxGetPrinterName(ctx);
    for (int i = 0; i < kPresets; ++i) {
      const std::u16string file = PresetFile(i);
      for (const Carried& c : kCarried) {
        const std::u16string lockedValue = plat::FromUtf8(std::to_string(CtxGetItemValue(ctx, c.item)));
        WCHAR value[64] = {}, own[64] = {};
        IniGetString(section, c.key, u"", value, 64, file.c_str());
        IniGetString(section, (std::u16string(c.key) + u"Lock").c_str(), u"", own, 64, file.c_str());
        const bool held = locked ? value == lockedValue && own == std::u16string(kFileValue)
                                 : value == std::u16string(kFileValue) && own[0] == u'\0';
        if (!held) return false;
      }
    }
    return true;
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
  kvdlbench::Check(state, b.FilesHold(locked != 0), "a preset file does not hold the carried lock state");
}
BENCHMARK(BM_LockIntoPresets)->Unit(benchmark::kMillisecond);

}  // namespace
