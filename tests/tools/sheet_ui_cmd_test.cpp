// kvdlhost sheet on a printer whose configuration DLL is kvdlui.dll: the
// driver's own document and device sheets, OK returning the merged DEVMODE
// (written with --out and read back by devmode show), Cancel leaving it, the
// device sheet of a plain user without permission, the device sheet's Apply,
// the shipped presets at the first device sheet and the first printing
// preferences, the preferences kept for the next run, and the seven
// document pages pictured.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetUiCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
  std::string Script(const std::string& text) {
    std::string path = File("script.txt");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The "dm..." lines of devmode show.
  static std::string PublicFields(const std::string& shown) {
    std::istringstream in(shown);
    std::string line, fields;
    while (std::getline(in, line))
      if (line.rfind("dm", 0) == 0) fields += line + "\n";
    return fields;
  }
  // The shipped preset files in the driver directory and the settings ini
  // naming their list, as the installer leaves them.
  void PlaceShippedPresets() {
    const std::string driverDir = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) {
      std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/" + leaf, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const std::string name = leaf;
      machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" +
                             std::u16string(name.begin(), name.end()),
                         bytes.str());
    }
    machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini", "[Office]\r\nDefaultQst=" + driverDir + "KX55PRST.INI\r\n");
  }
  // The shipped presets are listed and their first use is marked done.
  void ExpectShippedPresetsTaken() {
    std::string out;
    ASSERT_EQ(Host("preset Office list", out), 0) << out;
    EXPECT_NE(out.find("Draft"), std::string::npos) << out;
    EXPECT_NE(out.find("Fine"), std::string::npos) << out;
    ASSERT_EQ(Host("ini get 'C:\\_kvdl\\QX36M754.ini' Office PresetRefresh", out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), "1") << out;
  }
  // Three presets: files with the header of a file saved from the
  // printer's settings in the printer's section.
  void AddThreePresets() {
    std::string out;
    for (int i = 0; i < 3; ++i) {
      const std::string file = "'C:\\_kvdl\\P" + std::to_string(i) + ".qsd'";
      ASSERT_EQ(Host("settings-file Office save " + file, out), 0) << out;
      for (const char* key : {"QstVersion", "QstMachine", "QstLanguage"}) {
        ASSERT_EQ(Host("ini get " + file + " KX5500AA " + key, out), 0) << out;
        ASSERT_EQ(Host("ini set " + file + " Office " + key + " " + out.substr(0, out.find('\n')), out), 0) << out;
      }
      ASSERT_EQ(Host("preset Office add " + file + " 'Preset " + std::to_string(i) + "'", out), 0) << out;
    }
  }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SheetUiCommandTest, OkReturnsTheSheetsDevmodeAndCancelLeavesIt) {
  std::string out;
  ASSERT_EQ(Host("devmode Office current --out '" + File("before.bin") + "'", out), 0) << out;
  struct Case {
    const char* name;
    const char* script;
    const char* result;
  };
  for (const Case& c : {Case{"ok", "expect sheet\nok\n", "result: ok\n"},
                        Case{"cancel", "expect sheet\ncancel\n", "result: cancelled\n"}}) {
    SCOPED_TRACE(c.name);
    const std::string file = File(std::string(c.name) + ".bin");
    ASSERT_EQ(Host("sheet Office --script '" + Script(c.script) + "' --out '" + file + "'", out), 0) << out;
    EXPECT_NE(out.find(c.result), std::string::npos) << out;
    EXPECT_NE(out.find("1236 bytes written to"), std::string::npos) << out;
    ASSERT_EQ(Host("devmode show '" + file + "'", out), 0) << out;
    EXPECT_NE(out.find("dmSize: 220\n"), std::string::npos) << out;
    EXPECT_NE(out.find("dmDriverExtra: 1016\n"), std::string::npos) << out;
  }
  // Unchanged settings come back as they went in: Cancel byte for byte, OK
  // with every public field.
  EXPECT_EQ(Bytes(File("cancel.bin")).substr(0, 220), Bytes(File("before.bin")).substr(0, 220));
  std::string before, ok;
  ASSERT_EQ(Host("devmode show '" + File("before.bin") + "'", before), 0) << before;
  ASSERT_EQ(Host("devmode show '" + File("ok.bin") + "'", ok), 0) << ok;
  EXPECT_EQ(PublicFields(ok), PublicFields(before));
}

TEST_F(SheetUiCommandTest, APlainUsersDeviceSheetHasNoPermission) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --device", out), 0) << out;
  EXPECT_NE(out.find("result: cancelled\n"), std::string::npos) << out;
  EXPECT_NE(out.find("permission: none"), std::string::npos) << out;
  // The administrator's first device sheet tells that the shipped presets
  // go in.
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" +
                     Script("expect msgbox 7004\nanswer ok\nexpect sheet\ncancel\n") + "'",
                 out),
            0)
      << out;
  EXPECT_EQ(out.find("permission: none"), std::string::npos) << out;
}

