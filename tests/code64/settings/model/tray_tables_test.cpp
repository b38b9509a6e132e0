// The tray slot table and the paper-in-tray tests: which items each tray
// code reads, orientation and lock rules, the manual tray's stand-ins,
// custom papers by machine and the feed flags of the job's tray.
#include <gtest/gtest.h>

#include "code64/settings/model/tray_tables.h"
#include "judge_context.h"

namespace {

using namespace kvdltest;


TEST(TrayTables, EachTrayCodeReadsItsSlot) {
  struct Case {
    std::int16_t code;
    std::uint16_t machine, paperItem;
  };
  // Tray code 3 is tray 2 and code 2 is tray 3; 261 is tray 5 only on
  // machines 144 and 150.
  const Case cases[] = {
      {1, 157, 10175},   {3, 157, 10176},   {2, 157, 10177},   {256, 157, 10178}, {261, 157, 10200},
      {261, 144, 10179}, {261, 150, 10179}, {262, 157, 10180}, {263, 157, 10181}, {11, 157, 10200},
      {286, 157, 10204},
  };
  for (const Case& c : cases) {
    JudgeContext j;
    j.SetMachine(c.machine);
    const TraySlotRow* row = TrayFindByCode(c.code);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(JudgeInputItem(j.get(), row->paper), c.paperItem) << c.code << " on " << c.machine;
    // JudgeReadTray gives that item's paper.
    j.Set(c.paperItem, 70);
    std::uint16_t paper = 0xFFFF;
    std::uint32_t orient = 0xFFFFFFFF;
    JudgeReadTray(j.get(), c.code, &paper, &orient);
    EXPECT_EQ(paper, 70) << c.code;
    EXPECT_EQ(orient, 0u) << c.code;
  }
  for (std::int16_t code : {0, 4, 7, 5, 287, -1}) EXPECT_EQ(TrayFindByCode(code), nullptr) << code;
}

TEST(TrayTables, Tray261FollowsTheMachine) {
  for (std::uint16_t machine : {157, 144, 150}) {
    JudgeContext j;
    j.SetMachine(machine);
    j.Set({{kSource, 261}, {kLctPaper, kA4}, {kTray5Paper, kA3}});
    const bool tray5 = machine != 157;
    EXPECT_EQ(JudgePaperInSource(j.get(), kA4, 0), tray5 ? 0 : 1) << machine;
    EXPECT_EQ(JudgePaperInSource(j.get(), kA3, 0), tray5 ? 1 : 0) << machine;
    EXPECT_EQ(JudgeTrayFeedFlags(j.get(), tray5 ? kA3 : kA4), 1) << machine;
  }
}

TEST(TrayTables, OrientationAndLock) {
  JudgeContext j;
  j.Set({{kTray1Paper, kA4}, {kTray1Lock, 1}});
  // A locked tray 1 is no candidate for automatic selection but still
  // matches its own code.
  EXPECT_EQ(IsPaperInTray(j.get(), 7, kA4, 0), 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, kA4, 0), 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, kA4, 1), 0);
  EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 7, kA4), 0);
  j.Set(kTray1Lock, 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 7, kA4, 0), 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 7, kA4, 1), 0);
  EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 7, kA4), 1);
  // The large-capacity tray joins automatic selection only while installed
  // (on machine 157 it is always there as tray code 261).
  j.SetMachine(144);
  j.Set({{kTray1Paper, 0}, {kLctPaper, kA3}, {kLctOrient, 1}});
  EXPECT_EQ(IsPaperInTray(j.get(), 11, kA3, 1), 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 7, kA3, 1), 0);
  j.Set(kOptLct1, 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 7, kA3, 1), 1);
  JudgeContext lct157;
  lct157.Set({{kLctPaper, kA3}, {kLctOrient, 1}});
  EXPECT_EQ(IsPaperInTray(lct157.get(), 7, kA3, 1), 1);
  // The extension tray and unknown codes hold nothing.
  j.Set(10204, kA4);
  EXPECT_EQ(IsPaperInTray(j.get(), 286, kA4, 0), 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 99, kA4, 0), 0);
  EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 286, kA4), 0);
}

TEST(TrayTables, FeedFlagsOfTheJobsTray) {
  JudgeContext j;
  // Automatic selection ORs the flags of every unlocked candidate.
  j.Set({{kSource, 7}, {kTray1Paper, kA4}, {kTray2Paper, kA4}, {kTray2Orient, 1}, {kTray3Paper, kA3}});
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), 3);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA3), 1);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kLetter), 0);
  j.Set(kTray1Lock, 1);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), 2);
  j.Set(kSource, 3);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), 2);
  j.Set(kSource, 1);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), 1);
  j.Set(kSource, 286);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), 0);
}

