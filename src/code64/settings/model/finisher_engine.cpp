/*
 * Answers paper and position questions about the finisher families from a FinInputs snapshot and
 * the table-driven descriptor of each family, without reading the settings context. FinJudgeMember
 * sends a set member to SetMember and the staple and punch types to StapleType and PunchType,
 * which check the family's gate and the paper, find the row naming the position and let EvalRow
 * compare it with the loading. FinFeedDirection uses the same rows the other way round, to tell
 * which feed a position needs. FinMemberOptions, FinFeedOptions and FinWidthOptions walk the same
 * tables to collect the options involved, so a new option test must be followed there too.
 */
#include "code64/settings/model/finisher_engine.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/finisher_papers.h"

namespace {

// Custom-size widths (1200-dpi dots) the limits compare with.
constexpr std::int16_t kWidthStrict = 8501, kWidthNa = 10865, kWidthEu = 12045;
// The options that ask for the NA and the EU width limit.
constexpr std::uint16_t kWidthNaOptions[] = {item::kdmOutputOption2TypeFIN3NA, item::kdmOutputOption2TypeFIN2NA, item::kdmOutputOption2TypeFIN4NA2, kFinModelSlot2, 0};
// A paper-width option added to either list also reaches FinWidthOptions and the punch option
// sets, because both are collected from these arrays.
constexpr std::uint16_t kWidthEuOptions[] = {item::kdmOutputOption2TypeFIN3EU, item::kdmOutputOption2TypeFIN2EU, item::kdmOutputOption2TypeFIN4EU, kFinModelSlot4, 0};

// Indexes of FinFamilyDesc::sets.
enum SetIndex : int { kSetPort, kSetLand, kSetA4Lt, kSetMiddle, kNoSet = -1 };

// The index in FinFamilyDesc::sets of a set member; kNoSet for the others.
int SetIndexOf(FinMember member) {
  switch (member) {
    case FinMember::PortSet:
      return kSetPort;
    case FinMember::LandSet:
      return kSetLand;
    case FinMember::A4LTSet:
      return kSetA4Lt;
    case FinMember::MiddleSet:
      return kSetMiddle;
    default:
      return kNoSet;
  }
}

// The gate is the family's own bit in the families mask.
bool GateHolds(const FinInputs& in, const FinFamilyDesc& d) { return (in.families & FinFamilyBit(d.family)) != 0; }

// The first 0 ends the list, so entries must be packed at the front: an option placed after a 0 is
// not seen here, although AddOptions would still collect it.
template <int N>
bool AnyInstalled(const FinInputs& in, const std::uint16_t (&options)[N]) {
  for (std::uint16_t option : options) {
    if (option == 0) break;
    if (FinOptionInstalled(in, option)) return true;
  }
  return false;
}

// OwnGate still matters inside a list because some members, such as StapleSupportSize, walk the
// lists without testing the gate first.
bool PartCounts(const FinInputs& in, const FinFamilyDesc& d, const FinListPart& part) {
  switch (part.when) {
    case FinWhen::Always:
      return true;
    case FinWhen::Machine:
      return in.machine == part.machine;
    case FinWhen::OwnGate:
      return GateHolds(in, d);
    case FinWhen::Fin2000Kind:
      return in.fin2000Kind;
  }
  return false;
}

// A paper is in the list when any one source has it: the narrow list if included, the base codes,
// or a part that counts. The narrow list itself must not set withNarrow, or this call would
// recurse without end.
bool InListDef(const FinInputs& in, const FinFamilyDesc& d, const FinListDef& list) {
  if (list.withNarrow && InListDef(in, d, d.narrow)) return true;
  // The drop codes take papers away from the base only; a dropped paper can still enter through
  // the narrow list or one of the parts.
  if (FinListHas(list.base, in.paper) && !(in.machine == list.dropMachine && FinListHas(list.dropCodes, in.paper))) {
    return true;
  }
  for (const FinListPart& part : list.parts) {
    if (part.codes == nullptr) break;
    if (PartCounts(in, d, part) && FinListHas(part.codes, in.paper)) return true;
  }
  return false;
}

bool InFamilyList(const FinInputs& in, const FinFamilyDesc& d, FinList list) {
  switch (list) {
    case FinList::Narrow:
      return InListDef(in, d, d.narrow);
    case FinList::Wide:
      return InListDef(in, d, d.wide);
    case FinList::Small:
      return FinListHas(d.small, in.paper);
    case FinList::Big:
      return FinListHas(kFinListBig, in.paper);
    case FinList::None:
      break;
  }
  return false;
}

// Large is simply the complement of the small list, so a code that appears in no list at all
// counts as large.
bool IsLarge(const FinInputs& in, const FinFamilyDesc& d) { return !FinListHas(d.small, in.paper); }

// A term holds when each test it names passes; a test left empty is skipped. The outside flags
// invert a test: with machines {162} the term needs machine 162, and with machinesOutside set it
// fails for 162 and passes for 145.
bool TermHolds(const FinInputs& in, const FinTerm& t) {
  if (t.machines[0] != 0) {
    bool listed = false;
    for (std::uint16_t m : t.machines) listed = listed || (m != 0 && m == in.machine);
    if (listed == t.machinesOutside) return false;
  }
  if (t.options[0] != 0 && AnyInstalled(in, t.options) == t.optionsAbsent) return false;
  if (t.papers != nullptr && (FinListHas(t.papers, in.paper) != 0) == t.papersOutside) return false;
  return true;
}

// A missing condition accepts any paper. Otherwise the paper must pass the list test and the large
// test, and then a single unless term that holds is enough to refuse it.
bool CondHolds(const FinInputs& in, const FinFamilyDesc& d, const FinCond* c) {
  if (c == nullptr) return true;
  // The named list and the extra papers are alternatives, and the test is skipped when the
  // condition names neither.
  if ((c->list != FinList::None || c->papers != nullptr) &&
      !(InFamilyList(in, d, c->list) || FinListHas(c->papers, in.paper))) {
    return false;
  }
  if (c->large && !IsLarge(in, d)) return false;
  for (int i = 0; i < c->unlessCount; ++i) {
    if (TermHolds(in, c->unless[i])) return false;
  }
  return true;
}

// A set without a condition does not exist for the family and answers 0, so the null test must
// come before CondHolds, which takes null as true. The orientation is a bit number in inSource:
// with inSource 2, orientation 1 gives 1 and orientation 0 gives 0.
int SetMember(const FinInputs& in, const FinFamilyDesc& d, int index) {
  const FinSetRule& rule = d.sets[index];
  if (rule.cond == nullptr || !GateHolds(in, d) || !CondHolds(in, d, rule.cond)) return 0;
  return (in.inSource >> rule.orientation) & 1;
}

// The row naming the position; feed asks leave out the staple-only rows.
const FinPositionRow* FindRow(const FinRows& rows, std::uint16_t position, bool feed) {
  auto find = [&](const FinPositionRow* first, int count) -> const FinPositionRow* {
    for (int i = 0; i < count; ++i) {
      const FinPositionRow& row = first[i];
      if (feed && row.stapleOnly) continue;
      for (std::uint16_t p : row.positions) {
        // The 0 is tested before the comparison, so position 0 matches no row.
        if (p == 0) break;
        if (p == position) return &row;
      }
    }
    return nullptr;
  };
  const FinPositionRow* row = find(rows.rows, rows.count);
  // The shared rows win over the family's own rows when both name the position.
  return row != nullptr ? row : find(rows.own, rows.ownCount);
}

// How the paper lies: S and L of the loading, or the FinBF11 set members.
struct Loading {
  bool s, l, a4Lt, middle;
};

// Flag a stands for the landscape loading and b for the portrait one, each with its own condition.
// Always, SetAny and SetMiddle return at once and so skip both the conditions and the width check.
int EvalRow(const FinInputs& in, const FinFamilyDesc& d, const FinPositionRow& row, const Loading& ld) {
  const bool dl = in.landscape;
  bool a = false, b = false;
  switch (row.side) {
    case FinSide::Always:
      return 1;
    case FinSide::Matched:
      a = ld.l && dl;
      b = ld.s && !dl;
      break;
    case FinSide::Crossed:
      a = ld.l && !dl;
      b = ld.s && dl;
      break;
    case FinSide::Any:
      a = ld.l;
      b = ld.s;
      break;
    case FinSide::PortraitPage:
      b = ld.s && !dl;
      break;
    case FinSide::PortraitFeed:
      b = ld.s;
      break;
    case FinSide::SetAny:
      return ld.s || ld.l || ld.a4Lt;
    case FinSide::SetMiddle:
      return ld.middle;
  }
  // When both loadings qualify, which only Any allows, aCond decides alone: if it fails, bCond is
  // not tried.
  const bool holds = a ? CondHolds(in, d, row.aCond) : b && CondHolds(in, d, row.bCond);
  if (!holds) return 0;
  // Custom sizes on machine 162 must be wide enough for the punch.
  if (row.widthCheck && in.machine == 162 && !FinWidthLimit(in, 0, true)) return 0;
  return 1;
}

// Mirrors the sides in EvalRow: Crossed on a landscape page needs the portrait feed, just as
// EvalRow asks for ld.s there. Sides that fix no single direction give kFinFeedEither.
std::int32_t Direction(FinSide side, bool landscape) {
  switch (side) {
    case FinSide::Matched:
      return landscape ? kFinFeedLandscape : kFinFeedPortrait;
    case FinSide::Crossed:
      return landscape ? kFinFeedPortrait : kFinFeedLandscape;
    case FinSide::PortraitPage:
    case FinSide::PortraitFeed:
    case FinSide::SetMiddle:
      return kFinFeedPortrait;
    case FinSide::Always:
    case FinSide::Any:
    case FinSide::SetAny:
      break;
  }
  return kFinFeedEither;
}

Loading FeedLoading(const FinInputs& in) { return {(in.feedFlags & 1) != 0, (in.feedFlags & 2) != 0, false, false}; }

int StapleType(const FinInputs& in, const FinFamilyDesc& d) {
  if (!GateHolds(in, d)) return 0;
  Loading ld{};
  if (d.stapleBySets) {
    ld = {SetMember(in, d, kSetPort) != 0, SetMember(in, d, kSetLand) != 0, SetMember(in, d, kSetA4Lt) != 0,
          SetMember(in, d, kSetMiddle) != 0};
  } else {
    // With no feed flag set the paper lies in neither direction; without this test a row with side
    // Always would still answer 1.
    if (!InListDef(in, d, d.narrow) || in.feedFlags == 0) return 0;
    ld = FeedLoading(in);
  }
  const FinPositionRow* row = FindRow(d.staple, in.staplePos, false);
  return row != nullptr ? EvalRow(in, d, *row, ld) : 0;
}

// The first row whose option is installed and whose machine fits decides alone, so the row order
// matters. When no row applies, the position is unrestricted.
bool PositionAllowed(const FinInputs& in, const FinAllowed& allowed) {
  for (int i = 0; i < allowed.count; ++i) {
    const FinAllowedRow& row = allowed.rows[i];
    if (!FinOptionInstalled(in, row.option) || (row.machine != 0 && row.machine != in.machine)) continue;
    for (const FinRange& r : row.ranges) {
      if (r.first == 0) break;
      if (in.punchPos >= r.first && in.punchPos <= r.last) return true;
    }
    return false;
  }
  return true;
}

int PunchType(const FinInputs& in, const FinFamilyDesc& d) {
  if (d.punch.count == 0 || !GateHolds(in, d) || AnyInstalled(in, d.noPunch)) return 0;
  if (!CondHolds(in, d, d.punchPaper) || in.feedFlags == 0 || !PositionAllowed(in, d.allowed)) return 0;
  const FinPositionRow* row = FindRow(d.punch, in.punchPos, false);
  return row != nullptr ? EvalRow(in, d, *row, FeedLoading(in)) : 0;
}

// Must use the same bit layout as FinOptionInstalled. The ordinary option ids have to span no more
// than 64 values to fit the mask, and an id outside both ranges adds nothing.
void AddOption(FinOptionSet& set, std::uint16_t option) {
  if (option >= kFinModelSlot1 && option <= kFinModelSlot4) {
    set.slots |= static_cast<std::uint8_t>(1u << (option - kFinModelSlot1));
  } else if (option >= kFinOptionFirst && option <= kFinOptionLast) {
    set.options |= std::uint64_t{1} << (option - kFinOptionFirst);
  }
}

template <int N>
void AddOptions(FinOptionSet& set, const std::uint16_t (&options)[N]) {
  for (std::uint16_t option : options) AddOption(set, option);
}

// Only the unless terms of a condition name options; its lists and papers do not.
void AddCond(FinOptionSet& set, const FinCond* c) {
  for (int i = 0; c != nullptr && i < c->unlessCount; ++i) AddOptions(set, c->unless[i].options);
}

// The options of position rows; true when a row checks the custom width.
bool AddRows(FinOptionSet& set, const FinRows& rows) {
  bool width = false;
  auto add = [&](const FinPositionRow* first, int count) {
    for (int i = 0; i < count; ++i) {
      AddCond(set, first[i].aCond);
      AddCond(set, first[i].bCond);
      width = width || first[i].widthCheck;
    }
  };
  add(rows.rows, rows.count);
  add(rows.own, rows.ownCount);
  return width;
}

FinOptionSet CollectMemberOptions(const FinFamilyDesc& d, FinMember member) {
  FinOptionSet set{};
  if (const int index = SetIndexOf(member); index != kNoSet) {
    AddCond(set, d.sets[index].cond);
    return set;
  }
  switch (member) {
    case FinMember::PunchSupportSize:
      AddCond(set, d.punchSupport);
      break;
    case FinMember::StapleTypeSupport:
      if (d.stapleBySets) {
        for (const FinSetRule& rule : d.sets) AddCond(set, rule.cond);
      }
      AddRows(set, d.staple);
      break;
    case FinMember::PunchTypeSupport:
      AddOptions(set, d.noPunch);
      AddCond(set, d.punchPaper);
      for (int i = 0; i < d.allowed.count; ++i) AddOption(set, d.allowed.rows[i].option);
      // The width options matter only if some punch row checks the width, since EvalRow then calls
      // FinWidthLimit.
      if (AddRows(set, d.punch)) {
        AddOptions(set, kWidthNaOptions);
        AddOptions(set, kWidthEuOptions);
      }
      break;
    default:
      break;
  }
  return set;
}

// The table size rests on MiddleSet having the highest value in FinMember; a member numbered after
// it would index past the array.
constexpr int kMemberCount = static_cast<int>(FinMember::MiddleSet) + 1;
struct OptionSets {
  FinOptionSet member[kFinFamilyCount][kMemberCount];
  OptionSets() {
    for (int f = 0; f < kFinFamilyCount; ++f) {
      for (int m = 0; m < kMemberCount; ++m) {
        member[f][m] = CollectMemberOptions(FinGetFamily(static_cast<FinFamily>(f)), static_cast<FinMember>(m));
      }
    }
  }
};

}  // namespace

