// An application's DEVMODE through the spooler's DocumentPropertiesW, which
// loads kvdlui.dll from the driver directory: merged into the printer's
// settings, the administrator's locks applied, and copied back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"
#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

class DocumentPropertiesDllTest : public MachineTest {
 protected:
  void SetUp() override {
    InstallDll(machine_, "kvdlui.dll", u"kvdlui.dll");
    // The sheet's pages come from the model's language DLL.
    InstallDll(machine_, "QX36L7us.dll", u"QX36L7us.dll");
    printer_ = AddSamplePrinter(machine_, u"Office");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  // The printer's DEVMODE as an application receives it.
  std::vector<BYTE> Current() {
    LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(size, 1236);
    std::vector<BYTE> dm(size > 0 ? size : 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, Dm(dm), nullptr, DM_OUT_BUFFER), IDOK);
    return dm;
  }
  // Sets a printer-data value as an administrator.
  void SetData(const std::u16string& name, const void* data, DWORD size) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string p = u"Office", n = name;
    ASSERT_TRUE(OpenPrinterW(p.data(), &admin, &d));
    EXPECT_EQ(SetPrinterDataW(admin, n.data(), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
    plat::SetThreadIdentity(saved);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(DocumentPropertiesDllTest, AnApplicationsDevmodeComesBackMerged) {
  std::vector<BYTE> in = Current();
  ASSERT_EQ(Dm(in)->dmSize, 220);
  Dm(in)->dmCopies = 3;
  Dm(in)->dmDuplex = 2;
  Dm(in)->dmFields |= DM_COPIES | DM_DUPLEX;
  std::vector<BYTE> out(1236);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 3);
  EXPECT_EQ(Dm(out)->dmDuplex, 2);
  EXPECT_EQ(Dm(out)->dmSize, 220);
  EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
}

TEST_F(DocumentPropertiesDllTest, TheAdministratorsDuplexLockHolds) {
  const BYTE group = 0x20;  // duplex locked: on, of the locked type
  SetData(u"kdmLock000InfoBit", &group, sizeof group);
  const DWORD type = 1;
  SetData(u"LockDuplexTypeData", &type, sizeof type);
  std::vector<BYTE> in = Current();
  const SHORT locked = Dm(in)->dmDuplex;
  ASSERT_NE(locked, 1);  // simplex
  Dm(in)->dmCopies = 3;
  Dm(in)->dmDuplex = 1;
  Dm(in)->dmFields |= DM_COPIES | DM_DUPLEX;
  std::vector<BYTE> out(1236);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 3);
  EXPECT_EQ(Dm(out)->dmDuplex, locked);
}

// Letters typed into the basic page's copies edit never reach it: the edit
// and the copies that come back stay as they were.
TEST_F(DocumentPropertiesDllTest, LettersTypedIntoTheCopiesEditChangeNothing) {
  constexpr int kCopiesEdit = 3431;
  std::vector<BYTE> in = Current();
  Dm(in)->dmCopies = 3;
  Dm(in)->dmFields |= DM_COPIES;
  std::u16string before = u"(unread)", after = u"(unread)";
  const auto sheet = plat::ui::ModalWindow(plat::ui::ModalKind::PropertySheet);
  plat::ui::ResetDriving();
  plat::ui::SetScript({{sheet, plat::ui::Select(kPropSheetTabId, 1)},
                       {sheet, plat::ui::Call([&] { before = plat::ui::ControlText(kCopiesEdit); })},
                       {sheet, plat::ui::Type(kCopiesEdit, u"ab")},
                       {sheet, plat::ui::Call([&] { after = plat::ui::ControlText(kCopiesEdit); })},
                       {sheet, plat::ui::PressOk()}});
  std::vector<BYTE> out(1236);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, Dm(out), Dm(in),
                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_TRUE(plat::ui::Failures().empty()) << (plat::ui::Failures().empty() ? "" : plat::ui::Failures().front());
  EXPECT_NE(before, u"(unread)");
  EXPECT_EQ(after, before);
  EXPECT_EQ(Dm(out)->dmCopies, 3);
  plat::ui::ResetDriving();
}

}  // namespace
}  // namespace kvdltest
