// Page-size fit: the fallback resolution by resolution, load share, output
// paper and page size, the scaled and poster page sizes in 64 bits, the
// administrator's resolution lock, and the geometry recomputed before the
// test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../item_context.h"
#include "model_context.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/page_fit.h"

namespace {

// Each test writes print settings by item id into a context, calls a page-fit check and compares
// its answer. The resolution checks answer 0 when the requested resolution may stay, or else the
// resolution to fall back to, while the scaled-page and over checks answer 1 for a fit and 0 for
// none. The fixture swaps recording stubs into the shared seam table, so a test can see which
// geometry calls ran before the size test and in what order. The last test uses no fixture; it
// loads a model text, clears the table itself and puts it back at the end.
enum : std::uint16_t {
  kFields = 6,
  kPaper = 8,
  kQuality = 14,
  kDstRes = 38,
  kSrcLength = 40,
  kSrcWidth = 41,
  kOutPaper = 46,
  kDstLength = 47,
  kDstWidth = 48,
  kScaleOn = 55,
  kNupOn = 56,
  kScaleType = 87,
  kScaleH = 89,
  kScaleV = 90,
  kNupKind = 91,
  kNupType = 92,
  kLoadShare = 227,
  kLockOn = 10425,
  kLockCode = 10434,
};

// Geometry stand-ins: the calls in order; the resolution syncs copy the
// side's resolution as the real ones do.
std::vector<std::string>* gCalls = nullptr;

// The test framework builds a new fixture for each TEST_F, so items and the call log do not carry
// over between tests. The seam table is shared by them, so it has to be saved and restored.
class PageFit : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CtxSeams();
    gCalls = &calls_;
    SettingsSeams& s = CtxSeams();
    // The lambdas capture nothing, so they reach the log through gCalls rather than the fixture.
    // The two sync stubs must also copy the resolution: without that the other side would keep the
    // value of an earlier case.
    s.dmSyncResolutionFromQuality = [](BYTE*, SettingsContext* ctx) {
      gCalls->push_back("fromQuality");
      CtxSetItemValue(ctx, kDstRes, CtxGetItemValue(ctx, kQuality));
    };
    s.dmSyncResolutionFromDst = [](BYTE*, SettingsContext* ctx) {
      gCalls->push_back("fromDst");
      CtxSetItemValue(ctx, kQuality, CtxGetItemValue(ctx, kDstRes));
    };
    s.dmSetCustomPaperArea = [](BYTE*, SettingsContext*) { gCalls->push_back("customArea"); };
    s.dmSetSrcPaper = [](std::int32_t paper, std::uint16_t item, SettingsContext*, BYTE*) {
      gCalls->push_back("src " + std::to_string(paper) + "/" + std::to_string(item));
    };
    s.dmSetDstPaper = [](std::int32_t paper, std::uint16_t item, SettingsContext*, BYTE*) {
      gCalls->push_back("dst " + std::to_string(paper) + "/" + std::to_string(item));
    };
  }
  void TearDown() override {
    // Puts the whole table back, which also covers a test that replaced it midway. gCalls is
    // cleared because calls_ dies with the fixture.
    CtxSeams() = saved_;
    gCalls = nullptr;
  }
  SettingsContext* ctx() { return items_.get(); }
  void Set(std::uint16_t id, std::uint64_t v) { CtxSetItemValue(ctx(), id, v); }
  // Takes width before length for both pages, though the length items have the lower ids.
  void Page(std::uint32_t srcW, std::uint32_t srcL, std::uint32_t dstW, std::uint32_t dstL) {
    Set(kSrcWidth, srcW);
    Set(kSrcLength, srcL);
    Set(kDstWidth, dstW);
    Set(kDstLength, dstL);
  }

  std::vector<std::string> calls_;

 private:
  kvdltest::ItemContext items_;
  SettingsSeams saved_;
};

