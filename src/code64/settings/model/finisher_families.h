// The finisher families as data: for each family its gate, paper lists,
// set rules, staple and punch position rows and feed-direction options. One
// engine (finisher_engine.h) answers every family's members from these
// descriptors.
#pragma once
#include <cstdint>
#include "code64/settings/context/item_ids.h"

// The families, in the order of their computed-item blocks.
enum class FinFamily : std::uint8_t {
  Fin2250,
  FinTolvenaBase,
  Fin500,
  Fin1000,
  Fin50,
  FinVesquin,
  FinTolvena,
  FinBF11,
  Fin100,
  FinMF,
  FinByModel,
};
inline constexpr int kFinFamilyCount = 11;
constexpr std::uint16_t FinFamilyBit(FinFamily f) { return static_cast<std::uint16_t>(1u << static_cast<int>(f)); }

// The members of a family's computed-item block; A4LTSet and MiddleSet
// belong to FinBF11 only.
enum class FinMember : std::uint8_t {
  PortSet,
  LandSet,
  StapleSupportSize,
  PunchTypeSupport,
  StapleTypeSupport,
  PunchSupportSize,
  NAEUPunchSupportSize,
  A4LTSet,
  MiddleSet,
};

// Option references: finisher option items by id, and the four model slots
// of FinByModel (which item a slot reads depends on the machine id). The
// option ids run from kdmOutputOptionTypeFin1000 over 64 ids, one bit each
// of an options word (FinInputs::options).
inline constexpr std::uint16_t kFinOptionFirst = item::kdmOutputOptionTypeFin1000;
inline constexpr std::uint16_t kFinOptionLast = kFinOptionFirst + 63;
enum FinModelSlot : std::uint16_t {
  kFinModelSlot1 = 1,
  kFinModelSlot2 = 2,
  kFinModelSlot3 = 3,
  kFinModelSlot4 = 4,
};

// A family's own lists, named by the rules that read them.
enum class FinList : std::uint8_t { None, Narrow, Wide, Small, Big };

// When a part of a paper list counts.
enum class FinWhen : std::uint8_t {
  Always,
  Machine,      // the machine id is the part's machine
  OwnGate,      // the family's gate holds
  Fin2000Kind,  // a Fin2000-kind option is installed
};
struct FinListPart {
  const std::uint16_t* codes;  // zero-terminated
  FinWhen when;
  std::uint16_t machine;
};
// A paper list made of a base list (or, for a wide list, the family's
// narrow list), parts added under their conditions, and codes of the base
// left out on one machine.
struct FinListDef {
  const std::uint16_t* base;
  bool withNarrow;
  FinListPart parts[4];  // up to the first null codes
  const std::uint16_t* dropCodes;
  std::uint16_t dropMachine;
};

// A term holds when each of its given tests holds: the machine id (one of
// machines, or none of them when machinesOutside; no machines: any), the
// options (any installed, or none installed when optionsAbsent; no options:
// no test) and the paper (in papers, or outside them when papersOutside; no
// papers: any).
struct FinTerm {
  std::uint16_t machines[6];
  bool machinesOutside;
  std::uint16_t options[3];
  bool optionsAbsent;
  const std::uint16_t* papers;
  bool papersOutside;
};
// A paper condition: the paper is in the family list or in papers (neither
// given: any paper), large when asked (outside the family's small list), and
// no term of unless holds.
struct FinCond {
  FinList list;
  const std::uint16_t* papers;
  bool large;
  const FinTerm* unless;
  int unlessCount;
};

// Which loading and page orientation a position row reads: A is the
// loading that needs no paper test beyond aCond, B the other one.
enum class FinSide : std::uint8_t {
  Always,        // 1, no loading read
  Matched,       // A: L and D; B: S and not D
  Crossed,       // A: L and not D; B: S and D
  Any,           // A: L; B: S
  PortraitPage,  // B: S and not D
  PortraitFeed,  // B: S
  SetAny,        // FinBF11: PortSet, LandSet or A4LTSet
  SetMiddle,     // FinBF11: MiddleSet
};
// A staple or punch position row: answers A ? aCond : (B and bCond) for the
// positions it names (null conditions hold). A width-checked row answers 0
// on machine 162 while the custom-size width limit by punch fails.
struct FinPositionRow {
  std::uint16_t positions[6];  // up to the first 0
  FinSide side;
  const FinCond* aCond;
  const FinCond* bCond;
  bool widthCheck;
  bool stapleOnly;  // not a finishing feed-direction row
};
// A family's rows: shared rows, then rows of its own.
struct FinRows {
  const FinPositionRow* rows;
  int count;
  const FinPositionRow* own;
  int ownCount;
};
// An inclusive range of punch positions.
struct FinRange {
  std::uint16_t first, last;
};
// A row of a family's allowed punch positions: the first row whose option
// is installed and whose machine matches (0: any) decides.
struct FinAllowedRow {
  std::uint16_t option;
  std::uint16_t machine;
  FinRange ranges[3];  // up to the first {0, 0}
};
struct FinAllowed {
  const FinAllowedRow* rows;
  int count;
};
// A set member: the paper condition and the orientation bit the paper must
// be loaded with in the job's source. A null condition: the member answers 0.
struct FinSetRule {
  const FinCond* cond;
  int orientation;
};

