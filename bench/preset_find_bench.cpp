// Finding a preset by its name (PresetFindByName) over a list of sixteen,
// the name sought being the last one, against reading the same sixteen name
// keys with GetPrivateProfileStringW alone, in one run, as a ratio of thread
// CPU time: the search runs at least half as fast (at most 2 times the
// reads). Each run checks the index found and the names read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/pages/preset_entries.h"
#include "platform/profile/profile.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr double kMostSlowDown = 2.0;
constexpr int kEntries = 16;

struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

std::u16string Name(int i) {
  const std::string n = "Preset " + std::to_string(i);
  return std::u16string(n.begin(), n.end());
}

void BM_FindByNameAgainstNameReads(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  WCHAR dir[kMaxPathChars] = {};
  bool ok = PrnFindSettingsDir(dir, kMaxPathChars, dll.printer) > 0;
  if (ok) CreateDirectoryW(dir, nullptr);
  SettingsContext* ctx = nullptr;
  if (ok) ctx = CtxOpenWithInfo(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  if (!kvdlbench::Check(state, ok && ctx != nullptr, "no context of the printer")) return;
  const std::u16string ini = CtxGetSettingsIniPath(ctx), section = CtxGetPrinterName(ctx);
  // Sixteen entries, each named after its index.
  std::vector<std::u16string> keys;
  for (int i = 0; i < kEntries && ok; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 1);
    keys.emplace_back(key);
    ok = IniWriteString(section.c_str(), key, Name(i).c_str(), ini.c_str()) != 0;
  }
  ok = ok && IniWriteString(section.c_str(), u"Count", u"16", ini.c_str()) != 0;
  if (!kvdlbench::Check(state, ok, "the preset list could not be written")) {
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    return;
  }
  const std::u16string wanted = Name(kEntries - 1);
  double find = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const std::int32_t found = PresetFindByName(ctx, wanted.c_str(), -1);
    find += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    int matching = 0;
    for (int i = 0; i < kEntries; ++i) {
      WCHAR value[kStoredValueChars] = {};
      GetPrivateProfileStringW(section.c_str(), keys[i].c_str(), u"", value, kStoredValueChars, ini.c_str());
      if (Name(i) == value) ++matching;
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = found == kEntries - 1 && matching == kEntries;
    if (!kvdlbench::Check(state, ok, "the wrong entry was found or a name read wrong")) break;
  }
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  if (!ok) return;
  const double ratio = plain > 0 ? find / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, kMostSlowDown, "PresetFindByName vs reading the 16 name keys, thread CPU");
}
BENCHMARK(BM_FindByNameAgainstNameReads)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
