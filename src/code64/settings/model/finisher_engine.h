// The finishing predicates over a plain record of their inputs: the set,
// support-size, staple-position and punch-position members of every finisher
// family, the custom-size width limits and the finishing feed direction. The
// families differ only in their descriptors (finisher_families.h).
#pragma once
#include <cstdint>

#include "code64/settings/model/finisher_families.h"

// Staple and punch positions the width limits name.
inline constexpr std::uint16_t kFinThreeHoleFirst = 17, kFinThreeHoleLast = 19;
inline constexpr std::uint16_t kFinFourHoleFirst = 33, kFinFourHoleLast = 35;

// What the predicates read. Codes and positions are 16-bit numbers.
struct FinInputs {
  std::uint16_t paper;      // the output paper code
  std::uint16_t machine;    // the model's machine id
  bool landscape;           // the page lies landscape on the sheet
  std::uint8_t feedFlags;   // bit 0 loaded portrait, bit 1 landscape in the job's tray
  std::uint8_t inSource;    // bit o: the paper is in the job's source with
                            // orientation bit o
  std::uint16_t families;   // FinFamilyBit of every family whose gate holds
  bool fin2000Kind;         // a Fin2000-kind option is installed
  std::uint64_t options;    // bit (id - kFinOptionFirst) of every installed finisher option
  std::uint8_t modelSlots;  // bit k - 1: FinByModel slot k is installed
  bool stapleOn, punchOn;
  std::uint16_t staplePos, punchPos;
  bool hasFreeWidth;       // the paper is a custom size with a width item
  std::int16_t freeWidth;  // its stored width, 1200-dpi dots
};

// The inputs a member reads; a caller may leave the others unread.
enum FinNeed : std::uint8_t {
  // The family's own bit of families (for the feed direction the bits in the
  // order the families are tried, up to the first that holds); fin2000Kind
  // for Fin2250 and the feed direction.
  kFinNeedGate = 1,
  kFinNeedLoading = 2,    // feedFlags, inSource
  kFinNeedLandscape = 4,  // landscape
  kFinNeedFinishing = 8,  // stapleOn, punchOn, staplePos, punchPos
  kFinNeedWidth = 16,     // hasFreeWidth, freeWidth
  kFinNeedOptions = 32,   // options, modelSlots
};
std::uint8_t FinMemberNeeds(FinFamily family, FinMember member);
inline constexpr std::uint8_t kFinWidthNeeds = kFinNeedOptions | kFinNeedFinishing | kFinNeedWidth;
inline constexpr std::uint8_t kFinFeedNeeds = kFinNeedGate | kFinNeedOptions | kFinNeedLandscape | kFinNeedFinishing;

// Which options (bit id - kFinOptionFirst) and FinByModel slots (bit k - 1)
// a predicate reads; with kFinNeedOptions a caller may read just these.
struct FinOptionSet {
  std::uint64_t options;
  std::uint8_t slots;
};
FinOptionSet FinMemberOptions(FinFamily family, FinMember member);
// The options the feed direction reads once the family is chosen.
FinOptionSet FinFeedOptions(FinFamily family);
// The options the custom-size width limits read.
FinOptionSet FinWidthOptions();
// The family whose rules the feed direction applies: the first in
// kFinFeedOrder whose gate holds; null when none does.
const FinFamilyDesc* FinFeedFamily(const FinInputs& in);

// 1 when the option (an item id or a FinByModel slot) is installed.
int FinOptionInstalled(const FinInputs& in, std::uint16_t option);

// A family member: 0 or 1; 0 for a member the family does not have.
int FinJudgeMember(const FinInputs& in, FinFamily family, FinMember member);

// The custom-size width limits of the paper's width: 1 for a paper without
// a width item. strict: the width is above 8501. Otherwise the installed
// FIN2/FIN3/FIN4 NA options (or FinByModel slot 2) ask for more than 10865
// and the EU ones (or slot 4) for more than 12045; byPunch asks the first
// group only for three-hole and the second only for four-hole positions.
int FinWidthLimit(const FinInputs& in, int strict, bool byPunch);

// Feed directions.
enum FinFeed : std::int32_t { kFinFeedNone = 0, kFinFeedPortrait = 1, kFinFeedLandscape = 2, kFinFeedEither = 3 };
// The direction the current staple and punch settings need with the first
// installed family.
std::int32_t FinFeedDirection(const FinInputs& in);
