// The stamp in the page preview: where text stamps land (one at each
// position code, a grid when tiled, turned boxes), their frame, circle and
// outline, their colour and density, image stamps scaled from the file, the
// black-on-white road of an 8-bit target, the pages and angles that leave
// nothing to scale or wrap, and the painter's copies into the picture cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/ui64/bmp_bytes.h"
#include "code64/ui64/preview_fixture.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kFace = 945, kStyle = 951, kColour = 947, kPoints = 946, kPosition = 939;
constexpr int kW = 48, kH = 67;  // a portrait preview

class StampPreviewTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    preview_ = CtxFindControlById(ctx(), nullptr, 2039);
    ASSERT_NE(preview_, nullptr);
    block_ = static_cast<const PreviewBlock*>(CtlGetExtraData(preview_, ExtraKind::Preview));
    ASSERT_NE(block_, nullptr);
    Set(item::kdmFuncSelectWaterMark, 1);
    Set(item::kdmWmKind, 1);
    SetText(item::wdmWmChar, u"COPY");
    SetText(kFace, u"Arial");
    SetAll({{kStyle, 0},
            {item::wdmWmEffect, 0},
            {kColour, 0},
            {item::wdmWmDensity, 100},
            {item::wdmWmAngle, 0},
            {kPoints, 72},
            {item::wdmWmFontScale, 100},
            {kPosition, 0},
            {item::wdmWmPosiTile, 0},
            {item::wdmWmOpaque, 0}});
  }
  std::vector<std::string> Draw(PreviewDc& dc) {
    PreviewDrawStamp(ctx(), block_->slots, nullptr, dc.dc, dc.w, dc.h);
    return dc.Log();
  }
  // The box of the stamp text as the preview builds it: the margin added.
  static PreviewBox Box(int angle, bool circle = false) {
    const SIZE s = BoxOf(u"COPY", 72, 0, angle);
    return circle ? PreviewCircleBox(s.cx + 2, s.cy + 10, angle)
                  : PreviewTurnedBox(s.cx + 2, s.cy + 10, POINT{1, 5}, angle);
  }
  ControlEntry* preview_ = nullptr;
  const PreviewBlock* block_ = nullptr;
};

TEST_F(StampPreviewTest, ThePreviewBlockNamesTheStampItemsInOrder) {
  const std::uint16_t expected[14] = {
      item::wdmWmChar,   kFace,   kStyle,           item::wdmWmEffect,    kColour,   item::wdmWmDensity,
      item::wdmWmAngle,  kPoints, item::wdmWmImage, item::wdmWmFontScale, kPosition, item::wdmWmPosiTile,
      item::wdmWmOpaque, 0};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(block_->slots[i], expected[i]) << "slot " << i + 1;
}

TEST_F(StampPreviewTest, PositionCodesPlaceOneStamp) {
  const PreviewBox box = Box(0);
  for (std::int64_t code : {0, 2, 4, 8, 16, 32, 5}) {
    SCOPED_TRACE(code);
    Set(kPosition, code);
    PreviewDc dc(kW, kH);
    const std::vector<POINT> origins = TextOrigins(Draw(dc));
    const POINT at = PreviewPlace(code, kW, kH, box.width, box.height);
    EXPECT_TRUE(Same(origins, {POINT{at.x + 1, at.y + 5}}));
  }
}

TEST_F(StampPreviewTest, TilingFillsThePreviewFromTheTopLeftCutAtTheEdges) {
  for (int angle : {0, 30, 90}) {
    SCOPED_TRACE(angle);
    Set(item::wdmWmPosiTile, 1);
    Set(item::wdmWmAngle, angle);
    const PreviewBox box = Box(angle);
    std::vector<POINT> grid;
    for (int y = 0; y < kH; y += box.height + 1)
      for (int x = 0; x < kW; x += box.width + 1) grid.push_back(POINT{x + box.p[4].x, y + box.p[4].y});
    PreviewDc dc(kW, kH);
    const std::vector<POINT> origins = TextOrigins(Draw(dc));
    EXPECT_TRUE(Same(origins, grid)) << origins.size() << " stamps, " << grid.size() << " expected";
    // More than one row and column, the last ones cut.
    EXPECT_GT(grid.size(), 3u);
    EXPECT_NE(kW % (box.width + 1), 0);
  }
}

