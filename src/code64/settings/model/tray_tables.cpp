// The tray slot table and the paper-in-tray tests.
#include "code64/settings/model/tray_tables.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_paper.h"

namespace {

using In = JudgeInput;
// This stands for a slot without a lock input. Count is no input that can be read, so Locked
// compares against it before it calls JudgeInputOn.
constexpr JudgeInput kNoLock = JudgeInput::Count;

// The row order is the order in which AnyCandidate offers trays for automatic selection. The codes
// do not follow the tray numbers: tray 2 has code 3 and tray 3 has code 2. The manual and multi
// rows store 0 because tray code 4 can mean either of them. Each TraySlot value needs a row here,
// since callers dereference the TrayFindSlot result for the manual and multi slots without a null
// test.
constexpr TraySlotRow kTraySlots[] = {
    {TraySlot::Tray1, kTrayCode1, In::Tray1Paper, In::Tray1Orient, In::Tray1Lock},
    {TraySlot::Tray2, kTrayCode2, In::Tray2Paper, In::Tray2Orient, In::Tray2Lock},
    {TraySlot::Tray3, kTrayCode3, In::Tray3Paper, In::Tray3Orient, In::Tray3Lock},
    {TraySlot::Tray4, kTrayCode4, In::Tray4Paper, In::Tray4Orient, In::Tray4Lock},
    {TraySlot::Tray5, kTrayCode5, In::Tray5Paper, In::Tray5Orient, In::Tray5Lock},
    {TraySlot::Tray6, kTrayCode6, In::Tray6Paper, In::Tray6Orient, In::Tray6Lock},
    {TraySlot::Tray7, kTrayCode7, In::Tray7Paper, In::Tray7Orient, In::Tray7Lock},
    {TraySlot::Lct, kTrayCodeLct, In::LctPaper, In::LctOrient, In::LctLock},
    {TraySlot::Manual, 0, In::ManualPaper, In::ManualOrient, In::ManualLock},
    {TraySlot::Multi, 0, In::MultiPaper, In::MultiOrient, In::MultiLock},
    {TraySlot::Ext1, kTrayCodeExt1, In::Ext1Paper, In::Ext1Orient, kNoLock},
};

// The orientation items of neighbouring free-size slots lie this many ids apart, so the third
// slot's item is wdmFreeSize1Orient + 8.
constexpr std::uint16_t kFreeSizeItemsPerSlot = 4;

// Keeps the low 16 bits and reads them as signed, the form in which PaperOf returns codes, so both
// sides of a comparison agree: 0x10001 becomes 1 and 0xFFFF becomes -1.
std::int16_t Code16(std::int32_t code) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(code)); }

std::int16_t PaperOf(SettingsContext* ctx, const TraySlotRow& row) { return JudgeInputCode(ctx, row.paper); }
std::int32_t OrientOf(SettingsContext* ctx, const TraySlotRow& row) {
  return static_cast<std::int32_t>(JudgeReadInput(ctx, row.orient));
}
// The kNoLock test has to come first, as it keeps the sentinel from being read as an input.
bool Locked(SettingsContext* ctx, const TraySlotRow& row) { return row.lock != kNoLock && JudgeInputOn(ctx, row.lock); }
// A tray's orientation flag: 2 landscape, 1 portrait.
std::int32_t FlagOf(SettingsContext* ctx, const TraySlotRow& row) { return OrientOf(ctx, row) != 0 ? 2 : 1; }

// A code accepted here has a row in kTraySlots, which is why callers dereference the
// TrayFindByCode result unchecked. A code added here needs a row too. These four trays can match a
// custom paper by any free size through NumberedTrayHolds.
bool IsNumberedTray(std::int16_t code) {
  return code == kTrayCode1 || code == kTrayCode2 || code == kTrayCode3 || code == kTrayCode4;
}
// These trays have rows as well, but their paper must equal the asked code exactly, custom or not.
bool IsOptionTray(std::int16_t code) {
  return code == kTrayCodeLct || code == kTrayCode5 || code == kTrayCode6 || code == kTrayCode7;
}
bool ManualAlways(SettingsContext* ctx) { return JudgeMachineIn(ctx, MachineSet::ManualTrayAlways) != 0; }
bool ManualPresent(SettingsContext* ctx) { return ManualAlways(ctx) || JudgeInputOn(ctx, In::SourceManual); }
// Machine 165 matches a custom paper in the manual tray by any free size.
constexpr std::uint16_t kMachineManualCustom = 165;

