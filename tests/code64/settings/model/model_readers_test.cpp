// The model readers and the rule evaluator against compiled descriptions
// and hand-made rule records: node lookup, choices and defaults, disabled,
// hidden and alert tests, consequences, and the checked value stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../item_context.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/rule_evaluator.h"
#include "image_text.h"
#include "model_context.h"

namespace {

using kvdltest::FlatImage;

// The symbol record is dereferenced without a null check, so the helpers take only names that the
// symbol tables hold.
std::uint16_t ItemOf(const char* symbol) { return CtxFindSymbolByName(symbol)->itemId; }
std::uint16_t SymbolOf(const char* symbol) { return CtxFindSymbolByName(symbol)->number; }
std::uint16_t ValueOf(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }

// Rule programs are postfix: operands come first, then their operator, and kRuleEndCell closes the
// program. This cell stands for an item's current value, read when the rule is evaluated, while
// Num carries its number in the cell itself.
RuleCell Ref(std::uint16_t item) { return RuleMakeCell(RuleCellKind::ItemRef, item); }
RuleCell Num(std::uint16_t v) { return RuleMakeCell(RuleCellKind::Constant, v); }
RuleCell Op(RuleOp op) { return RuleMakeCell(RuleCellKind::Operator, static_cast<std::uint16_t>(op)); }
// Transact rows hold their condition and their actions as 64-bit numbers, not typed pointers.
// Whatever is linked must outlive the walk over the rows.
std::uint64_t Link(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

using kvdltest::ModelContext;

// A model without any rule: one list whose default is its second choice, and one number whose
// default is 3 in a range of 1 to 999. Tests that bring their own rule cells use it so that no
// model rule interferes.
const char* const kSmallModel =
    "*OpenUI *KPD_kdmMediaType: PickOne\n"
    "*DefaultKPD_kdmMediaType: KDMKDMMEDIATYPE_2\n"
    "*KPD_kdmMediaType KDMKDMMEDIATYPE_1: \"a\"\n"
    "*KPD_kdmMediaType KDMKDMMEDIATYPE_2: \"b\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_Copies: Numeric\n"
    "*NumericValue: \"0 3 1 999\"\n"
    "*CloseUI\n";

// The plain reads come first, because the last two steps alter the loaded image and later lookups
// see the damage.
TEST(ModelReaders, LookupsAndChoices) {
  ModelContext m(kSmallModel);
  ASSERT_NE(m.ctx()->model, nullptr);
  const std::uint16_t media = ItemOf("KPD_kdmMediaType"), copies = ItemOf("KPD_Copies");
  // Item ids start at 1 in the slot table, so 0 must be turned away and not used as an index.
  EXPECT_EQ(MdlFindNodeSlot(0, m.ctx()), nullptr);
  const ItemNode* node = MdlFindNodeSlot(media, m.ctx());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(MdlNodeItemId(node), media);
  // Slot, symbol and item lookup must all end at the same node in the image, so comparing the
  // pointers is enough.
  EXPECT_EQ(MdlFindNodeBySymbol(SymbolOf("KPD_kdmMediaType"), m.ctx()), node);
  EXPECT_EQ(MdlFindItemNode(media, m.ctx()), node);

  struct Case {
    std::uint16_t item;
    std::int32_t count;
    std::uint32_t def;
    std::uint16_t kind;
  };
  // The count tells three cases apart: 2 for a list, 0 for a node that has no choices, and -1 for
  // an item without node. The default is a value id for a list but the plain number for a numeric
  // node.
  const Case cases[] = {
      {media, 2, ValueOf("KDMKDMMEDIATYPE_2"), KindWord(ModelKind::PickOne)},
      {copies, 0, 3, KindWord(ModelKind::Numeric)},
      {ItemOf("KPD_PaperSize"), -1, 0, 0},  // no node
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdlCountItemChoices(c.item, m.ctx()), c.count) << c.item;
    EXPECT_EQ(MdlGetItemDefault(c.item, m.ctx()), c.def) << c.item;
    EXPECT_EQ(MdlGetItemKind(c.item, m.ctx()), c.kind) << c.item;
  }
  // The position counts from 0: the default is the second choice, so 1 is expected, while the
  // returned pointer is still the head of the list.
  std::int16_t position = -1;
  const auto* first = static_cast<const ChoiceEntry*>(MdlGetItemChoices(media, m.ctx(), &position));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(MdlCountList(first), 2);
  EXPECT_STREQ(MdlChoiceText(first), "a");

  // A default position past the list gives no value.
  const auto at = reinterpret_cast<std::uint8_t*>(const_cast<ItemNode*>(node));
  // With two choices only positions 0 and 1 exist, so 5 runs off the end of the list and the
  // default must read as 0.
  ImgWrite<std::uint16_t>(at, kNodeDefault, 5);
  EXPECT_EQ(MdlGetItemDefault(media, m.ctx()), 0u);

  // An empty slot gives no node although the list holds one.
  ImgWrite<std::uint64_t>(m.image().data(), kImgLowSlots + 8u * (media - 1u), 0);
  // Slots are 8 bytes wide and id 1 has the first one, hence the offset 8 * (media - 1) above. The
  // lookup by symbol still succeeds below because it does not depend on the slot.
  EXPECT_EQ(MdlFindNodeSlot(media, m.ctx()), nullptr);
  EXPECT_EQ(MdlCountItemChoices(media, m.ctx()), -1);
  EXPECT_NE(MdlFindNodeBySymbol(SymbolOf("KPD_kdmMediaType"), m.ctx()), nullptr);
}

// Each reader has its own answer for a missing model: pointers are null, while the choice count
// and the strict test give -1, which stays distinct from a real 0.
TEST(ModelReaders, NothingWithoutModel) {
  kvdltest::ItemContext items;
  EXPECT_EQ(MdlFindNodeSlot(8, items.get()), nullptr);
  EXPECT_EQ(RuleFindBySymbol(1, items.get()), nullptr);
  EXPECT_EQ(MdlGetUiResDllName(items.get()), nullptr);
  EXPECT_EQ(MdlCountItemChoices(8, items.get()), -1);
  EXPECT_EQ(RuleIsValueDisabledStrict(8, 1, items.get()), -1);
}

// The sample's rules: values disabled, items hidden, alerts and
// consequences follow the settings.
TEST(ModelRules, SampleModelRulesFollowTheSettings) {
  // The empty text selects the sample model, whose rules are needed here.
  ModelContext m("");
  ASSERT_NE(m.ctx()->model, nullptr);
  SettingsContext* ctx = m.ctx();
  const std::uint16_t duplex = ItemOf("KPD_FuncSelectDuplex"), media = ItemOf("KPD_kdmMediaType");
  const ItemNode* mediaNode = m.Node("KPD_kdmMediaType");
  const ItemNode* duplexNode = m.Node("KPD_FuncSelectDuplex");
  ASSERT_NE(mediaNode, nullptr);
  ASSERT_NE(duplexNode, nullptr);
  const std::uint16_t transparency = ValueOf("KDMKDMMEDIATYPE_2");

  // Both settings are written explicitly so that the rules start from a known state: duplex off
  // and a medium other than the transparency. Every later step builds on the one before it, so the
  // order matters.
  CtxSetItemValue(ctx, duplex, 0);
  CtxSetItemValueId(ctx, media, ValueOf("KDMKDMMEDIATYPE_1"));
  EXPECT_EQ(RuleIsDisabled(mediaNode, transparency, ctx), 0);
  EXPECT_EQ(RuleIsDisabled(duplexNode, 0, ctx), 0);
  EXPECT_EQ(RuleGetActiveAlert(mediaNode, ctx), 0);

  CtxSetItemValue(ctx, duplex, 1);
  EXPECT_EQ(RuleIsDisabled(mediaNode, transparency, ctx), 1);
  // A value without value rule: not disabled, strictly disabled.
  EXPECT_EQ(RuleIsDisabled(mediaNode, ValueOf("KDMKDMMEDIATYPE_1"), ctx), 0);
  EXPECT_EQ(RuleIsValueDisabledStrict(media, ValueOf("KDMKDMMEDIATYPE_1"), ctx), 1);
  EXPECT_EQ(RuleIsValueDisabledStrict(media, ValueOf("KDMKDMMEDIATYPE_257"), ctx), 0);

  // The conflict is now seen from the other side: with the transparency chosen, the duplex item's
  // value 0 is the one disabled, and the media node has an active alert.
  CtxSetItemValueId(ctx, media, transparency);
  EXPECT_EQ(RuleIsDisabled(duplexNode, 0, ctx), 1);
  EXPECT_EQ(RuleGetActiveAlert(mediaNode, ctx), CtxFindMessageByName(ctx, "KPD_Msg372Message")->id);
  // The media consequence switches duplex off; then the conflict is gone.
  EXPECT_EQ(RuleApply(mediaNode, ctx), 0);
  // Duplex was 1 until RuleApply, so this 0 can only come from the consequence. RuleApply itself
  // returned 0, meaning that no page was asked for.
  EXPECT_EQ(CtxGetItemValue(ctx, duplex), 0u);
  EXPECT_EQ(RuleGetActiveAlert(mediaNode, ctx), 0);

  // The punch item hides while no finishing is on.
  const ItemNode* punch = m.Node("KPD_PunchType");
  ASSERT_NE(punch, nullptr);
  // Both switches are cleared so that the answer does not rest on the context's starting values.
  // Turning on punch alone is then enough to show the item.
  CtxSetItemValue(ctx, ItemOf("KPD_FuncSelectStaple"), 0);
  CtxSetItemValue(ctx, ItemOf("KPD_FuncSelectPunch"), 0);
  EXPECT_EQ(RuleIsHidden(punch, 0, ctx), 1);
  CtxSetItemValue(ctx, ItemOf("KPD_FuncSelectPunch"), 1);
  EXPECT_EQ(RuleIsHidden(punch, 0, ctx), 0);

  // Symbols that name no settings item.
  EXPECT_EQ(RuleIsDisabledBySymbol(SymbolOf("KPD_ConditionOption"), ValueOf("KDMDUPLEXTYPE_1"), ctx), 1);
  // Every evaluation must take back what it pushed, so after all these queries the shared stack is
  // empty again.
  EXPECT_EQ(ctx->work->evalTop, 0);
}

// The two tests answer -1 so that a caller can tell a symbol without rule node from a rule that
// says no. Applying has nothing to report in that case and gives 0, the same as a walk that asks
// for no page.
TEST(ModelRules, BySymbolWithoutRuleNodeIsMinusOne) {
  ModelContext m(kSmallModel);
  EXPECT_EQ(RuleIsDisabledBySymbol(SymbolOf("KPD_ConditionOption"), 1, m.ctx()), -1);
  EXPECT_EQ(RuleIsHiddenBySymbol(SymbolOf("KPD_ConditionOption"), 1, m.ctx()), -1);
  EXPECT_EQ(RuleApplyBySymbol(SymbolOf("KPD_ConvertDevmode"), 0, m.ctx()), 0);
}

TEST(RuleEvaluator, OperatorsAndComparisonsAreUnsigned) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  const std::uint16_t copies = ItemOf("KPD_Copies");
  // Read as 32 bits the item holds 0xFFFFFFFF. A signed comparison would see -1 and call it less
  // than 5; the first two cases fail if the evaluator compares that way.
  CtxSetItemValue(ctx, copies, static_cast<std::uint64_t>(-1));
  ASSERT_EQ(static_cast<std::uint32_t>(CtxGetItemValueId(ctx, copies)), 0xFFFFFFFFu);
  struct Case {
    std::vector<RuleCell> cells;
    std::int32_t want;
  };
  const std::uint16_t none = 1999;  // no such item
  // The left operand is pushed first, so 2, 3, LessEqual means 2 <= 3. And and Or give truth
  // values, not operands: 0 or 3 is 1, not 3. A reference to an unknown item does not compare
  // equal to 0.
  const Case cases[] = {
      {{Ref(copies), Num(5), Op(RuleOp::Greater), kRuleEndCell}, 1},
      {{Ref(copies), Num(5), Op(RuleOp::Less), kRuleEndCell}, 0},
      {{Num(3), Num(3), Op(RuleOp::GreaterEqual), kRuleEndCell}, 1},
      {{Num(2), Num(3), Op(RuleOp::LessEqual), kRuleEndCell}, 1},
      {{Num(2), Num(3), Op(RuleOp::Equal), kRuleEndCell}, 0},
      {{Num(2), Num(3), Op(RuleOp::NotEqual), kRuleEndCell}, 1},
      {{Num(0), Num(3), Op(RuleOp::And), kRuleEndCell}, 0},
      {{Num(0), Num(3), Op(RuleOp::Or), kRuleEndCell}, 1},
      {{Num(0), Op(RuleOp::Not), kRuleEndCell}, 1},
      {{Ref(none), Num(0), Op(RuleOp::Equal), kRuleEndCell}, 0},
      // Too few operands: 0, nothing left behind.
      {{Op(RuleOp::Equal), kRuleEndCell}, 0},
      {{kRuleEndCell}, 0},
  };
  ctx->work->evalTop = 3;  // an outer evaluation's values stay untouched
  // evalTop counts the held values, so index 2 is the topmost of the three. The case with a lone
  // Equal would find operands here if the evaluator looked below its own starting point; 77 shows
  // whether the slot was written.
  ctx->work->evalStack[2] = 77;
  for (const Case& c : cases) {
    EXPECT_EQ(RuleEvaluate(c.cells.data(), ctx), c.want);
    EXPECT_EQ(ctx->work->evalTop, 3);
  }
  EXPECT_EQ(ctx->work->evalStack[2], 77);
  EXPECT_EQ(RuleEvaluate(nullptr, ctx), 0);
}