FinOptionSet FinMemberOptions(FinFamily family, FinMember member) {
  // Built for each family and member on the first call, then only looked up.
  static const OptionSets sets;
  return sets.member[static_cast<int>(family)][static_cast<int>(member)];
}

FinOptionSet FinFeedOptions(FinFamily family) {
  FinOptionSet set{};
  AddOptions(set, FinGetFamily(family).feedPunchSkip);
  return set;
}

FinOptionSet FinWidthOptions() {
  FinOptionSet set{};
  AddOptions(set, kWidthNaOptions);
  AddOptions(set, kWidthEuOptions);
  return set;
}

// The order of kFinFeedOrder settles which family answers when several are installed; null means
// none of them is.
const FinFamilyDesc* FinFeedFamily(const FinInputs& in) {
  for (FinFamily f : kFinFeedOrder) {
    if ((in.families & FinFamilyBit(f)) != 0) return &FinGetFamily(f);
  }
  return nullptr;
}

int FinOptionInstalled(const FinInputs& in, std::uint16_t option) {
  if (option >= kFinModelSlot1 && option <= kFinModelSlot4) return (in.modelSlots >> (option - kFinModelSlot1)) & 1;
  if (option < kFinOptionFirst || option > kFinOptionLast) return 0;
  return static_cast<int>((in.options >> (option - kFinOptionFirst)) & 1);
}

