// The job-field dialogs through kvdlhost sheet --dialog on the installed
// Office printer: the login dialog's sample script against the job-control
// stand-in, the disk limit refused for a dialog that holds the printer with
// the rights of use only, the pictures of the hidden functions and the
// version dialog, and the hidden functions reached from the printing
// preferences.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text/machine.h"
#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetAuthDialogsCommandTest : public kvdltest::SampleOfficeTest {};

// While the printer does not authenticate users, OK of the login dialog
// announces the missing user name, clears the login password and empties
// both fields; the typed password is never printed.
TEST_F(SheetAuthDialogsCommandTest, LoginDialogScript) {
  std::string out;
  machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", "[Test]\nLog=1\n");
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --dialog 4022 --script '" KVDL_SOURCE_DIR
                 "/models/scripts/authentication-dialogs.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
  EXPECT_EQ(out.find("Secret-1"), std::string::npos) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/authentication.png")) << out;
  std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
  const std::string journal{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(journal.find("notify \"Office\" 9"), std::string::npos) << journal;
  EXPECT_NE(journal.find("set \"Office\" 10 "), std::string::npos) << journal;
  EXPECT_EQ(journal.find("Secret-1"), std::string::npos) << journal;
}

// The dialog opened by itself may not write printer data: the refusal is
// shown and the dialog stays open until it is cancelled; nothing is stored.
TEST_F(SheetAuthDialogsCommandTest, DiskLimitRefusedKeepsTheDialog) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --dialog 4029 --script '" KVDL_SOURCE_DIR
                 "/models/scripts/disk-limit.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 2 (undone)"), std::string::npos) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/disk-limit.png")) << out;
  EXPECT_NE(Host("--user admin printer-data Office get DiskLimit", out), 0) << out;
}

// The hidden functions and the version dialog are pictured.
TEST_F(SheetAuthDialogsCommandTest, HiddenFunctionsAndVersionPictures) {
  const std::string dir = machine_.root() + "/pictures";
  for (const char* id : {"1065", "1025"}) {
    std::string out;
    ASSERT_EQ(Host(std::string("--user admin sheet Office --dialog ") + id + " --render '" + dir + "'", out), 0)
        << out;
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/dialog-" + id + ".png")) << out;
  }
}

// The hidden functions as a person reaches them: the printing preferences'
// document sheet, its Version button, Ctrl and Shift with a right double
// click on the driver's picture. Their OK stores the switches as printer data
// (a switch that is off deletes its value). The README's command runs the
// sample script as written on a fresh printer, whose first sheet shows the
// shipped presets' notice and the options page first. An application's
// sheet, which the driver does not count as its own, shows neither and
// opens nothing at the picture: the step after the double click finds no
// hidden-functions dialog and the data stays.
TEST_F(SheetAuthDialogsCommandTest, HiddenFunctionsFromThePreferences) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer-data Office set QMFSave dword 1", out), 0) << out;
  std::ifstream in(KVDL_SOURCE_DIR "/models/scripts/hidden-functions.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t sheet = text.find("\nexpect sheet\n");
  ASSERT_NE(sheet, std::string::npos);
  const std::string application = machine_.root() + "/application.txt";
  std::ofstream(application, std::ios::binary) << text.substr(sheet + 1);
  EXPECT_NE(Host("--user admin sheet Office --script '" + application + "'", out), 0) << out;
  EXPECT_NE(out.find("id 1065"), std::string::npos) << out;
  EXPECT_EQ(Host("--user admin printer-data Office get QMFSave", out), 0) << out;

  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --preferences --script '" KVDL_SOURCE_DIR
                 "/models/scripts/hidden-functions.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/version.png")) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/hidden-functions.png")) << out;
  EXPECT_NE(Host("--user admin printer-data Office get QMFSave", out), 0) << out;
}

}  // namespace
