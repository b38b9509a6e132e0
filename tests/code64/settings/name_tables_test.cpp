// The generated name tables resolve both ways, and the page and message
// lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "code64/settings/context/settings_lookup.h"
#include "item_context.h"

namespace {

using kvdltest::ItemContext;

TEST(NameTables, EverySymbolResolvesBothWays) {
  ItemContext c;
  const SymbolTable* t = TblGetSymbols();
  ASSERT_GT(t->count, 600u);
  std::set<std::uint16_t> numbers;
  for (std::uint64_t i = 0; i < t->count; ++i) {
    const SymbolRow& r = t->rows[i];
    ASSERT_TRUE(numbers.insert(r.number).second) << r.name;
    EXPECT_EQ(CtxFindSymbol(r.number), &r);
    EXPECT_EQ(CtxFindSymbolByName(r.name), &r) << r.name;
    if (r.itemId != 0) {
      SettingsItem* item = CtxFindItemBySymbol(c.get(), r.number);
      ASSERT_NE(item, nullptr) << r.name;
      EXPECT_EQ(item->id, r.itemId);
      // A control's row names the item the control shows; an item's own row
      // is the item's symbol.
      const bool controlRow = std::strncmp(r.name, "KPD_IDC_", 8) == 0 || std::strncmp(r.name, "KPD_RADIOLIST_", 14) == 0;
      if (!controlRow) {
        EXPECT_EQ(item->symbol, r.number) << r.name;
      }
    }
  }
  // Numbers no row carries find none: 0, the first gap, the ones past the
  // largest and past the row count.
  std::uint16_t gap = 1;
  while (numbers.count(gap) != 0) ++gap;
  const std::uint16_t unused[] = {0, gap, static_cast<std::uint16_t>(*numbers.rbegin() + 1), 0xFFFF,
                                  static_cast<std::uint16_t>(t->count + 1)};
  for (std::uint16_t n : unused) {
    if (numbers.count(n) == 0) {
      EXPECT_EQ(CtxFindSymbol(n), nullptr) << n;
    }
  }
  // Every item with a symbol number has its row.
  for (int i = 0; i < c.get()->items->count; ++i) {
    const SettingsItem& item = c.get()->items->rows[i];
    if (item.symbol == 0) continue;
    const SymbolRow* r = CtxFindSymbol(static_cast<std::uint16_t>(item.symbol));
    ASSERT_NE(r, nullptr) << item.id;
    EXPECT_EQ(r->itemId, item.id);
  }
}

TEST(NameTables, NamesOfTheScheme) {
  struct Case {
    const char* name;
    std::uint16_t item;
    std::uint16_t number;  // 0: any
  };
  const Case cases[] = {
      {"KPD_PaperSize", 8, 0},          {"KPD_kdmRidIzedir", 704, 0},   {"KPD_kdmBidiFunc", 722, 0},
      {"KPD_SameSizeTray1", 821, 143},  {"KPD_Fin2250PortSet", 723, 112}, {"KPD_MediaType", 29, 0},
      {"KPD_kdmMediaType", 54, 0},      {"KPD_IDD_PRESET", 0, 413},     {"KPD_FILESAVE", 0, 491},
      {"IDYESBUTTON", 0, 6},            {"IDHELPBUTTON", 0, 9},         {"KPD_Msg372Message", 0, 372},
      {"KPD_ConditionOption", 0, 642},  {"KPD_ConvertDevmode", 0, 643},
      {"KPD_IDC_EDIT_CHOICE_STAMP", 60, 644}, {"KPD_IDC_CMM_EDIT_NAME", 1559, 653},
      {"KPD_IDC_CMM_EDIT_FILE", 1560, 654},  {"KPD_IDC_EDIT_BMP_ILLEGALCOPY_PROTECT", 0, 657},
      {"KPD_IDC_BASIC_STATIC_PREVIEW", 0, 0},    {"KPD_IDC_FREE_BUTTON_DEFAULT", 0, 0},
  };
  for (const Case& k : cases) {
    const SymbolRow* r = CtxFindSymbolByName(k.name);
    ASSERT_NE(r, nullptr) << k.name;
    EXPECT_EQ(r->itemId, k.item) << k.name;
    if (k.number != 0) {
      EXPECT_EQ(r->number, k.number) << k.name;
    }
  }
  EXPECT_EQ(CtxFindSymbolByName("KPD_DeviceName2"), nullptr);
  EXPECT_EQ(CtxFindSymbolByName(nullptr), nullptr);
  // Items without symbol, computed items without a rule name and control values.
  ItemContext c;
  for (std::uint16_t id : {2, 730, 1544, 1557}) EXPECT_EQ(c.item(id)->symbol, 0u) << id;
}

TEST(NameTables, ValueNamesResolveBothWays) {
  for (const ValueNameTable* t : {TblGetValueNames(), TblGetDisplayStrings()}) {
    ASSERT_GT(t->count, 900u);
    for (std::uint64_t i = 0; i < t->count; ++i) {
      const ValueNameRow& r = t->rows[i];
      const ValueNameRow* byName = CtxFindValueSymbolByName(r.name);
      ASSERT_EQ(byName, &r) << r.name;
      const ValueNameRow* byId = CtxFindValueSymbol(r.itemId, r.valueId);
      ASSERT_NE(byId, nullptr) << r.name;
      EXPECT_EQ(byId->itemId, r.itemId);
      EXPECT_EQ(byId->valueId, r.valueId);
      // Resource-only rows (pictures) name no value of an item.
      EXPECT_EQ(r.isValue, r.itemId != 0 ? 1u : 0u) << r.name;
      if (r.itemId == 0) {
        EXPECT_EQ(std::strncmp(r.name, "IDB_", 4), 0) << r.name;
        EXPECT_EQ(t, TblGetDisplayStrings()) << r.name;
      }
    }
  }
}

// A lookup by item and value id gives the value-name table's first row of
// the pair, in table order, else the display-string table's first one, else
// none; the tables keep each item's rows together, in item order.
TEST(NameTables, ValueIdLookupGivesTheFirstRowOfThePair) {
  const ValueNameTable* tables[] = {TblGetValueNames(), TblGetDisplayStrings()};
  auto firstOf = [&](std::int16_t item, std::uint16_t valueId) -> const ValueNameRow* {
    for (const ValueNameTable* t : tables) {
      for (std::uint64_t i = 0; i < t->count; ++i) {
        if (t->rows[i].itemId == item && t->rows[i].valueId == valueId) return &t->rows[i];
      }
    }
    return nullptr;
  };
  int duplicates = 0;
  for (const ValueNameTable* t : tables) {
    for (std::uint64_t i = 0; i < t->count; ++i) {
      const ValueNameRow& r = t->rows[i];
      if (i > 0) {
        ASSERT_LE(t->rows[i - 1].itemId, r.itemId) << r.name;
      }
      const ValueNameRow* want = firstOf(r.itemId, r.valueId);
      duplicates += want != &r ? 1 : 0;
      ASSERT_EQ(CtxFindValueSymbol(r.itemId, r.valueId), want) << r.name;
      // Ids next to every listed one, and the extremes, listed or not.
      for (std::uint16_t near : {static_cast<std::uint16_t>(r.valueId - 1), static_cast<std::uint16_t>(r.valueId + 1),
                                 std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
        ASSERT_EQ(CtxFindValueSymbol(r.itemId, near), firstOf(r.itemId, near)) << r.name << " " << near;
      }
    }
  }
  EXPECT_GT(duplicates, 0) << "the display strings repeat pairs of the value names";
  for (std::int16_t item : {std::int16_t{-1}, std::int16_t{1}, std::int16_t{32767}}) {
    EXPECT_EQ(CtxFindValueSymbol(item, 41), firstOf(item, 41)) << item;
  }
}

TEST(NameTables, NamedValues) {
  struct Case {
    const char* name;
    std::int16_t item;
    std::uint16_t valueId;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"KDMRIDIZEDIR_OFF", 704, 0, 0},  {"KDMCALLSRC_APPL", 706, 0, 0},  {"KDMLANG_CZECH", 169, 2, 2},
      {"KDMPAPERSIZE_9", 8, 41, 9},     {"KDMNUPTYPE_33", 92, 6249, 33}, {"KDMNUPTYPE_33_ALT", 92, 6292, 33},
      {"IDS_PAPERSIZE_9", 8, 41, 9},    {"IDB_PREVIEW_PORTRAIT", 0, 6001, 0}, {"IDB_PRINTER_MAILBOX", 0, 6504, 0},
  };
  for (const Case& k : cases) {
    const ValueNameRow* r = CtxFindValueSymbolByName(k.name);
    ASSERT_NE(r, nullptr) << k.name;
    EXPECT_EQ(r->itemId, k.item) << k.name;
    EXPECT_EQ(r->valueId, k.valueId) << k.name;
    EXPECT_EQ(r->value, k.value) << k.name;
  }
  EXPECT_EQ(CtxFindValueSymbolByName("KDMPAPERSIZE_2"), nullptr);  // not offered
  EXPECT_EQ(std::string(CtxFindValueSymbol(8, 41)->name), "KDMPAPERSIZE_9");
  EXPECT_EQ(CtxFindValueSymbol(8, 9999), nullptr);
  EXPECT_STREQ(CtxFindValueSymbol(0, 6205)->name, "IDB_PRINTER");  // a picture by its id
}

TEST(Pages, LookupsByIdNameAndControls) {
  ItemContext c;
  ASSERT_EQ(c.get()->pages->count, 79);
  PageDescriptor* basic = CtxFindPage(c.get(), 1002);
  ASSERT_NE(basic, nullptr);
  EXPECT_STREQ(basic->name, "KPD_IDD_BASIC");
  EXPECT_EQ(basic->flags, 0x11u);
  EXPECT_EQ(basic->helpId, 22001u);
  EXPECT_EQ(CtxFindPageByName(nullptr, "KPD_QPOSAVE")->pageId, 4007);
  EXPECT_EQ(CtxFindPageByName(c.get(), "KPD_IDD_NONE"), nullptr);
  EXPECT_EQ(CtxFindPage(c.get(), 999), nullptr);
  EXPECT_EQ(CtxFindSymbol(basic->symbol)->name, std::string("KPD_IDD_BASIC"));

  // A page with a control array.
  ControlEntry controls[2] = {};
  controls[0].symbol = 600;
  controls[0].controlId = 2007;
  controls[1].symbol = 601;
  controls[1].controlId = 2017;
  PageDescriptor page = *basic;
  page.controls = controls;
  page.controlCount = 2;
  PageTable one{1, &page};
  ItemContext d;
  d.get()->pages = &one;
  EXPECT_EQ(CtxGetPageControl(&page, 1), &controls[1]);
  EXPECT_EQ(CtxGetPageControl(&page, 2), nullptr);
  EXPECT_EQ(CtxGetPageControl(nullptr, 0), nullptr);
  EXPECT_EQ(CtxFindControlById(d.get(), nullptr, 2017), &controls[1]);
  EXPECT_EQ(CtxFindControlBySymbol(d.get(), &page, 600), &controls[0]);
  EXPECT_EQ(CtxFindControlById(d.get(), nullptr, 2999), nullptr);
}

// A writable copy of the template's pages, as a context that shows pages
// holds.
struct PagesCopy {
  std::vector<std::vector<ControlEntry>> controls;
  std::vector<PageDescriptor> rows;
  PageTable table{};
  PagesCopy() {
    const PageTable* t = CtxGetTemplatePages();
    rows.assign(t->rows, t->rows + t->count);
    controls.reserve(rows.size());
    for (PageDescriptor& page : rows) {
      controls.emplace_back(page.controls, page.controls + (page.controls != nullptr ? page.controlCount : 0));
      page.controls = page.controls != nullptr ? controls.back().data() : nullptr;
    }
    table = PageTable{static_cast<std::int16_t>(rows.size()), rows.data()};
  }
  // The first control with the id, in page order.
  ControlEntry& Find(std::uint16_t controlId) {
    for (PageDescriptor& page : rows)
      for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i)
        if (page.controls[i].controlId == controlId) return page.controls[i];
    throw std::logic_error("no control " + std::to_string(controlId));
  }
};

