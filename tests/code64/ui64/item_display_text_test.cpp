// Display texts of item values on the sample model with the English
// language DLL: list values through their strings and the value-to-string
// table, on/off, measurements in the display unit, texts, the stamp items.
#include "code64/ui64/entry/item_display_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_context.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

class ItemDisplayTextTest : public ::testing::Test {
 protected:
  ItemDisplayTextTest() : model_("") {}
  void SetUp() override {
    ctx()->resDll = LoadLibraryW(u"QX36L7us.dll");
    ASSERT_NE(ctx()->resDll, nullptr) << "the resource DLL beside the test";
    CtxSetItemValue(ctx(), item::kdmLanguageID, 1);  // us
    CtxSetItemValue(ctx(), item::kdmDspUnit, 0);   // millimetres
  }
  void TearDown() override { ResFreeResourceDll(ctx()); }

  SettingsContext* ctx() { return model_.ctx(); }
  std::uint16_t Symbol(const char* name) { return CtxFindSymbolByName(name)->number; }
  std::uint16_t ValueIdOf(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }
  std::u16string Format(std::uint16_t symbol, std::size_t capacity = 256) {
    std::u16string buffer(capacity + 4, u'#');
    UiFormatItemValue(ctx(), symbol, buffer.data(), capacity);
    EXPECT_EQ(buffer.substr(capacity), u"####") << "written past the capacity";
    return std::u16string(buffer.c_str());
  }
  std::u16string String(std::uint32_t id) {
    WCHAR text[256];
    ResLoadString(ctx(), id, text, 256, 1);
    return text;
  }

  ModelContext model_;
};

TEST_F(ItemDisplayTextTest, ValueStringTable) {
  const ValueStringPair* t = TblGetValueStringPairs();
  int n = 0;
  std::set<std::uint16_t> values;
  for (; t[n].valueId != 0; ++n) values.insert(t[n].valueId);
  EXPECT_EQ(n, kValueStringPairCount);
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kValueStringPairCount)) << "each value id once";
  EXPECT_EQ(t[0].valueId, 2284);
  EXPECT_EQ(t[0].stringId, 261);
  EXPECT_EQ(t[n - 1].valueId, 3228);
  EXPECT_EQ(t[n - 1].stringId, 13652);
  EXPECT_EQ(UiValueStringId(2672), 92);
  EXPECT_EQ(UiValueStringId(2132), 60405);
  EXPECT_EQ(UiValueStringId(4321), 4321);
  // Every string the table names is in the English DLL.
  for (int i = 0; i < n; ++i) EXPECT_NE(String(t[i].stringId), u"") << t[i].stringId;
}

TEST_F(ItemDisplayTextTest, ListValues) {
  // The font handling's value 2284 shows string 261.
  CtxSetItemValueId(ctx(), item::kdmTTFont, 2284);
  EXPECT_EQ(Format(Symbol("KPD_TTFont")), u"Substitute");
  // A control's symbol gives the text of the item it is bound to.
  CtxSetItemValueId(ctx(), item::dmPaperSize, ValueIdOf("KDMPAPERSIZE_8"));
  EXPECT_EQ(Format(Symbol("KPD_IDC_PRESET_CHOICE_PAPERSIZE")), Format(Symbol("KPD_PaperSize")));
  EXPECT_NE(Format(Symbol("KPD_PaperSize")), u"");
  // A value id without a string of its own and without a table row: the
  // first stored value of the item that has one.
  std::uint64_t id = 0;
  for (std::uint64_t v = 7; v < 256 && id == 0; ++v) {
    CtxSetItemValue(ctx(), item::kdmTTFont, v);
    const std::uint64_t candidate = CtxGetItemValueId(ctx(), item::kdmTTFont);
    if (String(static_cast<std::uint32_t>(candidate)).empty() &&
        UiValueStringId(static_cast<std::uint16_t>(candidate)) == candidate) {
      id = candidate;
    }
  }
  ASSERT_NE(id, 0u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d is not string-ID", static_cast<int>(id));
  EXPECT_EQ(plat::ToUtf8(Format(Symbol("KPD_TTFont"))), expected);
  // Cut to the capacity, terminated.
  EXPECT_EQ(Format(Symbol("KPD_TTFont"), 4), plat::FromUtf8(std::string(expected).substr(0, 3)));
}

// The two-sided setting stores a binding base (plain, booklet C, booklet F)
// plus the bound edge (top, right, left): its text names both, never
// "Booklet" for a plain left binding. Both value lists (portrait and
// landscape) and the work copy read alike.
TEST_F(ItemDisplayTextTest, DuplexTypeNamesTheStoredBinding) {
  struct Case {
    const char* value;
    const char* text;
  } cases[] = {
      {"KDMDUPLEXTYPE_1", "Top Binding"},
      {"KDMDUPLEXTYPE_2", "Right Binding"},
      {"KDMDUPLEXTYPE_3", "Left Binding"},
      {"KDMDUPLEXTYPE_1_ALT", "Top Binding"},
      {"KDMDUPLEXTYPE_3_ALT", "Left Binding"},
      {"KDMDUPLEXTYPE_17", "Booklet C, Top Binding"},
      {"KDMDUPLEXTYPE_19", "Booklet C, Left Binding"},
      {"KDMDUPLEXTYPE_20", "Booklet F, Top Binding"},
      {"KDMDUPLEXTYPE_22", "Booklet F, Left Binding"},
      {"KDMWDMDUPLEXTYPE_3", "Left Binding"},
      {"KDMWDMDUPLEXTYPE_21", "Booklet F, Right Binding"},
  };
  const std::uint16_t item = CtxFindSymbolByName("KPD_DuplexType")->itemId;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ValueNameRow* row = CtxFindValueSymbolByName(c.value);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(plat::ToUtf8(String(UiValueStringId(row->valueId))), c.text);
  }
  CtxSetItemValueId(ctx(), item, ValueIdOf("KDMDUPLEXTYPE_3"));
  EXPECT_EQ(Format(Symbol("KPD_DuplexType")), u"Left Binding");
}

