// Where papers are loaded, for the rules that restrict trays and inserts:
// same-size (the output paper is loaded in a tray), same-paper (an insert
// tray's paper is also loaded in the job's tray) and paper-kind predicates
// (the kind of the output paper in the machine's paper-kind table, and
// whether a paper of the needed kind can be fed in the needed orientation).
#pragma once
#include <cstdint>
#include <span>

#include "code64/settings/model/computed_inputs.h"

// The output paper is loaded in the tray, in either orientation.
std::int32_t JudgeSameSize(SettingsContext* ctx, std::int16_t trayCode);
// IsPaperInTray on the job's source, where automatic selection counts as
// tray 1 unless the machine keeps it automatic.
int JudgePaperInMainSource(SettingsContext* ctx, std::uint16_t paper, std::int32_t orient);
// The paper and orientation of the tray the insert-tray input names are also
// loaded in the job's tray.
std::int32_t JudgeSamePaper(SettingsContext* ctx, JudgeInput insertTray);

// The per-machine paper-kind tables and tray lists (chosen by kdmMachineID):
// rows {paper code, kind, 0} ended by code 0, and tray codes ended by 0.
struct PaperKindRow {
  std::int16_t paper;
  std::uint8_t kind;
  std::uint8_t zero;
};
// Null for a machine without a table (a list).
const PaperKindRow* JudgePaperKindTable(std::uint16_t machineId);
const std::int16_t* JudgeTrayList(std::uint16_t machineId);

// The kind (0 to 3) of a paper code: the first row of the code decides; no
// row or no table gives 0.
int JudgePaperKind(SettingsContext* ctx, std::int32_t paper);
// 1 when the output paper's kind equals the kind.
std::int32_t JudgeIsPaperKind(SettingsContext* ctx, std::uint8_t kind);
// 1 when some tray of the machine's list holds exactly the paper (a paper of
// the kind) with the orientation bit.
int JudgeTrayHoldsPaper(SettingsContext* ctx, std::int32_t paper, std::int32_t orient);
int JudgeTrayHoldsKind(SettingsContext* ctx, int kind, std::int32_t orient);
// 0 when the manual tray feeds any part of the job (job source, an insert
// that is on, or a chapter tray), else 1.
int JudgeNoManualFeed(SettingsContext* ctx);
// Whether the output paper's kind can be fed as the job needs (items 845
// with a = 1 and 846 with a = 0).
std::int32_t JudgeFeedKindAvailable(SettingsContext* ctx, std::int32_t a);
