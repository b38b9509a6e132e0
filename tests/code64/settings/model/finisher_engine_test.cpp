// The finishing predicates over plain input records: paper lists, set and
// support members, staple and punch positions, width limits and the feed
// direction of every family.
#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/finisher_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "code64/settings/model/finisher_papers.h"

namespace {

using F = FinFamily;
using M = FinMember;

// Checks the finishing rules on plain FinInputs records, without a settings context. The builder
// In fills a record step by step, and the record is then passed to FinJudgeMember for one family
// and member, to FinWidthLimit or to FinFeedDirection. Most tests are tables whose neighbouring
// rows differ in one input, so that a changed answer points to the rule behind it. The last test
// compares random records with partly scrambled copies, to hold the declared input needs of the
// members to what they really read.
constexpr std::uint16_t kA3 = 8, kA4 = 9, kA5 = 11, kB4 = 12, kB5 = 13, kLetter = 1, kLegal = 5, kHlt = 6, kExec = 7,
                        k8K = 517, k16K = 93, kA3Wide = 512, kCustom = 256;

// A record built step by step; machine 157 unless told.
struct In {
  // Value-initialised, so a new record has no option, no family gate, nothing loaded, a portrait
  // page and staple and punch off. A case names only what differs from that.
  FinInputs v{};
  explicit In(std::uint16_t paper, std::uint16_t machine = 157) {
    v.paper = paper;
    v.machine = machine;
  }
  // Installs an option of a family: its gate holds and the option reads 1.
  In& Install(F family, std::uint16_t option = 0) {
    // The gate bit and the option bit are separate inputs. Leaving out the option opens only the
    // gate, and a second Install adds a family without removing the first.
    v.families |= FinFamilyBit(family);
    if (option != 0) Opt(option);
    return *this;
  }
  In& Opt(std::uint16_t option) {
    // Model slots and real options share one parameter but not one bit set. Slot n goes to bit n -
    // 1 of modelSlots, while an option goes to its distance from kFinOptionFirst in the 64-bit
    // set, so that distance must stay below 64.
    if (option <= kFinModelSlot4) {
      v.modelSlots |= static_cast<std::uint8_t>(1u << (option - 1));
    } else {
      v.options |= std::uint64_t{1} << (option - kFinOptionFirst);
    }
    // The flag is derived here so that a record stays consistent with its options. The range test
    // relies on the ids from Fin2000NA to Fin2000NoPunch being consecutive Fin2000 kinds. Options
    // are only added, so the flag is never taken back.
    if (option == item::kdmOutputOptionTypeFin2000 || (option >= item::kdmOutputOptionTypeFin2000NA && option <= item::kdmOutputOptionTypeFin2000NoPunch)) {
      v.fin2000Kind = true;
    }
    return *this;
  }
  // Loaded in the job's tray: bit 0 portrait, bit 1 landscape.
  In& Loaded(std::uint8_t flags) {
    // Sets both loading inputs alike, because FinBF11 reads inSource where the other families read
    // feedFlags. A test that needs them to differ writes the fields of v itself.
    v.feedFlags = flags;
    v.inSource = flags;
    return *this;
  }
  In& Landscape(bool on = true) {
    v.landscape = on;
    return *this;
  }
  In& Staple(std::uint16_t pos) {
    // On and position are separate inputs: with only a position set, the record would still count
    // as unstapled.
    v.stapleOn = true;
    v.staplePos = pos;
    return *this;
  }
  In& Punch(std::uint16_t pos) {
    v.punchOn = true;
    v.punchPos = pos;
    return *this;
  }
  In& Width(std::int16_t w) {
    // Without this flag the record has no width at all, which passes each limit; that is different
    // from a width of 0.
    v.hasFreeWidth = true;
    v.freeWidth = w;
    return *this;
  }
  // Lets a finished builder chain be called with a family and member, which keeps a whole case in
  // one expression.
  int operator()(F family, M member) const { return FinJudgeMember(v, family, member); }
};

// Takes the path from an item id through its row to the family and member. An id without a row
// gives -1, which no case expects, so a missing row cannot pass as the answer 0.
int ById(const In& in, std::uint16_t id) {
  const FinItemRow* row = FinFindItemRow(id);
  return row != nullptr ? FinJudgeMember(in.v, row->family, row->member) : -1;
}

constexpr F kAllFamilies[] = {F::Fin2250,    F::FinTolvenaBase, F::Fin500, F::Fin1000, F::Fin50,     F::FinVesquin,
                              F::FinTolvena, F::FinBF11,        F::Fin100, F::FinMF,   F::FinByModel};
constexpr std::uint16_t kStaplePositions[] = {1, 2, 17, 18, 33, 34, 49, 50, 65, 66, 67, 68};
constexpr std::uint16_t kPunchPositions[] = {1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66};

// Ids are used instead of family and member, so the item table is checked along with the rules. In
// the Fin2250 rows, for example, 723 is PortSet, 724 LandSet, 725 StapleSupportSize and 728
// PunchSupportSize.
TEST(FinisherSets, PaperListsAndLoading) {
  struct Case {
    const char* what;
    In in;
    std::uint16_t id;
    int want;
  };
  // Set members need the open gate, a fitting paper and that paper loaded the right way; support
  // sizes mostly look at paper and machine. So A4 with no option gives 0 for 723 although it is
  // loaded both ways, but 1 for 725. Rows in pairs that differ only in the machine, such as 8K on
  // 146 and 157, show a machine exception.
  const Case cases[] = {
      // A5 is in the wide list only.
      {"A5 portrait Fin2000 PortSet", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1), 723, 1},
      {"A5 Fin2000 StapleSupportSize", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1), 725, 0},
      {"A5 Fin2000 NAEU (A5 is small)", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000), 729, 0},
      {"A3 Fin2000 NAEU", In(kA3).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000), 729, 1},
      // HLT only while a Fin2000-kind option is installed.
      {"HLT Fin2000 PortSet", In(kHlt).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1), 723, 1},
      {"HLT Fin3000 PortSet", In(kHlt).Install(F::Fin2250, item::kdmOutputOptionTypeFin3000).Loaded(1), 723, 0},
      {"HLT Fin3000 PunchSupportSize", In(kHlt).Install(F::Fin2250, item::kdmOutputOptionTypeFin3000), 728, 0},
      {"A4 loaded landscape only PortSet", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2), 723, 0},
      {"A4 loaded landscape LandSet", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2), 724, 1},
      // No option: set members 0, support sizes from the paper alone.
      {"no option PortSet", In(kA4).Loaded(3), 723, 0},
      {"no option LandSet", In(kA4).Loaded(3), 724, 0},
      {"no option StapleSupportSize", In(kA4), 725, 1},
      {"no option PunchSupportSize", In(kA4), 728, 1},
      {"no option NAEU", In(kA3), 729, 1},
      // Machine 146 drops 8K and 16K from Fin500 and FinVesquin.
      {"146 Fin500 8K", In(k8K, 146), 741, 0},
      {"146 Fin500 16K", In(k16K, 146), 741, 0},
      {"146 Vesquin 8K", In(k8K, 146), 773, 0},
      {"146 Vesquin 16K portrait", In(k16K, 146).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1), 771, 0},
      {"157 Fin500 8K", In(k8K), 741, 1},
      {"157 Vesquin 16K portrait", In(k16K).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1), 771, 1},
      // Exclusions of PortSet and LandSet.
      {"Fin500 Executive PortSet", In(kExec).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(1), 739, 0},
      {"Fin500 Executive LandSet", In(kExec).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(2), 740, 1},
      {"Fin500 Executive LandSet 131", In(kExec, 131).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(2), 740, 0},
      {"Vesquin A3 wide PortSet 142", In(kA3Wide, 142).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1), 771, 0},
      {"Vesquin A3 wide PortSet", In(kA3Wide).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1), 771, 1},
      {"MF A5 PortSet 138", In(kA5, 138).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1), 803, 0},
      {"MF A5 LandSet 138", In(kA5, 138).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(2), 804, 0},
      {"MF A5 LandSet", In(kA5).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(2), 804, 1},
      // Punch support without 8K and 16K on 158 and 165 for four families.
      {"MF 8K PunchSupportSize 158", In(k8K, 158), 808, 0},
      {"Fin100 16K PunchSupportSize 165", In(k16K, 165), 800, 0},
      {"Tolvena 8K PunchSupportSize 158 (not in list)", In(k8K, 158), 780, 0},
      {"Fin2250 8K PunchSupportSize 158", In(k8K, 158), 728, 1},
      // Machine-specific list parts.
      {"MF A3 wide staple 162", In(kA3Wide, 162), 805, 1},
      {"MF A3 wide staple 157", In(kA3Wide), 805, 0},
      {"ByModel custom staple 162", In(kCustom, 162), 813, 1},
      {"Fin100 custom punch 165", In(kCustom, 165), 800, 1},
      {"Fin100 custom staple 165", In(kCustom, 165), 797, 0},
      // FinBF11 members.
      {"BF PortSet A3", In(kA3).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 787, 1},
      {"BF PortSet A4", In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 787, 0},
      {"BF LandSet B5", In(kB5).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(2), 788, 1},
      {"BF A4LTSet Letter", In(kLetter).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 789, 1},
      {"BF MiddleSet Legal 151", In(kLegal, 151).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 790, 1},
      {"BF MiddleSet Legal 157", In(kLegal).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 790, 0},
      {"BF MiddleSet B4", In(kB4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1), 790, 1},
      {"BF MiddleSet no option", In(kB4).Loaded(1), 790, 0},
      {"BF SupportSize A4", In(kA4), 791, 1},
      {"BF SupportSize B5 portrait", In(kB5).Loaded(1), 791, 0},
      {"BF SupportSize B5 landscape", In(kB5).Loaded(2), 791, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ById(c.in, c.id), c.want) << c.what;
}

