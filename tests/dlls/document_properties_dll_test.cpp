// An application's DEVMODE through the spooler's DocumentPropertiesW, which
// loads kvdlui.dll from the driver directory: merged into the printer's
// settings, the administrator's locks applied, and copied back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/machine.h"
#include "platform/ui/driving.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/render.h"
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
    // The lock indicator's picture comes from the bitmap DLL.
    InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll");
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
  // The administrator's lock: duplex on, of the locked type.
  void LockDuplex() {
    const BYTE group = 0x20;
    SetData(u"kdmLock000InfoBit", &group, sizeof group);
    const DWORD type = 1;
    SetData(u"LockDuplexTypeData", &type, sizeof type);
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
  LockDuplex();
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

// The spooler's store rewritten in place by another program between two
// calls (the lock's bytes put back or taken away, the printer gone): each
// call answers from the store as it is when it starts, so no look at the
// store outlives a call, neither the spooler's nor the driver's.
TEST_F(DocumentPropertiesDllTest, EachCallSeesTheStoreRewrittenBeforeIt) {
  const std::string store = plat::MachinePart("spooler") + "/spool.dat";
  auto bytesOf = [&] {
    std::ifstream in(store, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<BYTE> in = Current();
  const std::string unlocked = bytesOf();
  LockDuplex();
  std::vector<BYTE> current = Current();
  const SHORT locked = Dm(current)->dmDuplex;
  ASSERT_NE(locked, 1);
  const std::string withLock = bytesOf();
  ASSERT_NE(withLock, unlocked);
  // The store without the printer: its record cut from the locked bytes is
  // not a store the spooler reads, so a second printer is added and the
  // store with it compared against the store without it.
  HANDLE other = AddSamplePrinter(machine_, u"Other");
  ASSERT_NE(other, nullptr);
  const std::string withOther = bytesOf();
  Dm(in)->dmCopies = 3;
  Dm(in)->dmDuplex = 1;  // simplex asked
  Dm(in)->dmFields |= DM_COPIES | DM_DUPLEX;
  struct Case {
    const char* what;
    const std::string* bytes;
    HANDLE printer;
    LONG answer;
    SHORT duplex;
  };
  const Case cases[] = {
      {"the lock taken away", &unlocked, printer_, IDOK, 1},
      {"the lock back", &withLock, printer_, IDOK, locked},
      {"the lock away again", &unlocked, printer_, IDOK, 1},
      {"the other printer there", &withOther, other, IDOK, 1},
      {"the other printer gone", &withLock, other, -1, 0},
      {"the other printer back", &withOther, other, IDOK, 1},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out(1236);
    // While the printer is there, this call parks a context of it for the
    // next one.
    DocumentPropertiesW(nullptr, c.printer, nullptr, Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER);
    {
      std::ofstream rewrite(store, std::ios::binary | std::ios::trunc);
      rewrite << *c.bytes;
    }
    out.assign(1236, 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, c.printer, nullptr, Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER),
              c.answer)
        << c.what;
    if (c.answer == IDOK) {
      EXPECT_EQ(Dm(out)->dmCopies, 3) << c.what;
      EXPECT_EQ(Dm(out)->dmDuplex, c.duplex) << c.what;
    }
  }
  ClosePrinter(other);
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

// DrvAdvancedDocumentProperties answers with the sheet's own result: the
// user's Cancel is 0 and leaves the output as the caller filled it; OK is 1
// with the output written (the copies of the incoming DEVMODE in it).
TEST_F(DocumentPropertiesDllTest, TheAdvancedSheetAnswersCancelAndOkApart) {
  HMODULE dll = LoadLibraryW(u"kvdlui.dll");
  ASSERT_NE(dll, nullptr);
  using Advanced = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);
  const auto advanced = reinterpret_cast<Advanced>(GetProcAddress(dll, "DrvAdvancedDocumentProperties"));
  ASSERT_NE(advanced, nullptr);
  std::u16string device = u"Office";
  struct Case {
    bool ok;
    LONG answer;
  };
  for (const Case& k : {Case{false, 0}, Case{true, 1}}) {
    std::vector<BYTE> in = Current();
    Dm(in)->dmCopies = 3;
    Dm(in)->dmFields |= DM_COPIES;
    const auto sheet = plat::ui::ModalWindow(plat::ui::ModalKind::PropertySheet);
    plat::ui::ResetDriving();
    plat::ui::SetScript({{sheet, k.ok ? plat::ui::PressOk() : plat::ui::PressCancel()}});
    std::vector<BYTE> out(1236, 0xCD);
    EXPECT_EQ(advanced(nullptr, printer_, device.data(), Dm(out), Dm(in)), k.answer) << (k.ok ? "OK" : "Cancel");
    EXPECT_TRUE(plat::ui::Failures().empty()) << (plat::ui::Failures().empty() ? "" : plat::ui::Failures().front());
    if (k.ok) {
      EXPECT_EQ(Dm(out)->dmSize, 220);
      EXPECT_EQ(Dm(out)->dmCopies, 3);
    } else {
      EXPECT_EQ(out, std::vector<BYTE>(1236, 0xCD)) << "a cancelled sheet leaves the output alone";
    }
    plat::ui::ResetDriving();
  }
  FreeLibrary(dll);
}

// Without stapling or punching the finishing page's punch-hole list is
// greyed, and its note stands the lock indicator beside it: 20 pixels to its
// left, just below it in the z-order, over the tab control that lies below
// the page. The sheet's picture shows the lock (a grey shackle over a red
// body), not the face of a window painted after it.
TEST_F(DocumentPropertiesDllTest, TheLockIndicatorBesideAGreyedControlShowsInThePicture) {
  constexpr int kPunchHoles = 2102;
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  // Points of the indicator's window: the 20 x 20 picture starts inside its
  // one-pixel border, clipped to the 18 x 18 client area.
  const Probe probes[] = {{10, 13, 0xFF0000}, {16, 18, 0xFF0000}, {8, 7, 0x808080}, {14, 6, 0x808080}};
  std::vector<std::uint32_t> seen;
  bool greyed = false;
  auto look = [&] {
    HWND sheet = plat::ui::InnermostModal().window;
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = GetDlgItem(page, kPunchHoles);
    ASSERT_NE(list, nullptr);
    greyed = IsWindowEnabled(list) == 0;
    HWND indicator = GetWindow(list, GW_HWNDNEXT);
    ASSERT_NE(indicator, nullptr);
    RECT listAt{}, indicatorAt{}, sheetAt{};
    GetWindowRect(list, &listAt);
    GetWindowRect(indicator, &indicatorAt);
    GetWindowRect(sheet, &sheetAt);
    ASSERT_EQ(indicatorAt.right - indicatorAt.left, 20);
    EXPECT_EQ(indicatorAt.left, listAt.left - 20);
    plat::ui::Image picture;
    ASSERT_TRUE(plat::ui::Render(sheet, picture));
    for (const Probe& p : probes) {
      const int x = indicatorAt.left - sheetAt.left + p.x, y = indicatorAt.top - sheetAt.top + p.y;
      seen.push_back(picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                    static_cast<std::size_t>(x)]);
    }
  };
  const auto sheet = plat::ui::ModalWindow(plat::ui::ModalKind::PropertySheet);
  plat::ui::ResetDriving();
  plat::ui::SetScript({{sheet, plat::ui::Select(kPropSheetTabId, 3)},
                       {sheet, plat::ui::Call(look)},
                       {sheet, plat::ui::PressCancel()}});
  std::vector<BYTE> in = Current();
  std::vector<BYTE> out(1236);
  DocumentPropertiesW(nullptr, printer_, nullptr, Dm(out), Dm(in), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  EXPECT_TRUE(plat::ui::Failures().empty()) << (plat::ui::Failures().empty() ? "" : plat::ui::Failures().front());
  EXPECT_TRUE(greyed);
  ASSERT_EQ(seen.size(), std::size(probes));
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], probes[i].colour) << "probe " << probes[i].x << "," << probes[i].y << ": " << std::hex << seen[i];
  plat::ui::ResetDriving();
}

}  // namespace
}  // namespace kvdltest