// Output paper 1024 makes the source page count, other papers the destination. A side may reach
// 32124, or 30708 at load share 16; one unit more on either side gives the 600 dpi fallback. At
// 600 dpi even 99999 passes. Load share 16 also applies the scale: 30708 at 101% is 31015, too
// large, but scale type 2 leaves the percentage out.
TEST_F(PageFit, FallbackBySizeAndLoadShare) {
  struct Case {
    const char* what;
    std::uint32_t quality, loadShare, outPaper;
    std::uint32_t srcW, srcL, dstW, dstL;
    std::uint32_t scaleOn, scaleType, scaleH;
    std::uint16_t want;
  };
  const Case cases[] = {
      {"600 dpi: no size test", 600, 0, 9, 99999, 99999, 99999, 99999, 0, 0, 100, 0},
      {"same-size output, source 32124 square", 1200, 0, 1024, 32124, 32124, 99999, 99999, 0, 0, 100, 0},
      {"same-size output, source 32125 wide", 1200, 0, 1024, 32125, 32124, 0, 0, 0, 0, 100, 600},
      {"other output: the destination counts", 1200, 2, 9, 99999, 99999, 32124, 32124, 0, 0, 100, 0},
      {"other output, destination 32125 long", 1200, 1, 9, 0, 0, 32124, 32125, 0, 0, 100, 600},
      {"load share 16, 30708 square", 1200, 16, 9, 30708, 30708, 30708, 30708, 0, 0, 100, 0},
      {"load share 16, scaled 101%", 1200, 16, 9, 30708, 30708, 30708, 30708, 1, 1, 101, 600},
      {"load share 16, fit scale ignored", 1200, 16, 9, 30708, 30708, 30708, 30708, 1, 2, 101, 0},
      {"load share 16, destination too wide", 1200, 16, 9, 100, 100, 30709, 100, 0, 0, 100, 600},
  };
  for (const Case& c : cases) {
    // The context keeps its items from row to row, so each row writes every item it varies.
    Set(kQuality, c.quality);
    Set(kLoadShare, c.loadShare);
    Set(kOutPaper, c.outPaper);
    Page(c.srcW, c.srcL, c.dstW, c.dstL);
    Set(kScaleOn, c.scaleOn);
    Set(kScaleType, c.scaleType);
    Set(kScaleH, c.scaleH);
    EXPECT_EQ(JudgeFitPageResolution(ctx(), 0), c.want) << c.what;
  }
}

// The limit here is 30708 per side, taken after scaling or poster enlargement. Poster 2 doubles
// the shorter side, or the length of a square: 20000 x 16000 becomes 20000 x 32000 and fails,
// 15354 x 16000 becomes 30708 x 16000 and fits. Poster 3 gives 3 x 10236 = 30708, which fits, and
// 3 x 10237 = 30711, which does not.
TEST_F(PageFit, ScaledPageIn64Bits) {
  struct Case {
    const char* what;
    std::uint32_t w, l;
    std::uint32_t scaleOn, scaleType, scaleH, scaleV;
    std::uint32_t nupOn, nupKind, nupType;
    int want;
  };
  // Some rows pin the arithmetic. 2^30 at 400% is 2^32, which 32 bits would cut to 0 and pass as a
  // fit. Scale 0xFFFF counts as -1, giving -307 and a fit; read as 65535 it would be far over the
  // limit. In the last row 100% scaling keeps 20000 x 16000, where the poster would have failed
  // it.
  const Case cases[] = {
      {"poster 2 doubles the length", 20000, 16000, 0, 0, 100, 100, 1, 9, 32769, 0},
      {"poster 2 doubles the smaller width", 15354, 16000, 0, 0, 100, 100, 1, 9, 32769, 1},
      {"poster 2 of a square doubles the length", 15354, 15354, 0, 0, 100, 100, 1, 9, 32769, 1},
      {"poster 3 triples both", 10236, 10236, 0, 0, 100, 100, 1, 9, 32771, 1},
      {"poster 3 too large", 10237, 100, 0, 0, 100, 100, 1, 9, 32771, 0},
      {"poster type 65535 does not wrap", 100000, 100000, 0, 0, 100, 100, 1, 9, 65535, 0},
      {"other N-up kind", 40000, 100, 0, 0, 100, 100, 1, 3, 32769, 0},
      {"scale V applies to the length for type 0", 100, 30708, 1, 0, 100, 101, 0, 0, 0, 0},
      {"scale H applies to both for type 1", 100, 30708, 1, 1, 100, 101, 0, 0, 0, 1},
      {"scale 400% of 2^30 does not wrap", 0x40000000, 100, 1, 1, 400, 400, 0, 0, 0, 0},
      {"negative scale", 30708, 30708, 1, 1, 0xFFFF, 0, 0, 0, 0, 1},
      {"scale truncates toward zero", 30709, 100, 1, 1, 99, 99, 0, 0, 0, 1},
      {"scaling wins over N-up", 20000, 16000, 1, 1, 100, 100, 1, 9, 32769, 1},
  };
  for (const Case& c : cases) {
    Set(kSrcWidth, c.w);
    Set(kSrcLength, c.l);
    Set(kScaleOn, c.scaleOn);
    Set(kScaleType, c.scaleType);
    Set(kScaleH, c.scaleH);
    Set(kScaleV, c.scaleV);
    Set(kNupOn, c.nupOn);
    Set(kNupKind, c.nupKind);
    Set(kNupType, c.nupType);
    EXPECT_EQ(JudgeScaledPageWithinLimit(ctx()), c.want) << c.what;
  }
}