// The shipped presets at the first device sheet, end to end: the notice is
// answered, OK saves the device settings, the presets are listed, and a
// second sheet shows no notice.
TEST_F(SheetUiCommandTest, FirstDeviceSheetTakesTheShippedPresets) {
  std::string out;
  PlaceShippedPresets();
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" +
                     Script("expect msgbox 7004\nanswer ok\nexpect sheet\nok\n") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  ExpectShippedPresetsTaken();
  // No notice the second time: a script without a message box finishes.
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" + Script("expect sheet\ncancel\n") + "'", out), 0)
      << out;
}

// The device sheet's Apply, as the spooler shows the sheet: the tray lock
// ticked on the options page reaches printer data at Apply, so it stays when
// the sheet is then cancelled, and Apply passes the result up; OK stores it
// too; Cancel alone stores nothing. No lock page was edited, so no lock
// value is written.
TEST_F(SheetUiCommandTest, DeviceSheetApplyStoresTheDeviceItems) {
  struct Case {
    const char* printer;
    const char* steps;
    const char* result;
    const char* trayLock;
  };
  for (const Case& c : {Case{"Applied", "apply\ncancel\n", "result: ok\n", "binary: 01 00 00 00"},
                        Case{"Taken", "ok\n", "result: ok\n", "binary: 01 00 00 00"},
                        Case{"Dropped", "cancel\n", "result: cancelled\n", "binary: 00 00 00 00"}}) {
    SCOPED_TRACE(c.printer);
    std::string out;
    ASSERT_EQ(Host(std::string("--user admin printer add ") + c.printer + " --model '" + KVDL_SOURCE_DIR +
                       "/models/KX5500AA.KPD'",
                   out),
              0)
        << out;
    ASSERT_EQ(Host(std::string("printer-data ") + c.printer + " get Tray1Lock", out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), "binary: 00 00 00 00");
    ASSERT_EQ(Host(std::string("--user admin sheet ") + c.printer + " --device --script '" +
                       Script(std::string("expect msgbox 7004\nanswer ok\nexpect sheet\ncheck 2551 on\n") + c.steps) +
                       "'",
                   out),
              0)
        << out;
    EXPECT_NE(out.find(c.result), std::string::npos) << out;
    ASSERT_EQ(Host(std::string("printer-data ") + c.printer + " get Tray1Lock", out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), c.trayLock);
    ASSERT_EQ(Host(std::string("locks ") + c.printer + " show", out), 0) << out;
    EXPECT_NE(out.find("tray: off, LockTrayData missing"), std::string::npos) << out;
  }
}

// The document sheet's first use, end to end: an application's sheet is not
// the driver's own and installs nothing; the printing preferences' sheet
// tells that the shipped presets go in, opens the options dialog, and with
// its OK the presets are listed and marked done, so a second sheet shows no
// notice.
TEST_F(SheetUiCommandTest, FirstPreferencesSheetTakesTheShippedPresets) {
  std::string out;
  PlaceShippedPresets();
  ASSERT_EQ(Host("sheet Office --script '" + Script("expect sheet\nok\n") + "'", out), 0) << out;
  ASSERT_EQ(Host("preset Office list", out), 0) << out;
  EXPECT_EQ(out.find("Draft"), std::string::npos) << out;
  ASSERT_EQ(Host("sheet Office --preferences --script '" +
                     Script("expect msgbox 7004\nanswer ok\nexpect dialog 1011\nok\nexpect sheet\nok\n") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  ExpectShippedPresetsTaken();
  ASSERT_EQ(Host("sheet Office --preferences --script '" + Script("expect sheet\ncancel\n") + "'", out), 0) << out;
  // Preferences are the document sheet's: the device sheet has none.
  EXPECT_EQ(Host("sheet Office --device --preferences", out), 2) << out;
}

// The printing preferences confirmed with OK are the user's own defaults of
// the printer: the next preferences sheet starts from the paper chosen, and
// so does an application's sheet of the same user, while another user
// (admin) still starts from the printer's Letter. Cancel keeps what was kept.
TEST_F(SheetUiCommandTest, PreferencesKeepTheChangedPaperForTheNextRun) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --preferences --script '" +
                     Script("expect msgbox 7004\nanswer ok\nexpect dialog 1011\nok\n"
                            "expect sheet\ntab 2\nselect 2017 value 0\nok\n") +
                     "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmPaperSize: 9\n"), std::string::npos) << out;
  const struct {
    const char* command;
    const char* paper;
  } reruns[] = {
      {"sheet Office --preferences", "dmPaperSize: 9\n"},
      {"sheet Office", "dmPaperSize: 9\n"},
      {"--user admin sheet Office", "dmPaperSize: 1\n"},
      {"sheet Office --preferences", "dmPaperSize: 9\n"},
  };
  for (const auto& r : reruns) {
    ASSERT_EQ(Host(std::string(r.command) + " --script '" + Script("expect sheet\ncancel\n") + "'", out), 0)
        << r.command << "\n" << out;
    EXPECT_NE(out.find("result: cancelled\n"), std::string::npos) << r.command << "\n" << out;
    EXPECT_NE(out.find(r.paper), std::string::npos) << r.command << "\n" << out;
  }
}

