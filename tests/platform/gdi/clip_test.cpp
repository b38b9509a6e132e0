// Clip regions: banding of overlapping rectangles and enumeration order.
#include "platform/gdi/engine_fixture.h"

namespace {

// Collects a whole enumeration in the order it is delivered, with at most chunk rectangles a call.
// It restarts the enumeration first, so one clip object can be read repeatedly.
std::vector<RECTL> EnumerateAll(CLIPOBJ* co, ULONG direction, ULONG chunk) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, direction, 0);
  // One ULONG for the count and four for each rectangle: a chunk of 3 needs 13.
  std::vector<ULONG> buffer(1 + 4 * chunk);
  BOOL more;
  // The rectangles are taken before the result is tested, because the call that returns FALSE may
  // still deliver the last ones.
  do {
    more = CLIPOBJ_bEnum(co, static_cast<ULONG>(buffer.size() * sizeof(ULONG)), buffer.data());
    auto* e = reinterpret_cast<ENUMRECTS*>(buffer.data());
    for (ULONG i = 0; i < e->c; ++i) out.push_back(e->arcl[i]);
  } while (more);
  return out;
}

std::string Show(const std::vector<RECTL>& rects) {
  std::string s;
  for (const RECTL& r : rects) {
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
  }
  return s;
}

TEST(EngineClip, OverlappingRectanglesBecomeBands) {
  // Tops and bottoms cut the area at y = 1 and 2. Between them 0..4 and 2..6 join into 0..6, while
  // 10..12 stays apart. The last rectangle has no width and drops out.
  const RECTL rects[] = {{0, 0, 4, 2}, {2, 1, 6, 3}, {10, 0, 12, 3}, {5, 5, 5, 9}};
  plat::ClipObject clip(rects);
  EXPECT_EQ(clip.iDComplexity, DC_COMPLEX);
  EXPECT_EQ(clip.iFComplexity, FC_COMPLEX);
  EXPECT_EQ(Show({clip.rclBounds}), "(0,0,12,3)");
  EXPECT_EQ(Show(clip.bands), "(0,0,4,1)(10,0,12,1)(0,1,6,2)(10,1,12,2)(2,2,6,3)(10,2,12,3)");
  // The second rectangle lies inside the first, so the union is a single rectangle.
  const RECTL one[] = {{1, 2, 3, 4}, {1, 3, 3, 4}};
  plat::ClipObject single(one);
  EXPECT_EQ(single.iDComplexity, DC_RECT);
  EXPECT_EQ(Show(single.bands), "(1,2,3,4)");
}

TEST(EngineClip, EnumeratesInEachDirectionInAnyChunkSize) {
  const RECTL rects[] = {{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 2, 2, 3}, {4, 2, 6, 3}};
  plat::ClipObject clip(rects);
  struct Case {
    ULONG direction;
    const char* order;
  };
  const Case cases[] = {
      {CD_RIGHTDOWN, "(0,0,2,1)(4,0,6,1)(0,2,2,3)(4,2,6,3)"},
      {CD_LEFTDOWN, "(4,0,6,1)(0,0,2,1)(4,2,6,3)(0,2,2,3)"},
      {CD_RIGHTUP, "(0,2,2,3)(4,2,6,3)(0,0,2,1)(4,0,6,1)"},
      {CD_LEFTUP, "(4,2,6,3)(0,2,2,3)(4,0,6,1)(0,0,2,1)"},
      {CD_ANY, "(0,0,2,1)(4,0,6,1)(0,2,2,3)(4,2,6,3)"},
  };
  for (const auto& c : cases) {
    // Four rectangles come one by one, as three and one, or all at once.
    for (ULONG chunk : {1u, 3u, 10u}) EXPECT_EQ(Show(EnumerateAll(&clip, c.direction, chunk)), c.order) << chunk;
  }
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 0), 4u);
  // The limit of 3 is below the four rectangles, so the count is refused.
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);
  // A buffer too small for one rectangle makes no progress but says more remain.
  ULONG tiny[4];
  // Four ULONGs are one short of the five that a count and one rectangle need.
  EXPECT_TRUE(CLIPOBJ_bEnum(&clip, sizeof tiny, tiny));
  EXPECT_EQ(tiny[0], 0u);
}

TEST(EngineClip, ManyRectanglesCoverTheirUnionOnce) {
  // A grid of overlapping squares: the bands' total area is the union's.
  std::vector<RECTL> rects;
  // Squares of side 4 stand 3 apart and overlap by one, covering 0 to 19 * 3 + 4 = 61 each way.
  for (LONG i = 0; i < 20; ++i) {
    for (LONG j = 0; j < 20; ++j) rects.push_back(RECTL{i * 3, j * 3, i * 3 + 4, j * 3 + 4});
  }
  plat::ClipObject clip(rects);
  long long area = 0;
  for (const RECTL& b : clip.bands) area += static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
  EXPECT_EQ(area, 61LL * 61LL);
  // Bands that touch and have equal left and right edges must be merged for this to hold.
  EXPECT_EQ(clip.bands.size(), 1u);
}

}  // namespace
