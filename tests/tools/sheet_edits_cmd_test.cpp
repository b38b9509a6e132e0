// Edits and spin bars through kvdlhost sheet on the installed Office
// printer: typed copies and a spin step come back in the sheet's DEVMODE,
// custom sizes typed in inches are stored in 1200-dpi dots, and the colour
// balance page with its plus-minus sliders is pictured.
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetEditsCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
  std::string Script(const std::string& text) {
    const std::string path = File("script.txt");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The first page's copies: typed, or raised by the spin's upper arrow.
TEST_F(SheetEditsCommandTest, CopiesTypedAndStepped) {
  struct Case {
    const char* script;
    const char* copies;
  };
  for (const Case& c : {Case{"expect sheet\ntype 3401 \"3\"\nok\n", "dmCopies: 3\n"},
                        Case{"expect sheet\nscroll 3402 lineup\nok\n", "dmCopies: 2\n"}}) {
    SCOPED_TRACE(c.script);
    std::string out;
    const std::string file = File("sheet.bin");
    ASSERT_EQ(Host("sheet Office --script '" + Script(c.script) + "' --out '" + file + "'", out), 0) << out;
    ASSERT_EQ(Host("devmode show '" + file + "'", out), 0) << out;
    EXPECT_NE(out.find(c.copies), std::string::npos) << out;
  }
}

// A size typed in the display unit is stored in 1200-dpi dots on both
// custom-size dialogs: the sample printer shows inches, so 8.50 is 10200
// dots; a printer added under a Japanese user shows millimetres, so 210.0 is
// 9920. The change listed is the item's, from the A4 default.
TEST_F(SheetEditsCommandTest, CustomSizesTypedInTheDisplayUnit) {
  std::string out;
  machine_.EditFacts({{"lcid.user=0x409", "lcid.user=0x411"}});
  ASSERT_EQ(Host("--user admin printer add Metric --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out), 0) << out;
  struct Case {
    const char* printer;
    const char* dialog;
    const char* edit;
    const char* typed;
    const char* change;
  };
  for (const Case& c : {Case{"Office", "1017", "2392", "8.50", "wdmFreeSizeLength: 14031 -> 10200\n"},
                        Case{"Office", "1041", "2682", "8.50", "kdmPaperFreeSizeLength: 14031 -> 10200\n"},
                        Case{"Office", "1041", "2689", "8.50", "kdmPaperFreeSizeWidth: 9921 -> 10200\n"},
                        Case{"Metric", "1017", "2224", "210.0", "wdmFreeSizeWidth: 9921 -> 9920\n"},
                        Case{"Metric", "1041", "2682", "1000.0", "kdmPaperFreeSizeLength: 14031 -> 47244\n"}}) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.dialog + " " + c.edit);
    const std::string script =
        std::string("expect dialog ") + c.dialog + "\ntype " + c.edit + " \"" + c.typed + "\"\nok\n";
    ASSERT_EQ(Host(std::string("sheet ") + c.printer + " --dialog " + c.dialog + " --script '" + Script(script) + "'",
                   out),
              0)
        << out;
    EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
    EXPECT_NE(out.find(c.change), std::string::npos) << out;
  }
}

TEST_F(SheetEditsCommandTest, ColourBalanceSlidersArePictured) {
  std::string out;
  const std::string dir = File("pictures");
  ASSERT_EQ(Host("sheet Office --dialog 1038 --render '" + dir + "'", out), 0) << out;
  std::ifstream png(dir + "/dialog-1038.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_NE(out.find("0 settings changed"), std::string::npos) << out;
}

}  // namespace
