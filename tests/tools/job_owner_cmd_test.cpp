// kvdlhost job-owner: a save of every field leaves the five secret values
// sealed in printer data, as printer-data and job-owner show them; the
// session set-up reaches the job-control library in the driver directory.
#include <fstream>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class JobOwnerCommandTest : public kvdltest::OfficePrinterTest {
 protected:
  std::string DriverFile(const char16_t* name) { return machine_.Host(plat::DriverDirectory() + u"\\" + name); }
};

TEST_F(JobOwnerCommandTest, SavedSecretsShowAsSealedBinary) {
  std::string out;
  ASSERT_EQ(Host("--user admin job-owner Office save 0x389F", &out), 0) << out;
  EXPECT_NE(out.find("save 0x389F (as built: 0x389F)"), std::string::npos) << out;

  ASSERT_EQ(Host("printer-data Office list", &out), 0) << out;
  for (const char* name : {"kdmJOBPassword", "kdmStoredPassword", "wdmAuthenticationUserName",
                           "wdmAuthenticationPassword", "wdmAuthenticationNetworkKey"})
    EXPECT_NE(out.find(std::string(name) + " = binary: 01 "), std::string::npos) << name << "\n" << out;
  EXPECT_NE(out.find("kdmUserCode = binary: 00 00 00 00 00 00 00 00 00\n"), std::string::npos) << out;

  ASSERT_EQ(Host("job-owner Office show", &out), 0) << out;
  for (const char* line : {"  kdmJOBPassword sealed, ", "  kdmStoredPassword sealed, ",
                           "  wdmAuthenticationUserName sealed, ", "  wdmAuthenticationPassword sealed, ",
                           "  wdmAuthenticationNetworkKey sealed, ", "  kdmUserCode \"\"\n", "  kdmTelNo missing\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(JobOwnerCommandTest, InitHandsTheLibraryTheDriverAttributes) {
  // printer add installs the library with the driver; its journal is switched on.
  std::ofstream(DriverFile(u"QXOJC64.ini")) << "[Test]\r\nLog=1\r\n";
  std::string out;
  ASSERT_EQ(Host("job-owner Office probe", &out), 0) << out;
  EXPECT_EQ(out, "probe: the job-control library is usable\n");
  ASSERT_EQ(Host("--user admin job-owner Office init", &out), 0) << out;
  std::ifstream in(DriverFile(u"QXOJC64.log"));
  std::string journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"set \"Office\" 256 kind=1 size=32 -> 0", "set \"Office\" 257 kind=1 size=32 -> 0",
                           "set \"Office\" 258 kind=4 size=4 -> 0"})
    EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
}

TEST_F(JobOwnerCommandTest, ErrorsNameTheObject) {
  struct Case {
    const char* args;
    int rc;
    const char* message;
  };
  const Case cases[] = {
      {"job-owner Office load 12x", 2, "job-owner load takes a mask (0x389F), not '12x'"},
      {"job-owner Office wipe", 2, "job-owner takes a printer name, then show"},
      {"job-owner Nowhere show", 1, "cannot open printer Nowhere"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
