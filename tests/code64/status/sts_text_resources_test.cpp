// The string tables of the 16 languages: each holds exactly the ids of the
// role table, keeps the placeholders and line breaks of the English text,
// translates repeated texts alike, renders each term one way, and can be
// handed out in its language's code page.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// Line breaks sit where the English text has them; ids that share an English
// text share its translation.
TEST(StsTextResources, LineBreaksAndRepeatedTextsFollowTheEnglish) {
  ststest::RctFile english = ststest::ReadRct(ststest::RctPath("EN"));
  ASSERT_TRUE(english.ok) << english.error;
  // The lines of a text, each marked empty (0) or not (1).
  auto breaks = [](const std::u16string& s) {
    std::vector<int> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != u'\n') continue;
      lines.push_back(i == start ? 0 : 1);
      start = i + 1;
    }
    return lines;
  };
  for (std::size_t i = 0; i < kStsLocaleCount; ++i) {
    SCOPED_TRACE(kStsLocaleTable[i].code);
    ststest::RctFile f = ststest::ReadRct(ststest::RctPath(kStsLocaleTable[i].code));
    ASSERT_TRUE(f.ok) << f.error;
    std::map<std::u16string, std::pair<UINT, std::u16string>> byEnglish;
    for (const auto& [id, text] : f.strings) {
      const std::u16string& source = english.strings[id];
      EXPECT_EQ(breaks(text), breaks(source)) << id << ": " << plat::ToUtf8(text);
      auto [it, first] = byEnglish.try_emplace(source, id, text);
      if (!first) {
        EXPECT_EQ(text, it->second.second) << id << " and " << it->second.first;
      }
    }
  }
}

// Lower case for the letters the tables use: ASCII, Latin-1 and Latin
// Extended-A (where capitals and small letters alternate in pairs).
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) {
    bool evenCapital = (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
    bool oddCapital = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)) {
      c = static_cast<char16_t>(c + 0x20);
    } else if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) {
      c = static_cast<char16_t>(c + 1);
    }
  }
  return s;
}

// The term list. An English text names a concept when it holds one of the
// concept's words (at its start for a word beginning with '^') and none of
// its exceptions; a memory unit is a module, not a unit of the machine.
constexpr std::size_t kConceptCount = 9;
struct Concept {
  const char* name;
  std::vector<std::u16string> words, except;
};
const Concept kConcepts[kConceptCount] = {
    {"toner", {u"toner"}, {}},
    {"tray", {u"paper source tray", u"paper tray", u"^tray "}, {}},
    {"output tray", {u"output tray"}, {}},
    {"bypass tray", {u"bypass tray"}, {}},
    {"cover", {u"cover"}, {}},
    {"staple", {u"staples"}, {}},
    {"punch", {u"punch"}, {}},
    {"booklet", {u"booklet"}, {}},
    {"unit", {u" unit"}, {u"memory unit"}},
};

