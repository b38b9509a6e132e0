// The computed-item dispatcher, the effective orientation and the cached
// predicate inputs.
#include <gtest/gtest.h>

#include <set>

#include "../context_fixture.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/tray_tables.h"
#include "image_text.h"
#include "judge_context.h"

namespace {

using kvdltest::JudgeContext;

RuleCell Ref(std::uint16_t item) { return RuleMakeCell(RuleCellKind::ItemRef, item); }
RuleCell Num(std::uint16_t v) { return RuleMakeCell(RuleCellKind::Constant, v); }
RuleCell Op(RuleOp op) { return RuleMakeCell(RuleCellKind::Operator, static_cast<std::uint16_t>(op)); }

bool SlotsEmpty(const SettingsWorkArea* work) {
  for (const SettingsItem* slot : work->judgeInputs) {
    if (slot != nullptr) return false;
  }
  return true;
}

TEST(ComputedItems, RowsAreFoundByIdAndUnbuiltIdsReadNothing) {
  std::set<std::uint16_t> ids;
  for (const ComputedRow& row : JudgeComputedRows()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_GE(row.id, kRuleComputedFirst);
    EXPECT_LE(row.id, kRuleComputedLast);
  }
  JudgeContext j;
  // Everything a predicate might read is set; ids without a row still
  // answer 0 and no input slot is filled.
  j.Set({{7, 1}, {56, 1}, {92, 1}, {10175, 9}, {8, 9}});
  for (std::uint16_t id = 847; id <= 914; ++id) EXPECT_EQ(j.Ask(id), 0) << id;
  for (std::uint16_t id = kRuleComputedFirst; id <= kRuleComputedLast; ++id) {
    if (!ids.count(id)) {
      EXPECT_EQ(j.Ask(id), 0) << id;
    }
  }
  EXPECT_EQ(j.Ask(863), 0);
  EXPECT_TRUE(SlotsEmpty(j.get()->work));
  // Ids outside the range, also as negative 16-bit numbers, answer 0.
  for (std::uint16_t id : {0, 1, 722, 915, 0x8000 + 819, 0xFFFF}) EXPECT_EQ(j.Ask(id), 0) << id;
  EXPECT_EQ(JudgeComputedItem(nullptr, 863), 0);
}

// Ids that ask the same question share one predicate.
TEST(ComputedItems, SameQuestionSamePredicate) {
  const auto judgeOf = [](std::uint16_t id) -> ComputedPredicate {
    for (const ComputedRow& row : JudgeComputedRows()) {
      if (row.id == id) return row.judge;
    }
    return nullptr;
  };
  for (auto [a, b] : {std::pair<std::uint16_t, std::uint16_t>{824, 829}, {743, 745}}) {
    EXPECT_EQ(judgeOf(a), judgeOf(b)) << a << " " << b;
  }
  EXPECT_NE(judgeOf(824), nullptr);
}

TEST(ComputedItems, EffectiveOrientation) {
  struct Case {
    std::uint16_t orientation, nupOn, nupType, duplexOn, duplexType;
    int want;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0},    {2, 0, 0, 0, 0, 1},     // plain portrait, landscape
      {1, 1, 1, 0, 0, 1},    {2, 1, 1, 0, 0, 0},     // 2-up turns the page
      {1, 1, 18, 0, 0, 1},   {1, 1, 19, 0, 0, 0},    // 19 and above do not
      {1, 0, 5, 0, 0, 0},    {2, 0, 1, 0, 0, 1},     // N-up off
      {1, 0, 0, 1, 17, 1},   {2, 0, 0, 1, 22, 0},    // duplex booklet types
      {1, 0, 0, 1, 16, 0},   {1, 1, 19, 1, 17, 1},   // 16 does not; N-up 19 falls through to duplex
      {1, 1, 2, 1, 17, 1},   {3, 0, 0, 0, 0, 1},     // only 1 is portrait
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.Set({{7, c.orientation}, {56, c.nupOn}, {92, c.nupType}, {58, c.duplexOn}, {94, c.duplexType}});
    EXPECT_EQ(JudgeEffectiveOrientation(j.get()), c.want)
        << c.orientation << " nup " << c.nupOn << "/" << c.nupType << " duplex " << c.duplexOn << "/" << c.duplexType;
    EXPECT_EQ(j.Ask(819), c.want);
  }
}

