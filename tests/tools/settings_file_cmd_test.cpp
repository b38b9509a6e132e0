// kvdlhost settings-file: a printer's settings saved into a settings file,
// the file changed and loaded back with the changes listed, and failures that
// name the object with their reason.
#include <string>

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
  EXPECT_NE(out.find("dmCopies: 1 -> 5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kdmPresetNo: 0 -> -1\n"), std::string::npos) << out;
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