TEST(FinisherSets, A3IsNeverLandSet) {
  // Walks the item table itself, so a LandSet row added for another family is covered without a
  // change here.
  for (const FinItemRow* row = kFinItemRows; row != kFinItemRows + kFinItemRowCount; ++row) {
    if (row->member != M::LandSet) continue;
    for (std::uint16_t machine : {131, 138, 142, 144, 150, 157, 162, 165}) {
      // Each other input is set as favourably as possible: gates, options, slots, both loading
      // directions and a landscape page. A result of 0 can then come only from the paper.
      In in(kA3, machine);
      // 0x7FF has eleven bits set, as many as there are entries in kAllFamilies.
      in.v.families = 0x7FF;
      in.v.fin2000Kind = true;
      in.v.options = ~std::uint64_t{0};
      in.v.modelSlots = 0xF;
      in.Loaded(3).Landscape();
      EXPECT_EQ(FinJudgeMember(in.v, row->family, row->member), 0) << row->id << " machine " << machine;
    }
  }
}

// The family is passed directly here rather than through an item id, because a record may have
// options of several families and the question is put to one of them.
TEST(FinisherStaple, PositionsByFamily) {
  struct Case {
    const char* what;
    In in;
    F family;
    int want;
  };
  // Position 33 wants the paper loaded the same way as the page lies, and 34 wants it crossed.
  // With A4 loaded portrait, 33 gives 1 for a portrait page and 0 for a landscape one, and 34
  // gives 1 for the landscape page. Position 68 wants paper loaded portrait and has its own paper
  // exceptions by machine, such as Legal, which MF takes on 162 but not on 157.
  const Case cases[] = {
      {"Fin2250 33 portrait loaded portrait", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1).Staple(33),
       F::Fin2250, 1},
      {"Fin2250 33 landscape page loaded portrait",
       In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1).Landscape().Staple(33), F::Fin2250, 0},
      {"Fin2250 34 landscape page loaded portrait",
       In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1).Landscape().Staple(34), F::Fin2250, 1},
      {"Fin2250 68 not named", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1).Staple(68), F::Fin2250, 0},
      // On 150 a big paper loaded landscape counts as not loaded landscape.
      {"Fin2250 150 B4 landscape 33", In(kB4, 150).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Landscape().Staple(33),
       F::Fin2250, 0},
      {"Fin2250 157 B4 landscape 33", In(kB4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Landscape().Staple(33),
       F::Fin2250, 1},
      {"Fin2250 150 B4 landscape 34", In(kB4, 150).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Staple(34), F::Fin2250,
       0},
      {"Fin2250 150 B4 landscape 49", In(kB4, 150).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Staple(49), F::Fin2250,
       1},
      {"Fin2250 150 A4 landscape 33", In(kA4, 150).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Landscape().Staple(33),
       F::Fin2250, 1},
      // Fin500 answers only 49 and 50; B5 loaded portrait does not count.
      {"Fin500 49", In(kA4).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(1).Staple(49), F::Fin500, 1},
      {"Fin500 33", In(kA4).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(3).Staple(33), F::Fin500, 0},
      {"Fin500 B5 portrait 49", In(kB5).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(1).Staple(49), F::Fin500, 0},
      {"Fin500 B5 landscape 49", In(kB5).Install(F::Fin500, item::kdmOutputOptionType14).Loaded(2).Landscape().Staple(49), F::Fin500,
       1},
      {"Fin1000 34", In(kA4).Install(F::Fin1000, item::kdmOutputOptionTypeFin1000).Loaded(2).Staple(34), F::Fin1000, 1},
      {"Fin1000 49", In(kA4).Install(F::Fin1000, item::kdmOutputOptionTypeFin1000).Loaded(3).Staple(49), F::Fin1000, 0},
      // Two staples in the middle.
      {"MF 68 A4", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Staple(68), F::FinMF, 1},
      {"MF 68 Legal", In(kLegal).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Staple(68), F::FinMF, 0},
      {"MF 68 Legal 162", In(kLegal, 162).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Staple(68), F::FinMF, 1},
      {"MF 68 Folio 158", In(14, 158).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Staple(68), F::FinMF, 0},
      {"MF 68 loaded landscape", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(2).Staple(68), F::FinMF, 0},
      {"Fin50 68", In(kA4).Install(F::Fin50, item::kdmOutputOption2TypeFin50).Loaded(1).Staple(68), F::Fin50, 0},
      {"ByModel 68 with BF", In(kA4).Install(F::FinByModel, kFinModelSlot1).Opt(item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(68),
       F::FinByModel, 1},
      {"ByModel 68 Executive 144",
       In(kExec, 144).Install(F::FinByModel, kFinModelSlot1).Opt(item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(68), F::FinByModel, 0},
      {"TolvenaBase 68 Legal 162", In(kLegal, 162).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Staple(68),
       F::FinTolvenaBase, 1},
      {"TolvenaBase 68 Folio 162", In(14, 162).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Staple(68),
       F::FinTolvenaBase, 0},
      {"Vesquin 65", In(kA4).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1).Staple(65), F::FinVesquin, 1},
      {"Vesquin 33", In(kA4).Install(F::FinVesquin, item::kdmOutputOptionType15).Loaded(1).Staple(33), F::FinVesquin, 0},
      // Paper outside the narrow list.
      {"Fin2250 A5 33", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(1).Staple(33), F::Fin2250, 0},
      // FinBF11 reads its set members; F plays no part.
      {"BF 33 A4LT", In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(33), F::FinBF11, 1},
      {"BF 65 A3 portrait", In(kA3).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(65), F::FinBF11, 1},
      {"BF 66 A3 portrait", In(kA3).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(66), F::FinBF11, 0},
      {"BF 66 A3 portrait landscape page", In(kA3).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Landscape().Staple(66),
       F::FinBF11, 1},
      {"BF 68 Legal 151", In(kLegal, 151).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(68), F::FinBF11, 1},
      {"BF 68 Legal 157", In(kLegal).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(68), F::FinBF11, 0},
      {"BF 49", In(kA3).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(1).Staple(49), F::FinBF11, 0},
      {"BF without option", In(kA3).Loaded(1).Staple(65), F::FinBF11, 0},
  };
  // The gate, the paper list, the loading and the position must all agree for a 1, so each row
  // that expects 0 breaks one of them.
  for (const Case& c : cases) EXPECT_EQ(c.in(c.family, M::StapleTypeSupport), c.want) << c.what;
}

