// The settings the computed items read, each through its own cached item
// reference in the context's work area (looked up by id at the first read,
// read straight from the remembered item afterwards), the installed
// finisher-option groups, the model-class slots and the machine-id sets the
// predicates share.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// One input: its slot in SettingsWorkArea::judgeInputs. The rows of the
// input table (computed_inputs.cpp) bind each to its item.
enum class JudgeInput : std::uint8_t {
  // Job and finishing settings.
  Orientation,       // dmOrientation: 1 portrait, 2 landscape
  JobSource,         // dmDefaultSource (a tray code)
  CoverTray,         // kdmCoverInputTray
  MarkTray,          // kdmMPInputTray
  BackCoverTray,     // kdmBackCoverInputTray (read without a slot)
  ChapterTray,       // wdmChapterTray (read without a slot)
  ReverseCoverTray,  // kdmReverseCoverInputTray (read without a slot)
  StapleOn,          // kdmFuncSelectStaple
  StapleType,        // kdmStapleType
  PunchOn,           // kdmFuncSelectPunch
  PunchType,         // kdmPunchType
  NupOn,             // kdmFuncSelectNup
  NupType,           // kdmNUPType
  DuplexOn,          // kdmFuncSelectDuplex
  DuplexType,        // kdmDuplexType
  MachineItem,       // kdmMachineID: chooses the per-machine paper tables
  // Installed paper-source options.
  SourceManual,  // kdmSourceOptionTypeManual
  SourceMulti,   // kdmSourceOptionTypeMulti
  SourceLct1,    // kdmSourceOptionTypeLCT1
  // Tray paper, orientation bit and lock bit, one triple per tray slot.
  Tray1Paper, Tray1Orient, Tray1Lock,
  Tray2Paper, Tray2Orient, Tray2Lock,
  Tray3Paper, Tray3Orient, Tray3Lock,
  Tray4Paper, Tray4Orient, Tray4Lock,
  Tray5Paper, Tray5Orient, Tray5Lock,  // tray code 261: tray 5 or the large-capacity tray by machine
  Tray6Paper, Tray6Orient, Tray6Lock,
  Tray7Paper, Tray7Orient, Tray7Lock,
  LctPaper, LctOrient, LctLock,        // tray code 11
  ManualPaper, ManualOrient, ManualLock,
  MultiPaper, MultiOrient, MultiLock,
  Ext1Paper, Ext1Orient,               // tray code 286 (no lock)
  // Installed finisher options (single bits of the device record).
  OptFin2000, OptFin2000NA, OptFin2000EU, OptFin2000NE, OptFin2000NoPunch,
  OptFin3000, OptFin3000NA2, OptFin3000EU2, OptFin3000NA3, OptFin3000NoPunch,
  OptFin1000, OptFinBF, OptType14, OptType15,
  OptFinMF, OptFin1NA, OptFin1EU, OptFin1NE, OptFin1NoPunch,
  OptFin50, OptFin2NA, OptFin2EU, OptFin2NE, OptFin2NoPunch,
  OptFin100, OptFin3NA, OptFin3EU, OptFin3NE, OptFin3NoPunch,
  OptFin1Dom, OptFin4NA2, OptFin4EU, OptFin4NE, OptFin4NoPunch, OptFin2Dom,
  // The four FinByModel slots: the option item each reads is chosen by the
  // machine id (the model-class slot table).
  ModelSlot1, ModelSlot2, ModelSlot3, ModelSlot4,
  Count
};
static_assert(static_cast<int>(JudgeInput::Count) <= kJudgeInputSlots, "the work area holds one slot per input");

// The input's stored value (64-bit, as CtxGetItemValue gives it); 0 when the
// context does not hold the item.
std::uint64_t JudgeReadInput(SettingsContext* ctx, JudgeInput input);
// The value as a signed 16-bit code (tray and paper codes, positions and
// layout types).
inline std::int16_t JudgeInputCode(SettingsContext* ctx, JudgeInput input) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(JudgeReadInput(ctx, input)));
}
// The value as a truth value (switches, option bits).
inline bool JudgeInputOn(SettingsContext* ctx, JudgeInput input) { return JudgeReadInput(ctx, input) != 0; }
// The item id the input reads in this context (0 for an unknown input).
std::uint16_t JudgeInputItem(SettingsContext* ctx, JudgeInput input);

// Forgets every remembered item of a work area: each context looks its
// inputs up in its own item table.
void JudgeResetInputs(SettingsWorkArea* work);

// ---- Machine ids ----
// The model's machine id (driver-constant slot 36) that every model-specific
// branch compares, and the model-variant flag (slot 37).
std::uint16_t JudgeMachineId(SettingsContext* ctx);
std::uint64_t JudgeModelVariant(SettingsContext* ctx);
// The machine id of the settings item kdmMachineID, which chooses the
// per-machine paper-kind table and tray list.
std::uint16_t JudgeMachineItemId(SettingsContext* ctx);

enum class MachineSet : std::uint8_t {
  AutoSourceStaysAuto,  // automatic selection stays automatic (and 145, 148 with variant flag 1)
  ManualTrayAlways,     // the manual tray is always present
  CustomAnySlot,        // custom codes match any custom-size slot
  CustomOwnOrient,      // custom papers judged by the custom size's own orientation
  Tray261IsTray5,       // tray code 261 reads tray 5, not the large-capacity tray
  FinByModelSlots,      // the FinByModel slots read their own machine's items
};
// 1 when the machine id (slot 36) belongs to the set.
int JudgeMachineIn(SettingsContext* ctx, MachineSet set);
int JudgeIsAutoSourceModel(SettingsContext* ctx);

// ---- Installed finisher options ----
enum class FinGroup : std::uint8_t {
  Fin2000Kind,
  Fin3000Kind,
  Fin2250,  // Fin2000Kind or Fin3000Kind
  Fin1000,
  FinBF11,
  Fin500,
  FinVesquin,
  FinMF,
  Fin50,
  Fin100,
  FinTolvena,
  FinTolvenaBase,
  FinByModel,  // model slots 1, 2 and 4, and slot 3 unless the machine id is 162
};
// 1 when any option of the group is installed.
int JudgeHasFinisher(SettingsContext* ctx, FinGroup group);
inline int JudgeHasFin2000Kind(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::Fin2000Kind); }
inline int JudgeHasFin3000Kind(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::Fin3000Kind); }
inline int JudgeHasFin2250(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::Fin2250); }
inline int JudgeHasFinMF(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::FinMF); }
inline int JudgeHasFin50(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::Fin50); }
inline int JudgeHasFin100(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::Fin100); }
inline int JudgeHasFinTolvena(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::FinTolvena); }
inline int JudgeHasFinTolvenaBase(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::FinTolvenaBase); }
inline int JudgeHasFinByModel(SettingsContext* ctx) { return JudgeHasFinisher(ctx, FinGroup::FinByModel); }
