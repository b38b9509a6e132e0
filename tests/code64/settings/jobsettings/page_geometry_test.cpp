// Page geometry against the sample model: model papers, custom-size slots
// with their limits and the public-size overflow, the oriented forms, and
// the output paper following a custom source paper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/model_context.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/page_geometry.h"

namespace {

enum : std::uint16_t {
  kFields = 6,
  kOrientation = 7,
  kPaperSize = 8,
  kPaperLength = 9,
  kPaperWidth = 10,
  kPrintQuality = 14,
  kResolutionW = 38,
  kResolutionH = 39,
  kSrcFirst = 40,
  kOutPaperSize = 46,
  kDstFirst = 47,
  kShortOver = 85,
  kDstLengthMm = 596,
  kDstWidthMm = 597,
};

// The custom-size module's stand-in: the slot of a code holds the size the
// test gives; event 45 may answer that it wrote the public size.
struct Stand {
  std::int32_t length = 0, width = 0;
  std::uint64_t replaced = 0;
  int events45 = 0;
  static Stand*& Current() {
    static Stand* s = nullptr;
    return s;
  }
};

class PageGeometry : public ::testing::Test {
 protected:
  explicit PageGeometry(const std::string& model = "") : m_(model) {}
  void SetUp() override {
    ASSERT_NE(m_.ctx()->model, nullptr);
    saved_ = CtxSeams();
    Stand::Current() = &stand_;
    CtxSeams().prsPrepareFreeSizeSlot = [](SettingsContext* ctx, std::uint32_t code, int) {
      if (code < 384 || code > 393) return -1;
      FreeSizeSlot& slot = ctx->work->freeSizeSlots[code - 384];
      slot.length = Stand::Current()->length;
      slot.width = Stand::Current()->width;
      return static_cast<int>(code - 384);
    };
    CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
      if (code != UcfEvSrcCustomPaper) return;
      ++Stand::Current()->events45;
      static_cast<UcfSrcCustomPaperEvent*>(payload)->replaced = Stand::Current()->replaced;
    };
    // The context's own copy of the driver constants, as creation makes it.
    constants_ = static_cast<DriverConstants*>(MemAllocZero(sizeof(DriverConstants)));
    std::memcpy(constants_, CtxGetTemplateConstants(), sizeof(DriverConstants));
    ctx()->constants = constants_;
    Set(kOrientation, 1);
    Set(kResolutionW, 600);
    Set(kResolutionH, 600);
    Set(kPaperSize, 9);
  }
  void TearDown() override {
    CtxSeams() = saved_;
    Stand::Current() = nullptr;
    ctx()->constants = nullptr;
    MemFree(constants_);
  }
  SettingsContext* ctx() { return m_.ctx(); }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx(), id, value); }
  std::uint32_t Get(std::uint16_t id) { return static_cast<std::uint32_t>(CtxGetItemValue(ctx(), id)); }
  std::vector<std::uint32_t> Six(std::uint16_t first) {
    std::vector<std::uint32_t> v;
    for (std::uint16_t i = 0; i < 6; ++i) v.push_back(Get(static_cast<std::uint16_t>(first + i)));
    return v;
  }
  // A build whose longest custom length is max dots.
  void CustomLengthMax(std::uint64_t max) { constants_->slot[DrvConstCustomLengthMax].number = max; }

  kvdltest::ModelContext m_;
  SettingsSeams saved_;
  Stand stand_;
  DriverConstants* constants_ = nullptr;
};

TEST_F(PageGeometry, ModelPaperGivesSizeAndPrintableArea) {
  Set(kFields, 0xC);
  DmSetSrcPaper(9, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{7016, 4960, 6816, 4760, 100, 100}));
  EXPECT_EQ(Get(kPaperLength), 2970u);
  EXPECT_EQ(Get(kPaperWidth), 2100u);
  EXPECT_EQ(Get(kFields), 0x2u);
  // Landscape rows come from the model already turned.
  Set(kOrientation, 2);
  DmSetDstPaperOriented(9, kOutPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kDstFirst), (std::vector<std::uint32_t>{4960, 7016, 4760, 6816, 100, 100}));
}