// B5 loaded only portrait counts as not loaded for FinTolvena, whichever way the page lies, so
// even position 49 fails.
TEST(FinisherStaple, TolvenaB5) {
  for (bool landscape : {false, true}) {
    // The page orientation varies while the loading stays portrait, to show that the page does not
    // lift the rule for B5.
    In portraitOnly = In(kB5).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Landscape(landscape);
    for (std::uint16_t pos : {49, 65, 68}) {
      // The builder methods change the object they are called on, so each position works on a
      // copy; otherwise positions and loading would carry over to later checks.
      EXPECT_EQ(In(portraitOnly).Staple(pos)(F::FinTolvena, M::StapleTypeSupport), 0) << pos << " " << landscape;
    }
    // With flags 3 the landscape tray is there as well, and position 49 is possible again.
    EXPECT_EQ(In(portraitOnly).Loaded(3).Staple(49)(F::FinTolvena, M::StapleTypeSupport), 1) << landscape;
  }
  // A4 with the same portrait loading takes position 68, so the refusal above belongs to B5 and
  // not to the family.
  EXPECT_EQ(In(kA4).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Staple(68)(F::FinTolvena, M::StapleTypeSupport),
            1);
}

// Separates the two loading inputs. All gates and options are set and only feedFlags stays 0,
// which must be enough to refuse every listed position.
TEST(FinisherStaple, NothingLoadedGivesZeroButFinBF11) {
  for (F f : kAllFamilies) {
    for (std::uint16_t pos : kStaplePositions) {
      In in(kA4);
      in.v.families = 0x7FF;
      in.v.options = ~std::uint64_t{0};
      // Written straight into the record, since Loaded would set feedFlags too and spoil the case.
      in.v.inSource = 1;  // FinBF11 reads the job's source, not the feed flags
      in.Staple(pos);
      // FinBF11 is left out because it may answer 1 here; its two sides are checked after the
      // loop.
      if (f != F::FinBF11) {
        EXPECT_EQ(in(f, M::StapleTypeSupport), 0) << FinGetFamily(f).name << " " << pos;
      }
    }
  }
  // Loaded(0) clears both inputs, so FinBF11 has no source to go by either and gives 0.
  EXPECT_EQ(In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Loaded(0).Staple(33)(F::FinBF11, M::StapleTypeSupport), 0);
  In bf = In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Staple(33);
  // Only inSource is set while feedFlags is still 0, and position 33 on A4 is now accepted.
  bf.v.inSource = 1;
  EXPECT_EQ(bf(F::FinBF11, M::StapleTypeSupport), 1);
}

