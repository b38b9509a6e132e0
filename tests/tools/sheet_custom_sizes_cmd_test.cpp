// The custom-size dialog through kvdlhost sheet --dialog 1017 on the
// installed Office printer: the sample script's chosen slot, typed name and
// sizes reach the slot's section of the settings ini at OK; Cancel keeps the
// stored slot; the size input dialog pictures its inch values; on the
// document sheet the unit switch and the size input dialog convert and keep
// the custom paper, and a stored size chosen as the paper opens the
// custom-size dialog, whose slot reaches the settings ini and the paper.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

constexpr const char* kSettingsIni = "'C:\\_kvdl\\QX36M754.ini'";

class SheetCustomSizesCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string Script(const std::string& text) {
    const std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Stored(const std::string& key) {
    std::string out;
    EXPECT_EQ(Host(std::string("ini get ") + kSettingsIni + " FreeSize3us " + key, out), 0) << out;
    return out;
  }
};

// 8 inches are 9600 dots of 1/1200 inch, 5 inches 6000; the slot's tray
// goes from its default, the bypass tray (4) in the driver's default sizes,
// to tray 1. The dialog shows the first slot's tray when it opens, and the
// size the script pasted in each group's own unit: the pasted texts, taken
// as 8.00 and 5.00, read so once the edits are left.
TEST_F(SheetCustomSizesCommandTest, SampleScriptStoresTheSlot) {
  std::string out;
  ASSERT_EQ(Host("lists Office free-size-defaults", out), 0) << out;
  EXPECT_EQ(Stored("wdmFreeSizeTray"), "4\n");
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1017 --script '" KVDL_SOURCE_DIR "/models/scripts/custom-sizes.txt' --render '" +
                     dir + "' --dump",
                 out),
            0)
      << out;
  const std::size_t opened = out.find("dialog-1017:\n"), sized = out.find("custom-sizes:\n");
  ASSERT_NE(opened, std::string::npos) << out;
  ASSERT_NE(sized, std::string::npos) << out;
  const std::string first = out.substr(opened, sized - opened), last = out.substr(sized);
  EXPECT_NE(first.find("ComboBox id=2217 \"Bypass Tray\""), std::string::npos) << first;
  struct Edit {
    const char* id;
    const char* text;
  };
  for (const Edit& e : {Edit{"2220", "203.2"}, Edit{"2224", "127.0"}, Edit{"2392", "8.00"}, Edit{"2394", "5.00"},
                        Edit{"2400", "8.00"}, Edit{"2398", "5.00"}}) {
    EXPECT_NE(last.find(std::string("Edit id=") + e.id + " \"" + e.text + "\""), std::string::npos)
        << e.id << " " << e.text << "\n"
        << last;
  }
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/custom-sizes.png")) << out;
  EXPECT_NE(Stored("wdmFreeSizeName").find("Poster"), std::string::npos);
  EXPECT_NE(Stored("wdmFreeSizeLength").find("9600"), std::string::npos) << Stored("wdmFreeSizeLength") << out;
  EXPECT_NE(Stored("wdmFreeSizeWidth").find("6000"), std::string::npos) << Stored("wdmFreeSizeWidth");
  EXPECT_EQ(Stored("wdmFreeSizeTray"), "1\n");
}

TEST_F(SheetCustomSizesCommandTest, CancelKeepsTheStoredSlot) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1017 --script '" +
                     Script("expect dialog 1017\nselect 2364 value 3\ntype 2365 \"Gone\"\ncancel\n") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 2 (undone)"), std::string::npos) << out;
  EXPECT_EQ(Stored("wdmFreeSizeName").find("Gone"), std::string::npos);
}

// The size input dialog opened on the custom paper in inches pictures itself.
TEST_F(SheetCustomSizesCommandTest, SizeInputDialogIsPictured) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1041 --render '" + dir + "'", out), 0) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/dialog-1041.png")) << out;
}

