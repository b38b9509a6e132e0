// Text played through the graphics DLL loaded from the driver directory in
// vector mode on a Windows 7 machine, decoded strictly and drawn by
// kvdldump: the text page of the sample script of every road as font
// records, glyph strings, positioned characters and filled outlines, device
// fonts drawn with their substitutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "gr_draw_fixture.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

class VectorText : public GrDrawTest {
 protected:
  void SetUp() override {
    GrDrawTest::SetUp();
    plat::MachineFacts facts = plat::Facts();
    facts.osMajor = 6;
    facts.osMinor = 1;
    ASSERT_TRUE(plat::SetFacts(facts));
  }
};

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;

std::string TextPage() {
  std::ifstream f(KVDL_SOURCE_DIR "/models/scripts/roads.kps", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t at = text.find("page\n# Text:");
  if (at == std::string::npos) return {};
  std::size_t end = text.find("\npage\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

TEST_F(VectorText, TheTextPageOfTheRoads) {
  const std::string page = TextPage();
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(Play("job \"Text\"\ndevmode dmPrintQuality=600\n" + page)) << error_.what << " (" << error_.code << ")";
  auto d = Draw();
  ASSERT_TRUE(d->issues.empty()) << ::testing::PrintToString(d->issues);
  ASSERT_EQ(d->pages.size(), 1u);
  // Fonts by name as glyph strings, turned text per character, embedding
  // licences and mirrors as outlines, boxes and lines as fills.
  for (std::uint8_t op : {0x50, 0x51, 0x52, 0x10}) EXPECT_NE(std::count(d->ops.begin(), d->ops.end(), op), 0) << int{op};

  // "Face 1" (read-only embedding) is filled from its outlines: the serif
  // 'F' at 472 on the baseline 560 has its stem from x 483 to 490 and its
  // top bar from y 487 to 491, white between its arms.
  const kvdlhost::RgbImage& p = d->pages.begin()->second;
  EXPECT_EQ(At(p, 486, 540), kBlack);
  EXPECT_EQ(At(p, 510, 489), kBlack);
  EXPECT_EQ(At(p, 500, 505), kWhite);
  EXPECT_EQ(At(p, 486, 565), kWhite);
  // "Face 0" goes by name: the picture draws it with a substitute, the sans
  // 'F' with its stem from x 481 to 488, nothing left of it.
  EXPECT_EQ(At(p, 484, 390), kBlack);
  EXPECT_EQ(At(p, 484, 345), kBlack);
  EXPECT_EQ(At(p, 476, 390), kWhite);
}

}  // namespace
}  // namespace kvdltest
