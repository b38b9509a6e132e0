// Pictures played through the graphics DLL loaded from the driver directory
// in vector mode, decoded strictly and drawn by kvdldump: pixel probes of a
// gradient picture, its mirror, a copy and a masked picture over a fill,
// and the transfers of every depth, palette and mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "gr_draw_fixture.h"

namespace kvdltest {
namespace {

class VectorPictures : public GrDrawTest {};

// The page of the sample script of every road that starts with the heading.
std::string RoadsPage(const std::string& heading) {
  std::ifstream f(KVDL_SOURCE_DIR "/models/scripts/roads.kps", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t at = text.find("page\n# " + heading);
  if (at == std::string::npos) return {};
  std::size_t end = text.find("\npage\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The player's generated 24-bit picture: red along x, green along y, blue
// along both.
std::uint32_t Gradient(std::int64_t x, std::int64_t y) {
  auto r = static_cast<std::uint32_t>(x * 8) & 255, g = static_cast<std::uint32_t>(y * 8) & 255,
       b = static_cast<std::uint32_t>((x + y) * 4) & 255;
  return r << 16 | g << 8 | b;
}

// The grey the printer receives for a 24-bit picture of a job on a machine
// without colour (a transfer's picture keeps its colours).
std::uint32_t Grey(std::uint32_t rgb) {
  std::uint32_t l = ((rgb >> 16 & 255) * 306 + (rgb >> 8 & 255) * 601 + (rgb & 255) * 117) >> 10;
  return l * 0x010101;
}

TEST_F(VectorPictures, ThePicturesPageOfTheRoads) {
  const std::string page = RoadsPage("Pictures");
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(Play("job \"Pictures\"\ndevmode dmPrintQuality=600 dmColor=2\n" + page))
      << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  EXPECT_GT(std::count(d->ops.begin(), d->ops.end(), 0x20), 30);

  // A 32 x 32 gradient stretched onto 500 x 500 by the printer.
  for (int y = 2072; y < 2572; y += 37)
    for (int x = 2872; x < 3372; x += 41)
      ASSERT_EQ(At(p, x, y), Grey(Gradient((x - 2872) * 32 / 500, (y - 2072) * 32 / 500))) << x << "," << y;
  // A 64 x 64 gradient drawn right to left: mirrored on the host.
  for (int y = 2672; y < 2972; y += 23)
    for (int x = 2872; x < 3372; x += 41)
      ASSERT_EQ(At(p, x, y), Grey(Gradient(63 - (x - 2872) * 64 / 500, (y - 2672) * 64 / 300))) << x << "," << y;
  // A copy of its own size.
  for (int y = 3672; y < 3736; y += 7)
    for (int x = 2872; x < 2936; x += 5) ASSERT_EQ(At(p, x, y), Grey(Gradient(x - 2872, y - 3672))) << x << "," << y;
  // A 16 x 16 gradient masked by a checkerboard over a black fill: the
  // fill where the mask is set, the picture elsewhere.
  for (int y = 4072; y < 4572; y += 29)
    for (int x = 1072; x < 1572; x += 31) {
      std::int64_t sx = (x - 1072) * 16 / 500, sy = (y - 4072) * 16 / 500;
      ASSERT_EQ(At(p, x, y), (sx + sy) % 2 == 0 ? 0u : Grey(Gradient(sx, sy))) << x << "," << y;
    }
}

TEST_F(VectorPictures, TheTransfersPageOfTheRoads) {
  const std::string page = RoadsPage("Transfers");
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(Play("job \"Transfers\"\ndevmode dmPrintQuality=600 dmColor=2\n" + page))
      << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  // A 24-bit picture of its own size sent from its rows as they stand.
  for (int y = 1472; y < 1536; y += 7)
    for (int x = 2472; x < 2536; x += 5) ASSERT_EQ(At(p, x, y), Gradient(x - 2472, y - 1472)) << x << "," << y;
  // Its bottom-up copy looks the same.
  for (int y = 1472; y < 1536; y += 7)
    for (int x = 2972; x < 3036; x += 5) ASSERT_EQ(At(p, x, y), Gradient(x - 2972, y - 1472)) << x << "," << y;
}

}  // namespace
}  // namespace kvdltest
