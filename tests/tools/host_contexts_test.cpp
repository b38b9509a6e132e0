// Every kvdlhost command that reads or changes a printer's settings opens
// the printer with the caller kind it plays; --verbose says which kind and
// which user it acted as, and says nothing without the option.
#include <string>

#include "support/test_machine.h"

namespace {

class HostContextsTest : public kvdltest::OfficePrinterTest {};

TEST_F(HostContextsTest, VerboseNamesTheCallerKindAndTheUser) {
  struct Case {
    const char* args;
    const char* said;
  };
  const Case cases[] = {
      {"settings-file Office save 'C:\\Users\\v.qst'", "caller kind UI (0x80000000), user user"},
      {"preset Office list", "caller kind UI (0x80000000), user user"},
      {"cmm Office list", "caller kind UI (0x80000000), user user"},
      {"chapters Office list", "caller kind UI (0x80000000), user user"},
      {"--user admin locks Office show", "caller kind UI (0x80000000), user admin"},
      {"devmode Office current", "caller kind document properties (0x02000000), user user"},
      {"bidi Office flags", "caller kind settings API (0x00200000), user user"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(Host(std::string("--verbose ") + c.args, &out), 0) << c.args << "\n" << out;
    EXPECT_NE(out.find(std::string("kvdlhost: printer Office: settings context of ") + c.said + "\n"),
              std::string::npos)
        << c.args << "\n"
        << out;
    ASSERT_EQ(Host(c.args, &out), 0) << c.args << "\n" << out;
    EXPECT_EQ(out.find("caller kind"), std::string::npos) << c.args << "\n" << out;
  }
  // Adding a printer stores the defaults the UI DLL's DEVMODE conversion hands
  // the spooler: the DLL installs the printer, and the host builds no
  // settings context of its own.
  std::string out;
  ASSERT_EQ(Host("--verbose --user admin printer add Desk --model '" + machine_.root() + "/KX5500.kpd'", &out), 0)
      << out;
  EXPECT_NE(out.find("default DEVMODE stored (1236 bytes)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("settings context of"), std::string::npos) << out;
}

}  // namespace
