// The finishing computed items read from a settings context: family
// members, width limits and the feed direction through the dispatcher, the
// rules and the PJL layer's seam, on the inputs the context holds.
#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/finisher_items.h"

#include <gtest/gtest.h>

#include <random>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_seams.h"
#include "image_text.h"
#include "judge_context.h"

namespace {

using kvdltest::JudgeContext;

// Settings items the finishing predicates read.
enum Item : std::uint16_t {
  kOrientation = 7,  // 1 portrait, 2 landscape
  kSource = 13,
  kOutPaper = 46,
  kPunchOn = 62,
  kStapleOn = 63,
  kPunchType = 120,
  kStapleType = 121,
  kFreeWidth = 340,   // custom size 256
  kFreeOrient = 343,  // 1 portrait
  kTray1Paper = 10175,
  kTray1Orient = 10143,  // 1: loaded landscape
};

// A job on tray 1 whose output paper is loaded there with the orientation
// bit, and a portrait page.
void Job(JudgeContext& j, std::uint16_t paper, std::uint64_t loadedLandscape, std::uint16_t machine = 157) {
  j.SetMachine(machine);
  j.Set({{kSource, 1}, {kOutPaper, paper}, {kTray1Paper, paper}, {kTray1Orient, loadedLandscape}, {kOrientation, 1}});
}

TEST(FinisherItems, DoneWhenCases) {
  {
    JudgeContext j;  // A5 with the 2000 finisher
    Job(j, 11, 0);
    j.Set(item::kdmOutputOptionTypeFin2000, 1);
    EXPECT_EQ(j.Ask(723), 1);
    EXPECT_EQ(j.Ask(725), 0);
  }
  {
    JudgeContext j;  // machine 146 drops 8K and 16K
    Job(j, 517, 0, 146);
    EXPECT_EQ(j.Ask(741), 0);
    EXPECT_EQ(j.Ask(773), 0);
    j.SetMachine(157);
    EXPECT_EQ(j.Ask(741), 1);
  }
  {
    JudgeContext j;  // paper not in the job's tray: F = 0
    Job(j, 9, 0);
    j.Set(kTray1Paper, 8);
    for (std::uint16_t option : {item::kdmOutputOptionTypeFin2000, item::kdmOutputOptionTypeFin1000, item::kdmOutputOptionType14, item::kdmOutputOptionType15, item::kdmOutputOption2TypeFinMF,
                                 item::kdmOutputOption2TypeFin50, item::kdmOutputOption2TypeFin100, item::kdmOutputOption2TypeFin1Dom, item::kdmOutputOption2TypeFIN2NA}) {
      j.Set(option, 1);
    }
    for (std::uint16_t pos : {33, 34, 49, 50, 65, 66, 67, 68}) {
      j.Set({{kStapleOn, 1}, {kStapleType, pos}});
      for (std::uint16_t id : {727, 734, 742, 758, 763, 774, 779, 799, 807, 815}) EXPECT_EQ(j.Ask(id), 0) << id;
    }
  }
  {
    JudgeContext j;  // FinTolvena with B5 portrait
    Job(j, 13, 0);
    j.Set({{item::kdmOutputOption2TypeFin1Dom, 1}, {kStapleOn, 1}});
    for (std::uint16_t orientation : {1, 2}) {
      j.Set(kOrientation, orientation);
      for (std::uint16_t pos : {49, 65, 68}) {
        j.Set(kStapleType, pos);
        EXPECT_EQ(j.Ask(779), 0) << pos << " " << orientation;
      }
    }
  }
  {
    JudgeContext j;  // the 2000 no-punch finisher punches nothing
    Job(j, 8, 0);
    j.Set({{item::kdmOutputOptionTypeFin2000NoPunch, 1}, {item::kdmOutputOptionTypeFin2000NA, 1}, {kPunchOn, 1}});
    for (std::uint16_t pos : {1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51}) {
      j.Set(kPunchType, pos);
      EXPECT_EQ(j.Ask(726), 0) << pos;
    }
  }
  {
    JudgeContext j;  // FinMF with FIN1NA: A4 is small
    Job(j, 9, 0);
    j.Set({{item::kdmOutputOption2TypeFIN1NA, 1}, {kPunchOn, 1}, {kPunchType, 17}});
    EXPECT_EQ(j.Ask(806), 0);
    j.Set({{kTray1Orient, 1}, {kOrientation, 2}});
    EXPECT_EQ(j.Ask(806), 1);
  }
  {
    JudgeContext j;  // the 2250 finisher with punch and staple off
    Job(j, 9, 0);
    j.Set(item::kdmOutputOptionTypeFin2000, 1);
    EXPECT_EQ(JudgeFinishFeedDirection(j.get()), kFinFeedEither);
    EXPECT_EQ(j.Ask(827), 0);
    EXPECT_EQ(j.Ask(828), 0);
    // Punch on at position 1 with a portrait page: portrait feed.
    j.Set({{kPunchOn, 1}, {kPunchType, 1}, {kStapleOn, 1}, {kStapleType, 34}});
    EXPECT_EQ(j.Ask(827), 1);
    EXPECT_EQ(j.Ask(828), 0);
    // The 2250 rules come first: FinTolvena takes no A5, the 2250 does.
    j.Set({{item::kdmOutputOption2TypeFin1Dom, 1}, {kOutPaper, 11}, {kPunchOn, 0}, {kStapleOn, 0}});
    EXPECT_EQ(JudgeFinishFeedDirection(j.get()), kFinFeedEither);
    j.Set(item::kdmOutputOptionTypeFin2000, 0);
    EXPECT_EQ(JudgeFinishFeedDirection(j.get()), kFinFeedNone);
  }
}

TEST(FinisherItems, CustomWidthOnMachine162) {
  // FinByModel slot 2 on machine 162 is kdmOutputOption2TypeFin3000EU2; the
  // custom size is landscape, so it is loaded landscape.
  for (std::uint16_t pos : {17, 18, 19}) {
    JudgeContext j;
    j.SetMachine(162);
    j.Set({{kSource, 1}, {kOutPaper, 256}, {kTray1Paper, 384}, {kFreeOrient, 2}, {item::kdmOutputOption2TypeFin3000EU2, 1}});
    j.Set({{kPunchOn, 1}, {kPunchType, pos}, {kOrientation, pos == 17 ? 2u : 1u}});
    j.Set(kFreeWidth, 10865);
    EXPECT_EQ(j.Ask(814), 0) << pos;
    EXPECT_EQ(j.Ask(746), 0) << pos;
    EXPECT_EQ(j.Ask(744), 0) << pos;
    j.Set(kFreeWidth, 10866);
    EXPECT_EQ(j.Ask(814), 1) << pos;
    EXPECT_EQ(j.Ask(746), 1) << pos;
    // A width stored above 32767 dots reads negative.
    j.Set(kFreeWidth, 40000);
    EXPECT_EQ(j.Ask(814), 0) << pos;
    EXPECT_EQ(j.Ask(743), 0) << pos;
  }
}

TEST(FinisherItems, WidthLimitItems) {
  struct Case {
    std::uint16_t paper, widthItem;
    std::uint64_t width;
    int strict;
  };
  const Case cases[] = {
      {256, 340, 8502, 1},  {256, 340, 8501, 0}, {448, 344, 8502, 1}, {384, 1118, 8000, 0},
      {393, 1154, 9000, 1}, {449, 0, 0, 1},      {9, 0, 0, 1},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.Set(kOutPaper, c.paper);
    if (c.widthItem != 0) j.Set(c.widthItem, c.width);
    EXPECT_EQ(j.Ask(743), c.strict) << c.paper;
    EXPECT_EQ(j.Ask(745), c.strict) << c.paper;
    // No finisher option asks for a limit of its own.
    EXPECT_EQ(j.Ask(744), 1) << c.paper;
    EXPECT_EQ(j.Ask(746), 1) << c.paper;
    EXPECT_EQ(JudgeFreeSizeWidthLimit(j.get(), 1, c.paper), c.strict);
  }
  // The EU group at four-hole positions.
  JudgeContext j;
  j.Set({{kOutPaper, 385}, {1122, 12045}, {item::kdmOutputOption2TypeFIN3EU, 1}, {kPunchType, 33}});
  EXPECT_EQ(j.Ask(744), 0);
  EXPECT_EQ(j.Ask(746), 0);
  j.Set(kPunchType, 1);
  EXPECT_EQ(j.Ask(746), 1);
  // On machine 157 FIN2EU is also FinByModel slot 2, which asks for the NA
  // limit: 12045 passes the plain test, the four-hole test still fails.
  j.Set({{item::kdmOutputOption2TypeFIN3EU, 0}, {item::kdmOutputOption2TypeFIN2EU, 1}, {kPunchType, 33}});
  EXPECT_EQ(j.Ask(744), 1);
  EXPECT_EQ(j.Ask(746), 0);
  // Another paper code than the output paper: its own width item (the NA
  // limit of slot 2).
  EXPECT_EQ(JudgeFreeSizeWidthLimit(j.get(), 0, 448), 0);
  j.Set(344, 10866);
  EXPECT_EQ(JudgeFreeSizeWidthLimit(j.get(), 0, 448), 1);
}

TEST(FinisherItems, RulesAndTheForceFeedSeam) {
  JudgeContext j;
  Job(j, 9, 0);
  j.Set({{item::kdmOutputOptionTypeFin2000, 1}, {kStapleOn, 1}, {kStapleType, 33}});
  // KPD_Fin2250StapleTypeSupport == 1
  const RuleCell rule[] = {RuleMakeCell(RuleCellKind::ItemRef, 727), RuleMakeCell(RuleCellKind::Constant, 1),
                           RuleMakeCell(RuleCellKind::Operator, static_cast<std::uint16_t>(RuleOp::Equal)),
                           kRuleEndCell};
  EXPECT_EQ(RuleEvaluate(rule, j.get()), 1);
  j.Set(kOrientation, 2);
  EXPECT_EQ(RuleEvaluate(rule, j.get()), 0);

  MdlInstallSeams();
  auto feed = CtxSeams().judgeFinishFeed;
  ASSERT_NE(feed, nullptr);
  // Staple 33 on a landscape page needs landscape feed.
  EXPECT_EQ(feed(j.get(), 1), 0);
  EXPECT_EQ(feed(j.get(), 2), 1);
  j.Set(kOrientation, 1);
  EXPECT_EQ(feed(j.get(), 1), 1);
  EXPECT_EQ(feed(j.get(), 2), 0);
  EXPECT_EQ(feed(j.get(), 0), 0);
  EXPECT_EQ(feed(j.get(), 3), 0);
}

// The sample description refuses the staple switch for a paper size the
// finisher cannot staple, read through the staple-support computed item.
TEST(FinisherItems, SampleRuleOverTheStapleSupportSize) {
  kvdltest::FlatImage img = kvdltest::FlattenSample();
  ASSERT_NE(img.end, 0u);
  MdlRelocateImage(img.data());
  JudgeContext j;
  j.get()->model = img.data();
  const ItemNode* staple = MdlFindNodeBySymbol(CtxFindSymbolByName("KPD_FuncSelectStaple")->number, j.get());
  ASSERT_NE(staple, nullptr);
  struct Case {
    std::uint16_t paper;
    int disabled;
  };
  // A4, Letter, 16K and B4 are in the list; A5, HLT, A3 wide and the custom
  // size are not.
  const Case cases[] = {{9, 0}, {1, 0}, {93, 0}, {12, 0}, {11, 1}, {6, 1}, {512, 1}, {256, 1}};
  for (const Case& c : cases) {
    j.Set(kOutPaper, c.paper);
    EXPECT_EQ(j.Ask(725), 1 - c.disabled) << c.paper;
    EXPECT_EQ(RuleIsDisabled(staple, 0, j.get()), c.disabled) << c.paper;
  }
  // No finisher needs to be installed, and the loading plays no part.
  j.Set({{kOutPaper, 11}, {item::kdmOutputOptionTypeFin2000, 1}, {kSource, 1}, {kTray1Paper, 11}});
  EXPECT_EQ(RuleIsDisabled(staple, 0, j.get()), 1);
}

// Each installed option item lands on its own bit of the record.
TEST(FinisherItems, OptionItemsReadIntoTheirBits) {
  int found = 0;
  for (std::uint16_t id = kFinOptionFirst; id <= kFinOptionLast; ++id) {
    JudgeContext j;
    if (CtxFindItem(j.get(), id) == nullptr) continue;
    j.Set(id, 1);
    FinInputs in{};
    JudgeReadFinisherInputs(j.get(), kFinNeedOptions, nullptr, 9, FinOptionSet{~std::uint64_t{0}, 0}, &in);
    if (in.options != 0) {
      EXPECT_EQ(in.options, std::uint64_t{1} << (id - kFinOptionFirst)) << id;
      ++found;
    }
  }
  EXPECT_EQ(found, 35);
  // The model slots follow the machine: slot 2 is FIN2EU on 157, FIN4EU on 165.
  for (auto [machine, option] : {std::pair<std::uint16_t, std::uint16_t>{157, item::kdmOutputOption2TypeFIN2EU}, {165, item::kdmOutputOption2TypeFIN4EU}}) {
    JudgeContext j;
    j.SetMachine(machine);
    j.Set(option, 1);
    FinInputs in{};
    JudgeReadFinisherInputs(j.get(), kFinNeedOptions, nullptr, 9, FinOptionSet{0, 0xF}, &in);
    EXPECT_EQ(in.modelSlots, 2) << machine;
  }
}

// The dispatcher reads only what each member needs; its answers equal the
// engine's on a record read in full.
TEST(FinisherItems, DispatcherMatchesFullRecords) {
  std::mt19937 rng(1214);
  const std::uint16_t papers[] = {1, 5, 6, 8, 9, 11, 12, 13, 93, 256, 512, 517};
  const std::uint16_t machines[] = {138, 144, 146, 150, 151, 157, 158, 162, 165};
  const std::uint16_t options[] = {item::kdmOutputOptionTypeFin2000, item::kdmOutputOptionTypeFin2000NA, item::kdmOutputOptionTypeFin3000, item::kdmOutputOptionTypeFin2000NoPunch,
                                   item::kdmOutputOptionTypeFin1000, item::kdmOutputOptionTypeFinBF,     item::kdmOutputOptionType14,  item::kdmOutputOptionType15,
                                   item::kdmOutputOption2TypeFinMF,   item::kdmOutputOption2TypeFIN1NA,    item::kdmOutputOption2TypeFin50,   item::kdmOutputOption2TypeFIN2NA,
                                   item::kdmOutputOption2TypeFIN2EU,  item::kdmOutputOption2TypeFin100,    item::kdmOutputOption2TypeFIN3EU,  item::kdmOutputOption2TypeFIN3NoPunch,
                                   item::kdmOutputOption2TypeFIN4NA2, item::kdmOutputOption2TypeFIN4EU,    item::kdmOutputOption2TypeFin2Dom, item::kdmOutputOption2TypeFin3000EU2};
  const std::uint16_t staple[] = {33, 34, 49, 50, 65, 66, 67, 68};
  const std::uint16_t punch[] = {1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66};
  for (int round = 0; round < 60; ++round) {
    JudgeContext j;
    const std::uint16_t paper = papers[rng() % std::size(papers)];
    Job(j, paper, rng() & 1, machines[rng() % std::size(machines)]);
    for (int k = 0; k < 3; ++k) j.Set(options[rng() % std::size(options)], 1);
    j.Set({{kOrientation, 1 + (rng() & 1)}, {kStapleOn, rng() & 1}, {kPunchOn, rng() & 1}});
    j.Set({{kStapleType, staple[rng() % std::size(staple)]}, {kPunchType, punch[rng() % std::size(punch)]}});
    j.Set({{kFreeWidth, 9000 + rng() % 4000}, {kFreeOrient, 1 + (rng() & 1)}});

    FinInputs full{};
    const auto all = static_cast<std::uint8_t>(kFinNeedLoading | kFinNeedLandscape | kFinNeedFinishing | kFinNeedWidth |
                                               kFinNeedOptions);
    JudgeReadFinisherInputs(j.get(), all, nullptr, paper, FinOptionSet{~std::uint64_t{0}, 0xF}, &full);
    for (int f = 0; f < kFinFamilyCount; ++f) {
      const auto family = static_cast<FinFamily>(f);
      JudgeReadFinisherInputs(j.get(), kFinNeedGate, &family, paper, FinOptionSet{}, &full);
    }
    for (const FinItemRow& row : kFinItemRows) {
      ASSERT_EQ(j.Ask(row.id), FinJudgeMember(full, row.family, row.member)) << row.id << " round " << round;
    }
    ASSERT_EQ(JudgeFinishFeedDirection(j.get()), FinFeedDirection(full)) << round;
    ASSERT_EQ(j.Ask(746), FinWidthLimit(full, 0, true)) << round;
  }
}

}  // namespace
