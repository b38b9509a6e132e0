// The installation predicates: renamed printers, administrator changes,
// local printers, and the installation check's answer on a local printer.
#include "code64/ui64/install/install_tests.h"

#include <gtest/gtest.h>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

class InstallTestsTest : public UiPrinterTest {
 protected:
  void Delete(const std::u16string& name) {
    std::u16string n = name;
    DeletePrinterDataW(printer_, n.data());
  }
};

TEST_F(InstallTestsTest, RenamedPrinter) {
  struct Case {
    const char16_t* stored;      // KVDLPrinterName, null: absent
    const char16_t* clientName;  // ClientName, null: absent
    int renamed;
  } cases[] = {
      {u"OFFICE", nullptr, 0},  // the same name in another case
      {u"Office", nullptr, 0},
      {nullptr, nullptr, 1},    // never set up by this driver under its name
      {u"Lobby", nullptr, 1},
      {u"Lobby", u"pc17", 0},   // a client's printer is never renamed
      {u"Lobby", u"", 1},       // an empty client name is none
  };
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  for (const Case& c : cases) {
    Delete(u"KVDLPrinterName");
    Delete(u"ClientName");
    if (c.stored != nullptr) SetText(u"KVDLPrinterName", c.stored);
    if (c.clientName != nullptr) SetText(u"ClientName", c.clientName);
    EXPECT_EQ(InstIsRenamedPrinter(printer_, info), c.renamed)
        << (c.stored ? "stored" : "absent") << " client " << (c.clientName ? "set" : "absent");
  }
  EXPECT_EQ(InstIsRenamedPrinter(printer_, nullptr), 0);
  // A record naming a server is a connection's.
  std::u16string server = u"\\\\srv";
  info->pServerName = server.data();
  EXPECT_EQ(InstIsRenamedPrinter(printer_, info), 0);
  EXPECT_EQ(PrnInfoIsRemote(info), 1);
  MemFree(info);
}

TEST_F(InstallTestsTest, AdminChangeAndClientName) {
  std::uint32_t v = 99;
  EXPECT_EQ(InstReadAdminChange(printer_, &v), 0);  // absent
  std::uint32_t zero = 0, five = 5;
  SetData(u"AdminChange", REG_DWORD, &zero, 4);
  EXPECT_EQ(InstReadAdminChange(printer_, &v), 0);
  SetData(u"AdminChange", REG_DWORD, &five, 4);
  EXPECT_EQ(InstReadAdminChange(printer_, &v), 1);
  EXPECT_EQ(v, 5u);

  EXPECT_EQ(InstHasClientName(printer_), 0);
  SetText(u"ClientName", u"pc17");
  EXPECT_EQ(InstHasClientName(ctx()), 1);
}

TEST_F(InstallTestsTest, LocalPrinterPassesTheInstallationCheck) {
  EXPECT_EQ(PrnIsLocal(printer_), 1);
  EXPECT_EQ(PrnInfoIsRemote(nullptr), 0);
  EXPECT_EQ(InstIsServerConfigured(printer_, kPrinter), 0);
  EXPECT_EQ(InstEnsureInstalled(printer_, 1, nullptr), 1);
  EXPECT_EQ(InstCheckInstalled(printer_), 1);
}

}  // namespace
}  // namespace kvdltest
