// The PJL option table read against a settings context: conditions,
// lookups, value conversions and the allowed values of a setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/pjl/pjl_options.h"
#include "item_context.h"
#include "pjl_fake_model.h"

namespace {

using kvdltest::ItemContext;

// Installed options of the device record.
constexpr std::uint16_t kHdd = 10070, kMemory = 10012, kFin4Na = 10098, kFin2000Na = 10074, kFin2000NoPunch = 10077;
// A lock takes two items: a bit that switches it on and a value that says what is locked. Without
// kTrayLockBit the value in kTrayLocked has no effect. kNupLockBit limits N-up to the kind held in
// item 1204, and kNupAllLockBit beside it admits every kind again.
constexpr std::uint16_t kTrayLockBit = 10419, kTrayLocked = 1202, kNupLockBit = 10421, kNupAllLockBit = 10422;

// The table is asked for without a context, so the row lookups here do not depend on the state a
// test sets up.
const PjlOptionTable* Table() { return TblGetPjlKeywords(nullptr); }
// Gives null for a name the table lacks. The tests pass the result straight on, so use only names
// that have a row.
const PjlOptionRow* Row(const char* name) { return PjlFindOption(Table(), nullptr, name, 7); }

// Returns the allowed values in the order the layer lists them, which the tests compare as well.
// The 64 slots must hold the whole list, since a shortage returns 1 with the full count and the
// vector would then be built past the array; the longest list written out in these tests has 15
// values.
std::vector<std::int32_t> Allowed(SettingsContext* ctx, std::uint16_t item, int leaveOutDefault = 0) {
  std::int32_t count = -1;
  std::int32_t values[64] = {};
  int r = PjlListAllowedValuesEx(ctx, item, 64, values, &count, leaveOutDefault);
  EXPECT_EQ(r, 0);
  return std::vector<std::int32_t>(values, values + count);
}

// A condition is a chain of nodes, each asking for an item's value and saying how it joins the
// next one. And binds tighter than Or, while EndClause closes a group of alternatives that must
// hold together with what follows. The nodes are declared last to first because each points to its
// successor.
TEST(PjlCondition, ClausesOfAlternatives) {
  // (A or B) and C.
  const PjlNode nc{nullptr, PjlConnector::Or, 10020, 1};
  // EndClause here makes "10014 or 10018" one group, so 10020 is needed whichever of the two is
  // set.
  const PjlNode b{&nc, PjlConnector::EndClause, 10018, 1};
  const PjlNode a{&b, PjlConnector::Or, 10014, 1};
  // A and B, or C.
  const PjlNode c2{nullptr, PjlConnector::Or, 10020, 1};
  const PjlNode b2{&c2, PjlConnector::Or, 10018, 1};
  const PjlNode a2{&b2, PjlConnector::And, 10014, 1};
  struct Case {
    int a, b, c, orAnd, andOr;
  };
  // The chains differ where 10020 stands alone (0, 0, 1) and where it is missing (1, 1, 0): both
  // satisfy only the second chain. Whatever satisfies the first also satisfies the second, as it
  // needs 10020 to be set.
  const Case cases[] = {
      {1, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 1, 1},
      {0, 0, 1, 0, 1}, {1, 1, 0, 0, 1}, {0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ItemContext ctx;
    CtxSetItemValue(ctx.get(), 10014, k.a);
    CtxSetItemValue(ctx.get(), 10018, k.b);
    CtxSetItemValue(ctx.get(), 10020, k.c);
    EXPECT_EQ(PjlEvalCondition(ctx.get(), &a), k.orAnd) << k.a << k.b << k.c;
    EXPECT_EQ(PjlEvalCondition(ctx.get(), &a2), k.andOr) << k.a << k.b << k.c;
  }
  ItemContext c;
  // A row without a condition applies in every state, so null must count as true.
  EXPECT_EQ(PjlEvalCondition(c.get(), nullptr), 1);
  // Under the option-support remap 10014 is read as 244; an id outside every
  // range is left out.
  const PjlNode outside{nullptr, PjlConnector::Or, 61, 1};
  // Since the node for 61 drops out, the answer follows 244 alone. Were it counted as false, the
  // And would fail the first check below.
  const PjlNode remapped{&outside, PjlConnector::And, 10014, 1};
  CtxSetItemValue(c.get(), 244, 1);
  EXPECT_EQ(PjlEvalOptionCondition(c.get(), &remapped), 1);
  // The reverse state: 10014 is set under its own id and 244 is clear. The answer 0 shows that the
  // option variant reads only the remapped item.
  CtxSetItemValue(c.get(), 244, 0);
  CtxSetItemValue(c.get(), 10014, 1);
  EXPECT_EQ(PjlEvalOptionCondition(c.get(), &remapped), 0);
  // The ranges do not share one shift: 10014 to 244 is 9770 down, 10353 to 510 is 9843 down. An id
  // with no counterpart gives 0.
  EXPECT_EQ(PjlRemapSupportId(10353), 510);
  EXPECT_EQ(PjlRemapSupportId(10110), 0);
}

TEST(PjlLookup, RowsByNameItemAndUse) {
  // A row is found only for a use it serves. MEMORYSIZE is a value of the printer, not of a job,
  // so the same name is absent in one search and present in the next.
  EXPECT_EQ(PjlFindOption(Table(), nullptr, "MEMORYSIZE", kPjlUseJob), nullptr);
  const PjlOptionRow* memory = PjlFindOption(Table(), nullptr, "MEMORYSIZE", kPjlUsePrinterValue);
  ASSERT_NE(memory, nullptr);
  // The pointer difference is the row's index. It pins the place of the row, so a row inserted
  // before it shows up here.
  EXPECT_EQ(memory - Table()->rows, 6);  // the seventh row
  EXPECT_EQ(PjlFindOption(Table(), nullptr, "memorysize", kPjlUsePrinterValue), nullptr);
  EXPECT_EQ(PjlFindItemOption(Table(), nullptr, 119, kPjlUseJob), Row("COLLATE"));
  EXPECT_EQ(PjlFindItemOption(Table(), nullptr, 10012, kPjlUseJob), nullptr);
  EXPECT_EQ(PjlFindItemOption(Table(), nullptr, 0, kPjlUseJob), nullptr);  // not FORCEFEED
  // Item 61 stands for the sort item 119; an id without a translation gives 0, which the lookup
  // above refuses as an item.
  EXPECT_EQ(PjlRemapItemId(61), 119u);
  EXPECT_EQ(PjlRemapItemId(62), 0u);
  // The first choice with the text whose condition holds, else the first.
  ItemContext c;
  // The row has FINISHERSHIFT twice, with 32 and 33. With no finisher neither condition holds and
  // the first one, 32, is the fallback; item 10099 makes the second one hold. An unknown text
  // gives null, not the fallback.
  const PjlOptionRow* out = Row("OUTBIN");
  EXPECT_EQ(PjlFindChoiceByText(c.get(), out, "FINISHERSHIFT")->value, 32);
  CtxSetItemValue(c.get(), 10099, 1);  // a FIN4 finisher
  EXPECT_EQ(PjlFindChoiceByText(c.get(), out, "FINISHERSHIFT")->value, 33);
  EXPECT_EQ(PjlFindChoiceByText(c.get(), out, "NOSUCH"), nullptr);
}

TEST(PjlValues, TableRowsAgreeWithRecordedValues) {
  const PjlOptionRow* staple = Row("STAPLE");
  // Zeroed slots mean that no item is recorded yet, so no choice can disagree with them.
  PjlSlots slots{};
  char text[32];
  // 0 is OFF only while kdmFuncSelectStaple is 0 or not recorded.
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 0, text, sizeof text), 4u);
  EXPECT_STREQ(text, "OFF");
  // Slots are indexed by item id minus one, so item 63, the staple switch, sits at index 62. The
  // value counts only while its recorded flag is set.
  slots.recorded[63 - 1] = 1;
  slots.values[63 - 1] = 1;
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 0, text, sizeof text), 0u);
  slots.values[63 - 1] = 0;
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 0, text, sizeof text), 4u);
  // A staple position with the switch recorded off is written as OFF, the
  // first choice that agrees.
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 65, text, sizeof text), 4u);
  EXPECT_STREQ(text, "OFF");
  // With the switch recorded as on, OFF no longer agrees and the choice for 65 is reached. The
  // size returned includes the terminator, so TOP2 gives 5; 0 means that nothing was written.
  slots.values[63 - 1] = 1;
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 65, text, sizeof text), 5u);
  EXPECT_STREQ(text, "TOP2");
  // Too little room: the size is told, nothing written.
  text[0] = 'x';
  EXPECT_EQ(PjlFormatRowValue(staple, &slots, 65, text, 4), 5u);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(PjlParseRowValue(staple, "TOP2"), 65);
  // Parsing looks at the text alone and takes no slots. An unknown text gives 0, the same number
  // as OFF, so the result does not tell the two apart.
  EXPECT_EQ(PjlParseRowValue(staple, "NONE"), 0);
  // A value no choice has and no default: nothing.
  EXPECT_EQ(PjlFormatRowValue(Row("TRAY"), nullptr, 99, text, sizeof text), 0u);
}