// The automatic-selection candidates, in order, that are present and not
// locked; f is called with each until it answers true.
template <typename F>
bool AnyCandidate(SettingsContext* ctx, F f) {
  for (const TraySlotRow& row : kTraySlots) {
    bool present;
    switch (row.slot) {
      case TraySlot::Lct:
        present = JudgeInputOn(ctx, In::SourceLct1);
        break;
      case TraySlot::Multi:
        present = JudgeInputOn(ctx, In::SourceMulti);
        break;
      case TraySlot::Manual:
        present = ManualPresent(ctx);
        break;
      case TraySlot::Ext1:
        // The Ext1 slot is never an automatic candidate; it is reached only by its own tray code.
        present = false;
        break;
      default:
        // Trays 1 to 7 have no installed test here, so only their lock and the caller's own test
        // can rule them out.
        present = true;
        break;
    }
    if (present && !Locked(ctx, row) && f(row)) return true;
  }
  return false;
}

// A numbered tray's paper matches: on machines that match custom codes by
// any free size, a custom paper matches any free-size code.
bool NumberedTrayHolds(SettingsContext* ctx, const TraySlotRow& row, std::int16_t paper) {
  // Both the machine and the asked paper must qualify before the loose match applies. There,
  // asking for kPaperFreeSizeOther matches a tray that holds kPaperFreeSizeSlot1, although the
  // codes differ. Otherwise the codes must be equal.
  if (JudgeMachineIn(ctx, MachineSet::CustomAnySlot) && JudgeIsCustomPaper(ctx, paper)) {
    return JudgeIsFreeSizePaper(ctx, PaperOf(ctx, row)) != 0;
  }
  return PaperOf(ctx, row) == paper;
}

// The flag of a slot whose paper must equal the paper exactly (0 when not).
std::int32_t ExactFlag(SettingsContext* ctx, const TraySlotRow* row, std::int16_t paper) {
  return row != nullptr && PaperOf(ctx, *row) == paper ? FlagOf(ctx, *row) : 0;
}

}  // namespace

const TraySlotRow* TrayFindByCode(std::int16_t trayCode) {
  // Without this test a code of 0 would find the manual row, whose stored code is 0. The manual
  // and automatic codes have no row and also end in null.
  if (trayCode == 0) return nullptr;
  for (const TraySlotRow& row : kTraySlots) {
    if (row.trayCode == trayCode) return &row;
  }
  return nullptr;
}

const TraySlotRow* TrayFindSlot(TraySlot slot) {
  for (const TraySlotRow& row : kTraySlots) {
    if (row.slot == slot) return &row;
  }
  return nullptr;
}

const TraySlotRow* TrayManualSlot(SettingsContext* ctx) {
  // The manual slot wins when both it and the multi slot are installed.
  if (ManualPresent(ctx)) return TrayFindSlot(TraySlot::Manual);
  if (JudgeInputOn(ctx, In::SourceMulti)) return TrayFindSlot(TraySlot::Multi);
  return nullptr;
}

int JudgeIsCustomPaper(SettingsContext*, std::int32_t code) {
  const auto c = static_cast<std::uint16_t>(code);
  return MdlIsCustomPaperCode(c) || c == kPaperFreeSizeOther ? 1 : 0;
}

int JudgeIsFreeSizePaper(SettingsContext*, std::int32_t code) {
  const std::int16_t c = Code16(code);
  return (c >= kPaperFreeSizeSlot1 && c <= kPaperFreeSizeSlot10) || c == kPaperFreeSizeOther ? 1 : 0;
}

std::int32_t JudgeCustomPaperOrient(SettingsContext* ctx, std::int32_t code) {
  const std::int16_t c = Code16(code);
  std::uint64_t v;
  if (c == kPaperCustom) {
    v = CtxGetItemValue(ctx, item::kdmPaperFreeSizeOrient);
  } else if (c == kPaperPrintCustom) {
    v = CtxGetItemValue(ctx, item::kdmPrintFreeSizeOrient);
  } else if (c >= kPaperFreeSizeSlot1 && c <= kPaperFreeSizeSlot10) {
    // The slot index counts from 0, so kPaperFreeSizeSlot1 reads wdmFreeSize1Orient itself.
    const auto slot = static_cast<std::uint16_t>(c - kPaperFreeSizeSlot1);
    v = CtxGetItemValueId(ctx, static_cast<std::uint16_t>(item::wdmFreeSize1Orient + kFreeSizeItemsPerSlot * slot));
  } else {
    return kTrayOrientNone;
  }
  // The stored item and the tray bit count differently: a stored 1 gives bit 0, and any other
  // stored value, 0 included, gives bit 1.
  return Code16(static_cast<std::int32_t>(v)) == 1 ? 0 : 1;
}