// With the lock on, a known code replaces the side's resolution (1 is 300, 3 is 600, 4 is 1200)
// and the size test uses the new value. If the page then does not fit, the old resolution decides:
// Equal answers 0 only when it was the 600 fallback itself, AtMost also when it was lower, such as
// 300.
TEST_F(PageFit, ResolutionLock) {
  // A page that does not fit at 1200 dpi.
  Set(kLoadShare, 0);
  Set(kOutPaper, 1024);
  Page(40000, 40000, 40000, 40000);
  Set(kLockOn, 1);
  struct Case {
    const char* what;
    std::uint32_t lockCode;
    std::uint32_t old;
    int side;
    FitCompare mode;
    std::uint16_t want;
    std::uint32_t sideAfter;
  };
  const Case cases[] = {
      {"lock 1200, old 600", 4, 600, 0, FitCompare::Equal, 0, 1200},
      {"lock 1200, old 1200", 4, 1200, 0, FitCompare::Equal, 600, 1200},
      {"lock 1200, old 300, equal", 4, 300, 0, FitCompare::Equal, 600, 1200},
      {"lock 1200, old 300, at most", 4, 300, 0, FitCompare::AtMost, 0, 1200},
      {"lock 600 always fits", 3, 1200, 0, FitCompare::Equal, 0, 600},
      {"lock 300 always fits", 1, 1200, 1, FitCompare::Equal, 0, 300},
      {"destination side, old 600", 4, 600, 1, FitCompare::Equal, 0, 1200},
      // A code the resolution table does not know locks nothing.
      {"unknown lock code", 7, 1200, 0, FitCompare::Equal, 600, 1200},
      {"unknown lock code, old 600 fits", 7, 600, 0, FitCompare::Equal, 0, 600},
  };
  for (const Case& c : cases) {
    const std::uint16_t sideItem = c.side == 0 ? kQuality : kDstRes;
    Set(kLockCode, c.lockCode);
    // Has to be set again for each row, because the check writes the locked resolution into this
    // same item.
    Set(sideItem, c.old);
    const std::uint16_t got = c.mode == FitCompare::Equal ? JudgeFitPageResolution(ctx(), c.side)
                                                          : JudgeFitPageResolutionAtMost(ctx(), c.side);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(CtxGetItemValue(ctx(), sideItem), c.sideAfter) << c.what;
  }
}

// Here 1 means the destination resolution can stay. The locked case follows the at-most rule: old
// 300 is not above the 600 fallback, so the answer is 1 even though the item now holds 1200.
TEST_F(PageFit, ResolutionOverCheck) {
  Set(kLoadShare, 0);
  Set(kOutPaper, 1024);
  Page(40000, 40000, 40000, 40000);
  Set(kDstRes, 1200);
  EXPECT_EQ(JudgeResolutionOverCheck(ctx()), 0);
  Set(kDstRes, 600);
  EXPECT_EQ(JudgeResolutionOverCheck(ctx()), 1);
  // Locked at 1200 with an old destination resolution at most the fallback.
  Set(kLockOn, 1);
  Set(kLockCode, 4);
  Set(kDstRes, 300);
  EXPECT_EQ(JudgeResolutionOverCheck(ctx()), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), kDstRes), 1200u);
  // The rules read it as computed item 835.
  Set(kDstRes, 1200);
  // The lock is still on, so the old value decides here too: 1200 is above the fallback and gives
  // 0, 600 gives 1.
  EXPECT_EQ(JudgeComputedItem(ctx(), 835), 0);
  Set(kDstRes, 600);
  EXPECT_EQ(JudgeComputedItem(ctx(), 835), 1);
}

// The judged side's resolution is copied to the other side first, then the source page is set,
// then the destination. The source comes from the custom area only for side 0 with both bits of
// 0xC in the fields item; 0x4 alone, or side 1, goes by paper.
TEST_F(PageFit, GeometryRecomputedBeforeTheTest) {
  Set(kQuality, 600);
  Set(kPaper, 9);
  Set(kOutPaper, 8);
  struct Case {
    int side;
    std::uint32_t fields;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, 0x2, {"fromQuality", "src 9/8", "dst 8/46"}},
      {0, 0xC, {"fromQuality", "customArea", "dst 8/46"}},
      {0, 0x4, {"fromQuality", "src 9/8", "dst 8/46"}},
      {1, 0xC, {"fromDst", "src 9/8", "dst 8/46"}},
  };
  for (const Case& c : cases) {
    calls_.clear();
    Set(kFields, c.fields);
    // Side 1 starts from this item, and 600 dpi skips the size test, so the answer stays 0 and
    // only the calls differ.
    Set(kDstRes, 600);
    EXPECT_EQ(JudgeFitPageResolution(ctx(), c.side), 0);
    EXPECT_EQ(calls_, c.calls) << "side " << c.side << " fields " << c.fields;
  }
  // Without the geometry layer the items are judged as they stand.
  CtxSeams() = SettingsSeams{};
  Set(kQuality, 1200);
  Page(32125, 10, 0, 0);
  Set(kOutPaper, 1024);
  EXPECT_EQ(JudgeFitPageResolution(ctx(), 0), 600);
  // The rules' seam answers through the check.
  MdlInstallSeams();
  // An assertion that stops the test, since the next line calls through this pointer.
  ASSERT_NE(CtxSeams().judgeFitPageResolution, nullptr);
  EXPECT_EQ(CtxSeams().judgeFitPageResolution(ctx(), 0), 600u);
}

}  // namespace

