// A test machine with the graphics DLL and the output library stand-in in
// the driver directory and printer "Office" of the sample model, opened.
#pragma once
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {

class GrPrinterTest : public MachineTest {
 protected:
  void SetUp() override {
    InstallDll(machine_, "kvdlgr.dll", u"kvdlgr.dll");
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
    printer_ = AddSamplePrinter(machine_, u"Office");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
};

}  // namespace kvdltest
