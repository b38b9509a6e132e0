// Same-size, same-paper and paper-kind predicates through the dispatcher:
// the per-machine tables, the job source's automatic selection, the manual
// feed and the feed-kind check.
#include <gtest/gtest.h>

#include "code64/settings/model/paper_kinds.h"
#include "code64/settings/model/tray_tables.h"
#include "judge_context.h"

namespace {

using namespace kvdltest;


int Rows(const PaperKindRow* row) {
  int n = 0;
  while (row[n].paper != 0) ++n;
  return n;
}
int Trays(const std::int16_t* list) {
  int n = 0;
  while (list[n] != 0) ++n;
  return n;
}

TEST(PaperKinds, TablesByMachine) {
  for (std::uint16_t m : {144, 158, 173}) {
    ASSERT_NE(JudgePaperKindTable(m), nullptr) << m;
    EXPECT_EQ(Rows(JudgePaperKindTable(m)), 31) << m;
  }
  ASSERT_NE(JudgePaperKindTable(162), nullptr);
  EXPECT_EQ(Rows(JudgePaperKindTable(162)), 33);
  EXPECT_EQ(JudgePaperKindTable(157), nullptr);
  EXPECT_EQ(JudgeTrayList(157), nullptr);
  EXPECT_EQ(Trays(JudgeTrayList(144)), 7);
  for (std::uint16_t m : {158, 173, 162}) EXPECT_EQ(JudgeTrayList(m)[4], kTrayCodeLct) << m;

  struct Case {
    std::uint16_t machine;
    std::int32_t paper;
    int kind;
  };
  const Case cases[] = {
      {144, kA3, 1},    {144, kA4, 2},    {144, kLetter, 2}, {144, kA5, 3}, {158, 393, 3}, {173, 448, 3},
      {144, kA3Wide, 0}, {162, kA3Wide, 1}, {162, 256, 3},  {157, kA3, 0}, {162, 2, 0},   {162, 9 + 0x10000, 2},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(c.machine);
    EXPECT_EQ(JudgePaperKind(j.get(), c.paper), c.kind) << c.machine << " " << c.paper;
  }
}

// Items 842-846 on machines with and without tables.
TEST(PaperKinds, KindItemsFollowTheOutputPaper) {
  JudgeContext j;
  j.Set({{kOutPaper, kA3}, {kTray1Paper, kA3}, {kTray2Paper, kA4}, {kTray3Paper, kA5}});
  for (std::uint16_t id = 842; id <= 846; ++id) EXPECT_EQ(j.Ask(id), 0) << "machine 157: " << id;
  JudgeContext wide;
  wide.SetMachine(162);
  wide.Set(kOutPaper, kA3Wide);
  EXPECT_EQ(wide.Ask(842), 1);
  EXPECT_EQ(wide.Ask(844), 0);
}

// The per-machine tables follow kdmMachineID; every other branch follows
// the driver constants' machine id.
TEST(PaperKinds, TablesFollowTheMachineItemBranchesTheConstant) {
  JudgeContext j;
  j.SetMachine(157, false);
  j.Set(35, 162);
  j.Set({{kOutPaper, kA3Wide}, {kSource, 261}, {kLctPaper, kA3Wide}});
  EXPECT_EQ(j.Ask(842), 1) << "machine 162's kind table";
  EXPECT_EQ(j.Ask(830), 1) << "tray code 261 reads the large-capacity tray on 157";
  JudgeContext k;
  k.SetMachine(162, false);
  k.Set({{kOutPaper, kA3Wide}});
  EXPECT_EQ(k.Ask(842), 0) << "kdmMachineID 0 has no table";
}

TEST(PaperKinds, SameSize) {
  struct Case {
    std::uint16_t id, item;
  };
  const Case cases[] = {
      {821, kTray1Paper}, {822, kTray2Paper}, {823, kTray3Paper}, {824, kTray4Paper}, {829, kTray4Paper},
      {825, kLctPaper},   {830, kTray5Paper}, {832, kTray6Paper}, {833, kTray7Paper}, {826, kManualPaper},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(144);  // tray code 261 is tray 5
    j.Set({{kOptManual, 1}, {kOutPaper, kA4}});
    EXPECT_EQ(j.Ask(c.id), 0) << c.id;
    j.Set(c.item, kA4);
    EXPECT_EQ(j.Ask(c.id), 1) << c.id;
    // Either orientation.
    j.Set(kTray1Orient, 1);
    EXPECT_EQ(j.Ask(c.id), 1) << c.id;
    EXPECT_EQ(j.Ask(824), j.Ask(829)) << c.id;
    // Automatic selection sees every slot but the large-capacity tray,
    // which is not installed.
    EXPECT_EQ(j.Ask(820), c.item != kLctPaper) << c.id;
  }
}

TEST(PaperKinds, SamePaper) {
  // Machine 157 compares the cover tray's paper with tray 1 when the job
  // source is automatic; machine 158 with the unlocked candidates. The cover
  // tray (tray 3, locked) holds A4; tray 2 holds A4.
  struct Case {
    std::uint16_t machine, tray1Paper;
    bool tray2Locked;
    std::int32_t want;
  };
  const Case cases[] = {{157, kA3, false, 0}, {157, kA4, false, 1}, {158, kA3, false, 1}, {158, kA3, true, 0}};
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(c.machine);
    j.Set({{kSource, kTrayCodeAuto}, {kCoverTray, kTrayCode3}, {kTray3Paper, kA4}, {10241, 1}, {kTray1Paper, c.tray1Paper},
           {kTray2Paper, kA4}, {10240, c.tray2Locked}});
    EXPECT_EQ(j.Ask(836), c.want) << c.machine << " tray 1 " << c.tray1Paper << " locked " << c.tray2Locked;
  }
  JudgeContext j;
  j.Set({{kSource, 1}, {kTray1Paper, kA4}, {kTray3Paper, kA4}});
  const std::pair<std::uint16_t, std::uint16_t> inserts[] = {
      {836, kCoverTray}, {837, kMarkTray}, {838, kBackCoverTray}, {839, kChapterTray}, {840, kReverseCoverTray}};
  for (const auto& [id, item] : inserts) {
    EXPECT_EQ(j.Ask(id), 0) << id << ": tray code 0 cannot be read";
    j.Set(item, kTrayCode3);
    EXPECT_EQ(j.Ask(id), 1) << id;
    // Loaded the other way round: no match.
    j.Set(10145, 1);
    EXPECT_EQ(j.Ask(id), 0) << id;
    j.Set(10145, 0);
    // Tray code 4 without manual and multi slots reads nothing.
    j.Set(item, kTrayCodeManual);
    EXPECT_EQ(j.Ask(id), 0) << id;
    j.Set(item, 0);
  }
}