TEST_F(PageGeometry, UnknownCodesLeaveTheGeometry) {
  for (std::uint16_t i = 0; i < 6; ++i) {
    Set(static_cast<std::uint16_t>(kSrcFirst + i), 11 + i);
    Set(static_cast<std::uint16_t>(kDstFirst + i), 21 + i);
  }
  Set(kFields, 0);
  for (std::int32_t code : {2, 256, 449, 9999}) {
    DmSetSrcPaper(code, kPaperSize, ctx(), ctx()->block);
    DmSetDstPaper(code, kOutPaperSize, ctx(), ctx()->block);
    EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{11, 12, 13, 14, 15, 16})) << code;
    EXPECT_EQ(Six(kDstFirst), (std::vector<std::uint32_t>{21, 22, 23, 24, 25, 26})) << code;
  }
  EXPECT_EQ(Get(kFields), 0u);
}

TEST_F(PageGeometry, CustomSlotWithinTheLimits) {
  stand_.length = 12000;  // 254 mm
  stand_.width = 6000;
  DmSetSrcPaper(385, kPaperSize, ctx(), ctx()->block);
  // The slot's sides less the model's margins of the custom sizes (100 dots
  // at 600 dpi on each side).
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{6000, 3000, 5800, 2800, 100, 100}));
  EXPECT_EQ(Get(kShortOver), 0u);
  EXPECT_EQ(stand_.events45, 1);
  EXPECT_EQ(Get(kPaperLength), 2540u);
  EXPECT_EQ(Get(kPaperWidth), 1270u);
  EXPECT_EQ(Get(kFields) & 0xE, 0xEu);
  // The oriented form turns the slot in landscape; a module that wrote the
  // public size itself keeps it.
  Set(kOrientation, 2);
  Set(kPaperLength, 1);
  stand_.replaced = 1;
  DmSetSrcPaperOriented(385, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{3000, 6000, 2800, 5800, 100, 100}));
  EXPECT_EQ(Get(kPaperLength), 1u);
}

TEST_F(PageGeometry, CustomSlotIsClampedToTheLimits) {
  stand_.length = 155000;
  stand_.width = 100;
  DmSetSrcPaper(384, kPaperSize, ctx(), ctx()->block);
  // Clamped into the driver's limits (59526 and 4250 dots at most and at
  // least), so the public size still holds it.
  EXPECT_EQ(Get(kShortOver), 0u);
  EXPECT_LE(Get(kSrcFirst), 59526u / 2);
  EXPECT_GT(Get(kSrcFirst), 59000u / 2);
  EXPECT_GE(Get(kSrcFirst + 1), 4250u / 2);
}

TEST_F(PageGeometry, CustomSlotTooLongForThePublicSize) {
  CustomLengthMax(200000);
  stand_.length = 155000;
  stand_.width = 6000;
  Set(kPaperLength, 5);
  Set(kPaperWidth, 5);
  Set(kFields, 0xC);
  DmSetSrcPaper(384, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Get(kShortOver), 1u);
  EXPECT_EQ(Get(kPaperLength), 0u);
  EXPECT_EQ(Get(kPaperWidth), 0u);
  EXPECT_EQ(Get(kFields), 0x2u);
  EXPECT_EQ(stand_.events45, 0);
  EXPECT_EQ(Get(kSrcFirst), UnitScale(155000, 1200, 600));
}

TEST_F(PageGeometry, OutputOnTheSourceSizeOfACustomPaper) {
  stand_.length = 12000;
  stand_.width = 6000;
  Set(kPaperSize, 386);
  DmSetSrcPaper(386, kPaperSize, ctx(), ctx()->block);
  for (std::uint16_t i = 0; i < 6; ++i) Set(static_cast<std::uint16_t>(kDstFirst + i), 0);
  DmSetDstPaper(1024, kOutPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kDstFirst), Six(kSrcFirst));
  // A custom output slot scales length and width by their own resolutions.
  Set(kResolutionH, 1200);
  DmSetDstPaper(387, kOutPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kDstFirst), (std::vector<std::uint32_t>{12000, 3000, 11800, 2800, 100, 100}));
}

