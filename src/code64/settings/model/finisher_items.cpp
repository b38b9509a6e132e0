/*
 * Answers the finishing computed items by collecting what a judgement needs from the settings
 * context into a zeroed FinInputs record and handing that record to the finisher engine.
 * JudgeReadFinisherInputs does the collecting, and its needs bits and option set limit the reads
 * to what the question at hand uses. A family member takes one such pass with its own family's
 * gate, and the width limits take one pass with no family. The feed direction takes two, because
 * the family found by the first decides which options the second reads.
 */
#include "code64/settings/model/finisher_items.h"

#include <array>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_inputs.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/tray_tables.h"

namespace {

// The gate of each family, in the order of FinFamily.
constexpr FinGroup kFamilyGates[kFinFamilyCount] = {
    FinGroup::Fin2250, FinGroup::FinTolvenaBase, FinGroup::Fin500,     FinGroup::Fin1000,
    FinGroup::Fin50,   FinGroup::FinVesquin,     FinGroup::FinTolvena, FinGroup::FinBF11,
    FinGroup::Fin100,  FinGroup::FinMF,          FinGroup::FinByModel,
};

// The input of each finisher option item, and of the model slots.
struct OptionInput {
  std::uint16_t option;
  JudgeInput input;
};
// Rows may stand in any order, since each is placed by its option id. An id outside
// kFinOptionFirst to kFinOptionLast would index past the table built from these rows and fail to
// compile.
constexpr OptionInput kOptionInputs[] = {
    {item::kdmOutputOptionTypeFin1000, JudgeInput::OptFin1000},
    {item::kdmOutputOptionTypeFin3000, JudgeInput::OptFin3000},
    {item::kdmOutputOptionTypeFin2000, JudgeInput::OptFin2000},
    {item::kdmOutputOptionTypeFinBF, JudgeInput::OptFinBF},
    {item::kdmOutputOptionType14, JudgeInput::OptType14},
    {item::kdmOutputOptionType15, JudgeInput::OptType15},
    {item::kdmOutputOptionTypeFin2000NA, JudgeInput::OptFin2000NA},
    {item::kdmOutputOptionTypeFin2000EU, JudgeInput::OptFin2000EU},
    {item::kdmOutputOptionTypeFin2000NE, JudgeInput::OptFin2000NE},
    {item::kdmOutputOptionTypeFin2000NoPunch, JudgeInput::OptFin2000NoPunch},
    {item::kdmOutputOption2TypeFin3000NA2, JudgeInput::OptFin3000NA2},
    {item::kdmOutputOption2TypeFin3000EU2, JudgeInput::OptFin3000EU2},
    {item::kdmOutputOption2TypeFin3000NA3, JudgeInput::OptFin3000NA3},
    {item::kdmOutputOption2TypeFin3000NoPunch, JudgeInput::OptFin3000NoPunch},
    {item::kdmOutputOption2TypeFinMF, JudgeInput::OptFinMF},
    {item::kdmOutputOption2TypeFin50, JudgeInput::OptFin50},
    {item::kdmOutputOption2TypeFin100, JudgeInput::OptFin100},
    {item::kdmOutputOption2TypeFIN1NA, JudgeInput::OptFin1NA},
    {item::kdmOutputOption2TypeFIN1EU, JudgeInput::OptFin1EU},
    {item::kdmOutputOption2TypeFIN1NE, JudgeInput::OptFin1NE},
    {item::kdmOutputOption2TypeFIN1NoPunch, JudgeInput::OptFin1NoPunch},
    {item::kdmOutputOption2TypeFIN2NA, JudgeInput::OptFin2NA},
    {item::kdmOutputOption2TypeFIN2EU, JudgeInput::OptFin2EU},
    {item::kdmOutputOption2TypeFIN2NE, JudgeInput::OptFin2NE},
    {item::kdmOutputOption2TypeFIN2NoPunch, JudgeInput::OptFin2NoPunch},
    {item::kdmOutputOption2TypeFIN3NA, JudgeInput::OptFin3NA},
    {item::kdmOutputOption2TypeFIN3EU, JudgeInput::OptFin3EU},
    {item::kdmOutputOption2TypeFIN3NE, JudgeInput::OptFin3NE},
    {item::kdmOutputOption2TypeFIN3NoPunch, JudgeInput::OptFin3NoPunch},
    {item::kdmOutputOption2TypeFIN4NA2, JudgeInput::OptFin4NA2},
    {item::kdmOutputOption2TypeFIN4EU, JudgeInput::OptFin4EU},
    {item::kdmOutputOption2TypeFIN4NE, JudgeInput::OptFin4NE},
    {item::kdmOutputOption2TypeFIN4NoPunch, JudgeInput::OptFin4NoPunch},
    {item::kdmOutputOption2TypeFin1Dom, JudgeInput::OptFin1Dom},
    {item::kdmOutputOption2TypeFin2Dom, JudgeInput::OptFin2Dom},
};
// 64, one for each bit of the std::uint64_t options word.
constexpr int kOptionBits = kFinOptionLast - kFinOptionFirst + 1;
// By option bit; JudgeInput::Count for a bit without an option item.
constexpr auto kInputOfOption = [] {
  // Every bit starts at JudgeInput::Count because a zeroed entry would be read as whichever input
  // has the value 0.
  std::array<JudgeInput, kOptionBits> at{};
  at.fill(JudgeInput::Count);
  for (const OptionInput& row : kOptionInputs) at[row.option - kFinOptionFirst] = row.input;
  return at;
}();
// The order matters: entry k is read when bit k of the requested slots is set, and its answer goes
// to bit k of modelSlots.
constexpr JudgeInput kModelSlots[] = {JudgeInput::ModelSlot1, JudgeInput::ModelSlot2, JudgeInput::ModelSlot3,
                                      JudgeInput::ModelSlot4};

// The distance between the width item ids of neighbouring free-size slots.
constexpr std::uint16_t kFreeSizeSlotItems = 4;

// The width item of a paper code; 0 for a code without one (449 included).
std::uint16_t WidthItemOf(std::uint16_t code) {
  if (code == kPaperCustom) return item::kdmPaperFreeSizeWidth;
  if (code == kPaperPrintCustom) return item::kdmPrintFreeSizeWidth;
  // The slot codes are consecutive, so the offset from the first one picks the item: the third
  // slot gives wdmFreeSize1Width + 4 * 2, which is 8 ids further on.
  if (code >= kPaperFreeSizeSlot1 && code <= kPaperFreeSizeSlot10) {
    return static_cast<std::uint16_t>(item::wdmFreeSize1Width + kFreeSizeSlotItems * (code - kPaperFreeSizeSlot1));
  }
  return 0;
}

// Only ever sets a bit, so the families word must be zero before the first gate is read. The gate
// table is indexed by the enum value and has to keep the order of FinFamily.
void ReadGate(SettingsContext* ctx, FinFamily family, FinInputs* in) {
  if (JudgeHasFinisher(ctx, kFamilyGates[static_cast<int>(family)])) in->families |= FinFamilyBit(family);
}

std::uint16_t OutputPaper(SettingsContext* ctx) { return static_cast<std::uint16_t>(CtxGetOutputPaperCode(ctx)); }

// Serves both public width limits: the inputs read are the same with and without the punch, and
// byPunch matters only to the engine's judgement. The paper code is cut to its low 16 bits.
int WidthLimit(SettingsContext* ctx, std::int32_t strict, std::int32_t paperCode, bool byPunch) {
  FinInputs in{};
  JudgeReadFinisherInputs(ctx, kFinWidthNeeds, nullptr, static_cast<std::uint16_t>(paperCode), FinWidthOptions(), &in);
  return FinWidthLimit(in, strict, byPunch);
}

}  // namespace

