// The job-merge and preview keys installation writes (InstWriteMergeKeys in
// mode 0: 22 rows, the driver-directory ini read for each, then the
// context's work-record and DEVMODE items saved) against writing the same 22
// keys and values with IniWriteString, in one run, as a ratio of thread CPU
// time: at most 3 times. Every key is checked after each write.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/merge_keys.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr double kMostSlowDown = 3.0;

struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

// The value the driver-directory ini gives a key (path keys under their
// "2k" names), "0" for PresetRefresh, empty for the settings-file keys.
// APIUseFlag is also a work-record item saved under its name after the keys:
// the item's value (0) stands.
std::u16string Expected(const MergeKeyRow& row) {
  if (row.kind == 2 || std::u16string(row.key) == u"APIUseFlag") return u"0";
  if (row.kind != 0) return u"";
  return std::u16string(u"v-") + row.key;
}

// The driver-directory ini's language section with a value for every key.
bool WriteDriverIni() {
  std::string text = "[us]\r\n";
  for (const MergeKeyRow* row = InstGetMergeKeyTable(); row->key != nullptr; ++row) {
    if (row->kind != 0) continue;
    std::string key = plat::ToUtf8(row->key);
    std::string stored = key == "DrvDefJobMergePath" || key == "DrvDefPreviewPath" ? key + "2k" : key;
    text += stored + "=v-" + key + "\r\n";
  }
  std::u16string path = plat::DriverDirectory() + u"\\QX36M759.ini";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  CloseHandle(h);
  return ok;
}

// Whether the section holds every key of the mode-0 rows with its value
// (marker: a value to clear first so a missing write shows).
bool KeysAre(const WCHAR* ini, const WCHAR* section, bool cleared) {
  for (const MergeKeyRow* row = InstGetMergeKeyTable(); row->key != nullptr; ++row) {
    if (row->kind != 0 && row->kind != 2) continue;
    WCHAR value[kMaxPathChars] = {};
    IniGetString(section, row->key, u"<absent>", value, kMaxPathChars, ini);
    if (std::u16string(value) != (cleared ? u"x" : Expected(*row))) return false;
  }
  return true;
}

bool Clear(const WCHAR* ini, const WCHAR* section) {
  bool ok = true;
  for (const MergeKeyRow* row = InstGetMergeKeyTable(); row->key != nullptr; ++row) {
    if (row->kind == 0 || row->kind == 2) ok = IniWriteString(section, row->key, u"x", ini) && ok;
  }
  return ok;
}

void BM_MergeKeysAgainstPlainWrites(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  SettingsContext* ctx = nullptr;
  bool ok = WriteDriverIni();
  WCHAR dir[kMaxPathChars] = {};
  if (ok && PrnFindSettingsDir(dir, kMaxPathChars, dll.printer) > 0) CreateDirectoryW(dir, nullptr);
  if (ok) ctx = CtxOpenWithInfo(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  if (!kvdlbench::Check(state, ok && ctx != nullptr, "no context of the printer or no driver-directory ini")) return;
  const std::u16string ini = CtxGetSettingsIniPath(ctx), section = CtxGetPrinterName(ctx);
  std::vector<std::pair<std::u16string, std::u16string>> plainKeys;
  for (const MergeKeyRow* row = InstGetMergeKeyTable(); row->key != nullptr; ++row) {
    if (row->kind == 0 || row->kind == 2) plainKeys.emplace_back(row->key, Expected(*row));
  }
  double merge = 0, plain = 0;
  for (auto _ : state) {
    ok = Clear(ini.c_str(), section.c_str()) && KeysAre(ini.c_str(), section.c_str(), true);
    double start = kvdlbench::ThreadCpuSeconds();
    ok = InstWriteMergeKeys(ctx, 0, nullptr) == 1 && ok;
    merge += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && KeysAre(ini.c_str(), section.c_str(), false);
    ok = Clear(ini.c_str(), section.c_str()) && ok;
    start = kvdlbench::ThreadCpuSeconds();
    for (const auto& [key, value] : plainKeys) {
      ok = IniWriteString(section.c_str(), key.c_str(), value.c_str(), ini.c_str()) && ok;
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && KeysAre(ini.c_str(), section.c_str(), false);
    if (!kvdlbench::Check(state, ok, "a key was not written with its value")) break;
  }
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  if (!ok) return;
  const double ratio = plain > 0 ? merge / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, kMostSlowDown, "InstWriteMergeKeys vs IniWriteString of the 22 keys, thread CPU");
}
BENCHMARK(BM_MergeKeysAgainstPlainWrites)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
