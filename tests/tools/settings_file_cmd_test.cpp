// kvdlhost settings-file: a printer's settings saved into a settings file,
// the file changed and loaded back with the changes listed, files moving
// between the host and the driver's own contexts, and failures that name the
// object with their reason.
#include <string>

#include "code64/settings/jobsettings/settings_files.h"
#include "driver_context.h"
#include "support/test_machine.h"

namespace {

class SettingsFileCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(Host("--user admin printer add Office --model '" + std::string(KVDL_SOURCE_DIR) +
                       "/models/KX5500AA.KPD'",
                   out),
              0)
        << out;
  }
  int Host(const std::string& args, std::string& out) { return kvdltest::RunHost(machine_.root(), args, out); }
};

TEST_F(SettingsFileCommandTest, SavesAndLoadsTheListedChanges) {
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst'", out), 0) << out;
  EXPECT_EQ(out, "saved the settings of Office to C:\\Users\\office.qst\n");
  ASSERT_EQ(Host("ini get 'C:\\Users\\office.qst' KX5500AA QstVersion", out), 0) << out;
  EXPECT_EQ(out, "322\n");
  ASSERT_EQ(Host("ini set 'C:\\Users\\office.qst' KX5500AA dmCopies 5", out), 0) << out;
  ASSERT_EQ(Host("settings-file Office load 'C:\\Users\\office.qst'", out), 0) << out;
  EXPECT_EQ(out, "dmCopies: 1 -> 5\n1 setting changed\n");
}

TEST_F(SettingsFileCommandTest, ASaveLoadsBackWithoutChanges) {
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst'", out), 0) << out;
  ASSERT_EQ(Host("settings-file Office load 'C:\\Users\\office.qst'", out), 0) << out;
  EXPECT_EQ(out, "0 settings changed\n");
}

// The driver's own contexts and kvdlhost read each other's files without an
// error and without a change: the settings a driver context holds after
// loading the host's file, saved again, are the printer's own.
TEST_F(SettingsFileCommandTest, FilesTravelBetweenTheHostAndTheDriver) {
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\host.qst'", out), 0) << out;
  {
    kvdltest::DriverContext driver(u"Office");
    ASSERT_NE(driver.ctx(), nullptr);
    EXPECT_EQ(QstLoadSettings(driver.printer(), u"C:\\Users\\host.qst", 0, driver.ctx()), 1);
    EXPECT_EQ(driver.ctx()->work->lastIniError, 0u);
    ASSERT_EQ(QstSaveSettings(driver.printer(), u"C:\\Users\\again.qst", 0, driver.ctx()), 1);
  }
  ASSERT_EQ(Host("settings-file Office load 'C:\\Users\\again.qst'", out), 0) << out;
  EXPECT_EQ(out, "0 settings changed\n");

  {
    kvdltest::DriverContext driver(u"Office");
    ASSERT_NE(driver.ctx(), nullptr);
    ASSERT_EQ(QstSaveSettings(driver.printer(), u"C:\\Users\\driver.qst", 0, driver.ctx()), 1);
  }
  ASSERT_EQ(Host("settings-file Office load 'C:\\Users\\driver.qst'", out), 0) << out;
  EXPECT_EQ(out, "0 settings changed\n");
}

TEST_F(SettingsFileCommandTest, TheListOfChangesShowsNoSecretItem) {
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst'", out), 0) << out;
  ASSERT_EQ(Host("ini set 'C:\\Users\\office.qst' KX5500AA kdmJOBPassword 4711", out), 0) << out;
  ASSERT_EQ(Host("ini set 'C:\\Users\\office.qst' KX5500AA kdmStoredPassword 4712", out), 0) << out;
  ASSERT_EQ(Host("settings-file Office load 'C:\\Users\\office.qst'", out), 0) << out;
  EXPECT_EQ(out.find("Password"), std::string::npos) << out;
  EXPECT_EQ(out.find("471"), std::string::npos) << out;
}

TEST_F(SettingsFileCommandTest, FailuresNameTheObjectAndTheReason) {
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst'", out), 0) << out;
  ASSERT_EQ(Host("ini set 'C:\\Users\\office.qst' KX5500AA QstMachine 99", out), 0) << out;
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"settings-file Office", 2, "kvdlhost: settings-file needs PRINTER save|load FILE"},
      {"settings-file Office copy 'C:\\a.qst'", 2, "kvdlhost: settings-file needs PRINTER save|load FILE"},
      {"settings-file Office save office.qst", 2, "is not a Windows path of the machine"},
      {"settings-file Nobody save 'C:\\a.qst'", 1, "kvdlhost: cannot open printer Nobody: "},
      {"settings-file Office load 'C:\\missing.qst'", 1, "kvdlhost: cannot load settings file C:\\missing.qst: "},
      {"settings-file Office save 'C:\\No\\a.qst'", 1,
       "kvdlhost: cannot save the settings of Office to C:\\No\\a.qst: The system cannot find the path"},
      {"settings-file Office load 'C:\\Users\\office.qst'", 1,
       "kvdlhost: cannot load settings file C:\\Users\\office.qst into Office: the file was written by another "
       "driver version, machine or display language"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Host(c.args, out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
