// DrvStartDoc on a record of the sample model with the job-control library
// in the driver directory holding all eleven attributes for the user, against
// DrvStartDoc with the library absent, in the same run. Each start is ended
// again (not timed) so the next may begin. The target: starts with the
// import reach at least 0.2 of the rate without it.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/settings_items.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

std::string BinDir() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

// A built DLL copied into the machine's driver directory.
bool Install(const char* built, const std::u16string& as) {
  std::string host;
  std::error_code ec;
  return plat::MapPath(plat::DriverDirectory() + u"\\" + as, host) &&
         std::filesystem::copy_file(BinDir() + "/" + built, host, std::filesystem::copy_options::overwrite_existing,
                                    ec);
}

// The library's file moved out of the driver directory and back.
bool MoveLibrary(bool present) {
  std::string here, away;
  if (!plat::MapPath(plat::DriverDirectory() + u"\\QXOJC64.DLL", here) ||
      !plat::MapPath(plat::DriverDirectory() + u"\\QXOJC64.off", away))
    return false;
  std::error_code ec;
  std::filesystem::rename(present ? away : here, present ? here : away, ec);
  return !ec;
}

// Every attribute stored for the calling user through the library.
bool StoreAttributes() {
  HMODULE m = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
  auto get = m ? reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(m, kJobControlGetExport)) : nullptr;
  void* table = nullptr;
  bool ok = get && get(517, &table) == 0 && table;
  if (ok) {
    auto* jc = static_cast<JobControlInterface*>(table);
    std::uint64_t session = 0;
    ok = jc->open(u"P", &session) == 0;
    const std::u16string texts[] = {u"1234", u"Owner", u"jobpw", u"uid",  u"Report", u"0123",
                                    u"2",    u"stpw",  u"User",  u"login", u"NetKey"};
    for (std::uint32_t a = 1; ok && a <= 11; ++a)
      ok = jc->setAttribute(session, a, JcKindText, texts[a - 1].c_str(),
                            static_cast<std::uint32_t>((texts[a - 1].size() + 1) * sizeof(WCHAR))) == 0;
    if (session) jc->close(session);
  }
  if (m) FreeLibrary(m);
  return ok;
}

// Seconds of thread time for count started-and-ended documents; negative
// when a start fails.
double StartCycles(SURFOBJ* so, DWORD job, int count) {
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    double start = kvdlbench::ThreadCpuSeconds();
    BOOL ok = DrvStartDoc(so, nullptr, job);
    seconds += kvdlbench::ThreadCpuSeconds() - start;
    if (!ok || !DrvEndDoc(so, 0)) return -1;
  }
  return seconds;
}

void BM_StartDocImport(benchmark::State& state) {
  kvdlbench::SampleModelPrinter printer;
  if (!printer.Ready(state)) return;
  if (!kvdlbench::Check(state, Install("QX36L790.DLL", u"QX36L790.DLL") && Install("QXOJC64.DLL", u"QXOJC64.DLL"),
                        "stand-ins not installed") ||
      !kvdlbench::Check(state, StoreAttributes(), "attributes not stored"))
    return;
  static int anchor;
  DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_ATTACH, nullptr);
  GDIINFO gdi{};
  DEVINFO devinfo{};
  auto* pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi,
                                                  reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo, nullptr,
                                                  nullptr, printer.printer));
  DOC_INFO_1W doc{};
  std::u16string name = u"Starts";
  doc.pDocName = name.data();
  DWORD job = pdev ? StartDocPrinterW(printer.printer, 1, reinterpret_cast<LPBYTE>(&doc)) : 0;
  SURFOBJ so{};
  so.dhpdev = pdev;

  // One start with the library shows the import reached the job.
  bool ok = kvdlbench::Check(state, job != 0, "record or job not made") &&
            kvdlbench::Check(state, StartCycles(&so, job, 1) >= 0, "DrvStartDoc failed");
  if (ok) {
    SettingsItem* item = CtxFindItem(pdev->settings, item::kdmOwnerName);
    const BYTE* field = CtxGetItemAddress(pdev->settings, item);
    ok = kvdlbench::Check(state, field && std::string(reinterpret_cast<const char*>(field)) == "Owner",
                          "the owner was not imported");
  }

  constexpr int kStarts = 50;
  double importSeconds = 0, absentSeconds = 0;
  for (auto _ : state) {
    if (!ok) break;
    double with = StartCycles(&so, job, kStarts);
    ok = kvdlbench::Check(state, with >= 0 && MoveLibrary(false), "starts with the library failed");
    double without = ok ? StartCycles(&so, job, kStarts) : -1;
    ok = ok && kvdlbench::Check(state, without >= 0 && MoveLibrary(true), "starts without the library failed");
    importSeconds += with;
    absentSeconds += without;
  }
  if (pdev) DrvDisablePDEV(pdev);
  if (job) EndDocPrinter(printer.printer);
  DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_DETACH, nullptr);
  if (!ok || importSeconds <= 0 || absentSeconds <= 0) return;
  double starts = static_cast<double>(kStarts) * static_cast<double>(state.iterations());
  double ratio = (starts / importSeconds) / (starts / absentSeconds);
  state.counters["import_starts_per_second"] = starts / importSeconds;
  state.counters["absent_starts_per_second"] = starts / absentSeconds;
  kvdlbench::AtLeast(state, "ratio_to_absent", ratio, 0.2, "DrvStartDoc with job-control import vs without, rate");
}
BENCHMARK(BM_StartDocImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