// The quick test of whether a control with one of some ids shows a symbol
// answers as a search of every control with the symbol lookup's own rule
// does: for every symbol, on the template, on copies whose symbols changed
// at run time, and on pages laid out unlike the template.
TEST(Pages, ControlsWithIdsShowingASymbolAnswerAsASearch) {
  const auto paper = static_cast<std::uint16_t>(CtxFindSymbolByName("KPD_PaperSize")->number);
  const auto nup = static_cast<std::uint16_t>(CtxFindSymbolByName("KPD_NUPType")->number);
  std::uint16_t highest = 0;
  for (std::uint64_t i = 0; i < TblGetSymbols()->count; ++i)
    highest = std::max(highest, TblGetSymbols()->rows[i].number);
  const std::vector<std::vector<std::uint16_t>> idSets = {
      {2017, 2023, 2053}, {2017}, {2053, 2414}, {}, {65000}, {2023, 2023}};
  // The reference: each control with an id of the set, alone on a page,
  // found by the symbol lookup.
  auto searched = [](SettingsContext* ctx, const std::vector<std::uint16_t>& ids, std::int16_t symbol) {
    for (int p = 0; p < ctx->pages->count; ++p) {
      PageDescriptor& page = ctx->pages->rows[p];
      for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
        PageDescriptor alone = page;
        alone.controls = &page.controls[i];
        alone.controlCount = 1;
        if (std::count(ids.begin(), ids.end(), page.controls[i].controlId) != 0 &&
            CtxFindControlBySymbol(ctx, &alone, symbol) != nullptr) {
          return true;
        }
      }
    }
    return false;
  };
  ControlEntry outside[3] = {};
  outside[0].symbol = paper;
  outside[0].controlId = 2023;
  outside[1].symbol = nup;
  outside[1].controlId = 2017;
  outside[2].symbol = paper;
  outside[2].controlId = 2999;
  struct Case {
    const char* name;
    std::function<void(PagesCopy&)> change;
  };
  const Case cases[] = {
      {"the template's pages", nullptr},
      {"a copy as it is", [](PagesCopy&) {}},
      {"the first paper choice shows N-up", [&](PagesCopy& c) { c.Find(2017).symbol = nup; }},
      {"a size choice takes another control's symbol",
       [](PagesCopy& c) { c.Find(2023).symbol = c.Find(2017).symbol; }},
      {"a size choice's id moved to another control",
       [](PagesCopy& c) { std::swap(c.Find(2017).controlId, c.Find(2414).controlId); }},
      {"one page of other controls",
       [&](PagesCopy& c) {
         c.rows.resize(1);
         c.rows[0].controls = outside;
         c.rows[0].controlCount = 3;
         c.table.count = 1;
       }},
      {"the first paper choice's page without controls",
       [](PagesCopy& c) {
         const ControlEntry* choice = &c.Find(2017);
         for (PageDescriptor& page : c.rows)
           if (page.controls != nullptr && choice >= page.controls && choice < page.controls + page.controlCount)
             page.controlCount = 0;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PagesCopy copy;
    if (k.change) k.change(copy);
    ItemContext c;
    c.get()->pages = k.change ? &copy.table : CtxGetTemplatePages();
    int shown = 0;
    for (const auto& ids : idSets) {
      const CtxControlSet set = CtxPlaceControls(ids);
      for (std::uint32_t symbol = 0; symbol <= highest + 1u; ++symbol) {
        const auto s = static_cast<std::int16_t>(symbol);
        const bool expected = searched(c.get(), ids, s);
        shown += expected ? 1 : 0;
        ASSERT_EQ(CtxControlWithIdShowsSymbol(c.get(), set, s), expected) << "symbol " << symbol << " ids " << ids.size();
      }
    }
    EXPECT_GT(shown, 0);
  }
  // The paper size is shown by a paper choice, N-up by no size
  // choice; no context shows nothing.
  ItemContext c;
  const CtxControlSet sizes = CtxPlaceControls(std::array<std::uint16_t, 3>{2017, 2023, 2053});
  EXPECT_TRUE(CtxControlWithIdShowsSymbol(c.get(), sizes, static_cast<std::int16_t>(paper)));
  EXPECT_FALSE(CtxControlWithIdShowsSymbol(c.get(), sizes, static_cast<std::int16_t>(nup)));
  EXPECT_FALSE(CtxControlWithIdShowsSymbol(nullptr, sizes, static_cast<std::int16_t>(paper)));
}

TEST(Messages, FortyOneRowsByIdAndName) {
  EXPECT_EQ(CtxCountMessages(nullptr), 41);
  EXPECT_EQ(CtxGetMessage(nullptr, 0)->id, 372);
  EXPECT_EQ(CtxGetMessage(nullptr, 41), nullptr);
  EXPECT_EQ(CtxFindMessage(nullptr, 413), nullptr);
  EXPECT_EQ(CtxFindMessageByName(nullptr, "KPD_Msg380Message")->id, 380);
}

// Each message id once; the string ids the pages and the settings API key on
// once each; every other message text from the block of its own, so no
// message shares a string with a caption or filter name (372 to 377).
TEST(Messages, StringIdsKeyedOnceAndTheRestFromTheirOwnBlock) {
  const std::set<int> keyed = {10205, 10075, 10003, 10004, 12025, 12026, 12031, 12015, 12016};
  std::map<int, int> uses;
  std::set<int> ids;
  for (int i = 0; i < CtxCountMessages(nullptr); ++i) {
    const MessageRow* m = CtxGetMessage(nullptr, i);
    ASSERT_NE(m, nullptr);
    ids.insert(m->id);
    ++uses[m->stringId];
    if (keyed.count(m->stringId) == 0) {
      EXPECT_EQ(m->stringId, 17000 + m->id - 372) << m->name;
    }
  }
  EXPECT_EQ(ids.size(), 41u);
  EXPECT_EQ(*ids.begin(), 372);
  EXPECT_EQ(*ids.rbegin(), 412);
  for (int s : keyed) EXPECT_EQ(uses[s], 1) << s;
  for (const auto& [s, n] : uses) EXPECT_EQ(n, 1) << s;
  for (int s = 372; s <= 377; ++s) EXPECT_EQ(uses.count(s), 0u) << s;
  EXPECT_EQ(CtxFindMessage(nullptr, 380)->stringId, 10205);
  EXPECT_EQ(CtxFindMessage(nullptr, 388)->stringId, 12016);
}

}  // namespace
