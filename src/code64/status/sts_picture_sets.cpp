// The bitmap sets of the printer picture: the machine body (always drawn) and
// the options that have a picture of their own. Positions are in pixels of
// the picture, the body's top-left corner at (0,0).
#include "status/sts_picture.h"

namespace {

using P = StsBitmapPlacement;

// Binding to an array reference lets the compiler deduce N, so passing a plain pointer fails to
// compile instead of giving a wrong count.
template <std::size_t N>
constexpr BYTE Count(const P (&)[N]) {
  // The cast narrows to one byte, so a placement list may have at most 255 entries; 256 would wrap
  // to 0 without a compile error.
  return static_cast<BYTE>(N);
}

// ---------------------------------------------------------------------------
// Base set (-2): the machine body.

const P kBaseDefaults[] = {{"BM_BASE", 0, 0, 1}, {"BM_EXTERA", 0, 0, 10}};

// Each pattern list must end in nullptr, because a rule stores a count for its placements but none
// for its patterns. Without the terminator a reader has nothing that marks the end. This entry
// also shows that a pattern can be longer than five characters.
const char* const kBaseNoResponse[] = {"4294967042", nullptr};
const P kBaseNoResponseItems[] = {{"BM_POWEROFF", 0, 0, 250}};
// Patterns are kept as text, not numbers, since entries such as "411yy" contain letters.
const char* const kBaseBypass[] = {"40991", "411yy", "41100", nullptr};
const P kBaseBypassItems[] = {{"BM_POINT_5", 235, 86, 110}};
// The tray lists share one scheme: the third digit is the tray number, as in "462yy", "472yy",
// "482yy", "412yy" and "41200" here, and "463yy" to "41300" for tray 2. The "4099x" entry runs one
// ahead of it in its last digit: "40992" is tray 1 and "40993" tray 2. A pattern added for one
// tray normally needs its counterpart in the others.
const char* const kBaseTray1[] = {"40992", "462yy", "472yy", "482yy", "412yy", "41200", nullptr};
// Trays 1 to 4 use the same mark at x 147, moved down 13 pixels per tray: y is 110, 123, 136 and
// 149. The last number rises by 2 per tray in step, from 112 to 118.
const P kBaseTray1Items[] = {{"BM_POINT_3", 147, 110, 112}};
const char* const kBaseTray2[] = {"40993", "463yy", "473yy", "483yy", "413yy", "41300", nullptr};
const P kBaseTray2Items[] = {{"BM_POINT_3", 147, 123, 114}};
const char* const kBaseFrontCover[] = {"40130", "40011", "40200", "40139", "40159", "40145", "40144",
                                       "40143", "40142", "40155", "40154", "40153", "40152", "42019",
                                       nullptr};
const P kBaseFrontCoverItems[] = {{"BM_POINT_7", 147, 66, 102}};
const char* const kBaseCaution250[] = {"450yy", "40979", nullptr};
const P kBaseCaution250Items[] = {{"BM_CAUTION", 0, 0, 250}};
const char* const kBaseTray12Service[] = {"40722", "40723", nullptr};
// Two placements belong to this one rule, so its patterns bring up both the caution and the
// service picture.
const P kBaseTray12ServiceItems[] = {{"BM_CAUTION", 0, 0, 246}, {"BM_SERVICE", 0, 0, 248}};
// "40370" is also listed by both finishers and the mailbox, each with marks at its own bins. A
// change to the handling of this status has to consider all four sets.
const char* const kBaseOutputTray[] = {"40300", "40370", nullptr};
const P kBaseOutputTrayItems[] = {{"BM_POINT_21", 167, 44, 120}};
const char* const kBaseUpperRight[] = {"40015", "40014", "40013", "40012", "40205",
                                       "40135", "40134", "40133", "40132", nullptr};
const P kBaseUpperRightItems[] = {{"BM_POINT_8", 212, 45, 100}};
// This list and its placement are used by the duplex unit's rules as well as the base rules, so an
// edit here changes both sets.
const char* const kBaseDuplexPath[] = {"40023", "40204", "40100", "40157", "42001", nullptr};
const P kBaseDuplexPathItems[] = {{"BM_POINT_11", 117, 56, 104}};
const char* const kBaseService250[] = {"40029", "40800", nullptr};
const P kBaseService250Items[] = {{"BM_SERVICE", 0, 0, 250}};
const char* const kBaseRightCover[] = {"40201", "42000", nullptr};
const P kBaseRightCoverItems[] = {{"BM_POINT_9", 229, 126, 106}};
const char* const kBaseCaution248[] = {"50101", "50102", "50103", "50115", "50108", "50112", "50113",
                                       "50109", "50105", "50114", "30406", "30409", "30418", "10075",
                                       "10074", "10073", "10072", "30015", "30014", "30013", "10032",
                                       "30740", "30722", "30723", "30607", nullptr};
const P kBaseCaution248Items[] = {{"BM_CAUTION", 0, 0, 248}};
const char* const kBaseService248[] = {"30609", nullptr};
const P kBaseService248Items[] = {{"BM_SERVICE", 0, 0, 248}};

// The items argument is used both as the pointer and for its length, so it must name a real array.
// The last member is always false here; a rule that needs true has to be written out in full.
#define RULE(patterns, items) {patterns, items, Count(items), false}
// No pattern text is listed by two rules of this set. Keep it so when adding one, or the same text
// will lead to two different groups of placements.
const StsBitmapRule kBaseRules[] = {
    RULE(kBaseNoResponse, kBaseNoResponseItems),     RULE(kBaseBypass, kBaseBypassItems),
    RULE(kBaseTray1, kBaseTray1Items),               RULE(kBaseTray2, kBaseTray2Items),
    RULE(kBaseFrontCover, kBaseFrontCoverItems),     RULE(kBaseCaution250, kBaseCaution250Items),
    RULE(kBaseTray12Service, kBaseTray12ServiceItems), RULE(kBaseOutputTray, kBaseOutputTrayItems),
    RULE(kBaseUpperRight, kBaseUpperRightItems),     RULE(kBaseDuplexPath, kBaseDuplexPathItems),
    RULE(kBaseService250, kBaseService250Items),     RULE(kBaseRightCover, kBaseRightCoverItems),
    RULE(kBaseCaution248, kBaseCaution248Items),     RULE(kBaseService248, kBaseService248Items),
};

// ---------------------------------------------------------------------------
// Paper banks (101, 102, 104).

const char* const kTray3[] = {"40994", "464yy", "474yy", "484yy", "414yy", "41400", nullptr};
// Tray 3 sits in the same place whether the bank holds one tray or two, so both bank sets share
// this rule.
const P kTray3Items[] = {{"BM_POINT_3", 147, 136, 116}};
const char* const kTray4[] = {"40995", "465yy", "475yy", "485yy", "415yy", "41500", nullptr};
const P kTray4Items[] = {{"BM_POINT_3", 147, 149, 118}};
const char* const kBankRightCover[] = {"40210", "42008", nullptr};
const P kBankRightCoverItems[] = {{"BM_POINT_9", 229, 139, 150}};
// Shared by the service rules of both banks and the LCT; only the pattern lists differ between
// those sets.
const P kTrayServiceItems[] = {{"BM_CAUTION", 0, 0, 246}, {"BM_SERVICE", 0, 0, 248}};
const P kTrayCautionItems[] = {{"BM_CAUTION", 0, 0, 248}};

const P kBank1Defaults[] = {{"BM_BANK1", 0, 0, 20}};
const char* const kBank1Service[] = {"40724", nullptr};
const char* const kBank1Caution[] = {"30724", nullptr};
const StsBitmapRule kBank1Rules[] = {
    RULE(kTray3, kTray3Items),
    RULE(kBank1Service, kTrayServiceItems),
    RULE(kBankRightCover, kBankRightCoverItems),
    RULE(kBank1Caution, kTrayCautionItems),
};

const P kBank2Defaults[] = {{"BM_BANK2", 0, 0, 30}};
// The two-tray bank repeats the "40724" of the one-tray bank and adds "40725" for its second tray.
// The caution list below is extended in the same way, from "30724" to "30725".
const char* const kBank2Service[] = {"40724", "40725", nullptr};
const char* const kBank2Caution[] = {"30724", "30725", nullptr};
const StsBitmapRule kBank2Rules[] = {
    RULE(kTray3, kTray3Items),
    RULE(kTray4, kTray4Items),
    RULE(kBank2Service, kTrayServiceItems),
    RULE(kBankRightCover, kBankRightCoverItems),
    RULE(kBank2Caution, kTrayCautionItems),
};

const P kLctDefaults[] = {{"BM_LCT", 0, 0, 40}};
const char* const kLctTray[] = {"40990", "460yy", "470yy", "480yy", "410yy", "41000", nullptr};
// The LCT mark takes the position and last number of the tray 3 mark (147, 136, 116) but uses a
// different bitmap.
const P kLctTrayItems[] = {{"BM_POINT_4", 147, 136, 116}};
const char* const kLctService[] = {"40721", nullptr};
const char* const kLctCaution[] = {"30721", nullptr};
const StsBitmapRule kLctRules[] = {
    RULE(kLctTray, kLctTrayItems),
    RULE(kLctService, kTrayServiceItems),
    RULE(kBankRightCover, kBankRightCoverItems),
    RULE(kLctCaution, kTrayCautionItems),
};

// ---------------------------------------------------------------------------
// Duplex unit (135).

const P kDuplexDefaults[] = {{"BM_DUPLEX", 0, 0, 50}};
// These two patterns are specific to the duplex unit; its other rule borrows the base set's duplex
// path.
const char* const kDuplexCover[] = {"40261", "42009", nullptr};
const P kDuplexCoverItems[] = {{"BM_POINT_1", 135, 50, 98}};
const StsBitmapRule kDuplexRules[] = {
    RULE(kBaseDuplexPath, kBaseDuplexPathItems),
    RULE(kDuplexCover, kDuplexCoverItems),
};

// ---------------------------------------------------------------------------
// 2-tray finisher (33).

const P kFin1Defaults[] = {{"BM_FIN1_A", 0, 0, 60}, {"BM_TABLE", 0, 0, 90}};
// "40392" and "42005" belong to this general rule here, while the booklet finisher gives each of
// them a rule and marks of its own.
const char* const kFin1Jam[] = {"40540", "40392", "40490", "40242", "42005", nullptr};
const P kFin1JamItems[] = {{"BM_POINT_2", 82, 53, 170}};
const char* const kFin1BothFull[] = {"40370", nullptr};
// This is the upper-full and the lower-full mark together. The coordinates are repeated, not
// shared, so moving a bin's mark means editing its single rule and this one.
const P kFin1BothFullItems[] = {{"BM_POINT_5", 58, 31, 172}, {"BM_POINT_5", 58, 69, 174}};
const char* const kFin1UpperFull[] = {"40340", nullptr};
const P kFin1UpperFullItems[] = {{"BM_POINT_5", 58, 31, 172}};
const char* const kFin1LowerFull[] = {"40341", nullptr};
const P kFin1LowerFullItems[] = {{"BM_POINT_5", 58, 69, 174}};
const char* const kFin1Unit[] = {"40156", nullptr};
const P kFin1UnitItems[] = {{"BM_POINT_20", 55, 47, 146}};
const char* const kFin1Bridge[] = {"40244", nullptr};
const P kFin1BridgeItems[] = {{"BM_POINT_12", 123, 50, 156}};
const char* const kFin1Entry[] = {"40243", nullptr};
const P kFin1EntryItems[] = {{"BM_POINT_12", 111, 38, 158}};
// Both finishers use this pattern list, but with separate placements, because each has to name its
// own body bitmap.
const char* const kFinCaution[] = {"30744", nullptr};
// The first entry repeats the default placement of BM_FIN1_A, so the two must be changed together.
// BM_TABLE, the other default, is not repeated.
const P kFin1CautionItems[] = {{"BM_FIN1_A", 0, 0, 60}, {"BM_CAUTION", 0, 0, 248}};
const StsBitmapRule kFin1Rules[] = {
    RULE(kFin1Jam, kFin1JamItems),
    RULE(kFin1BothFull, kFin1BothFullItems),
    RULE(kFin1UpperFull, kFin1UpperFullItems),
    RULE(kFin1LowerFull, kFin1LowerFullItems),
    RULE(kFin1Unit, kFin1UnitItems),
    RULE(kFin1Bridge, kFin1BridgeItems),
    RULE(kFin1Entry, kFin1EntryItems),
    {kFinCaution, kFin1CautionItems, Count(kFin1CautionItems), true},
};

// ---------------------------------------------------------------------------
// Booklet finisher (26).

const P kFin2Defaults[] = {{"BM_FIN2_A", 0, 0, 70}, {"BM_TABLE", 0, 0, 90}};
const char* const kFin2Jam[] = {"40540", "40490", "40242", nullptr};
const P kFin2JamItems[] = {{"BM_POINT_13", 88, 75, 140}};
const char* const kFin2Punch[] = {"40392", nullptr};
const P kFin2PunchItems[] = {{"BM_POINT_16", 135, 71, 142}};
const char* const kFin2BothFull[] = {"40370", nullptr};
// Combines the shift-full and booklet-full marks below, with the same coordinates; keep all three
// lists in step.
const P kFin2BothFullItems[] = {{"BM_POINT_14", 57, 62, 144}, {"BM_POINT_15", 88, 107, 142}};
// "40341" is the lower tray on the 2-tray finisher but the shift tray here, so a status text has a
// position only within its set.
const char* const kFin2ShiftFull[] = {"40341", nullptr};
const P kFin2ShiftFullItems[] = {{"BM_POINT_14", 57, 62, 144}};
const char* const kFin2BookletFull[] = {"40343", nullptr};
const P kFin2BookletFullItems[] = {{"BM_POINT_15", 88, 107, 142}};
const char* const kFin2Unit[] = {"40156", nullptr};
const P kFin2UnitItems[] = {{"BM_POINT_19", 58, 71, 146}};
const char* const kFin2Entry[] = {"40243", nullptr};
const P kFin2EntryItems[] = {{"BM_POINT_17", 85, 55, 160}};
const char* const kFin2Open[] = {"42005", nullptr};
const P kFin2OpenItems[] = {
    {"BM_POINT_13", 88, 75, 140}, {"BM_POINT_16", 135, 99, 142}, {"BM_POINT_17", 85, 55, 160}};
// Built like the 2-tray finisher's caution list: the finisher's own default body placement plus
// the caution picture, without BM_TABLE.
const P kFin2CautionItems[] = {{"BM_FIN2_A", 0, 0, 70}, {"BM_CAUTION", 0, 0, 248}};
const StsBitmapRule kFin2Rules[] = {
    RULE(kFin2Jam, kFin2JamItems),
    RULE(kFin2Punch, kFin2PunchItems),
    RULE(kFin2BothFull, kFin2BothFullItems),
    RULE(kFin2ShiftFull, kFin2ShiftFullItems),
    RULE(kFin2BookletFull, kFin2BookletFullItems),
    RULE(kFin2Unit, kFin2UnitItems),
    RULE(kFin2Entry, kFin2EntryItems),
    RULE(kFin2Open, kFin2OpenItems),
    {kFinCaution, kFin2CautionItems, Count(kFin2CautionItems), true},
};

// ---------------------------------------------------------------------------
// Mailbox (15).

const P kMailboxDefaults[] = {{"BM_MAILBOX", 0, 0, 80}};
const char* const kMail1[] = {"40352", nullptr};
// The mailbox bins go upwards in steps of 10 pixels as the status number rises: "40352" is at y
// 30, "40353" at 20, "40354" at 10 and "40355" at 0. The last number falls by 2 each time, from
// 128 to 122.
const P kMail1Items[] = {{"BM_POINT_6", 144, 30, 128}};
const char* const kMail2[] = {"40353", nullptr};
const P kMail2Items[] = {{"BM_POINT_6", 144, 20, 126}};
const char* const kMail3[] = {"40354", nullptr};
const P kMail3Items[] = {{"BM_POINT_6", 144, 10, 124}};
const char* const kMail4[] = {"40355", nullptr};
const P kMail4Items[] = {{"BM_POINT_6", 144, 0, 122}};
const char* const kMailAll[] = {"40370", nullptr};
// Repeats the four single-bin marks, so a bin that is moved must be moved here too.
const P kMailAllItems[] = {{"BM_POINT_6", 144, 30, 128},
                           {"BM_POINT_6", 144, 20, 126},
                           {"BM_POINT_6", 144, 10, 124},
                           {"BM_POINT_6", 144, 0, 122}};
const char* const kMailCover[] = {"40250", "42007", nullptr};
const P kMailCoverItems[] = {{"BM_POINT_10", 117, 10, 152}};
const StsBitmapRule kMailboxRules[] = {
    RULE(kMail1, kMail1Items), RULE(kMail2, kMail2Items),     RULE(kMail3, kMail3Items),
    RULE(kMail4, kMail4Items), RULE(kMailAll, kMailAllItems), RULE(kMailCover, kMailCoverItems),
};
#undef RULE

// Separate from Count because that template accepts only arrays of placements; this one does the
// same for arrays of rules.
template <std::size_t N>
constexpr BYTE RuleCount(const StsBitmapRule (&)[N]) {
  // The one-byte limit applies here too: at most 255 rules in a set.
  return static_cast<BYTE>(N);
}

// Both counts come from the arrays themselves, so adding a default or a rule needs no other edit.
// The arguments must be array names, not pointers.
#define SET(device, defaults, rules) {device, defaults, Count(defaults), rules, RuleCount(rules)}
// A new option needs an entry here as well as its arrays, since both lookups below read only this
// table.
const StsBitmapSet kSets[] = {
    SET(kStsBaseSet, kBaseDefaults, kBaseRules),
    SET(kStsDevTray3Bank, kBank1Defaults, kBank1Rules),
    SET(kStsDevTray34Bank, kBank2Defaults, kBank2Rules),
    SET(kStsDevTray3Lct, kLctDefaults, kLctRules),
    SET(kStsDevDuplexUnit, kDuplexDefaults, kDuplexRules),
    SET(kStsDevFinisher2Tray, kFin1Defaults, kFin1Rules),
    SET(kStsDevBookletFinisher, kFin2Defaults, kFin2Rules),
    SET(kStsDevMailbox, kMailboxDefaults, kMailboxRules),
};
#undef SET

// The bitmap resources: the body, the pictures of the options and marks,
// and a "_B" mask for each but the body.
const char* const kBitmapNames[] = {
    "BM_BASE",       "BM_EXTERA",     "BM_EXTERA_B",   "BM_EXTERB",     "BM_EXTERB_B",   "BM_BANK1",
    "BM_BANK1_B",    "BM_BANK2",      "BM_BANK2_B",    "BM_LCT",        "BM_LCT_B",      "BM_DUPLEX",
    "BM_DUPLEX_B",   "BM_FIN1_A",     "BM_FIN1_A_B",   "BM_FIN1_B",     "BM_FIN1_B_B",   "BM_FIN2_A",
    "BM_FIN2_A_B",   "BM_FIN2_B",     "BM_FIN2_B_B",   "BM_MAILBOX",    "BM_MAILBOX_B",  "BM_TABLE",
    "BM_TABLE_B",    "BM_POWEROFF",   "BM_POWEROFF_B", "BM_CAUTION",    "BM_CAUTION_B",  "BM_SERVICE",
    "BM_SERVICE_B",  "BM_POINT_1",    "BM_POINT_1_B",  "BM_POINT_2",    "BM_POINT_2_B",  "BM_POINT_3",
    "BM_POINT_3_B",  "BM_POINT_4",    "BM_POINT_4_B",  "BM_POINT_5",    "BM_POINT_5_B",  "BM_POINT_6",
    "BM_POINT_6_B",  "BM_POINT_7",    "BM_POINT_7_B",  "BM_POINT_8",    "BM_POINT_8_B",  "BM_POINT_9",
    "BM_POINT_9_B",  "BM_POINT_10",   "BM_POINT_10_B", "BM_POINT_11",   "BM_POINT_11_B", "BM_POINT_12",
    "BM_POINT_12_B", "BM_POINT_13",   "BM_POINT_13_B", "BM_POINT_14",   "BM_POINT_14_B", "BM_POINT_15",
    "BM_POINT_15_B", "BM_POINT_16",   "BM_POINT_16_B", "BM_POINT_17",   "BM_POINT_17_B", "BM_POINT_18",
    "BM_POINT_18_B", "BM_POINT_19",   "BM_POINT_19_B", "BM_POINT_20",   "BM_POINT_20_B", "BM_POINT_21",
    "BM_POINT_21_B",
};

}  // namespace

// The count pointer is written without a test, so it must not be null.
const StsBitmapSet* StsBitmapSets(std::size_t* count) {
  *count = std::size(kSets);
  // The table has static storage: the pointer stays valid for the whole run, and the caller must
  // not free it.
  return kSets;
}

// A linear search that returns the first match, so a second entry for the same device would never
// be found. The base set is an ordinary entry, and passing its id of -2 finds it.
const StsBitmapSet* StsFindBitmapSet(LONG device) {
  for (const StsBitmapSet& set : kSets)
    if (set.device == device) return &set;
  // A device without an entry is an ordinary result, so callers must test for null before using
  // the set.
  return nullptr;
}

// Unlike the pattern lists, this array has no nullptr at its end, so a caller must stop at the
// returned count. That count is 73: the body, and 36 pictures with a mask each.
const char* const* StsBitmapNames(std::size_t* count) {
  *count = std::size(kBitmapNames);
  return kBitmapNames;
}