TEST_F(StampPreviewTest, AQuarterTurnSwapsTheBox) {
  const PreviewBox flat = Box(0), up = Box(90);
  EXPECT_NEAR(up.width, flat.height, 1);
  EXPECT_NEAR(up.height, flat.width, 1);
  Set(item::wdmWmAngle, 90);
  Set(kPosition, 1);  // top left
  PreviewDc dc(kW, kH);
  EXPECT_TRUE(Same(TextOrigins(Draw(dc)), {up.p[4]}));
}

TEST_F(StampPreviewTest, AnglesOutsideACircleDrawLikeTheirPlaceInIt) {
  struct Case {
    int angle, like;
  };
  Set(item::wdmWmPosiTile, 1);
  // The item holds 0 to 65535: 725 and 1000 lie past a full turn.
  for (const Case& c : {Case{725, 5}, Case{1000, 280}}) {
    SCOPED_TRACE(c.angle);
    Set(item::wdmWmAngle, c.angle);
    PreviewDc odd(kW, kH);
    const std::vector<POINT> drawn = TextOrigins(Draw(odd));
    Set(item::wdmWmAngle, c.like);
    PreviewDc plain(kW, kH);
    EXPECT_FALSE(drawn.empty());
    EXPECT_TRUE(Same(drawn, TextOrigins(Draw(plain))));
  }
}

TEST_F(StampPreviewTest, EffectsDrawAFrameACircleOrOutlineLetters) {
  Set(kPosition, 1);  // top left: the box from (0, 0)
  {
    Set(item::wdmWmEffect, 1);
    const PreviewBox box = Box(30);
    Set(item::wdmWmAngle, 30);
    PreviewDc dc(kW, kH);
    const std::vector<std::string> log = Draw(dc);
    std::vector<std::string> lines;
    for (const std::string& l : log)
      if (l.rfind("LineTo", 0) == 0) lines.push_back(l);
    const auto line = [&](int a, int b) {
      return "LineTo " + std::to_string(box.p[a].x) + "," + std::to_string(box.p[a].y) + "," +
             std::to_string(box.p[b].x) + "," + std::to_string(box.p[b].y);
    };
    EXPECT_EQ(lines, (std::vector<std::string>{line(0, 1), line(1, 2), line(2, 3), line(3, 0)}));
  }
  {
    Set(item::wdmWmEffect, 2);
    Set(item::wdmWmAngle, 0);
    const SIZE s = BoxOf(u"COPY", 72, 0, 0);
    const int side = std::max(s.cx + 2, s.cy + 10) + 12;
    PreviewDc dc(kW, kH);
    const std::vector<std::string> log = Draw(dc);
    const std::string arc = "Arc 0,0," + std::to_string(side) + "," + std::to_string(side) + " " +
                            std::to_string(side) + "," + std::to_string(side / 2) + "," + std::to_string(side) + "," +
                            std::to_string(side / 2);
    EXPECT_NE(std::find(log.begin(), log.end(), arc), log.end()) << arc;
    EXPECT_TRUE(Same(TextOrigins(log), {Box(0, true).p[4]}));
  }
  {
    Set(item::wdmWmEffect, 3);
    PreviewDc dc(kW, kH);
    const std::vector<std::string> log = Draw(dc);
    // The letters go into a path that is stroked, not filled.
    EXPECT_TRUE(TextOrigins(log).empty());
    ASSERT_EQ(Count(log, "StrokePath"), 1u);
    int points = 0;
    for (const std::string& l : log) std::sscanf(l.c_str(), "StrokePath %d", &points);
    EXPECT_GT(points, 0);
    EXPECT_TRUE(dc.Has(RGB(0, 0, 0)));
  }
}

TEST_F(StampPreviewTest, DensityAndColourGiveTheInk) {
  struct Case {
    std::int64_t colour, density;
    COLORREF ink;
  };
  Set(kPoints, 200);
  const Case cases[] = {
      {0, 100, RGB(0, 0, 0)}, {1, 100, RGB(255, 0, 0)}, {4, 100, RGB(0, 255, 255)}, {0, 50, RGB(128, 128, 128)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour * 1000 + c.density);
    Set(kColour, c.colour);
    Set(item::wdmWmDensity, c.density);
    PreviewDc dc(kW, kH);
    Draw(dc);
    EXPECT_TRUE(dc.Has(c.ink));
  }
  // No density: white on white.
  Set(kColour, 0);
  Set(item::wdmWmDensity, 0);
  PreviewDc dc(kW, kH);
  EXPECT_EQ(TextOrigins(Draw(dc)).size(), 1u);
  EXPECT_TRUE(dc.AllWhite());
}

