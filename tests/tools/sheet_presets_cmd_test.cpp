// The presets of the basic page through the real kvdlui.dll on the installed
// Office printer with the shipped presets: the sample script picks a preset,
// opens the maintenance and save-preset dialogs, stores a new preset through
// the basic page's Save, and pictures the dialogs and the preset page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "png_read.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

class SheetPresetsCommandTest : public kvdltest::MachineTest {
 protected:
  // Office with the sample's shipped list and settings files in the driver
  // folder, installed as its presets Draft and Fine.
  void AddPrinterWithShippedPresets() {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(
                  machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out),
              0)
        << out;
    for (const std::string leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) {
      std::ifstream in(KVDL_SOURCE_DIR "/models/" + leaf, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + std::u16string(leaf.begin(), leaf.end()),
                         bytes.str());
    }
    ASSERT_EQ(Host("ini set 'C:\\_kvdl\\QX36M754.ini' Office DefaultQst "
                   "'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX55PRST.INI'",
                   &out),
              0)
        << out;
    ASSERT_EQ(Host("preset Office install-shipped", &out), 0) << out;
    ASSERT_NE(out.find("2 presets\n"), std::string::npos) << out;
  }
};

TEST_F(SheetPresetsCommandTest, SampleScriptPicksAndStoresPresets) {
  AddPrinterWithShippedPresets();
  const std::string dir = machine_.root() + "/pictures";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/presets.txt' --render '" + dir + "' --dump",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  // The maintenance dialog's pane lists the settings of the chosen preset.
  EXPECT_NE(out.find("Edit id=2148 \"Paper Source: "), std::string::npos) << out;
  for (const char* picture : {"maintenance", "save-preset", "preset"}) {
    kvdlhost::RgbImage image;
    EXPECT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/" + picture + ".png"), &image)) << picture;
  }
  // The shipped presets stay in their order, Fine untouched although it was
  // still chosen when Save was pressed; the stored one follows under the
  // typed name and comment in a settings file of its own.
  ASSERT_EQ(Host("preset Office list", &out), 0) << out;
  EXPECT_NE(out.find("3 presets\n"
                     "  0   Draft                    C:\\_kvdl\\KX55DRFT.qsr  (Fast pages that use less toner)\n"
                     "  1   Fine                     C:\\_kvdl\\KX55FINE.qsr  (Best quality for photos)\n"
                     "  2   Mine                     C:\\_kvdl\\user0000.qst  (My own settings)\n"),
            std::string::npos)
      << out;
}

// The sheet opens with Apply disabled although the presets fill the
// selectors (the refresh that shows the preset's name changes nothing); a
// paper the user chooses enables it.
TEST_F(SheetPresetsCommandTest, ApplyWaitsForAChange) {
  AddPrinterWithShippedPresets();
  const std::string script = machine_.root() + "/apply.txt";
  std::ofstream(script, std::ios::binary) << "expect sheet\n"
                                             "tab 2\n"
                                             "render opened\n"
                                             "select 2036 value 1\n"
                                             "select 2017 value 3\n"
                                             "render changed\n"
                                             "cancel\n";
  const std::string dir = machine_.root() + "/pictures";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" + script + "' --render '" + dir + "' --dump", &out), 0) << out;
  auto section = [&out](const std::string& name) {
    const std::size_t at = out.find("\n" + name + ":\n");
    return at == std::string::npos ? std::string() : out.substr(at, out.find("\n" + name + ": ", at) - at);
  };
  const std::string opened = section("opened"), changed = section("changed");
  // The sheet's Apply button, greyed; its place follows the tab rows above the pages.
  const std::string disabled = "Button id=12321 \"&Apply\" (630,576,705,599) disabled";
  EXPECT_NE(opened.find("ComboBox id=2036 \"Draft\""), std::string::npos) << opened;
  EXPECT_NE(opened.find(disabled), std::string::npos) << opened;
  EXPECT_NE(changed.find("ComboBox id=2017 \"Executive\""), std::string::npos) << changed;
  EXPECT_EQ(changed.find(disabled), std::string::npos) << changed;
}

}  // namespace
