// The copy-deterrent pattern's previews: the printed page evenly tinted, the
// copy with its text once at the position code or in rows (turned rows from
// the right edge with reverse on), the copy guard's model density, outline
// letters, the 8-bit road, and the controls and switch the painter obeys.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/preview_fixture.h"
#include "code64/ui64/sheet/pictures.h"

namespace kvdltest {
namespace {

// Draws the pattern previews into small device contexts and checks them by the log of drawing
// calls and by single pixels. PatternPreviewTest sets a baseline of items and calls the drawing
// routine directly, so a test changes only the items it is about. PatternPainterTest builds on it
// and goes through the control's painter, which copies the finished preview into the cache context
// held by the UI record. Expected text positions are computed from the measured box of the same
// text, so they follow the font's metrics instead of fixed coordinates.
constexpr std::uint16_t kPrinted = 2931, kCopied = 2943;
constexpr std::uint16_t kOn = 79, kColour = 512, kPosition = 523, kFace = 525, kStyle = 526, kPoints = 527;
constexpr int kW = 48, kH = 67;

class PatternPreviewTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    SetText(item::kdmCopyProtectChar, u"COPY");
    SetText(kFace, u"Arial");
    // The baseline is a black pattern at density 5 with copy guard, outline, repeat and reverse
    // off and no turn, so the copy shows one plain text.
    SetAll({{kOn, 1},
            {kColour, 0},
            {item::kdmCopyProtectDensity, 5},
            {item::kdmCopyProtectFuncSelectCopyGuard, 0},
            {item::kdmCopyProtectFuncSelectOutline, 0},
            {item::kdmCopyProtectFuncSelectRepeat, 0},
            {item::kdmCopyProtectFuncSelectReverse, 0},
            {kPosition, 0},
            {kStyle, 0},
            {kPoints, 72},
            {item::kdmCopyProtectAngle, 0},
            {item::kdmCopyProtectLinePitch, 140}});
  }
  std::vector<std::string> Draw(PreviewDc& dc, std::uint16_t control) {
    PreviewDrawPattern(ctx(), control, nullptr, dc.dc, dc.w, dc.h);
    return dc.Log();
  }
  // The text, the 72 points and the style 0 repeat what SetUp stores. A test that changes one of
  // those items can't use this box for its expected positions.
  static PreviewBox Box(int angle) {
    const SIZE s = BoxOf(u"COPY", 72, 0, angle);
    return PreviewTurnedBox(s.cx, s.cy, POINT{0, 0}, angle);
  }
};

TEST_F(PatternPreviewTest, ThePrintedPageIsEvenlyTinted) {
  struct Case {
    std::int64_t colour, density;
    COLORREF tint;
  };
  // Density runs from 0, white whatever the colour, to 5, the full colour. Black at density 4 is
  // one fifth of the way to white: 255 / 5 = 51 in each channel.
  const Case cases[] = {{0, 5, RGB(0, 0, 0)},
                        {1, 5, RGB(255, 0, 0)},
                        {0, 0, RGB(255, 255, 255)},
                        {3, 0, RGB(255, 255, 255)},
                        {0, 4, RGB(51, 51, 51)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour * 10 + c.density);
    Set(kColour, c.colour);
    Set(item::kdmCopyProtectDensity, c.density);
    PreviewDc dc(kW, kH);
    const std::string fill = "PatBlt 0,0," + std::to_string(kW) + "," + std::to_string(kH) + " 240";
    EXPECT_EQ(Draw(dc, kPrinted), std::vector<std::string>{fill});
    // Two opposite corners and a point inside are sampled, so a fill that misses an edge shows up.
    for (POINT p : {POINT{0, 0}, POINT{kW - 1, kH - 1}, POINT{20, 30}}) EXPECT_EQ(GetPixel(dc.dc, p.x, p.y), c.tint);
  }
}

TEST_F(PatternPreviewTest, TheCopyShowsTheTextAtItsPosition) {
  const PreviewBox box = Box(0);
  for (std::int64_t code : {0, 2, 4, 8, 16, 32, 3}) {
    SCOPED_TRACE(code);
    Set(kPosition, code);
    PreviewDc dc(kW, kH);
    const std::vector<std::string> log = Draw(dc, kCopied);
    // The expected point comes from PreviewPlace itself, so this proves that the drawing uses that
    // placement for the code, not that the placement is right.
    const POINT at = PreviewPlace(code, kW, kH, box.width, box.height);
    EXPECT_TRUE(Same(TextOrigins(log), {at}));
    EXPECT_EQ(Count(log, "PatBlt"), 0u);  // no tint without the copy guard
  }
}