void JudgeReadFinisherInputs(SettingsContext* ctx, std::uint8_t needs, const FinFamily* family, std::uint16_t paper,
                             FinOptionSet options, FinInputs* in) {
  // Paper and machine id are filled in whatever the needs say, so a repeated call on one record
  // must pass the same paper.
  in->paper = paper;
  in->machine = JudgeMachineId(ctx);
  if (needs & kFinNeedGate) {
    if (family != nullptr) {
      ReadGate(ctx, *family, in);
    } else {
      for (FinFamily f : kFinFeedOrder) {
        ReadGate(ctx, f, in);
        // The test covers the whole word, not just the gate tried last. A bit left from an earlier
        // call would end the search after the first family.
        if (in->families != 0) break;
      }
    }
    // A Fin2000-kind option is also a Fin2250 one: only Fin2250 reads the test.
    if ((in->families & FinFamilyBit(FinFamily::Fin2250)) != 0) in->fin2000Kind = JudgeHasFin2000Kind(ctx) != 0;
  }
  if (needs & kFinNeedOptions) {
    for (int bit = 0; bit < kOptionBits; ++bit) {
      // Bits without an option item are skipped even when requested, since Count names no input to
      // read.
      if (((options.options >> bit) & 1) == 0 || kInputOfOption[bit] == JudgeInput::Count) continue;
      // The 64-bit one is required: bit runs up to 63, and shifting a plain int that far is
      // undefined.
      if (JudgeInputOn(ctx, kInputOfOption[bit])) in->options |= std::uint64_t{1} << bit;
    }
    for (int k = 0; k < 4; ++k) {
      if (((options.slots >> k) & 1) != 0 && JudgeInputOn(ctx, kModelSlots[k])) {
        in->modelSlots |= static_cast<std::uint8_t>(1u << k);
      }
    }
  }
  if (needs & kFinNeedLoading) {
    in->feedFlags = static_cast<std::uint8_t>(JudgeTrayFeedFlags(ctx, paper) & 3);
    // Bit 0 stands for the paper loaded in orientation 0 and bit 1 for orientation 1, so a paper
    // loaded both ways gives 3.
    in->inSource = static_cast<std::uint8_t>((JudgePaperInSource(ctx, paper, 0) ? 1 : 0) |
                                             (JudgePaperInSource(ctx, paper, 1) ? 2 : 0));
  }
  if (needs & kFinNeedLandscape) in->landscape = JudgeEffectiveOrientation(ctx) != 0;
  if (needs & kFinNeedFinishing) {
    in->stapleOn = JudgeInputOn(ctx, JudgeInput::StapleOn);
    in->punchOn = JudgeInputOn(ctx, JudgeInput::PunchOn);
    in->staplePos = static_cast<std::uint16_t>(JudgeInputCode(ctx, JudgeInput::StapleType));
    in->punchPos = static_cast<std::uint16_t>(JudgeInputCode(ctx, JudgeInput::PunchType));
  }
  if (needs & kFinNeedWidth) {
    // The stored width is the item's value id, a signed 16-bit number.
    const std::uint16_t item = WidthItemOf(paper);
    // Kept apart from the width itself, so that a stored width of 0 differs from a paper code
    // without a width item.
    in->hasFreeWidth = item != 0;
    // The cast restores the sign: a value id of 0xFFFF becomes -1, not 65535.
    in->freeWidth = item != 0 ? static_cast<std::int16_t>(CtxGetItemValueId(ctx, item)) : 0;
  }
}