int IsPaperInTray(SettingsContext* ctx, std::uint16_t trayCode, std::uint16_t paper, std::int32_t orient) {
  const std::int16_t t = Code16(trayCode), p = Code16(paper);
  const bool custom = JudgeIsCustomPaper(ctx, p) != 0;
  const TraySlotRow* row = TrayFindByCode(t);
  // Custom papers of the machines that keep their own orientation: only the
  // numbered trays, by the custom size's orientation.
  if (custom && JudgeMachineIn(ctx, MachineSet::CustomOwnOrient)) {
    if (!IsNumberedTray(t)) return 0;
    // The tray's own orientation input is not consulted here. A paper whose orientation is
    // kTrayOrientNone (2) equals neither bit 0 nor bit 1 and so matches no tray.
    return JudgeIsFreeSizePaper(ctx, PaperOf(ctx, *row)) && orient == JudgeCustomPaperOrient(ctx, p) ? 1 : 0;
  }
  if (IsNumberedTray(t)) {
    if (orient != OrientOf(ctx, *row)) return 0;
    return NumberedTrayHolds(ctx, *row, p) ? 1 : 0;
  }
  if (IsOptionTray(t)) return orient == OrientOf(ctx, *row) && PaperOf(ctx, *row) == p ? 1 : 0;
  if (t == kTrayCodeAuto) {
    // Automatic selection compares codes exactly, even for trays 1 to 4, and a single tray must
    // have both the paper and the orientation.
    return AnyCandidate(ctx, [&](const TraySlotRow& r) { return PaperOf(ctx, r) == p && OrientOf(ctx, r) == orient; });
  }
  if (t != kTrayCodeManual) return 0;
  // The manual tray.
  const TraySlotRow& manual = *TrayFindSlot(TraySlot::Manual);
  const TraySlotRow& multi = *TrayFindSlot(TraySlot::Multi);
  const bool machine165 = JudgeMachineId(ctx) == kMachineManualCustom;
  // On these machines a wrong orientation settles the answer at once. The right orientation with
  // another paper goes on to the tests below, where machine 165 may still accept a custom paper.
  if (ManualAlways(ctx)) {
    if (orient != OrientOf(ctx, manual)) return 0;
    if (PaperOf(ctx, manual) == p) return 1;
  }
  // The orientation is not compared for this match.
  if (machine165 && custom) return JudgeIsFreeSizePaper(ctx, PaperOf(ctx, manual));
  // Machine 165 reads the manual slot whether or not it is reported as installed. On other
  // machines the multi slot answers when the manual one is not installed.
  if (!machine165 && !JudgeInputOn(ctx, In::SourceManual)) {
    if (!JudgeInputOn(ctx, In::SourceMulti) || orient != OrientOf(ctx, multi)) return 0;
    return PaperOf(ctx, multi) == p ? 1 : 0;
  }
  return orient == OrientOf(ctx, manual) && PaperOf(ctx, manual) == p ? 1 : 0;
}

int JudgePaperInSource(SettingsContext* ctx, std::uint16_t paper, std::int32_t orient) {
  return IsPaperInTray(ctx, static_cast<std::uint16_t>(JudgeInputCode(ctx, In::JobSource)), paper, orient);
}

