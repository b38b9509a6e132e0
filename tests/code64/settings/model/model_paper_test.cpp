// Paper geometry and font lists of the sample model: printable areas by
// resolution and orientation, paper sizes, the standard paper of a size,
// the output paper and the three font lists.
#include <gtest/gtest.h>

#include "../item_context.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_paper.h"
#include "code64/settings/model/model_readers.h"
#include "image_text.h"

namespace {

std::uint16_t ValueOf(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }

class SamplePaper : public ::testing::Test {
 protected:
  void SetUp() override {
    img_ = kvdltest::FlattenSample();
    ASSERT_NE(img_.end, 0u);
    MdlRelocateImage(img_.data());
    ctx()->model = img_.data();
    // The resolution item holds the 600-dpi rows' resolution.
    const ItemNode* paper = MdlFindNodeSlot(item::dmPaperSize, ctx());
    ASSERT_NE(paper, nullptr);
    const auto* a4 = static_cast<const ChoiceEntry*>(MdlNodeData(paper));
    const std::uint8_t* area = ImgPtr(a4, offsetof(PageChoiceEntry, areas));
    ASSERT_NE(area, nullptr);
    const auto resolution = ImgRead<std::uint16_t>(area, offsetof(PageArea, resolution));
    SettingsItem* res = CtxFindItem(ctx(), item::kdmDstResolutionW);
    CtxWriteItemValue(ctx(), res, CtxMapIdToValue(ctx(), res, resolution));
    ASSERT_EQ(CtxGetItemValueId(ctx(), item::kdmDstResolutionW), resolution);
    SetPaper(9);
    Orient(1);
  }
  SettingsContext* ctx() { return items_.get(); }
  void Orient(int o) { CtxSetItemValue(ctx(), item::dmOrientation, static_cast<std::uint64_t>(o)); }
  void SetPaper(std::uint32_t code) { CtxSetItemValue(ctx(), item::dmPaperSize, code); }

  kvdltest::ItemContext items_;
  kvdltest::FlatImage img_;
};

TEST_F(SamplePaper, ImageAreasByOrientation) {
  struct Case {
    const char* paper;
    int orientation;
    MdlRect area;
    MdlSize size;
  };
  const Case cases[] = {
      {"KDMPAPERSIZE_9", 1, {100, 100, 4860, 6916}, {4960, 7016}},
      {"KDMPAPERSIZE_9", 2, {100, 100, 6916, 4860}, {7016, 4960}},
      // Legal gives portrait rows only: landscape comes back transposed.
      {"KDMPAPERSIZE_5", 2, {100, 100, 8300, 5000}, {8400, 5100}},
  };
  for (const Case& c : cases) {
    Orient(c.orientation);
    MdlRect area{};
    MdlSize size{};
    ASSERT_EQ(MdlGetPaperImageArea(ctx(), &area, &size, ValueOf(c.paper)), 1) << c.paper;
    EXPECT_EQ(area.left, c.area.left) << c.paper << c.orientation;
    EXPECT_EQ(area.top, c.area.top) << c.paper << c.orientation;
    EXPECT_EQ(area.right, c.area.right) << c.paper << c.orientation;
    EXPECT_EQ(area.bottom, c.area.bottom) << c.paper << c.orientation;
    EXPECT_EQ(size.width, c.size.width) << c.paper << c.orientation;
    EXPECT_EQ(size.length, c.size.length) << c.paper << c.orientation;
  }
  MdlRect area{};
  MdlSize size{};
  EXPECT_EQ(MdlGetPaperImageArea(ctx(), &area, &size, 0xFFF0), 0);
}

TEST_F(SamplePaper, DimensionsAndOutputPaper) {
  MdlSize size{};
  ASSERT_EQ(MdlGetPaperDimensions(ctx(), &size, 0), 1);
  EXPECT_EQ(size.width, 2100);
  EXPECT_EQ(size.length, 2970);
  Orient(2);
  ASSERT_EQ(MdlGetCurrentPaperSize(ctx(), &size), 1);
  EXPECT_EQ(size.width, 2970);
  EXPECT_EQ(size.length, 2100);
  Orient(1);

  // A standard output paper is measured without changing the paper item.
  SetPaper(1);
  CtxSetItemValue(ctx(), item::kdmOutPaperSize, 8);
  ctx()->work->modified = 0;
  SettingsItem* paper = CtxFindItem(ctx(), item::dmPaperSize);
  const std::uint64_t flags = paper->flags;
  ASSERT_EQ(MdlGetOutputPaperSize(ctx(), &size), 1);
  EXPECT_EQ(size.width, 2970);
  EXPECT_EQ(size.length, 4200);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::dmPaperSize), 1u);
  EXPECT_EQ(paper->flags, flags);
  EXPECT_EQ(ctx()->work->modified, 0);
  // The same size as the paper.
  CtxSetItemValue(ctx(), item::kdmOutPaperSize, kMdlSameSizeOutPaper);
  ASSERT_EQ(MdlGetOutputPaperSize(ctx(), &size), 1);
  EXPECT_EQ(size.width, 2159);
  // A custom paper needs the custom-size module (whose seam another test
  // of this process may have installed).
  SetPaper(256);
  SettingsSeams& seams = CtxSeams();
  const auto customSize = seams.prsCustomPaperSize;
  seams.prsCustomPaperSize = nullptr;
  EXPECT_EQ(MdlGetCurrentPaperSize(ctx(), &size), 0);
  seams.prsCustomPaperSize = customSize;
}

