// kvdlhost caps and devmode check on a printer added with the sample model:
// every index answers through DeviceCapabilitiesW, the paper lists agree in
// length with each other and with what kvdlhost model caps lists for the
// model, and the print check passes the printer's own DEVMODE.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

class CapsCommandTest : public kvdltest::MachineTest {
 protected:
  void AddSamplePrinter() {
    ASSERT_NO_FATAL_FAILURE(kvdltest::AddSampleOffice(machine_));
  }
  // The answer on the line of a capability name.
  static int Answer(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      int index = 0, answer = 0;
      std::string word;
      if (words >> index >> word >> answer && word == name) return answer;
    }
    return -1000;
  }
  // The count model caps gives on its line "HEADING: N".
  static int ListCount(const std::string& out, const std::string& heading) {
    const std::string key = "\n" + heading + ": ";
    const std::size_t at = ("\n" + out).find(key);
    return at == std::string::npos ? -1000 : std::atoi(out.c_str() + at + key.size() - 1);
  }
};

TEST_F(CapsCommandTest, EveryIndexAnswersAndThePaperListsAgree) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("caps Office", &out), 0) << out;
  EXPECT_EQ(Answer(out, "DC_SIZE"), 220) << out;
  EXPECT_EQ(Answer(out, "DC_EXTRA"), 1016) << out;
  EXPECT_EQ(Answer(out, "DC_PERSONALITY"), 1) << out;
  EXPECT_NE(out.find("     KVDL\n"), std::string::npos) << out;
  const int papers = Answer(out, "DC_PAPERS");
  EXPECT_GT(papers, 0) << out;
  EXPECT_EQ(Answer(out, "DC_PAPERNAMES"), papers) << out;
  EXPECT_EQ(Answer(out, "DC_PAPERSIZE"), papers) << out;
  EXPECT_EQ(Answer(out, "DC_BINNAMES"), Answer(out, "DC_BINS")) << out;
  // The spooler's answers count what the model lists on its defaults.
  const int bins = Answer(out, "DC_BINS");
  std::string model;
  ASSERT_EQ(Host(std::string("model caps '") + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'", &model), 0) << model;
  EXPECT_EQ(ListCount(model, "Paper sizes"), papers) << model;
  EXPECT_EQ(ListCount(model, "Paper sources"), bins) << model;
  ASSERT_EQ(Host("caps Office DC_NUP 17", &out), 0) << out;
  EXPECT_EQ(Answer(out, "DC_NUP"), 5) << out;
  EXPECT_EQ(Answer(out, "DC_ORIENTATION"), 90) << out;
}

// The printer's answers and its default DEVMODE tell one printer: a duplex
// unit (DC_DUPLEX 1) with one-sided printing by default, black and white
// (DC_COLORDEVICE 0, dmColor 1), no sorting (DC_COLLATE 0, dmCollate 0),
// custom sizes offered and so the paper length and width among the fields,
// and the form name of the locale's paper (Letter on the test machine).
TEST_F(CapsCommandTest, TheDefaultsAgreeWithTheAnswers) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("caps Office", &out), 0) << out;
  EXPECT_EQ(Answer(out, "DC_DUPLEX"), 1) << out;
  EXPECT_EQ(Answer(out, "DC_COLORDEVICE"), 0) << out;
  EXPECT_EQ(Answer(out, "DC_COLLATE"), 0) << out;
  EXPECT_NE(out.find("     256\n"), std::string::npos) << out;  // DMPAPER_USER among DC_PAPERS
  constexpr int kPaperLengthWidth = 0x4 | 0x8;  // DM_PAPERLENGTH | DM_PAPERWIDTH
  EXPECT_EQ(Answer(out, "DC_FIELDS") & kPaperLengthWidth, kPaperLengthWidth) << out;
  std::string dm;
  ASSERT_EQ(Host("devmode Office current", &dm), 0) << dm;
  for (const char* line : {"dmPaperSize: 1\n", "dmFormName: Letter\n", "dmDuplex: 1\n", "dmColor: 1\n",
                           "dmCollate: 0\n", "kdmFuncSelectDuplex: 0\n"})
    EXPECT_NE(dm.find(line), std::string::npos) << line << dm;
}

TEST_F(CapsCommandTest, UsageAndErrors) {
  AddSamplePrinter();
  std::string out;
  EXPECT_EQ(Host("caps Office 34", &out), 2) << out;
  EXPECT_EQ(Host("caps Office DC_NOTHING", &out), 2) << out;
  EXPECT_EQ(Host("caps Office --devmode", &out), 2) << out;
  EXPECT_EQ(Host("caps Nowhere DC_SIZE", &out), 1) << out;
  EXPECT_NE(out.find("Nowhere"), std::string::npos) << out;
  EXPECT_EQ(Host("devmode Office check '" + machine_.root() + "/missing.bin'", &out), 1) << out;
}

TEST_F(CapsCommandTest, PrintCheckPassesThePrintersOwnDevmode) {
  AddSamplePrinter();
  std::string out;
  const std::string file = machine_.root() + "/current.bin";
  ASSERT_EQ(Host("--user admin devmode Office current --out '" + file + "'", &out), 0) << out;
  ASSERT_EQ(Host("devmode Office check '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("may print"), std::string::npos) << out;
  ASSERT_EQ(Host("caps Office DC_PAPERS --devmode '" + file + "'", &out), 0) << out;
  EXPECT_GT(Answer(out, "DC_PAPERS"), 0) << out;
}

}  // namespace