TEST(ComputedItems, RulesReadComputedItemsThroughTheDispatcher) {
  JudgeContext j;
  // KPD_PrintPaperOrient == 1
  const RuleCell rule[] = {Ref(819), Num(1), Op(RuleOp::Equal), kRuleEndCell};
  j.Set({{7, 1}, {56, 1}, {92, 2}});
  EXPECT_EQ(RuleEvaluate(rule, j.get()), 1);
  j.Set(56, 0);
  EXPECT_EQ(RuleEvaluate(rule, j.get()), 0);
}

// The sample description's rules over computed items: the two-staples-left
// position is refused while the sheet lies landscape, and the tray-1 alert
// follows what tray 1 holds.
TEST(ComputedItems, SampleRulesOverComputedItems) {
  kvdltest::FlatImage img = kvdltest::FlattenSample();
  ASSERT_NE(img.end, 0u);
  MdlRelocateImage(img.data());
  JudgeContext j;
  j.get()->model = img.data();
  const ItemNode* staple = MdlFindNodeBySymbol(CtxFindSymbolByName("KPD_StapleType")->number, j.get());
  const ItemNode* paper = MdlFindNodeBySymbol(CtxFindSymbolByName("KPD_PaperSize")->number, j.get());
  ASSERT_NE(staple, nullptr);
  ASSERT_NE(paper, nullptr);
  const std::uint16_t left2 = CtxFindValueSymbolByName("KDMSTAPLETYPE_67")->valueId;
  struct Case {
    std::uint16_t orientation, nupOn, nupType;
    int disabled;
  };
  const Case cases[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {1, 1, 2, 1}, {2, 1, 2, 0}, {1, 1, 19, 0}};
  for (const Case& c : cases) {
    j.Set({{7, c.orientation}, {56, c.nupOn}, {92, c.nupType}});
    EXPECT_EQ(RuleIsDisabled(staple, left2, j.get()), c.disabled) << c.orientation << " " << c.nupOn << "/" << c.nupType;
  }
  // Tray 1 chosen without the job's paper in it raises the alert; with A4
  // loaded (either way round) it does not.
  j.Set({{13, kTrayCode1}, {46, 9}, {10175, 8}});
  const std::uint16_t alert = RuleGetActiveAlert(paper, j.get());
  EXPECT_NE(alert, 0);
  j.Set({{10175, 9}, {10143, 1}});
  EXPECT_EQ(RuleGetActiveAlert(paper, j.get()), 0);
}

TEST(ComputedItems, ProcessAttachInstallsTheDispatcherAndTheOrientationJudge) {
  // Every seam and rule source goes back as it was: later tests in this
  // process count on the seams they set themselves.
  const SettingsSeams seams = CtxSeams();
  const auto sources = RuleGetSources();
  MdlInstallSeams();
  EXPECT_EQ(RuleGetSources().computedItem, JudgeComputedItem);
  RuleGetSources() = sources;
  CtxSeams() = seams;
  CtxSetOrientationJudge(nullptr);
}

TEST(ComputedInputs, FirstReadRemembersTheItemLaterReadsFollowIt) {
  JudgeContext j;
  SettingsWorkArea* work = j.get()->work;
  const auto slot = [&](JudgeInput in) { return work->judgeInputs[static_cast<int>(in)]; };
  j.Set(13, 261);
  EXPECT_EQ(JudgeInputCode(j.get(), JudgeInput::JobSource), 261);
  EXPECT_EQ(slot(JudgeInput::JobSource), CtxFindItem(j.get(), 13));
  j.Set(13, 0xFFFF);
  EXPECT_EQ(JudgeInputCode(j.get(), JudgeInput::JobSource), -1) << "signed 16-bit";
  // Uncached inputs leave their slot empty.
  j.Set(127, 4);
  EXPECT_EQ(JudgeReadInput(j.get(), JudgeInput::BackCoverTray), 4u);
  EXPECT_EQ(slot(JudgeInput::BackCoverTray), nullptr);
  // Two inputs of one item keep their own slots.
  EXPECT_EQ(JudgeReadInput(j.get(), JudgeInput::LctPaper), 0u);
  EXPECT_EQ(slot(JudgeInput::Tray5Paper), nullptr);
  JudgeResetInputs(work);
  EXPECT_TRUE(SlotsEmpty(work));
}

