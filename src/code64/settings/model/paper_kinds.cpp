// Same-size, same-paper and paper-kind predicates.
#include "code64/settings/model/paper_kinds.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/tray_tables.h"

namespace {

using In = JudgeInput;

// Paper kinds of machines 144, 158 and 173.
constexpr PaperKindRow kKindsA[] = {
    {8, 1, 0},   {12, 1, 0},  {3, 1, 0},   {5, 1, 0},   {9, 2, 0},   {1, 2, 0},   {6, 3, 0},
    {11, 3, 0},  {13, 3, 0},  {70, 3, 0},  {88, 3, 0},  {43, 3, 0},  {82, 3, 0},  {7, 3, 0},
    {514, 3, 0}, {513, 3, 0}, {14, 3, 0},  {517, 3, 0}, {93, 3, 0},  {384, 3, 0}, {385, 3, 0},
    {386, 3, 0}, {387, 3, 0}, {388, 3, 0}, {389, 3, 0}, {390, 3, 0}, {391, 3, 0}, {392, 3, 0},
    {393, 3, 0}, {256, 3, 0}, {448, 3, 0}, {0, 0, 0},
};
// Paper kinds of machine 162: A3 wide is kind 1 (its later kind-3 row is
// never reached).
constexpr PaperKindRow kKinds162[] = {
    {512, 1, 0}, {8, 1, 0},   {12, 1, 0},  {3, 1, 0},   {5, 1, 0},   {9, 2, 0},   {1, 2, 0},
    {6, 3, 0},   {11, 3, 0},  {13, 3, 0},  {70, 3, 0},  {88, 3, 0},  {512, 3, 0}, {43, 3, 0},
    {82, 3, 0},  {7, 3, 0},   {514, 3, 0}, {513, 3, 0}, {14, 3, 0},  {517, 3, 0}, {93, 3, 0},
    {384, 3, 0}, {385, 3, 0}, {386, 3, 0}, {387, 3, 0}, {388, 3, 0}, {389, 3, 0}, {390, 3, 0},
    {391, 3, 0}, {392, 3, 0}, {393, 3, 0}, {256, 3, 0}, {448, 3, 0}, {0, 0, 0},
};
// The closing 0 stops the walk in AnyListedTray, so it has to stay last, and a tray whose code was
// 0 could not be listed.
constexpr std::int16_t kTraysSeven[] = {kTrayCode1, kTrayCode2, kTrayCode3, kTrayCode4,
                                        kTrayCode5, kTrayCode6, kTrayCode7, 0};
constexpr std::int16_t kTraysWithLct[] = {kTrayCode1, kTrayCode2, kTrayCode3, kTrayCode4, kTrayCodeLct, 0};

struct MachineTables {
  std::uint16_t machineId;
  const PaperKindRow* kinds;
  const std::int16_t* trays;
};
// A machine id without a row here gets null for both its table and its list. Its papers then have
// kind 0, no listed tray holds anything, and JudgeFeedKindAvailable answers 0.
constexpr MachineTables kMachineTables[] = {
    {144, kKindsA, kTraysSeven},
    {158, kKindsA, kTraysWithLct},
    {173, kKindsA, kTraysWithLct},
    {162, kKinds162, kTraysWithLct},
};

const MachineTables* TablesOf(std::uint16_t machineId) {
  for (const MachineTables& row : kMachineTables) {
    if (row.machineId == machineId) return &row;
  }
  return nullptr;
}

// Reads a tray of the list into presets that match no tray when it cannot
// be read.
struct TrayContent {
  std::uint16_t paper = 0xFFFF;
  // AnyListedTray compares this as a signed number, so the preset becomes -1 and cannot equal an
  // orientation of 0 or 1.
  std::uint32_t orient = 0xFFFFFFFF;
};
TrayContent ReadTray(SettingsContext* ctx, std::int16_t trayCode) {
  TrayContent c;
  JudgeReadTray(ctx, trayCode, &c.paper, &c.orient);
  return c;
}

// Paper and orientation must match in the same tray. If tray 1 holds the wanted paper with
// orientation 1 and tray 2 another paper with orientation 0, a search for orientation 0 finds
// nothing. The walk ends at the first match, so later trays are not read.
template <typename F>
int AnyListedTray(SettingsContext* ctx, std::int32_t orient, F holds) {
  const std::int16_t* trays = JudgeTrayList(JudgeMachineItemId(ctx));
  if (trays == nullptr) return 0;
  for (; *trays != 0; ++trays) {
    const TrayContent c = ReadTray(ctx, *trays);
    if (holds(c.paper) && static_cast<std::int32_t>(c.orient) == orient) return 1;
  }
  return 0;
}

// Inserts that the manual tray may feed: {tray input, switch item}.
struct InsertFeed {
  JudgeInput tray;
  std::uint16_t switchItem;
};
// A row counts only when its tray input is the manual tray and its switch item reads 1. An insert
// that is switched off may therefore keep the manual tray as its setting without affecting
// JudgeNoManualFeed.
constexpr InsertFeed kInsertFeeds[] = {
    {In::CoverTray, 65},         // kdmFuncSelectCover
    {In::MarkTray, 64},          // kdmFuncSelectMark
    {In::BackCoverTray, 66},     // kdmFuncSelectBack
    {In::ReverseCoverTray, 70},  // kdmFuncSelectReverseCover
};
// wdmChapterUseTray1 to wdmChapterUseTray8.
constexpr std::uint16_t kChapterUseTrays[] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};

// Only the low 16 bits count, taken as signed so that they compare directly with the tray codes: a
// stored 0x10001 reads as 1.
std::int16_t Value16(SettingsContext* ctx, std::uint16_t id) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(CtxGetItemValue(ctx, id)));
}