// All operands are pushed before the first operator, so the number of operands is also the stack
// depth the program needs. Each And takes two values and leaves one: 127 operands and 126
// operators end with a single value.
TEST(RuleEvaluator, DeepProgramsAndOverflowKeepTheStack) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  // 127 operands joined at the end.
  std::vector<RuleCell> deep(127, Num(1));
  for (int i = 0; i < 126; ++i) deep.push_back(Op(RuleOp::And));
  deep.push_back(kRuleEndCell);
  EXPECT_EQ(RuleEvaluate(deep.data(), ctx), 1);
  // More values than the stack holds: 0, and the top is back.
  std::vector<RuleCell> over(300, Num(1));
  for (int i = 0; i < 299; ++i) over.push_back(Op(RuleOp::And));
  over.push_back(kRuleEndCell);
  EXPECT_EQ(RuleEvaluate(over.data(), ctx), 0);
  EXPECT_EQ(ctx->work->evalTop, 0);
  // Without a stack every condition is 0.
  RuleFreeStack(ctx);
  EXPECT_EQ(RuleEvaluate(deep.data(), ctx), 0);
}

// A computed item whose value is itself a rule that reads the item again.
struct Recursion {
  static inline std::vector<RuleCell> cells;
  static inline int calls = 0;
  static std::int32_t Computed(SettingsContext* ctx, std::uint16_t) {
    ++calls;
    // Adding 1 on the way out makes the final value count the levels that were entered.
    return RuleEvaluate(cells.data(), ctx) + 1;
  }
};