TEST_F(ItemDisplayTextTest, OnOff) {
  const std::uint16_t sort = Symbol("KPD_FuncSelectSort");
  CtxSetItemValueId(ctx(), CtxFindSymbolByName("KPD_FuncSelectSort")->itemId, 1);
  EXPECT_EQ(Format(sort), String(370));
  CtxSetItemValueId(ctx(), CtxFindSymbolByName("KPD_FuncSelectSort")->itemId, 0);
  EXPECT_EQ(Format(sort), String(371));
}

TEST_F(ItemDisplayTextTest, MeasurementsInTheDisplayUnit) {
  // The custom paper width is shown by display-unit controls; 1200 dots are
  // an inch.
  const SymbolRow* width = CtxFindSymbolByName("KPD_PaperFreeSizeWidth");
  CtxSetItemValue(ctx(), width->itemId, 1200);
  struct Case {
    std::uint64_t unit, language;
    const char16_t* text;
  } cases[] = {
      {1, 1, u"1.00inch"},
      {0, 1, u"25.4mm"},
      {0, 4, u"25,4mm"},  // German: decimal comma
  };
  for (const Case& c : cases) {
    CtxSetItemValue(ctx(), item::kdmDspUnit, c.unit);
    CtxSetItemValue(ctx(), item::kdmLanguageID, c.language);
    EXPECT_EQ(Format(width->number), c.text) << c.unit << " " << c.language;
  }
  // A number no display-unit control shows stays as it is.
  const SymbolRow* copies = CtxFindSymbolByName("KPD_Copies");
  CtxSetItemValue(ctx(), copies->itemId, 12);
  EXPECT_EQ(Format(copies->number), u"12");
}

TEST_F(ItemDisplayTextTest, Texts) {
  const SymbolRow* text = CtxFindSymbolByName("KPD_HFString");
  CtxSetItemText(ctx(), CtxFindItem(ctx(), text->itemId), u"Draft copy");
  EXPECT_EQ(Format(text->number), u"Draft copy");
  EXPECT_EQ(Format(text->number, 6), u"Draft");
}

// The secret items show nothing through the symbols of the edits bound to
// them, whatever they hold: a summary line or a value text never carries a
// password or a network key.
TEST_F(ItemDisplayTextTest, SecretItemsShowNothing) {
  struct Edit {
    std::uint16_t page, control, item;
  };
  for (const Edit& e : {Edit{1019, 2245, 207}, Edit{1019, 2533, 208}, Edit{4022, 3006, 1113},
                        Edit{4019, 2988, 1114}, Edit{4020, 2996, 1115}, Edit{4021, 2999, 1116}}) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(e.page));
    ASSERT_NE(page, nullptr) << e.page;
    const ControlEntry* edit = CtxFindControlById(ctx(), page, static_cast<std::int16_t>(e.control));
    ASSERT_NE(edit, nullptr) << e.control;
    ASSERT_EQ(CtxFindItemBySymbol(ctx(), edit->symbol), CtxFindItem(ctx(), e.item)) << e.control;
    CtxSetItemText(ctx(), CtxFindItem(ctx(), e.item), u"Secret1");
    EXPECT_EQ(Format(edit->symbol), u"") << e.item;
  }
  const SymbolRow* text = CtxFindSymbolByName("KPD_HFString");
  CtxSetItemText(ctx(), CtxFindItem(ctx(), text->itemId), u"Secret1");
  EXPECT_EQ(Format(text->number), u"Secret1") << "other texts still show";
}

// The stamp items of a model that describes neither: the stamp kind's own
// names, and the stamp id from the text control of the kind. (The sample
// model describes both as numbers, which show as numbers.)
TEST_F(ItemDisplayTextTest, StampKindAndId) {
  ModelContext bare("*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 1 999\"\n*CloseUI: *KPD_Copies\n");
  SettingsContext* c = bare.ctx();
  ASSERT_NE(c->model, nullptr);
  c->resDll = ctx()->resDll;
  const auto kind = static_cast<std::uint16_t>(CtxFindItem(c, item::kdmWmKind)->symbol);
  const auto id = static_cast<std::uint16_t>(CtxFindItem(c, item::kdmWmID)->symbol);
  auto format = [&](std::uint16_t symbol) {
    WCHAR text[64];
    UiFormatItemValue(c, symbol, text, 64);
    return std::u16string(text);
  };
  struct Case {
    std::uint64_t value;
    std::u16string text;
  } cases[] = {{1, u"文字ｽﾀﾝﾌﾟ"}, {2, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"}, {3, u"合成"}, {0, String(96)}, {4, String(96)}};
  for (const Case& k : cases) {
    CtxSetItemValue(c, item::kdmWmKind, k.value);
    EXPECT_EQ(format(kind), k.text) << k.value;
  }
  EXPECT_NE(String(96), u"");
  // The stamp id of an unknown kind; a known kind reads its page's text
  // control, which this context's pages do not bind.
  EXPECT_EQ(format(id), String(96));
  CtxSetItemValue(c, item::kdmWmKind, 2);
  EXPECT_EQ(format(id), u"");
  // In the sample model both are numbers.
  CtxSetItemValue(ctx(), item::kdmWmKind, 2);
  EXPECT_EQ(Format(kind), u"2");
  c->resDll = nullptr;
}

}  // namespace
}  // namespace kvdltest