std::uint8_t FinMemberNeeds(FinFamily family, FinMember member) {
  const FinFamilyDesc& d = FinGetFamily(family);
  switch (member) {
    case FinMember::PortSet:
    case FinMember::LandSet:
    case FinMember::A4LTSet:
    case FinMember::MiddleSet:
      return kFinNeedGate | kFinNeedLoading;
    case FinMember::StapleSupportSize:
      // The loading is needed only for papers accepted through the loaded-landscape list.
      return d.supportLoadedLandscape != nullptr ? kFinNeedLoading : 0;
    case FinMember::PunchSupportSize:
      return kFinNeedGate;
    case FinMember::NAEUPunchSupportSize:
      return 0;
    case FinMember::StapleTypeSupport:
      return kFinNeedGate | kFinNeedOptions | kFinNeedLoading | kFinNeedLandscape | kFinNeedFinishing;
    case FinMember::PunchTypeSupport:
      return kFinNeedGate | kFinNeedOptions | kFinNeedLoading | kFinNeedLandscape | kFinNeedFinishing | kFinNeedWidth;
  }
  return 0;
}

int FinJudgeMember(const FinInputs& in, FinFamily family, FinMember member) {
  const FinFamilyDesc& d = FinGetFamily(family);
  if (const int index = SetIndexOf(member); index != kNoSet) return SetMember(in, d, index);
  switch (member) {
    case FinMember::StapleSupportSize:
      return InListDef(in, d, d.narrow) || (FinListHas(d.supportLoadedLandscape, in.paper) && (in.inSource & 2) != 0);
    case FinMember::PunchSupportSize:
      // A null punchSupport must answer 0 here, because CondHolds would accept any paper for it.
      return d.punchSupport != nullptr && CondHolds(in, d, d.punchSupport);
    case FinMember::NAEUPunchSupportSize:
      return d.small != nullptr && IsLarge(in, d);
    case FinMember::StapleTypeSupport:
      return StapleType(in, d);
    case FinMember::PunchTypeSupport:
      return PunchType(in, d);
    default:
      return 0;
  }
}