// A family's descriptor; what a family does not have stays at its default.
struct FinFamilyDesc {
  FinFamily family;
  const char* name;
  FinListDef narrow;
  FinListDef wide = {};                  // none: no wide list
  const std::uint16_t* small = nullptr;  // null: every paper is large
  FinSetRule sets[4];                    // PortSet, LandSet, A4LTSet, MiddleSet
  // StapleSupportSize also answers 1 for these papers loaded landscape.
  const std::uint16_t* supportLoadedLandscape = nullptr;
  const FinCond* punchSupport = nullptr;  // PunchSupportSize; null: no such member
  // The staple rows read the FinBF11 set members instead of the loading.
  bool stapleBySets = false;
  FinRows staple;
  // Punching: the no-punch options, the paper test of the common start, the
  // allowed positions and the position rows (no rows: the family does not
  // punch).
  std::uint16_t noPunch[3] = {};
  const FinCond* punchPaper = nullptr;
  FinAllowed allowed = {nullptr, 0};
  FinRows punch = {nullptr, 0, nullptr, 0};
  // Options that make the feed direction skip the punch positions.
  std::uint16_t feedPunchSkip[3] = {};
  // The list the feed direction tests the paper against.
  FinList feedList = FinList::Wide;
};

const FinFamilyDesc& FinGetFamily(FinFamily family);
// The families in the order the feed direction tries their gates.
extern const FinFamily kFinFeedOrder[kFinFamilyCount];