// Per language the one rendering of each concept (in the order above; '|'
// separates inflected forms of the one word), which every text naming the
// concept holds, and rival renderings no text of the language may hold.
struct LanguageTerms {
  const char* code;
  std::array<std::u16string, kConceptCount> terms;
  std::vector<std::u16string> rivals;
};
const LanguageTerms kLanguageTerms[] = {
      {"CS", {u"toner", u"zásobník", u"výstupn", u"ruční podavač", u"kryt", u"svork", u"děrov", u"brožur", u"jednotk|jednotc"}, {}},
      {"DA", {u"toner", u"magasin", u"udbakke", u"arkføder", u"dæksel", u"hæfteklammer", u"hulning|hulle", u"brochure", u"enhed"},
       {u"hæftebakke", u"hæfteenhed", u"hæfteefterbehandler", u"hulnings"}},
      {"DE", {u"toner", u"magazin", u"ausgabef", u"stapelanlage", u"abdeckung", u"heftklammer", u"loch", u"broschüre", u"einheit"}, {}},
      {"ES", {u"tóner", u"bandeja", u"de salida", u"bandeja bypass", u"tapa", u"grapa", u"perfora", u"folleto", u"unidad"}, {}},
      {"FI", {u"väri", u"kaset", u"luovutusalust", u"ohisyöttöalusta", u"kansi|kanne|kant", u"niit", u"rei'it", u"vihko", u"yksik"}, {}},
      {"FR", {u"toner", u"magasin", u"réceptacle", u"bypass", u"capot", u"agrafe", u"perforation", u"livret", u"unité"}, {}},
      {"HU", {u"toner", u"tálc", u"kimeneti", u"kézi adagoló", u"fedél|fedel", u"tűzőkap", u"lyukaszt", u"füzet", u"egység"}, {}},
      {"IT", {u"toner", u"vassoi", u"di uscita", u"vassoio bypass", u"coperchi", u"punti metallici", u"perforazion", u"libretto", u"unità"}, {}},
      {"JP", {u"トナー", u"トレイ", u"排紙トレイ", u"手差しトレイ", u"カバー", u"針", u"パンチ", u"中綴じ", u"ユニット"}, {u"(", u")"}},
      {"NL", {u"toner", u"lade", u"uitvoerlade", u"handinvoer", u"klep", u"nietje", u"perfor", u"boekje", u"eenheid"}, {}},
      {"NO", {u"toner", u"skuff", u"utskuff", u"manuell skuff", u"deksel", u"stift", u"hull", u"hefte", u"enhet"}, {}},
      {"PL", {u"toner", u"tac", u"wyjściow", u"taca ręczna", u"pokryw", u"zszywk", u"dziurk", u"broszur", u"modu"}, {u"zespo", u"zespó"}},
      {"PT", {u"toner", u"bandeja", u"de saída", u"bandeja manual", u"tampa", u"grampo", u"perfura", u"livreto", u"unidade"}, {}},
      {"SV", {u"toner", u"magasin", u"utmatningsfack", u"manuellt magasin", u"luck", u"häftklam", u"hålslag", u"häfte", u"enhet"}, {}},
      {"ZH_CN", {u"粉", u"纸盘", u"出纸盘", u"手送纸盘", u"盖", u"订书钉", u"打孔", u"小册子", u"单元"}, {u"手送台", u"(", u")"}},
};

bool Names(const std::u16string& lowerText, const std::u16string& word) {
  if (!word.empty() && word[0] == u'^') return lowerText.compare(0, word.size() - 1, word, 1) == 0;
  return lowerText.find(word) != std::u16string::npos;
}

bool HoldsOneOf(const std::u16string& lowerText, const std::u16string& forms) {
  for (std::size_t start = 0;;) {
    std::size_t bar = forms.find(u'|', start);
    if (lowerText.find(forms.substr(start, bar - start)) != std::u16string::npos) return true;
    if (bar == std::u16string::npos) return false;
    start = bar + 1;
  }
}

TEST(StsTextResources, EachTermIsRenderedOneWayWithinItsLanguage) {
  ststest::RctFile english = ststest::ReadRct(ststest::RctPath("EN"));
  ASSERT_TRUE(english.ok) << english.error;
  EXPECT_EQ(std::size(kLanguageTerms), kStsLocaleCount - 1);  // every language but English
  for (const LanguageTerms& lang : kLanguageTerms) {
    SCOPED_TRACE(lang.code);
    ststest::RctFile f = ststest::ReadRct(ststest::RctPath(lang.code));
    ASSERT_TRUE(f.ok) << f.error;
    for (const auto& [id, text] : f.strings) {
      std::u16string lower = Lower(text);
      std::u16string source = Lower(english.strings[id]);
      for (std::size_t c = 0; c < kConceptCount; ++c) {
        const Concept& term = kConcepts[c];
        bool named = false;
        for (const std::u16string& w : term.words) named = named || Names(source, w);
        for (const std::u16string& w : term.except) named = named && !Names(source, w);
        if (named) {
          EXPECT_TRUE(HoldsOneOf(lower, lang.terms[c])) << term.name << " in " << id << ": " << plat::ToUtf8(text);
        }
      }
      for (const std::u16string& rival : lang.rivals) {
        EXPECT_EQ(lower.find(rival), std::u16string::npos)
            << plat::ToUtf8(rival) << " in " << id << ": " << plat::ToUtf8(text);
      }
    }
  }
}

}  // namespace