// A paper without a free width passes. The limits are exclusive, so a width of exactly 10865 fails
// the NA limit, and a nonzero strict ignores the installed options and the punch position.
int FinWidthLimit(const FinInputs& in, int strict, bool byPunch) {
  if (!in.hasFreeWidth) return 1;
  const std::int16_t w = in.freeWidth;
  if (strict != 0) return w > kWidthStrict;
  const bool na = AnyInstalled(in, kWidthNaOptions), eu = AnyInstalled(in, kWidthEuOptions);
  const std::uint16_t pos = in.punchPos;
  // Without byPunch an NA option decides before EU is considered: with both installed, width 11000
  // passes 10865. With byPunch and a four-hole position the NA test is passed over and the same
  // width fails 12045.
  if (na && (!byPunch || (pos >= kFinThreeHoleFirst && pos <= kFinThreeHoleLast))) return w > kWidthNa;
  if (eu && (!byPunch || (pos >= kFinFourHoleFirst && pos <= kFinFourHoleLast))) return w > kWidthEu;
  return 1;
}

std::int32_t FinFeedDirection(const FinInputs& in) {
  const FinFamilyDesc* d = FinFeedFamily(in);
  if (d == nullptr || !InFamilyList(in, *d, d->feedList)) return kFinFeedNone;
  // A named punch position decides while punching is on.
  if (d->punch.count != 0 && in.punchOn && !AnyInstalled(in, d->feedPunchSkip)) {
    // A position without a usable punch row does not end the search; stapling then decides.
    if (const FinPositionRow* row = FindRow(d->punch, in.punchPos, true)) return Direction(row->side, in.landscape);
  }
  if (!in.stapleOn) return kFinFeedEither;
  const FinPositionRow* row = FindRow(d->staple, in.staplePos, true);
  // A staple position that has no row, or only a staple-only one, gives kFinFeedNone, unlike
  // stapling switched off, which leaves either feed open.
  return row != nullptr ? Direction(row->side, in.landscape) : kFinFeedNone;
}