TEST(RuleEvaluator, NestedEvaluationsAreBounded) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  Recursion::cells = {Ref(kRuleComputedFirst), kRuleEndCell};
  Recursion::calls = 0;
  // The sources are shared by all evaluations, not held by the context. The hook is therefore
  // taken out again before the checks, so that it cannot leak into later tests.
  RuleGetSources().computedItem = Recursion::Computed;
  const std::int32_t value = RuleEvaluate(Recursion::cells.data(), ctx);
  RuleGetSources().computedItem = nullptr;
  // The evaluation beyond the limit is refused and gives 0, and each hook call adds 1 to what it
  // got. With a limit of 3 there would be three calls and the values 0, 1, 2, 3, so calls and
  // result both equal the limit.
  EXPECT_EQ(Recursion::calls, kRuleMaxNesting);
  EXPECT_EQ(value, kRuleMaxNesting);
  EXPECT_EQ(ctx->work->evalTop, 0);
  // The depth must unwind along with the stack; a level left counted would shorten the nesting
  // allowed to every later rule of this context.
  EXPECT_EQ(ctx->work->evalDepth, 0);
  // Without a source computed items are 0; the core hooks answer 0 but 1420.
  EXPECT_EQ(RuleEvaluate(Recursion::cells.data(), ctx), 0);
  EXPECT_EQ(JudgeCoreHook(ctx, 1421), 0);
}

