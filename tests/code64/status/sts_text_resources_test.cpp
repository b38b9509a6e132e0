// The string tables of the 16 languages: each holds exactly the ids of the
// role table, keeps the placeholders of the English text, and can be handed
// out in its language's code page.
#include <gtest/gtest.h>

#include <set>

#include "rct_strings.h"

namespace {

std::set<UINT> RoleIds(bool japanese) {
  std::set<UINT> ids;
  auto range = [&](UINT a, UINT b) {
    for (UINT i = a; i <= b; ++i) ids.insert(i);
  };
  range(1000, 1175);
  range(1500, 1546);
  range(2000, 2175);
  range(2500, 2546);
  range(3000, 3032);
  range(3500, 3500);
  range(4000, 4021);
  range(5000, 5015);
  if (japanese)
    for (UINT i = 4010; i <= 4012; ++i) ids.erase(i);
  return ids;
}

int Placeholders(const std::u16string& s) {
  int n = 0;
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == u'%') {
      EXPECT_EQ(s[i + 1], u's') << plat::ToUtf8(s);
      ++n;
    }
  return n;
}

TEST(StsTextResources, RoleTableHas518Ids) { EXPECT_EQ(RoleIds(false).size(), 518u); }

TEST(StsTextResources, EveryLanguageHasExactlyTheRoleIds) {
  ststest::RctFile english = ststest::ReadRct(ststest::RctPath("EN"));
  ASSERT_TRUE(english.ok) << english.error;
  for (std::size_t i = 0; i < kStsLocaleCount; ++i) {
    const StsLocaleRow& row = kStsLocaleTable[i];
    SCOPED_TRACE(row.code);
    ststest::RctFile f = ststest::ReadRct(ststest::RctPath(row.code));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.language, row.language);
    std::set<UINT> ids;
    for (const auto& [id, text] : f.strings) ids.insert(id);
    EXPECT_EQ(ids, RoleIds(row.language == 0x0411));
    UINT codePage = StsLanguageCodePage(row.language);
    ASSERT_NE(codePage, 0u);
    for (const auto& [id, text] : f.strings) {
      EXPECT_FALSE(text.empty()) << id;
      EXPECT_EQ(Placeholders(text), Placeholders(english.strings[id])) << id << ": " << plat::ToUtf8(text);
      // Titles and names fill 255-byte areas; messages 511.
      std::string narrow = plat::Narrow(text, codePage);
      EXPECT_EQ(plat::Widen(narrow, codePage), text) << id << " does not fit code page " << codePage;
      EXPECT_LE(narrow.size(), id >= 2000 && id < 3000 ? 400u : 200u) << id;
    }
  }
}

// Every string id a table names has an English text.
TEST(StsTextResources, TablesNameExistingTexts) {
  ststest::RctFile english = ststest::ReadRct(ststest::RctPath("EN"));
  ASSERT_TRUE(english.ok) << english.error;
  struct Table {
    StsGroup group;
    int variant;
  } tables[] = {{StsGroup::kStatus, 1}, {StsGroup::kStatus, 2}, {StsGroup::kAlternateStatus, 1},
                {StsGroup::kAlternateStatus, 2}, {StsGroup::kLocation, 1}, {StsGroup::kOption, 1}};
  for (const Table& t : tables) {
    StsTextTable table;
    ASSERT_TRUE(StsFindTextTable(t.group, t.variant, &table));
    for (std::size_t i = 0; i < table.count; ++i)
      EXPECT_EQ(english.strings.count(table.rows[i].stringId + table.idOffset), 1u) << table.rows[i].code;
  }
  for (std::size_t i = 0; i < kStsNameCount; ++i) {
    EXPECT_EQ(english.strings.count(kStsNameTable[i].stringId), 1u);
    EXPECT_EQ(plat::ToUtf8(english.strings[kStsNameTable[i].stringId]), kStsNameTable[i].english);
  }
  // Status 30608 (texts 1172 and 2172) names the remote-monitoring gateway.
  for (UINT id : {1172u, 2172u}) EXPECT_NE(plat::ToUtf8(english.strings[id]).find("QX Gate"), std::string::npos);
}

}  // namespace
