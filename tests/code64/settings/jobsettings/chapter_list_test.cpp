// The chapter list: the merge and its refusals, delete, clear, compare, the
// tray bits, and the list's numbered keys in the settings ini.
#include "code64/settings/jobsettings/chapter_list.h"

#include <gtest/gtest.h>

#include "chapter_fixture.h"
#include "platform/text/text.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kFuncSelectCover = 65, kCoverType = 124;

// The tray of each step is a tray code: 1 is tray 1, 3 tray 2, 2 tray 3
// (three distinct tray bits).
TEST_F(ChapterTest, MergeCases) {
  struct Step {
    std::vector<std::uint32_t> pages;
    BYTE kind;
    std::uint16_t tray;
    BYTE print;
    std::vector<std::u16string> texts;
  };
  struct Case {
    const char* name;
    std::vector<Step> before;  // merged first, each must succeed
    Step step;
    std::uint32_t refusal;
    const char* listing;  // after the step
  } cases[] = {
      {"page 5 replaces the old 5", {{{2, 5, 9}, 0, 1, 0, {}}}, {{5}, 0, 3, 0, {}}, ChapterMerged, "2:1 5:3 9:1"},
      {"a repeated page adds one entry", {}, {{3, 3}, 0, 1, 0, {}}, ChapterMerged, "3:1"},
      {"pages merge in order", {{{4, 8}, 0, 1, 0, {}}}, {{1, 6, 12}, 0, 3, 0, {}}, ChapterMerged, "1:3 4:1 6:3 8:1 12:3"},
      {"a range inside a later range", {{{6}, 3, 1, 0, {u"6-12"}}}, {{4}, 3, 1, 0, {u"4-9"}}, ChapterOverlap,
       "6[6-12]:1"},
      {"a range enclosing an entry", {{{6}, 0, 1, 0, {}}}, {{4}, 3, 1, 0, {u"4-9"}}, ChapterOverlap, "6:1"},
      {"a range before an entry", {{{10}, 0, 1, 0, {}}}, {{4}, 3, 3, 0, {u"4-9"}}, ChapterMerged, "4[4-9]:3 10:1"},
      {"a page inside an earlier range", {{{10}, 3, 1, 0, {u"10-20"}}}, {{15}, 0, 1, 0, {u"15"}}, ChapterOverlap,
       "10[10-20]:1"},
      {"a range reaching into an earlier range", {{{10}, 3, 1, 0, {u"10-20"}}}, {{18}, 3, 1, 0, {u"18-25"}},
       ChapterOverlap, "10[10-20]:1"},
      {"a page after an earlier range", {{{10}, 3, 1, 0, {u"10-20"}}}, {{21}, 0, 1, 0, {u"21"}}, ChapterMerged,
       "10[10-20]:1 21:1"},
      {"a third tray over a limit of 2", {{{1}, 0, 1, 0, {}}, {{2}, 0, 3, 0, {}}}, {{3}, 0, 2, 0, {}},
       ChapterTooManyTrays, "1:1 2:3"},
      {"one tray printed two ways", {{{1}, 0, 1, 1, {}}}, {{2}, 0, 1, 2, {}}, ChapterPrintKindsMixed, "1:1"},
      {"more pages than the capacity", {{{1, 2, 3, 4, 5}, 0, 1, 0, {}}}, {{6, 7}, 0, 1, 0, {}}, ChapterListFull,
       "1:1 2:1 3:1 4:1 5:1"},
      {"a page above 65535", {{{1}, 0, 1, 0, {}}}, {{65536}, 0, 1, 0, {}}, ChapterBadPage, "1:1"},
      {"page 65535", {}, {{65535}, 0, 1, 0, {}}, ChapterMerged, "65535:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UcfClearChapters(ctx());
    for (const Step& s : c.before) ASSERT_EQ(Merge(s.pages, s.kind, s.tray, s.print, s.texts), 0u);
    const std::uint64_t trayNum = Value(kChapterTrayNum);
    const Step& s = c.step;
    EXPECT_EQ(Merge(s.pages, s.kind, s.tray, s.print, s.texts), c.refusal);
    EXPECT_EQ(Listing(), c.listing);
    // A refusal leaves the tray count as it was.
    if (c.refusal != ChapterMerged) {
      EXPECT_EQ(Value(kChapterTrayNum), trayNum);
    }
  }
}

TEST_F(ChapterTest, TrayCountAndNinthTray) {
  // The insert trays' codes name six trays; a printer with seven paper trays,
  // the large-capacity and the manual tray names nine, each with its own
  // tray bit, and the automatic choice, whose bit is the large-capacity
  // tray's.
  static const ValueMapPair kNineTrays[] = {
      {1u, 2, 0},     {3u, 3, 0},  {2u, 5, 0}, {256u, 6, 0}, {261u, 439, 0}, {262u, 839, 0},
      {263u, 837, 0}, {11u, 169, 0}, {4u, 4, 0}, {7u, 7, 0},   {0u, 0, 0},     {0u, 0, 0},
  };
  CtxFindItem(ctx(), kChapterTray)->side->valueMap = kNineTrays;
  // Eight distinct tray bits fill the use-tray items; a ninth is refused even
  // when the limit asks for more.
  Set(kChapterMax, 20);
  Set(kChapterTrayMax, 12);
  const std::uint16_t trays[] = {1, 3, 2, 256, 261, 262, 263, 11, 4};
  for (std::uint32_t i = 0; i < 8; ++i) ASSERT_EQ(Merge({i + 1}, 0, trays[i]), 0u) << i;
  EXPECT_EQ(Value(kChapterTrayNum), 8u);
  EXPECT_EQ(Value(997), 1u);
  EXPECT_EQ(Value(1009), 11u);
  EXPECT_EQ(Merge({9}, 0, trays[8]), static_cast<std::uint32_t>(ChapterTooManyTrays));
  // Trays that share a bit count once (the automatic choice and the
  // large-capacity tray both have bit 25).
  EXPECT_EQ(Merge({9}, 0, 7), 0u);
  EXPECT_EQ(Value(kChapterTrayNum), 8u);
}

TEST_F(ChapterTest, RangeFromPageOneUnderAFrontCover) {
  Set(kFuncSelectCover, 1);
  Set(kCoverType, 2);
  EXPECT_EQ(Merge({1}, 3, 2, 0, {u"1-4"}), static_cast<std::uint32_t>(ChapterRangeUnderCover));
  Set(kCoverType, 1);
  EXPECT_EQ(Merge({1}, 3, 2, 0, {u"1-4"}), 0u);
  EXPECT_EQ(Listing(), "1[1-4]:2");
}

TEST_F(ChapterTest, TheListKeepsItsCapacity) {
  ASSERT_EQ(Merge({1, 2}), 0u);
  // A larger limit later does not make the list longer than it was made.
  Set(kChapterMax, 500);
  EXPECT_EQ(UcfChapterCapacity(ctx()), 6);
  EXPECT_EQ(Merge({3, 4, 5, 6, 7}), static_cast<std::uint32_t>(ChapterListFull));
  // A count beyond the list reads no further than it.
  Set(kChapterNum, 40000);
  EXPECT_EQ(UcfGetChapterEntry(ctx(), 6), nullptr);
  EXPECT_NE(UcfGetChapterEntry(ctx(), 5), nullptr);
  // Without a limit at first use there is no list at all.
  UcfResetChapterList(ctx(), 1);
  Set(kChapterMax, 0);
  EXPECT_EQ(UcfGetChapterEntry(ctx(), 0), nullptr);
  EXPECT_EQ(UcfInsertChapters(ctx(), nullptr, std::vector<std::uint32_t>{1, 0}.data(), 0, nullptr), 1);
}

TEST_F(ChapterTest, DeleteAndClear) {
  ASSERT_EQ(Merge({2, 4, 6}), 0u);
  struct Case {
    std::int32_t index;
    int result;
    const char* listing;
  } cases[] = {{-1, 1, "2:2 4:2 6:2"}, {3, 1, "2:2 4:2 6:2"}, {1, 0, "2:2 6:2"}, {1, 0, "2:2"}, {0, 0, ""}, {0, 1, ""}};
  for (const Case& c : cases) {
    UcfSetChapterRequestIndex(ctx(), c.index);
    EXPECT_EQ(UcfDeleteChapter(ctx()), c.result) << c.index;
    EXPECT_EQ(Listing(), c.listing) << c.index;
  }
  ASSERT_EQ(Merge({2, 4}), 0u);
  EXPECT_EQ(UcfClearChapters(ctx()), 0);
  EXPECT_EQ(Value(kChapterNum), 0u);
  EXPECT_EQ(JobSideOf(ctx())->chapterNumBefore, 2);
  // Without the chapter page's list control nothing is deleted.
  ASSERT_EQ(Merge({2}), 0u);
  PageTable* pages = ctx()->pages;
  ctx()->pages = nullptr;
  UcfSetChapterRequestIndex(ctx(), 0);
  EXPECT_EQ(UcfDeleteChapter(ctx()), 1);
  ctx()->pages = pages;
  EXPECT_EQ(Listing(), "2:2");
}

TEST_F(ChapterTest, CompareReadsNoFurtherThanEachList) {
  ChapterEntry a[2] = {{5, 2, 0, 1, {}}, {}};
  ChapterEntry b[2] = {{5, 2, 0, 1, {u'x'}}, {}};
  ChapterEntry c[2] = {{5, 3, 0, 1, {}}, {}};
  Set(kChapterNum, 60);  // more than either list holds
  EXPECT_EQ(UcfCompareChapterLists(ctx(), a, b), 0);  // range texts are not compared
  EXPECT_EQ(UcfCompareChapterLists(ctx(), a, c), 1);
  EXPECT_EQ(UcfCompareChapterLists(ctx(), a, nullptr), 1);
}

TEST_F(ChapterTest, TrayBitsAndRangeEnds) {
  struct {
    std::uint32_t valueId, bit;
  } bits[] = {{2, 0}, {7, 25}, {169, 25}, {13551, 286}, {13627, 4}, {9999, 0}};
  for (const auto& b : bits) EXPECT_EQ(UcfTrayBitOfCode(b.valueId), b.bit) << b.valueId;
  struct {
    const char16_t* text;
    std::uint32_t end;
  } ends[] = {{u"4-9", 9}, {u"7", 7}, {u"", 0}, {u"3-", 0}, {u"1-99999999", 65536}};
  for (const auto& e : ends) EXPECT_EQ(UcfRangeTextEnd(e.text), e.end) << plat::ToUtf8(e.text);
}

TEST_F(ChapterTest, SettingsIniRoundTripAndClampedCount) {
  ASSERT_EQ(Merge({3}, 3, 256, 1, {u"3-8"}), 0u);
  ASSERT_EQ(Merge({10}, 0, 2, 2), 0u);
  UcfSaveChapterList(ctx(), nullptr);
  EXPECT_EQ(Ini(u"Office", u"wdmChapterPage1"), u"3");
  EXPECT_EQ(Ini(u"Office", u"wdmChapterPageRange1"), u"3-8");
  EXPECT_EQ(Ini(u"Office", u"wdmChapterTray2"), u"2");
  EXPECT_EQ(Ini(u"Office", u"wdmChapterPrint2"), u"2");
  UcfClearChapters(ctx());
  Set(kChapterNum, 2);
  EXPECT_EQ(UcfLoadChapterList(ctx(), nullptr, 0), 2);
  EXPECT_EQ(Listing(), "3[3-8]:256 10:2");
  // A stored count beyond the list is cut to it; pages above 65535 end it,
  // long range texts are cut.
  for (int i = 3; i <= 9; ++i) PutIni(u"Office", u"wdmChapterPage" + plat::FromUtf8(std::to_string(i)), u"20");
  PutIni(u"Office", u"wdmChapterPage3", u"70000");
  PutIni(u"Office", u"wdmChapterKind2", u"3");
  PutIni(u"Office", u"wdmChapterPageRange2", u"10-20-30-40-50-60-70");
  Set(kChapterNum, 1000);
  EXPECT_EQ(UcfLoadChapterList(ctx(), nullptr, 0), 6);
  EXPECT_EQ(Value(kChapterNum), 6u);
  EXPECT_EQ(UcfGetChapterEntry(ctx(), 2)->page, 0);
  EXPECT_EQ(std::u16string(UcfGetChapterEntry(ctx(), 1)->range), u"10-20-30-40-50-");
}

}  // namespace
}  // namespace kvdltest
