// The stored DEVMODE across a driver update: the spooler converts each
// printer's DEVMODE into the layout the driver's own default names, and the
// interface DLL stamps its version on an output of its layout whose header
// names none, so the converted settings stay the printer's (a DEVMODE
// without a driver version is not taken as stored settings).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/driver_upgrade.h"
#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

constexpr WORD kDriverVersion = 0x400;
constexpr LONG kDevmodeBytes = 1236;

class DriverUpdateDllTest : public kvdltest::MachineTest {
 protected:
  void Host(const std::string& args) {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, args, out), 0) << args << "\n" << out;
  }
  void AddPrinter(const std::string& name) {
    Host("--user admin printer add " + name + " --model '" + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'");
  }
  // The printer's stored DEVMODE, as the spooler hands it out.
  std::vector<BYTE> Stored(const std::u16string& printer) {
    std::u16string n = printer;
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    DWORD need = 0;
    GetPrinterW(h, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    std::vector<BYTE> dm;
    if (GetPrinterW(h, 2, info.data(), need, &need)) {
      const DEVMODEW* d = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
      if (d != nullptr) dm.assign(reinterpret_cast<const BYTE*>(d), reinterpret_cast<const BYTE*>(d) + d->dmSize + d->dmDriverExtra);
    }
    ClosePrinter(h);
    return dm;
  }
  static WORD DriverVersion(const std::vector<BYTE>& dm) {
    if (dm.size() < sizeof(DEVMODEW)) return 0;
    return reinterpret_cast<const DEVMODEW*>(dm.data())->dmDriverVersion;
  }
};

TEST_F(DriverUpdateDllTest, ConvertedDevmodesKeepTheDriversVersion) {
  AddPrinter("Office");
  ASSERT_EQ(DriverVersion(Stored(u"Office")), kDriverVersion);
  // Both roads that convert every printer of the driver.
  Host("--user admin printer update-driver Office");
  EXPECT_EQ(DriverVersion(Stored(u"Office")), kDriverVersion) << "after update-driver";
  AddPrinter("Annex");
  for (const char16_t* printer : {u"Office", u"Annex"}) {
    const std::vector<BYTE> dm = Stored(printer);
    ASSERT_EQ(dm.size(), static_cast<std::size_t>(kDevmodeBytes)) << plat::ToUtf8(printer);
    EXPECT_EQ(DriverVersion(dm), kDriverVersion) << plat::ToUtf8(printer) << " after a second printer";
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmSpecVersion, 0x401) << plat::ToUtf8(printer);
  }
}

// The DLL itself: an output header of its own layout without a driver
// version gets the driver's; one that names a version keeps it.
TEST_F(DriverUpdateDllTest, TheInterfaceDllStampsItsVersionOnAHeaderWithoutOne) {
  AddPrinter("Office");
  const std::vector<BYTE> in = Stored(u"Office");
  ASSERT_EQ(in.size(), static_cast<std::size_t>(kDevmodeBytes));
  // As the spooler calls it, with the rights to upgrade the printer.
  const std::u16string saved = plat::ThreadIdentity();
  plat::SetThreadIdentity(u"admin");
  HMODULE ui = LoadLibraryW((plat::DriverDirectory() + u"\\kvdlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(ui, "DrvConvertDevMode"));
  ASSERT_NE(convert, nullptr);
  for (const WORD header : {WORD{0}, WORD{0x3FF}}) {
    std::vector<BYTE> out(kDevmodeBytes, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    dm->dmSize = 220;
    dm->dmDriverExtra = 1016;
    dm->dmDriverVersion = header;
    LONG needed = kDevmodeBytes;
    std::u16string name = u"Office";
    ASSERT_TRUE(convert(name.data(), reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(in.data())), dm, &needed,
                        CDM_CONVERT));
    EXPECT_EQ(needed, kDevmodeBytes);
    EXPECT_EQ(dm->dmDriverVersion, header == 0 ? kDriverVersion : header) << header;
    EXPECT_EQ(dm->dmSpecVersion, 0x401) << header;
  }
  FreeLibrary(ui);
  plat::SetThreadIdentity(saved);
}

}  // namespace
