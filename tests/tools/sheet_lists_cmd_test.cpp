// The basic page's paper source and paper combos through kvdlhost sheet
// (DocumentPropertiesW) on the installed Office printer: a chosen tray comes
// back in the sheet's DEVMODE, a tray the rules grey is refused with its
// note and stays as it was, and tray 1's information alert about a paper it
// does not hold lets the paper stand.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

// The basic page's combos and the entries the tests choose: the source
// combo lists auto, tray 1, tray 2, tray 3, manual and the large-capacity
// tray; the paper combo A4, Letter, Legal, Executive, A3, ...
constexpr const char* kChooseTray1 = "select 2007 value 1\n";
constexpr const char* kChooseLct = "select 2007 value 5\n";
constexpr const char* kChooseA3 = "select 2017 value 4\n";

class SheetListsCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
  // Runs the script on the document sheet; the DEVMODE it returns, shown.
  std::string Run(const std::string& script) {
    const std::string path = File("script.txt");
    std::ofstream(path, std::ios::binary) << script;
    std::string out;
    const std::string file = File("sheet.bin");
    EXPECT_EQ(Host("sheet Office --script '" + path + "' --out '" + file + "'", out), 0) << out;
    std::string shown;
    EXPECT_EQ(Host("devmode show '" + file + "'", shown), 0) << shown;
    return out + shown;
  }
};

TEST_F(SheetListsCommandTest, TheChosenTrayComesBack) {
  struct Case {
    const char* choose;
    const char* source;
  };
  for (const Case& c : {Case{kChooseTray1, "dmDefaultSource: 1\n"}, Case{"select 2007 value 2\n", "dmDefaultSource: 3\n"}}) {
    SCOPED_TRACE(c.choose);
    const std::string out = Run(std::string("expect sheet\ntab 2\n") + c.choose + "ok\n");
    EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.source), std::string::npos) << out;
  }
}

// With A3 paper the large-capacity tray is greyed: choosing it shows the
// combo's note and leaves the source as it was.
TEST_F(SheetListsCommandTest, AGreyedTrayIsRefusedWithItsNote) {
  const std::string out =
      Run(std::string("expect sheet\ntab 2\n") + kChooseA3 + kChooseLct + "expect msgbox 17100\nanswer ok\nexpect sheet\nok\n");
  EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmPaperSize: 8\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmDefaultSource: 7\n"), std::string::npos) << out;
}

// Tray 1 holds no A3 (it is loaded with Executive here): choosing A3 shows
// the model's information alert, and the paper stands.
TEST_F(SheetListsCommandTest, TrayOnesAlertLetsThePaperStand) {
  std::string loaded;
  ASSERT_EQ(Host("--user admin printer-data Office set Tray1Paper binary 0700", loaded), 0) << loaded;
  const std::string out =
      Run(std::string("expect sheet\ntab 2\n") + kChooseTray1 + kChooseA3 + "expect msgbox\nanswer ok\nexpect sheet\nok\n");
  EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmPaperSize: 8\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmDefaultSource: 1\n"), std::string::npos) << out;
}

}  // namespace