std::uint16_t OutputPaper(SettingsContext* ctx) { return static_cast<std::uint16_t>(CtxGetOutputPaperCode(ctx)); }

}  // namespace

std::int32_t JudgeSameSize(SettingsContext* ctx, std::int16_t trayCode) {
  return JudgePaperInTrayAnyOrient(ctx, trayCode, OutputPaper(ctx));
}

int JudgePaperInMainSource(SettingsContext* ctx, std::uint16_t paper, std::int32_t orient) {
  std::int16_t source = JudgeInputCode(ctx, In::JobSource);
  // On a machine that keeps automatic selection, the automatic code itself goes on to
  // IsPaperInTray. Elsewhere tray 1 stands in for it, so the answer then says nothing about the
  // other trays.
  if (source == kTrayCodeAuto && !JudgeIsAutoSourceModel(ctx)) source = kTrayCode1;
  return IsPaperInTray(ctx, static_cast<std::uint16_t>(source), paper, orient);
}

std::int32_t JudgeSamePaper(SettingsContext* ctx, JudgeInput insertTray) {
  const TrayContent c = ReadTray(ctx, JudgeInputCode(ctx, insertTray));
  return JudgePaperInMainSource(ctx, c.paper, static_cast<std::int32_t>(c.orient)) != 0 ? 1 : 0;
}

const PaperKindRow* JudgePaperKindTable(std::uint16_t machineId) {
  const MachineTables* t = TablesOf(machineId);
  return t != nullptr ? t->kinds : nullptr;
}

const std::int16_t* JudgeTrayList(std::uint16_t machineId) {
  const MachineTables* t = TablesOf(machineId);
  return t != nullptr ? t->trays : nullptr;
}

int JudgePaperKind(SettingsContext* ctx, std::int32_t paper) {
  // The code is cut to 16 bits and made signed like the table's column. The 0xFFFF preset of an
  // unread tray becomes -1, which has no row and gives kind 0. Paper code 0 also gives kind 0,
  // because the loop takes that row as the end before comparing it.
  const auto code = static_cast<std::int16_t>(static_cast<std::uint16_t>(paper));
  for (const PaperKindRow* row = JudgePaperKindTable(JudgeMachineItemId(ctx)); row != nullptr && row->paper != 0;
       ++row) {
    if (row->paper == code) return row->kind;
  }
  return 0;
}

std::int32_t JudgeIsPaperKind(SettingsContext* ctx, std::uint8_t kind) {
  // Asking for kind 0 answers 1 for an output paper without a row, and for any paper on a machine
  // without a table.
  return JudgePaperKind(ctx, OutputPaper(ctx)) == kind ? 1 : 0;
}

int JudgeTrayHoldsPaper(SettingsContext* ctx, std::int32_t paper, std::int32_t orient) {
  const auto code = static_cast<std::uint16_t>(paper);
  return AnyListedTray(ctx, orient, [&](std::uint16_t held) { return held == code; });
}

int JudgeTrayHoldsKind(SettingsContext* ctx, int kind, std::int32_t orient) {
  return AnyListedTray(ctx, orient, [&](std::uint16_t held) { return JudgePaperKind(ctx, held) == kind; });
}

// The checks run from the job source over the inserts to the chapters, and the first use of the
// manual tray settles the answer. The chapter trays matter only while the chapter switch reads 1;
// otherwise their stored codes are ignored.
int JudgeNoManualFeed(SettingsContext* ctx) {
  if (JudgeInputCode(ctx, In::JobSource) == kTrayCodeManual) return 0;
  for (const InsertFeed& f : kInsertFeeds) {
    if (JudgeInputCode(ctx, f.tray) == kTrayCodeManual && Value16(ctx, f.switchItem) == 1) return 0;
  }
  if (Value16(ctx, item::kdmFuncSelectChapter) != 1) return 1;
  if (JudgeInputCode(ctx, In::ChapterTray) == kTrayCodeManual) return 0;
  // These items hold tray codes themselves, so they are compared directly instead of going through
  // JudgeInputCode.
  for (std::uint16_t id : kChapterUseTrays) {
    if (Value16(ctx, id) == kTrayCodeManual) return 0;
  }
  return 1;
}

// Kinds 1 and 2 depend on whether a equals the effective orientation; kind 3 ignores a. For
// example, paper code 9 has kind 2 in both tables. With an effective orientation of 1, a = 1 looks
// for code 9 itself in a tray with orientation 0, while a = 0 accepts a paper of kind 1 there,
// such as code 8. Manual feeding anywhere in the job gives 0 before the kind is looked at.
std::int32_t JudgeFeedKindAvailable(SettingsContext* ctx, std::int32_t a) {
  if (!JudgeNoManualFeed(ctx)) return 0;
  const std::uint16_t paper = OutputPaper(ctx);
  const int kind = JudgePaperKind(ctx, paper);
  const int lies = JudgeEffectiveOrientation(ctx);
  switch (kind) {
    case 1:
      return a == lies ? JudgeTrayHoldsPaper(ctx, paper, 0) : 0;
    case 2:
      return a == lies ? JudgeTrayHoldsPaper(ctx, paper, 0) : JudgeTrayHoldsKind(ctx, 1, 0);
    case 3:
      // The paper itself need not be loaded: a larger-group match is enough, meaning a listed tray
      // with a paper of kind 1 or 2 and orientation 0.
      return JudgeTrayHoldsKind(ctx, 1, 0) || JudgeTrayHoldsKind(ctx, 2, 0) ? 1 : 0;
    default:
      return 0;
  }
}