// For these five families the single-staple positions 49 and 50 depend on neither loading
// direction nor page. Each family goes through 3 * 2 * 2 = 12 combinations, and all must give 1.
TEST(FinisherStaple, OneStapleWhateverTheOrientation) {
  const std::pair<F, std::uint16_t> installs[] = {{F::FinMF, item::kdmOutputOption2TypeFinMF},
                                                  {F::FinByModel, kFinModelSlot2},
                                                  {F::Fin50, item::kdmOutputOption2TypeFin50},
                                                  {F::Fin100, item::kdmOutputOption2TypeFin100},
                                                  {F::FinTolvenaBase, item::kdmOutputOption2TypeFin1Dom}};
  for (auto [family, option] : installs) {
    // 1 is loaded portrait, 2 loaded landscape and 3 both; 0 is left out because nothing loaded
    // gives 0.
    for (std::uint8_t flags : {1, 2, 3}) {
      for (bool landscape : {false, true}) {
        for (std::uint16_t pos : {49, 50}) {
          In in = In(kA4).Install(family, option).Loaded(flags).Landscape(landscape).Staple(pos);
          EXPECT_EQ(in(family, M::StapleTypeSupport), 1) << FinGetFamily(family).name << " " << int(flags);
        }
      }
    }
  }
  // Position 68 on Fin100 needs the FinBF unit on every paper.
  for (std::uint16_t paper : {kA3, kA4, kB4, kLetter, kLegal, kA5}) {
    // Only the Fin100 option is installed, and the paper is loaded both ways, so neither loading
    // nor the page can be the cause of the 0.
    EXPECT_EQ(In(paper).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(3).Staple(68)(F::Fin100, M::StapleTypeSupport), 0);
  }
}

// Which positions can be punched depends first on the installed unit and only then on paper and
// loading. The checks here vary the unit.
TEST(FinisherPunch, NoPunchOptionAndAllowedPositions) {
  for (std::uint16_t pos : kPunchPositions) {
    for (std::uint8_t flags : {1, 2, 3}) {
      // The Fin2000 no-punch finisher punches nothing, with or without another
      // Fin2000 kind.
      In noPunch = In(kA3).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000NoPunch).Loaded(flags).Punch(pos);
      // A3 is a paper the family does punch with other units, as the NA check further down shows,
      // so the refusal comes from the no-punch option.
      EXPECT_EQ(noPunch(F::Fin2250, M::PunchTypeSupport), 0) << pos;
      // Adding the NA unit to a copy must not help: the no-punch option overrules any other
      // Fin2000 kind in the record.
      EXPECT_EQ(In(noPunch).Opt(item::kdmOutputOptionTypeFin2000NA)(F::Fin2250, M::PunchTypeSupport), 0) << pos;
    }
  }
  // Only the NE unit: 49 to 51.
  for (std::uint16_t pos : kPunchPositions) {
    // Loading both ways removes the direction as a reason, which leaves the unit to decide between
    // the positions.
    In in = In(kA3).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000NE).Loaded(3).Punch(pos);
    // One comparison covers both sides: 49, 50 and 51 must be accepted, and the positions of the
    // other groups, such as 1, 17, 33 and 66, refused.
    EXPECT_EQ(in(F::Fin2250, M::PunchTypeSupport) != 0, pos >= 49 && pos <= 51) << pos;
  }
  // The first installed option of the list decides.
  EXPECT_EQ(In(kA3)
                .Install(F::Fin2250, item::kdmOutputOptionTypeFin2000)
                .Opt(item::kdmOutputOptionTypeFin2000NA)
                .Loaded(1)
                .Punch(17)(F::Fin2250, M::PunchTypeSupport),
            0);
  // The counterpart of the check above: the same position 17 works when the NA unit stands alone,
  // so it was the plain Fin2000 option, found first, that refused it.
  EXPECT_EQ(In(kA3).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000NA).Loaded(1).Punch(17)(F::Fin2250, M::PunchTypeSupport), 1);
  // FinByModel has no no-punch option of its own.
  EXPECT_EQ(In(kA4)
                .Install(F::FinByModel, kFinModelSlot1)
                .Opt(item::kdmOutputOption2TypeFIN3NoPunch)
                .Loaded(1)
                .Punch(1)(F::FinByModel, M::PunchTypeSupport),
            1);
}

