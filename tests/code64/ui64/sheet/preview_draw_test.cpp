// The shared pieces of the stamp and pattern previews: the turning tables
// and boxes (angles outside 0 to 359 included), the colour of a code and a
// density, where a position code puts a box, and the previews' font height
// with its minimums and the page sizes that leave nothing to scale.
#include "code64/ui64/sheet/preview_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32.h"

namespace kvdltest {
namespace {

TEST(PreviewDrawTest, TurningTablesHoldRoundedHundredths) {
  struct Case {
    int degree;
    int sine, cosine;
  };
  const Case cases[] = {{0, 0, 100},  {30, 50, 87},   {45, 71, 71},   {60, 87, 50},
                        {90, 100, 0}, {180, 0, -100}, {270, -100, 0}, {359, -2, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degree);
    EXPECT_EQ(PreviewSin(c.degree), c.sine);
    EXPECT_EQ(PreviewCos(c.degree), c.cosine);
  }
}

TEST(PreviewDrawTest, AnglesOutsideACircleTurnLikeTheirPlaceInIt) {
  struct Case {
    std::int64_t angle;
    int normal;
  };
  const Case cases[] = {{-90, 270}, {725, 5}, {360, 0}, {-360, 0}, {-1, 359}, {0, 0}, {359, 359}, {-725, 355}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(PreviewNormalAngle(c.angle), c.normal);
  }
  // Boxes turned by -90 and 725 are those of 270 and 5.
  const auto same = [](const PreviewBox& a, const PreviewBox& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int i = 0; i < 5; ++i)
      if (a.p[i].x != b.p[i].x || a.p[i].y != b.p[i].y) return false;
    return true;
  };
  EXPECT_TRUE(
      same(PreviewTurnedBox(40, 20, POINT{1, 5}, PreviewNormalAngle(-90)), PreviewTurnedBox(40, 20, POINT{1, 5}, 270)));
  EXPECT_TRUE(
      same(PreviewTurnedBox(40, 20, POINT{1, 5}, PreviewNormalAngle(725)), PreviewTurnedBox(40, 20, POINT{1, 5}, 5)));
}

TEST(PreviewDrawTest, ABoxTurnedCounterClockwiseAndSettledAtTheOrigin) {
  // Unturned: the corners as built, the text origin inside the margin.
  const PreviewBox flat = PreviewTurnedBox(40, 20, POINT{1, 5}, 0);
  EXPECT_EQ(flat.width, 40);
  EXPECT_EQ(flat.height, 20);
  EXPECT_EQ(flat.p[4].x, 1);
  EXPECT_EQ(flat.p[4].y, 5);
  // A quarter turn swaps the extent; the text now runs upwards from the
  // bottom left.
  const PreviewBox up = PreviewTurnedBox(40, 20, POINT{1, 5}, 90);
  EXPECT_EQ(up.width, 20);
  EXPECT_EQ(up.height, 40);
  EXPECT_EQ(up.p[0].x, 0);
  EXPECT_EQ(up.p[0].y, 40);
  EXPECT_EQ(up.p[4].x, 5);
  EXPECT_EQ(up.p[4].y, 39);
  // Thirty degrees: the box's extent is its turned corners' spread, within
  // the truncation of the tables.
  const PreviewBox tilted = PreviewTurnedBox(40, 20, POINT{1, 5}, 30);
  EXPECT_NEAR(tilted.width, 40 * 0.866 + 20 * 0.5, 2);
  EXPECT_NEAR(tilted.height, 40 * 0.5 + 20 * 0.866, 2);
}

TEST(PreviewDrawTest, TheCircleBoxIsASquareAboutTheLongerSide) {
  struct Case {
    std::int32_t tw, th;
    int angle;
  };
  const Case cases[] = {{40, 20, 0}, {20, 40, 0}, {40, 20, 45}, {33, 33, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tw * 1000 + c.angle);
    const PreviewBox box = PreviewCircleBox(c.tw, c.th, c.angle);
    const std::int32_t side = std::max(c.tw, c.th) + 12;
    EXPECT_EQ(box.width, side);
    EXPECT_EQ(box.height, side);
    // The corners stay about the square's centre.
    for (const POINT& p : box.p) {
      EXPECT_LE(std::abs(p.x - side / 2), side / 2 + 1);
      EXPECT_LE(std::abs(p.y - side / 2), side / 2 + 1);
    }
  }
  const PreviewBox flat = PreviewCircleBox(40, 20, 0);
  EXPECT_EQ(flat.p[0].x, 6);
  EXPECT_EQ(flat.p[0].y, 16);
  EXPECT_EQ(flat.p[4].x, 7);
  EXPECT_EQ(flat.p[4].y, 21);
}

TEST(PreviewDrawTest, ColourCodesSetTheChannelsTheyNameOverTheGrey) {
  struct Case {
    std::int64_t code;
    int grey;
    COLORREF colour;
  };
  const int white = MulDiv(255, 100 - 0, 100), black = MulDiv(255, 100 - 100, 100);
  const Case cases[] = {
      {0, white, RGB(255, 255, 255)}, {0, black, RGB(0, 0, 0)}, {1, 0, RGB(255, 0, 0)},
      {2, 0, RGB(0, 255, 0)},         {3, 0, RGB(0, 0, 255)},   {4, 0, RGB(0, 255, 255)},
      {5, 0, RGB(255, 0, 255)},       {6, 0, RGB(255, 255, 0)}, {7, 100, RGB(100, 100, 100)},
      {1, 128, RGB(255, 128, 128)},   {0, -51, RGB(0, 0, 0)},   {0, 300, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code * 1000 + c.grey);
    EXPECT_EQ(PreviewColour(c.code, c.grey), c.colour);
  }
}

TEST(PreviewDrawTest, PositionCodesPlaceTheBox) {
  // A 10 x 8 box in a 48 x 67 preview.
  struct Case {
    std::int64_t code;
    POINT at;
  };
  const Case cases[] = {{0, {19, 29}},  {2, {19, 0}},   {4, {38, 0}}, {8, {0, 59}},
                        {16, {19, 59}}, {32, {38, 59}}, {1, {0, 0}},  {64, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const POINT at = PreviewPlace(c.code, 48, 67, 10, 8);
    EXPECT_EQ(at.x, c.at.x);
    EXPECT_EQ(at.y, c.at.y);
  }
}

TEST(PreviewDrawTest, FontHeightScalesThePointsToTheFrame) {
  struct Case {
    std::int64_t points, shortSide, resolution;
    int angle;
    std::int32_t scaled;  // before the minimums; -1 nothing to scale
    LONG made;            // the font's height; 0 no font
  };
  const Case cases[] = {
      {20, 4961, 600, 0, 1, 2},                                 // 8 inches: 14 / 8 = 1, raised to 2
      {20, 4961, 600, 30, 1, 3},                                // turned: raised to 3
      {72, 4961, 600, 0, 6, 6},                                 // 50 / 8
      {72, 4961, 600, 90, 6, 6},    {36, 4961, 600, 45, 3, 3},  // 25 / 8: already 3
      {40, 4961, 600, 45, 3, 3},                                // 28 / 8
      {14, 4961, 600, 0, 1, 2},                                 // 10 / 8
      {144, 500, 600, 0, 100, 100},                             // shorter than an inch counts as an inch
      {20, 4961, 0, 0, -1, 0},                                  // no resolution
      {20, 0, 600, 0, -1, 0},                                   // no page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points * 100000 + c.shortSide * 10 + c.angle);
    const PreviewFontChoice choice{u"Arial", c.points, 0, c.angle, c.shortSide, c.resolution};
    EXPECT_EQ(PreviewFontHeight(choice), c.scaled);
    HFONT font = PreviewMakeFont(nullptr, choice, c.angle * 10);
    if (c.made == 0) {
      EXPECT_EQ(font, nullptr);
      continue;
    }
    ASSERT_NE(font, nullptr);
    LOGFONTW logical{};
    ASSERT_NE(GetObjectW(font, sizeof logical, &logical), 0);
    EXPECT_EQ(logical.lfHeight, c.made);
    EXPECT_EQ(logical.lfEscapement, c.angle * 10);
    EXPECT_EQ(logical.lfCharSet, 1);  // any face of the name
    EXPECT_EQ(std::u16string(logical.lfFaceName), u"Arial");
    DeleteObject(font);
  }
}

TEST(PreviewDrawTest, FontStylesSetWeightAndSlant) {
  struct Case {
    std::int64_t style;
    bool bold, italic;
  };
  const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HFONT font = PreviewMakeFont(nullptr, PreviewFontChoice{u"Arial", 72, c.style, 0, 4961, 600}, 0);
    ASSERT_NE(font, nullptr);
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    EXPECT_EQ(logical.lfWeight == 700, c.bold);
    EXPECT_EQ(logical.lfItalic != 0, c.italic);
    DeleteObject(font);
  }
}

TEST(PreviewDrawTest, TheTextBoxCoversTheCharactersWidths) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = PreviewMakeFont(nullptr, PreviewFontChoice{u"Arial", 200, 2, 0, 4961, 600}, 0);
  HGDIOBJ old = SelectObject(dc, font);
  const WCHAR text[] = u"fWf";
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, 3, &extent);
  LONG sum = 0;
  for (int i = 0; i < 3; ++i) {
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(dc, text[i], text[i], &abc));
    sum += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
    if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
    if (i == 2 && abc.abcC < 0) sum -= abc.abcC;
  }
  const SIZE box = PreviewTextBox(dc, text, 3);
  EXPECT_EQ(box.cx, std::max(extent.cx, sum));
  EXPECT_EQ(box.cy, extent.cy);
  EXPECT_EQ(PreviewTextBox(dc, text, 0).cx, 0);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

}  // namespace
}  // namespace kvdltest