// The computed items of the families.
struct FinItemRow {
  std::uint16_t id;
  FinFamily family;
  FinMember member;
};
// The ids of the members, block by block; the item table names only some
// of them.
// item ids: column 1
inline constexpr FinItemRow kFinItemRows[] = {
    {item::Fin2250PortSet, FinFamily::Fin2250, FinMember::PortSet},
    {item::Fin2250LandSet, FinFamily::Fin2250, FinMember::LandSet},
    {item::Fin2250StapleSupportSize, FinFamily::Fin2250, FinMember::StapleSupportSize},
    {item::Fin2250PunchTypeSupport, FinFamily::Fin2250, FinMember::PunchTypeSupport},
    {item::Fin2250StapleTypeSupport, FinFamily::Fin2250, FinMember::StapleTypeSupport},
    {item::Fin2250PunchSupportSize, FinFamily::Fin2250, FinMember::PunchSupportSize},
    {item::Fin2000NAEUPunchSupportSize, FinFamily::Fin2250, FinMember::NAEUPunchSupportSize},
    {730, FinFamily::FinTolvenaBase, FinMember::PortSet},
    {731, FinFamily::FinTolvenaBase, FinMember::LandSet},
    {732, FinFamily::FinTolvenaBase, FinMember::StapleSupportSize},
    {733, FinFamily::FinTolvenaBase, FinMember::PunchTypeSupport},
    {734, FinFamily::FinTolvenaBase, FinMember::StapleTypeSupport},
    {735, FinFamily::FinTolvenaBase, FinMember::PunchSupportSize},
    {736, FinFamily::FinTolvenaBase, FinMember::NAEUPunchSupportSize},
    {item::Fin500PortSet, FinFamily::Fin500, FinMember::PortSet},
    {item::Fin500LandSet, FinFamily::Fin500, FinMember::LandSet},
    {741, FinFamily::Fin500, FinMember::StapleSupportSize},
    {742, FinFamily::Fin500, FinMember::StapleTypeSupport},
    {item::Fin1000PortSet, FinFamily::Fin1000, FinMember::PortSet},
    {item::Fin1000LandSet, FinFamily::Fin1000, FinMember::LandSet},
    {item::Fin1000SupportSize, FinFamily::Fin1000, FinMember::StapleSupportSize},
    {item::Fin1000StapleTypeSupport, FinFamily::Fin1000, FinMember::StapleTypeSupport},
    {759, FinFamily::Fin50, FinMember::PortSet},
    {760, FinFamily::Fin50, FinMember::LandSet},
    {761, FinFamily::Fin50, FinMember::StapleSupportSize},
    {762, FinFamily::Fin50, FinMember::PunchTypeSupport},
    {763, FinFamily::Fin50, FinMember::StapleTypeSupport},
    {764, FinFamily::Fin50, FinMember::PunchSupportSize},
    {765, FinFamily::Fin50, FinMember::NAEUPunchSupportSize},
    {item::FinVesquinPortSet, FinFamily::FinVesquin, FinMember::PortSet},
    {item::FinVesquinLandSet, FinFamily::FinVesquin, FinMember::LandSet},
    {773, FinFamily::FinVesquin, FinMember::StapleSupportSize},
    {774, FinFamily::FinVesquin, FinMember::StapleTypeSupport},
    {item::FinTolvenaPortSet, FinFamily::FinTolvena, FinMember::PortSet},
    {item::FinTolvenaLandSet, FinFamily::FinTolvena, FinMember::LandSet},
    {item::FinTolvenaStapleSupportSize, FinFamily::FinTolvena, FinMember::StapleSupportSize},
    {item::FinTolvenaPunchTypeSupport, FinFamily::FinTolvena, FinMember::PunchTypeSupport},
    {item::FinTolvenaStapleTypeSupport, FinFamily::FinTolvena, FinMember::StapleTypeSupport},
    {item::FinTolvenaPunchSupportSize, FinFamily::FinTolvena, FinMember::PunchSupportSize},
    {item::FinTolvenaNAEUPunchSupportSize, FinFamily::FinTolvena, FinMember::NAEUPunchSupportSize},
    {item::FinBF11PortSet, FinFamily::FinBF11, FinMember::PortSet},
    {item::FinBF11LandSet, FinFamily::FinBF11, FinMember::LandSet},
    {item::FinBF11A4LTSet, FinFamily::FinBF11, FinMember::A4LTSet},
    {item::FinBF11MiddleSet, FinFamily::FinBF11, FinMember::MiddleSet},
    {item::FinBF11SupportSize, FinFamily::FinBF11, FinMember::StapleSupportSize},
    {item::FinBF11StapleTypeSupport, FinFamily::FinBF11, FinMember::StapleTypeSupport},
    {795, FinFamily::Fin100, FinMember::PortSet},
    {796, FinFamily::Fin100, FinMember::LandSet},
    {797, FinFamily::Fin100, FinMember::StapleSupportSize},
    {798, FinFamily::Fin100, FinMember::PunchTypeSupport},
    {799, FinFamily::Fin100, FinMember::StapleTypeSupport},
    {800, FinFamily::Fin100, FinMember::PunchSupportSize},
    {801, FinFamily::Fin100, FinMember::NAEUPunchSupportSize},
    {803, FinFamily::FinMF, FinMember::PortSet},
    {804, FinFamily::FinMF, FinMember::LandSet},
    {805, FinFamily::FinMF, FinMember::StapleSupportSize},
    {806, FinFamily::FinMF, FinMember::PunchTypeSupport},
    {807, FinFamily::FinMF, FinMember::StapleTypeSupport},
    {808, FinFamily::FinMF, FinMember::PunchSupportSize},
    {809, FinFamily::FinMF, FinMember::NAEUPunchSupportSize},
    {811, FinFamily::FinByModel, FinMember::PortSet},
    {812, FinFamily::FinByModel, FinMember::LandSet},
    {813, FinFamily::FinByModel, FinMember::StapleSupportSize},
    {814, FinFamily::FinByModel, FinMember::PunchTypeSupport},
    {815, FinFamily::FinByModel, FinMember::StapleTypeSupport},
    {816, FinFamily::FinByModel, FinMember::PunchSupportSize},
    {817, FinFamily::FinByModel, FinMember::NAEUPunchSupportSize},
};
inline constexpr int kFinItemRowCount = sizeof kFinItemRows / sizeof kFinItemRows[0];
// The row of an item id; null when no family member has it.
constexpr const FinItemRow* FinFindItemRow(std::uint16_t id) {
  for (const FinItemRow& row : kFinItemRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}