// Adds paper, machine and loading to the unit rules. Most rows come as pairs that differ in one of
// them, so a change of a rule shows up as one row of a pair.
TEST(FinisherPunch, PositionsByFamily) {
  struct Case {
    const char* what;
    In in;
    F family;
    int want;
  };
  // Position 1 wants the paper loaded as the page lies and 2 wants it crossed: on Fin2250, A4
  // loaded landscape under a portrait page gives 0 for 1 and 1 for 2. The positions also need a
  // matching unit. Fin100 takes 17 on A3 with its own unit on machine 144, but not on 157, and
  // position 66 with that unit works on 165 only while the page is portrait.
  const Case cases[] = {
      // A4 is small: three holes on the short side only loaded landscape.
      {"MF FIN1NA A4 portrait 17", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(1).Punch(17), F::FinMF, 0},
      {"MF FIN1NA A4 landscape 17", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(2).Landscape().Punch(17), F::FinMF,
       1},
      {"MF FIN1NA A3 portrait 17", In(kA3).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(1).Punch(17), F::FinMF, 1},
      {"MF FIN1NA HLT landscape 17 on 144",
       In(kHlt, 144).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(2).Landscape().Punch(17), F::FinMF, 0},
      {"MF FIN1NA A5 landscape 18 on 165", In(kA5, 165).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(2).Punch(18), F::FinMF,
       0},
      {"MF FIN1NA A5 landscape 18 on 144", In(kA5, 144).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NA).Loaded(2).Punch(18), F::FinMF,
       1},
      {"MF 8K on 158", In(k8K, 158).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Punch(1), F::FinMF, 0},
      {"MF no-punch", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFIN1NoPunch).Loaded(1).Punch(1), F::FinMF, 0},
      {"MF 66 not named", In(kA4).Install(F::FinMF, item::kdmOutputOption2TypeFinMF).Loaded(1).Punch(66), F::FinMF, 0},
      {"Fin2250 1 crossed", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Punch(1), F::Fin2250, 0},
      {"Fin2250 2 crossed", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Punch(2), F::Fin2250, 1},
      {"Fin2250 150 B4 landscape 2", In(kB4, 150).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Loaded(2).Punch(2), F::Fin2250,
       0},
      {"Fin2250 not loaded", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(1), F::Fin2250, 0},
      {"Fin50 A3 wide 162", In(kA3Wide, 162).Install(F::Fin50, item::kdmOutputOption2TypeFin50).Loaded(1).Punch(1), F::Fin50, 0},
      {"TolvenaBase A3 wide 162", In(kA3Wide, 162).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Punch(1),
       F::FinTolvenaBase, 0},
      {"TolvenaBase HLT landscape 33 on 144",
       In(kHlt, 144).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFIN4EU).Loaded(2).Landscape().Punch(33), F::FinTolvenaBase, 0},
      {"TolvenaBase HLT landscape 33",
       In(kHlt).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFIN4EU).Loaded(2).Landscape().Punch(33), F::FinTolvenaBase, 1},
      // Fin100: position 66 with the Fin100 unit on 165.
      {"Fin100 165 A4 portrait 66", In(kA4, 165).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(1).Punch(66), F::Fin100, 1},
      {"Fin100 165 A4 landscape page 66",
       In(kA4, 165).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(1).Landscape().Punch(66), F::Fin100, 0},
      {"Fin100 157 A4 66", In(kA4).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(1).Punch(66), F::Fin100, 0},
      {"Fin100 144 A3 17", In(kA3, 144).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(1).Punch(17), F::Fin100, 1},
      {"Fin100 157 A3 17", In(kA3).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Loaded(1).Punch(17), F::Fin100, 0},
      {"Fin100 144 A3 33 with FIN3EU", In(kA3, 144).Install(F::Fin100, item::kdmOutputOption2TypeFIN3EU).Loaded(1).Punch(33), F::Fin100,
       1},
      {"Fin100 144 B4 33", In(kB4, 144).Install(F::Fin100, item::kdmOutputOption2TypeFIN3EU).Loaded(1).Punch(33), F::Fin100, 0},
      {"Fin100 144 HLT 49 with FIN3NE", In(kHlt, 144).Install(F::Fin100, item::kdmOutputOption2TypeFIN3NE).Loaded(1).Punch(49), F::Fin100,
       0},
      {"Fin100 157 HLT 49 with FIN3NE", In(kHlt).Install(F::Fin100, item::kdmOutputOption2TypeFIN3NE).Loaded(1).Punch(49), F::Fin100, 1},
      // FinTolvena.
      {"Tolvena NA2 B4 portrait 1", In(kB4).Install(F::FinTolvena, item::kdmOutputOption2TypeFIN4NA2).Loaded(1).Punch(1), F::FinTolvena,
       0},
      {"Tolvena Dom B4 portrait 1", In(kB4).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom).Loaded(1).Punch(1), F::FinTolvena,
       1},
      {"Tolvena NA2 B4 landscape 1", In(kB4).Install(F::FinTolvena, item::kdmOutputOption2TypeFIN4NA2).Loaded(2).Landscape().Punch(1),
       F::FinTolvena, 0},
      {"Tolvena NA2 A4 landscape 1", In(kA4).Install(F::FinTolvena, item::kdmOutputOption2TypeFIN4NA2).Loaded(2).Landscape().Punch(1),
       F::FinTolvena, 1},
      {"Tolvena NA2 A4 landscape 17", In(kA4).Install(F::FinTolvena, item::kdmOutputOption2TypeFIN4NA2).Loaded(2).Landscape().Punch(17),
       F::FinTolvena, 1},
      {"Tolvena NA2 B4 landscape 17", In(kB4).Install(F::FinTolvena, item::kdmOutputOption2TypeFIN4NA2).Loaded(2).Landscape().Punch(17),
       F::FinTolvena, 0},
      {"Tolvena Dom2 A3 portrait 33", In(kA3).Install(F::FinTolvena, item::kdmOutputOption2TypeFin2Dom).Loaded(1).Punch(33), F::FinTolvena,
       1},
      {"Tolvena Dom2 Legal portrait 33", In(kLegal).Install(F::FinTolvena, item::kdmOutputOption2TypeFin2Dom).Loaded(1).Punch(33),
       F::FinTolvena, 0},
      // FinByModel on 144: four holes of a portrait-loaded paper need slot 4.
      {"ByModel 144 A3 33 slot 4", In(kA3, 144).Install(F::FinByModel, kFinModelSlot4).Loaded(1).Punch(33),
       F::FinByModel, 1},
      {"ByModel 144 B4 33 slot 4", In(kB4, 144).Install(F::FinByModel, kFinModelSlot4).Loaded(1).Punch(33),
       F::FinByModel, 0},
      {"ByModel 144 B5 landscape 33",
       In(kB5, 144).Install(F::FinByModel, kFinModelSlot4).Loaded(2).Landscape().Punch(33), F::FinByModel, 0},
      {"ByModel 49 not named", In(kA3).Install(F::FinByModel, kFinModelSlot1).Loaded(1).Punch(49), F::FinByModel, 0},
  };
  // A 0 has several possible causes, among them a position the family does not name, so the text
  // of the case is printed to tell them apart.
  for (const Case& c : cases) EXPECT_EQ(c.in(c.family, M::PunchTypeSupport), c.want) << c.what;
}

