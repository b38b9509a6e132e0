/*
 * Holds the constant tables that set the finisher families apart, and a lookup that returns one
 * family's descriptor. The tables build on each other: paper code lists go into terms, terms list
 * the cases a condition rejects, conditions guard set members and position rows, and each
 * descriptor in kFamilies gathers the pieces of one family. The descriptors point at these pieces,
 * so a change to a shared one reaches every family that uses it. Nothing here changes at run time.
 * kFinFeedOrder is a second, separate ordering of the same families, used when the feed direction
 * has to pick one of them.
 */
#include "code64/settings/model/finisher_families.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/finisher_papers.h"

namespace {

// ---- Codes added to or tested against the lists ----
const std::uint16_t kCodesA5[] = {11, 0};
// The lists are handed on as bare pointers without a length, so the closing 0 marks their end and
// must stay last.
const std::uint16_t kCodesHlt[] = {6, 0};
const std::uint16_t kCodesA3Wide[] = {512, 0};
const std::uint16_t kCodesCustom[] = {256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 448, 449, 0};
const std::uint16_t kCodes8K16K[] = {517, 93, 0};
const std::uint16_t kCodesB5[] = {13, 0};
const std::uint16_t kCodesB4[] = {12, 0};
const std::uint16_t kCodesA3[] = {8, 0};
const std::uint16_t kCodesA4[] = {9, 0};
const std::uint16_t kCodesA4Letter[] = {9, 1, 0};
const std::uint16_t kCodesA4LetterB5[] = {1, 9, 13, 0};
const std::uint16_t kCodesLegal[] = {5, 0};
const std::uint16_t kCodesHltA5[] = {11, 6, 0};
const std::uint16_t kCodesHltB5[] = {6, 13, 0};
const std::uint16_t kCodesExecutive[] = {7, 0};
const std::uint16_t kCodesFin500Port[] = {7, 13, 93, 0};
// Repeats the codes of kCodesCustom after the A4 code because a condition takes a single list. A
// custom code added to one of the two has to be added to the other by hand.
const std::uint16_t kCodesA4Custom[] = {9, 256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 448, 449, 0};

// ---- Shared conditions ----
const FinTerm kTermBig = {{}, false, {}, false, kFinListBig, false};
// A term matches when all its parts do: the machine is among those listed, one of the listed
// options is installed, and the paper is in the code list. An empty part asks for nothing, and the
// flag after a part reverses it. Here paper 93 matches on machine 158 but not on machine 144.
const FinTerm kTerm8K16KOn158or165 = {{158, 165}, false, {}, false, kCodes8K16K, false};
const FinTerm kTermA3WideOn162 = {{162}, false, {}, false, kCodesA3Wide, false};
const FinTerm kTermA5On138 = {{138}, false, {}, false, kCodesA5, false};
const FinTerm kTermB5 = {{}, false, {}, false, kCodesB5, false};

// A condition accepts a paper through the named list, the code list or the large-paper flag; with
// none of them given, as in kNotB5, it starts from every paper. After that a single matching term
// rejects. The last number is the count of terms and is written by hand, so it must change
// together with the term array.
const FinCond kWide = {FinList::Wide, nullptr, false, nullptr, 0};
const FinCond kLarge = {FinList::None, nullptr, true, nullptr, 0};
// Points at one FinTerm rather than an array, which works only because the count is 1. A second
// term needs a real array.
const FinCond kNotB5 = {FinList::None, nullptr, false, &kTermB5, 1};
const FinTerm kLandNoBig[] = {kTermBig};
// Landscape loading takes the wide list without the big papers. kLandNoBig holds a copy of
// kTermBig, as do the other arrays that name it, so kTermBig must be defined above them.
const FinCond kLandWide = {FinList::Wide, nullptr, false, kLandNoBig, 1};
const FinTerm kNo8K16K[] = {kTerm8K16KOn158or165};
// Codes 517 and 93 drop out only on machines 158 and 165; elsewhere this gives the same answer as
// kWide.
const FinCond kWideNo8K16K = {FinList::Wide, nullptr, false, kNo8K16K, 1};

// Staple rows shared by FinMF, FinByModel, Fin50, Fin100 and FinTolvenaBase;
// each but Fin50 adds its own two-staple-middle row.
const FinPositionRow kMfStapleRows[] = {
    {{33, 65}, FinSide::Matched, nullptr, nullptr, false, false},
    {{34, 66, 67}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{49, 50}, FinSide::Always, nullptr, nullptr, false, false},
};

// ---- Fin2250 ----
// L counts as 0 on machine 150 for the big papers.
const FinTerm kBigOn150[] = {{{150}, false, {}, false, kFinListBig, false}};
// Stands in the landscape slot of the position rows, the first of their two conditions, so a big
// paper on machine 150 loses the landscape side while the portrait side keeps its own rule.
const FinCond kNotBigOn150 = {FinList::None, nullptr, false, kBigOn150, 1};
const FinPositionRow kFin2250Staple[] = {
    {{49, 50}, FinSide::Always, nullptr, nullptr, false, false},
    {{34, 66, 67}, FinSide::Crossed, &kNotBigOn150, nullptr, false, false},
    {{1, 2}, FinSide::Crossed, &kNotBigOn150, nullptr, false, true},
    {{33, 65}, FinSide::Matched, &kNotBigOn150, nullptr, false, false},
    {{17, 18}, FinSide::Matched, &kNotBigOn150, nullptr, false, true},
};
// The second condition of a row belongs to the portrait side. Three- and four-hole positions (17
// to 19 and 33 to 35) take only large papers there, while the two-hole ones (1 to 3) and 49 to 51
// have no such limit.
const FinPositionRow kFin2250Punch[] = {
    {{1, 49}, FinSide::Matched, &kNotBigOn150, nullptr, false, false},
    {{2, 3, 50, 51}, FinSide::Crossed, &kNotBigOn150, nullptr, false, false},
    {{17, 33}, FinSide::Matched, &kNotBigOn150, &kLarge, false, false},
    {{18, 19, 34, 35}, FinSide::Crossed, &kNotBigOn150, &kLarge, false, false},
};
// Each row ties an option to the punch positions it offers, as ranges that include both ends: {17,
// 19} covers 17, 18 and 19. The number after the option is a machine id, and 0 ties the row to no
// machine.
const FinAllowedRow kFin2250Allowed[] = {
    {item::kdmOutputOptionTypeFin2000, 0, {{1, 3}}},
    {item::kdmOutputOptionTypeFin3000, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFin3000NA2, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFin3000EU2, 0, {{1, 3}}},
    {item::kdmOutputOptionTypeFin2000NA, 0, {{1, 3}, {17, 19}}},
    {item::kdmOutputOptionTypeFin2000EU, 0, {{1, 3}, {33, 35}}},
    {item::kdmOutputOptionTypeFin2000NE, 0, {{49, 51}}},
    {item::kdmOutputOption2TypeFin3000NA3, 0, {{17, 19}}},
};

// ---- Fin500 ----
const FinTerm kFin500PortOut[] = {{{}, false, {}, false, kCodesFin500Port, false}};
// The portrait side rejects codes 7, 13 and 93 on every machine, since the term names none.
const FinCond kFin500Port = {FinList::Wide, nullptr, false, kFin500PortOut, 1};
const FinTerm kFin500LandOut[] = {kTermBig, {{131}, false, {}, false, kCodesExecutive, false}};
// Executive (7) fails here only on machine 131, whereas the portrait condition above rejects it
// everywhere. B5 (13) is not rejected by code on this side, which is why the staple rows put
// kNotB5 in the portrait slot alone.
const FinCond kFin500Land = {FinList::Wide, nullptr, false, kFin500LandOut, 2};
const FinPositionRow kFin500Staple[] = {
    {{49}, FinSide::Matched, nullptr, &kNotB5, false, false},
    {{50}, FinSide::Crossed, nullptr, &kNotB5, false, false},
};

// ---- Fin1000 ----
const FinPositionRow kFin1000Staple[] = {
    {{33}, FinSide::Matched, nullptr, nullptr, false, false},
    {{34}, FinSide::Crossed, nullptr, nullptr, false, false},
};

// ---- FinVesquin ----
const FinTerm kVesquinPortOut[] = {{{142}, false, {}, false, kCodesA3Wide, false}};
// Paper 512 is rejected only for portrait loading on machine 142. The landscape set uses the
// common kLandWide, which does not name that machine.
const FinCond kVesquinPort = {FinList::Wide, nullptr, false, kVesquinPortOut, 1};
const FinPositionRow kVesquinStaple[] = {
    {{49, 50}, FinSide::Always, nullptr, nullptr, false, false},
    {{65}, FinSide::Matched, nullptr, nullptr, false, false},
    {{66, 67}, FinSide::Crossed, nullptr, nullptr, false, false},
};

// ---- FinMF, FinByModel, Fin50, Fin100: A5 is no set paper on machine 138 ----
const FinTerm kMfPortOut[] = {kTermA5On138};
// The wide lists of the four families that use this add A5 on every machine, so this term is what
// takes it out again on machine 138. Without it, A5 would count as a set paper there.
const FinCond kMfPort = {FinList::Wide, nullptr, false, kMfPortOut, 1};
const FinTerm kMfLandOut[] = {kTermBig, kTermA5On138};
// Needs the A5 term as well as the big-paper one: the two orientations are judged by separate
// conditions, and a term in kMfPort has no effect on this one.
const FinCond kMfLand = {FinList::Wide, nullptr, false, kMfLandOut, 2};

// ---- FinMF ----
const std::uint16_t kCodesMf68On144[] = {5, 7, 13, 14, 93, 513, 514, 517, 0};
const std::uint16_t kCodesMf68On158[] = {7, 13, 14, 93, 513, 514, 517, 0};
const std::uint16_t kCodesB5A3Wide[] = {13, 512, 0};
const std::uint16_t kCodesB5Legal[] = {13, 5, 0};
const FinTerm kMf68Out[] = {
    {{144}, false, {}, false, kCodesMf68On144, false},
    {{158, 173, 165}, false, {}, false, kCodesMf68On158, false},
    {{162}, false, {}, false, kCodesB5A3Wide, false},
    {{144, 158, 173, 165, 162}, true, {}, false, kCodesB5Legal, false},
};
// The machine lists of the four terms do not overlap, and the last term covers every machine the
// others leave out, so exactly one applies. Legal (5) is rejected on 144 and on 150 but accepted
// on 158 and 162; B5 (13) is rejected on all. A machine given a term of its own must also join the
// reversed list in the last term, or both terms will apply to it.
const FinCond kMf68 = {FinList::None, nullptr, false, kMf68Out, 4};
// Kept apart from kMfStapleRows because the families sharing those rows have different paper rules
// for position 68. The descriptor adds it as a second table with a count of 1.
const FinPositionRow kMf68Row[] = {{{68}, FinSide::PortraitFeed, nullptr, &kMf68, false, false}};
// No landscape three- or four-hole punching of HLT (and A5 on 165) with the
// FIN1 NA or EU punch.
const FinTerm kMfLandHoleOut[] = {
    {{144}, false, {item::kdmOutputOption2TypeFIN1NA, item::kdmOutputOption2TypeFIN1EU}, false, kCodesHlt, false},
    {{165}, false, {item::kdmOutputOption2TypeFIN1NA, item::kdmOutputOption2TypeFIN1EU}, false, kCodesHltA5, false},
};
// Either of the two options is enough for a term to match. With FIN1 NA installed, A5 (11) is
// rejected on machine 165 but still accepted on 144, where only HLT (6) is listed.
const FinCond kMfLandHole = {FinList::None, nullptr, false, kMfLandHoleOut, 2};
// Only the three- and four-hole rows carry conditions: kMfLandHole for the landscape side and
// kLarge for the portrait side. Positions 1 to 3 and 49 to 51 are left to the family's general
// punch paper condition.
const FinPositionRow kMfPunch[] = {
    {{1, 49}, FinSide::Matched, nullptr, nullptr, false, false},
    {{2, 3, 50, 51}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{17, 33}, FinSide::Matched, &kMfLandHole, &kLarge, false, false},
    {{18, 19, 34, 35}, FinSide::Crossed, &kMfLandHole, &kLarge, false, false},
};
const FinAllowedRow kMfAllowed[] = {
    {item::kdmOutputOption2TypeFinMF, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFIN1NA, 0, {{1, 3}, {17, 19}}},
    {item::kdmOutputOption2TypeFIN1EU, 0, {{1, 3}, {33, 35}}},
    {item::kdmOutputOption2TypeFIN1NE, 0, {{49, 51}}},
};

// ---- FinByModel and Fin100: two staples in the middle need FinBF ----
const std::uint16_t kCodesByModel68On144[] = {7, 13, 93, 513, 514, 0};
const FinTerm kByModel68Out[] = {
    {{144}, false, {}, false, kCodesByModel68On144, false},
    {{144}, true, {}, false, kCodesB5Legal, false},
    {{}, false, {item::kdmOutputOptionTypeFinBF}, true, nullptr, false},
};
// The third term names no machine and no paper, so a missing FinBF rejects everything. With FinBF
// installed the paper decides: Legal (5) is accepted on machine 144, whose list lacks it, and
// rejected on every other machine.
const FinCond kByModel68 = {FinList::None, nullptr, false, kByModel68Out, 3};
// Fin100 uses this row too, so a change made for FinByModel also changes two-staple-middle there.
const FinPositionRow kByModel68Row[] = {{{68}, FinSide::PortraitFeed, nullptr, &kByModel68, false, false}};

// ---- FinByModel ----
const FinTerm kByModelLand3Out[] = {
    {{144}, false, {kFinModelSlot2}, false, kCodesHlt, false},
    {{165, 162}, false, {kFinModelSlot2}, false, kCodesHltA5, false},
};
// Tests slot 2, the slot that offers positions 17 to 19 in kByModelAllowed. Without slot 2 neither
// term can match and every paper is accepted.
const FinCond kByModelLand3 = {FinList::None, nullptr, false, kByModelLand3Out, 2};
const FinTerm kByModelLand4Out[] = {
    {{144}, false, {kFinModelSlot4}, false, kCodesHltB5, false},
    {{165, 162}, false, {kFinModelSlot4}, false, kCodesHltA5, false},
};
// The four-hole counterpart, tied to slot 4. Its list for machine 144 also holds B5, so B5 on 144
// can fail the landscape four-hole rule and still pass the three-hole one.
const FinCond kByModelLand4 = {FinList::None, nullptr, false, kByModelLand4Out, 2};
// Four holes of a portrait-loaded paper on machine 144 need slot 4 and a
// paper other than B4.
const FinTerm kByModelPort4Out[] = {
    {{144}, false, {kFinModelSlot4}, true, nullptr, false},
    {{144}, false, {}, false, kCodesB4, false},
};
// The large-paper flag comes first, so small papers fail on every machine. The terms then tighten
// machine 144 only: without slot 4 the first rejects every paper, and with slot 4 the second still
// rejects B4 (12).
const FinCond kByModelPort4 = {FinList::None, nullptr, true, kByModelPort4Out, 2};
// Three and four holes have separate rows here because each depends on a different slot. There are
// no rows for 49 to 51, in step with kByModelAllowed, where no slot offers them.
const FinPositionRow kByModelPunch[] = {
    {{1}, FinSide::Matched, nullptr, nullptr, false, false},
    {{2, 3}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{17}, FinSide::Matched, &kByModelLand3, &kLarge, true, false},
    {{18, 19}, FinSide::Crossed, &kByModelLand3, &kLarge, true, false},
    {{33}, FinSide::Matched, &kByModelLand4, &kByModelPort4, true, false},
    {{34, 35}, FinSide::Crossed, &kByModelLand4, &kByModelPort4, true, false},
};
// Slots 1 and 3 offer the same two-hole range, while slots 2 and 4 offer only their three- or
// four-hole range and no two-hole positions.
const FinAllowedRow kByModelAllowed[] = {
    {kFinModelSlot1, 0, {{1, 3}}},
    {kFinModelSlot3, 0, {{1, 3}}},
    {kFinModelSlot2, 0, {{17, 19}}},
    {kFinModelSlot4, 0, {{33, 35}}},
};

// ---- Fin50 ----
const FinTerm kFin50PunchOut[] = {kTermA3WideOn162, kTerm8K16KOn158or165};
// Goes further than the family's punch support condition, which is kWideNo8K16K. The descriptor
// adds paper 512 to the narrow list on machine 162, and the wide list builds on it, so the paper
// stays usable for other finishing there and is kept from punching by this term.
const FinCond kFin50PunchPaper = {FinList::Wide, nullptr, false, kFin50PunchOut, 2};
// Has no landscape conditions, unlike the tables of FinMF and Fin100: HLT and A5 are not singled
// out by machine or punch option here.
const FinPositionRow kFin50Punch[] = {
    {{1, 49}, FinSide::Matched, nullptr, nullptr, false, false},
    {{2, 3, 50, 51}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{17, 33}, FinSide::Matched, nullptr, &kLarge, true, false},
    {{18, 19, 34, 35}, FinSide::Crossed, nullptr, &kLarge, true, false},
};
const FinAllowedRow kFin50Allowed[] = {
    {item::kdmOutputOption2TypeFin50, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFIN2NA, 0, {{1, 3}, {17, 19}}},
    {item::kdmOutputOption2TypeFIN2EU, 0, {{1, 3}, {33, 35}}},
    {item::kdmOutputOption2TypeFIN2NE, 0, {{49, 51}}},
};

// ---- Fin100 ----
const FinTerm kFin100Land3Out[] = {
    {{144}, false, {item::kdmOutputOption2TypeFIN3NA}, false, kCodesHlt, false},
    {{165}, false, {item::kdmOutputOption2TypeFIN3NA}, false, kCodesHltA5, false},
};
// Same shape as kByModelLand3 but tied to the FIN3 NA option, and the A5 and HLT term covers
// machine 165 without 162.
const FinCond kFin100Land3 = {FinList::None, nullptr, false, kFin100Land3Out, 2};
const FinTerm kFin100Land4Out[] = {
    {{144}, false, {item::kdmOutputOption2TypeFIN3EU}, false, kCodesHltB5, false},
    {{165}, false, {item::kdmOutputOption2TypeFIN3EU}, false, kCodesHltA5, false},
};
// B5 (13) is rejected on machine 144 only, and A5 (11) on machine 165 only; HLT (6) is rejected on
// both. All of this applies only while the FIN3 EU option is installed.
const FinCond kFin100Land4 = {FinList::None, nullptr, false, kFin100Land4Out, 2};
const FinTerm kFin100Port4Out[] = {
    {{144}, false, {item::kdmOutputOption2TypeFIN3EU}, true, nullptr, false},
    {{144}, false, {}, false, kCodesB4, false},
};
// On machine 144 a large paper passes only with FIN3 EU installed and when it is not B4. On other
// machines being large is enough.
const FinCond kFin100Port4 = {FinList::None, nullptr, true, kFin100Port4Out, 2};
const FinTerm kFin100NeOut[] = {{{144}, false, {item::kdmOutputOption2TypeFIN3NE}, false, kCodesHlt, false}};
// Used in the portrait slot of the rows for 49 to 51; their landscape slot is empty, so HLT is not
// rejected there.
const FinCond kFin100Ne = {FinList::None, nullptr, false, kFin100NeOut, 1};
// With a code list and no terms the condition is a plain whitelist: only A4 and the custom codes
// pass.
const FinCond kFin100Side = {FinList::None, kCodesA4Custom, false, nullptr, 0};
// Punch positions are numbered apart from staple positions. Position 66 here is judged by the
// page's orientation and kFin100Side, while 66 in kMfStapleRows is a staple position with no paper
// condition.
const FinPositionRow kFin100Punch[] = {
    {{1}, FinSide::Matched, nullptr, nullptr, false, false},
    {{2, 3}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{17}, FinSide::Matched, &kFin100Land3, &kLarge, true, false},
    {{18, 19}, FinSide::Crossed, &kFin100Land3, &kLarge, true, false},
    {{33}, FinSide::Matched, &kFin100Land4, &kFin100Port4, true, false},
    {{34, 35}, FinSide::Crossed, &kFin100Land4, &kFin100Port4, true, false},
    {{49}, FinSide::Matched, nullptr, &kFin100Ne, false, false},
    {{50, 51}, FinSide::Crossed, nullptr, &kFin100Ne, false, false},
    {{66}, FinSide::PortraitPage, nullptr, &kFin100Side, false, false},
};
// Fin100 has three rows that differ by machine. All of them offer 1 to 3; machine 144 adds 17 to
// 19 and machine 165 adds the single position 66, written as a range that starts and ends on it.
const FinAllowedRow kFin100Allowed[] = {
    {item::kdmOutputOption2TypeFin100, 144, {{1, 3}, {17, 19}}}, {item::kdmOutputOption2TypeFin100, 165, {{1, 3}, {66, 66}}}, {item::kdmOutputOption2TypeFin100, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFIN3NA, 0, {{1, 3}, {17, 19}}},   {item::kdmOutputOption2TypeFIN3EU, 0, {{1, 3}, {33, 35}}},   {item::kdmOutputOption2TypeFIN3NE, 0, {{49, 51}}},
};

// ---- FinTolvena ----
const FinPositionRow kTolvenaStaple[] = {
    {{33, 65}, FinSide::Matched, nullptr, &kNotB5, false, false},
    {{34, 66, 67}, FinSide::Crossed, nullptr, &kNotB5, false, false},
    {{49, 50}, FinSide::Any, nullptr, &kNotB5, false, false},
    {{68}, FinSide::PortraitFeed, nullptr, &kNotB5, false, false},
};
// With the FIN4 NA2 punch, landscape two-hole punching takes only A4 and
// Letter, and portrait two-hole punching no B4.
const FinTerm kTolvenaLand2Out[] = {{{}, false, {item::kdmOutputOption2TypeFIN4NA2}, false, kCodesA4Letter, true}};
// The reversed paper flag makes the term match every paper outside its list. With FIN4 NA2
// installed, B5 (13) matches and is rejected while A4 (9) is accepted; without the option the term
// never matches and both are accepted.
const FinCond kTolvenaLand2 = {FinList::None, nullptr, false, kTolvenaLand2Out, 1};
const FinTerm kTolvenaPort2Out[] = {{{}, false, {item::kdmOutputOption2TypeFIN4NA2}, false, kCodesB4, false}};
const FinCond kTolvenaPort2 = {FinList::None, nullptr, false, kTolvenaPort2Out, 1};
// Unlike kTolvenaLand2 this holds whatever option is installed: landscape three-hole punching
// takes codes 9 and 1 and nothing else.
const FinCond kA4Letter = {FinList::None, kCodesA4Letter, false, nullptr, 0};
const FinCond kA4 = {FinList::None, kCodesA4, false, nullptr, 0};
// Names A3 by code next to the large-paper flag, so A3 (8) is accepted for portrait four-hole
// punching through either of them.
const FinCond kLargeA3 = {FinList::None, kCodesA3, true, nullptr, 0};
const FinPositionRow kTolvenaPunch[] = {
    {{1}, FinSide::Matched, &kTolvenaLand2, &kTolvenaPort2, false, false},
    {{2, 3}, FinSide::Crossed, &kTolvenaLand2, &kTolvenaPort2, false, false},
    {{17}, FinSide::Matched, &kA4Letter, &kLarge, false, false},
    {{18, 19}, FinSide::Crossed, &kA4Letter, &kLarge, false, false},
    {{33}, FinSide::Matched, &kA4, &kLargeA3, false, false},
    {{34, 35}, FinSide::Crossed, &kA4, &kLargeA3, false, false},
    {{49}, FinSide::Matched, nullptr, nullptr, false, false},
    {{50, 51}, FinSide::Crossed, nullptr, nullptr, false, false},
};
// FIN4 EU offers only 1 to 3 in this family, and Fin2Dom is the option that offers 33 to 35.
// kTolvenaBaseAllowed gives 33 to 35 to FIN4 EU instead, so the two tables cannot be merged.
const FinAllowedRow kTolvenaAllowed[] = {
    {item::kdmOutputOption2TypeFin1Dom, 0, {{1, 3}}},  {item::kdmOutputOption2TypeFIN4NA2, 0, {{1, 3}, {17, 19}}}, {item::kdmOutputOption2TypeFIN4EU, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFIN4NE, 0, {{49, 51}}}, {item::kdmOutputOption2TypeFin2Dom, 0, {{33, 35}}},
};

// ---- FinTolvenaBase ----
const std::uint16_t kCodesTolvenaBase68On162[] = {7, 14, 513, 514, 0};
const FinTerm kTolvenaBase68Out[] = {
    {{162}, false, {}, false, kCodesTolvenaBase68On162, false},
    {{162}, true, {}, false, kCodesB5Legal, false},
};
// The two terms split the machines into 162 and all others, so one of them always applies. B5 (13)
// is accepted on 162 and rejected on 144; Executive (7) is the other way round.
const FinCond kTolvenaBase68 = {FinList::None, nullptr, false, kTolvenaBase68Out, 2};
const FinPositionRow kTolvenaBase68Row[] = {{{68}, FinSide::PortraitFeed, nullptr, &kTolvenaBase68, false, false}};
const FinTerm kTolvenaBasePunchOut[] = {kTermA3WideOn162};
// The family's punch support condition is plain kWide, so the rejection of paper 512 on machine
// 162 is made here, in the punch paper condition alone.
const FinCond kTolvenaBasePunchPaper = {FinList::Wide, nullptr, false, kTolvenaBasePunchOut, 1};
const FinTerm kTolvenaBaseLandHoleOut[] = {
    {{144}, false, {item::kdmOutputOption2TypeFIN4NA2, item::kdmOutputOption2TypeFIN4EU}, false, kCodesHlt, false},
};
// Only HLT on machine 144 is rejected, with either FIN4 option. The condition serves the three-
// and four-hole rows alike, so FIN4 NA2 also rejects HLT for a landscape four-hole position.
const FinCond kTolvenaBaseLandHole = {FinList::None, nullptr, false, kTolvenaBaseLandHoleOut, 1};
const FinPositionRow kTolvenaBasePunch[] = {
    {{1, 49}, FinSide::Matched, nullptr, nullptr, false, false},
    {{2, 3, 50, 51}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{17, 33}, FinSide::Matched, &kTolvenaBaseLandHole, &kLarge, true, false},
    {{18, 19, 34, 35}, FinSide::Crossed, &kTolvenaBaseLandHole, &kLarge, true, false},
};
const FinAllowedRow kTolvenaBaseAllowed[] = {
    {item::kdmOutputOption2TypeFin1Dom, 0, {{1, 3}}},
    {item::kdmOutputOption2TypeFIN4NA2, 0, {{1, 3}, {17, 19}}},
    {item::kdmOutputOption2TypeFIN4EU, 0, {{1, 3}, {33, 35}}},
    {item::kdmOutputOption2TypeFIN4NE, 0, {{49, 51}}},
};

// ---- FinBF11: set members of its own, staple rows over them ----
const FinCond kBfPort = {FinList::Big, nullptr, false, nullptr, 0};
// A whitelist of Letter, A4 and B5, independent of the family's paper lists. The descriptor gives
// this family no wide list, so its set conditions rest on the big list or on codes.
const FinCond kBfLand = {FinList::None, kCodesA4LetterB5, false, nullptr, 0};
const FinCond kBfA4Lt = {FinList::None, kCodesA4Letter, false, nullptr, 0};
const FinTerm kBfMiddleOut[] = {{{151}, true, {}, false, kCodesLegal, false}};
// Takes the big papers and adds A4 and Letter, then rejects Legal on every machine but 151,
// because the machine part of the term is reversed: Legal (5) can pass on 151 and fails on 150.
const FinCond kBfMiddle = {FinList::Big, kCodesA4Letter, false, kBfMiddleOut, 1};
const FinPositionRow kBfStaple[] = {
    {{33, 34}, FinSide::SetAny, nullptr, nullptr, false, false},
    {{65}, FinSide::Matched, nullptr, nullptr, false, false},
    {{66, 67}, FinSide::Crossed, nullptr, nullptr, false, false},
    {{68}, FinSide::SetMiddle, nullptr, nullptr, false, false},
};

// Deduces the length from the array's type, so a row added to a table is counted without further
// edits. It does not accept a pointer, which prevents a wrong count for a decayed array. The
// one-row extra staple tables carry a literal 1 instead.
template <typename T, int N>
constexpr int Count(const T (&)[N]) {
  return N;
}

// Makes the wide list the narrow one with nothing added. Fin500, Fin1000 and FinVesquin need it
// because their set conditions start from FinList::Wide, although they have no wider list of their
// own.
constexpr FinListDef kJustNarrow = {nullptr, true, {}, nullptr, 0};

// The descriptors, in the order of FinFamily.
const FinFamilyDesc kFamilies[kFinFamilyCount] = {
    {
        .family = FinFamily::Fin2250,
        .name = "Fin2250",
        .narrow = {kFinListStandard, false, {}, nullptr, 0},
        .wide = {nullptr, true, {{kCodesA5, FinWhen::Always, 0}, {kCodesHlt, FinWhen::Fin2000Kind, 0}}, nullptr, 0},
        .small = kFinListSmallStandard,
        .sets = {{&kWide, 0}, {&kLandWide, 1}},
        .punchSupport = &kWide,
        .staple = {kFin2250Staple, Count(kFin2250Staple), nullptr, 0},
        .noPunch = {item::kdmOutputOptionTypeFin2000NoPunch, item::kdmOutputOption2TypeFin3000NoPunch},
        .punchPaper = &kWide,
        .allowed = {kFin2250Allowed, Count(kFin2250Allowed)},
        .punch = {kFin2250Punch, Count(kFin2250Punch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOptionTypeFin2000NoPunch, item::kdmOutputOption2TypeFin3000NoPunch},
    },
    {
        .family = FinFamily::FinTolvenaBase,
        .name = "FinTolvenaBase",
        .narrow = {kFinListFinTolvenaBase, false, {}, nullptr, 0},
        .wide = {nullptr,
                 true,
                 {{kCodesA5, FinWhen::Always, 0},
                  {kCodesHlt, FinWhen::Always, 0},
                  {kCodesCustom, FinWhen::Machine, 162}},
                 nullptr,
                 0},
        .small = kFinListSmallFinTolvenaBase,
        .sets = {{&kWide, 0}, {&kLandWide, 1}},
        .punchSupport = &kWide,
        .staple = {kMfStapleRows, Count(kMfStapleRows), kTolvenaBase68Row, 1},
        .noPunch = {item::kdmOutputOption2TypeFIN4NoPunch},
        .punchPaper = &kTolvenaBasePunchPaper,
        .allowed = {kTolvenaBaseAllowed, Count(kTolvenaBaseAllowed)},
        .punch = {kTolvenaBasePunch, Count(kTolvenaBasePunch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN4NoPunch},
    },
    {
        .family = FinFamily::Fin500,
        .name = "Fin500",
        .narrow = {kFinListFin500, false, {}, kCodes8K16K, 146},
        .wide = kJustNarrow,
        .sets = {{&kFin500Port, 0}, {&kFin500Land, 1}},
        .staple = {kFin500Staple, Count(kFin500Staple), nullptr, 0},
    },
    {
        .family = FinFamily::Fin1000,
        .name = "Fin1000",
        .narrow = {kFinListStandard, false, {}, nullptr, 0},
        .wide = kJustNarrow,
        .sets = {{&kWide, 0}, {&kLandWide, 1}},
        .staple = {kFin1000Staple, Count(kFin1000Staple), nullptr, 0},
    },
    {
        .family = FinFamily::Fin50,
        .name = "Fin50",
        .narrow = {kFinListStandard, false, {{kCodesA3Wide, FinWhen::Machine, 162}}, nullptr, 0},
        .wide = {nullptr,
                 true,
                 {{kCodesA5, FinWhen::Always, 0},
                  {kCodesHlt, FinWhen::OwnGate, 0},
                  {kCodesCustom, FinWhen::Machine, 162}},
                 nullptr,
                 0},
        .small = kFinListSmallStandard,
        .sets = {{&kMfPort, 0}, {&kMfLand, 1}},
        .punchSupport = &kWideNo8K16K,
        .staple = {kMfStapleRows, Count(kMfStapleRows), nullptr, 0},
        .noPunch = {item::kdmOutputOption2TypeFIN2NoPunch},
        .punchPaper = &kFin50PunchPaper,
        .allowed = {kFin50Allowed, Count(kFin50Allowed)},
        .punch = {kFin50Punch, Count(kFin50Punch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN2NoPunch},
    },
    {
        .family = FinFamily::FinVesquin,
        .name = "FinVesquin",
        .narrow = {kFinListFinVesquin, false, {}, kCodes8K16K, 146},
        .wide = kJustNarrow,
        .sets = {{&kVesquinPort, 0}, {&kLandWide, 1}},
        .staple = {kVesquinStaple, Count(kVesquinStaple), nullptr, 0},
    },
    {
        .family = FinFamily::FinTolvena,
        .name = "FinTolvena",
        .narrow = {kFinListFinTolvena, false, {}, nullptr, 0},
        .wide = {nullptr, true, {{kCodesHlt, FinWhen::OwnGate, 0}}, nullptr, 0},
        .small = kFinListSmallFinTolvena,
        .sets = {{&kWide, 0}, {&kLandWide, 1}},
        .punchSupport = &kWide,
        .staple = {kTolvenaStaple, Count(kTolvenaStaple), nullptr, 0},
        .noPunch = {item::kdmOutputOption2TypeFIN4NoPunch},
        .punchPaper = &kWide,
        .allowed = {kTolvenaAllowed, Count(kTolvenaAllowed)},
        .punch = {kTolvenaPunch, Count(kTolvenaPunch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN4NoPunch},
    },
    {
        .family = FinFamily::FinBF11,
        .name = "FinBF11",
        .narrow = {kFinListFinBF11Support, false, {}, nullptr, 0},
        .sets = {{&kBfPort, 0}, {&kBfLand, 1}, {&kBfA4Lt, 0}, {&kBfMiddle, 0}},
        .supportLoadedLandscape = kCodesB5,
        .stapleBySets = true,
        .staple = {kBfStaple, Count(kBfStaple), nullptr, 0},
        .feedList = FinList::Narrow,
    },
    {
        .family = FinFamily::Fin100,
        .name = "Fin100",
        .narrow = {kFinListStandard, false, {{kCodesCustom, FinWhen::Machine, 162}}, nullptr, 0},
        .wide = {nullptr,
                 true,
                 {{kCodesA5, FinWhen::Always, 0},
                  {kCodesHlt, FinWhen::OwnGate, 0},
                  {kCodesA3Wide, FinWhen::Machine, 162},
                  {kCodesCustom, FinWhen::Machine, 165}},
                 nullptr,
                 0},
        .small = kFinListSmallStandard,
        .sets = {{&kMfPort, 0}, {&kMfLand, 1}},
        .punchSupport = &kWideNo8K16K,
        .staple = {kMfStapleRows, Count(kMfStapleRows), kByModel68Row, 1},
        .noPunch = {item::kdmOutputOption2TypeFIN3NoPunch},
        .punchPaper = &kWideNo8K16K,
        .allowed = {kFin100Allowed, Count(kFin100Allowed)},
        .punch = {kFin100Punch, Count(kFin100Punch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN3NoPunch},
    },
    {
        .family = FinFamily::FinMF,
        .name = "FinMF",
        .narrow = {kFinListStandard, false, {{kCodesA3Wide, FinWhen::Machine, 162}}, nullptr, 0},
        .wide = {nullptr,
                 true,
                 {{kCodesA5, FinWhen::Always, 0},
                  {kCodesHlt, FinWhen::OwnGate, 0},
                  {kCodesCustom, FinWhen::Machine, 162}},
                 nullptr,
                 0},
        .small = kFinListSmallStandard,
        .sets = {{&kMfPort, 0}, {&kMfLand, 1}},
        .punchSupport = &kWideNo8K16K,
        .staple = {kMfStapleRows, Count(kMfStapleRows), kMf68Row, 1},
        .noPunch = {item::kdmOutputOption2TypeFIN1NoPunch},
        .punchPaper = &kWideNo8K16K,
        .allowed = {kMfAllowed, Count(kMfAllowed)},
        .punch = {kMfPunch, Count(kMfPunch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN1NoPunch},
    },
    // No no-punch option of its own, but the FIN3 one skips its punch step
    // of the feed direction.
    {
        .family = FinFamily::FinByModel,
        .name = "FinByModel",
        .narrow = {kFinListStandard, false, {{kCodesCustom, FinWhen::Machine, 162}}, nullptr, 0},
        .wide = {nullptr,
                 true,
                 {{kCodesA5, FinWhen::Always, 0},
                  {kCodesHlt, FinWhen::OwnGate, 0},
                  {kCodesA3Wide, FinWhen::Machine, 162}},
                 nullptr,
                 0},
        .small = kFinListSmallStandard,
        .sets = {{&kMfPort, 0}, {&kMfLand, 1}},
        .punchSupport = &kWideNo8K16K,
        .staple = {kMfStapleRows, Count(kMfStapleRows), kByModel68Row, 1},
        .punchPaper = &kWide,
        .allowed = {kByModelAllowed, Count(kByModelAllowed)},
        .punch = {kByModelPunch, Count(kByModelPunch), nullptr, 0},
        .feedPunchSkip = {item::kdmOutputOption2TypeFIN3NoPunch},
    },
};

}  // namespace

// Uses the enum value directly as the index, so kFamilies must keep the enum's order; a descriptor
// out of place would give one family another's rules. There is no range check, so the value must
// be a real family. The reference points at constant static data and stays valid while the program
// runs.
const FinFamilyDesc& FinGetFamily(FinFamily family) { return kFamilies[static_cast<int>(family)]; }

// The order is a priority, because the first family whose gate holds wins. If the gates of FinMF
// and Fin50 both hold, FinMF's rules apply, although Fin50 stands earlier in kFamilies. Each
// family must appear exactly once: one left out would never be chosen, and the unfilled place
// would silently become the family with value 0.
const FinFamily kFinFeedOrder[kFinFamilyCount] = {
    FinFamily::Fin2250,    FinFamily::Fin1000,    FinFamily::FinBF11,        FinFamily::Fin500,
    FinFamily::FinVesquin, FinFamily::FinMF,      FinFamily::FinByModel,     FinFamily::Fin50,
    FinFamily::Fin100,     FinFamily::FinTolvena, FinFamily::FinTolvenaBase,
};
