// A machine with one driver and one printer ("Office", bidi enabled, a
// stored DEVMODE) added by an administrator; the test then runs as the
// machine's ordinary user. Helpers open printers and run two-call queries.
#pragma once
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {

// Runs a block as another identity and switches back, also on failure.
struct AsUser {
  explicit AsUser(const std::u16string& user) : saved_(plat::ThreadIdentity()) { plat::SetThreadIdentity(user); }
  ~AsUser() { plat::SetThreadIdentity(saved_); }
  std::u16string saved_;
};

class SpoolerTest : public MachineTest {
 protected:
  static constexpr const char16_t* kPrinter = u"Office";
  static constexpr const char16_t* kDriver = u"KVDL Model";
  // A printer of the same driver that keeps printed jobs (AddKeepingPrinter).
  static constexpr const char16_t* kKeeping = u"Keeper";

  void SetUp() override {
    AsUser admin(u"admin");
    AddDriver(kDriver);
    DEVMODEW dm{};
    plat::WCopy(dm.dmDeviceName, CCHDEVICENAME, kPrinter);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = 9;
    HANDLE h = AddPrinter(kPrinter, kDriver, PRINTER_ATTRIBUTE_ENABLE_BIDI, &dm);
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
  }

  static bool AddDriver(const std::u16string& name) {
    std::u16string n = name, gr = u"kvdlgr.dll", model = u"model.kpd", ui = u"kvdlui.dll";
    std::u16string deps = std::u16string(u"stsdat64.dll") + u'\0' + u"kvdlexc.dll" + u'\0' + u'\0';
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = n.data();
    di.pDriverPath = gr.data();
    di.pDataFile = model.data();
    di.pConfigFile = ui.data();
    di.pDependentFiles = deps.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  }

  // Adds kKeeping as the administrator; the test fails when it cannot.
  static void AddKeepingPrinter() {
    AsUser admin(u"admin");
    HANDLE h = AddPrinter(kKeeping, kDriver, PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
  }

  static HANDLE AddPrinter(const std::u16string& name, const std::u16string& driver, DWORD attributes = 0,
                           DEVMODEW* dm = nullptr, const std::u16string& share = u"") {
    std::u16string n = name, d = driver, port = u"FILE:", s = share;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = n.data();
    pi.pPortName = port.data();
    pi.pDriverName = d.data();
    pi.pShareName = s.empty() ? nullptr : s.data();
    pi.pDevMode = dm;
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | attributes;
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  }

  static HANDLE Open(const std::u16string& name, ACCESS_MASK access = PRINTER_ACCESS_USE) {
    std::u16string n = name;
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
  }


 public:
  // A two-call query: the first call must fail with ERROR_INSUFFICIENT_BUFFER
  // and a size, a buffer one byte short must fail the same way, and the
  // exact size must succeed. Returns the filled buffer (empty on failure).
  template <typename Query>
  static std::vector<BYTE> TwoCall(Query query) {
    DWORD need = 0;
    EXPECT_FALSE(query(nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    if (need == 0) return {};
    std::vector<BYTE> buf(need);
    DWORD need2 = 0;
    EXPECT_FALSE(query(buf.data(), need - 1, &need2));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_EQ(need2, need);
    if (!query(buf.data(), need, &need2)) return {};
    return buf;
  }

  // True when a pointer field points inside the buffer (or is null).
  static bool Inside(const std::vector<BYTE>& buf, const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return !b || (b >= buf.data() && b < buf.data() + buf.size());
  }
};

}  // namespace kvdltest
