// kvdlhost layout on the installed Office printer of the sample model: every
// page of both sheets and every dialog of the page table is checked as a
// person sees it, and the report names page, control and overflow.
#include <set>
#include <sstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

// The drop-down lists that show no value on the sample printer because its
// model description does not yet give their settings the values the pages
// offer ("page control"). Each entry leaves this list once the sample's data
// gives it a value; an entry that shows one now fails the test, so the list
// only shrinks.
const std::set<std::string> kWaitingForSampleData = {
    "1002 2036", "1003 2078", "1004 2095", "1005 2109", "1009 2384", "1042 2713", "1012 3803",
    "4004 2384",
    "1044 2867", "1044 2781", "1044 2791", "4014 2846", "4014 2855", "4014 4016",
    "4016 2921", "4017 2937", "4017 2950", "4017 2914", "4024 3029", "4025 4091", "4026 4097", "4028 4105",
    "4030 3112", "4031 3148", "4034 4152", "4034 4154", "4034 4156", "4034 4158", "4034 4160"};

class LayoutCommandTest : public kvdltest::SampleOfficeTest {};

bool EndsWith(const std::string& line, const std::string& suffix) {
  return line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every page and dialog fits: texts in their controls, drop-down entries in
// their selection fields, controls inside their window and apart, every tab
// titled; only the lists that wait for the sample's data show no value.
TEST_F(LayoutCommandTest, EveryPageAndDialogOfTheSampleFits) {
  std::string out;
  const int rc = Host("layout Office", &out);
  std::istringstream lines(out);
  std::string line;
  std::set<std::string> empty;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (line.rfind("layout of Office: ", 0) == 0) {
      EXPECT_NE(line.find(" 84 windows checked"), std::string::npos) << line;
      continue;
    }
    std::istringstream w(line);
    std::string page, pageId, control, controlId;
    w >> page >> pageId >> control >> controlId;
    const std::string where = pageId + " " + controlId.substr(0, controlId.size() - 1);
    if (EndsWith(line, ": the drop-down list shows no value")) {
      empty.insert(where);
      continue;
    }
    ADD_FAILURE() << line;
  }
  for (const std::string& e : empty) EXPECT_TRUE(kWaitingForSampleData.count(e)) << "no value: page " << e;
  for (const std::string& e : kWaitingForSampleData)
    EXPECT_TRUE(empty.count(e)) << "page " << e << " shows a value now: take it off kWaitingForSampleData";
  EXPECT_EQ(rc, empty.empty() ? 0 : 1) << out;
}

TEST_F(LayoutCommandTest, AnUnknownPrinterOrArgumentIsRefused) {
  std::string out;
  EXPECT_EQ(Host("layout", &out), 2) << out;
  EXPECT_EQ(Host("layout Office --dialog 0", &out), 2) << out;
  EXPECT_EQ(Host("layout Nowhere", &out), 1) << out;
  EXPECT_NE(out.find("printer Nowhere"), std::string::npos) << out;
}

}  // namespace