// A custom paper has no fixed size, so on this machine the free width decides whether the holes 17
// to 19 fit. The smallest accepted width is 10866.
TEST(FinisherPunch, CustomWidthOnMachine162) {
  for (std::uint16_t pos : {17, 18, 19}) {
    // With the paper loaded landscape, this choice makes the direction right for each position, so
    // that only the width can change the answer.
    const bool landscape = pos == 17;  // 17 needs the page landscape, 18 and 19 portrait
    // Builds a new record for each width, so no check sees the state of an earlier one.
    auto at = [&](std::int16_t width) {
      return In(kCustom, 162)
          .Install(F::FinByModel, kFinModelSlot2)
          .Loaded(2)
          .Landscape(landscape)
          .Punch(pos)
          .Width(width)(F::FinByModel, M::PunchTypeSupport);
    };
    // The limit is tested on both sides, one dot apart: 10865 is refused and 10866 accepted.
    EXPECT_EQ(at(10865), 0) << pos;
    EXPECT_EQ(at(8000), 0) << pos;
    EXPECT_EQ(at(10866), 1) << pos;
    // The field is a signed 16-bit number: 35536 dots are stored as 35536 - 65536 = -30000, which
    // falls below the limit and is refused.
    EXPECT_EQ(at(-30000), 0) << pos;  // a width above 32767 dots reads negative
  }
}

// One function answers three questions about the width. A record without a width passes all of
// them, whatever options it has.
TEST(FinisherWidth, Limits) {
  struct Case {
    const char* what;
    In in;
    // strict checks the fixed minimum of 8502 and ignores the options. plain applies the limit of
    // the installed punch unit, whatever the punch position. byPunch applies that limit only if
    // the position belongs to the unit's group of holes.
    int strict, plain, byPunch;
  };
  // NA units and slot 2 need 10866, EU units 12046. With an NA unit and width 10865, position 17
  // gives 1, 0, 0, but position 1 gives 1, 0, 1, since 1 is no NA position and byPunch has nothing
  // to refuse. For slot 4 at 34 the width 11000 is enough for the NA limit in plain, yet below
  // 12046 in byPunch.
  const Case cases[] = {
      {"no width item", In(449).Opt(item::kdmOutputOption2TypeFIN3NA).Punch(17), 1, 1, 1},
      {"no option 8502", In(kCustom).Width(8502), 1, 1, 1},
      {"no option 8501", In(kCustom).Width(8501), 0, 1, 1},
      {"NA 10865 at 17", In(kCustom).Opt(item::kdmOutputOption2TypeFIN2NA).Punch(17).Width(10865), 1, 0, 0},
      {"NA 10866 at 17", In(kCustom).Opt(item::kdmOutputOption2TypeFIN4NA2).Punch(17).Width(10866), 1, 1, 1},
      {"NA 10865 at 1", In(kCustom).Opt(item::kdmOutputOption2TypeFIN3NA).Punch(1).Width(10865), 1, 0, 1},
      {"slot 2 10865 at 19", In(kCustom).Opt(kFinModelSlot2).Punch(19).Width(10865), 1, 0, 0},
      {"EU 12045 at 33", In(kCustom).Opt(item::kdmOutputOption2TypeFIN3EU).Punch(33).Width(12045), 1, 0, 0},
      {"EU 12046 at 35", In(kCustom).Opt(item::kdmOutputOption2TypeFIN2EU).Punch(35).Width(12046), 1, 1, 1},
      {"EU 12045 at 17", In(kCustom).Opt(item::kdmOutputOption2TypeFIN4EU).Punch(17).Width(12045), 1, 0, 1},
      // An NA option at a four-hole position passes on to the EU test.
      {"NA and slot 4 at 34", In(kCustom).Opt(item::kdmOutputOption2TypeFIN3NA).Opt(kFinModelSlot4).Punch(34).Width(11000), 1, 1, 0},
      {"negative width", In(kCustom).Opt(item::kdmOutputOption2TypeFIN3NA).Punch(17).Width(-1), 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FinWidthLimit(c.in.v, 1, false), c.strict) << c.what;
    // The last argument makes no difference in strict mode, so both calls must agree with the same
    // column.
    EXPECT_EQ(FinWidthLimit(c.in.v, 1, true), c.strict) << c.what;  // 745 answers as 743
    // Without the punch condition the unit's limit holds even for a position outside its group: EU
    // with 12045 at 17 gives 0 here and 1 in the next check.
    EXPECT_EQ(FinWidthLimit(c.in.v, 0, false), c.plain) << c.what;
    EXPECT_EQ(FinWidthLimit(c.in.v, 0, true), c.byPunch) << c.what;
  }
}

