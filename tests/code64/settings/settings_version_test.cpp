// Settings versions: the comparison, the conversion steps a model's rule
// takes, and the verdict on a DEVMODE's private version.
#include <gtest/gtest.h>

#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/model/rule_evaluator.h"
#include "model/model_context.h"

namespace kvdltest {
namespace {

// An older version gives OlderStep just where both numbers are in the 300s. 250 against 260 is
// NotComparable although the two share their hundreds, and 412 is NotOlder because it is the
// higher number.
TEST(SettingsVersion, CompareTable) {
  struct Case {
    std::uint32_t a, b;
    VersionRelation relation;
  };
  const Case cases[] = {
      {318, 322, VersionRelation::OlderStep},     {310, 322, VersionRelation::OlderStep},
      {322, 322, VersionRelation::NotOlder},      {325, 322, VersionRelation::NotOlder},
      {412, 322, VersionRelation::NotOlder},      {222, 322, VersionRelation::NotComparable},
      {250, 260, VersionRelation::NotComparable}, {250, 322, VersionRelation::NotComparable},
      {300, 399, VersionRelation::OlderStep},
  };
  for (const Case& c : cases) EXPECT_EQ(EnvCompareVersion(c.a, c.b), c.relation) << c.a << " " << c.b;
}

// A model whose conversion rule hands each step to the built-in function,
// which records the step and may jump ahead.
const char* const kConvertModel =
    "*Action 1=Step: { KPD_BuiltInFunc 1 }\n"
    "*Transact 1=ConvertStep: { NULL Step }\n"
    "*Exclusive: {\n"
    "  KPD_ConvertDevmode NULL NULL NULL NULL ConvertStep NULL NULL\n"
    "}\n";

struct StepLog {
  static inline std::vector<std::uint64_t> steps;
  // 0 equals no step, so a case with 0 never jumps.
  static inline std::uint64_t jumpAt = 0;
  static void Take(SettingsContext* ctx, std::int32_t) {
    const std::uint64_t step = CtxGetItemValue(ctx, item::wdmConvertVersion);
    steps.push_back(step);
    // The step lives in the item and not in an argument, so the function can move it. From 318 to
    // 322 with a jump at 320, steps 319 and 320 run; the item then reads 322 and the walk ends
    // without 321 and 322.
    if (step == jumpAt) CtxSetItemValue(ctx, item::wdmConvertVersion, 322);
  }
};

TEST(SettingsVersion, ConversionStepsRunOncePerStep) {
  ModelContext m(kConvertModel);
  ASSERT_NE(m.ctx()->model, nullptr);
  // A process-wide hook; it is set back to null at the end so that no later test records into
  // StepLog.
  RuleGetSources().builtInFunc = StepLog::Take;
  struct Case {
    std::uint32_t from, to;
    std::uint64_t jumpAt;
    std::vector<std::uint64_t> steps;
  };
  // The starting version is not a step and the target is: 318 to 322 runs 319, 320, 321 and 322,
  // and equal versions run none.
  const Case cases[] = {
      {318, 322, 0, {319, 320, 321, 322}},
      {318, 322, 320, {319, 320}},
      {310, 322, 0, {311, 312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322}},
      {322, 322, 0, {}},
  };
  for (const Case& c : cases) {
    StepLog::steps.clear();
    StepLog::jumpAt = c.jumpAt;
    EXPECT_EQ(CtxRunConvertSteps(c.from, c.to, m.ctx()), 1);
    EXPECT_EQ(StepLog::steps, c.steps) << c.from << " jump " << c.jumpAt;
  }
  RuleGetSources().builtInFunc = nullptr;
}

TEST(SettingsVersion, ModelWithoutTheRuleConvertsNothing) {
  ModelContext m("*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 3 1 999\"\n*CloseUI\n");
  CtxSetItemValue(m.ctx(), item::wdmConvertVersion, 0);
  // The symbol exists, the model has no rule for it: the steps still walk
  // but nothing is applied.
  EXPECT_EQ(CtxRunConvertSteps(318, 322, m.ctx()), 1);
  // A null context is the one case here that returns 0; a model without the rule still counts as
  // success.
  EXPECT_EQ(CtxRunConvertSteps(318, 322, nullptr), 0);
}

TEST(SettingsVersion, DevmodeVerdict) {
  EXPECT_EQ(DmCheckVersion(nullptr), -1);
  // Zero-filled, with only the private version written, so the verdict rests on that field alone.
  std::vector<BYTE> dm(kDmTotalSize);
  struct Case {
    std::uint32_t version;
    int verdict;
  };
  // The verdicts match the comparison with 322 above: 1 for OlderStep, 0 for NotOlder, 2 for
  // NotComparable. A null DEVMODE gives -1.
  for (const Case& c : {Case{318, 1}, Case{322, 0}, Case{412, 0}, Case{222, 2}}) {
    std::memcpy(dm.data() + kDmPrivVersion, &c.version, 4);
    EXPECT_EQ(DmCheckVersion(reinterpret_cast<const DEVMODEW*>(dm.data())), c.verdict) << c.version;
  }
}

}  // namespace
}  // namespace kvdltest