// The output geometry of every kind of output code, in both orientations,
// by both forms: a model paper (the sample's A4 and A3 have rows of their
// own for landscape, letter too, A5 only a portrait row that is turned), at
// another resolution, the source paper's size, a custom-size slot (turned in
// landscape by the oriented form only), and codes that give no geometry (a
// custom code without a slot, a code no list offers, a code the model
// lacks). The output paper item holds the code as well, so its size in
// tenths of a millimetre is written beside.
TEST_F(PageGeometry, OutputGeometryOfEveryCode) {
  using Sides = std::vector<std::uint32_t>;
  const Sides kKept{21, 22, 23, 24, 25, 26};
  struct Case {
    const char* what;
    std::uint32_t code, paper, orientation, resolution;
    bool oriented;
    Sides six;
    std::uint32_t lengthMm, widthMm;  // 0: left as they were
  };
  const Case cases[] = {
      {"A4", 9, 9, 1, 600, false, {7016, 4960, 6816, 4760, 100, 100}, 2970, 2100},
      {"A4 landscape", 9, 9, 2, 600, false, {4960, 7016, 4760, 6816, 100, 100}, 2100, 2970},
      {"A4 on a letter job", 9, 1, 1, 600, true, {7016, 4960, 6816, 4760, 100, 100}, 2970, 2100},
      {"A3", 8, 9, 1, 600, false, {9921, 7016, 9721, 6816, 100, 100}, 4200, 2970},
      {"A3 landscape", 8, 9, 2, 600, true, {7016, 9921, 6816, 9721, 100, 100}, 2970, 4200},
      {"letter", 1, 1, 1, 600, false, {6600, 5100, 6400, 4900, 100, 100}, 2794, 2159},
      {"letter landscape", 1, 9, 2, 600, false, {5100, 6600, 4900, 6400, 100, 100}, 2159, 2794},
      {"A5 landscape, its portrait row turned", 11, 9, 2, 600, false, {3496, 4961, 3296, 4761, 100, 100}, 0, 0},
      {"A4 at 1200 dpi", 9, 9, 1, 1200, false, {14032, 9920, 13632, 9520, 200, 200}, 2970, 2100},
      {"source size of an A4 job", 1024, 9, 1, 600, false, {7016, 4960, 6816, 4760, 100, 100}, 2970, 2100},
      {"source size of a letter job, landscape", 1024, 1, 2, 600, true, {5100, 6600, 4900, 6400, 100, 100}, 2159, 2794},
      {"custom-size slot", 385, 9, 1, 600, true, {6000, 3000, 5800, 2800, 100, 100}, 0, 0},
      {"custom-size slot, landscape", 385, 9, 2, 600, true, {3000, 6000, 2800, 5800, 100, 100}, 0, 0},
      {"custom-size slot, landscape, plain form", 385, 9, 2, 600, false, {6000, 3000, 5800, 2800, 100, 100}, 0, 0},
      {"user size", 256, 9, 1, 600, false, kKept, 0, 0},
      {"custom code of the output list only", 448, 9, 1, 600, false, kKept, 0, 0},
      {"code no list offers", 2, 9, 1, 600, false, kKept, 0, 0},
      {"code the model lacks", 600, 9, 2, 600, true, kKept, 0, 0},
  };
  stand_.length = 12000;
  stand_.width = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kPaperSize, c.paper);
    Set(kOrientation, c.orientation);
    Set(kResolutionW, c.resolution);
    Set(kResolutionH, c.resolution);
    Set(kOutPaperSize, c.code);
    for (std::uint16_t i = 0; i < 6; ++i) Set(static_cast<std::uint16_t>(kDstFirst + i), 21u + i);
    Set(kDstLengthMm, 7);
    Set(kDstWidthMm, 8);
    const auto code = static_cast<std::int32_t>(c.code);
    if (c.oriented) {
      DmSetDstPaperOriented(code, kOutPaperSize, ctx(), ctx()->block);
    } else {
      DmSetDstPaper(code, kOutPaperSize, ctx(), ctx()->block);
    }
    EXPECT_EQ(Six(kDstFirst), c.six);
    if (c.lengthMm != 0) {
      EXPECT_EQ(Get(kDstLengthMm), c.lengthMm);
      EXPECT_EQ(Get(kDstWidthMm), c.widthMm);
    }
    // Neither the paper nor the output paper item is left changed.
    EXPECT_EQ(Get(kPaperSize), c.paper);
    EXPECT_EQ(Get(kOutPaperSize), c.code);
  }
}

