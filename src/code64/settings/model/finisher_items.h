// The finishing computed items read from a settings context: the members of
// the finisher families, the custom-size width limits (743 to 746) and the
// finishing feed direction (827, 828, and the force-feed setting of the PJL
// layer). Their inputs come through the cached predicate inputs.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/finisher_engine.h"

// Adds the inputs the needs name (FinNeed bits) for the paper code to a
// zeroed record; the others stay as they are. With kFinNeedGate, a family
// adds its own gate's bit to families; without a family the gates are tried
// in the feed-direction order up to the first that holds. With
// kFinNeedOptions only the options of the set are read.
void JudgeReadFinisherInputs(SettingsContext* ctx, std::uint8_t needs, const FinFamily* family, std::uint16_t paper,
                             FinOptionSet options, FinInputs* in);

// A family member on the output paper: 0 or 1.
std::int32_t JudgeFinisherMember(SettingsContext* ctx, FinFamily family, FinMember member);
// The predicate of a member's computed item, for the dispatch table.
template <std::uint16_t Id>
std::int32_t JudgeFinisherItem(SettingsContext* ctx) {
  constexpr const FinItemRow* row = FinFindItemRow(Id);
  static_assert(row != nullptr, "the id of a finisher family member");
  return JudgeFinisherMember(ctx, row->family, row->member);
}

// The custom-size width limits of a paper code (FinWidthLimit): 1 for a
// code without a width item.
int JudgeFreeSizeWidthLimit(SettingsContext* ctx, std::int32_t strict, std::int32_t paperCode);
int JudgeFreeSizeWidthLimitByPunch(SettingsContext* ctx, std::int32_t strict, std::int32_t paperCode);
// Items 743 to 746: the limits of the output paper. The strict test is the
// same with or without the punch (743 and 745).
std::int32_t JudgeOutputWidthStrict(SettingsContext* ctx);        // 743, 745
std::int32_t JudgeOutputWidthLimit(SettingsContext* ctx);         // 744
std::int32_t JudgeOutputWidthLimitByPunch(SettingsContext* ctx);  // 746

// The feed direction the finishing settings need (FinFeed); only the low 16
// bits carry it.
std::int32_t JudgeFinishFeedDirection(SettingsContext* ctx);
// 1 when it is portrait feed (item 827), landscape feed (item 828).
std::int32_t JudgeFinishFeedSef(SettingsContext* ctx);
std::int32_t JudgeFinishFeedLef(SettingsContext* ctx);
// The PJL layer's force-feed test: feed kind 1 (short edge) answers
// JudgeFinishFeedSef, 2 (long edge) JudgeFinishFeedLef, any other 0.
int JudgeFinishFeedKind(SettingsContext* ctx, int feedKind);
