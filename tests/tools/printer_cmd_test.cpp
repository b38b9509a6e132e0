// kvdlhost printer, printer-data and forms: each command is its own process,
// so the printers must survive from one run of the host to the next.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class PrinterCommandTest : public kvdltest::MachineTest {
 protected:
  // Runs kvdlhost on the test machine; returns the exit code, its output in out.
  int Host(const std::string& args, std::string* out = nullptr) {
    return kvdltest::RunHost("--machine '" + machine_.root() + "' " + args, out);
  }
  std::string Model() {
    std::string path = machine_.root() + "/KX5500.kpd";
    std::ofstream(path) << "*PPD-Adobe: \"4.3\"\n";
    return path;
  }
};

// A printer carries the driver package's files; the build's test drivers
// only when --test-driver names them.
TEST_F(PrinterCommandTest, TestDriversAreInstalledOnlyWhenNamed) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "'", &out), 0) << out;
  ASSERT_EQ(Host("printer show Office", &out), 0) << out;
  EXPECT_NE(out.find("dependent file: "), std::string::npos) << out;
  for (const char* dll : {"kvdlsheet.dll", "kvdlprops.dll", "kvdlrec.dll"}) EXPECT_EQ(out.find(dll), std::string::npos) << out;
  struct stat st;
  EXPECT_NE(stat(machine_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kvdlsheet.dll").c_str(), &st), 0);

  ASSERT_EQ(Host("--user admin printer add Sheets --driver KX5500S --model '" + Model() + "' --test-driver kvdlsheet.dll", &out), 0)
      << out;
  ASSERT_EQ(Host("printer show Sheets", &out), 0) << out;
  EXPECT_NE(out.find("kvdlsheet.dll\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("kvdlrec.dll"), std::string::npos) << out;
  EXPECT_EQ(Host("--user admin printer add Other --model '" + Model() + "' --test-driver kvdlui.dll", &out), 2) << out;
  EXPECT_NE(out.find("--test-driver takes one of kvdlsheet.dll, kvdlprops.dll, kvdlrec.dll, not 'kvdlui.dll'"), std::string::npos)
      << out;
}

TEST_F(PrinterCommandTest, PrintersSurviveARestartOfTheHost) {
  std::string out;
  EXPECT_EQ(Host("printer add Office --model '" + Model() + "'", &out), 1) << out;  // needs an administrator
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "' --bidi --server SRV1", &out), 0) << out;

  // The driver's files landed in the driver directory.
  struct stat st;
  for (const char* f : {"kvdlui.dll", "kvdlgr.dll", "KX5500.kpd"})
    EXPECT_EQ(stat(machine_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + plat::FromUtf8(f)).c_str(), &st),
              0)
        << f;

  ASSERT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out, "Office\n\\\\SRV1\\Office\n");
  ASSERT_EQ(Host("printer show office", &out), 0) << out;
  EXPECT_NE(out.find("driver: KX5500\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attributes: 0x00000849\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX5500.kpd\n"), std::string::npos)
      << out;

  EXPECT_EQ(Host("printer-data Office set Duplex dword 1", &out), 1) << out;  // needs an administrator
  ASSERT_EQ(Host("--user admin printer-data Office set Duplex dword 0x102", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office set Tray1 binary '00ff10'", &out), 0) << out;
  ASSERT_EQ(Host("printer-data '\\\\SRV1\\Office' list", &out), 0) << out;
  EXPECT_EQ(out, "Duplex = dword: 258 (0x00000102)\nTray1 = binary: 00 ff 10\n");
  ASSERT_EQ(Host("--user admin printer-data Office delete Duplex", &out), 0) << out;
  EXPECT_EQ(Host("printer-data Office get Duplex", &out), 1);

  ASSERT_EQ(Host("--user admin printer remove '\\\\SRV1\\Office'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer remove Office", &out), 0) << out;
  ASSERT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(PrinterCommandTest, RefusesAModelNameThatIsNotAPlainFileName) {
  std::string out;
  EXPECT_EQ(Host("--user admin printer add Office --model /tmp/", &out), 1) << out;
  EXPECT_EQ(Host("printer add Office", &out), 2) << out;
}

TEST_F(PrinterCommandTest, FormsListsAndAdds) {
  std::string out;
  ASSERT_EQ(Host("forms", &out), 0);
  EXPECT_NE(out.find("A4                         210000 x   297000  area 0,0-210000,297000\n"), std::string::npos)
      << out;
  ASSERT_EQ(Host("--user admin forms add Card 100000 150000", &out), 0) << out;
  ASSERT_EQ(Host("forms", &out), 0);
  EXPECT_NE(out.find("Card                       100000 x   150000  area 0,0-100000,150000  (added)\n"),
            std::string::npos)
      << out;
}

}  // namespace