// The custom-size reader's stand-in: what it was asked, and a size that
// shows it answered.
struct CustomReader {
  static inline std::uint32_t code = 0;
  static inline int current = -1;
  static int Read(SettingsContext*, std::int32_t* width, std::int32_t* length, std::uint32_t c, int currentPaper) {
    code = c;
    current = currentPaper;
    *width = 1111;
    *length = 2222;
    return 1;
  }
};

// The output paper's size for every kind of output paper: a model paper
// measured through the paper item (turned for landscape), whether the paper
// item holds another paper or that paper already, the same size as
// the paper (a custom paper through the custom-size reader, asked for the
// current paper), a custom output paper (asked for itself), a code the model
// lacks. Whatever the answer, the paper item's value and mark, the modified
// flag and the change flags are as before.
TEST_F(SamplePaper, OutputPaperOfEveryKindLeavesTheContextAsItWas) {
  struct Case {
    const char* what;
    std::uint32_t out, paper;
    int orientation;
    int found;
    std::int32_t width, length;
    int reader;  // -1: not asked, else the current-paper argument
  };
  const Case cases[] = {
      {"A3 output, letter paper", 8, 1, 1, 1, 2970, 4200, -1},
      {"A3 output, landscape", 8, 1, 2, 1, 4200, 2970, -1},
      {"A4 output, A4 paper", 9, 9, 1, 1, 2100, 2970, -1},
      {"A3 output, A3 paper, landscape", 8, 8, 2, 1, 4200, 2970, -1},
      {"letter output, letter paper", 1, 1, 1, 1, 2159, 2794, -1},
      {"output paper not in the model, the paper the same", 600, 600, 1, 0, 0, 0, -1},
      {"output code offered by no list, the paper the same", 2, 2, 2, 0, 0, 0, -1},
      {"letter output, paper not in the model", 1, 600, 1, 1, 2159, 2794, -1},
      {"same size as letter", kMdlSameSizeOutPaper, 1, 1, 1, 2159, 2794, -1},
      {"same size as A4, landscape", kMdlSameSizeOutPaper, 9, 2, 1, 2970, 2100, -1},
      {"same size as a custom paper", kMdlSameSizeOutPaper, 256, 1, 1, 1111, 2222, 1},
      {"custom output paper", 384, 9, 1, 1, 1111, 2222, 0},
      {"output paper not in the model", 600, 9, 1, 0, 0, 0, -1},
  };
  SettingsSeams& seams = CtxSeams();
  const auto saved = seams.prsCustomPaperSize;
  seams.prsCustomPaperSize = CustomReader::Read;
  SettingsItem* paper = CtxFindItem(ctx(), item::dmPaperSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPaper(c.paper);
    Orient(c.orientation);
    CtxSetItemValue(ctx(), item::kdmOutPaperSize, c.out);
    paper->flags &= ~kItemFlagChangedMask;
    ctx()->work->modified = 0;
    ctx()->work->changeFlags = 0x20000;
    CustomReader::current = -1;
    MdlSize size{};
    EXPECT_EQ(MdlGetOutputPaperSize(ctx(), &size), c.found);
    if (c.found != 0) {
      EXPECT_EQ(size.width, c.width);
      EXPECT_EQ(size.length, c.length);
    }
    EXPECT_EQ(CustomReader::current, c.reader);
    if (c.reader >= 0) {
      EXPECT_EQ(CustomReader::code, c.reader == 1 ? c.paper : c.out);
    }
    EXPECT_EQ(CtxGetItemValue(ctx(), item::dmPaperSize), c.paper);
    EXPECT_EQ(paper->flags & kItemFlagChangedMask, 0u);
    EXPECT_EQ(ctx()->work->modified, 0);
    EXPECT_EQ(ctx()->work->changeFlags, 0x20000u);
  }
  seams.prsCustomPaperSize = saved;
}

TEST_F(SamplePaper, MatchStandardPaper) {
  struct Case {
    std::int16_t width, length;
    int tolerance;
    std::uint32_t code;
  };
  const Case cases[] = {
      {2100, 2970, 0, 9},   {2970, 2100, 0, 9},  {2110, 2980, 1, 9}, {2110, 2980, 0, 0},
      {2118, 2988, 1, 0},   {2159, 2794, 0, 1},  {0, 0, 1, 0},  // the custom paper never matches
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdlMatchStandardPaper(ctx(), c.width, c.length, c.tolerance), c.code)
        << c.width << "x" << c.length << " tolerance " << c.tolerance;
  }
}

TEST_F(SamplePaper, FontLists) {
  std::int32_t count = -1;
  MdlDeviceFont* fonts = MdlBuildDeviceFontList(ctx(), &count);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(fonts[1].number, 2u);
  EXPECT_EQ(std::u16string(fonts[1].name), u"CG Times");
  MemFree(fonts);
  MdlDeviceFont* options = MdlBuildOptionFontList(ctx(), &count);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(options[0].name), u"OCR-A");
  MemFree(options);
  MdlFontSubst* subst = MdlBuildFontSubstTable(ctx(), &count);
  ASSERT_NE(subst, nullptr);
  ASSERT_GT(count, 0);
  EXPECT_EQ(std::u16string(subst[0].face), u"Arial");
  EXPECT_EQ(std::u16string(subst[0].deviceFont), u"Univers");
  MemFree(subst);
  // Without model nothing is built and the count stays.
  ctx()->model = nullptr;
  count = 7;
  EXPECT_EQ(MdlBuildDeviceFontList(ctx(), &count), nullptr);
  EXPECT_EQ(count, 7);
}

}  // namespace
