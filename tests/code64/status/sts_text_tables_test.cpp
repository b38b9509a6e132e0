// The status-text tables hold the rows they were generated with.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "status/sts_text.h"

namespace {

// The counts pin the size of each table, so a row lost or added by generation shows up here even
// when no lookup below happens to use it. Rows and texts need not be equal in number: options 538
// and 154 are two rows that share string 4012.
TEST(StsTextTables, RowCounts) {
  EXPECT_EQ(kStsLocaleCount, 16u);
  EXPECT_EQ(kStsGroup1StatusCount, 175u);
  EXPECT_EQ(kStsGroup2StatusCount, 46u);
  EXPECT_EQ(kStsGroup3LocationsCount, 33u);
  EXPECT_EQ(kStsGroup4OptionsCount, 23u);
  EXPECT_EQ(kStsPriorityCount, 169u);
  EXPECT_EQ(kStsNormalEntriesCount, 175u);
  EXPECT_EQ(kStsAlternateEntriesCount, 53u);
  EXPECT_EQ(kStsPlaceholderGroupCount, 19u);
  EXPECT_EQ(kStsNameCount, 16u);
}

// Group 1 and 2 number their titles from 1000 and 1500, skipping 1041 and
// 1513; the string ids are unique and end at 1175 and 1546.
TEST(StsTextTables, StatusStringIds) {
  struct Case {
    const StsCodeTextRow* rows;
    std::size_t count;
    WORD first, skipped, last;
  } cases[] = {{kStsGroup1Status, kStsGroup1StatusCount, 1000, 1041, 1175},
               {kStsGroup2Status, kStsGroup2StatusCount, 1500, 1513, 1546}};
  for (const Case& c : cases) {
    std::set<WORD> ids;
    for (std::size_t i = 0; i < c.count; ++i) ids.insert(c.rows[i].stringId);
    // The set drops duplicates, so equal sizes mean unique ids. Together with the checks below
    // this leaves no other gap: 1000 to 1175 are 176 numbers, and 175 distinct ones without 1041
    // use up all the rest.
    EXPECT_EQ(ids.size(), c.count);
    // A std::set is sorted, so its first and last elements are the lowest and highest id whatever
    // the order of the rows.
    EXPECT_EQ(*ids.begin(), c.first);
    EXPECT_EQ(*ids.rbegin(), c.last);
    EXPECT_EQ(ids.count(c.skipped), 0u);
  }
}

TEST(StsTextTables, RowsByKey) {
  StsTextTable t;
  ASSERT_TRUE(StsFindTextTable(StsGroup::kStatus, 2, &t));
  // The id of a text is the row's stringId plus the offset of the table, so a caller that leaves
  // out the offset gets the wrong text where it is not zero. The first row with exactly this code
  // wins; -1 stands for no row and equals no string id.
  auto idOf = [](const StsTextTable& table, LONG code) -> int {
    for (std::size_t i = 0; i < table.count; ++i)
      if (table.rows[i].code == code) return table.rows[i].stringId + table.idOffset;
    return -1;
  };
  EXPECT_EQ(idOf(t, 41000), 2099);
  EXPECT_EQ(idOf(t, 1041100), 2106);
  EXPECT_EQ(idOf(t, 40012), 2129);
  EXPECT_EQ(idOf(t, 40979), 2175);
  ASSERT_TRUE(StsFindTextTable(StsGroup::kStatus, 1, &t));
  EXPECT_EQ(idOf(t, 40990), 1072);
  EXPECT_EQ(idOf(t, -254), 1001);
  ASSERT_TRUE(StsFindTextTable(StsGroup::kAlternateStatus, 1, &t));
  // Code -254 is in both status groups with different texts, 1001 above and 1500 here, so the
  // group has to be chosen before the code is looked up.
  EXPECT_EQ(idOf(t, -254), 1500);
  ASSERT_TRUE(StsFindTextTable(StsGroup::kOption, 1, &t));
  EXPECT_EQ(idOf(t, 538), 4012);
  EXPECT_EQ(idOf(t, 154), 4012);
  // A variant that a group does not have is refused and not replaced by another: options and
  // locations have no variant 2, and the status group ends at 2.
  EXPECT_FALSE(StsFindTextTable(StsGroup::kOption, 2, &t));
  EXPECT_FALSE(StsFindTextTable(StsGroup::kLocation, 2, &t));
  EXPECT_FALSE(StsFindTextTable(StsGroup::kStatus, 3, &t));
}

TEST(StsTextTables, PatternMatching) {
  // Each y stands for exactly one character and the lengths must agree: "410yy" takes 41000 and
  // 41099, but neither the shorter 4100 nor the longer 410000.
  struct Case {
    const char* pattern;
    const char* code;
    bool match;
  } cases[] = {
      {"410yy", "41000", true},  {"410yy", "41099", true},   {"410yy", "41100", false}, {"410yy", "4100", false},
      {"410yy", "410000", false}, {"40012", "40012", true},  {"40012", "40013", false},
      {"4294967042", "4294967042", true},
  };
  for (const Case& c : cases) EXPECT_EQ(StsMatchCodePattern(c.pattern, c.code), c.match) << c.pattern << " " << c.code;
  // Codes are written as unsigned 32-bit numbers: -254 + 4294967296 = 4294967042. A pattern for a
  // negative code has to be spelled in that form.
  EXPECT_STREQ(StsFormatCode(-254).text, "4294967042");
  EXPECT_STREQ(StsFormatCode(-1).text, "4294967295");
}

TEST(StsTextTables, Priorities) {
  const StsPriorityRow* rows = nullptr;
  std::size_t count = 0;
  ASSERT_TRUE(StsFindPriorityTable(1, &rows, &count));
  ASSERT_TRUE(StsFindPriorityTable(0x80000001u, &rows, &count));
  // The loop below still uses the rows and count of the last successful call, so a refused
  // selector must leave both outputs usable.
  EXPECT_FALSE(StsFindPriorityTable(0x8000, &rows, &count));
  EXPECT_FALSE(StsFindPriorityTable(0x80008000u, &rows, &count));
  // Codes 41100 and 41150 differ only in their last two digits and yet rank 95 and 100, so a
  // lookup by the leading digits would not do.
  struct Case {
    LONG code;
    WORD priority;
  } cases[] = {{-254, 1},     {40800, 10},   {41100, 95},   {41150, 100},  {48399, 110}, {48100, 0xFFFF},
               {40153, 30},   {10001, 600},  {12345, 0xFFFF}, {30608, 518}, {50114, 520}};
  for (const Case& c : cases) EXPECT_EQ(StsStatusPriority(rows, count, c.code), c.priority) << c.code;
}

TEST(StsTextTables, LocaleLookup) {
  struct Case {
    const char* code;
    int language;  // -1: refused
  } cases[] = {{"zh_cn", 0x0804}, {"EN", 0x0409}, {"jp", 0x0411}, {"JPN", -1},   {"", -1},
               {"E", -1},         {"ENGLISH", -1}, {"ZH_CN____", -1}, {"cs", 0x0405}};
  // The whole code has to match apart from case: neither the beginning "E" nor the longer
  // "ENGLISH" finds EN. A null row is mapped to -1, which is no language id.
  for (const Case& c : cases) {
    const StsLocaleRow* row = StsFindLocale(c.code);
    EXPECT_EQ(row ? row->language : -1, c.language) << c.code;
  }
}

// Texts leave the DLL in the default ANSI code page of their language.
TEST(StsTextTables, CodePagesOfTheLanguages) {
  for (std::size_t i = 0; i < kStsLocaleCount; ++i) {
    // The copy into a std::string makes the comparisons below compare characters; on the plain
    // pointers == would compare addresses.
    std::string code = kStsLocaleTable[i].code;
    // A locale added to the table is expected in 1252 until it is named here.
    UINT expected = code == "JP" ? 932 : code == "ZH_CN" ? 936 : (code == "CS" || code == "HU" || code == "PL") ? 1250 : 1252;
    EXPECT_EQ(StsLanguageCodePage(kStsLocaleTable[i].language), expected) << code;
  }
}

}  // namespace
