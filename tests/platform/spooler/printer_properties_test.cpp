// PrinterProperties: the spooler shows the configuration DLL's device sheet
// (DrvDevicePropertySheets) through the common property-sheet UI, below a
// function of its own that takes the result the driver passes up; the DLL's
// own, older export of the same name stays its own: each caller reaches the
// function its own name means.
#include <filesystem>

#include "spooler_fixture.h"

namespace {

using kvdltest::SpoolerTest;
namespace ui = plat::ui;

using LogFn = const char* (*)();
using ResetFn = void (*)();
using CallFn = BOOL (*)(HANDLE);
using AddressFn = void* (*)();

class PrinterPropertiesTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    plat::SetTestClock(plat::kFileTimeUnixEpoch, 100000);
    ui::ResetDriving();
    // The sheet test driver is the printer's configuration DLL.
    plat::UnregisterModule(u"kvdlui.dll");
    std::filesystem::copy_file(kvdltest::BinDir() + "/kvdlprops.dll", machine_.Host(kConfigPath),
                               std::filesystem::copy_options::skip_existing);
    dll_ = LoadLibraryW(kConfigPath.c_str());
    ASSERT_NE(dll_, nullptr);
    log_ = reinterpret_cast<LogFn>(GetProcAddress(dll_, "SheetDriverLog"));
    reset_ = reinterpret_cast<ResetFn>(GetProcAddress(dll_, "SheetDriverReset"));
    ASSERT_TRUE(log_ && reset_);
    printer_ = Open(kPrinter);
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    ClosePrinter(printer_);
    if (dll_) FreeLibrary(dll_);
    for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
    ui::ResetDriving();
    plat::UseRealClock();
    plat::UnregisterModule(u"kvdlui.dll");
  }
  const std::u16string kConfigPath = plat::DriverDirectory() + u"\\kvdlui.dll";
  HMODULE dll_ = nullptr;
  LogFn log_ = nullptr;
  ResetFn reset_ = nullptr;
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterPropertiesTest, TheSpoolerShowsTheDriversDeviceSheet) {
  struct Case {
    ui::Action action;
    BOOL answer;
    ACCESS_MASK access;
    std::string log;
  };
  const Case cases[] = {
      // The spooler's function is the sheet's top: it answers the header,
      // and the driver's result reaches it through the driver's own.
      // A handle that may not administer the printer shows it read-only.
      {ui::PressOk(), TRUE, PRINTER_ALL_ACCESS, "init printer,destroy 1,set_result 1"},
      {ui::PressCancel(), FALSE, PRINTER_ALL_ACCESS, "init printer,destroy 0"},
      {ui::PressOk(), TRUE, PRINTER_ACCESS_USE, "init printer read-only,destroy 1,set_result 1"},
  };
  for (const Case& c : cases) {
    reset_();
    HANDLE h = nullptr;
    {
      // An administrator may ask for every right.
      kvdltest::AsUser admin(u"admin");
      h = Open(kPrinter, c.access);
    }
    ASSERT_NE(h, nullptr);
    ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::PropertySheet), c.action}});
    EXPECT_EQ(PrinterProperties(nullptr, h), c.answer);
    ClosePrinter(h);
    EXPECT_EQ(std::string(log_()), c.log);
    EXPECT_EQ(ui::StepsLeft(), 0u);
  }
  SetLastError(0);
  EXPECT_FALSE(PrinterProperties(nullptr, reinterpret_cast<HANDLE>(0x4321)));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

TEST_F(PrinterPropertiesTest, TheDriverAndTheSpoolerEachReachTheirOwnFunction) {
  auto call = reinterpret_cast<CallFn>(GetProcAddress(dll_, "SheetDriverCallPrinterProperties"));
  auto address = reinterpret_cast<AddressFn>(GetProcAddress(dll_, "SheetDriverPrinterPropertiesAddress"));
  ASSERT_TRUE(call && address);
  void* driverExport = reinterpret_cast<void*>(GetProcAddress(dll_, "PrinterProperties"));
  ASSERT_NE(driverExport, nullptr);
  // The DLL's own name means its own function, never the spooler's.
  EXPECT_EQ(address(), driverExport);
  EXPECT_NE(reinterpret_cast<void*>(&PrinterProperties), driverExport);
  reset_();
  EXPECT_EQ(call(nullptr), 7);  // answered by the DLL, not refused by the spooler
  EXPECT_EQ(std::string(log_()), "PrinterProperties");
  // The older export, called directly as an application would, runs its
  // callback at the top of the sheet: it answers the header itself.
  reset_();
  ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressOk()}});
  EXPECT_TRUE(call(printer_));
  EXPECT_EQ(std::string(log_()), "PrinterProperties,init printer,header,destroy 1,set_result 1");
  EXPECT_EQ(ui::StepsLeft(), 0u);
}

TEST_F(PrinterPropertiesTest, ADriverWithoutTheExportIsNotSupported) {
  FreeLibrary(dll_);
  dll_ = nullptr;
  plat::RegisterModule(u"kvdlui.dll", {{"Unrelated", reinterpret_cast<void*>(&PrinterProperties)}}, nullptr, nullptr,
                       0, plat::DriverDirectory());
  SetLastError(0);
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_SUPPORTED});
}

}  // namespace
