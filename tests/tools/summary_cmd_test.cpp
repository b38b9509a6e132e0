// kvdlhost summary on the installed Office printer: both panes' texts for
// the sample's defaults (the fixtures the UI tests hold the builder to), its
// usage errors, and the status dialog pictured with its summary lines, opened
// by itself and through the print-quality page by the sample script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "png_read.h"
#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SummaryCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  static std::string Golden(const std::string& name) {
    std::ifstream in(KVDL_SOURCE_DIR "/tests/code64/ui64/summary_golden/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SummaryCommandTest, PrintsEachPaneOfTheDefaults) {
  const std::pair<const char*, const char*> panes[] = {
      {"", "maintenance.txt"}, {" --pane maintenance", "maintenance.txt"}, {" --pane status", "status.txt"}};
  for (const auto& [option, golden] : panes) {
    std::string out;
    ASSERT_EQ(Host(std::string("summary Office") + option, &out), 0) << out;
    EXPECT_EQ(out, Golden(golden)) << option;
  }
}

TEST_F(SummaryCommandTest, RefusesWhatItCannotShow) {
  const struct {
    const char* args;
    int rc;
    const char* says;
  } cases[] = {
      {"summary", 2, "summary takes PRINTER"},
      {"summary Office --pane colour", 2, "--pane takes maintenance or status, not colour"},
      {"summary Office Other", 2, "summary takes PRINTER"},
      {"summary Nowhere", 1, "Nowhere"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
}

// Dark text pixels inside the status pane's band of its dialog's picture
// (its title line above, the OK button below, its border left and right).
int DarkPixelsInPane(const std::string& png) {
  kvdlhost::RgbImage image;
  if (!kvdltest::DecodePng(kvdltest::ReadAll(png), &image)) return -1;
  int dark = 0;
  for (int y = image.height * 15 / 100; y < image.height * 80 / 100; ++y) {
    for (int x = image.width * 6 / 100; x < image.width * 94 / 100; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ++dark;
    }
  }
  return dark;
}

// The status dialog opened over a page and pictured: its pane holds the
// summary's lines, drawn as text between the title and the OK button.
TEST_F(SummaryCommandTest, StatusDialogShowsTheLines) {
  const std::string dir = machine_.root() + "/pictures", script = machine_.root() + "/status.txt";
  std::ofstream(script, std::ios::binary) << "expect dialog 1020\nrender status\nok\n";
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1020 --render '" + dir + "' --dump --script '" + script + "'", &out), 0)
      << out;
  EXPECT_NE(out.find("Edit id=2248 \"Printer Settings First: Off"), std::string::npos) << out;
  EXPECT_NE(out.find("Resolution: 600 dpi"), std::string::npos) << out;
  EXPECT_GT(DarkPixelsInPane(dir + "/status.png"), 1000) << "the pane shows no lines";
}

// The sample script reaches the status dialog the way a person does: the
// print-quality page's Edit opens the quality set's sheet, its resolution is
// changed, and its Status shows the changed setting among the lines.
TEST_F(SummaryCommandTest, SampleScriptShowsTheStatusOfTheEditedQualitySet) {
  const std::string dir = machine_.root() + "/pictures";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/quality-status.txt' --render '" + dir +
                     "' --dump",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("result: cancelled"), std::string::npos) << out;
  const std::size_t pane = out.find("Edit id=2248 \"Printer Settings First: Off");
  ASSERT_NE(pane, std::string::npos) << out;
  const std::string line = out.substr(pane, out.find('\n', pane) - pane);
  EXPECT_NE(line.find("Resolution: 300 dpi"), std::string::npos) << line;
  EXPECT_GT(DarkPixelsInPane(dir + "/status.png"), 1000) << "the pane shows no lines";
}

}  // namespace
