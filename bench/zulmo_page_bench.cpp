// The UI plug-in's page: binding the plug-in, asking for its page, adding it
// and releasing everything again (ZulmoPageAdd then ZulmoPageRelease) is to
// run at least half as often per second as a bare LoadLibraryW/FreeLibrary
// pair of the plug-in's DLL, measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/plugins.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/zulmo_page.h"

namespace {

// SetUpPlugin copies the DLL to this place and registers the same path, and the bare loop loads it
// from here, so both sides measure one file. The directory is spelled out again in SetUpPlugin and
// must stay in step.
constexpr const WCHAR* kPluginPath = u"C:\\Program Files\\TARVO\\ZulmoUI\\ZULMOUI.DLL";
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

std::string BinDir() {
  char self[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. A failure
  // gives an empty directory.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

// The common UI's side: the page is taken (and destroyed here).
LONG_PTR TakePage(HANDLE, UINT function, LPARAM page, LPARAM) {
  // Returning 0 tells the caller that nothing was added, which is the answer to any other function
  // code or a null page.
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE || page == 0) return 0;
  // No property sheet is ever shown here, so the page has to be destroyed by hand or each round
  // would leak one. The value returned afterwards only signals success; the handle is no longer
  // usable.
  DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(page));
  return page;
}

// The plug-in installed and registered, and printer Z of a model-list
// driver (P's description) listing it; Z's handle, or null.
HANDLE SetUpPlugin() {
  std::string dir;
  std::error_code ec;
  if (!plat::MapPath(u"C:\\Program Files\\TARVO\\ZulmoUI", dir)) return nullptr;
  std::filesystem::create_directories(dir, ec);
  // An error from creating the directory is not looked at separately, since the copy then fails as
  // well. Overwriting lets the set-up run again over a DLL left from an earlier run.
  if (!std::filesystem::copy_file(BinDir() + "/ZULMOUI.DLL", dir + "/ZULMOUI.DLL",
                                  std::filesystem::copy_options::overwrite_existing, ec)) {
    return nullptr;
  }
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kPluginRegKey) + u"\\ZulmoUI\\" + plat::Widen(kZulmoPluginId);
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  const std::u16string install = kPluginPath;
  // Registry strings are sized in bytes with their NUL: the 42 characters of the path give (42 +
  // 1) * 2 = 86.
  RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                 static_cast<DWORD>((install.size() + 1) * 2));
  RegCloseKey(key);
  // The driver and printer structures take pointers to writable text, hence named strings instead
  // of literals. They must outlive the calls that read them.
  std::u16string drv = u"TARVO KVDL P5200", gr = u"kvdlgr.dll", model = u"m.kpd", ui = u"kvdlui.dll";
  DRIVER_INFO_3W di{3, drv.data(), nullptr, gr.data(), model.data(), ui.data(), nullptr, nullptr, nullptr, nullptr};
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return nullptr;
  std::u16string name = u"Z", port = u"FILE:";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = drv.data();
  // The printer names its driver, so the driver has to be added first.
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (printer == nullptr) return nullptr;
  // The count and the numbered values belong together: one plug-in means a count of 1 and the
  // single name PluginID0.
  DWORD count = 1;
  std::u16string countName = kPluginIdCountValue, idName = u"PluginID0", id = plat::Widen(kZulmoPluginId);
  SetPrinterDataW(printer, countName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), sizeof count);
  SetPrinterDataW(printer, idName.data(), REG_SZ, reinterpret_cast<BYTE*>(id.data()),
                  static_cast<DWORD>((id.size() + 1) * 2));
  return printer;
}

void BM_PluginPageAgainstBareLoad(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  HANDLE printer = SetUpPlugin();
  if (!kvdlbench::Check(state, printer != nullptr, "plug-in or printer Z not set up")) return;
  SettingsContext* ctx = CtxCreate(printer, printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) {
    ClosePrinter(printer);
    return;
  }
  UiRecord* record = UiRecordOf(ctx);
  record->sheetCallback = reinterpret_cast<void*>(&TakePage);
  record->sheetHandle = record;
  kvdlbench::LetWritesSettle();
  constexpr int kRounds = 20;
  double page = 0, bare = 0;
  for (auto _ : state) {
    bool ok = true;
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds && ok; ++i) {
      // Success needs both the return value 1 and a bound module, so a page reported without a
      // loaded plug-in does not count.
      ok = ZulmoPageAdd(ctx) == 1 && record->plugInPage.module != nullptr;
      // Release runs even after a failed add, so a partly bound plug-in is not left behind. The
      // module field must then be null, which makes the next round bind from the start again.
      ZulmoPageRelease(ctx);
      ok = ok && record->plugInPage.module == nullptr;
    }
    page += kvdlbench::ThreadCpuSeconds() - start;
    // Leaving by break instead of return lets the context and printer be released below.
    if (!kvdlbench::Check(state, ok, "the plug-in's page was not added and released")) break;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds && ok; ++i) {
      HMODULE module = LoadLibraryW(kPluginPath);
      // Each load is paired with its own FreeLibrary; a module left loaded would turn later loads
      // into mere reference counting.
      ok = module != nullptr && FreeLibrary(module) != FALSE;
    }
    bare += kvdlbench::ThreadCpuSeconds() - start;
    if (!kvdlbench::Check(state, ok, "the plug-in's DLL did not load")) break;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  ClosePrinter(printer);
  if (state.error_occurred()) return;
  // Both sums cover the same number of rounds, so the ratio of rates is the inverse ratio of
  // times: 40 ms for pages and 30 ms for bare loads give 0.75, above the limit of 0.5.
  const double rate = page > 0 ? bare / page : 0;
  const double per = static_cast<double>(state.iterations()) * kRounds;
  state.counters["page_us"] = page * 1e6 / per;
  state.counters["bare_load_us"] = bare * 1e6 / per;
  kvdlbench::AtLeast(state, "rate_of_bare", rate, 0.5, "plug-in page add+release vs LoadLibraryW+FreeLibrary, rate");
}
// The fixed count gives 10 * 20 = 200 rounds on each side.
BENCHMARK(BM_PluginPageAgainstBareLoad)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