TEST_F(StampPreviewTest, NothingIsDrawnWithoutAPageToScaleOrForACombinedStamp) {
  struct Case {
    const char* name;
    std::uint16_t item;
    std::int64_t value;
  };
  const Case cases[] = {{"no resolution", item::kdmDstResolutionW, 0},
                        {"no short side", item::kdmDstPaperWidthDot, 0},
                        {"combined stamp", item::kdmWmKind, 3},
                        {"image stamp without a file", item::kdmWmKind, 2},
                        {"no kind", item::kdmWmKind, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(item::kdmDstResolutionW, kDpi);
    Set(item::kdmDstPaperWidthDot, kShortSide);
    Set(item::kdmWmKind, 1);
    Set(c.item, c.value);
    PreviewDc dc(kW, kH);
    EXPECT_TRUE(Draw(dc).empty());
    EXPECT_TRUE(dc.AllWhite());
  }
  // A page narrower than an inch still draws, as an inch.
  Set(item::kdmWmKind, 1);
  Set(item::kdmDstPaperWidthDot, 500);
  PreviewDc dc(kW, kH);
  EXPECT_EQ(TextOrigins(Draw(dc)).size(), 1u);
}

TEST_F(StampPreviewTest, AnEightBitTargetDrawsBlackOnWhiteAndColoursAfterwards) {
  Set(kColour, 1);
  Set(kPosition, 1);
  struct Case {
    std::int64_t opaque;
    std::vector<std::string> colouring;  // the preview's last entries
  };
  const std::string all = std::to_string(kW) + "," + std::to_string(kH);
  const Case cases[] = {{0, {"BitBlt 0,0," + all + " from 0,0 136"}},
                        {1, {"BitBlt 0,0," + all + " from 0,0 136", "BitBlt 0,0," + all + " from 0,0 238"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opaque);
    Set(item::wdmWmOpaque, c.opaque);
    PreviewDc dc(kW, kH, true);
    const std::vector<std::string> log = Draw(dc);
    // The text went onto the white bitmap, not the preview.
    EXPECT_TRUE(TextOrigins(log).empty());
    EXPECT_EQ(log, c.colouring);
  }
  // A 32-bit target shows the colour exactly: the text goes straight on.
  PreviewDc exact(kW, kH);
  const std::vector<std::string> log = Draw(exact);
  EXPECT_EQ(TextOrigins(log).size(), 1u);
  EXPECT_EQ(Count(log, "BitBlt"), 0u);
}

// ---- Image stamps ----

// A 24-bit bitmap file of one colour (blue, green, red bytes).
std::string SolidBmp(int w, int h, BYTE b, BYTE g, BYTE r) {
  BmpShape shape;
  shape.width = w;
  shape.height = h;
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  shape.rows.assign(stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* pixel = shape.rows.data() + y * stride + x * 3;
      pixel[0] = b, pixel[1] = g, pixel[2] = r;
    }
  return BmpBytes(shape);
}

TEST_F(StampPreviewTest, AnImageStampIsScaledFromItsFile) {
  CreateDirectoryW(u"C:\\stamps", nullptr);
  machine_.WriteFile(u"C:\\stamps\\logo.bmp", SolidBmp(100, 50, 0, 0, 255));
  Set(item::kdmWmKind, 2);
  SetText(item::wdmWmImage, u"C:\\stamps\\logo.bmp");
  // 100 x 50 pixels at 600 dpi on a short side of 4961 dots: 6 x 3 preview
  // pixels at 100 %, 12 x 6 at 200 %; a tiny scale keeps one pixel.
  struct Case {
    std::int64_t scale, position;
    std::string stretch;
  };
  const Case cases[] = {{100, 0, "StretchBlt 21,32,27,35 from 0,0 204"},
                        {200, 32, "StretchBlt 36,61,48,67 from 0,0 204"},
                        {1, 1, "StretchBlt 0,0,1,1 from 0,0 204"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Set(item::wdmWmFontScale, c.scale);
    Set(kPosition, c.position);
    PreviewDc dc(kW, kH);
    EXPECT_EQ(Draw(dc), std::vector<std::string>{c.stretch});
    EXPECT_TRUE(dc.Has(RGB(255, 0, 0)));
  }
  // Tiled: stretched once, copied 6 x 3 apart over the whole preview.
  Set(item::wdmWmFontScale, 100);
  Set(item::wdmWmPosiTile, 1);
  PreviewDc dc(kW, kH);
  const std::vector<std::string> log = Draw(dc);
  EXPECT_EQ(log.size(), 8u * 23u);
  EXPECT_EQ(log.front(), "BitBlt 0,0,6,3 from 0,0 204");
  EXPECT_EQ(log.back(), "BitBlt 42,66,48,69 from 0,0 204");
  EXPECT_EQ(GetPixel(dc.dc, 47, 66), RGB(255, 0, 0));
  // A file that is not a bitmap gives nothing.
  machine_.WriteFile(u"C:\\stamps\\logo.bmp", "not a bitmap");
  PreviewDc none(kW, kH);
  EXPECT_TRUE(Draw(none).empty());
}

// ---- The painter and the picture cache ----

class StampPainterTest : public StampPreviewTest {
 protected:
  void SetUp() override {
    StampPreviewTest::SetUp();
    cache_ = std::make_unique<PreviewDc>(55, 50);
    record()->cacheDc = cache_->dc;
  }
  void TearDown() override {
    record()->cacheDc = nullptr;
    cache_.reset();
    StampPreviewTest::TearDown();
  }
  std::vector<std::string> Paint(ControlEntry* control, int frameW, int frameH) {
    const RECT area{0, 0, 55, 50};
    PicDrawStampPreview(ctx(), control, frameW, frameH, nullptr, &area);
    EXPECT_EQ(record()->previewBitmap, nullptr);
    return cache_->Log();
  }
  std::unique_ptr<PreviewDc> cache_;
};

TEST_F(StampPainterTest, ThePreviewIsCopiedIntoTheCacheAtItsPlace) {
  struct Case {
    int frameW, frameH;
    std::int64_t opaque;
    std::string copy;
  };
  // Portrait 48 x 67 centred, one left and two up; landscape 66 x 48, three
  // up; opaque copies over the picture, transparent ANDs onto it.
  const Case cases[] = {{50, 69, 0, "BitBlt 2,-10,50,57 from 0,0 136"},
                        {50, 69, 1, "BitBlt 2,-10,50,57 from 0,0 204"},
                        {68, 50, 0, "BitBlt -7,-2,59,46 from 0,0 136"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    Set(item::wdmWmOpaque, c.opaque);
    cache_ = std::make_unique<PreviewDc>(55, 50);
    record()->cacheDc = cache_->dc;
    EXPECT_EQ(Paint(preview_, c.frameW, c.frameH), std::vector<std::string>{c.copy});
  }
}

TEST_F(StampPainterTest, TheStampShowsOverThePicture) {
  Set(item::wdmWmPosiTile, 1);
  Set(kPoints, 200);
  HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
  RECT all{0, 0, 55, 50};
  FillRect(cache_->dc, &all, grey);
  DeleteObject(grey);
  Paint(preview_, 50, 69);
  // Black letters where the stamp lies, the grey picture through the white.
  EXPECT_TRUE(cache_->Has(RGB(0, 0, 0)));
  EXPECT_TRUE(cache_->Has(RGB(200, 200, 200)));
}

TEST_F(StampPainterTest, NothingWithoutTheBlockTheStampOrACache) {
  ControlEntry* printer = CtxFindControlById(ctx(), nullptr, 2067);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(Paint(printer, 50, 69).empty());
  Set(item::kdmFuncSelectWaterMark, 0);
  EXPECT_TRUE(Paint(preview_, 50, 69).empty());
  Set(item::kdmFuncSelectWaterMark, 1);
  record()->cacheDc = nullptr;
  PicDrawStampPreview(ctx(), preview_, 50, 69, nullptr, nullptr);
  EXPECT_TRUE(cache_->Log().empty());
}

}  // namespace
}  // namespace kvdltest
