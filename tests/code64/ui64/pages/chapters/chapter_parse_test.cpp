// The chapter dialog's page text: the cases of the grammar (kinds that
// expand ranges and kind 3 that keeps them), the refusals with their
// messages, the limits of the list and of the tables, and the sort.
#include "code64/ui64/pages/chapters/chapter_parse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace kvdltest {
namespace {

using Refusal = ChapterTextRefusal;

// Runs page texts through the character check, the parser and the sort, and compares the count,
// the values and the kept range texts left in a ChapterParseTables. A row of the parameterised
// suite is parsed first and sorted only if it was accepted, so its expected lists are in ascending
// order whatever the order in the text. Separate tests take the character check, the reading limit
// and the sort alone. Tables are made afresh inside the test that uses them, so no test depends on
// another's leftovers.
struct ParseCase {
  const char16_t* text;
  bool keepRanges;
  std::int32_t limit;
  Refusal refusal;
  std::vector<std::uint32_t> values;      // after the sort
  std::vector<std::u16string> texts;      // kind 3: at the same index
};

std::string Narrow(const std::u16string& s) { return plat::ToUtf8(s); }

class ChapterParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ChapterParseTest, GivesValuesOrRefuses) {
  const ParseCase& c = GetParam();
  auto tables = std::make_unique<ChapterParseTables>();
  // Each row must pass the character check first, so a refusal below comes from the grammar or the
  // limits and not from a foreign character.
  ASSERT_TRUE(ChapterTextCharsValid(c.text));
  const ChapterParseResult r = ChapterParseText(c.text, c.keepRanges, c.limit, tables.get());
  EXPECT_EQ(r.refusal, c.refusal) << Narrow(c.text);
  // A refused text reports -1, which keeps it apart from an empty text, accepted with a count of
  // 0. The tables are not looked at after a refusal.
  if (c.refusal != Refusal::None) {
    EXPECT_EQ(r.count, -1);
    return;
  }
  ASSERT_EQ(r.count, static_cast<std::int32_t>(c.values.size())) << Narrow(c.text);
  // With ranges kept, the texts go into the sort so that each one moves with its value: "10-20,5"
  // ends as 5, 10 with "5", "10-20". Without them a null pointer leaves only the values to sort.
  ChapterSortValues(tables->values, r.count, c.keepRanges ? tables->texts : nullptr);
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    EXPECT_EQ(tables->values[i], c.values[i]) << Narrow(c.text) << " value " << i;
    if (i < c.texts.size()) {
      EXPECT_EQ(std::u16string(tables->texts[i]), c.texts[i]) << Narrow(c.text);
    }
  }
  // The value after the last one must be 0, a terminator for readers of the list. The row with 512
  // values reads index 512 here, so the array needs a slot beyond its 512 values.
  EXPECT_EQ(tables->values[c.values.size()], 0u);
}