// Tray code 4: the manual slot where the machine always has one or the
// option is installed, else the multi slot.
TEST(TrayTables, ManualTray) {
  struct Case {
    std::uint16_t machine;
    bool optManual, optMulti;
    // IsPaperInTray(4, A4, 0) with A4 only in the manual (multi) slot, and
    // the feed flags with A4 only in the multi slot.
    int inManual, inMulti, feedMulti;
  };
  const Case cases[] = {
      {157, false, false, 0, 0, 0}, {157, true, false, 1, 0, 0}, {157, false, true, 0, 1, 1},
      {157, true, true, 1, 0, 0},    {143, false, false, 1, 0, 0}, {165, false, false, 1, 0, 0},
      {165, false, true, 1, 0, 0},
      // A machine that always has the manual tray still falls back to the
      // multi slot when asked whether it holds a paper, but feeds only from
      // the manual slot.
      {164, false, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    for (bool manualSlot : {true, false}) {
      JudgeContext j;
      j.SetMachine(c.machine);
      j.Set({{kOptManual, c.optManual}, {kOptMulti, c.optMulti}, {kSource, 4}});
      j.Set(manualSlot ? kManualPaper : kMultiPaper, kA4);
      const int want = manualSlot ? c.inManual : c.inMulti;
      EXPECT_EQ(IsPaperInTray(j.get(), 4, kA4, 0), want) << c.machine << " manual " << manualSlot;
      EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 4, kA4), want) << c.machine << " manual " << manualSlot;
      EXPECT_EQ(JudgeTrayFeedFlags(j.get(), kA4), manualSlot ? c.inManual : c.feedMulti)
          << c.machine << " manual " << manualSlot;
      EXPECT_EQ(IsPaperInTray(j.get(), 4, kA4, 1), 0) << c.machine;
    }
  }
  // Machine 165 matches a custom paper in the manual slot by any free size.
  JudgeContext j;
  j.SetMachine(165);
  j.Set({{kManualPaper, 386}, {kManualOrient, 1}, {kSource, 4}});
  EXPECT_EQ(IsPaperInTray(j.get(), 4, 256, 0), 1);
  EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 4, 256), 1);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), 256), 2);
  // JudgeReadTray writes nothing when code 4 stands for no slot.
  JudgeContext none;
  std::uint16_t paper = 0xFFFF;
  std::uint32_t orient = 0xFFFFFFFF;
  JudgeReadTray(none.get(), 4, &paper, &orient);
  EXPECT_EQ(paper, 0xFFFF);
  EXPECT_EQ(orient, 0xFFFFFFFFu);
  none.Set({{kOptMulti, 1}, {kMultiPaper, kA4}, {kMultiOrient, 1}});
  JudgeReadTray(none.get(), 4, &paper, &orient);
  EXPECT_EQ(paper, kA4);
  EXPECT_EQ(orient, 1u);
}

TEST(TrayTables, CustomPapers) {
  for (std::int32_t code : {256, 384, 393, 448, 449, 256 + 0x10000}) {
    EXPECT_EQ(JudgeIsCustomPaper(nullptr, code), 1) << code;
  }
  for (std::int32_t code : {255, 383, 394, 447, 450, 9}) EXPECT_EQ(JudgeIsCustomPaper(nullptr, code), 0) << code;
  EXPECT_EQ(JudgeIsFreeSizePaper(nullptr, 384), 1);
  EXPECT_EQ(JudgeIsFreeSizePaper(nullptr, 449), 1);
  EXPECT_EQ(JudgeIsFreeSizePaper(nullptr, 256), 0);

  // Machine 165: tray 1 holding any free size with the right orientation
  // matches paper 256; machine 157 wants exactly 256.
  for (std::uint16_t held : {384, 390, 393, 449, 256}) {
    for (std::uint16_t machine : {165, 157}) {
      JudgeContext j;
      j.SetMachine(machine);
      j.Set(kTray1Paper, held);
      const int want = machine == 165 ? held != 256 : held == 256;
      EXPECT_EQ(IsPaperInTray(j.get(), 1, 256, 0), want) << held << " on " << machine;
      EXPECT_EQ(IsPaperInTray(j.get(), 1, 256, 1), 0) << held << " on " << machine;
      EXPECT_EQ(JudgePaperInTrayAnyOrient(j.get(), 1, 256), want) << held << " on " << machine;
    }
  }
}

TEST(TrayTables, Machine162JudgesCustomPapersByTheirOwnOrientation) {
  JudgeContext j;
  j.SetMachine(162);
  // Tray 1 holds a free size loaded landscape; the custom size is portrait.
  j.Set({{kTray1Paper, 385}, {kTray1Orient, 1}, {kPaperFreeSizeOrient, 1}, {kSource, 1}});
  EXPECT_EQ(JudgeCustomPaperOrient(j.get(), 256), 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, 256, 0), 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, 256, 1), 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 11, 256, 0), 0) << "only the numbered trays";
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), 256), 1);
  j.Set(kPaperFreeSizeOrient, 2);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), 256), 2);
  for (std::int16_t source : {7, 4}) {
    j.Set(kSource, static_cast<std::uint16_t>(source));
    EXPECT_EQ(JudgeTrayFeedFlags(j.get(), 256), 0) << source;
  }
  // The ten custom-size slots by the value id of their orientation item;
  // 449 lies in no orientation and so is in no tray.
  j.Set(kFreeSize1Orient + 4 * 3, 1);
  EXPECT_EQ(JudgeCustomPaperOrient(j.get(), 387), 0);
  EXPECT_EQ(JudgeCustomPaperOrient(j.get(), 388), 1);
  EXPECT_EQ(JudgeCustomPaperOrient(j.get(), 449), kTrayOrientNone);
  j.Set(kSource, 1);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, 449, 0), 0);
  EXPECT_EQ(IsPaperInTray(j.get(), 1, 449, 1), 0);
  EXPECT_EQ(JudgeTrayFeedFlags(j.get(), 449), 0);
}

}  // namespace
