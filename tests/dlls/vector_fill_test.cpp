// Fills played through the graphics DLL loaded from the driver directory in
// vector mode, decoded strictly and drawn by kvdldump: pixel probes of
// hatched, patterned, clipped, black and white fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gr_draw_fixture.h"

namespace kvdltest {
namespace {

class VectorFills : public GrDrawTest {};

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The clip-and-brush page of the sample script of every road.
std::string ClipAndBrushPage() {
  std::ifstream f(KVDL_SOURCE_DIR "/models/scripts/roads.kps", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t at = text.find("page\n# Clips and brushes");
  if (at == std::string::npos) return {};
  std::size_t end = text.find("\npage\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

TEST_F(VectorFills, TheClipAndBrushPageOfTheRoads) {
  const std::string page = ClipAndBrushPage();
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(Play("job \"Clips and brushes\"\ndevmode dmPrintQuality=600\n" + page))
      << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  // Drawn by the printer from page records: brushes, a clip path, rectangles.
  for (std::uint8_t op : {0x40, 0x12, 0x10}) EXPECT_NE(std::count(d->ops.begin(), d->ops.end(), op), 0) << int{op};

  // Horizontal hatch: rows 16 to 19 of each 32 in the line colour, the rest
  // the white background.
  EXPECT_EQ(At(p, 100, 144), kBlue);
  EXPECT_EQ(At(p, 200, 179), kBlue);
  EXPECT_EQ(At(p, 200, 150), kWhite);
  EXPECT_EQ(At(p, 100, 128), kWhite);
  // The two-colour checkerboard of 2 x 2 cells, tiled from the page origin.
  for (int y = 96; y < 128; ++y)
    for (int x = 320; x < 352; ++x)
      ASSERT_EQ(At(p, x, y), (x % 32 / 2 + y % 32 / 2) % 2 == 0 ? kRed : kGreen) << x << "," << y;
  // BLACKNESS paints black, WHITENESS white.
  EXPECT_EQ(At(p, 650, 100), kBlack);
  EXPECT_EQ(At(p, 730, 180), kWhite);
  EXPECT_EQ(At(p, 831, 287), kBlack);
  // Fills under a clip of two rectangles: red in the first, a diagonal
  // cross hatch over the red in the second, nothing between or outside.
  EXPECT_EQ(At(p, 150, 450), kRed);
  EXPECT_EQ(At(p, 191, 479), kRed);
  EXPECT_EQ(At(p, 192, 479), kWhite);
  EXPECT_EQ(At(p, 250, 450), kWhite);
  EXPECT_EQ(At(p, 150, 550), kWhite);
  EXPECT_EQ(At(p, 352, 384), kBlack);
  EXPECT_EQ(At(p, 356, 384), kWhite);
  EXPECT_EQ(At(p, 383, 575), kBlack);
  EXPECT_EQ(At(p, 384, 575), kWhite);
  EXPECT_EQ(At(p, 500, 450), kWhite);
  // The 8-bit pattern tiles its 8 x 8 cell in more than one colour.
  std::set<std::uint32_t> colours;
  for (int y = 96; y < 288; ++y)
    for (int x = 960; x < 1152; ++x) {
      colours.insert(At(p, x, y));
      ASSERT_EQ(At(p, x, y), At(p, 960 + (x - 960) % 8, 96 + (y - 96) % 8)) << x << "," << y;
    }
  EXPECT_GT(colours.size(), 1u);
  EXPECT_EQ(At(p, 1152, 200), kWhite);
}

}  // namespace
}  // namespace kvdltest