// This limits how many entries a list may have, not how high a page number may be: "30000" is one
// entry and passes.
constexpr std::int32_t kMax = 100;
// With ranges kept, an entry's value is its lower page: "20-10,3" turns the range round to "10-20"
// under 10, and "10-20,10" leaves one entry, the later 10 counting as a duplicate. 4294967297 is
// 2^32 + 1, which would pass as page 1 if it wrapped in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChapterParseTest,
    ::testing::Values(
        ParseCase{u"3,1-2", false, kMax, Refusal::None, {1, 2, 3}, {}},
        ParseCase{u"5-3", false, kMax, Refusal::None, {3, 4, 5}, {}},
        ParseCase{u"2,2,2", false, kMax, Refusal::None, {2}, {}},
        ParseCase{u"1-3,2-4", false, kMax, Refusal::None, {1, 2, 3, 4}, {}},
        ParseCase{u"7,", false, kMax, Refusal::None, {7}, {}},
        ParseCase{u"30000", false, kMax, Refusal::None, {30000}, {}},
        ParseCase{u"00012", false, kMax, Refusal::None, {12}, {}},
        ParseCase{u"", false, kMax, Refusal::None, {}, {}},
        ParseCase{u"10-20,5", true, kMax, Refusal::None, {5, 10}, {u"5", u"10-20"}},
        ParseCase{u"7-7", true, kMax, Refusal::None, {7}, {u"7"}},
        ParseCase{u"20-10,3", true, kMax, Refusal::None, {3, 10}, {u"3", u"10-20"}},
        ParseCase{u"10-20,10", true, kMax, Refusal::None, {10}, {u"10-20"}},
        // Syntax errors and pages outside 1 to 30000.
        ParseCase{u"1,,2", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u",1", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u",", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1-", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"-1", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1--2", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1-2-3", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1-,2", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"0", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"0-5", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"30001", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1-30001", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"123456", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"4294967297", false, kMax, Refusal::Syntax, {}, {}},
        ParseCase{u"1-2-3", true, kMax, Refusal::Syntax, {}, {}},
        // The list's capacity and the tables' 512 values.
        ParseCase{u"1-3", false, 3, Refusal::None, {1, 2, 3}, {}},
        ParseCase{u"1-4", false, 3, Refusal::TooMany, {}, {}},
        ParseCase{u"1,2,3,4", false, 3, Refusal::TooMany, {}, {}},
        ParseCase{u"1-2,3-4,5-6,7-8", true, 3, Refusal::TooMany, {}, {}},
        ParseCase{u"1-30000", false, 100000, Refusal::TooMany, {}, {}},
        ParseCase{u"1-512", false, 100000, Refusal::None,
                  [] {
                    std::vector<std::uint32_t> v;
                    for (std::uint32_t p = 1; p <= 512; ++p) v.push_back(p);
                    return v;
                  }(),
                  {}}));

TEST(ChapterPageText, RefusesOtherCharacters) {
  // The last text holds an Arabic-Indic digit one: only the ASCII digits count, so a Unicode-aware
  // digit test would not do here.
  for (const char16_t* text : {u"1, 2", u"1;2", u"+1", u"a", u"1\u0661"}) {
    EXPECT_FALSE(ChapterTextCharsValid(text)) << Narrow(text);
  }
  EXPECT_TRUE(ChapterTextCharsValid(u"0123456789,-"));
}

// A text of more than 512 characters is looked at no further than 512: the
// characters after them are never read.
TEST(ChapterPageText, ReadsNoFurtherThanTheTextLimit) {
  std::u16string text;
  while (text.size() < kChapterTextChars - 2) text += u"1,";
  text += u"2,";  // characters 511 and 512
  // Had the tail been read, the x would fail the character check and the 3 would add a third
  // value. The repeated 1s merge into one, so the count of 2 is the values 1 and 2.
  std::u16string longer = text + u"x3";
  EXPECT_TRUE(ChapterTextCharsValid(longer.c_str()));
  auto tables = std::make_unique<ChapterParseTables>();
  const ChapterParseResult r = ChapterParseText(longer.c_str(), false, kMax, tables.get());
  EXPECT_EQ(r.refusal, Refusal::None);
  EXPECT_EQ(r.count, 2);
}

// Equal values keep their order (their texts show which was first), and
// the values after the sorted ones are cleared.
TEST(ChapterPageText, SortKeepsEqualValuesInPlace) {
  auto tables = std::make_unique<ChapterParseTables>();
  // The three 4s carry the names b, c and e, and must come out in that order between d (1) and f
  // (7).
  const std::uint32_t values[] = {9, 4, 4, 1, 4, 7};
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
  for (int i = 0; i < 6; ++i) {
    tables->values[i] = values[i];
    plat::WCopy(tables->texts[i], kChapterRangeChars, names[i]);
  }
  tables->values[6] = 99;  // left over from a longer table
  ChapterSortValues(tables->values, 6, tables->texts);
  const std::uint32_t sorted[] = {1, 4, 4, 4, 7, 9};
  const char16_t* sortedNames[] = {u"d", u"b", u"c", u"e", u"f", u"a"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tables->values[i], sorted[i]) << i;
    EXPECT_EQ(std::u16string(tables->texts[i]), sortedNames[i]) << i;
  }
  EXPECT_EQ(tables->values[6], 0u);
}

}  // namespace
}  // namespace kvdltest
