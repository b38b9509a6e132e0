// The device sheet's user-code page on the installed Office printer: the
// sample script's code is kept in the printer data, shown again when the
// page reopens and sent with every job by the model's user-code command.
#include <cstdio>
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetUserCodeCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
};

TEST_F(SheetUserCodeCommandTest, TheTypedCodeIsKeptShownAgainAndSent) {
  std::string out;
  const std::string dir = File("pictures");
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" KVDL_SOURCE_DIR
                 "/models/scripts/user-code.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;

  // The switch and the code in the printer data, the code under its field
  // name as the job-owner data keeps its user code.
  ASSERT_EQ(Host("--user admin printer-data Office get UserCodeUse", out), 0) << out;
  EXPECT_NE(out.find("01"), std::string::npos) << out;
  ASSERT_EQ(Host("--user admin printer-data Office get kdmLogCode", out), 0) << out;
  EXPECT_NE(out.find("34 37 31 31 00"), std::string::npos) << out;

  // The page reopened shows the code again.
  const std::string look = File("look.txt");
  std::ofstream(look, std::ios::binary) << "expect sheet\ntab 3\nrender again\ncancel\n";
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" + look + "' --render '" + dir + "' --dump", out), 0)
      << out;
  EXPECT_NE(out.find("Edit id=3763 \"4711\""), std::string::npos) << out;
  EXPECT_NE(out.find("Button id=3761 \"Send a user code with every job\""), std::string::npos) << out;

  // A job of any user carries it.
  const std::string job = File("job.bin");
  ASSERT_EQ(Host("print Office --script '" KVDL_SOURCE_DIR "/models/scripts/two-pages.kps' --out '" + job + "'", out),
            0)
      << out;
  std::string listing;
  if (FILE* p = popen((std::string(KVDLDUMP_PATH) + " --listing '" + job + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) listing.append(buf, n);
    pclose(p);
  }
  EXPECT_NE(listing.find("@PJL SET USERCODE=4711"), std::string::npos) << listing;
}

// A user without the right to change the printer sees the device sheet
// read-only: the page's switch and edit are greyed, a script cannot tick
// the switch, and the sheet's result stays as it was decided (OK is OK,
// though nothing is stored).
TEST_F(SheetUserCodeCommandTest, TheDeviceSheetIsReadOnlyWithoutTheRight) {
  const std::string look = File("look.txt"), tick = File("tick.txt");
  std::ofstream(look, std::ios::binary) << "expect sheet\ntab 3\nrender page\ntab 1\nrender options\nok\n";
  std::ofstream(tick, std::ios::binary) << "expect sheet\ntab 3\ncheck 3761 on\nok\n";
  std::string out;
  ASSERT_EQ(Host("sheet Office --device --script '" + look + "' --render '" + File("pictures") + "' --dump", out), 0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("permission: none"), std::string::npos) << out;
  EXPECT_NE(out.find("Button id=3761 \"Send a user code with every job\" (338,231,686,247) disabled"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Edit id=3763 \"\" (431,257,551,276) disabled"), std::string::npos) << out;
  EXPECT_NE(out.find("ComboBox id=2170 \"Plain\" (578,377,686,397) disabled"), std::string::npos) << out;
  // The sheet's own buttons stay usable; the options page's dialog-ending
  // buttons are not shown inside the sheet at all.
  EXPECT_NE(out.find("  Button id=1 \"OK\" (468,567,543,590)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    Button id=1 \"OK\" (440,523,515,545) hidden"), std::string::npos) << out;
  EXPECT_NE(Host("sheet Office --device --script '" + tick + "'", out), 0) << out;
  EXPECT_NE(out.find("3761"), std::string::npos) << out;
  ASSERT_EQ(Host("--user admin printer-data Office get UserCodeUse", out), 0) << out;
  EXPECT_NE(out.find("00"), std::string::npos) << out;
}

}  // namespace
