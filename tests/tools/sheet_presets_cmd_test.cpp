// The presets of the basic page through the real kvdlui.dll on the installed
// Office printer with the shipped presets: the sample script picks a preset,
// opens the maintenance and save-preset dialogs, stores a new preset through
// the basic page's Save, and pictures the dialogs and the preset page.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "driver_context.h"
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

  // Stores the printer's DEVMODE with the sheets' UI mode (kdmUIModeChange)
  // set, as an application's DEVMODE in the standard mode (0) carries it.
  void StoreUiMode(std::uint64_t mode) {
    std::vector<BYTE> dm;
    {
      kvdltest::DriverContext driver(u"Office");
      ASSERT_NE(driver.ctx(), nullptr);
      CtxSetItemValue(driver.ctx(), kItemUiModeChange, mode);
      dm.assign(driver.ctx()->block, driver.ctx()->block + kDmTotalSize);
    }
    plat::SetProcessUser(u"admin");
    HANDLE h = nullptr;
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_TRUE(SetPrinterW(h, 2, info.data(), 0));
    ClosePrinter(h);
    plat::SetProcessUser(u"");
  }

  // kdmPresetNo's stored byte in a DEVMODE file the sheet wrote.
  std::uint64_t PresetInDevmode(const std::string& file) {
    const std::vector<std::uint8_t> bytes = kvdltest::ReadAll(file);
    kvdltest::DriverContext driver(u"Office");
    if (driver.ctx() == nullptr || bytes.size() < kDmTotalSize) return 0;
    std::memcpy(driver.ctx()->block, bytes.data(), kDmTotalSize);
    return CtxGetItemValue(driver.ctx(), kItemPresetNo) & 0xFF;
  }

  // Script steps: Fine chosen on the preset page (pictured "chosen" on the
  // basic page), then A4 on the basic page and a change of tabs ("changed").
  static constexpr const char* kChooseFineThenA4 =
      "expect sheet\ntab 1\nselect 2001 value 1\ntab 2\nrender chosen\n"
      "select 2017 value 0\ntab 1\ntab 2\nrender changed\n";
  static constexpr std::uint16_t kItemUiModeChange = 36, kItemPresetNo = 37;
  // kdmPresetNo as stored: no preset (-1 in its byte), and the second
  // entry (Fine).
  static constexpr std::uint64_t kPresetNone = 0xFF, kPresetFine = 1;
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

// In the standard mode (an application's DEVMODE with kdmUIModeChange 0)
// the refresh keeps the preset selection true: Fine chosen on the preset
// page stays chosen when the basic page shows it (re-applying its own
// settings is no change), and the paper the user then chooses drops it to
// no preset, which the selector shows as no entry and the DEVMODE keeps. In
// the simple mode (the sample's default) the selection stays whatever
// changes. Either way the basic page's name edit names the chosen preset.
TEST_F(SheetPresetsCommandTest, ChangedSettingDropsThePresetInTheStandardMode) {
  AddPrinterWithShippedPresets();
  const std::string script = machine_.root() + "/drop.txt";
  std::ofstream(script, std::ios::binary) << kChooseFineThenA4 << "ok\n";
  const struct {
    std::uint64_t uiMode;
    const char* selectorAfterChange;
    std::uint64_t presetAfterChange;  // kdmPresetNo in the DEVMODE
  } cases[] = {
      {0, "", kPresetNone},
      {1, "Fine", kPresetFine},
  };
  for (const auto& c : cases) {
    StoreUiMode(c.uiMode);
    const std::string dm = machine_.root() + "/sheet.dm";
    std::string out;
    ASSERT_EQ(Host("sheet Office --script '" + script + "' --dump --out '" + dm + "'", &out), 0) << out;
    EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
    const std::string chosen = kvdltest::DumpedTree(out, "chosen"), changed = kvdltest::DumpedTree(out, "changed");
    EXPECT_NE(kvdltest::DumpedControl(chosen, 2036).find("ComboBox id=2036 \"Fine\""), std::string::npos)
        << c.uiMode << "\n" << chosen;
    EXPECT_NE(kvdltest::DumpedControl(chosen, 2388).find("Edit id=2388 \"Fine\""), std::string::npos)
        << c.uiMode << "\n" << chosen;
    EXPECT_NE(kvdltest::DumpedControl(changed, 2017).find("ComboBox id=2017 \"A4\""), std::string::npos)
        << c.uiMode << "\n" << changed;
    EXPECT_NE(kvdltest::DumpedControl(changed, 2036).find("ComboBox id=2036 \"" + std::string(c.selectorAfterChange) +
                                                          "\""),
              std::string::npos)
        << c.uiMode << "\n" << changed;
    EXPECT_EQ(PresetInDevmode(dm), c.presetAfterChange) << c.uiMode;
  }
}

// The basic page's name edit (2388) names the preset chosen on the preset
// page, keeps naming it while the preset stays chosen (the simple mode, the
// sample's default: a changed paper and a change of tabs keep it), and
// names the other preset when the basic page's selector chooses it.
TEST_F(SheetPresetsCommandTest, TheNameEditKeepsTheChosenPresetsName) {
  AddPrinterWithShippedPresets();
  const std::string script = machine_.root() + "/name.txt";
  std::ofstream(script, std::ios::binary) << kChooseFineThenA4 << "select 2036 value 0\nrender renamed\ncancel\n";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" + script + "' --dump", &out), 0) << out;
  const struct {
    const char* tree;
    const char* name;
  } cases[] = {{"chosen", "Fine"}, {"changed", "Fine"}, {"renamed", "Draft"}};
  for (const auto& c : cases) {
    const std::string dumped = kvdltest::DumpedTree(out, c.tree);
    EXPECT_NE(kvdltest::DumpedControl(dumped, 2036).find("ComboBox id=2036 \"" + std::string(c.name) + "\""),
              std::string::npos)
        << c.tree << "\n" << dumped;
    EXPECT_NE(kvdltest::DumpedControl(dumped, 2388).find("Edit id=2388 \"" + std::string(c.name) + "\""),
              std::string::npos)
        << c.tree << "\n" << dumped;
  }
}

}  // namespace
