// The graphics DLL loaded by the platform's loader from the driver directory:
// the page player enables, completes and disables a record on a printer of
// the sample model, and records enabled side by side keep the process PATH
// holding the driver directory once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/gdi/driver_hooks.h"
#include "platform/player/player.h"
#include "platform/win32.h"
#include "gr_printer_fixture.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

class GrDll : public GrPrinterTest {
 protected:
  // A parse error is recorded as a failure without stopping the test, and the result is
  // PlayScript's alone. The printer name must match the one GrPrinterTest::SetUp adds.
  static bool Play(const std::string& text, plat::player::PlayReport& report, plat::player::PlayError& error) {
    plat::player::Script script;
    std::string parseError;
    EXPECT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
    return plat::player::PlayScript(script, {u"Office", {}}, report, error);
  }

  PathGuard path_;
};

TEST_F(GrDll, APagelessScriptEnablesAndDisablesARecord) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("job \"enable only\"\ndevmode dmPrintQuality=600\n", report, error))
      << error.what << " (" << error.code << ")";
  EXPECT_EQ(report.pages, 0u);
  EXPECT_EQ(report.jobId, 0u);
  // DrvEnableDriver, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface,
  // DrvDisableSurface, DrvDisablePDEV.
  EXPECT_EQ(report.calls, 6u);
  // GetModuleHandleW takes no reference, so asking does not itself keep the DLL loaded.
  EXPECT_EQ(GetModuleHandleW(u"kvdlgr.dll"), nullptr);  // freed again
}

TEST_F(GrDll, RecordsEnabledSideBySideAddTheDriverDirectoryToPathOnce) {
  HANDLE second = AddSamplePrinter(machine_, u"Annex");
  ASSERT_NE(second, nullptr);
  const std::u16string dir = plat::DriverDirectory();
  // PATH starts from one known entry, set before the DLL loads, so the comparison at the end can
  // be exact.
  SetEnvironmentVariableW(u"PATH", u"C:\\Windows");
  HMODULE dll = LoadLibraryW((dir + u"\\kvdlgr.dll").c_str());
  ASSERT_NE(dll, nullptr) << GetLastError();
  auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dll, "DrvEnableDriver"));
  ASSERT_NE(enableDriver, nullptr);
  DRVENABLEDATA data{};
  ASSERT_TRUE(enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data));
  PFN_DrvEnablePDEV enable = nullptr;
  PFN_DrvDisablePDEV disable = nullptr;
  // DrvEnableDriver returns a table of data.c index and function pairs. The scan relies on no
  // order, and an index not found leaves its pointer null for the assertion below.
  for (ULONG i = 0; i < data.c; ++i) {
    if (data.pdrvfn[i].iFunc == INDEX_DrvEnablePDEV) enable = reinterpret_cast<PFN_DrvEnablePDEV>(data.pdrvfn[i].pfn);
    if (data.pdrvfn[i].iFunc == INDEX_DrvDisablePDEV) disable = reinterpret_cast<PFN_DrvDisablePDEV>(data.pdrvfn[i].pfn);
  }
  ASSERT_TRUE(enable && disable);

  // Sized before the threads start, so each thread writes its own element with no lock and no
  // reallocation.
  std::vector<DHPDEV> made(2, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < made.size(); ++i)
    threads.emplace_back([&, i] {
      GDIINFO gdi{};
      DEVINFO devinfo{};
      // Thread 0 enables on printer_, thread 1 on second.
      made[i] = enable(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                       &devinfo, nullptr, nullptr, i ? second : printer_);
    });
  for (auto& t : threads) t.join();
  // Records are disabled only after both threads have joined, so the two are enabled together
  // whichever thread ran first.
  for (DHPDEV d : made) {
    EXPECT_NE(d, nullptr);
    if (d) disable(d);
  }
  WCHAR buf[4096] = {};
  DWORD n = GetEnvironmentVariableW(u"PATH", buf, 4096);
  // A second add would leave the directory in PATH twice and fail the comparison.
  EXPECT_EQ(std::u16string(buf, n), u"C:\\Windows;" + dir);
  EXPECT_TRUE(FreeLibrary(dll));
  // TearDown closes only printer_.
  ClosePrinter(second);
}

}  // namespace
}  // namespace kvdltest
