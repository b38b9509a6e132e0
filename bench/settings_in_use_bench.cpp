// The settings-file dialogs' in-use test (DlgIsSettingsFileInUse) over 16
// preset and 8 quality-set files, the file sought being none of them,
// against reading the same 24 list keys with GetPrivateProfileStringW alone,
// in one run, as a ratio of thread CPU time: the test costs at most 2 times
// the reads. Each run checks the answer and the paths read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "platform/profile/profile.h"

// Times an in-use lookup whose answer must be no, next to a plain read of the same stored paths.
// The printer comes first, then the attach, then a context opened on that printer, which names the
// ini and section that the setup writes and the plain reads use. Keys and paths fill two vectors
// in step, so index i pairs a key with the value it must give back. Setup failures travel in one
// flag that skips the remaining steps and ends the run before any timing.
KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr double kMostSlowDown = 2.0;
constexpr int kPresets = 16, kQualitySets = 8;

struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  // The base class is built before this body runs and torn down after the destructor's, so it is
  // whole at both attach and detach.
  LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

// Widens byte by byte, which is right for ASCII such as the digits and file names used here.
std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_InUseAgainstListReads(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  WCHAR dir[kMaxPathChars] = {};
  bool ok = PrnFindSettingsDir(dir, kMaxPathChars, dll.printer) > 0;
  // The result is not looked at, since the folder may already exist; if it is really absent,
  // creating the first list file fails.
  if (ok) CreateDirectoryW(dir, nullptr);
  SettingsContext* ctx = nullptr;
  if (ok) ctx = CtxOpenWithInfo(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  if (!kvdlbench::Check(state, ok && ctx != nullptr, "no context of the printer")) return;
  const std::u16string ini = CtxGetSettingsIniPath(ctx), section = CtxGetPrinterName(ctx);
  const std::u16string folder = std::u16string(dir);
  // The lists: each entry names a file of its own in the settings folder.
  std::vector<std::u16string> keys, paths;
  // Returns false when the file cannot be created or the ini write fails, and the loops below then
  // stop through ok.
  auto add = [&](const WCHAR* key, const std::u16string& path) {
    keys.emplace_back(key);
    paths.push_back(path);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return IniWriteString(section.c_str(), key, path.c_str(), ini.c_str()) != 0;
  };
  for (int i = 0; i < kPresets && ok; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 0);
    ok = add(key, folder + Text("\\preset" + std::to_string(i) + ".qst"));
  }
  for (int i = 0; i < kQualitySets && ok; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatQualityKey(key, i);
    ok = add(key, folder + Text("\\quality" + std::to_string(i) + ".qst"));
  }
  ok = ok && IniWriteString(section.c_str(), u"Count", Text(std::to_string(kPresets)).c_str(), ini.c_str()) != 0;
  ok = ok && IniWriteString(section.c_str(), u"QualityCount", Text(std::to_string(kQualitySets)).c_str(), ini.c_str()) != 0;
  // Reading the counts back through the context shows that it sees the values written directly to
  // the ini.
  ok = ok && PrsGetPresetCount(ctx) == kPresets && PrsGetQualityCount(ctx) == kQualitySets;
  const std::u16string sought = folder + u"\\free.qst";
  if (!kvdlbench::Check(state, ok, "the preset and quality lists could not be written")) {
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    return;
  }
  double test = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const int used = DlgIsSettingsFileInUse(ctx, sought.c_str());
    test += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    std::size_t matching = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // A missing key yields the empty default, which equals no stored path, so matching then ends
      // below 24.
      WCHAR value[kMaxPathChars] = {};
      GetPrivateProfileStringW(section.c_str(), keys[i].c_str(), u"", value, kMaxPathChars, ini.c_str());
      if (paths[i] == value) ++matching;
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = used == 0 && matching == keys.size();
    if (!kvdlbench::Check(state, ok, "the file was taken as in use or a list path read wrong")) break;
  }
  // A failed pass breaks out to here, so the context is released before the early return.
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  if (!ok) return;
  // For example, 3 ms of tests over 2 ms of reads gives 1.5, inside the limit of 2.0.
  const double ratio = plain > 0 ? test / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, kMostSlowDown, "DlgIsSettingsFileInUse vs reading the 24 list keys, thread CPU");
}
BENCHMARK(BM_InUseAgainstListReads)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