TEST(PaperKinds, ManualFeed) {
  struct Case {
    std::uint16_t item;
    std::uint64_t value;
    std::uint16_t switchItem;
    int want;
  };
  const Case cases[] = {
      {kSource, 4, 0, 0},
      {kCoverTray, 4, kCoverOn, 0},
      {kCoverTray, 4, 0, 1},  // cover off
      {kMarkTray, 4, kMarkOn, 0},
      {kBackCoverTray, 4, 66, 0},
      {kReverseCoverTray, 4, 70, 0},
      {kChapterTray, 4, kChapterOn, 0},
      {kChapterTray, 4, 0, 1},  // chapters off
      {kChapterUseTray1, 4, kChapterOn, 0},
      {kChapterUseTray8, 4, kChapterOn, 0},
      {kChapterUseTray8, 3, kChapterOn, 1},
      {kCoverTray, 0x10004, kCoverOn, 0},  // 16-bit codes
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.Set(c.item, c.value);
    if (c.switchItem != 0) j.Set(c.switchItem, 1);
    EXPECT_EQ(JudgeNoManualFeed(j.get()), c.want) << c.item;
  }
}

// Items 845 (a = 1) and 846 (a = 0) on machine 158: its tray list is trays
// 1, 2, 3, 4 and the large-capacity tray.
TEST(PaperKinds, FeedKindAvailable) {
  struct Case {
    std::uint16_t outPaper, orientation;  // landscape (2) lies landscape
    std::uint16_t tray1Paper, tray1Orient;
    std::int32_t want845, want846;
  };
  const Case cases[] = {
      // Kind 1 (A3): fed only when a matches the orientation, from a tray
      // holding it portrait.
      {kA3, 1, kA3, 0, 0, 1},
      {kA3, 2, kA3, 0, 1, 0},
      {kA3, 2, kA3, 1, 0, 0},
      // Kind 2 (A4): the paper itself when a matches, else any kind-1 paper.
      {kA4, 1, kA4, 0, 0, 1},
      {kA4, 1, kA3, 0, 1, 0},
      {kA4, 2, kA4, 0, 1, 0},
      // Kind 3 (A5): any kind-1 or kind-2 paper loaded portrait.
      {kA5, 1, kA4, 0, 1, 1},
      {kA5, 1, kA4, 1, 0, 0},
      // Kind 0: never.
      {kA3Wide, 1, kA3Wide, 0, 0, 0},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(158);
    j.Set({{kOutPaper, c.outPaper}, {kOrientation, c.orientation}, {kTray1Paper, c.tray1Paper},
           {kTray1Orient, c.tray1Orient}});
    EXPECT_EQ(j.Ask(845), c.want845) << c.outPaper << " orientation " << c.orientation << " tray " << c.tray1Paper;
    EXPECT_EQ(j.Ask(846), c.want846) << c.outPaper << " orientation " << c.orientation << " tray " << c.tray1Paper;
    // A chapter fed from the manual tray leaves nothing to feed.
    j.Set({{kChapterOn, 1}, {kChapterUseTray8, 4}});
    EXPECT_EQ(j.Ask(845), 0);
    EXPECT_EQ(j.Ask(846), 0);
  }
  // A chapter tray of 4 with chapters on does the same.
  JudgeContext j;
  j.SetMachine(158);
  j.Set({{kOutPaper, kA3}, {kOrientation, 1}, {kTray1Paper, kA3}});
  EXPECT_EQ(j.Ask(846), 1);
  j.Set({{kChapterOn, 1}, {kChapterTray, 4}});
  EXPECT_EQ(j.Ask(845), 0);
  EXPECT_EQ(j.Ask(846), 0);
}

}  // namespace