// A computed item whose value is a rule that pushes three values of its
// own: it runs while the outer program holds values on the same stack.
struct Inner {
  static inline std::vector<RuleCell> cells;
  static std::int32_t Computed(SettingsContext* ctx, std::uint16_t) { return RuleEvaluate(cells.data(), ctx); }
};

TEST(RuleEvaluator, ValuesHeldAcrossANestedEvaluationKeepTheirPlaces) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  // not ((2 and (5 < 7)) == 9): 1.
  Inner::cells = {Num(2), Num(5), Num(7), Op(RuleOp::Less), Op(RuleOp::And), Num(9), Op(RuleOp::Equal),
                  Op(RuleOp::Not), kRuleEndCell};
  struct Case {
    const char* what;
    std::vector<RuleCell> cells;
    std::int32_t want;
  };
  const RuleCell inner = Ref(kRuleComputedFirst);
  // Inner always gives 1, and the numbers around it are chosen so that a lost or overwritten
  // operand tends to change the answer. In 5 > (6 > inner) both 5 and 6 are held while inner runs:
  // 6 > 1 gives 1, then 5 > 1 gives 1.
  const Case cases[] = {
      {"7 > inner", {Num(7), inner, Op(RuleOp::Greater), kRuleEndCell}, 1},
      {"2 < inner", {Num(2), inner, Op(RuleOp::Less), kRuleEndCell}, 0},
      {"3 >= inner", {Num(3), inner, Op(RuleOp::GreaterEqual), kRuleEndCell}, 1},
      {"0 <= inner", {Num(0), inner, Op(RuleOp::LessEqual), kRuleEndCell}, 1},
      {"1 == inner", {Num(1), inner, Op(RuleOp::Equal), kRuleEndCell}, 1},
      {"9 != inner", {Num(9), inner, Op(RuleOp::NotEqual), kRuleEndCell}, 1},
      {"0 and inner", {Num(0), inner, Op(RuleOp::And), kRuleEndCell}, 0},
      {"0 or inner", {Num(0), inner, Op(RuleOp::Or), kRuleEndCell}, 1},
      {"not inner", {inner, Op(RuleOp::Not), kRuleEndCell}, 0},
      {"5 > (6 > inner)", {Num(5), Num(6), inner, Op(RuleOp::Greater), Op(RuleOp::Greater), kRuleEndCell}, 1},
      {"8 >= (0 or (inner == inner))",
       {Num(8), Num(0), inner, inner, Op(RuleOp::Equal), Op(RuleOp::Or), Op(RuleOp::GreaterEqual), kRuleEndCell},
       1},
  };
  RuleGetSources().computedItem = Inner::Computed;
  // The expected answers below all assume that inner is 1, so this is settled before any of them
  // is tried.
  ASSERT_EQ(RuleEvaluate(Inner::cells.data(), ctx), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(RuleEvaluate(c.cells.data(), ctx), c.want) << c.what;
    EXPECT_EQ(ctx->work->evalTop, 0) << c.what;
    EXPECT_EQ(ctx->work->evalDepth, 0) << c.what;
  }
  RuleGetSources().computedItem = nullptr;
}

