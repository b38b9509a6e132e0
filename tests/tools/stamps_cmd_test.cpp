// The stamps of the edit page through the real kvdlui.dll on the installed
// Office printer, with the sample stamps in its settings ini: the sample
// script makes, edits and deletes stamps; the list in the settings ini is
// renumbered after the delete; the pages are pictured.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "png_read.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"
#include "window_dump.h"

namespace {

constexpr char16_t kSettingsIni[] = u"C:\\_kvdl\\QX36M754.ini";

class StampsCommandTest : public kvdltest::MachineTest {
 protected:
  static std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Office with the sample stamps: the fixture's sections after the
  // settings ini's own (the first [us] section holds the count).
  void AddPrinterWithStamps() {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(
                  machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out),
              0)
        << out;
    std::string ini = machine_.Read(kSettingsIni);
    std::string stamps = SourceFile("models/stamps.ini");
    ASSERT_NE(stamps.find("[Stamp7us]"), std::string::npos);
    stamps = stamps.substr(stamps.find("[Stamp0us]"));
    machine_.WriteFile(kSettingsIni, ini + (ini.empty() || ini.back() == '\n' ? "" : "\n") + stamps);
    ASSERT_EQ(Host("ini set 'C:\\_kvdl\\QX36M754.ini' us StampCount 8", out), 0) << out;
  }
  using Box = kvdltest::DumpBox;
};

TEST_F(StampsCommandTest, SampleScriptMakesEditsAndDeletesStamps) {
  AddPrinterWithStamps();
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/stamps.txt' --render '" + dir + "'", out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  const std::string ini = machine_.Read(kSettingsIni);
  // Eight stamps and "Mine" less "Small Logo": the later ones moved down.
  EXPECT_EQ(kvdltest::IniKey(ini, "us", "StampCount"), "8") << ini;
  EXPECT_EQ(kvdltest::IniKey(ini, "Stamp5us", "wdmWmCharName"), "Copy");
  EXPECT_EQ(kvdltest::IniKey(ini, "Stamp6us", "wdmWmImageName"), "Second Form");
  EXPECT_EQ(kvdltest::IniKey(ini, "Stamp7us", "wdmWmCharName"), "Mine");
  EXPECT_EQ(kvdltest::IniKey(ini, "Stamp7us", "wdmWmChar"), "OURS");
  EXPECT_EQ(kvdltest::IniKey(ini, "Stamp3us", "kdmWmKind"), "0") << "the stamp of no kind stays";
  ASSERT_EQ(Host("ini list 'C:\\_kvdl\\QX36M754.ini'", out), 0) << out;
  for (int i = 0; i < 8; ++i) EXPECT_NE(out.find("Stamp" + std::to_string(i) + "us\n"), std::string::npos) << i << out;
  ASSERT_EQ(Host("ini get 'C:\\_kvdl\\QX36M754.ini' us StampCount", out), 0) << out;
  EXPECT_EQ(out, "8\n");
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/stamp-page.png")) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/stamp-char.png")) << out;
}

TEST_F(StampsCommandTest, MarginDialogIsPictured) {
  AddPrinterWithStamps();
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1024 --render '" + dir + "'", out), 0) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/dialog-1024.png")) << out;
}

// The page preview of the basic page (1002) with the tiled text stamp
// "COPY" chosen on the edit page: the preview's frame gains the stamp's
// pixels (outside it the tabs and Apply change with the setting).
TEST_F(StampsCommandTest, PagePreviewShowsTheTiledStamp) {
  AddPrinterWithStamps();
  const std::string dir = machine_.root() + "/pictures", script = machine_.root() + "/copy-stamp.txt";
  std::ofstream(script, std::ios::binary) << "expect sheet\ntab 2\nrender basic-plain\ntab 3\ncheck 2088 on\n"
                                             "select 2089 value 6\ntab 2\nrender basic-copy\ncancel\n";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" + script + "' --render '" + dir + "' --dump", out), 0) << out;
  const std::size_t section = out.find("basic-copy:\n");
  ASSERT_NE(section, std::string::npos) << out;
  const Box sheet = kvdltest::DumpedRect(out, "#32770 \"Office Printing Preferences\"", section);
  const Box preview = kvdltest::DumpedRect(out, "Static id=2039 ", section);
  ASSERT_LT(preview.left, preview.right) << out;
  kvdlhost::RgbImage plain, copy;
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/basic-plain.png"), &plain));
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/basic-copy.png"), &copy));
  ASSERT_EQ(plain.width, copy.width);
  ASSERT_EQ(plain.height, copy.height);
  int inside = 0;
  for (int y = 0; y < copy.height; ++y) {
    for (int x = 0; x < copy.width; ++x) {
      const auto at = static_cast<std::size_t>(y * copy.width + x);
      if (plain.pixels[at] != copy.pixels[at] && x >= preview.left - sheet.left && x < preview.right - sheet.left &&
          y >= preview.top - sheet.top && y < preview.bottom - sheet.top)
        ++inside;
    }
  }
  // A 72-point stamp tiled over a preview of about 50 x 69 pixels: several
  // stamps, each a few dozen pixels.
  EXPECT_GT(inside, 40) << out;
}

// The copy-deterrent pattern dialog (4017) opened by itself: with the
// pattern and the copy guard ticked, both previews, the printed page and the
// copy, change from the plain page pictures they show without the pattern.
TEST_F(StampsCommandTest, PatternShowsOnBothPreviews) {
  AddPrinterWithStamps();
  const std::string dir = machine_.root() + "/pictures", script = machine_.root() + "/pattern.txt";
  std::ofstream(script, std::ios::binary)
      << "expect dialog 4017\nrender pattern-off\ncheck 4041 on\ncheck 4048 on\nrender pattern-on\ncancel\n";
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 4017 --script '" + script + "' --render '" + dir + "' --dump", out), 0) << out;
  const std::size_t section = out.find("pattern-on:\n");
  ASSERT_NE(section, std::string::npos) << out;
  const Box dialog = kvdltest::DumpedRect(out, "#32770 ", section);
  kvdlhost::RgbImage off, on;
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/pattern-off.png"), &off));
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/pattern-on.png"), &on));
  ASSERT_EQ(off.width, on.width);
  ASSERT_EQ(off.height, on.height);
  for (const char* preview : {"Static id=2931 ", "Static id=2943 "}) {
    const Box box = kvdltest::DumpedRect(out, preview, section);
    ASSERT_LT(box.left, box.right) << preview << out;
    int changed = 0;
    for (int y = std::max(0, box.top - dialog.top); y < std::min(on.height, box.bottom - dialog.top); ++y) {
      for (int x = std::max(0, box.left - dialog.left); x < std::min(on.width, box.right - dialog.left); ++x) {
        const auto at = static_cast<std::size_t>(y * on.width + x);
        if (off.pixels[at] != on.pixels[at]) ++changed;
      }
    }
    // The pattern covers the page picture of about 50 x 69 pixels.
    EXPECT_GT(changed, 500) << preview << out;
  }
}

}  // namespace
