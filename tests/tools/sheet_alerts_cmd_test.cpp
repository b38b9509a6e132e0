// The sample printer's alerts through the document sheet as the spooler
// opens it (DocumentPropertiesW), driven by kvdlhost sheet scripts: a paper
// tray 1 does not hold, chosen while tray 1 is the source, shows the
// information box saying so and the paper reaches the returned DEVMODE; stapling
// switched on with A3 paper asks Yes or No, and either answer lets the sheet
// go on to its OK with the paper kept.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetAlertsCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  void SetUp() override {
    SampleOfficeTest::SetUp();
    if (HasFatalFailure()) return;
    std::string out;
    // Tray 1 is loaded with Executive, none of the papers the cases choose
    // (the sample's trays hold A4 when added).
    ASSERT_EQ(Host("--user admin printer-data Office set Tray1Paper binary 0700", out), 0) << out;
  }
  // Runs the script on the document sheet with the window trees dumped.
  std::string RunScript(const std::string& text) {
    const std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    std::string out;
    EXPECT_EQ(Host("sheet Office --dump --script '" + path + "'", out), 0) << text << out;
    return out;
  }
};

// Tray 1 is entry 1 of the basic page's source list; the paper list offers
// A4, Letter, Legal, Executive, A3, ...; the job's paper starts as Letter.
TEST_F(SheetAlertsCommandTest, APaperTray1DoesNotHoldShowsTheInformationBoxAndIsKept) {
  const struct {
    int entry;
    const char* devmode;
  } cases[] = {{0, "dmPaperSize: 9\n"}, {2, "dmPaperSize: 5\n"}, {4, "dmPaperSize: 8\n"}};
  for (const auto& c : cases) {
    const std::string out = RunScript("expect sheet\ntab 2\nselect 2007 value 1\nselect 2017 value " +
                                      std::to_string(c.entry) +
                                      "\nexpect msgbox\nrender alert\nanswer ok\nexpect sheet\nok\n");
    const std::string box = kvdltest::DumpedTree(out, "alert");
    EXPECT_NE(box.find("Button id=1 \"OK\""), std::string::npos) << c.entry << "\n" << box;
    EXPECT_EQ(box.find("Button id=2 "), std::string::npos) << c.entry << ": an information box has no Cancel\n" << box;
    // The box says what the alert is about, not another message's text.
    EXPECT_NE(box.find("\"Tray 1 does not hold paper of the selected size."), std::string::npos) << c.entry << "\n"
                                                                                               << box;
    EXPECT_NE(out.find("result: ok"), std::string::npos) << c.entry << "\n" << out;
    EXPECT_NE(out.find(c.devmode), std::string::npos) << c.entry << "\n" << out;
  }
}

// Without tray 1 as the source the same paper shows no box: a box the
// script does not answer fails the run.
TEST_F(SheetAlertsCommandTest, OtherSourcesTakeThePaperWithoutABox) {
  const std::string out = RunScript("expect sheet\ntab 2\nselect 2007 value 2\nselect 2017 value 4\nok\n");
  EXPECT_NE(out.find("dmPaperSize: 8\n"), std::string::npos) << out;
}

TEST_F(SheetAlertsCommandTest, StaplingOnA3AsksYesOrNo) {
  for (const char* answer : {"yes", "no"}) {
    const std::string out = RunScript(std::string("expect sheet\ntab 2\nselect 2017 value 4\ntab 4\nclick 2103\n"
                                                  "expect msgbox\nrender alert\nanswer ") +
                                      answer + "\nexpect sheet\nok\n");
    const std::string box = kvdltest::DumpedTree(out, "alert");
    EXPECT_NE(box.find("Button id=6 "), std::string::npos) << answer << "\n" << box;
    EXPECT_NE(box.find("Button id=7 "), std::string::npos) << answer << "\n" << box;
    EXPECT_NE(box.find("\"Stapling is not available for A3 paper."), std::string::npos) << answer << "\n" << box;
    EXPECT_NE(out.find("dmPaperSize: 8\n"), std::string::npos) << answer << "\n" << out;
  }
}

}  // namespace