// Hand-made consequence rows.
struct Counter {
  static inline int calls = 0;
  // The count goes up and the comma expression then yields 0, so a condition that compares this
  // item with 1 is false each time it is evaluated.
  static std::int32_t Computed(SettingsContext*, std::uint16_t) { return ++calls, 0; }
};

TEST(RuleEvaluator, TransactRows) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  const std::uint16_t copies = ItemOf("KPD_Copies");
  const RuleCell never[] = {Ref(kRuleComputedFirst), Num(1), Op(RuleOp::Equal), kRuleEndCell};
  const RuleCell copiesIsOne[] = {Ref(copies), Num(1), Op(RuleOp::Equal), kRuleEndCell};
  // Action rows begin with the link to the next row, so they are declared from last to first. The
  // 1 in the third field makes this row a page request, and its number 1002 becomes the result of
  // the walk; the rows with 0 there assign a value to an item.
  ActionRow page{nullptr, 1002, 1, 0, 0};
  ActionRow setTwo{&page, copies, 0, 2, 0};
  ActionRow setSeven{nullptr, copies, 0, 7, 0};
  // A false condition repeated is not evaluated again; the row that holds
  // sets copies and asks for a page; the rows after it are not reached.
  TransactRow last{nullptr, 0, Link(&setSeven)};
  TransactRow holds{&last, Link(copiesIsOne), Link(&setTwo)};
  TransactRow again{&holds, Link(never), Link(&setSeven)};
  // The walk goes first, again, holds, last. The first two share the same condition address, which
  // is how the repetition is recognised. A condition link of 0, as in last, means that the row
  // applies without a test.
  TransactRow first{&again, Link(never), Link(&setSeven)};
  Counter::calls = 0;
  RuleGetSources().computedItem = Counter::Computed;
  CtxSetItemValue(ctx, copies, 1);
  EXPECT_EQ(RuleApplyTransacts(&first, ctx), 1002);
  RuleGetSources().computedItem = nullptr;
  // Two rows carry this condition but it ran once. Copies at 2 shows that setTwo was applied
  // before the page request in the same action list, and that neither setSeven row before it nor
  // the one in last took effect.
  EXPECT_EQ(Counter::calls, 1);
  EXPECT_EQ(CtxGetItemValue(ctx, copies), 2u);

  // A repeated condition after one that held is evaluated again, after the
  // assignment made it false.
  ActionRow setThree{nullptr, copies, 0, 3, 0};
  TransactRow second{nullptr, Link(copiesIsOne), Link(&setSeven)};
  TransactRow firstHolds{&second, Link(copiesIsOne), Link(&setThree)};
  // The first walk left copies at 2, so it is put back to 1 to make the first condition hold. The
  // row then sets 3, and 3 == 1 is false; reusing the earlier answer would apply setSeven and
  // leave 7.
  CtxSetItemValue(ctx, copies, 1);
  EXPECT_EQ(RuleApplyTransacts(&firstHolds, ctx), 0);
  EXPECT_EQ(CtxGetItemValue(ctx, copies), 3u);
}