TEST_F(PatternPreviewTest, RepeatedRowsFollowTheLinePitch) {
  Set(item::kdmCopyProtectFuncSelectRepeat, 1);
  const PreviewBox box = Box(0);
  // 140 units of pitch are 2 pixels between rows.
  std::vector<POINT> grid;
  // A row or column belongs to the grid as long as it starts inside the page, even if its text
  // runs over the edge. Columns lie one pixel apart.
  for (int y = 0; y < kH; y += 2 + box.height)
    for (int x = 0; x < kW; x += box.width + 1) grid.push_back(POINT{x, y});
  PreviewDc dc(kW, kH);
  const std::vector<POINT> origins = TextOrigins(Draw(dc, kCopied));
  EXPECT_TRUE(Same(origins, grid)) << origins.size() << " texts, " << grid.size() << " expected";
  // Guards against a grid so small that the comparison would prove little about rows and columns.
  EXPECT_GT(grid.size(), 4u);
}

TEST_F(PatternPreviewTest, ReverseTurnsEverySecondRowFromTheRightEdge) {
  Set(item::kdmCopyProtectFuncSelectRepeat, 1);
  Set(item::kdmCopyProtectFuncSelectReverse, 1);
  const PreviewBox box = Box(0), turned = Box(180);
  std::vector<POINT> expected;
  // Rows count from 1, so the even ones, starting with the second, are turned.
  int row = 1;
  for (int y = 0; y < kH; y += 2 + box.height, ++row) {
    if (row % 2 == 0) {
      // A turned text is drawn from p[4], which for 180 degrees is the box's lower right corner.
      // The row therefore starts at x = kW and runs left, and y is lowered by the turned height.
      for (int x = kW; x > 0; x -= turned.width + 1) expected.push_back(POINT{x - box.p[4].x, y + turned.p[4].y});
    } else {
      for (int x = 0; x < kW; x += box.width + 1) expected.push_back(POINT{x, y});
    }
  }
  PreviewDc dc(kW, kH);
  const std::vector<POINT> origins = TextOrigins(Draw(dc, kCopied));
  EXPECT_TRUE(Same(origins, expected)) << origins.size() << " texts, " << expected.size() << " expected";
  // The second row starts at the right edge, lowered by its turned box.
  const auto second = std::find_if(origins.begin(), origins.end(), [](POINT p) { return p.y != 0; });
  ASSERT_NE(second, origins.end());
  EXPECT_EQ(second->x, kW);
  EXPECT_EQ(second->y, 2 + box.height + turned.height);
  EXPECT_EQ(turned.p[4].x, turned.width);
  EXPECT_EQ(turned.p[4].y, turned.height);
}

TEST_F(PatternPreviewTest, TheCopyGuardTintsTheCopyAtTheModelsDensity) {
  // The sample model gives the density no node, so its default is 0: a copy
  // guarded against stays white however dark the printed page is.
  ASSERT_EQ(MdlGetItemDefault(item::kdmCopyProtectDensity, ctx()), 0u);
  Set(item::kdmCopyProtectFuncSelectCopyGuard, 1);
  Set(kColour, 1);
  PreviewDc printed(kW, kH);
  Draw(printed, kPrinted);
  EXPECT_EQ(GetPixel(printed.dc, 0, 0), RGB(255, 0, 0));
  PreviewDc copied(kW, kH);
  const std::vector<std::string> log = Draw(copied, kCopied);
  // The fill is still made, once: the copy is white because of the density used, not because the
  // tint was left out.
  EXPECT_EQ(Count(log, "PatBlt"), 1u);
  EXPECT_EQ(TextOrigins(log).size(), 1u);
  EXPECT_TRUE(copied.AllWhite());
}

TEST_F(PatternPreviewTest, OutlineLettersAreStroked) {
  Set(item::kdmCopyProtectFuncSelectOutline, 1);
  PreviewDc dc(kW, kH);
  const std::vector<std::string> log = Draw(dc, kCopied);
  // Outline letters go through a path, so the log holds a stroke and no text origin.
  EXPECT_TRUE(TextOrigins(log).empty());
  EXPECT_EQ(Count(log, "StrokePath"), 1u);
  EXPECT_TRUE(dc.Has(RGB(0, 0, 0)));
}

