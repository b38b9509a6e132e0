// Static tables, build switches and the small helpers of the settings core.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "code64/settings/context/languages.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/text/text.h"
#include "item_context.h"

namespace {

using kvdltest::ItemContext;

TEST(BuildSwitches, FeaturesAndBits) {
  for (int f = 0; f < 6; ++f) EXPECT_EQ(EnvIsFeatureOn(nullptr, f), 1) << f;
  EXPECT_EQ(EnvIsFeatureOn(nullptr, 6), 0);
  EXPECT_EQ(EnvIsFeatureOn(nullptr, -1), 0);  // 0xFFFF as u16
  // All 64 bits are gathered, so a bit that is on without being expected fails the test too.
  std::set<int> on;
  for (int b = 0; b < 64; ++b) {
    if (EnvTestFeatureBit(b)) on.insert(b);
  }
  EXPECT_EQ(on, (std::set<int>{7, 23}));
  // A switched bit answers its previous state and is put back.
  EXPECT_EQ(EnvSwitchFeatureBit(4, 1), 0);
  EXPECT_EQ(EnvTestFeatureBit(4), 1);
  // The bits are shared by the process, so bit 4 has to go back to 0 for whatever reads it next.
  // The 1 returned is the state the first switch left.
  EXPECT_EQ(EnvSwitchFeatureBit(4, 0), 1);
  EXPECT_EQ(EnvTestFeatureBit(4), 0);
  // Bits run from 0 to 63. Switching 64 answers 0 and changes nothing, as the next read shows.
  EXPECT_EQ(EnvSwitchFeatureBit(64, 1), 0);
  EXPECT_EQ(EnvTestFeatureBit(64), 0);
  EXPECT_EQ(EnvJobControlOn(), 1);
  EXPECT_EQ(EnvUserCodeDefaultsOn(), 0);
}

TEST(AllowedValues, ListsByItemAndNumberedLists) {
  struct Case {
    std::int16_t item;
    std::int32_t value;
    int allowed;
  };
  const Case cases[] = {
      {14, 600, 1},  {14, 500, 0},    {39, 2400, 1},   {12, 1, 0},  // 12 has no list
      {8, 517, 1},   {8, 516, 0},     {1018, 11976, 1}, {1018, 11977, 0},
      {10206, 449, 1}, {10206, 448, 0}, {92, 32772, 1}, {954, 32773, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(TblIsValueAllowed(k.item, k.value), k.allowed) << k.item << " " << k.value;
  int rows = 0;
  // A row with item id 0 ends the table and is not counted.
  for (const AllowedValueRow* r = TblGetAllowedValues(); r->itemId != 0; ++r) ++rows;
  EXPECT_EQ(rows, 259);

  // This variant takes the number of a list instead of an item id. Value 17 is allowed in list 0
  // and refused in list 13 below, so the lists are told apart by that number.
  EXPECT_EQ(TblIsValueAllowedAt(0, 17), 1);
  EXPECT_EQ(TblIsValueAllowedAt(7, 10300), 1);
  EXPECT_EQ(TblIsValueAllowedAt(7, 10200), 0);
  for (std::int32_t v : {0, 1, 17, 10004, 10014}) EXPECT_EQ(TblIsValueAllowedAt(13, v), 0);
}

// Every item id answers as a walk of the table from its start does (the
// first row of an id decides), for each listed value, its neighbours and
// values no list holds.
TEST(AllowedValues, EveryItemAnswersAsTheWalkOfTheTable) {
  // The plain reference: a linear search whose answer the real lookup must match.
  auto walk = [](std::int16_t item, std::int32_t value) {
    for (const AllowedValueRow* r = TblGetAllowedValues(); r->itemId != 0; ++r) {
      if (r->itemId != item) continue;
      for (std::uint32_t i = 0; i < r->count; ++i) {
        if (r->values[i] == value) return 1;
      }
      // The first row with the id settles it, even when the value is not in its list; a later row
      // with the same id is never reached.
      return 0;
    }
    return 0;
  };
  const std::vector<std::int32_t> unlisted = {0, -1, 1, 0x7FFFFFFF};
  // Each listed id: the values of every row naming it, with neighbours.
  std::map<std::int16_t, std::vector<std::int32_t>> listed;
  for (const AllowedValueRow* r = TblGetAllowedValues(); r->itemId != 0; ++r) {
    std::vector<std::int32_t>& v = listed[r->itemId];
    for (std::uint32_t i = 0; i < r->count; ++i) {
      // Added as unsigned, where wrapping is defined: adding 0xFFFFFFFF gives the value minus 1,
      // and a value at the edge of the range causes no signed overflow.
      for (std::uint32_t d : {0xFFFFFFFFu, 0u, 1u}) v.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(r->values[i]) + d));
    }
  }
  int mismatches = 0;
  // The counter is an int because a 16-bit one could never exceed 32767 and the loop would not
  // end. Ten mismatches stop the run, so a broken table does not flood the log.
  for (int id = -32768; id <= 32767 && mismatches < 10; ++id) {
    const auto item = static_cast<std::int16_t>(id);
    std::vector<std::int32_t> values = unlisted;
    if (auto it = listed.find(item); it != listed.end()) values.insert(values.end(), it->second.begin(), it->second.end());
    for (std::int32_t value : values) {
      if (TblIsValueAllowed(item, value) != walk(item, value)) {
        ++mismatches;
        ADD_FAILURE() << id << " " << value;
      }
    }
  }
}

TEST(StaticTables, RestoreMapCustomMediaAndSmallTables) {
  int rows = 0;
  std::uint16_t lastCode = 0;
  for (const RestoreMapRow* r = TblGetRestoreItemMap(); r->code != 0; ++r, ++rows) {
    EXPECT_NE(r->code, 11922);
    // The first row has no predecessor. From the second on the codes must rise strictly, which
    // also rules out duplicates.
    if (rows > 0) {
      EXPECT_GT(r->code, lastCode);
    }
    lastCode = r->code;
  }
  EXPECT_EQ(rows, 1976);
  EXPECT_EQ(TblGetRestoreItemMap()[0].itemId, 35);
  // 1975 is the last index of the 1976 rows, so both ends of the map are pinned.
  EXPECT_EQ(TblGetRestoreItemMap()[1975].itemId, 1543);

  const CustomMediaRow* m = TblGetCustomMedia();
  EXPECT_EQ(m[15].slot, 16);
  EXPECT_EQ(m[15].valueId, 13723);
  EXPECT_EQ(m[0].quotItem, 1496);
  EXPECT_EQ(m[15].charSetItem, 1543);
  // Slot 0 ends the table after its 16 rows.
  EXPECT_EQ(m[16].slot, 0);

  EXPECT_EQ(TblCountItemControls(), 11);
  // Fatal, because the next line dereferences the result.
  ASSERT_NE(CtxFindItemControl(209), nullptr);
  EXPECT_EQ(CtxFindItemControl(209)->controlId, 2041);
  EXPECT_EQ(CtxFindItemControl(210), nullptr);
  EXPECT_EQ(TblGetTraySwitches()[0].valueId, 0);

  int languages = 0;
  // The end mark is 0xFFFF and not 0 as in the item tables.
  for (const LanguageRow* l = TblGetLanguages(); l->value != 0xFFFF; ++l) ++languages;
  EXPECT_EQ(languages, 19);
  EXPECT_EQ(std::u16string(TblGetLanguages()[2].code), u"cz");
}

TEST(StaticTables, LanguageSections) {
  ItemContext c;
  CtxSetItemValue(c.get(), 169, 2);
  EXPECT_EQ(std::u16string(IniGetLangSection(c.get())), u"cz");
  // Asking for the section also stores the code in the context's work area, where other readers
  // can pick it up.
  EXPECT_EQ(std::u16string(c.get()->work->languageCode), u"cz");
  CtxSetItemValue(c.get(), 169, 17);
  EXPECT_EQ(std::u16string(IniGetCmmSection(c.get())), u"ct");
  // A value outside the table names the "us" section in every reader, so
  // ini reads and writes never go to a section without a name.
  for (std::uint32_t unknown : {19u, 99u, 0xFFFFu}) {
    CtxSetItemValue(c.get(), 169, unknown);
    EXPECT_EQ(std::u16string(IniGetLangSection(c.get())), u"us") << unknown;
    EXPECT_EQ(std::u16string(IniGetSharedSection(c.get())), u"us") << unknown;
    EXPECT_EQ(std::u16string(IniGetCmmSection(c.get())), u"us") << unknown;
    EXPECT_EQ(std::u16string(CtxGetLanguageSection(c.get())), u"us") << unknown;
    EXPECT_EQ(std::u16string(CtxGetLanguageCode(c.get())), u"us") << unknown;
  }
}

TEST(StaticTables, DeviceQueryMaps) {
  EXPECT_EQ(TblMapDeviceCode(TblGetDeviceOptionMap(), 132), 10074u);  // first row of the code
  EXPECT_EQ(TblMapDeviceCode(TblGetDeviceOptionMap(), 999), 0u);
  EXPECT_EQ(TblMapDeviceCode(TblGetBidiTrayPapers(), 12), 10176u);
  // Code 0 is an ordinary entry in this map, while a code that is not found answers 0, as 999 did
  // above.
  EXPECT_EQ(TblMapDeviceCode(TblGetBidiPapers(), 0), 2048u);
  EXPECT_EQ(TblMapDeviceCode(TblGetBidiMedia(), 115), 1040u);
  EXPECT_EQ(TblGetBidiModelOverride(5)->driverValue, 0u);
}

TEST(TextHelpers, ConversionsAreBoundedAndTerminated) {
  WCHAR w[8];
  // The length counts the terminator: 3 leaves room for "ab" and the closing zero.
  StrAnsiToWide(w, "abcd", 3);
  EXPECT_EQ(std::u16string(w), u"ab");
  StrAnsiToWide(w, "abc", 0);  // length of the source plus one
  EXPECT_EQ(std::u16string(w), u"abc");
  char a[8];
  // Filled with 'x' so that a byte the conversion did not touch can be recognised afterwards.
  std::memset(a, 'x', sizeof a);
  StrWideToAnsi(a, u"hello world", 6);
  EXPECT_EQ(std::string(a), "hello");
  EXPECT_EQ(a[5], 0);  // terminated inside the length
  EXPECT_EQ(a[6], 'x');  // nothing written past it

  // The second argument picks the rule set: a colon is refused under 1 and allowed under 2, and 3
  // refuses even a plain letter. Backspace, 0x08, passes under 1 although it is a control
  // character.
  EXPECT_EQ(StrIsAllowedChar(':', 1), 0);
  EXPECT_EQ(StrIsAllowedChar(':', 2), 1);
  EXPECT_EQ(StrIsAllowedChar('"', 1), 0);
  EXPECT_EQ(StrIsAllowedChar(0xE9, 1), 0);
  EXPECT_EQ(StrIsAllowedChar(0x08, 1), 1);
  EXPECT_EQ(StrIsAllowedChar('a', 3), 0);
}

// In a double-byte code page a cut never leaves half a character behind.
TEST(TextHelpers, NarrowCutKeepsDoubleByteCharactersWhole) {
  // 932 is the Japanese double-byte code page. It applies to the whole process, so the test ends
  // by setting 1252.
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  const std::u16string text = u"a\u3042\u3044";  // "a" and two characters of two bytes each
  const std::string whole = plat::Narrow(text);
  ASSERT_EQ(whole.size(), 5u);
  // The capacity includes the terminator. With 5 there is room for four bytes, but the fourth
  // would be the first half of the second character, so three are kept. With 1 only the terminator
  // fits and the text is empty.
  struct Case {
    int capacity;
    std::size_t kept;
  } cases[] = {{6, 5}, {5, 3}, {4, 3}, {3, 1}, {2, 1}, {1, 0}};
  for (const Case& k : cases) {
    char a[8];
    std::memset(a, 'x', sizeof a);
    StrWideToAnsi(a, text.c_str(), k.capacity);
    EXPECT_EQ(std::string(a), whole.substr(0, k.kept)) << k.capacity;
    EXPECT_EQ(a[k.capacity], 'x') << k.capacity;  // nothing past the capacity
  }
  plat::SetProcessCodePage(1252);
}

TEST(Finisher, NormaliseAfterDeviceQuery) {
  ItemContext c;
  // All six items start at 1, so an item that reads 0 afterwards was cleared by the call. 10098
  // must survive, which shows that the call does not simply wipe the group.
  for (std::uint16_t id : {10058, 10102, 10074, 10077, 10098, 10101}) CtxSetItemValue(c.get(), id, 1);
  BidiNormaliseFinisher(132, c.get());
  EXPECT_EQ(CtxGetItemValue(c.get(), 10074), 0u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10098), 1u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10077), 0u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10101), 0u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10058), 0u);
  EXPECT_EQ(CtxGetItemValue(c.get(), 10102), 0u);
  EXPECT_EQ(BidiIsFinisherCode(145), 1);
  EXPECT_EQ(BidiIsFinisherCode(101), 0);
}

TEST(Locks, LockBitsAndOtherText) {
  ItemContext c;
  EXPECT_EQ(CtxIsAnyLockOn(c.get()), 0);
  // This item counts for the question whether any lock is on without counting as the colour lock.
  CtxSetItemValue(c.get(), 10433, 1);
  EXPECT_EQ(CtxIsAnyLockOn(c.get()), 1);
  EXPECT_EQ(CtxIsColorLocked(c.get()), 0);
  CtxSetItemValue(c.get(), 10419, 1);
  EXPECT_EQ(CtxIsTrayLocked(c.get()), 1);

  CtxSetItemValue(c.get(), 10012, 192);
  // The built text is left in item 10274 and read back from there.
  CtxBuildOtherText(c.get());
  WCHAR out[40];
  CtxGetItemText(c.get(), c.item(10274), out, 40);
  EXPECT_EQ(std::u16string(out), u"E703870207d014");
}

}  // namespace
