// kvdlhost settings-file: a printer's settings saved into a settings file,
// the file changed and loaded back with the changes listed, files moving
// between the host and the driver's own contexts, failures that name the
// object with their reason, and a scenario that sets up the next printer.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "driver_context.h"
#include "platform/win32.h"
#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SettingsFileCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // Office's lists as a scenario takes them: the default custom sizes, three
  // presets and two quality sets, each file with a setting of its own.
  void AddPresetsAndQualitySets() {
    std::string out;
    const std::string ini = "'C:\\_kvdl\\QX36M754.ini'";
    ASSERT_EQ(Host("lists Office free-size-defaults", out), 0) << out;
    for (int i = 0; i < 3; ++i) {
      const std::string file = "'C:\\_kvdl\\P" + std::to_string(i) + ".qsd'";
      ASSERT_EQ(Host("preset Office add " + file + " 'Preset " + std::to_string(i) + "'", out), 0) << out;
      ASSERT_EQ(Host("ini set " + file + " Office kdmDuplexType 1", out), 0) << out;
    }
    ASSERT_EQ(Host("ini set " + ini + " Office QualityCount 2", out), 0) << out;
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i), file = "'C:\\_kvdl\\S" + n + ".qsq'";
      ASSERT_EQ(Host("ini set " + ini + " Office QualityList" + n + " " + file, out), 0) << out;
      ASSERT_EQ(Host("ini set " + ini + " Office QualityList" + n + "Name 'Quality " + n + "'", out), 0) << out;
      ASSERT_EQ(Host("ini set " + file + " Office kdmContrast 8", out), 0) << out;
    }
  }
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
      {"settings-file Office", 2,
       "kvdlhost: settings-file needs PRINTER save FILE [--scenario | --preset] | load FILE | delete FILE"},
      {"settings-file Office load 'C:\\a.qst' --preset", 2, "kvdlhost: settings-file needs PRINTER save FILE"},
      {"settings-file Office copy 'C:\\a.qst'", 2, "kvdlhost: settings-file needs PRINTER save FILE"},
      {"settings-file Office load 'C:\\a.qst' --scenario", 2, "kvdlhost: settings-file needs PRINTER save FILE"},
      {"settings-file Office delete 'C:\\missing.qst'", 1, "kvdlhost: cannot delete settings file C:\\missing.qst: "},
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

// The dialog's roads: a save with its scenario lists the folder and its
// files (three presets, two quality sets), and a delete takes the file, its
// list file and the scenario folder.
TEST_F(SettingsFileCommandTest, ASaveWithAScenarioListsItsFilesAndADeleteRemovesThem) {
  std::string out;
  ASSERT_NO_FATAL_FAILURE(AddPresetsAndQualitySets());
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst' --scenario", out), 0) << out;
  // The time stamp is the host's clock: the lines' shape is checked.
  std::istringstream lines(out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 8u) << out;
  EXPECT_EQ(got[0], "saved the settings of Office to C:\\Users\\office.qst");
  const std::string prefix = "scenario folder: C:\\_kvdl\\kvdl\\";
  ASSERT_EQ(got[1].substr(0, prefix.size()), prefix) << out;
  EXPECT_EQ(got[1].size(), prefix.size() + 14 + 6) << out;
  EXPECT_EQ(got[1].substr(got[1].size() - 6), "office");
  const std::string stamp = got[2].substr(3, 6);
  const char* suffixes[] = {"0.qsd", "1.qsb", "1.qsd", "2.qsd"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[2 + i], "  Q" + stamp + suffixes[i]) << out;
  EXPECT_EQ(got[6].substr(0, 3), "  Q") << out;
  EXPECT_EQ(got[6].substr(got[6].size() - 5), "0.qsq") << out;
  EXPECT_EQ(got[7].substr(got[7].size() - 5), "1.qsq") << out;
  const std::string folder = got[1].substr(std::string("scenario folder: ").size());
  ASSERT_EQ(Host("ini get 'C:\\Users\\office.lst' ScenarioInstallData DefaultQst", out), 0) << out;
  EXPECT_EQ(out, folder + "\\Q" + stamp + "1.qsb\n");

  ASSERT_EQ(Host("settings-file Office delete 'C:\\Users\\office.qst'", out), 0) << out;
  EXPECT_EQ(out, "deleted settings file C:\\Users\\office.qst\n");
  EXPECT_NE(Host("ini get 'C:\\Users\\office.lst' ScenarioInstallData DefaultQst", out), 0) << out;
  struct stat st;
  EXPECT_NE(stat(machine_.Host(plat::FromUtf8(folder)).c_str(), &st), 0);
}