// Assignments to the built-in function item go to the UI when it listens.
struct BuiltIn {
  // Starting from 0 lets the 2 expected below prove that the hook was called with the assigned
  // value.
  static inline std::int32_t code = 0;
  static void Take(SettingsContext*, std::int32_t c) { code = c; }
};

TEST(RuleEvaluator, BuiltInFunctionGoesToTheUi) {
  ModelContext m(kSmallModel);
  ActionRow set{nullptr, item::wdmBuiltInFunc, 0, 2, 0};
  TransactRow row{nullptr, 0, Link(&set)};
  BuiltIn::code = 0;
  RuleGetSources().builtInFunc = BuiltIn::Take;
  EXPECT_EQ(RuleApplyTransacts(&row, m.ctx()), 0);
  RuleGetSources().builtInFunc = nullptr;
  EXPECT_EQ(BuiltIn::code, 2);
  // Handing the function code to the hook is not a change of settings, so the context must not be
  // marked as modified.
  EXPECT_EQ(m.ctx()->work->modified, 0);
}

TEST(ModelReaders, CustomSizeLookupLeavesTheContextUnchanged) {
  ModelContext m(kSmallModel);
  SettingsContext* ctx = m.ctx();
  SettingsItem* type = CtxFindItem(ctx, item::wdmInputFreeSizeType);
  ASSERT_NE(type, nullptr);
  // The item gets a change bit of its own so that a write to it has something to leave in
  // changeFlags; with no bits set, the last check would prove little.
  type->changeBits = 0x10000;
  ctx->work->modified = 0;
  ctx->work->changeFlags = 0;
  const std::uint64_t flags = type->flags;
  const std::uint64_t before = CtxGetItemValue(ctx, item::wdmInputFreeSizeType);
  // The small model does not describe the width, so this covers the lookup that fails. Value,
  // flags and both context marks are compared because restoring the value alone could still leave
  // a mark behind.
  EXPECT_EQ(MdlFindItemNode(item::kdmPaperFreeSizeWidth, ctx), nullptr);
  EXPECT_EQ(CtxGetItemValue(ctx, item::wdmInputFreeSizeType), before);
  EXPECT_EQ(type->flags, flags);
  EXPECT_EQ(ctx->work->modified, 0);
  EXPECT_EQ(ctx->work->changeFlags, 0u);
}