TEST(PjlValues, ModelDrivenConversions) {
  // Replaces the process-wide model seams until the end of the test, when its destructor puts the
  // saved ones back. The conversions below are handed their views directly; only the node lookup
  // at the end reads its node table.
  kvdltest::FakeModel model;
  // The choices form a linked list, 192MB first and then 256MB, so the last one is declared first.
  // The views hold only pointers to them, so the choices must outlive each view.
  const MdlNodeChoice mem2{nullptr, 256, "256MB"};
  const MdlNodeChoice mem1{&mem2, 192, "192MB"};
  // The first two numbers are the ratio between the text and the stored value: reading multiplies
  // by the second and divides by the first. Here "3" becomes 3 * 10 / 1 = 30, and with 1000 to 1
  // below "4000" becomes 4. Writing goes the other way.
  const MdlNodeRange ratio{1, 10, 0, 1000};
  const MdlNodeRange zeroRatio{0, 0, 0, 1000};
  const MdlNodeRange shrink{1000, 1, 0, 1000};
  MdlNodeView list{}, number{}, boolean{}, zero{}, coarse{};
  list.firstChoice = &mem1;
  number.hasRange = true;
  number.range = ratio;
  boolean.trueText = "ON";
  boolean.falseText = "OFF";
  zero.hasRange = true;
  zero.range = zeroRatio;
  coarse.hasRange = true;
  coarse.range = shrink;
  EXPECT_EQ(PjlParseNodeValue(&list, PjlKind::List, "256MB"), 256u);
  // A text that matches no choice gives 0, and so does a boolean in the wrong case, since both are
  // compared exactly.
  EXPECT_EQ(PjlParseNodeValue(&list, PjlKind::List, "1GB"), 0u);
  EXPECT_EQ(PjlParseNodeValue(&boolean, PjlKind::Boolean, "ON"), 1u);
  EXPECT_EQ(PjlParseNodeValue(&boolean, PjlKind::Boolean, "on"), 0u);
  struct NumberCase {
    const MdlNodeView* view;
    const char* text;
    std::uint64_t value;
  };
  // Results are unsigned, so a negative number comes back as its two's complement: "-3" gives -30
  // cast to 64 bits. Text that is not a number gives 0, just as "0" does; a caller that must tell
  // them apart needs PjlReadDecimal, which reports whether it read anything.
  const NumberCase numbers[] = {
      {&number, "3", 30},           {&number, "0", 0},
      {&number, "99999999999999999999", kPjlDecimalLimit},  // saturates, never wraps
      {&zero, "5", 5},              // zero ratio terms count as 1
      {&list, "7", 7},              // no range record
      {&number, "-3", static_cast<std::uint64_t>(-30)},
      // A saturated number stays beyond every field when a ratio shrinks it.
      {&coarse, "99999999999999999999", kPjlDecimalLimit},
      {&coarse, "-99999999999999999999", static_cast<std::uint64_t>(-kPjlDecimalLimit)},
      {&coarse, "4000", 4},
      {&number, "10abc", 0},        // not a number
      {&number, "", 0},
  };
  for (const NumberCase& k : numbers) EXPECT_EQ(PjlParseNodeValue(k.view, PjlKind::Number, k.text), k.value) << k.text;
  // Numbers are read strictly: a sign, digits, nothing else.
  struct DecimalCase {
    const char* text;
    bool read;
    std::int64_t value;
  };
  // The row of nines would fit in 64 bits, yet it reads as minus kPjlDecimalLimit: the limit is
  // the reader's own and lies well below that of the type. Reaching it still counts as read.
  const DecimalCase decimals[] = {
      {"10", true, 10},   {"+7", true, 7},    {"-5", true, -5},  {"-99999999999999", true, -kPjlDecimalLimit},
      {"10abc", false, 0}, {"", false, 0},    {"-", false, 0},   {" 1", false, 0},
      {"1 ", false, 0},   {"0x10", false, 0}, {"1.5", false, 0},
  };
  for (const DecimalCase& k : decimals) {
    // The value is compared only after a successful read; on failure the test asks nothing of it.
    std::int64_t v = 0;
    EXPECT_EQ(PjlReadDecimal(k.text, &v), k.read) << k.text;
    if (k.read) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
  char text[32];
  ItemContext c;
  EXPECT_EQ(PjlFormatNodeValue(c.get(), &list, PjlKind::List, 10012, 192, text, sizeof text), 6u);
  EXPECT_STREQ(text, "192MB");
  EXPECT_EQ(PjlFormatNodeValue(c.get(), &boolean, PjlKind::Boolean, 0, 0, text, sizeof text), 4u);
  EXPECT_STREQ(text, "OFF");
  EXPECT_EQ(PjlFormatNodeValue(c.get(), &number, PjlKind::Number, 12, 30, text, sizeof text), 2u);
  EXPECT_STREQ(text, "3");
  // 5 * 1 / 10 is 0 in whole numbers, so the result is raised to 1.
  EXPECT_EQ(PjlFormatNodeValue(c.get(), &number, PjlKind::Number, 12, 5, text, sizeof text), 2u);
  EXPECT_STREQ(text, "1");  // a non-zero value never writes 0
  // A text item is written between quotes; a quote or control inside it is
  // refused, an empty text writes nothing.
  SettingsItem* code = c.item(203);
  ASSERT_NE(code, nullptr);
  struct TextCase {
    const char16_t* stored;
    const char* want;
  };
  const TextCase texts[] = {{u"ab12", "\"ab12\""}, {u"", nullptr}, {u"a\"b", nullptr}, {u"a\rb", nullptr}};
  for (const TextCase& k : texts) {
    // For the Text kind the content comes from the item in the context. The value 0 and the view
    // of the memory list are passed only to fill the parameters.
    CtxSetItemText(c.get(), code, k.stored);
    std::size_t n = PjlFormatNodeValue(c.get(), &list, PjlKind::Text, 203, 0, text, sizeof text);
    if (k.want == nullptr) {
      EXPECT_EQ(n, 0u);
    } else {
      // The size counts both quotes and the terminator: ab12 gives 4 + 2 + 1 = 7.
      EXPECT_EQ(n, std::strlen(k.want) + 1);
      EXPECT_STREQ(text, k.want);
    }
  }
  // The node lookup goes through the model seams.
  model.nodes[10012] = list;
  const void* node = nullptr;
  MdlNodeView view{};
  EXPECT_TRUE(PjlFindItemNode(c.get(), 10012, 0, &node, &view));
  // The view is a copy, but its choice pointer still leads to mem1 itself.
  EXPECT_EQ(view.firstChoice, &mem1);
  EXPECT_FALSE(PjlFindItemNode(c.get(), 12, 0, &node, &view));
}

// Each case sets items in a new context and compares the whole list, order included, because the
// list keeps the order of the table: the tray gives 7, 1, 3 and most lists here close with 0.
TEST(PjlAllowed, ValuesByConfigurationAndLocks) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> set;
    std::uint16_t item;
    std::vector<std::int32_t> want;
  };
  // A tray lock naming a value that no choice has, such as 99, is ignored instead of emptying the
  // list. Kind 2 leaves four of the fifteen N-up values. Sorting by 1 needs storage or enough
  // memory; a finisher adds 4 only on top of memory, and one without storage leaves just 0.
  const Case cases[] = {
      {"punch, NA finisher", {{kFin4Na, 1}}, 120, {1, 2, 3, 17, 18, 19, 0}},
      {"punch, no finisher", {}, 120, {0}},
      {"tray locked to 3", {{kTrayLockBit, 1}, {kTrayLocked, 3}}, 13, {3}},
      {"tray locked to unknown value", {{kTrayLockBit, 1}, {kTrayLocked, 99}}, 13, {7, 1, 3}},
      {"tray lock bit clear", {{kTrayLocked, 3}}, 13, {7, 1, 3}},
      {"N-up kind locked to 2", {{kNupLockBit, 1}, {1204, 2}}, 92, {33, 37, 34, 38}},
      {"N-up every kind", {{kNupLockBit, 1}, {kNupAllLockBit, 1}, {1204, 2}},
       92, {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102}},
      {"sort, no storage, no finisher", {}, 119, {0}},
      {"sort, storage", {{kHdd, 1}}, 119, {1, 0}},
      {"sort, memory and finisher", {{kMemory, 256}, {kFin2000NoPunch, 1}}, 119, {1, 4, 0}},
      {"sort, finisher without storage", {{kFin2000Na, 1}}, 119, {0}},
  };
  for (const Case& k : cases) {
    ItemContext c;
    for (const auto& [item, value] : k.set) CtxSetItemValue(c.get(), item, value);
    EXPECT_EQ(Allowed(c.get(), k.item), k.want) << k.what;
  }
  ItemContext c;
  CtxSetItemValue(c.get(), kFin4Na, 1);
  EXPECT_EQ(Allowed(c.get(), 120, 1), (std::vector<std::int32_t>{1, 2, 3, 17, 18, 19}));  // the default left out
  // Sizing call, too small an array, no row.
  std::int32_t count = -1, values[2] = {};
  // The result 1 means that the room is too small while the count still tells the full size, so a
  // null array with room 0 serves to ask for it. Seven values do not fit in two slots either.
  EXPECT_EQ(PjlListAllowedValues(c.get(), 120, 0, nullptr, &count), 1);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(PjlListAllowedValues(c.get(), 120, 2, values, &count), 1);
  EXPECT_EQ(count, 7);
  // The count still holds 7 from the call before, so the 0 must come from this one. An item with
  // nothing to list is a success with an empty list, not an error.
  EXPECT_EQ(PjlListAllowedValues(c.get(), 10012, 2, values, &count), 0);  // printer value only
  EXPECT_EQ(count, 0);
  // PjlRemapItemId would turn 61 into 119, but the listing takes the id as given and finds no row
  // for it.
  EXPECT_EQ(PjlListAllowedValues(c.get(), 61, 2, values, &count), 0);
  EXPECT_EQ(count, 0);
}