// The engine names the needs and options of this member, and the same family and member then go to
// the judgement. The two must agree, as an input that was not read stays 0 and looks like one that
// is off.
std::int32_t JudgeFinisherMember(SettingsContext* ctx, FinFamily family, FinMember member) {
  FinInputs in{};
  JudgeReadFinisherInputs(ctx, FinMemberNeeds(family, member), &family, OutputPaper(ctx),
                          FinMemberOptions(family, member), &in);
  return FinJudgeMember(in, family, member);
}

int JudgeFreeSizeWidthLimit(SettingsContext* ctx, std::int32_t strict, std::int32_t paperCode) {
  return WidthLimit(ctx, strict, paperCode, false);
}
int JudgeFreeSizeWidthLimitByPunch(SettingsContext* ctx, std::int32_t strict, std::int32_t paperCode) {
  return WidthLimit(ctx, strict, paperCode, true);
}
std::int32_t JudgeOutputWidthStrict(SettingsContext* ctx) { return JudgeFreeSizeWidthLimit(ctx, 1, OutputPaper(ctx)); }
std::int32_t JudgeOutputWidthLimit(SettingsContext* ctx) { return JudgeFreeSizeWidthLimit(ctx, 0, OutputPaper(ctx)); }
std::int32_t JudgeOutputWidthLimitByPunch(SettingsContext* ctx) {
  return JudgeFreeSizeWidthLimitByPunch(ctx, 0, OutputPaper(ctx));
}

std::int32_t JudgeFinishFeedDirection(SettingsContext* ctx) {
  FinInputs in{};
  // Read once, so that both passes judge the same paper.
  const std::uint16_t paper = OutputPaper(ctx);
  // The gates first: the chosen family decides which options are read.
  JudgeReadFinisherInputs(ctx, kFinFeedNeeds & ~kFinNeedOptions, nullptr, paper, FinOptionSet{}, &in);
  // With no family chosen, the option bits stay 0 and the engine still gives the answer. The
  // second pass asks for options alone, which leaves the gate, loading and finishing inputs of the
  // first in place.
  if (const FinFamilyDesc* d = FinFeedFamily(in)) {
    JudgeReadFinisherInputs(ctx, kFinNeedOptions, nullptr, paper, FinFeedOptions(d->family), &in);
  }
  return FinFeedDirection(in);
}
std::int32_t JudgeFinishFeedSef(SettingsContext* ctx) {
  // The mask drops the high half before comparing, as bits there would make a portrait answer look
  // different.
  return (JudgeFinishFeedDirection(ctx) & 0xFFFF) == kFinFeedPortrait;
}
std::int32_t JudgeFinishFeedLef(SettingsContext* ctx) {
  return (JudgeFinishFeedDirection(ctx) & 0xFFFF) == kFinFeedLandscape;
}
// Kinds 1 and 2 can both answer 0, when the settings need neither direction.
int JudgeFinishFeedKind(SettingsContext* ctx, int feedKind) {
  if (feedKind == kFinFeedPortrait) return JudgeFinishFeedSef(ctx);
  if (feedKind == kFinFeedLandscape) return JudgeFinishFeedLef(ctx);
  return 0;
}
