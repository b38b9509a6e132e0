// The options page of the device sheet through kvdlhost sheet --device on the
// installed Office printer: the sample script ticks the paper feed unit,
// picks tray 3 and sets its paper, media, feed and lock; the printer data
// holds them after OK, and the pictures of the page show the check boxes,
// the greyed remote unit and the feed pictures of the tray list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "png_read.h"
#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

// Places in the rendered page (the device sheet at its fixed size): the
// option list's check boxes (16-pixel rows from y 100, box x 31-41) and the
// tray list's feed column (x 296-316; rows of 17 pixels under the header).
constexpr int kBoxLeft = 32, kBoxRight = 41, kOptionTop = 101, kOptionRow = 16;
constexpr int kFeedLeft = 296, kFeedRight = 317, kTrayTop = 119, kTrayRow = 17;

struct Area {
  int left, top, right, bottom;
};

class SheetOptionsCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // The printer-data value of a name as its listing shows it.
  static std::string Stored(const std::string& listing, const std::string& name) {
    const std::size_t at = listing.find("\n" + name + " = ");
    if (at == std::string::npos) return "(none)";
    const std::size_t start = at + name.size() + 4;
    return listing.substr(start, listing.find('\n', start) - start);
  }
  static std::uint32_t Pixel(const kvdlhost::RgbImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
  }
  static bool Dark(std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200; }
  // The first row of an area holding a dark pixel, counted from its top; -1
  // when there is none.
  static int FirstDarkRow(const kvdlhost::RgbImage& image, const Area& a) {
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x)
        if (Dark(Pixel(image, x, y))) return y - a.top;
    return -1;
  }
  static Area OptionBox(int row) {
    const int top = kOptionTop + row * kOptionRow;
    return {kBoxLeft, top, kBoxRight, top + 9};
  }
  static Area FeedCell(int row) {
    const int top = kTrayTop + row * kTrayRow;
    return {kFeedLeft, top, kFeedRight, top + kTrayRow - 1};
  }
};

TEST_F(SheetOptionsCommandTest, SampleScriptStoresTheOptionsAndTheTray) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" KVDL_SOURCE_DIR
                 "/models/scripts/options-dialog.txt' --render '" +
                     dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;

  // The paper feed unit is fitted; tray 3 alone has the script's A3
  // transparencies, long edge first and locked; tray 1 is as it was.
  std::string data;
  ASSERT_EQ(Host("printer-data Office list", data), 0) << data;
  struct Expected {
    const char* name;
    const char* value;
  };
  const Expected stored[] = {
      {"BankTray", "binary: 01 00 00 00"},   {"Tray3Field", "binary: 01 00 00 00"},
      {"Tray4Field", "binary: 01 00 00 00"}, {"Tray3Paper", "binary: 08 00"},
      {"Tray3Media", "binary: 02 00"},       {"Tray3Orient", "binary: 01 00 00 00"},
      {"Tray3Lock", "binary: 01 00 00 00"},  {"Tray1Paper", "binary: 09 00"},
      {"Tray1Media", "binary: 01 00"},       {"Tray1Lock", "binary: 00 00 00 00"},
  };
  for (const Expected& e : stored) EXPECT_EQ(Stored(data, e.name), e.value) << e.name;

  // The duplex unit (row 0, fitted on the sample) and the ticked paper feed
  // unit (row 1) show the checked picture's mark; the large-capacity tray
  // (row 2) an empty box.
  kvdlhost::RgbImage page;
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/options.png"), &page));
  EXPECT_GE(FirstDarkRow(page, OptionBox(0)), 0);
  EXPECT_GE(FirstDarkRow(page, OptionBox(1)), 0);
  EXPECT_EQ(FirstDarkRow(page, OptionBox(2)), -1);
  // Tray 3 (long edge first) and tray 4 (short edge first) show the two feed
  // pictures: the loaded tray's paper starts higher than the empty tray's box.
  const int longFeed = FirstDarkRow(page, FeedCell(0));
  const int shortFeed = FirstDarkRow(page, FeedCell(1));
  EXPECT_GE(longFeed, 0);
  EXPECT_GE(shortFeed, 0);
  EXPECT_NE(longFeed, shortFeed);

  // Scrolled to the remote unit (no row of its own) while the remote output
  // option type is off: greyed, drawn on the button face, and not ticked by
  // the click. Choosing the last option scrolls the list the least that
  // shows it, as a list box does, so it sits on the list's bottom row (the
  // list holds eight whole rows).
  kvdlhost::RgbImage remote;
  ASSERT_TRUE(kvdltest::DecodePng(kvdltest::ReadAll(dir + "/options-remote.png"), &remote));
  constexpr int kRemoteRow = 7;
  const Area box = OptionBox(kRemoteRow);
  const int rowTop = kOptionTop + kRemoteRow * kOptionRow;
  EXPECT_NE(Pixel(remote, (box.left + box.right) / 2, box.top + 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(remote, 70, rowTop), Pixel(remote, 70, rowTop + 8)) << "row background";
  EXPECT_NE(Pixel(remote, 70, rowTop), 0xFFFFFFu);
  EXPECT_EQ(FirstDarkRow(remote, box), -1);
}

}  // namespace