TEST_F(SettingsFileCommandTest, AScenarioThatCannotBeExportedFailsButTheFileIsSaved) {
  std::string out;
  ASSERT_EQ(Host("lists Office free-size-defaults", out), 0) << out;
  ASSERT_EQ(Host("ini set 'C:\\_kvdl\\QX36M754.ini' Office QualityCount 40", out), 0) << out;
  EXPECT_EQ(Host("settings-file Office save 'C:\\Users\\office.qst' --scenario", out), 1) << out;
  EXPECT_NE(out.find("saved the settings of Office to C:\\Users\\office.qst\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kvdlhost: cannot export a scenario of the settings of Office: "), std::string::npos) << out;
  ASSERT_EQ(Host("ini get 'C:\\Users\\office.qst' KX5500AA QstVersion", out), 0) << out;
  EXPECT_EQ(out, "322\n");
}

// End to end through the host: Office's scenario, its files laid into the
// settings folder as the list file names them and its scenario file named
// as DefaultQst by the driver package's ini, sets up printer Branch when it
// is added: three presets, two quality sets, the marker in the settings ini
// and in printer data, and kdmBatchInst in Branch's default DEVMODE.
TEST_F(SettingsFileCommandTest, AScenarioSetsUpTheNextPrinterAdded) {
  std::string out;
  ASSERT_NO_FATAL_FAILURE(AddPresetsAndQualitySets());
  std::filesystem::create_directories(machine_.Host(u"C:\\Users\\user"));
  ASSERT_EQ(Host("settings-file Office save 'C:\\Users\\user\\office.qst' --scenario", out), 0) << out;
  const std::string list = "'C:\\Users\\user\\office.lst' ScenarioInstallData ";
  ASSERT_EQ(Host("ini get " + list + "DefaultQst", out), 0) << out;
  const std::string qsb = out.substr(0, out.size() - 1);
  // The administrator's part: the preset and quality files go where the
  // scenario file's "%sysdir%" names them, the settings folder.
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(Host("ini get " + list + "OtherFiles" + std::to_string(i), out), 0) << out;
    const std::u16string file = plat::FromUtf8(out.substr(0, out.size() - 1));
    std::filesystem::copy_file(machine_.Host(file),
                               machine_.Host(u"C:\\_kvdl\\" + file.substr(file.rfind(u'\\') + 1)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The driver package the printer is added from names the scenario file.
  const std::string package = machine_.Host(u"C:\\Package");
  std::filesystem::create_directories(package);
  for (const char* f : {"KX5500AA.KPD", "QX36M759.ini", "QXINST.INI"})
    std::filesystem::copy_file(std::string(KVDL_SOURCE_DIR) + "/models/" + f, package + "/" + f);
  ASSERT_EQ(Host("ini set 'C:\\Package\\QX36M759.ini' us DefaultQst '" + qsb + "'", out), 0) << out;
  ASSERT_EQ(Host("--user admin printer add Branch --model '" + package + "/KX5500AA.KPD'", out), 0) << out;

  ASSERT_EQ(Host("lists Branch show", out), 0) << out;
  for (const char* part : {"presets: 3\n", "Preset 0 ", "Preset 2 ", "quality sets: 2\n", "Quality 1 "})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  ASSERT_EQ(Host("ini get 'C:\\_kvdl\\QX36M754.ini' Branch BatchInstallDone", out), 0) << out;
  EXPECT_EQ(out, "1\n");
  ASSERT_EQ(Host("printer-data Branch get BatchInstallDone", out), 0) << out;
  EXPECT_EQ(out, "binary: 01 00 00 00\n");
  // kdmBatchInst is on in the printer's stored settings and in the DEVMODE
  // kvdlui.dll gives an application.
  const std::string devmode = machine_.root() + "/branch.bin";
  for (const char* how : {"current", "properties --mode copy"}) {
    ASSERT_EQ(Host(std::string("devmode Branch ") + how + " --out '" + devmode + "'", out), 0) << out;
    std::ifstream in(devmode, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kDmTotalSize)) << how;
    EXPECT_EQ(DmGetBatchInst(reinterpret_cast<const DEVMODEW*>(bytes.data())), 1) << how;
  }
}

}  // namespace