// The answer says which way the paper must be fed for the chosen punch and staple, with Either for
// no restriction and None when the finisher cannot serve the job. The loaded trays are not an
// input.
TEST(FinisherFeed, Directions) {
  struct Case {
    const char* what;
    In in;
    std::int32_t want;
  };
  // The first applicable family in a fixed order is asked. It checks the paper, then the punch,
  // and goes on to the staple only if the punch gives no direction. So Fin2250 with punch 1 and
  // staple 66 gives portrait from the punch, while punch 66, which it does not name, leaves staple
  // 66 to give landscape. A no-punch option skips the punch step: punch 1 with staple 34 then
  // gives landscape.
  const Case cases[] = {
      {"no finisher", In(kA4).Punch(1).Staple(33), kFinFeedNone},
      {"Fin2250 A4 all off", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000), kFinFeedEither},
      {"Fin2250 punch 1 portrait", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(1).Staple(66), kFinFeedPortrait},
      {"Fin2250 punch 1 landscape", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(1).Landscape(),
       kFinFeedLandscape},
      {"Fin2250 punch 18 portrait", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(18), kFinFeedLandscape},
      {"Fin2250 punch 66 staple 66", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(66).Staple(66),
       kFinFeedLandscape},
      {"Fin2250 punch 66 staple off", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Punch(66), kFinFeedEither},
      {"Fin2250 staple 49", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Staple(49), kFinFeedEither},
      {"Fin2250 staple 1 (staple only)", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Staple(1), kFinFeedNone},
      {"Fin2250 staple 68", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Staple(68), kFinFeedNone},
      {"Fin2250 no-punch skips punch", In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000NoPunch).Punch(1).Staple(34),
       kFinFeedLandscape},
      {"Fin2250 paper outside", In(kA3Wide).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000), kFinFeedNone},
      {"Fin2250 A5", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Staple(65).Landscape(), kFinFeedLandscape},
      // The 2250 rules apply before FinTolvena's.
      {"Fin2250 and Tolvena staple 68",
       In(kA4).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom).Staple(68), kFinFeedNone},
      {"Tolvena staple 68", In(kA4).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom).Staple(68), kFinFeedPortrait},
      {"Fin2250 and Tolvena A5", In(kA5).Install(F::Fin2250, item::kdmOutputOptionTypeFin2000).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom),
       kFinFeedEither},
      {"Tolvena A5", In(kA5).Install(F::FinTolvena, item::kdmOutputOption2TypeFin1Dom), kFinFeedNone},
      // FinByModel skips its punch step for the FIN3 no-punch option.
      {"ByModel punch 1", In(kA4).Install(F::FinByModel, kFinModelSlot1).Punch(1).Staple(34), kFinFeedPortrait},
      {"ByModel FIN3 no-punch",
       In(kA4).Install(F::FinByModel, kFinModelSlot1).Opt(item::kdmOutputOption2TypeFIN3NoPunch).Punch(1).Staple(34), kFinFeedLandscape},
      {"ByModel punch 49 not named", In(kA4).Install(F::FinByModel, kFinModelSlot1).Punch(49).Staple(34),
       kFinFeedLandscape},
      {"Fin100 punch 66", In(kA4).Install(F::Fin100, item::kdmOutputOption2TypeFin100).Punch(66).Landscape(), kFinFeedPortrait},
      {"Fin1000 no punch step", In(kA4).Install(F::Fin1000, item::kdmOutputOptionTypeFin1000).Punch(1).Staple(33).Landscape(),
       kFinFeedLandscape},
      {"Fin1000 staple 49", In(kA4).Install(F::Fin1000, item::kdmOutputOptionTypeFin1000).Staple(49), kFinFeedNone},
      {"BF staple 33", In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Staple(33), kFinFeedEither},
      {"BF staple 68", In(kA4).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Staple(68), kFinFeedPortrait},
      {"BF B5 outside support list", In(kB5).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF), kFinFeedNone},
      {"BF before Fin500", In(kA4).Install(F::Fin500, item::kdmOutputOptionType14).Install(F::FinBF11, item::kdmOutputOptionTypeFinBF).Staple(49),
       kFinFeedNone},
      {"Fin500 staple 50", In(kA4).Install(F::Fin500, item::kdmOutputOptionType14).Staple(50), kFinFeedLandscape},
      {"Fin500 146 8K", In(k8K, 146).Install(F::Fin500, item::kdmOutputOptionType14), kFinFeedNone},
      {"Vesquin staple 49", In(kA4).Install(F::FinVesquin, item::kdmOutputOptionType15).Staple(49), kFinFeedEither},
      {"TolvenaBase last", In(kA4).Install(F::FinTolvenaBase, item::kdmOutputOption2TypeFin1Dom).Staple(66).Landscape(), kFinFeedPortrait},
  };
  // None and Either are separate answers, and the comparison keeps them apart: staple 49 gives
  // Either on Fin2250, but None on Fin1000, which has no such position.
  for (const Case& c : cases) EXPECT_EQ(FinFeedDirection(c.in.v), c.want) << c.what;
}

