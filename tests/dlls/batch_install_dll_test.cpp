// The end of a batch installation inside kvdlui.dll: an application's
// DocumentPropertiesW on a printer whose batch-install file section asks for
// it hands the batch items to the job-control stand-in once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"
#include "support/security_descriptor.h"

namespace kvdltest {
namespace {

class BatchInstallDllTest : public MachineTest {
 protected:
  void SetUp() override {
    InstallDll(machine_, "kvdlui.dll", u"kvdlui.dll");
    InstallDll(machine_, "QXOJC64.DLL", u"QXOJC64.DLL");
    machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", "[Test]\nLog=1\n");
    printer_ = AddSamplePrinter(machine_, u"Office");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  static std::u16string BatchIni() { return u"C:\\Windows\\System32\\KVDL.ini"; }
  // The job-control calls with their arguments, without results and the
  // interface requests.
  std::vector<std::string> Journal() {
    std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("GetInterface ", 0) == 0) continue;
      calls.push_back(line.substr(0, line.find(" -> ")));
    }
    return calls;
  }
  static int CountOf(const std::vector<std::string>& calls, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  void Properties() {
    std::vector<BYTE> dm(1236);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
  }
  static std::u16string DrvInstSet() {
    WCHAR buf[16] = {};
    GetPrivateProfileStringW(u"Office", u"DrvInstSet", u"<absent>", buf, 16, BatchIni().c_str());
    return buf;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(BatchInstallDllTest, DocumentPropertiesFinishesTheBatchInstallationOnce) {
  machine_.WriteFile(BatchIni(), "[Office]\r\nDrvInstSet=1\r\n");
  const int installed = CountOf(Journal(), "set \"Office\"");
  Properties();
  const std::vector<std::string> first = Journal();
  EXPECT_GT(CountOf(first, "set \"Office\""), installed) << ::testing::PrintToString(first);
  EXPECT_EQ(DrvInstSet(), u"0");
  // A second call finds nothing to finish.
  Properties();
  EXPECT_EQ(Journal(), first);
}

// A plain user may not write the batch-install file of the system folder:
// the first call still hands the batch items to job control, and the file
// stays as it was; the user's own record of the file's time keeps later calls
// from handing them again until the file changes.
TEST_F(BatchInstallDllTest, APlainUserFinishesOncePerStateOfTheBatchFile) {
  machine_.WriteFile(BatchIni(), "[Office]\r\nDrvInstSet=1\r\n");
  kvdltest::Descriptor d;
  d.Allow(0, FILE_ALL_ACCESS, kvdltest::Administrators())
      .Allow(0, FILE_ALL_ACCESS, kvdltest::System())
      .Allow(0, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, kvdltest::Users());
  plat::SetThreadIdentity(u"admin");
  ASSERT_TRUE(SetFileSecurityW(BatchIni().c_str(), DACL_SECURITY_INFORMATION, &d.sd)) << GetLastError();
  plat::SetThreadIdentity(u"");
  ASSERT_FALSE(plat::CurrentUserIsAdmin());
  const std::string text = machine_.Read(BatchIni());

  const int installed = CountOf(Journal(), "set \"Office\"");
  Properties();
  const std::vector<std::string> first = Journal();
  EXPECT_GT(CountOf(first, "set \"Office\""), installed) << ::testing::PrintToString(first);
  EXPECT_EQ(machine_.Read(BatchIni()), text);
  Properties();
  EXPECT_EQ(Journal(), first);

  // An administrator changes the file: the next call finishes once more.
  std::filesystem::last_write_time(machine_.Host(BatchIni()),
                                   std::filesystem::last_write_time(machine_.Host(BatchIni())) + std::chrono::hours(1));
  Properties();
  const std::vector<std::string> again = Journal();
  EXPECT_GT(CountOf(again, "set \"Office\""), CountOf(first, "set \"Office\""));
  Properties();
  EXPECT_EQ(Journal(), again);
}

TEST_F(BatchInstallDllTest, WithoutTheMarkerNothingReachesJobControl) {
  machine_.WriteFile(BatchIni(), "[Office]\r\nDrvInstSet=0\r\n");
  // The printer's installation may have spoken to job control already.
  const int before = CountOf(Journal(), "set ");
  Properties();
  EXPECT_EQ(CountOf(Journal(), "set "), before);
}

}  // namespace
}  // namespace kvdltest