// Asked with room for exactly the list, the caller gets the list; with one
// slot less, only the count, and its array is left as it was.
TEST(PjlAllowed, ListOrCountAtTheEdgeOfTheCallersRoom) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> set;
    std::uint16_t item;
    int leaveOutDefault;
    std::vector<std::int32_t> want;
  };
  const Case cases[] = {
      {"sort alone", {}, 119, 0, {0}},
      {"sort, storage", {{kHdd, 1}}, 119, 0, {1, 0}},
      {"sort, storage, default left out", {{kHdd, 1}}, 119, 1, {1}},
      {"tray locked to 3", {{kTrayLockBit, 1}, {kTrayLocked, 3}}, 13, 0, {3}},
      {"punch, NA finisher", {{kFin4Na, 1}}, 120, 0, {1, 2, 3, 17, 18, 19, 0}},
      {"N-up every kind", {{kNupLockBit, 1}, {kNupAllLockBit, 1}, {1204, 2}},
       92, 0, {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102}},
  };
  // A filler that is none of the expected values, so each slot written by the call can be told
  // from one left alone.
  constexpr std::int32_t kUntouched = 0x5A5A5A5A;
  for (const Case& k : cases) {
    ItemContext c;
    for (const auto& [item, value] : k.set) CtxSetItemValue(c.get(), item, value);
    const auto n = static_cast<std::int32_t>(k.want.size());
    // For a list of one value the second round passes room 0 together with a valid array, which
    // must still answer with the count.
    for (std::int32_t room : {n, n - 1}) {
      // One slot more than the list needs, so that a write just past its end changes a filler and
      // shows in the comparison.
      std::vector<std::int32_t> values(static_cast<std::size_t>(n) + 1, kUntouched);
      std::int32_t count = -1;
      const int r = PjlListAllowedValuesEx(c.get(), k.item, room, values.data(), &count, k.leaveOutDefault);
      EXPECT_EQ(count, n) << k.what << " room " << room;
      std::vector<std::int32_t> want(static_cast<std::size_t>(n) + 1, kUntouched);
      // Only with enough room is the list expected at the front; otherwise the whole array must
      // still be filler, with no partial list.
      if (room == n) std::copy(k.want.begin(), k.want.end(), want.begin());
      EXPECT_EQ(r, room == n ? 0 : 1) << k.what << " room " << room;
      EXPECT_EQ(values, want) << k.what << " room " << room;
    }
  }
}

