// Allocation failures inside the printer interface DLL's exports, the DLL
// reached by name as the spooler reaches it, on a printer of the sample
// model: the DEVMODE conversions, the capability queries, the print check,
// the document properties without a sheet, the printer's events and the
// upgrade. Each answers its failure value or its clean answer, the process
// lives and nothing leaks. The exports that show a property sheet run the
// same settings steps as the sheet-less document properties before the
// sheet's window, and are left to the sheet tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export_sweep.h"
#include "platform/gdi/printer_dc.h"
#include "platform/spooler/driver_upgrade.h"
#include "platform/win32.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

// Both DEVMODE buffers have this length and the driver is told the same number; a larger number in
// the calls would let a conversion write past the vectors.
constexpr LONG kDevmodeBytes = 1236;

// Opens the printer with full access as "admin" and keeps that identity for the whole test, then
// puts back the thread's earlier one.
class UiFaultTest : public MachineTest {
 protected:
  void SetUp() override {
    // An assertion that fails inside AddSampleOffice only leaves that function; this wrapper makes
    // SetUp stop too.
    ASSERT_NO_FATAL_FAILURE(AddSampleOffice(machine_));
    saved_ = plat::ThreadIdentity();
    // Comes before OpenPrinterW because PRINTER_ALL_ACCESS includes the right to administer the
    // printer.
    plat::SetThreadIdentity(u"admin");
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &all));
    dll_ = LoadLibraryW(dllPath_.c_str());
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    // Null when SetUp stopped early, and also after the entry point test, which unloads the DLL
    // itself.
    if (dll_ != nullptr) FreeLibrary(dll_);
    if (printer_ != nullptr) ClosePrinter(printer_);
    plat::SetThreadIdentity(saved_);
  }
  template <typename F>
  F Find(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(dll_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  std::u16string saved_;
  std::u16string name_ = u"Office";
  // Kept as a member because the entry point test needs the path again after it has let go of the
  // module.
  std::u16string dllPath_ = plat::DriverDirectory() + u"\\kvdlui.dll";
  HANDLE printer_ = nullptr;
  HMODULE dll_ = nullptr;
};

TEST_F(UiFaultTest, TheSpoolersExportsAnswerFailureWhenMemoryRunsOut) {
  auto convert = Find<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  auto caps = Find<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
  auto query = Find<BOOL (*)(DEVQUERYPRINT_INFO*)>("DevQueryPrintEx");
  auto properties = Find<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  auto sheets = Find<LONG (*)(PROPSHEETUI_INFO*, LPARAM)>("DrvDocumentPropertySheets");
  auto event = Find<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  auto upgrade = Find<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  auto documentEvent = Find<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  // Find reports a missing export but returns null all the same, so this check has to come before
  // the first call.
  ASSERT_TRUE(convert && caps && query && properties && sheets && event && upgrade && documentEvent);

  // The driver's default, warming up what the process keeps.
  std::vector<BYTE> def(kDevmodeBytes);
  LONG size = kDevmodeBytes;
  // The result in def is also the input DEVMODE of the sweeps below, so it must be made before
  // them and stay unchanged.
  ASSERT_TRUE(convert(name_.data(), nullptr, reinterpret_cast<DEVMODEW*>(def.data()), &size, CDM_DRIVER_DEFAULT));
  std::vector<BYTE> out(kDevmodeBytes);
  auto dm = [&] { return reinterpret_cast<DEVMODEW*>(out.data()); };
  SweepExport("DrvConvertDevMode(default)", {.call = [&] {
                // The size goes in as the buffer's length and can come back as the length needed,
                // so each run starts from a fresh copy.
                LONG n = kDevmodeBytes;
                return convert(name_.data(), nullptr, dm(), &n, CDM_DRIVER_DEFAULT) ? Outcome::Succeeded
                                                                                    : Outcome::Failed;
              }});
  SweepExport("DrvConvertDevMode(convert)", {.call = [&] {
                // CDM_CONVERT takes the target format from the output DEVMODE, so that buffer must
                // hold a valid one on entry. It is filled again in each run, as the run before has
                // written to it.
                std::memcpy(out.data(), def.data(), out.size());
                LONG n = kDevmodeBytes;
                return convert(name_.data(), reinterpret_cast<DEVMODEW*>(def.data()), dm(), &n, CDM_CONVERT)
                           ? Outcome::Succeeded
                           : Outcome::Failed;
              }});
  SweepExport("DrvConvertDevMode(351)", {.call = [&] {
                LONG n = kDevmodeBytes;
                return convert(name_.data(), reinterpret_cast<DEVMODEW*>(def.data()), dm(), &n, CDM_CONVERT351)
                           ? Outcome::Succeeded
                           : Outcome::Failed;
              }});

  // With no output buffer the call only counts the papers.
  const DWORD papers = caps(printer_, name_.data(), DC_PAPERS, nullptr, nullptr);
  // Must stand before the vectors are sized: the failure value -1 is 4294967295 as a DWORD and
  // would be taken as the number of papers.
  ASSERT_NE(papers, static_cast<DWORD>(-1));
  std::vector<WORD> list(papers), clean(papers);
  ASSERT_EQ(caps(printer_, name_.data(), DC_PAPERS, clean.data(), nullptr), papers);
  // The right count is not enough: a run that succeeds with other papers in the list is Wrong. The
  // reference list came from a call without a DEVMODE while the swept call passes def, so both
  // must yield the same papers.
  SweepExport("DrvDeviceCapabilities", {.call = [&] {
                const Outcome o = Judge(caps(printer_, name_.data(), DC_PAPERS, list.data(),
                                             reinterpret_cast<DEVMODEW*>(def.data())),
                                        static_cast<DWORD>(-1), papers);
                return o == Outcome::Succeeded && list != clean ? Outcome::Wrong : o;
              }});

  WCHAR message[256];
  SweepExport("DevQueryPrintEx", {.call = [&] {
                // Built inside the call because the callee can write the needed message length
                // back into it.
                DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_,
                                        reinterpret_cast<DEVMODEW*>(def.data()), message, 256, 0};
                return query(&info) ? Outcome::Succeeded : Outcome::Failed;
              }});

  // DM_OUT_BUFFER without DM_IN_PROMPT asks for the settings and shows no dialog. The positive
  // answer is kept as the clean one, against which each swept answer is judged, with -1 as the
  // failure value.
  const LONG propertiesClean = properties(nullptr, printer_, name_.data(), dm(), nullptr, DM_OUT_BUFFER);
  ASSERT_GT(propertiesClean, 0);
  SweepExport("DrvDocumentProperties", {.call = [&] {
                return Judge(properties(nullptr, printer_, name_.data(), dm(), nullptr, DM_OUT_BUFFER), LONG{-1},
                             propertiesClean);
              }});
  // With a null PROPSHEETUI_INFO the LPARAM is a DOCUMENTPROPERTYHEADER and the export works
  // without a sheet. Zero and negative answers both count as failures.
  SweepExport("DrvDocumentPropertySheets", {.call = [&] {
                DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, name_.data(),
                                              reinterpret_cast<DEVMODEW*>(def.data()), dm(), kDevmodeBytes,
                                              DM_IN_BUFFER | DM_OUT_BUFFER};
                return sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? Outcome::Succeeded : Outcome::Failed;
              }});

  SweepExport("DrvPrinterEvent", {.call = [&] {
                return event(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0) ? Outcome::Succeeded : Outcome::Failed;
              }});
  // A named string, since the upgrade structure takes a writable pointer that must stay valid
  // through every run.
  std::u16string dir = plat::DriverDirectory();
  SweepExport("DrvUpgradePrinter", {.call = [&] {
                DRIVER_UPGRADE_INFO_1 info{name_.data(), dir.data()};
                return upgrade(1, reinterpret_cast<LPBYTE>(&info)) ? Outcome::Succeeded : Outcome::Failed;
              }});
  // The clean answer is measured and not assumed, as a driver may answer an event in more than one
  // way that is not a failure.
  const int eventClean = documentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr);
  SweepExport("DrvDocumentEvent", {.call = [&] {
                return Judge(documentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr),
                             DOCUMENTEVENT_FAILURE, eventClean);
              }});
}

TEST_F(UiFaultTest, TheEntryPointRefusesToAttachWhenMemoryRunsOut) {
  // Attaching runs only when a DLL is first mapped; while this reference was held, another load
  // would merely raise the count. The exchange leaves null so that TearDown does not free the
  // module again.
  FreeLibrary(std::exchange(dll_, nullptr));
  SweepEntryPoint(dllPath_);
}

}  // namespace
}  // namespace kvdltest