TEST(ComputedInputs, MachineDependentInputsAndSets) {
  struct Case {
    std::uint16_t machine;
    std::uint16_t tray5Paper, slot1, slot3;
    int autoSource, autoSourceVariant0, manualAlways;
  };
  const Case cases[] = {
      {157, 10200, 10090, 10092, 0, 0, 0}, {144, 10179, 10090, 10092, 1, 1, 0}, {150, 10179, 10090, 10092, 1, 1, 0},
      {158, 10200, 10098, 10100, 1, 1, 0}, {165, 10200, 10098, 10100, 1, 1, 0}, {162, 10200, 10078, 10092, 1, 1, 0},
      {145, 10200, 10090, 10092, 1, 0, 0}, {148, 10200, 10090, 10092, 1, 0, 0}, {164, 10200, 10090, 10092, 1, 1, 1},
      {143, 10200, 10090, 10092, 0, 0, 1},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(c.machine);
    EXPECT_EQ(JudgeInputItem(j.get(), JudgeInput::Tray5Paper), c.tray5Paper) << c.machine;
    EXPECT_EQ(JudgeInputItem(j.get(), JudgeInput::ModelSlot1), c.slot1) << c.machine;
    EXPECT_EQ(JudgeInputItem(j.get(), JudgeInput::ModelSlot3), c.slot3) << c.machine;
    EXPECT_EQ(JudgeIsAutoSourceModel(j.get()), c.autoSource) << c.machine;
    EXPECT_EQ(JudgeMachineIn(j.get(), MachineSet::ManualTrayAlways), c.manualAlways) << c.machine;
    j.SetVariant(0);
    EXPECT_EQ(JudgeIsAutoSourceModel(j.get()), c.autoSourceVariant0) << c.machine;
  }
}

TEST(ComputedInputs, FinisherGroups) {
  struct Case {
    std::uint16_t machine, option;
    FinGroup group;
    int want;
  };
  const Case cases[] = {
      {157, 10077, FinGroup::Fin2000Kind, 1}, {157, 10077, FinGroup::Fin2250, 1},
      {157, 10081, FinGroup::Fin3000Kind, 1}, {157, 10081, FinGroup::Fin2000Kind, 0},
      {157, 10049, FinGroup::Fin1000, 1},     {157, 10059, FinGroup::FinBF11, 1},
      {157, 10060, FinGroup::Fin500, 1},      {157, 10061, FinGroup::FinVesquin, 1},
      {157, 10089, FinGroup::FinMF, 1},       {157, 10093, FinGroup::Fin50, 1},
      {157, 10097, FinGroup::Fin100, 1},      {157, 10103, FinGroup::FinTolvena, 1},
      {157, 10103, FinGroup::FinTolvenaBase, 0}, {157, 10101, FinGroup::FinTolvenaBase, 1},
      {157, 10092, FinGroup::FinByModel, 1},  {162, 10092, FinGroup::FinByModel, 0},  // slot 3 ignored on 162
      {162, 10080, FinGroup::FinByModel, 1},  {158, 10100, FinGroup::FinByModel, 1},
      {158, 10090, FinGroup::FinByModel, 0},  {157, 0, FinGroup::FinMF, 0},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(c.machine);
    if (c.option != 0) j.Set(c.option, 1);
    EXPECT_EQ(JudgeHasFinisher(j.get(), c.group), c.want) << c.machine << " " << c.option;
  }
}

// A new context never starts with the remembered items of the template or
// of another context, and reading on the template remembers nothing.
class ComputedInputsContextTest : public kvdltest::ContextTest {};

TEST_F(ComputedInputsContextTest, SlotsBelongToEachContext) {
  auto* tmpl = const_cast<SettingsContext*>(CtxGetTemplate());
  EXPECT_EQ(JudgeReadInput(tmpl, JudgeInput::Orientation), 0u);
  EXPECT_TRUE(SlotsEmpty(tmpl->work));
  SettingsContext* a = Create(0, CallerKindUi);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(SlotsEmpty(a->work));
  CtxSetItemValue(a, 7, 2);
  EXPECT_EQ(JudgeReadInput(a, JudgeInput::Orientation), 2u);
  SettingsContext* b = Create(0, CallerKindUi);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(SlotsEmpty(b->work));
  CtxSetItemValue(b, 7, 1);
  EXPECT_EQ(JudgeReadInput(b, JudgeInput::Orientation), 1u);
  EXPECT_EQ(b->work->judgeInputs[static_cast<int>(JudgeInput::Orientation)], CtxFindItem(b, 7));
  CtxRelease(a, CtxReleaseDestroy);
  CtxRelease(b, CtxReleaseDestroy);
}

}  // namespace