TEST_F(PatternPreviewTest, AnEightBitTargetColoursOpaquely) {
  Set(kColour, 2);
  const std::string all = std::to_string(kW) + "," + std::to_string(kH);
  PreviewDc dc(kW, kH, true);
  const std::vector<std::string> log = Draw(dc, kCopied);
  EXPECT_TRUE(TextOrigins(log).empty());
  // The whole log is compared: two copies over the full area, in this order, and no text call on
  // the target itself.
  EXPECT_EQ(log,
            (std::vector<std::string>{"BitBlt 0,0," + all + " from 0,0 136", "BitBlt 0,0," + all + " from 0,0 238"}));
}

TEST_F(PatternPreviewTest, NothingWithoutAPageToScaleAndAnglesPastAFullTurn) {
  Set(item::kdmDstResolutionW, 0);
  PreviewDc dc(kW, kH);
  EXPECT_TRUE(TextOrigins(Draw(dc, kCopied)).empty());
  Set(item::kdmDstResolutionW, kDpi);
  // The item holds 0 to 65535: 1000 lies past two full turns.
  Set(item::kdmCopyProtectAngle, 1000);
  PreviewDc odd(kW, kH);
  const std::vector<POINT> drawn = TextOrigins(Draw(odd, kCopied));
  Set(item::kdmCopyProtectAngle, 280);
  PreviewDc plain(kW, kH);
  // Without this, two empty lists would compare equal and the test would pass with nothing drawn.
  EXPECT_FALSE(drawn.empty());
  EXPECT_TRUE(Same(drawn, TextOrigins(Draw(plain, kCopied))));
}

class PatternPainterTest : public PatternPreviewTest {
 protected:
  void SetUp() override {
    PatternPreviewTest::SetUp();
    cache_ = std::make_unique<PreviewDc>(70, 90);
    // The record only borrows the handle; cache_ owns the context. TearDown therefore clears the
    // record before it destroys the context, and does both before the base class tears down.
    record()->cacheDc = cache_->dc;
  }
  void TearDown() override {
    record()->cacheDc = nullptr;
    cache_.reset();
    PatternPreviewTest::TearDown();
  }
  std::vector<std::string> Paint(std::uint16_t id, int frameW, int frameH) {
    ControlEntry* control = CtxFindControlById(ctx(), nullptr, static_cast<std::int16_t>(id));
    EXPECT_NE(control, nullptr);
    const RECT area{0, 0, 70, 90};
    PicDrawWatermarkPreview(ctx(), control, frameW, frameH, nullptr, &area);
    // The painter must not leave its working bitmap in the record once it has returned.
    EXPECT_EQ(record()->previewBitmap, nullptr);
    return cache_->Log();
  }
  std::unique_ptr<PreviewDc> cache_;
};

TEST_F(PatternPainterTest, BothPreviewsAreCopiedIntoTheCacheAtTheirPlace) {
  // Portrait 48 x 67 centred on (35, 45), two left and two up; landscape
  // 66 x 48, one up.
  EXPECT_EQ(Paint(kPrinted, 50, 69), std::vector<std::string>{"BitBlt 9,10,57,77 from 0,0 204"});
  EXPECT_EQ(GetPixel(cache_->dc, 30, 40), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(cache_->dc, 5, 5), RGB(255, 255, 255));
  cache_ = std::make_unique<PreviewDc>(70, 90);
  // The assignment above destroyed the old context, so the record needs the new handle before the
  // next paint.
  record()->cacheDc = cache_->dc;
  EXPECT_EQ(Paint(kCopied, 68, 50), std::vector<std::string>{"BitBlt 0,20,66,68 from 0,0 204"});
}

TEST_F(PatternPainterTest, OnlyItsTwoControlsWhileThePatternIsOn) {
  // Control 2039 exists, as Paint checks, but shows no pattern, so the painter must leave the
  // cache untouched even with the pattern on.
  EXPECT_TRUE(Paint(2039, 50, 69).empty());
  Set(kOn, 0);
  EXPECT_TRUE(Paint(kPrinted, 50, 69).empty());
  EXPECT_TRUE(Paint(kCopied, 50, 69).empty());
}

}  // namespace
}  // namespace kvdltest