TEST_F(SheetUiCommandTest, TheSevenDocumentPagesArePictured) {
  std::string dir = File("pages"), out;
  ASSERT_EQ(Host("sheet Office --all-pages --render '" + dir + "'", out), 0) << out;
  for (int n = 1; n <= 7; ++n) {
    std::ifstream png(dir + "/page-" + std::to_string(n) + ".png", std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << n;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/page-8.png"));
}

// Registered presets through DocumentPropertiesW: choosing the third entry
// of the preset list and OK give a DEVMODE with that preset's settings; the
// document pages are pictured with the preset previews.
TEST_F(SheetUiCommandTest, ChoosingAPresetReturnsItsSettings) {
  std::string out;
  // The third preset asks for duplex type 1 (the printer's is 3).
  AddThreePresets();
  ASSERT_EQ(Host("ini set 'C:\\_kvdl\\P2.qsd' Office kdmDuplexType 1", out), 0) << out;
  const std::string file = File("preset.bin");
  ASSERT_EQ(Host("sheet Office --script '" + Script("expect sheet\nselect 2001 value 2\nok\n") + "' --out '" + file +
                     "' --all-pages --render '" + File("pages") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
  ASSERT_EQ(Host("devmode show '" + file + "' --item kdmPresetNo kdmDuplexType", out), 0) << out;
  for (const char* line : {"kdmPresetNo: 2\n", "kdmDuplexType: 1\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  for (int n = 1; n <= 2; ++n) {
    EXPECT_TRUE(std::filesystem::is_regular_file(File("pages/page-" + std::to_string(n) + ".png"))) << n;
  }
  // Every preset loaded, so the list keeps its files.
  ASSERT_EQ(Host("preset Office list", out), 0) << out;
  EXPECT_NE(out.find("C:\\_kvdl\\P0.qsd"), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\_kvdl\\P2.qsd"), std::string::npos) << out;
}

// A preset the model's alert refuses, chosen in the preset list of the
// document sheet: tray 1 locked by the administrator on the device sheet's
// options page, the third preset taking its paper from tray 1. The refusal's
// box names the locked tray, the list goes back to the first preset and the
// returned DEVMODE holds the first preset's source, not the refused one's.
TEST_F(SheetUiCommandTest, APresetTheTrayLockRefusesGivesWayToTheFirst) {
  std::string out;
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" +
                     Script("expect msgbox 7004\nanswer ok\nexpect sheet\ntab 1\nselect 2166 value 0\n"
                            "check 2551 on\nok\n") +
                     "'",
                 out),
            0)
      << out;
  AddThreePresets();
  ASSERT_EQ(Host("ini set 'C:\\_kvdl\\P2.qsd' Office dmDefaultSource 1", out), 0) << out;
  struct Case {
    const char* name;
    int entry;
    bool refused;
    const char* devmode;
  } cases[] = {
      {"another tray's preset is taken", 1, false, "kdmPresetNo: 1\n"},
      {"tray 1's preset is refused", 2, true, "kdmPresetNo: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = "expect sheet\nselect 2001 value " + std::to_string(c.entry) + "\n";
    if (c.refused) script += "expect msgbox 17018\nrender refusal\nanswer ok\nexpect sheet\n";
    const std::string file = File("preset.bin");
    ASSERT_EQ(Host("sheet Office --dump --script '" + Script(script + "ok\n") + "' --out '" + file + "'", out), 0)
        << out;
    EXPECT_NE(out.find("result: ok\n"), std::string::npos) << out;
    const std::size_t box = out.find("refusal:\n");
    EXPECT_EQ(box != std::string::npos, c.refused) << out;
    if (box != std::string::npos) {
      EXPECT_NE(out.find("tray 1, which the administrator has locked", box), std::string::npos) << out.substr(box);
    }
    std::string shown;
    ASSERT_EQ(Host("devmode show '" + file + "' --item kdmPresetNo dmDefaultSource", shown), 0) << shown;
    EXPECT_NE(shown.find(c.devmode), std::string::npos) << shown;
    EXPECT_EQ(shown.find("dmDefaultSource: 1\n"), std::string::npos) << shown;
  }
}

}  // namespace
