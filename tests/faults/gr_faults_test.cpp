// Allocation failures inside the graphics DLL's exports and the hooks its
// table hands to GDI, the DLL loaded from the driver directory as GDI loads
// it, on a printer of the sample model: each hook of a one-page document in
// turn, the steps before it run whole and the ones after it run to close
// the job. Every hook answers its failure value or its clean answer, the
// process lives and nothing leaks; a job whose hook failed closes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_sweep.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine.h"
#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

// The steps of a one-page document, in the order GDI calls them.
enum class Step { Enable, Complete, Surface, Job, StartDoc, Escape, StartPage, Fill, SendPage, EndDoc, EndJob, Close };

class GrFaultTest : public MachineTest {
 protected:
  void SetUp() override {
    InstallDll(machine_, "kvdlgr.dll", u"kvdlgr.dll");
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
    printer_ = AddSamplePrinter(machine_, u"Office");
    ASSERT_NE(printer_, nullptr);
    dll_ = LoadLibraryW(dllPath_.c_str());
    ASSERT_NE(dll_, nullptr);
    enableDriver_ = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dll_, "DrvEnableDriver"));
    ASSERT_NE(enableDriver_, nullptr);
    ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof data_, &data_));
    // The engine's brush, made before any allocation fails.
    brush_ = std::make_unique<plat::BrushObject>(0x000000);
  }
  void TearDown() override {
    Close();
    if (dll_ != nullptr) FreeLibrary(dll_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  template <typename Fn>
  Fn Hook(ULONG index) const {
    for (ULONG i = 0; i < data_.c; ++i)
      if (data_.pdrvfn[i].iFunc == index) return reinterpret_cast<Fn>(data_.pdrvfn[i].pfn);
    ADD_FAILURE() << "no hook " << index;
    return nullptr;
  }

  // Runs one step; false when it failed (the step's failure answer).
  bool Run(Step step) {
    switch (step) {
      case Step::Enable: {
        HSURF patterns[6];
        pdev_ = Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            nullptr, nullptr, 6, patterns, sizeof gdi_, reinterpret_cast<ULONG*>(&gdi_), sizeof devinfo_, &devinfo_,
            nullptr, nullptr, printer_);
        if (pdev_ == nullptr) return false;
        // GDI's device for the record: the engine's work, not the hook's.
        UncountedAllocations engineSide;
        engine_ = std::make_unique<plat::EngineDevice>(pdev_, data_);
        return true;
      }
      case Step::Complete:
        Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev_, engine_->Handle());
        return true;
      case Step::Surface:
        surface_ = Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev_);
        if (surface_ == nullptr) return false;
        so_ = EngLockSurface(surface_);
        return so_ != nullptr;
      case Step::Job: {
        // The spooler's job, which GDI starts before the driver's document.
        DOC_INFO_1W doc{};
        doc.pDocName = docName_.data();
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        return job_ != 0;
      }
      case Step::StartDoc:
        return Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so_, docName_.data(), job_);
      case Step::Escape: {
        const char owner[] = "Owner";
        return Hook<PFN_DrvEscape>(INDEX_DrvEscape)(so_, kOwnerEscape, sizeof owner, const_cast<char*>(owner),
                                                           0, nullptr) == 1;
      }
      case Step::StartPage:
        return Hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(so_);
      case Step::Fill: {
        RECTL rect{100, 100, 400, 300};
        return Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                                           nullptr, brush_.get(), nullptr, 0xF0F0);
      }
      case Step::SendPage:
        return Hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(so_);
      case Step::EndDoc:
        ended_ = true;
        return Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so_, 0);
      case Step::EndJob:
        EndDocPrinter(printer_);
        job_ = 0;
        return true;
      case Step::Close:
        Close();
        return true;
    }
    return false;
  }
  // The surface and record given back, the job ended: what GDI does with a
  // device context whatever happened on it.
  void Close() {
    if (job_ != 0) {
      if (so_ != nullptr && !ended_) Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so_, 0);
      EndDocPrinter(printer_);
      job_ = 0;
    }
    ended_ = false;
    if (so_ != nullptr) EngUnlockSurface(std::exchange(so_, nullptr));
    if (surface_ != nullptr) {
      Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev_);
      surface_ = nullptr;
    }
    if (pdev_ != nullptr) Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(std::exchange(pdev_, nullptr));
    engine_.reset();
  }

  static constexpr ULONG kOwnerEscape = 112;  // the job owner's name
  PathGuard path_;
  HANDLE printer_ = nullptr;
  HMODULE dll_ = nullptr;
  PFN_DrvEnableDriver enableDriver_ = nullptr;
  DRVENABLEDATA data_{};
  GDIINFO gdi_{};
  DEVINFO devinfo_{};
  DHPDEV pdev_ = nullptr;
  std::unique_ptr<plat::EngineDevice> engine_;
  HSURF surface_ = nullptr;
  SURFOBJ* so_ = nullptr;
  DWORD job_ = 0;
  std::unique_ptr<plat::BrushObject> brush_;
  bool ended_ = false;
  std::u16string docName_ = u"Faults";
  std::u16string dllPath_ = plat::DriverDirectory() + u"\\kvdlgr.dll";
};

TEST_F(GrFaultTest, EveryHookOfADocumentAnswersFailureWhenMemoryRunsOut) {
  const Step steps[] = {Step::Enable,   Step::Complete, Step::Surface, Step::Job,    Step::StartDoc,
                        Step::Escape,   Step::StartPage, Step::Fill,   Step::SendPage, Step::EndDoc,
                        Step::EndJob,   Step::Close};
  // The spooler's job is no hook of the DLL's: its start and end are not
  // swept.
  const char* const names[] = {"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", nullptr,
                               "DrvStartDoc",   "DrvEscape",       "DrvStartPage",     "DrvBitBlt",
                               "DrvSendPage",   "DrvEndDoc",       nullptr,            "DrvDisablePDEV"};
  // A whole document first: what the process keeps (the compiled model) is
  // loaded before the sweeps count.
  for (Step s : steps) ASSERT_TRUE(Run(s)) << static_cast<int>(s);
  for (std::size_t at = 0; at < std::size(steps); ++at) {
    if (names[at] == nullptr) continue;
    SweepExport(names[at], {.before = [&] {
                              for (std::size_t i = 0; i < at; ++i) ASSERT_TRUE(Run(steps[i])) << static_cast<int>(steps[i]);
                            },
                            .call = [&] { return Run(steps[at]) ? Outcome::Succeeded : Outcome::Failed; },
                            .after = [&] {
                              // The rest of the document, as far as it goes, and
                              // everything given back.
                              for (std::size_t i = at + 1; i < std::size(steps) && pdev_ != nullptr; ++i)
                                Run(steps[i]);
                              Close();
                            }});
  }
}

// DrvEnableDriver hands out the table; loading the DLL runs its entry point,
// which refuses to attach when memory runs out.
TEST_F(GrFaultTest, TheDriverExportsAnswerFailureWhenMemoryRunsOut) {
  DRVENABLEDATA data{};
  SweepExport("DrvEnableDriver", {.call = [&] {
                return enableDriver_(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data) ? Outcome::Succeeded
                                                                                     : Outcome::Failed;
              }});
  FreeLibrary(std::exchange(dll_, nullptr));
  SweepEntryPoint(dllPath_);
}

}  // namespace
}  // namespace kvdltest