// Scrambling what a member does not read leaves its answer: callers may
// read only the inputs FinMemberNeeds names.
TEST(FinisherNeeds, UnreadInputsDoNotMatter) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(20261214);
  const std::uint16_t papers[] = {1, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 93, 256, 384, 449, 512, 513, 514, 517};
  const std::uint16_t machines[] = {131, 138, 142, 144, 146, 150, 151, 157, 158, 162, 165, 173};
  // Works for the local arrays and the position arrays alike, as the size is taken from the array
  // itself.
  auto pick = [&](auto& array) { return array[rng() % std::size(array)]; };
  auto random = [&] {
    FinInputs v{};
    v.paper = pick(papers);
    v.machine = pick(machines);
    v.landscape = rng() & 1;
    // Two bits give all four states: not loaded, portrait, landscape and both. The tray source
    // below is drawn separately, so the two loading inputs often disagree.
    v.feedFlags = rng() & 3;
    v.inSource = rng() & 3;
    v.families = rng() & 0x7FF;
    v.fin2000Kind = rng() & 1;
    // Each draw gives 32 bits, so two are joined to fill 64. The AND of two such numbers leaves a
    // bit set in about one case of four, some 16 options instead of 32, which gives options late
    // in a list a better chance to decide.
    v.options = (std::uint64_t{rng()} << 32 | rng()) & (std::uint64_t{rng()} << 32 | rng());
    v.modelSlots = rng() & 0xF;
    v.stapleOn = rng() & 1;
    v.punchOn = rng() & 1;
    // Positions are drawn even when staple or punch is off, so a member that looks at the position
    // without the switch is noticed.
    v.staplePos = pick(kStaplePositions);
    v.punchPos = pick(kPunchPositions);
    v.hasFreeWidth = rng() & 1;
    // Gives 8000 to 12999, a range that has the limits 8502, 10866 and 12046 inside it, so both
    // sides of each are reached.
    v.freeWidth = static_cast<std::int16_t>(8000 + rng() % 5000);
    return v;
  };
  // own: the family whose gate a member reads (none for the feed direction,
  // which reads them all); keep: the options it reads.
  auto scramble = [&](FinInputs v, std::uint8_t needs, const F* own, FinOptionSet keep) {
    // A complete second record supplies the replacements. v came in by value, so the caller's
    // record stays as it was for the comparison.
    const FinInputs other = random();
    // Three cases: a member that reads no gate gets all gates replaced, one that reads its own
    // keeps just that bit, and the feed direction, which has no own family, keeps them all.
    if (!(needs & kFinNeedGate)) {
      v.families = other.families;
      v.fin2000Kind = other.fin2000Kind;
    } else if (own != nullptr) {
      const std::uint16_t bit = FinFamilyBit(*own);
      // Takes the family's own bit from v and the other ten from the second record, so a member
      // that looks at another family's gate is caught.
      v.families = static_cast<std::uint16_t>((v.families & bit) | (other.families & ~bit));
      // Only Fin2250 may depend on the Fin2000 kind; for the other families it counts as an input
      // they do not read.
      if (*own != F::Fin2250) v.fin2000Kind = other.fin2000Kind;
    }
    // An empty keep set means that the two merges below take all options and slots from the second
    // record.
    if (!(needs & kFinNeedOptions)) keep = FinOptionSet{};
    // Bits in keep come from v and the rest from the second record. With keep 0110, v 0101 and
    // other 1010 the result is 0100 | 1000 = 1100.
    v.options = (v.options & keep.options) | (other.options & ~keep.options);
    v.modelSlots = static_cast<std::uint8_t>((v.modelSlots & keep.slots) | (other.modelSlots & ~keep.slots));
    // Both loading fields hang on one need flag, so a member that reads just one of them still has
    // to claim it.
    if (!(needs & kFinNeedLoading)) {
      v.feedFlags = other.feedFlags;
      v.inSource = other.inSource;
    }
    if (!(needs & kFinNeedLandscape)) v.landscape = other.landscape;
    // Staple and punch are claimed together: a member that reads only the staple position keeps
    // the punch inputs as well.
    if (!(needs & kFinNeedFinishing)) {
      v.stapleOn = other.stapleOn;
      v.punchOn = other.punchOn;
      v.staplePos = other.staplePos;
      v.punchPos = other.punchPos;
    }
    // The flag and the number change together, so a width can also appear or vanish. Paper and
    // machine are never replaced; they count as inputs that every member may read.
    if (!(needs & kFinNeedWidth)) {
      v.hasFreeWidth = other.hasFreeWidth;
      v.freeWidth = other.freeWidth;
    }
    return v;
  };
  // Each of the 3000 records is put to all item rows, to the width limit and to the feed
  // direction, with a fresh scramble for each comparison.
  for (int i = 0; i < 3000; ++i) {
    const FinInputs v = random();
    for (int r = 0; r < kFinItemRowCount; ++r) {
      const FinItemRow& row = kFinItemRows[r];
      // Needs and options are asked for the same family and member that are judged below, since
      // the options to keep differ from member to member.
      const FinInputs w =
          scramble(v, FinMemberNeeds(row.family, row.member), &row.family, FinMemberOptions(row.family, row.member));
      // Stops at the first mismatch and prints the item id, which leads to the row whose needs or
      // options are incomplete.
      ASSERT_EQ(FinJudgeMember(v, row.family, row.member), FinJudgeMember(w, row.family, row.member)) << row.id;
    }
    // The width limit belongs to no single family, so it passes no own gate and uses its own
    // constants for needs and options.
    ASSERT_EQ(FinWidthLimit(v, 0, true),
              FinWidthLimit(scramble(v, kFinWidthNeeds, nullptr, FinWidthOptions()), 0, true));
    ASSERT_EQ(FinWidthLimit(v, 0, false),
              FinWidthLimit(scramble(v, kFinWidthNeeds, nullptr, FinWidthOptions()), 0, false));
    // The family that decides is found in the unscrambled record, because the options that may be
    // read depend on it. Its gates are all kept in the copy, so the same family must be chosen
    // there.
    const FinFamilyDesc* feed = FinFeedFamily(v);
    // When no family applies the pointer is null and no option is kept: the answer must then hold
    // whatever options are installed.
    const FinOptionSet feedOptions = feed != nullptr ? FinFeedOptions(feed->family) : FinOptionSet{};
    // The null family makes scramble keep all gates, because the choice between the families reads
    // more than one of them.
    ASSERT_EQ(FinFeedDirection(v), FinFeedDirection(scramble(v, kFinFeedNeeds, nullptr, feedOptions)));
  }
}

}  // namespace
