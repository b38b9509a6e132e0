// kvdlhost cmm: a printer's colour-matching profiles added, listed and
// deleted across runs of the host, and read by the driver's own contexts in
// the list of the printer's display language.
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "driver_context.h"
#include "support/test_machine.h"

namespace {

// The tests store profiles with the host's cmm command and check them from two sides: the host's
// own list, and a driver context built in the test, which shows what the driver would read. Both
// go by the display language in the printer's DEVMODE, since the profiles are kept in one ini
// section per language. Changing that language therefore switches to another list.
class CmmCommandTest : public kvdltest::OfficePrinterTest {
 protected:
  // Stores the printer's DEVMODE with its display language changed, as the
  // driver would after the language was chosen on its sheet.
  void StoreLanguage(std::uint16_t language) {
    std::vector<BYTE> dm;
    {
      // The block belongs to the context, so it is copied to dm before the inner scope ends and
      // the context goes away.
      kvdltest::DriverContext driver(u"Office");
      ASSERT_NE(driver.ctx(), nullptr);
      CtxSetItemValue(driver.ctx(), item::kdmLanguageID, language);
      dm.assign(driver.ctx()->block, driver.ctx()->block + kDmTotalSize);
    }
    // The user changes before OpenPrinterW because the handle asks for full access, which
    // SetPrinterW at level 2 needs. The empty user is put back once the handle is closed.
    plat::SetProcessUser(u"admin");
    HANDLE h = nullptr;
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    DWORD needed = 0;
    // The first call has no buffer and serves to learn the size; the second fills the record.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
    // SetPrinterW takes the whole level 2 record, so the other fields go back as they were read
    // and the DEVMODE alone is replaced. The record merely points into dm, which must live until
    // that call returns.
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_TRUE(SetPrinterW(h, 2, info.data(), 0));
    ClosePrinter(h);
    plat::SetProcessUser(u"");
  }
  // The profiles a driver-built context of the printer lists, and the
  // section it reads them from.
  std::string DriverList() {
    kvdltest::DriverContext driver(u"Office");
    // ASSERT_* cannot be used in a function that returns a value, so a missing context is reported
    // as a text that matches no expected list.
    if (driver.ctx() == nullptr) return "no context";
    std::string list = plat::ToUtf8(IniGetCmmSection(driver.ctx()));
    for (std::int32_t i = 0; i < UcfGetCmmCount(driver.ctx()); ++i) {
      // The name is read through a control item, so profile i has to be selected first. The result
      // is the section followed by the names, as in "us Vivid".
      UcfSelectCmmProfile(driver.ctx(), i);
      WCHAR name[40] = {};
      CtxGetItemText(driver.ctx(), UcfCmmControlItem(driver.ctx(), kCmmNameControl, true), name, 40);
      list += " " + plat::ToUtf8(name);
    }
    return list;
  }
  static constexpr std::uint16_t kLanguageFrench = 6;
};

TEST_F(CmmCommandTest, AddListDelete) {
  std::string out;
  ASSERT_EQ(Host("cmm Office list", &out), 0) << out;
  EXPECT_EQ(out.substr(0, out.find(',')), "0 of 16 profiles (4 built in)");
  for (const char* p : {"Vivid 'C:\\icc\\vivid.icm'", "Soft 'C:\\icc\\soft.icm'", "'Third one' 'C:\\icc\\3.icm'"}) {
    ASSERT_EQ(Host(std::string("cmm Office add ") + p, &out), 0) << out;
  }
  EXPECT_EQ(out, "added profile 2\n");
  ASSERT_EQ(Host("cmm Office delete 0", &out), 0) << out;
  // Deleting profile 0, Vivid, moves Soft from 1 to 0 and Third one from 2 to 1.
  ASSERT_EQ(Host("cmm Office list", &out), 0) << out;
  EXPECT_NE(out.find("2 of 16 profiles"), std::string::npos) << out;
  EXPECT_NE(out.find("\n0\tSoft\tC:\\icc\\soft.icm\n1\tThird one\tC:\\icc\\3.icm\n"), std::string::npos) << out;
}

TEST_F(CmmCommandTest, TheDriverSeesTheProfilesOfItsDisplayLanguage) {
  std::string out;
  ASSERT_EQ(Host("cmm Office add Vivid 'C:\\icc\\vivid.icm'", &out), 0) << out;
  EXPECT_EQ(DriverList(), "us Vivid");
  StoreLanguage(kLanguageFrench);
  ASSERT_EQ(Host("cmm Office add Doux 'C:\\icc\\doux.icm'", &out), 0) << out;
  // Index 0 shows that the French list starts empty: Vivid was stored under us and does not count
  // here.
  EXPECT_EQ(out, "added profile 0\n");
  ASSERT_EQ(Host("cmm Office list", &out), 0) << out;
  EXPECT_NE(out.find("1 of 16 profiles (4 built in), language fr,"), std::string::npos) << out;
  EXPECT_EQ(DriverList(), "fr Doux");
}

TEST_F(CmmCommandTest, ErrorsNameTheObject) {
  struct Case {
    const char* args;
    int rc;
    const char* message;
  };
  // An index that is a number but names no profile, -1 included, gives 1, while 1x is no number
  // and gives 2. The printf puts a real newline into the name, and the long name has 33
  // characters, one over the limit.
  const Case cases[] = {
      {"cmm Office delete 0", 1, "Office has no profile 0 (0 profiles)"},
      {"cmm Office delete -1", 1, "Office has no profile -1"},
      {"cmm Office delete 1x", 2, "bad profile index '1x'"},
      {"cmm Nope list", 1, "cannot open printer Nope: The printer name is invalid."},
      {"cmm Office add \"$(printf 'a\\nb')\" x.icm", 2, "without control characters"},
      {"cmm Office add 123456789012345678901234567890123 x.icm", 2, "1 to 32 characters"},
      {"cmm Office frob", 2, "bad arguments after Office"},
      {"cmm Office", 2, "needs a printer name"},
  };
  for (const Case& k : cases) {
    std::string out;
    EXPECT_EQ(Host(k.args, &out), k.rc) << k.args << "\n" << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << k.args << "\n" << out;
  }
}

TEST_F(CmmCommandTest, AFullListTakesNoMore) {
  std::string out;
  ASSERT_EQ(Host("cmm Office add A a.icm", &out), 0) << out;
  ASSERT_EQ(Host("cmm Office list", &out), 0) << out;
  // The ini path ends the heading line. The last space of the whole output stands just before it,
  // because the profile line below is split by tabs and neither A nor a.icm contains a space.
  const std::string ini = out.substr(out.rfind(' ') + 1, out.find('\n') - out.rfind(' ') - 1);
  const std::string language = out.substr(out.find("language ") + 9, 2);
  // A limit of 1 in the language's own section makes the list full with the one profile already
  // stored.
  ASSERT_EQ(Host("ini set '" + ini + "' " + language + " CmmMax 1", &out), 0) << out;
  EXPECT_EQ(Host("cmm Office add B b.icm", &out), 1);
  EXPECT_NE(out.find("the profile list of Office is full (1 profiles)"), std::string::npos) << out;
}

}  // namespace