// Asked about some values only, the list is the whole list with the others
// left out, in its order, under every state that shapes the whole list (the
// conditions, a lock pinning one value, the N-up lock rule); asked about
// none of its values, it is empty. The whole list is the row's choices
// offered one by one (choices sharing a condition among them), unless a
// lock pins the item.
TEST(PjlAllowed, AListOfAskedValuesIsTheWholeListWithTheOthersLeftOut) {
  struct State {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> set;
    // The item whose list a lock cuts down to one value, or 0 for none. That lock is applied
    // outside PjlIsChoiceOffered, so the choice by choice comparison must skip this item. The N-up
    // rule is part of the offering itself, which is why its state has 0 here.
    std::uint16_t pinnedItem;
  };
  const State states[] = {
      {"nothing installed", {}, 0},
      {"storage", {{kHdd, 1}}, 0},
      {"memory and a finisher", {{kMemory, 256}, {kFin2000NoPunch, 1}}, 0},
      {"NA finisher", {{kFin4Na, 1}}, 0},
      {"NA finisher and storage", {{kFin2000Na, 1}, {kHdd, 1}}, 0},
      {"tray locked to 3", {{kTrayLockBit, 1}, {kTrayLocked, 3}}, 13},
      {"N-up kind locked to 2", {{kNupLockBit, 1}, {1204, 2}}, 0},
  };
  // 61 has no row and is included on purpose: its whole list is empty, so each asked set must also
  // give an empty one.
  const std::uint16_t items[] = {119, 120, 121, 46, 13, 92, 61};
  // The sets include an empty one, values such as -2 and 1000 that must not turn up in a list, and
  // values out of table order: 34 before 33 must still come back as 33, 34.
  const std::vector<std::vector<std::int32_t>> askedSets = {
      {}, {0}, {3}, {1, 4, 6}, {1, 2, 3}, {34, 33, 65, 67, 66, 50, 49, 1}, {8, 9, 11, 70, 1, 5, -2, 269},
      {7, 1}, {33, 37, 1000},
  };
  for (const State& state : states) {
    ItemContext c;
    for (const auto& [item, value] : state.set) CtxSetItemValue(c.get(), item, value);
    for (std::uint16_t item : items) {
      const std::vector<std::int32_t> whole = Allowed(c.get(), item);
      const PjlOptionRow* row = PjlFindItemOption(Table(), c.get(), item, kPjlUseJob);
      if (row != nullptr && row->choices != nullptr && item != state.pinnedItem) {
        std::vector<std::int32_t> offered;
        for (std::uint64_t i = 0; i < row->choices->count; ++i) {
          // Rebuilds the list from single decisions in table order, which ties the listing to the
          // function that judges one choice.
          if (PjlIsChoiceOffered(c.get(), row, &row->choices->rows[i]) != 0) {
            offered.push_back(row->choices->rows[i].value);
          }
        }
        EXPECT_EQ(whole, offered) << state.what << ", item " << item;
      }
      for (const std::vector<std::int32_t>& asked : askedSets) {
        std::vector<std::int32_t> want;
        // Walks the whole list and not the asked set, so the expected order is that of the list
        // and a value asked for in vain adds nothing.
        for (std::int32_t v : whole) {
          if (std::find(asked.begin(), asked.end(), v) != asked.end()) want.push_back(v);
        }
        std::int32_t count = -1;
        std::int32_t values[64] = {};
        const int r = PjlListAllowedValuesAmong(c.get(), item, PjlValueSet{asked.data(), asked.size()}, 64, values,
                                                &count);
        EXPECT_EQ(r, 0) << state.what << ", item " << item;
        // A count left at -1 by a failing call is raised to 0 here, so the range stays valid and
        // the test reports a mismatch.
        EXPECT_EQ(std::vector<std::int32_t>(values, values + std::max(count, 0)), want)
            << state.what << ", item " << item << ", " << asked.size() << " asked";
      }
    }
  }
  // The sizing answers keep their meaning: too small an array gives the
  // count of the asked values listed, none asked gives none.
  ItemContext c;
  CtxSetItemValue(c.get(), kFin4Na, 1);
  const std::int32_t asked[] = {2, 17, 0};
  std::int32_t count = -1, one[1] = {};
  // All three asked values are on the punch list, so one slot is too few and the count is 3, not
  // the 7 of the whole list.
  EXPECT_EQ(PjlListAllowedValuesAmong(c.get(), 120, PjlValueSet{asked, 3}, 1, one, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(PjlListAllowedValuesAmong(c.get(), 120, PjlValueSet{asked, 0}, 1, one, &count), 0);
  EXPECT_EQ(count, 0);
}

// Names come as one block: each name with its terminator, then one more NUL to close the list.
// With the duplex unit that is 3 for ON, 4 for OFF and 1 to close, 8 in all, so a buffer of 7 is
// refused. Without the unit only OFF remains.
TEST(PjlAllowed, Names) {
  ItemContext c;
  std::size_t needed = 0;
  EXPECT_EQ(PjlListAllowedNames(c.get(), 58, 0, nullptr, &needed), 1);
  EXPECT_EQ(needed, 5u);  // "OFF\0" and the closing NUL
  char buffer[64];
  EXPECT_EQ(PjlListAllowedNames(c.get(), 58, sizeof buffer, buffer, &needed), 0);
  // The string is built with an explicit length, because the NULs inside the block would otherwise
  // end the comparison at the first name.
  EXPECT_EQ(std::string(buffer, needed), std::string("OFF\0\0", 5));
  CtxSetItemValue(c.get(), 10014, 1);  // duplex unit
  EXPECT_EQ(PjlListAllowedNames(c.get(), 58, sizeof buffer, buffer, &needed), 0);
  EXPECT_EQ(std::string(buffer, needed), std::string("ON\0OFF\0\0", 8));
  EXPECT_EQ(PjlListAllowedNames(c.get(), 58, 7, buffer, &needed), 1);
  EXPECT_EQ(PjlListAllowedNames(c.get(), 12, sizeof buffer, buffer, &needed), 0);  // no choices
  EXPECT_EQ(needed, 0u);
}

// The settings core asks the real layer whether sorting is available.
TEST(PjlAllowed, SortAvailability) {
  // The seams belong to the whole process, so they are saved and put back at the end. Use only
  // EXPECT checks in between: a failing ASSERT would return early and leave the real layer
  // installed for later tests.
  SettingsSeams saved = CtxSeams();
  PjlInstallSeams();
  struct Case {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> set;
    int want;
  };
  // 192 of memory is enough for sorting and 128 is not, so the threshold lies above 128 and no
  // higher than 192. A finisher alone does not help.
  const Case cases[] = {
      {{}, 0}, {{{kHdd, 1}}, 1}, {{{kMemory, 192}}, 1}, {{{kMemory, 128}}, 0}, {{{kFin2000Na, 1}}, 0},
  };
  for (const Case& k : cases) {
    ItemContext c;
    for (const auto& [item, value] : k.set) CtxSetItemValue(c.get(), item, value);
    EXPECT_EQ(CtxIsSortAvailable(c.get()), k.want) << k.set.size();
  }
  CtxSeams() = saved;
}

}  // namespace

namespace {

// Feeds the writer a model holding only the watermark nodes and compares the complete block, so
// the order of the lines is checked along with their content. Each node gives the text around a
// value; the values come from the context.
TEST(PjlWatermark, BlockOfTheLoadedWatermark) {
  kvdltest::FakeModel model;
  auto node = [](const char* before, const char* after) {
    MdlNodeView v{};
    v.commandBefore = before;
    v.commandAfter = after;
    v.trueText = "ON";
    v.falseText = "OFF";
    return v;
  };
  // A ratio of 1 to 1, so the page numbers 2 and 5 stored below appear unchanged in the text.
  static const MdlNodeRange ratio{1, 1, 0, 100};
  model.nodes[929] = node("@PJL SET WMKCHAR = \"", "\" \r\n");
  model.nodes[930] = node("@PJL SET WMKIMAGE = \"", "\" \r\n");
  model.nodes[941] = node("@PJL SET WMKPAGE = ", " \r\n");
  model.nodes[942] = node("@PJL SET WMKSTART = ", " \r\n");
  model.nodes[942].hasRange = true;
  model.nodes[942].range = ratio;
  model.nodes[943] = node("@PJL SET WMKEND = ", " \r\n");
  model.nodes[943].hasRange = true;
  model.nodes[943].range = ratio;
  model.nodes[935] = node("@PJL SET WMKOPAQUE = ", " \r\n");
  struct Case {
    const char* what;
    std::uint32_t kind;
    const char16_t* text;
    std::uint32_t page;
    std::string want;
  };
  // The fake model has no node for this line, yet it is expected in each block: the writer
  // supplies it itself.
  const std::string order = "@PJL SET WMKORDER = PAPER \r\n";
  // Start and end pages are stored in each case but written only when the page switch is on. A
  // watermark text with a line end loses its whole line, so it cannot start a command of its own,
  // and the rest of the block follows. Kind 1 writes the image line instead of the text, and with
  // no file set that line is missing.
  const Case cases[] = {
      {"text, no page range", 0, u"DRAFT", 0,
       "@PJL SET WMKCHAR = \"DRAFT\" \r\n@PJL SET WMKPAGE = OFF \r\n" + order + "@PJL SET WMKOPAQUE = OFF \r\n"},
      {"text, page range", 0, u"DRAFT", 1,
       "@PJL SET WMKCHAR = \"DRAFT\" \r\n@PJL SET WMKPAGE = ON \r\n@PJL SET WMKSTART = 2 \r\n@PJL SET WMKEND = 5 \r\n" +
           order + "@PJL SET WMKOPAQUE = OFF \r\n"},
      {"text holding a line end", 0, u"A\r\n@PJL", 0,
       "@PJL SET WMKPAGE = OFF \r\n" + order + "@PJL SET WMKOPAQUE = OFF \r\n"},
      {"image without a file", 1, u"DRAFT", 0, "@PJL SET WMKPAGE = OFF \r\n" + order + "@PJL SET WMKOPAQUE = OFF \r\n"},
  };
  for (const Case& k : cases) {
    ItemContext c;
    CtxSetItemText(c.get(), c.item(929), k.text);
    CtxSetItemValue(c.get(), 941, k.page);
    CtxSetItemValue(c.get(), 942, 2);
    CtxSetItemValue(c.get(), 943, 5);
    PjlText out{};
    ASSERT_EQ(PjlTextInit(&out), 0);
    PjlWriteWatermarkBlock(c.get(), k.kind, &out);
    // The block ends with a NUL that is counted in length, hence the extra character in the
    // expected string.
    EXPECT_EQ(std::string(out.data, static_cast<std::size_t>(out.length)), k.want + std::string(1, '\0')) << k.what;
    PjlTextFree(&out);
  }
  // A text that cannot grow to take every line makes the block fail: a
  // block short of its lines is not the loaded watermark.
  ItemContext c;
  CtxSetItemText(c.get(), c.item(929), u"DRAFT");
  PjlText out{};
  ASSERT_EQ(PjlTextInit(&out), 0);
  ASSERT_EQ(PjlTextAppend(&out, std::string(kPjlTextStep - 40, 'x').c_str()), 0);  // room for one line
  // From here on no allocation succeeds; -1 lifts that again right after the call, before a check
  // can end the test.
  MemFailAllocationsAfter(0);
  const int written = PjlWriteWatermarkBlock(c.get(), 0, &out);
  MemFailAllocationsAfter(-1);
  EXPECT_EQ(written, -1);
  // The failure also stays recorded in the text itself, apart from the -1 returned.
  EXPECT_EQ(out.failed, 1);
  PjlTextFree(&out);
}

}  // namespace

namespace {

// A model's command texts around a value make at most one line.
TEST(PjlNodeLine, CommandTextsMakeOneLine) {
  // A line end may stand only at the close of the text after the value, and that text may also be
  // empty, leaving the line open for what follows. A line end in the text before or in the value
  // is refused, as are an escape and a second command. The writer adds no quotes, so a quoted
  // value brings its own.
  struct Case {
    const char* what;
    const char* before;
    const char* after;
    const char* value;
    std::string want;  // empty: refused, nothing written
  };
  const Case cases[] = {
      {"plain line", "@PJL SET COPIES = ", " \r\n", "3", "@PJL SET COPIES = 3 \r\n"},
      {"quoted value", "@PJL SET JOBNAME = ", " \r\n", "\"A B\"", "@PJL SET JOBNAME = \"A B\" \r\n"},
      {"second command in the text after", "@PJL SET COPIES = ", " \r\n@PJL RESET \r\n", "3", ""},
      {"escape in the text before", "\x1b%-12345X@PJL SET COPIES = ", " \r\n", "3", ""},
      {"line end left to what follows", "@PJL SET QTY=", "", "3", "@PJL SET QTY=3"},
      {"line end in the text before", "@PJL SET QTY=\r\n", "", "3", ""},
      {"line end in the value", "@PJL SET COPIES = ", " \r\n", "3\r\n@PJL", ""},
  };
  for (const Case& k : cases) {
    MdlNodeView view{};
    view.commandBefore = k.before;
    view.commandAfter = k.after;
    PjlText out{};
    ASSERT_EQ(PjlTextInit(&out), 0);
    // An earlier line is put in first, so the test sees that a node line is appended after
    // existing content.
    ASSERT_EQ(PjlTextAppend(&out, "@PJL SET QTY = 1 \r\n"), 0);
    // Marks where the new line begins. After a refusal the length must still be at this mark, so
    // that no half line is left behind; unlike the watermark block, a node line adds no counted
    // NUL.
    const std::int32_t start = out.length;
    const int r = PjlWriteNodeLine(&out, &view, k.value);
    EXPECT_EQ(r, k.want.empty() ? -1 : 0) << k.what;
    EXPECT_EQ(std::string(out.data + start, static_cast<std::size_t>(out.length - start)), k.want) << k.what;
    PjlTextFree(&out);
  }
}

}  // namespace