// What the property sheets read of a node and its alerts.
TEST(ModelReaders, OptionsRecordsAndAlertRows) {
  ModelContext m("");
  ASSERT_NE(m.ctx()->model, nullptr);
  const ItemNode* media = m.Node("KPD_kdmMediaType");
  ASSERT_NE(media, nullptr);
  int options = 0;
  // The step needs the node as well as the current entry. Walking to the end must visit as many
  // entries as the choice count reports.
  for (auto* o = static_cast<const ChoiceEntry*>(MdlNodeData(media)); o != nullptr; o = MdlNextOptionNode(media, o)) {
    ++options;
  }
  EXPECT_EQ(options, MdlCountItemChoices(ItemOf("KPD_kdmMediaType"), m.ctx()));
  NumericValueRecord number{};
  // A list node has no numeric record, which is reported by false, not by a zeroed record.
  EXPECT_FALSE(MdlReadNumericRecord(media, &number));
  const ItemNode* copies = m.Node("KPD_Copies");
  ASSERT_NE(copies, nullptr);
  ASSERT_TRUE(MdlReadNumericRecord(copies, &number));
  EXPECT_EQ(static_cast<std::uint32_t>(number.defaultValue), MdlGetItemDefault(ItemOf("KPD_Copies"), m.ctx()));
  EXPECT_LE(number.minimum, number.maximum);

  // The duplex-media alert and its two answers.
  MdlAlertView alert{};
  ASSERT_TRUE(RuleReadAlert(RuleFirstAlert(MdlNodeRule(media)), &alert));
  EXPECT_EQ(alert.messageId, CtxFindMessageByName(m.ctx(), "KPD_Msg372Message")->id);
  EXPECT_EQ(alert.timing, static_cast<std::uint16_t>(AlertTiming::AtOnce));
  EXPECT_NE(alert.condition, nullptr);
  // The media node carries a single alert, so the chain ends here.
  EXPECT_EQ(alert.next, nullptr);
  MdlAlertAnswerView answer{};
  ASSERT_TRUE(RuleReadAlertAnswer(alert.firstAnswer, &answer));
  EXPECT_NE(answer.transacts, nullptr);
  // The view is read from and written to in one call: the next link is passed by value before the
  // second answer replaces the first. The first answer brings consequences to apply, the second
  // names a page to open.
  ASSERT_TRUE(RuleReadAlertAnswer(answer.next, &answer));
  EXPECT_NE(answer.pageId, 0);
  EXPECT_EQ(answer.next, nullptr);
}

// What the graphics job header reads: every node's commands, and the job's
// command groups with their strings.
TEST(ModelReaders, NodeWalkAndCommandGroups) {
  ModelContext m("");
  ASSERT_NE(m.ctx()->model, nullptr);
  int nodes = 0, withCommands = 0;
  for (const ItemNode* n = MdlFirstNode(m.ctx()); n != nullptr; n = MdlNodeNext(n), ++nodes) {
    const char* before = nullptr;
    const char* after = nullptr;
    MdlNodeCommands(n, &before, &after);
    if (before != nullptr || after != nullptr) ++withCommands;
  }
  // The linked walk from the first node is checked against the image walker's own count, so a link
  // that skips or ends early shows up.
  EXPECT_EQ(static_cast<std::uint64_t>(nodes), MdlWalkImage(m.ctx()->model).nodes);
  EXPECT_GT(withCommands, 0);

  // JobStart begins with the universal exit string.
  MdlCommandBlockView block{};
  ASSERT_TRUE(MdlReadCommandBlock(MdlGetCommandGroup(m.ctx(), CommandGroupSlot::JobStart), &block));
  // A null condition means that the command block is not tied to any rule.
  EXPECT_EQ(block.condition, nullptr);
  MdlCommandEntryView entry{};
  ASSERT_TRUE(MdlReadCommandEntry(block.entries, &entry));
  EXPECT_EQ(entry.kind, CommandEntryKind::String);
  ASSERT_NE(entry.text, nullptr);
  // The stored size is larger than the text length, so it covers at least the terminating zero.
  // Code that copies by textSize must not take it for the number of characters.
  EXPECT_GT(entry.textSize, std::strlen(entry.text));
  EXPECT_EQ(std::string(entry.text).rfind("\x1B%-12345X", 0), 0u);
  // The slot count itself is one past the last valid slot and must give null, not an entry read
  // beyond the table.
  EXPECT_EQ(MdlGetCommandGroup(m.ctx(), static_cast<CommandGroupSlot>(kCommandGroupSlots)), nullptr);
}

TEST(ModelReaders, ControlNodeRange) {
  ModelContext m(kSmallModel);
  ControlEntry control{};
  // The node pointer is left null, so the range has to be found through the symbol.
  control.symbol = SymbolOf("KPD_Copies");
  std::int32_t lo = -1, hi = -1;
  ASSERT_EQ(MdlGetControlNodeRange(m.ctx(), &control, &lo, &hi), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 999);
  // A list node has no range.
  control.node = m.Node("KPD_kdmMediaType");
  EXPECT_EQ(MdlGetControlNodeRange(m.ctx(), &control, &lo, &hi), 0);
}

}  // namespace
