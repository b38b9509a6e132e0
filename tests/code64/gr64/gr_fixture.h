// A machine with printer "P" of the sample model whose graphics DLL is
// kvdlgr.dll, the DLL's process attach run over the linked objects, and a
// device record enabled on it as the engine would, with its engine device.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/settings_items.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace kvdltest {

// What DrvEnablePDEV hands back besides the record.
struct EnableResult {
  GDIINFO gdi{};
  DEVINFO devinfo{};
};

class GrTest : public MachineTest {
 protected:
  static void SetUpTestSuite() { DllMain(ModuleHandle(), DLL_PROCESS_ATTACH, nullptr); }
  static void TearDownTestSuite() { DllMain(ModuleHandle(), DLL_PROCESS_DETACH, nullptr); }
  // A stand-in module handle: the linked objects have no module of their own.
  static HINSTANCE ModuleHandle() {
    static int anchor;
    return reinterpret_cast<HINSTANCE>(&anchor);
  }

  void SetUp() override {
    printer_ = AddSamplePrinter(machine_, u"P");
    ASSERT_NE(printer_, nullptr);
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof enableData_, &enableData_));
  }
  void TearDown() override {
    Disable();
    if (printer_) ClosePrinter(printer_);
    CtxPurgeCache(1);
  }

  // Enables a record with the DEVMODE given (null: none) and completes it
  // with an engine device.
  GrPdev* Enable(DEVMODEW* dm = nullptr) {
    Disable();
    HSURF patterns[6];
    for (HSURF& p : patterns) p = reinterpret_cast<HSURF>(1);
    DHPDEV d = DrvEnablePDEV(dm, nullptr, 6, patterns, sizeof got_.gdi, reinterpret_cast<ULONG*>(&got_.gdi),
                             sizeof got_.devinfo, &got_.devinfo, nullptr, nullptr, printer_);
    if (!d) return nullptr;
    for (HSURF p : patterns) EXPECT_EQ(p, nullptr);
    pdev_ = static_cast<GrPdev*>(d);
    engine_ = std::make_unique<plat::EngineDevice>(d, enableData_);
    DrvCompletePDEV(d, engine_->Handle());
    return pdev_;
  }
  void Disable() {
    if (!pdev_) return;
    DrvDisableSurface(pdev_);
    DrvDisablePDEV(pdev_);
    engine_.reset();
    pdev_ = nullptr;
  }
  // Sets items of the record's context and reads them into the record again.
  void Reload(const std::vector<std::pair<std::uint16_t, std::uint64_t>>& items) {
    for (const auto& [id, value] : items) CtxSetItemValue(pdev_->settings, id, value);
    PlugFreeList(pdev_->filterList);
    pdev_->filterList = nullptr;
    GrLoadPdevSettings(pdev_);
    GrFillGdiInfo(pdev_, sizeof got_.gdi, reinterpret_cast<ULONG*>(&got_.gdi));
    ASSERT_TRUE(GrFillDevInfo(pdev_, sizeof got_.devinfo, &got_.devinfo, got_.gdi.ulHTPatternSize));
  }

  PathGuard path_;
  HANDLE printer_ = nullptr;
  DRVENABLEDATA enableData_{};
  GrPdev* pdev_ = nullptr;
  std::unique_ptr<plat::EngineDevice> engine_;
  EnableResult got_;
};

}  // namespace kvdltest