// The unit switch and the size input dialog as one run of the document
// sheet through the UI DLL (models/scripts/custom-size-units.txt): the
// basic page's Margin check opens the margin dialog, its Unit... button the
// unit dialog; the custom paper opens the size input dialog on the paper's
// size. Typed in millimetres, 250.0 x 150.0 mm are 11810 x 7086 dots (the
// largest even counts that do not pass them); the switch to inches puts
// them into the inch items by way of tenths of a millimetre, truncated:
// 2500 -> 984 and 1500 -> 590 hundredths of an inch; the dialog opened again
// shows the paper in inches. The sheet's OK keeps all of it.
TEST_F(SheetCustomSizesCommandTest, UnitSwitchAndSizeInputOnTheDocumentSheet) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures", file = machine_.root() + "/sheet.bin";
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/custom-size-units.txt' --dump --render '" +
                     dir + "' --out '" + file + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  const struct {
    const char* picture;
    const char* length;  // edit 2682, the paper's length
    const char* width;   // edit 2689, the paper's width
  } shown[] = {{"size-input-mm", "\"250.0\"", "\"150.0\""}, {"size-input-inches", "\"9.84\"", "\"5.90\""}};
  for (const auto& c : shown) {
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/" + c.picture + ".png")) << c.picture;
    const std::string tree = kvdltest::DumpedTree(out, c.picture);
    EXPECT_NE(kvdltest::DumpedControl(tree, 2682).find(c.length), std::string::npos) << c.picture << "\n" << tree;
    EXPECT_NE(kvdltest::DumpedControl(tree, 2689).find(c.width), std::string::npos) << c.picture << "\n" << tree;
  }
  ASSERT_EQ(Host("devmode show '" + file +
                     "' --item kdmPaperFreeSizeLength kdmPaperFreeSizeWidth kdmPaperINCHLength kdmPaperINCHWidth "
                     "kdmDspUnit",
                 out),
            0)
      << out;
  for (const char* line : {"dmPaperSize: 256\n", "kdmPaperFreeSizeLength: 11810\n", "kdmPaperFreeSizeWidth: 7086\n",
                           "kdmPaperINCHLength: 984\n", "kdmPaperINCHWidth: 590\n", "kdmDspUnit: 1\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
}

// The whole run on the document sheet through the UI DLL
// (models/scripts/custom-sizes-sheet.txt): millimetres; the fourth stored
// size chosen as the paper opens the custom-size dialog, whose fourth slot
// gets a name, 250.0 x 150.0 mm and tray 1; inches; the size input dialog on
// the custom paper (A4 by default, 14031 x 9921 dots) and the custom-size
// dialog again show inches, each the smallest count of hundredths whose
// dots reach the stored dots (11810 dots are 9.8417 inches, shown 9.85).
// The slot's section holds the size in 1/1200 inch and the new tray, and
// the sheet's OK leaves the stored size as the paper.
TEST_F(SheetCustomSizesCommandTest, StoredSizeUnitSwitchAndSizeInputOnTheDocumentSheet) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures", file = machine_.root() + "/sheet.bin";
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/custom-sizes-sheet.txt' --dump --render '" +
                     dir + "' --out '" + file + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  const struct {
    const char* picture;
    int control;
    const char* text;
  } shown[] = {
      {"custom-sizes-mm", 2365, "\"Poster\""},      {"custom-sizes-mm", 2217, "\"Tray 1\""},
      {"custom-sizes-mm", 2220, "\"250.0\""},       {"custom-sizes-mm", 2224, "\"150.0\""},
      {"size-input-inches", 2682, "\"11.70\""},     {"size-input-inches", 2689, "\"8.27\""},
      {"custom-sizes-inches", 2365, "\"Poster\""},  {"custom-sizes-inches", 2392, "\"9.85\""},
      {"custom-sizes-inches", 2394, "\"5.91\""},
  };
  for (const auto& c : shown) {
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/" + c.picture + ".png")) << c.picture;
    const std::string tree = kvdltest::DumpedTree(out, c.picture);
    EXPECT_NE(kvdltest::DumpedControl(tree, c.control).find(c.text), std::string::npos)
        << c.picture << " " << c.control << "\n"
        << tree;
  }
  const struct {
    const char* key;
    const char* value;
  } stored[] = {{"wdmFreeSizeName", "Poster\n"},
                {"wdmFreeSizeLength", "11810\n"},
                {"wdmFreeSizeWidth", "7086\n"},
                {"wdmFreeSizeTray", "1\n"}};
  for (const auto& s : stored) EXPECT_EQ(Stored(s.key), s.value) << s.key;
  ASSERT_EQ(Host("devmode show '" + file + "' --item kdmDspUnit", out), 0) << out;
  for (const char* line : {"dmPaperSize: 387\n", "dmPaperLength: 2500\n", "dmPaperWidth: 1500\n", "kdmDspUnit: 1\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
}

}  // namespace