namespace {

// A4 has printable areas at 300 and 1200 dpi, Letter at 600 only, Legal at
// none; the printer offers 300, 600 and 1200 dpi.
constexpr const char* kAreasModel =
    "*OpenUI *KPD_PaperSize: PickPage\r\n"
    "*DefaultKPD_PaperSize: KDMPAPERSIZE_9\r\n"
    "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"\r\n"
    "*KPD_PaperSize KDMPAPERSIZE_1: \"LETTER\"\r\n"
    "*KPD_PaperSize KDMPAPERSIZE_5: \"LEGAL\"\r\n"
    "*KPD_PaperSize KDMPAPERSIZE_256: \"CUSTOM\"\r\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 300 KDMORIENTATION_1 \"50 50 2380 3408 2480 3508\"\r\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 1200 KDMORIENTATION_1 \"200 200 9520 13632 9920 14032\"\r\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_1: 600 KDMORIENTATION_1 \"100 100 4900 6400 5100 6600\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *KPD_DstResolutionBoth: PickOne\r\n"
    "*DefaultKPD_DstResolutionBoth: KDMDSTRESOLUTIONBOTH_3\r\n"
    "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_1: \"300\"\r\n"
    "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_3: \"600\"\r\n"
    "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_4: \"1200\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *KPD_DstResolutionW: Numeric\r\n"
    "*NumericValue: \"0 600 300 1200\"\r\n"
    "*CloseUI\r\n";

// A paper the model gives no printable area at the resolution is refused
// it (its page would take another resolution's numbers): the check answers
// the first resolution the paper has an area at, 600 dpi before the model's
// list; nothing where the paper has one, for custom sizes, and where no
// resolution has one. The resolution item is left as it was.
TEST(PageFitAreas, APaperWithoutAnAreaAtTheResolutionIsRefusedIt) {
  kvdltest::ModelContext model(kAreasModel);
  SettingsContext* ctx = model.ctx();
  // Stops before the seam table is touched, so an early exit leaves nothing to restore.
  ASSERT_NE(ctx->model, nullptr);
  const SettingsSeams saved = CtxSeams();
  CtxSeams() = SettingsSeams{};  // the items are judged as they stand
  struct Case {
    const char* what;
    std::uint32_t paper, dpi;
    std::uint16_t answer;
  };
  // Letter has only a 600 dpi area, so 300 and 1200 both answer 600. A4 lacks 600, so the search
  // moves on to the model's resolutions and finds 300 before 1200. Legal answers 0, since no other
  // resolution would help it.
  const Case cases[] = {
      {"Letter at its 600 dpi", 1, 600, 0},
      {"Letter at 300 dpi, which it lacks", 1, 300, 600},
      {"Letter at 1200 dpi, which it lacks", 1, 1200, 600},
      {"A4 at its 300 dpi", 9, 300, 0},
      {"A4 at its 1200 dpi", 9, 1200, 0},
      {"A4 at 600 dpi, which it lacks: the list's first it has", 9, 600, 300},
      {"Legal, without any area", 5, 600, 0},
      {"a custom size takes its own sides", 256, 1200, 0},
  };
  for (const Case& c : cases) {
    CtxSetItemValue(ctx, kPaper, c.paper);
    CtxSetItemValue(ctx, kQuality, c.dpi);
    // With the seams cleared nothing copies the quality over, so both resolution items are set by
    // hand.
    CtxSetItemValue(ctx, kDstRes, c.dpi);
    EXPECT_EQ(JudgeFitPageResolution(ctx, 0), c.answer) << c.what;
    EXPECT_EQ(CtxGetItemValue(ctx, kDstRes), c.dpi) << c.what;
  }
  // There is no TearDown here, so the table is restored by hand for the tests that run later.
  CtxSeams() = saved;
}

}  // namespace