std::int32_t JudgeTrayFeedFlags(SettingsContext* ctx, std::uint16_t paper) {
  const std::int16_t s = JudgeInputCode(ctx, In::JobSource), p = Code16(paper);
  const bool custom = JudgeIsCustomPaper(ctx, p) != 0;
  // Custom papers of the machines that keep their own orientation feed as
  // the custom size lies, whatever the tray holds (a size that lies in no
  // orientation feeds in none).
  if (custom && JudgeMachineIn(ctx, MachineSet::CustomOwnOrient)) {
    if (s == kTrayCodeAuto || s == kTrayCodeManual) return 0;
    const std::int32_t o = JudgeCustomPaperOrient(ctx, p);
    // Turns an orientation bit into a feed flag: 0 becomes 1, 1 becomes 2, and kTrayOrientNone
    // becomes 0.
    return o == 1 ? 2 : o == 0 ? 1 : 0;
  }
  const TraySlotRow* row = TrayFindByCode(s);
  if (IsNumberedTray(s)) return NumberedTrayHolds(ctx, *row, p) ? FlagOf(ctx, *row) : 0;
  if (IsOptionTray(s)) return ExactFlag(ctx, row, p);
  if (s == kTrayCodeAuto) {
    std::int32_t flags = 0;
    // The callback answers false each time so that the walk reaches every candidate. If tray 1
    // holds the paper portrait and tray 2 holds it landscape, the flags become 1 | 2 = 3.
    AnyCandidate(ctx, [&](const TraySlotRow& r) {
      if (PaperOf(ctx, r) == p) flags |= FlagOf(ctx, r);
      return false;
    });
    return flags;
  }
  if (s != kTrayCodeManual) return 0;
  // The manual tray.
  const TraySlotRow* manual = TrayFindSlot(TraySlot::Manual);
  if (ManualAlways(ctx)) return ExactFlag(ctx, manual, p);
  if (JudgeMachineId(ctx) == kMachineManualCustom) {
    if (!custom) return ExactFlag(ctx, manual, p);
    // Any free size in the manual slot will do for a custom paper, and the flag comes from how
    // that loaded paper lies.
    return JudgeIsFreeSizePaper(ctx, PaperOf(ctx, *manual)) ? FlagOf(ctx, *manual) : 0;
  }
  if (JudgeInputOn(ctx, In::SourceManual)) return ExactFlag(ctx, manual, p);
  if (JudgeInputOn(ctx, In::SourceMulti)) return ExactFlag(ctx, TrayFindSlot(TraySlot::Multi), p);
  return 0;
}

int JudgePaperInTrayAnyOrient(SettingsContext* ctx, std::int16_t trayCode, std::uint16_t paper) {
  const std::int16_t p = Code16(paper);
  const TraySlotRow* row = TrayFindByCode(trayCode);
  if (IsNumberedTray(trayCode)) return NumberedTrayHolds(ctx, *row, p) ? 1 : 0;
  if (IsOptionTray(trayCode)) return PaperOf(ctx, *row) == p ? 1 : 0;
  if (trayCode == kTrayCodeAuto) return AnyCandidate(ctx, [&](const TraySlotRow& r) { return PaperOf(ctx, r) == p; });
  if (trayCode != kTrayCodeManual) return 0;
  // The manual tray.
  const TraySlotRow& manual = *TrayFindSlot(TraySlot::Manual);
  const bool machine165 = JudgeMachineId(ctx) == kMachineManualCustom;
  // A mismatch does not end the test here, because the custom-paper and multi slot rules below may
  // still accept the paper.
  if (ManualAlways(ctx) && PaperOf(ctx, manual) == p) return 1;
  if (machine165 && JudgeIsCustomPaper(ctx, p)) return JudgeIsFreeSizePaper(ctx, PaperOf(ctx, manual));
  if (!machine165 && !JudgeInputOn(ctx, In::SourceManual)) {
    return JudgeInputOn(ctx, In::SourceMulti) && PaperOf(ctx, *TrayFindSlot(TraySlot::Multi)) == p ? 1 : 0;
  }
  return PaperOf(ctx, manual) == p ? 1 : 0;
}

void JudgeReadTray(SettingsContext* ctx, std::int16_t trayCode, std::uint16_t* paper, std::uint32_t* orient) {
  // Tray code 4 has no row of its own, so it is resolved to whichever slot is installed. The
  // automatic code finds no row, and both outputs are then left as the caller set them.
  const TraySlotRow* row = trayCode == kTrayCodeManual ? TrayManualSlot(ctx) : TrayFindByCode(trayCode);
  if (row == nullptr) return;
  if (paper != nullptr) *paper = static_cast<std::uint16_t>(PaperOf(ctx, *row));
  if (orient != nullptr) *orient = static_cast<std::uint32_t>(OrientOf(ctx, *row));
}