// dmFields after the source geometry, on every road, from fields holding
// none, some or all of the paper bits (and others): a model paper clears the
// length and width bits, a slot within the public size sets them, one past
// it clears them, each with the paper-size bit set; a code without geometry
// leaves the fields. Whatever the road, the other bits stay, and a road that
// writes the fields marks the item and the context.
TEST_F(PageGeometry, FieldsOfEverySourceRoad) {
  struct Road {
    const char* what;
    std::int32_t code;
    std::uint64_t lengthMax;  // 0: the driver's own
    std::uint32_t add, remove;
    bool writes;
  };
  const Road roads[] = {
      {"model paper", 9, 0, 0x2, 0xC, true},
      {"slot within the public size", 385, 0, 0xE, 0, true},
      {"slot past the public size", 384, 200000, 0x2, 0xC, true},
      {"code without geometry", 9999, 0, 0, 0, false},
  };
  SettingsItem* fields = CtxFindItem(ctx(), kFields);
  ASSERT_NE(fields, nullptr);
  const std::uint64_t driverMax = constants_->slot[DrvConstCustomLengthMax].number;
  for (const Road& r : roads) {
    for (std::uint32_t before : {0x0u, 0x2u, 0xCu, 0xEu, 0x80000001u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::Message() << r.what << ", fields 0x" << std::hex << before);
      CustomLengthMax(r.lengthMax != 0 ? r.lengthMax : driverMax);
      stand_.length = r.lengthMax != 0 ? 155000 : 12000;
      stand_.width = 6000;
      Set(kFields, before);
      fields->flags &= ~kItemFlagChangedMask;
      ctx()->work->modified = 0;
      DmSetSrcPaper(r.code, kPaperSize, ctx(), ctx()->block);
      EXPECT_EQ(Get(kFields), (before & ~r.remove) | r.add);
      EXPECT_EQ((fields->flags & kItemFlagChangedMask) != 0, r.writes);
      if (r.writes) {
        EXPECT_NE(ctx()->work->modified, 0);
      }
    }
  }
}

TEST_F(PageGeometry, UserDefinedSizeAtThePrintQuality) {
  Set(kPrintQuality, 600);
  Set(kPaperLength, 2540);
  Set(kPaperWidth, 1270);
  DmSetCustomPaperArea(ctx()->block, ctx());
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{6000, 3000, 5800, 2800, 100, 100}));
  // In landscape the page lies across the sheet's sides.
  Set(kOrientation, 2);
  DmSetCustomPaperArea(ctx()->block, ctx());
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{3000, 6000, 2800, 5800, 100, 100}));
}

// Printable areas a model may well give: margins wider than the paper, an
// area of negative size, and sides at the ends of the number range.
const char* const kOddAreas =
    "*OpenUI *KPD_PaperSize: PickPage\n"
    "*DefaultKPD_PaperSize: KDMPAPERSIZE_9\n"
    "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"\n"
    "*KPD_PaperSize KDMPAPERSIZE_1: \"LT\"\n"
    "*KPD_PaperSize KDMPAPERSIZE_256: \"CUSTOM\"\n"
    "*KPD_PaperSize KDMPAPERSIZE_385: \"CUSTOM2\"\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMORIENTATION_1 \"3000 4000 -100 -200 4960 7016\"\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_1: 600 KDMORIENTATION_1 "
    "\"2147483000 -2147483000 2147483000 -2147483000 -5 2147483647\"\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_256: 600 KDMORIENTATION_1 \"3000 4000 0 0 0 0\"\n"
    "*PageValue KPD_PaperSize KDMPAPERSIZE_385: 600 KDMORIENTATION_1 \"3000 4000 0 0 0 0\"\n"
    "*CloseUI\n";

class OddAreas : public PageGeometry {
 protected:
  OddAreas() : PageGeometry(kOddAreas) {}
};

TEST_F(OddAreas, MarginsWiderThanThePaperLeaveNoPrintableArea) {
  DmSetSrcPaper(9, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{7016, 4960, 0, 0, 3000, 4000}));
  DmSetDstPaper(9, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kDstFirst), (std::vector<std::uint32_t>{7016, 4960, 0, 0, 3000, 4000}));
  // Negative sides and offsets count as none; the area's far edges do not
  // overflow.
  DmSetSrcPaper(1, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{2147483647u, 0, 0, 2147483647u - 2147483000u, 2147483000u, 0}));
  DmSetDstPaper(1, kOutPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kDstFirst), Six(kSrcFirst));
  // Custom sizes smaller than the margins: a slot (held at the driver's
  // smallest size) and the user-defined size.
  stand_.length = 1200;
  stand_.width = 1200;
  DmSetSrcPaper(385, kPaperSize, ctx(), ctx()->block);
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{3496, 2125, 0, 0, 3000, 4000}));
  Set(kPrintQuality, 600);
  Set(kPaperLength, 100);
  Set(kPaperWidth, 100);
  DmSetCustomPaperArea(ctx()->block, ctx());
  EXPECT_EQ(Six(kSrcFirst), (std::vector<std::uint32_t>{236, 236, 0, 0, 3000, 4000}));
}

}  // namespace
