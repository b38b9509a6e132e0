// Lines and shapes played through the graphics DLL loaded from the driver
// directory in vector mode, decoded strictly and drawn by kvdldump: path
// records of lines, dashes and curves, and a self-crossing star filled
// alternate and winding.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gr_draw_fixture.h"

namespace kvdltest {
namespace {

class VectorPaths : public GrDrawTest {};

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;

TEST_F(VectorPaths, LinesCurvesAndFillModesArePathRecords) {
  const std::string page =
      "page\n"
      "path stroke 472,472 4488,472\n"
      "path stroke 472,600 4488,600 style=12,4,2,4\n"
      "path stroke 472,700 4488,700 style=8,8 startgap\n"
      "path stroke 472,800 4488,800 width=8.5 cap=round\n"
      "path stroke 472,1600 972,1300 1472,1600 width=24 join=miter miter=4\n"
      "path stroke 472,2100 curve 1472,1950 2472,2250 3472,2100\n"
      "path fill 1000,2600 1235,3324 620,2876 1380,2876 765,3324 close\n"
      "path fill 2200,2600 2435,3324 1820,2876 2580,2876 1965,3324 close winding\n";
  ASSERT_TRUE(Play("job \"Paths\"\ndevmode dmPrintQuality=600\n" + page)) << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  // Lines and curves as path records under their line state.
  for (std::uint8_t op : {0x11, 0x12, 0x33, 0x34, 0x35, 0x36})
    EXPECT_NE(std::count(d->ops.begin(), d->ops.end(), op), 0) << int{op};
  // A one-pixel line lies within a pixel of its coordinate.
  auto near = [&](int x, int y) { return At(p, x, y - 1) == kBlack || At(p, x, y) == kBlack || At(p, x, y + 1) == kBlack; };
  // The solid line is drawn along its length.
  EXPECT_TRUE(near(1000, 472));
  EXPECT_TRUE(near(4000, 472));
  EXPECT_EQ(At(p, 1000, 520), kWhite);
  // The dashes of style {12, 4, 2, 4} in 1/50 inch at 600 dpi: a period of
  // 264 pixels in 32 bits of 8 pixels, runs 18, 6, 3 and 5 (the picture
  // lists dashes, it does not draw them).
  const std::pair<std::uint8_t, std::uint32_t> styled{8, 0xFFFFC0E0};
  EXPECT_NE(std::find(d->dashes.begin(), d->dashes.end(), styled), d->dashes.end())
      << ::testing::PrintToString(d->dashes);
  // The star: the points are filled in both modes; the pentagon in the
  // middle only under winding.
  EXPECT_EQ(At(p, 1000, 2700), kBlack);
  EXPECT_EQ(At(p, 2200, 2700), kBlack);
  EXPECT_EQ(At(p, 1000, 2950), kWhite);
  EXPECT_EQ(At(p, 2200, 2950), kBlack);
}

// The line-join record carries the miter limit x 256, once: a geometric
// line's own limit (4.5 gives 1152; below 1.0 it is 1.0), a cosmetic line's
// fixed 10.0.
TEST_F(VectorPaths, TheJoinRecordCarriesTheMiterLimitTimes256) {
  const struct {
    const char* line;
    std::uint32_t miter;
  } cases[] = {
      {"path stroke 472,1600 972,1300 1472,1600 width=24 join=miter miter=4.5", 1152},
      {"path stroke 472,1600 972,1300 1472,1600 width=24 join=miter miter=0.5", 256},
      {"path stroke 472,1600 972,1300 1472,1600 miter=4.5", 2560},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Play(std::string("job \"Miter\"\ndevmode dmPrintQuality=600\npage\n") + c.line + "\n"))
        << c.line << ": " << error_.what << " (" << error_.code << ")";
    auto d = Draw();
    ASSERT_TRUE(d->issues.empty()) << c.line << ": " << ::testing::PrintToString(d->issues);
    EXPECT_EQ(d->miters, std::vector<std::uint32_t>{c.miter}) << c.line;
  }
}

// Lines the printer cannot express go back to GDI (the hook answers FALSE),
// which draws them through the engine onto the device surface: the page
// plays, and the lines are on it.
TEST_F(VectorPaths, LinesHandedBackToGdiAreDrawnByTheEngine) {
  const std::string page =
      "page\n"
      "path stroke 472,850 4488,850 width=16 cap=butt style=40,20\n"
      "path stroke 472,3100 1472,3100 width=4 xform=2,0,0,0.5\n";
  ASSERT_TRUE(Play("job \"Handed back\"\ndevmode dmPrintQuality=600\n" + page))
      << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  // Neither line went as a path record.
  EXPECT_EQ(std::count(d->ops.begin(), d->ops.end(), 0x11) + std::count(d->ops.begin(), d->ops.end(), 0x12), 0);
  // The dashed line: dashes and gaps along its length.
  int black = 0;
  for (int x = 472; x < 4488; ++x) black += At(p, x, 850) == kBlack;
  EXPECT_GT(black, 1000);
  EXPECT_LT(black, 4488 - 472 - 1000);
  // The line under the uneven scale is drawn whole.
  EXPECT_EQ(At(p, 600, 3100), kBlack);
  EXPECT_EQ(At(p, 1300, 3100), kBlack);
}

}  // namespace
}  // namespace kvdltest
