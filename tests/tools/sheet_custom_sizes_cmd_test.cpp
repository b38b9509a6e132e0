// The custom-size dialog through kvdlhost sheet --dialog 1017 on the
// installed Office printer: the sample script's chosen slot, typed name and
// sizes reach the slot's section of the settings ini at OK; Cancel keeps the
// stored slot; the size input dialog pictures its inch values.
#include <fstream>
#include <string>

#include "support/test_machine.h"

namespace {

constexpr const char* kSettingsIni = "'C:\\_kvdl\\QX36M754.ini'";

class SheetCustomSizesCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out), 0)
        << out;
  }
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
// goes from its default, tray 7 in the driver's default sizes, to tray 1.
TEST_F(SheetCustomSizesCommandTest, SampleScriptStoresTheSlot) {
  std::string out;
  ASSERT_EQ(Host("lists Office free-size-defaults", out), 0) << out;
  EXPECT_EQ(Stored("wdmFreeSizeTray"), "7\n");
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1017 --script '" KVDL_SOURCE_DIR "/models/scripts/custom-sizes.txt' --render '" +
                     dir + "'",
                 out),
            0)
      << out;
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

}  // namespace
