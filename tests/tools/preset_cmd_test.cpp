// kvdlhost preset: the preset list of a printer in its settings ini, kept
// from one run of the host to the next, and the command's errors.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

class PresetCommandTest : public kvdltest::MachineTest {
 protected:
  void AddPrinter() {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(
                  machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out),
              0)
        << out;
  }
};

TEST_F(PresetCommandTest, AddListAndClear) {
  AddPrinter();
  std::string out;
  ASSERT_EQ(Host("preset Office list", &out), 0) << out;
  EXPECT_EQ(out, "0 presets\n");
  ASSERT_EQ(Host("preset Office add 'C:\\_kvdl\\draft.qsr' Draft 'fast one'", &out), 0) << out;
  EXPECT_EQ(out, "added preset 0 (Draft) to Office\n");
  ASSERT_EQ(Host("preset Office add 'C:\\_kvdl\\fine.qsr' Fine", &out), 0) << out;
  ASSERT_EQ(Host("preset Office list", &out), 0) << out;
  EXPECT_EQ(out,
            "2 presets\n"
            "  0   Draft                    C:\\_kvdl\\draft.qsr  (fast one)\n"
            "  1   Fine                     C:\\_kvdl\\fine.qsr\n");
  ASSERT_EQ(Host("preset Office clear", &out), 0) << out;
  EXPECT_EQ(out, "cleared the preset list of Office (2 entries)\n");
  ASSERT_EQ(Host("preset Office list", &out), 0) << out;
  EXPECT_EQ(out, "0 presets\n");
}

// The README's road: the printer's settings saved as a preset's file, the
// file added as a preset and applied. A plain settings file holds the
// driver's section, which applying a preset does not read: it is refused
// by its header and says so.
TEST_F(PresetCommandTest, APresetsFileIsAddedAndApplied) {
  AddPrinter();
  std::string out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\office.qsd' --preset", out), 0) << out;
  ASSERT_EQ(Host("preset Office add 'C:\\office.qsd' Office 'my settings'", out), 0) << out;
  ASSERT_EQ(Host("preset Office apply 0", out), 0) << out;
  EXPECT_EQ(out.rfind("applied preset 0 (Office) from C:\\office.qsd\n", 0), 0u) << out;
  ASSERT_EQ(Host("settings-file Office save 'C:\\office.qst'", out), 0) << out;
  ASSERT_EQ(Host("preset Office add 'C:\\office.qst' Plain", out), 0) << out;
  EXPECT_EQ(Host("preset Office apply 1", out), 1);
  EXPECT_NE(out.find("cannot apply preset 1 from C:\\office.qst: the file was written by another driver version"),
            std::string::npos)
      << out;
}

TEST_F(PresetCommandTest, AddThatCannotWriteSaysWhy) {
  AddPrinter();
  std::string out;
  ASSERT_EQ(Host("preset Office add 'C:\\_kvdl\\a.qsr' A", &out), 0) << out;
  // The settings ini made a folder: nothing can be written into it.
  std::string ini;
  for (const auto& f : std::filesystem::recursive_directory_iterator(machine_.root() + "/drives")) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("PresetList0=") != std::string::npos) ini = f.path().string();
  }
  ASSERT_FALSE(ini.empty());
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  EXPECT_EQ(Host("preset Office add 'C:\\_kvdl\\b.qsr' B", &out), 1) << out;
  EXPECT_NE(out.find("cannot write the preset list of Office into C:\\"), std::string::npos) << out;
  EXPECT_NE(out.find("(error "), std::string::npos) << out;
}

TEST_F(PresetCommandTest, Errors) {
  AddPrinter();
  const struct {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      {"preset Office", 2, "an action"},
      {"preset Office rename", 2, "unknown action"},
      {"preset Office add 'C:\\_kvdl\\a.qsr'", 2, "unknown action"},
      {"preset Office add a.qsr Name", 2, "Windows path"},
      {"preset Office apply 16", 2, "0 to 15"},
      {"preset Office apply x", 2, "0 to 15"},
      {"preset Office apply 0", 1, "has no preset 0"},
      {"preset Office add 'C:\\_kvdl\\gone.qsr' Gone", 0, "added preset 0"},
      {"preset Office apply 0", 1, "cannot apply preset 0 from C:\\_kvdl\\gone.qsr: the file was written by another"},
      {"preset Nobody list", 1, "cannot open printer Nobody: The printer name is invalid"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
