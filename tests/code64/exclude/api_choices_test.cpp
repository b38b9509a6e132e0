// The settings API's choice lists and per-object colour settings
// on printers of the sample model.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_choices.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"

namespace kvdltest {
namespace {

// Setting id of a model symbol. An unknown name gives 0, so callers assert on a nonzero id before
// they use it.
std::uint16_t ItemOf(const char* symbolName) {
  const SymbolRow* row = CtxFindSymbolByName(symbolName);
  return row != nullptr ? row->itemId : 0;
}

// Code of a named value, narrowed to the 16 bits of the code lists. An unknown name gives 0xFFFF.
std::uint16_t CodeOf(const char* valueName) {
  const ValueNameRow* row = CtxFindValueSymbolByName(valueName);
  return row != nullptr ? static_cast<std::uint16_t>(row->value) : 0xFFFF;
}

std::uint16_t ValueIdOf(const char* valueName) {
  const ValueNameRow* row = CtxFindValueSymbolByName(valueName);
  return row != nullptr ? row->valueId : 0;
}

class ApiChoiceTest : public ApiPrinterTest {};

TEST_F(ApiChoiceTest, CodesAndNamesOfTheChoicesOnOffer) {
  // Every staple position is disabled or hidden while stapling is off.
  Open("Rules", {{"  KDMSTAPLETYPE_65 A3Paper NULL NULL\r\n",
                  "  KDMSTAPLETYPE_33 NULL StapleOff NULL\r\n  KDMSTAPLETYPE_34 StapleOff NULL NULL\r\n"
                  "  KDMSTAPLETYPE_65 StapleOff NULL NULL\r\n"}});
  const std::uint16_t staple = ItemOf("KPD_StapleType");
  ASSERT_NE(staple, 0);
  // The comparisons below are against this whole vector, so they check the order of the codes as
  // well as the codes.
  const std::vector<std::uint16_t> all = {CodeOf("KDMSTAPLETYPE_33"), CodeOf("KDMSTAPLETYPE_34"),
                                          CodeOf("KDMSTAPLETYPE_65"), CodeOf("KDMSTAPLETYPE_66")};
  std::uint16_t codes[8] = {};
  CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectStaple"), 0);
  // With nothing left on offer the lists answer -1 rather than a count of 0. Flags 0 skips that
  // filter and still lists all four positions.
  EXPECT_EQ(ApiListChoiceCodes(ctx_, codes, staple, kApiListOffered), -1);
  EXPECT_EQ(ApiListChoiceNames(ctx_, nullptr, 0, staple, kApiListOffered), -1);
  ASSERT_EQ(ApiListChoiceCodes(ctx_, codes, staple, 0), 4);
  EXPECT_EQ(std::vector<std::uint16_t>(codes, codes + 4), all);
  // A null buffer only asks for the count.
  EXPECT_EQ(ApiListChoiceCodes(ctx_, nullptr, staple, 0), 4);

  // With stapling on, position 66 is hidden no more and 33 to 65 are offered.
  CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectStaple"), 1);
  ASSERT_EQ(ApiListChoiceCodes(ctx_, codes, staple, kApiListOffered), 4);
  EXPECT_EQ(std::vector<std::uint16_t>(codes, codes + 4), all);

  // Names fill slots of the given width, one per counted choice.
  constexpr int kWidth = 64;
  // The '#' filler marks slots that were not written. Slot i starts at i * 64, so the starts
  // checked are 0, 64, 128 and 192.
  std::vector<WCHAR> names(4 * kWidth, u'#');
  ASSERT_EQ(ApiListChoiceNames(ctx_, names.data(), kWidth, staple, 0), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(names[static_cast<std::size_t>(i) * kWidth], u'#') << i;

  // No PickOne node: -1.
  EXPECT_EQ(ApiListChoiceCodes(ctx_, codes, ItemOf("KPD_FuncSelectStaple"), 0), -1);
  EXPECT_EQ(ApiListChoiceCodes(ctx_, codes, 0, 0), -1);
}

TEST_F(ApiChoiceTest, ValueIdOfCode) {
  Open("Office");
  const std::uint16_t staple = ItemOf("KPD_StapleType");
  EXPECT_EQ(ApiValueIdOfCode(ctx_, staple, CodeOf("KDMSTAPLETYPE_65")), ValueIdOf("KDMSTAPLETYPE_65"));
  // 0xFFFE is no code of this setting, and a code without a match answers 0.
  EXPECT_EQ(ApiValueIdOfCode(ctx_, staple, 0xFFFE), 0u);
  // A setting of another kind: bit 15 of its kind word decides.
  const std::uint16_t boolean = ItemOf("KPD_FuncSelectStaple");
  const ItemNode* node = MdlFindItemNode(boolean, ctx_);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ApiValueIdOfCode(ctx_, boolean, 1), 0u);
  // Nodes are not aligned in the image: the kind word is copied in and out.
  auto* kindWord = reinterpret_cast<unsigned char*>(const_cast<ItemNode*>(node)) + offsetof(ItemNode, kind);
  const std::uint16_t kind = MdlNodeKind(node);
  // Only bit 15 is added, so the changed answer for the same setting and code can come from
  // nothing else: 0 before, 0xFFFF0000 with the bit set.
  const auto marked = static_cast<std::uint16_t>(kind | 0x8000);
  std::memcpy(kindWord, &marked, sizeof marked);
  EXPECT_EQ(ApiValueIdOfCode(ctx_, boolean, 1), 0xFFFF0000u);
  // The saved kind word goes back before the next question, so that no later lookup reads the
  // marked node.
  std::memcpy(kindWord, &kind, sizeof kind);
  EXPECT_EQ(ApiValueIdOfCode(ctx_, 0, 1), 0u);
}

TEST_F(ApiChoiceTest, PerObjectColourSettings) {
  Open("Office");
  struct Case {
    std::uint16_t setting;
    int object;
    std::uint16_t answer;
  };
  // Settings 132 to 134 and 137 to 143 have three consecutive ids each, one per object 0 to 2: 138
  // starts at 970, so object 1 gives 971. For 163 the objects lie 16 apart: 1043, 1059, 1075. An
  // object outside 0 to 2, or a setting without such ids like 8, gives the setting itself back.
  const Case cases[] = {
      {138, 1, 971},   {138, 3, 138},   {138, -1, 138},  {137, 0, 967},   {133, 2, 963},  {134, 1, 965},
      {132, 0, 958},   {163, 0, 1043},  {163, 1, 1059},  {163, 2, 1075},  {139, 2, 975},  {140, 0, 976},
      {141, 1, 980},   {142, 2, 984},   {143, 0, 985},   {8, 1, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApiObjectItem(ctx_, c.setting, c.object), c.answer) << c.setting << " object " << c.object;

  // Mode 0 ignores the chosen object, so contrast stays 139. Mode 1 applies object 2 and gives
  // 975, as in the table above.
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 0);
  CtxSetItemValue(ctx_, item::kdmAdjustObject, 2);
  EXPECT_EQ(ApiAdjustedItem(ctx_, item::kdmContrast), 139);
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  EXPECT_EQ(ApiAdjustedItem(ctx_, item::kdmContrast), 975);
  // Paper size has no per-object ids and stays 8 even in mode 1.
  EXPECT_EQ(ApiAdjustedItem(ctx_, item::dmPaperSize), 8);
}

TEST_F(ApiChoiceTest, NamesAreTheTextsOfTheValues) {
  Open("Office");
  InstallBesideDriver("QX36L7us.dll");
  const std::uint16_t staple = ItemOf("KPD_StapleType");
  ASSERT_NE(staple, 0);
  CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectStaple"), 1);
  // Each text goes into the slot of its choice, cut to the slot's width;
  // nothing is written past the last slot.
  struct Case {
    int width;
    std::vector<std::u16string> texts;
  };
  // The width counts the closing zero: width 9 leaves eight characters, so "Top Left" just fits
  // and "Top Right" loses its last letter.
  const Case cases[] = {
      {64, {u"Top Left", u"Top Right", u"Left, 2 Staples", u"Top, 2 Staples"}},
      {9, {u"Top Left", u"Top Righ", u"Left, 2 ", u"Top, 2 S"}},
      {4, {u"Top", u"Top", u"Lef", u"Top"}},
  };
  for (const Case& c : cases) {
    const int count = static_cast<int>(c.texts.size());
    // One slot more than the choices need is allocated as a guard. At width 9 that is 45
    // characters, and the one at index 36 must still be '#'.
    std::vector<WCHAR> names(static_cast<std::size_t>((count + 1) * c.width), u'#');
    ASSERT_EQ(ApiListChoiceNames(ctx_, names.data(), c.width, staple, kApiListOffered), count) << c.width;
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(std::u16string(names.data() + static_cast<std::ptrdiff_t>(i) * c.width), c.texts[i])
          << "slot " << i << " width " << c.width;
    EXPECT_EQ(names[static_cast<std::size_t>(count * c.width)], u'#') << c.width;
  }
}

}  // namespace
}  // namespace kvdltest
