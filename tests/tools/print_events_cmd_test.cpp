// kvdlhost print --events on a printer whose configuration DLL is kvdlui.dll
// and whose graphics DLL is the recording test driver: the document events
// the UI DLL answers, the language texts it sends at document start, and the
// job-owner step the printer data "AuthenticationMode" asks for.
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/print_machine.h"

namespace {

class PrintEventsCommandTest : public kvdltest::MachineTest {
 protected:
  // The loop does not install kvdlrec.dll, though Office names it, and no test here prints on
  // Recording: that printer is only set up before Office.
  void SetUp() override {
    for (const char* dll : {"kvdlui.dll", "QX36L7us.dll", "QXOJC64.DLL"})
      kvdltest::InstallDll(machine_, dll, plat::FromUtf8(dll));
    ASSERT_TRUE(kvdltest::AddRecordingPrinter(machine_, u"Recording"));
    ASSERT_TRUE(kvdltest::AddDriverAndPrinter(u"Office", u"KVDL Recording UI",
                                              kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlui.dll"}));
    std::string out;
    ASSERT_EQ(Host("--user admin printer-data Office set HelpFileName sz QX36L7us.hlp", out), 0) << out;
  }
  int Print(std::string& out) {
    return Host("print Office --script '" KVDL_SOURCE_DIR "/models/scripts/two-pages.kps' --events", out);
  }
  // Reads the log afresh on each call and keeps a line only up to " -> ", so a line such as open
  // "Office" -> 1 compares as open "Office"; a line without the arrow is kept whole. A log that
  // does not exist gives an empty list, the same as one without calls.
  std::vector<std::string> Journal() {
    std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("GetInterface ", 0) != 0) calls.push_back(line.substr(0, line.find(" -> ")));
    return calls;
  }
};

TEST_F(PrintEventsCommandTest, TheUiDllSendsItsTextsAtDocumentStart) {
  std::string out;
  ASSERT_EQ(Print(out), 0) << out;
  // Searched for as one unbroken piece, so the order counts and an extra event or row in between
  // fails the test. The script's two pages give two STARTPAGE and ENDPAGE pairs.
  const std::string expected =
      "event 1 CREATEDCPRE: 1\nevent 2 CREATEDCPOST: 1\nevent 5 STARTDOCPRE: 1\n"
      "  row 731 string 15000 \"Page n\"\n  row 733 string 15001 \"n of N\"\n"
      "  row 735 string 15002 \"Page n of N\"\nevent 13 STARTDOCPOST: 1\n"
      "event 6 STARTPAGE: 1\nevent 7 ENDPAGE: 0\nevent 6 STARTPAGE: 1\nevent 7 ENDPAGE: 0\n"
      "event 8 ENDDOCPRE: 0\nevent 12 ENDDOCPOST: 0\nevent 10 DELETEDC: 0\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_NE(out.find("printed 2 pages of"), std::string::npos) << out;
}

TEST_F(PrintEventsCommandTest, AnAuthenticationModeTellsTheJobControlLibrary) {
  // Written before the first print, so that both prints run under the same ini and differ only in
  // the printer data.
  machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", "[Test]\nLog=1\n");
  std::string out;
  ASSERT_EQ(Print(out), 0) << out;
  EXPECT_EQ(Journal(), std::vector<std::string>{});
  // Four bytes, the lowest first: a DWORD of 1.
  ASSERT_EQ(Host("--user admin printer-data Office set AuthenticationMode binary 01000000", out), 0) << out;
  ASSERT_EQ(Print(out), 0) << out;
  // The first print left the journal empty, so the whole list comes from the second one.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"open \"Office\"", "bracket \"Office\" 2 0", "query \"Office\" 9",
                                                 "bracket \"Office\" 0 2", "close \"Office\""}));
}

}  // namespace
