// The allowed-value lists of the items and the restore map of the
// administrator's locked defaults.
#include "code64/settings/context/static_tables.h"

#include <array>
#include <cstddef>

#include "code64/settings/context/item_ids.h"

namespace settings_data {
namespace {

// The 56 values are 256, 267 to 271, 512 to 515 and 517 to 562; 516 is absent. Here and in the
// lists below the values rise without duplicates. A list's length is not computed: each row of
// kAllowedValueRows that points to a list repeats its length as a literal, here 56u for
// dmPaperSize. After adding or removing a value, correct that literal in every row with the same
// pointer, because too small a count hides the tail and too large a one describes memory past the
// array.
constexpr std::int32_t kAllowed0[] = {
    256, 267, 268, 269, 270, 271, 512, 513, 514, 515, 517, 518, 519, 520, 521, 522,
    523, 524, 525, 526, 527, 528, 529, 530, 531, 532, 533, 534, 535, 536, 537, 538,
    539, 540, 541, 542, 543, 544, 545, 546, 547, 548, 549, 550, 551, 552, 553, 554,
    555, 556, 557, 558, 559, 560, 561, 562,
};
// Two blocks, 256 to 272 (17 values) and 281 to 299 (19 values), make the 36 of the
// dmDefaultSource row; 273 to 280 are left out. kAllowed21 holds the same two blocks behind some
// low values, so a change to a block here probably concerns that list too.
constexpr std::int32_t kAllowed1[] = {
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271,
    272, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295,
    296, 297, 298, 299,
};
// Four rows share these seven values: dmPrintQuality, dmYResolution, kdmDstResolutionW and
// kdmDstResolutionH. The steps are uneven, so a value between two entries, such as 500, is not
// allowed, and a range check could not replace the list.
constexpr std::int32_t kAllowed2[] = {
    150, 200, 300, 400, 600, 1200, 2400,
};
// The 70 values are 257 to 276, 279 to 302, 385, 386, 513 to 520 and 1025 to 1040, that is 20 + 24
// + 2 + 8 + 16. Only dmMediaType uses this list. kAllowed7 and kAllowed44 are the same sequence
// with a few small values in front, so the three have to be edited together to stay parallel.
constexpr std::int32_t kAllowed3[] = {
    257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272,
    273, 274, 275, 276, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290,
    291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 385, 386, 513, 514,
    515, 516, 517, 518, 519, 520, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034,
    1035, 1036, 1037, 1038, 1039, 1040,
};
// Thirteen rows of two-valued items point here. An item that gains a third value needs another
// list, for instance kAllowed17 with 0 to 2, since a value added here would be allowed for all
// thirteen.
constexpr std::int32_t kAllowed4[] = {
    0, 1,
};
// This is a superset of kAllowed0: to its 56 values it adds 1 to 118, 384 to 393, 448 and 1024 to
// 1028, giving 56 + 118 + 10 + 1 + 5 = 190. The list starts at 1, so 0 is not allowed for
// kdmOutPaperSize, while the tray paper list kAllowed43 does take 0.
constexpr std::int32_t kAllowed5[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96,
    97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
    113, 114, 115, 116, 117, 118, 256, 267, 268, 269, 270, 271, 384, 385, 386, 387,
    388, 389, 390, 391, 392, 393, 448, 512, 513, 514, 515, 517, 518, 519, 520, 521,
    522, 523, 524, 525, 526, 527, 528, 529, 530, 531, 532, 533, 534, 535, 536, 537,
    538, 539, 540, 541, 542, 543, 544, 545, 546, 547, 548, 549, 550, 551, 552, 553,
    554, 555, 556, 557, 558, 559, 560, 561, 562, 1024, 1025, 1026, 1027, 1028,
};
// The values 0 to 49 are continuous, then come only 128 and 129, which makes the 52 of the
// kdmOutputTrayID row.
constexpr std::int32_t kAllowed6[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 128, 129,
};
// These are the 70 values of kAllowed3 preceded by 1, 2 and 3, so 73 in all. Twenty-two rows share
// the list: six kdm media-type items and the sixteen wdmCustomMedia Quot items. 0 is missing here,
// unlike in kAllowed44.
constexpr std::int32_t kAllowed7[] = {
    1, 2, 3, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269,
    270, 271, 272, 273, 274, 275, 276, 279, 280, 281, 282, 283, 284, 285, 286, 287,
    288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 385,
    386, 513, 514, 515, 516, 517, 518, 519, 520, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
    1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040,
};
// Fifteen unrelated items share the plain range 0 to 3. Sharing says only that the ranges are
// equal, so widening one item's range means pointing its row at another list.
constexpr std::int32_t kAllowed8[] = {
    0, 1, 2, 3,
};
// The continuous range 0 to 9, used by kdmScaleCentering alone.
constexpr std::int32_t kAllowed9[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
};
// Two blocks, 1 to 11 and 16 to 20, give 11 + 5 = 16 values for kdmNUPPOSTKind. Neither 0 nor 12
// to 15 is accepted.
constexpr std::int32_t kAllowed10[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20,
};
// The last four values, 32769 to 32772, are 0x8001 to 0x8004. They do not fit a signed 16-bit
// integer, where 32769 would read as -32767, so code that compares an item with this list must
// keep the value wider or unsigned. kdmNUPType and wdmNUPType both use all 43 values.
constexpr std::int32_t kAllowed11[] = {
    0, 1, 2, 3, 17, 18, 33, 34, 35, 36, 37, 38, 39, 40, 49, 65,
    66, 67, 68, 69, 70, 71, 72, 81, 97, 98, 99, 100, 101, 102, 103, 104,
    113, 129, 130, 161, 162, 163, 164, 32769, 32770, 32771, 32772,
};
// kdmDuplexType and its wdm counterpart share the list, which keeps the two equal in range. It
// jumps from 3 to 17, so 16 is not a member although 17 to 22 are.
constexpr std::int32_t kAllowed12[] = {
    0, 1, 2, 3, 17, 18, 19, 20, 21, 22,
};
// The range 0 to 4 serves six rows, five kdm items and wdmWmEffect.
constexpr std::int32_t kAllowed13[] = {
    0, 1, 2, 3, 4,
};
// The range 0 to 6 serves kdmHFDatePosi, kdmHFStrPosi and kdmSortType. kdmHFPagePosi is not among
// them; it has the longer kAllowed16.
constexpr std::int32_t kAllowed14[] = {
    0, 1, 2, 3, 4, 5, 6,
};
// The second half repeats the first with 16 added: 0 to 5 become 16 to 21. A value added to one
// half of kdmHFDateForm's list needs its partner in the other for the pattern to hold.
constexpr std::int32_t kAllowed15[] = {
    0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21,
};
// The continuous range 0 to 16 has 17 values, one more than its upper end, which is why the
// kdmHFPagePosi row says 17u.
constexpr std::int32_t kAllowed16[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16,
};
// Seven rows take 0 to 2 from here. The item order of the table does not matter to the sharing, so
// these rows could point elsewhere one at a time.
constexpr std::int32_t kAllowed17[] = {
    0, 1, 2,
};
// The lone 128 after 0 to 3 keeps this list apart from kAllowed8; kdmWmKind is its only user.
constexpr std::int32_t kAllowed18[] = {
    0, 1, 2, 3, 128,
};
// Groups start one above a multiple of 16: 17 to 19, 33 to 35, 49 to 51 and 65 to 69, after 0 to
// 3. That is 4 + 3 + 3 + 3 + 5 = 18 values. The multiples 16, 32, 48 and 64 themselves are not
// allowed. kdmPunchType and wdmPunchType share the list.
constexpr std::int32_t kAllowed19[] = {
    0, 1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 65, 66, 67,
    68, 69,
};
// The layout follows kAllowed19 with shorter groups: 0 to 2, then 17, 18, 33, 34, 49, 50 and
// finally 65 to 68, making 13. 19, 35 and 51 are allowed for punching but not here, so the two
// lists cannot be merged. Both staple items use it.
constexpr std::int32_t kAllowed20[] = {
    0, 1, 2, 17, 18, 33, 34, 49, 50, 65, 66, 67, 68,
};
// 1 to 11, 14 and 15 come before the 36 values of kAllowed1, giving 13 + 36 = 49; 12, 13 and 0 are
// absent. With 33 rows this is the most widely shared list of the table, covering the tray items
// of covers, chapters and free sizes, so one edit here changes what all of them accept.
constexpr std::int32_t kAllowed21[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 256, 257, 258,
    259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 281, 282,
    283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298,
    299,
};
// Five separate groups add up to 37: 0 to 8, the single 16, 32 to 37, 128 to 132 and 200 to 215.
// The general kdmColorMatchingMode and the separate text, line and image items share the list, so
// each of the three object kinds accepts what the general setting accepts.
constexpr std::int32_t kAllowed22[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 32, 33, 34, 35, 36, 37,
    128, 129, 130, 131, 132, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210,
    211, 212, 213, 214, 215,
};
// kdmColorMode alone accepts 132. The text, line and image colour modes use kAllowed46, which is
// this list without that value, so a value copied from the general mode to one of them may be
// outside its list.
constexpr std::int32_t kAllowed23[] = {
    0, 1, 2, 3, 4, 16, 128, 129, 130, 131, 132, 255,
};
// 257 to 263, 384, 385 and 512 to 516 make 14 values for kdmDitherType. The per-object dither
// items point to kAllowed47, which ends at 515; 516 is valid only for the general item.
constexpr std::int32_t kAllowed24[] = {
    257, 258, 259, 260, 261, 262, 263, 384, 385, 512, 513, 514, 515, 516,
};
// The three groups 1 to 7, 17 to 20 and 33 to 37 give 7 + 4 + 5 = 16. These are codes for a pair
// of resolutions taken as one item, unlike the direct values in kAllowed2. The normal, hidden and
// locked forms of kdmDstResolutionBoth share the list and so stay interchangeable.
constexpr std::int32_t kAllowed25[] = {
    1, 2, 3, 4, 5, 6, 7, 17, 18, 19, 20, 33, 34, 35, 36, 37,
};
// kdmLanguageID and kdmDspLanguageID both accept the 19 values 0 to 18. A further value has to be
// added once here, but its count has to be raised in both rows.
constexpr std::int32_t kAllowed26[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18,
};
// The range 0 to 5 belongs to kdmExtPrintArea alone; it differs from kAllowed31 by holding 0 and
// not 6.
constexpr std::int32_t kAllowed27[] = {
    0, 1, 2, 3, 4, 5,
};
// After 0 to 3 only 17, 20 and 64 are members; the gaps at 16, 18 and 19 are real exclusions for
// kdmPrintMacro, although kdmBalanceMacro allows all three of those through kAllowed29.
constexpr std::int32_t kAllowed28[] = {
    0, 1, 2, 3, 17, 20, 64,
};
// kdmBalanceMacro takes 16 to 20 and 32. With no 0 in the list, an item that was merely
// zero-filled does not hold an allowed value.
constexpr std::int32_t kAllowed29[] = {
    16, 17, 18, 19, 20, 32,
};
// 32 to 39 and the separate 160 make nine values for kdmUserPrintMacro. The three macro items have
// their own lists; 32 is the one value this list shares with kAllowed29, and it shares none with
// kAllowed28.
constexpr std::int32_t kAllowed30[] = {
    32, 33, 34, 35, 36, 37, 38, 39, 160,
};
// The range 1 to 6 leaves out 0, so kdmTTFont has to be given a value before it counts as allowed.
constexpr std::int32_t kAllowed31[] = {
    1, 2, 3, 4, 5, 6,
};
// 0 to 14, 32 to 47 and 255 give 15 + 16 + 1 = 32 values for kdmEmulation. The first block stops
// one short of sixteen: 15 is not a member.
constexpr std::int32_t kAllowed32[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 255,
};
// Seven rows share 0 to 10, among them the printing methods kdmPrnMethod and kdmLockPrnMethod and
// several pattern and mask items. A new method would therefore widen the pattern items as well
// unless the two method rows are moved to a list of their own.
constexpr std::int32_t kAllowed33[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
};
// The second group is the first with 16 added: 0, 1, 2 and then 16, 17, 18. Unlike kAllowed12 and
// kAllowed28, 16 itself is allowed.
constexpr std::int32_t kAllowed34[] = {
    0, 1, 2, 16, 17, 18,
};
// Twenty-four rows use this pair, most of them orientation items. The values are 1 and 2, not 0
// and 1 as in kAllowed4, so these items are not yes/no flags and a zero is outside the list.
constexpr std::int32_t kAllowed35[] = {
    1, 2,
};
// The range 0 to 7 is shared by the three colour items for copy protection, watermark and tile and
// by wdmWmSecretPattern. The last of them has nothing to do with colours and would need its own
// list if the colours were extended.
constexpr std::int32_t kAllowed36[] = {
    0, 1, 2, 3, 4, 5, 6, 7,
};
// The members follow a bit pattern: 0, each single bit from 1 to 32, 64 alone, and 64 combined
// with each of those bits. 72, for example, is 64 + 8. Two of the lower bits together, such as 3
// or 67, are not allowed. That gives 1 + 6 + 1 + 6 = 14 values.
constexpr std::int32_t kAllowed37[] = {
    0, 1, 2, 4, 8, 16, 32, 64, 65, 66, 68, 72, 80, 96,
};
// Small and large values mix here: 1, 2, then 129 to 131, then 256. 128 is not a member.
// kdmTonerSaveDensityType and its wdm counterpart share the list.
constexpr std::int32_t kAllowed38[] = {
    1, 2, 129, 130, 131, 256,
};
// The range 1 to 4 for kdmPaperFitType, kdmIntPrint and kdmGroupMediaType. It has four values like
// kAllowed8, but shifted by one, so equal counts do not make the two lists interchangeable.
constexpr std::int32_t kAllowed39[] = {
    1, 2, 3, 4,
};
// The range 1 to 3 for kdmSpoolType, kdmNupLayout and kdmPrintMode; 0 is not allowed for them.
constexpr std::int32_t kAllowed40[] = {
    1, 2, 3,
};
// The continuous range 1 to 20 for kdmCornerPosi, where the count equals the highest value because
// it starts at 1.
constexpr std::int32_t kAllowed41[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20,
};
// kdmFoldingType and kdmFoldingLongFanType take 0 to 8. The separate items kdmFoldType and
// wdmFoldType use kAllowed8 and stop at 3.
constexpr std::int32_t kAllowed42[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8,
};
// Compared with kAllowed5 this list adds 0 and 449 and leaves out 256, 448 and 1025 to 1028, so
// 190 + 2 - 6 = 186. A paper allowed for the output is therefore not always allowed for a tray.
// The 32 tray paper rows, kdmTray1Paper to kdmTray32PaperExt3, share it, and a change of length
// touches the count in each of them.
constexpr std::int32_t kAllowed43[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 267, 268, 269, 270, 271, 384, 385, 386, 387,
    388, 389, 390, 391, 392, 393, 449, 512, 513, 514, 515, 517, 518, 519, 520, 521,
    522, 523, 524, 525, 526, 527, 528, 529, 530, 531, 532, 533, 534, 535, 536, 537,
    538, 539, 540, 541, 542, 543, 544, 545, 546, 547, 548, 549, 550, 551, 552, 553,
    554, 555, 556, 557, 558, 559, 560, 561, 562, 1024,
};
// The 70 values of kAllowed3 preceded by 0 to 3, so 74; next to kAllowed7 the difference is the 0.
// It serves the 32 tray media rows, which run parallel to the 32 tray paper rows, and both of
// those lists accept 0 for a tray.
constexpr std::int32_t kAllowed44[] = {
    0, 1, 2, 3, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268,
    269, 270, 271, 272, 273, 274, 275, 276, 279, 280, 281, 282, 283, 284, 285, 286,
    287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    385, 386, 513, 514, 515, 516, 517, 518, 519, 520, 1025, 1026, 1027, 1028, 1029, 1030,
    1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040,
};
// wdmWmOpaque accepts 0, 1, 2 and 4; 3 is skipped, so a check against the highest value alone
// would let through one value too many.
constexpr std::int32_t kAllowed45[] = {
    0, 1, 2, 4,
};
// kAllowed23 without 132, used for the text, line and image colour modes. A new general colour
// mode that the objects should also accept has to be entered in both lists.
constexpr std::int32_t kAllowed46[] = {
    0, 1, 2, 3, 4, 16, 128, 129, 130, 131, 255,
};
// kAllowed24 without its last value 516, used for the text, line and image dither types; the
// thirteen others are the same.
constexpr std::int32_t kAllowed47[] = {
    257, 258, 259, 260, 261, 262, 263, 384, 385, 512, 513, 514, 515,
};
// The 2043 values for wdmBuiltInFunc fall into two parts. The first 66 are 1 to 4, 100 to 124, 200
// to 205, 250, 300 to 327, 900 and 901. The rest is the unbroken range 10000 to 11976, which is
// 1977 values. That range is the span of the command codes in the restore map below, except that
// it also contains 11922, for which the map has no row. If the runs of the map are extended, this
// list and its count need the new codes too.
constexpr std::int32_t kAllowed48[] = {
    1, 2, 3, 4, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 200, 201, 202,
    203, 204, 205, 250, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
    312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327,
    900, 901, 10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012, 10013,
    10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028, 10029,
    10030, 10031, 10032, 10033, 10034, 10035, 10036, 10037, 10038, 10039, 10040, 10041, 10042, 10043, 10044, 10045,
    10046, 10047, 10048, 10049, 10050, 10051, 10052, 10053, 10054, 10055, 10056, 10057, 10058, 10059, 10060, 10061,
    10062, 10063, 10064, 10065, 10066, 10067, 10068, 10069, 10070, 10071, 10072, 10073, 10074, 10075, 10076, 10077,
    10078, 10079, 10080, 10081, 10082, 10083, 10084, 10085, 10086, 10087, 10088, 10089, 10090, 10091, 10092, 10093,
    10094, 10095, 10096, 10097, 10098, 10099, 10100, 10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109,
    10110, 10111, 10112, 10113, 10114, 10115, 10116, 10117, 10118, 10119, 10120, 10121, 10122, 10123, 10124, 10125,
    10126, 10127, 10128, 10129, 10130, 10131, 10132, 10133, 10134, 10135, 10136, 10137, 10138, 10139, 10140, 10141,
    10142, 10143, 10144, 10145, 10146, 10147, 10148, 10149, 10150, 10151, 10152, 10153, 10154, 10155, 10156, 10157,
    10158, 10159, 10160, 10161, 10162, 10163, 10164, 10165, 10166, 10167, 10168, 10169, 10170, 10171, 10172, 10173,
    10174, 10175, 10176, 10177, 10178, 10179, 10180, 10181, 10182, 10183, 10184, 10185, 10186, 10187, 10188, 10189,
    10190, 10191, 10192, 10193, 10194, 10195, 10196, 10197, 10198, 10199, 10200, 10201, 10202, 10203, 10204, 10205,
    10206, 10207, 10208, 10209, 10210, 10211, 10212, 10213, 10214, 10215, 10216, 10217, 10218, 10219, 10220, 10221,
    10222, 10223, 10224, 10225, 10226, 10227, 10228, 10229, 10230, 10231, 10232, 10233, 10234, 10235, 10236, 10237,
    10238, 10239, 10240, 10241, 10242, 10243, 10244, 10245, 10246, 10247, 10248, 10249, 10250, 10251, 10252, 10253,
    10254, 10255, 10256, 10257, 10258, 10259, 10260, 10261, 10262, 10263, 10264, 10265, 10266, 10267, 10268, 10269,
    10270, 10271, 10272, 10273, 10274, 10275, 10276, 10277, 10278, 10279, 10280, 10281, 10282, 10283, 10284, 10285,
    10286, 10287, 10288, 10289, 10290, 10291, 10292, 10293, 10294, 10295, 10296, 10297, 10298, 10299, 10300, 10301,
    10302, 10303, 10304, 10305, 10306, 10307, 10308, 10309, 10310, 10311, 10312, 10313, 10314, 10315, 10316, 10317,
    10318, 10319, 10320, 10321, 10322, 10323, 10324, 10325, 10326, 10327, 10328, 10329, 10330, 10331, 10332, 10333,
    10334, 10335, 10336, 10337, 10338, 10339, 10340, 10341, 10342, 10343, 10344, 10345, 10346, 10347, 10348, 10349,
    10350, 10351, 10352, 10353, 10354, 10355, 10356, 10357, 10358, 10359, 10360, 10361, 10362, 10363, 10364, 10365,
    10366, 10367, 10368, 10369, 10370, 10371, 10372, 10373, 10374, 10375, 10376, 10377, 10378, 10379, 10380, 10381,
    10382, 10383, 10384, 10385, 10386, 10387, 10388, 10389, 10390, 10391, 10392, 10393, 10394, 10395, 10396, 10397,
    10398, 10399, 10400, 10401, 10402, 10403, 10404, 10405, 10406, 10407, 10408, 10409, 10410, 10411, 10412, 10413,
    10414, 10415, 10416, 10417, 10418, 10419, 10420, 10421, 10422, 10423, 10424, 10425, 10426, 10427, 10428, 10429,
    10430, 10431, 10432, 10433, 10434, 10435, 10436, 10437, 10438, 10439, 10440, 10441, 10442, 10443, 10444, 10445,
    10446, 10447, 10448, 10449, 10450, 10451, 10452, 10453, 10454, 10455, 10456, 10457, 10458, 10459, 10460, 10461,
    10462, 10463, 10464, 10465, 10466, 10467, 10468, 10469, 10470, 10471, 10472, 10473, 10474, 10475, 10476, 10477,
    10478, 10479, 10480, 10481, 10482, 10483, 10484, 10485, 10486, 10487, 10488, 10489, 10490, 10491, 10492, 10493,
    10494, 10495, 10496, 10497, 10498, 10499, 10500, 10501, 10502, 10503, 10504, 10505, 10506, 10507, 10508, 10509,
    10510, 10511, 10512, 10513, 10514, 10515, 10516, 10517, 10518, 10519, 10520, 10521, 10522, 10523, 10524, 10525,
    10526, 10527, 10528, 10529, 10530, 10531, 10532, 10533, 10534, 10535, 10536, 10537, 10538, 10539, 10540, 10541,
    10542, 10543, 10544, 10545, 10546, 10547, 10548, 10549, 10550, 10551, 10552, 10553, 10554, 10555, 10556, 10557,
    10558, 10559, 10560, 10561, 10562, 10563, 10564, 10565, 10566, 10567, 10568, 10569, 10570, 10571, 10572, 10573,
    10574, 10575, 10576, 10577, 10578, 10579, 10580, 10581, 10582, 10583, 10584, 10585, 10586, 10587, 10588, 10589,
    10590, 10591, 10592, 10593, 10594, 10595, 10596, 10597, 10598, 10599, 10600, 10601, 10602, 10603, 10604, 10605,
    10606, 10607, 10608, 10609, 10610, 10611, 10612, 10613, 10614, 10615, 10616, 10617, 10618, 10619, 10620, 10621,
    10622, 10623, 10624, 10625, 10626, 10627, 10628, 10629, 10630, 10631, 10632, 10633, 10634, 10635, 10636, 10637,
    10638, 10639, 10640, 10641, 10642, 10643, 10644, 10645, 10646, 10647, 10648, 10649, 10650, 10651, 10652, 10653,
    10654, 10655, 10656, 10657, 10658, 10659, 10660, 10661, 10662, 10663, 10664, 10665, 10666, 10667, 10668, 10669,
    10670, 10671, 10672, 10673, 10674, 10675, 10676, 10677, 10678, 10679, 10680, 10681, 10682, 10683, 10684, 10685,
    10686, 10687, 10688, 10689, 10690, 10691, 10692, 10693, 10694, 10695, 10696, 10697, 10698, 10699, 10700, 10701,
    10702, 10703, 10704, 10705, 10706, 10707, 10708, 10709, 10710, 10711, 10712, 10713, 10714, 10715, 10716, 10717,
    10718, 10719, 10720, 10721, 10722, 10723, 10724, 10725, 10726, 10727, 10728, 10729, 10730, 10731, 10732, 10733,
    10734, 10735, 10736, 10737, 10738, 10739, 10740, 10741, 10742, 10743, 10744, 10745, 10746, 10747, 10748, 10749,
    10750, 10751, 10752, 10753, 10754, 10755, 10756, 10757, 10758, 10759, 10760, 10761, 10762, 10763, 10764, 10765,
    10766, 10767, 10768, 10769, 10770, 10771, 10772, 10773, 10774, 10775, 10776, 10777, 10778, 10779, 10780, 10781,
    10782, 10783, 10784, 10785, 10786, 10787, 10788, 10789, 10790, 10791, 10792, 10793, 10794, 10795, 10796, 10797,
    10798, 10799, 10800, 10801, 10802, 10803, 10804, 10805, 10806, 10807, 10808, 10809, 10810, 10811, 10812, 10813,
    10814, 10815, 10816, 10817, 10818, 10819, 10820, 10821, 10822, 10823, 10824, 10825, 10826, 10827, 10828, 10829,
    10830, 10831, 10832, 10833, 10834, 10835, 10836, 10837, 10838, 10839, 10840, 10841, 10842, 10843, 10844, 10845,
    10846, 10847, 10848, 10849, 10850, 10851, 10852, 10853, 10854, 10855, 10856, 10857, 10858, 10859, 10860, 10861,
    10862, 10863, 10864, 10865, 10866, 10867, 10868, 10869, 10870, 10871, 10872, 10873, 10874, 10875, 10876, 10877,
    10878, 10879, 10880, 10881, 10882, 10883, 10884, 10885, 10886, 10887, 10888, 10889, 10890, 10891, 10892, 10893,
    10894, 10895, 10896, 10897, 10898, 10899, 10900, 10901, 10902, 10903, 10904, 10905, 10906, 10907, 10908, 10909,
    10910, 10911, 10912, 10913, 10914, 10915, 10916, 10917, 10918, 10919, 10920, 10921, 10922, 10923, 10924, 10925,
    10926, 10927, 10928, 10929, 10930, 10931, 10932, 10933, 10934, 10935, 10936, 10937, 10938, 10939, 10940, 10941,
    10942, 10943, 10944, 10945, 10946, 10947, 10948, 10949, 10950, 10951, 10952, 10953, 10954, 10955, 10956, 10957,
    10958, 10959, 10960, 10961, 10962, 10963, 10964, 10965, 10966, 10967, 10968, 10969, 10970, 10971, 10972, 10973,
    10974, 10975, 10976, 10977, 10978, 10979, 10980, 10981, 10982, 10983, 10984, 10985, 10986, 10987, 10988, 10989,
    10990, 10991, 10992, 10993, 10994, 10995, 10996, 10997, 10998, 10999, 11000, 11001, 11002, 11003, 11004, 11005,
    11006, 11007, 11008, 11009, 11010, 11011, 11012, 11013, 11014, 11015, 11016, 11017, 11018, 11019, 11020, 11021,
    11022, 11023, 11024, 11025, 11026, 11027, 11028, 11029, 11030, 11031, 11032, 11033, 11034, 11035, 11036, 11037,
    11038, 11039, 11040, 11041, 11042, 11043, 11044, 11045, 11046, 11047, 11048, 11049, 11050, 11051, 11052, 11053,
    11054, 11055, 11056, 11057, 11058, 11059, 11060, 11061, 11062, 11063, 11064, 11065, 11066, 11067, 11068, 11069,
    11070, 11071, 11072, 11073, 11074, 11075, 11076, 11077, 11078, 11079, 11080, 11081, 11082, 11083, 11084, 11085,
    11086, 11087, 11088, 11089, 11090, 11091, 11092, 11093, 11094, 11095, 11096, 11097, 11098, 11099, 11100, 11101,
    11102, 11103, 11104, 11105, 11106, 11107, 11108, 11109, 11110, 11111, 11112, 11113, 11114, 11115, 11116, 11117,
    11118, 11119, 11120, 11121, 11122, 11123, 11124, 11125, 11126, 11127, 11128, 11129, 11130, 11131, 11132, 11133,
    11134, 11135, 11136, 11137, 11138, 11139, 11140, 11141, 11142, 11143, 11144, 11145, 11146, 11147, 11148, 11149,
    11150, 11151, 11152, 11153, 11154, 11155, 11156, 11157, 11158, 11159, 11160, 11161, 11162, 11163, 11164, 11165,
    11166, 11167, 11168, 11169, 11170, 11171, 11172, 11173, 11174, 11175, 11176, 11177, 11178, 11179, 11180, 11181,
    11182, 11183, 11184, 11185, 11186, 11187, 11188, 11189, 11190, 11191, 11192, 11193, 11194, 11195, 11196, 11197,
    11198, 11199, 11200, 11201, 11202, 11203, 11204, 11205, 11206, 11207, 11208, 11209, 11210, 11211, 11212, 11213,
    11214, 11215, 11216, 11217, 11218, 11219, 11220, 11221, 11222, 11223, 11224, 11225, 11226, 11227, 11228, 11229,
    11230, 11231, 11232, 11233, 11234, 11235, 11236, 11237, 11238, 11239, 11240, 11241, 11242, 11243, 11244, 11245,
    11246, 11247, 11248, 11249, 11250, 11251, 11252, 11253, 11254, 11255, 11256, 11257, 11258, 11259, 11260, 11261,
    11262, 11263, 11264, 11265, 11266, 11267, 11268, 11269, 11270, 11271, 11272, 11273, 11274, 11275, 11276, 11277,
    11278, 11279, 11280, 11281, 11282, 11283, 11284, 11285, 11286, 11287, 11288, 11289, 11290, 11291, 11292, 11293,
    11294, 11295, 11296, 11297, 11298, 11299, 11300, 11301, 11302, 11303, 11304, 11305, 11306, 11307, 11308, 11309,
    11310, 11311, 11312, 11313, 11314, 11315, 11316, 11317, 11318, 11319, 11320, 11321, 11322, 11323, 11324, 11325,
    11326, 11327, 11328, 11329, 11330, 11331, 11332, 11333, 11334, 11335, 11336, 11337, 11338, 11339, 11340, 11341,
    11342, 11343, 11344, 11345, 11346, 11347, 11348, 11349, 11350, 11351, 11352, 11353, 11354, 11355, 11356, 11357,
    11358, 11359, 11360, 11361, 11362, 11363, 11364, 11365, 11366, 11367, 11368, 11369, 11370, 11371, 11372, 11373,
    11374, 11375, 11376, 11377, 11378, 11379, 11380, 11381, 11382, 11383, 11384, 11385, 11386, 11387, 11388, 11389,
    11390, 11391, 11392, 11393, 11394, 11395, 11396, 11397, 11398, 11399, 11400, 11401, 11402, 11403, 11404, 11405,
    11406, 11407, 11408, 11409, 11410, 11411, 11412, 11413, 11414, 11415, 11416, 11417, 11418, 11419, 11420, 11421,
    11422, 11423, 11424, 11425, 11426, 11427, 11428, 11429, 11430, 11431, 11432, 11433, 11434, 11435, 11436, 11437,
    11438, 11439, 11440, 11441, 11442, 11443, 11444, 11445, 11446, 11447, 11448, 11449, 11450, 11451, 11452, 11453,
    11454, 11455, 11456, 11457, 11458, 11459, 11460, 11461, 11462, 11463, 11464, 11465, 11466, 11467, 11468, 11469,
    11470, 11471, 11472, 11473, 11474, 11475, 11476, 11477, 11478, 11479, 11480, 11481, 11482, 11483, 11484, 11485,
    11486, 11487, 11488, 11489, 11490, 11491, 11492, 11493, 11494, 11495, 11496, 11497, 11498, 11499, 11500, 11501,
    11502, 11503, 11504, 11505, 11506, 11507, 11508, 11509, 11510, 11511, 11512, 11513, 11514, 11515, 11516, 11517,
    11518, 11519, 11520, 11521, 11522, 11523, 11524, 11525, 11526, 11527, 11528, 11529, 11530, 11531, 11532, 11533,
    11534, 11535, 11536, 11537, 11538, 11539, 11540, 11541, 11542, 11543, 11544, 11545, 11546, 11547, 11548, 11549,
    11550, 11551, 11552, 11553, 11554, 11555, 11556, 11557, 11558, 11559, 11560, 11561, 11562, 11563, 11564, 11565,
    11566, 11567, 11568, 11569, 11570, 11571, 11572, 11573, 11574, 11575, 11576, 11577, 11578, 11579, 11580, 11581,
    11582, 11583, 11584, 11585, 11586, 11587, 11588, 11589, 11590, 11591, 11592, 11593, 11594, 11595, 11596, 11597,
    11598, 11599, 11600, 11601, 11602, 11603, 11604, 11605, 11606, 11607, 11608, 11609, 11610, 11611, 11612, 11613,
    11614, 11615, 11616, 11617, 11618, 11619, 11620, 11621, 11622, 11623, 11624, 11625, 11626, 11627, 11628, 11629,
    11630, 11631, 11632, 11633, 11634, 11635, 11636, 11637, 11638, 11639, 11640, 11641, 11642, 11643, 11644, 11645,
    11646, 11647, 11648, 11649, 11650, 11651, 11652, 11653, 11654, 11655, 11656, 11657, 11658, 11659, 11660, 11661,
    11662, 11663, 11664, 11665, 11666, 11667, 11668, 11669, 11670, 11671, 11672, 11673, 11674, 11675, 11676, 11677,
    11678, 11679, 11680, 11681, 11682, 11683, 11684, 11685, 11686, 11687, 11688, 11689, 11690, 11691, 11692, 11693,
    11694, 11695, 11696, 11697, 11698, 11699, 11700, 11701, 11702, 11703, 11704, 11705, 11706, 11707, 11708, 11709,
    11710, 11711, 11712, 11713, 11714, 11715, 11716, 11717, 11718, 11719, 11720, 11721, 11722, 11723, 11724, 11725,
    11726, 11727, 11728, 11729, 11730, 11731, 11732, 11733, 11734, 11735, 11736, 11737, 11738, 11739, 11740, 11741,
    11742, 11743, 11744, 11745, 11746, 11747, 11748, 11749, 11750, 11751, 11752, 11753, 11754, 11755, 11756, 11757,
    11758, 11759, 11760, 11761, 11762, 11763, 11764, 11765, 11766, 11767, 11768, 11769, 11770, 11771, 11772, 11773,
    11774, 11775, 11776, 11777, 11778, 11779, 11780, 11781, 11782, 11783, 11784, 11785, 11786, 11787, 11788, 11789,
    11790, 11791, 11792, 11793, 11794, 11795, 11796, 11797, 11798, 11799, 11800, 11801, 11802, 11803, 11804, 11805,
    11806, 11807, 11808, 11809, 11810, 11811, 11812, 11813, 11814, 11815, 11816, 11817, 11818, 11819, 11820, 11821,
    11822, 11823, 11824, 11825, 11826, 11827, 11828, 11829, 11830, 11831, 11832, 11833, 11834, 11835, 11836, 11837,
    11838, 11839, 11840, 11841, 11842, 11843, 11844, 11845, 11846, 11847, 11848, 11849, 11850, 11851, 11852, 11853,
    11854, 11855, 11856, 11857, 11858, 11859, 11860, 11861, 11862, 11863, 11864, 11865, 11866, 11867, 11868, 11869,
    11870, 11871, 11872, 11873, 11874, 11875, 11876, 11877, 11878, 11879, 11880, 11881, 11882, 11883, 11884, 11885,
    11886, 11887, 11888, 11889, 11890, 11891, 11892, 11893, 11894, 11895, 11896, 11897, 11898, 11899, 11900, 11901,
    11902, 11903, 11904, 11905, 11906, 11907, 11908, 11909, 11910, 11911, 11912, 11913, 11914, 11915, 11916, 11917,
    11918, 11919, 11920, 11921, 11922, 11923, 11924, 11925, 11926, 11927, 11928, 11929, 11930, 11931, 11932, 11933,
    11934, 11935, 11936, 11937, 11938, 11939, 11940, 11941, 11942, 11943, 11944, 11945, 11946, 11947, 11948, 11949,
    11950, 11951, 11952, 11953, 11954, 11955, 11956, 11957, 11958, 11959, 11960, 11961, 11962, 11963, 11964, 11965,
    11966, 11967, 11968, 11969, 11970, 11971, 11972, 11973, 11974, 11975, 11976,
};

}  // namespace

// Rows in the order of the item groups; items sharing a list point to one array.
extern const AllowedValueRow kAllowedValueRows[260];
// item ids: column 1
const AllowedValueRow kAllowedValueRows[260] = {
    {item::dmPaperSize, 0, 56u, kAllowed0},
    {item::dmDefaultSource, 0, 36u, kAllowed1},
    {item::dmPrintQuality, 0, 7u, kAllowed2},
    {item::dmYResolution, 0, 7u, kAllowed2},
    {item::kdmDstResolutionW, 0, 7u, kAllowed2},
    {item::kdmDstResolutionH, 0, 7u, kAllowed2},
    {item::dmMediaType, 0, 70u, kAllowed3},
    {item::kdmUIModeChange, 0, 2u, kAllowed4},
    {item::kdmAdjustMode, 0, 2u, kAllowed4},
    {item::kdmDspUnit, 0, 2u, kAllowed4},
    {item::kdmUseUserMacro, 0, 2u, kAllowed4},
    {item::kdmAddressType, 0, 2u, kAllowed4},
    {item::kdmDriverType, 0, 2u, kAllowed4},
    {item::kdmAPIUseFlag, 0, 2u, kAllowed4},
    {item::kdmOrientationManualTray, 0, 2u, kAllowed4},
    {item::kdmDitherEDType, 0, 2u, kAllowed4},
    {item::kdmFoldingCustomType, 0, 2u, kAllowed4},
    {item::wdmWmUnit, 0, 2u, kAllowed4},
    {item::wdmWmPage, 0, 2u, kAllowed4},
    {item::wdmDspUnit, 0, 2u, kAllowed4},
    {item::kdmOutPaperSize, 0, 190u, kAllowed5},
    {item::kdmOutputTrayID, 0, 52u, kAllowed6},
    {item::kdmMediaType, 0, 73u, kAllowed7},
    {item::kdmCoverMediaType, 0, 73u, kAllowed7},
    {item::kdmBackCoverMediaType, 0, 73u, kAllowed7},
    {item::kdmMPInputMediaType, 0, 73u, kAllowed7},
    {item::kdmChapterMediaType, 0, 73u, kAllowed7},
    {item::kdmReverseCoverMediaType, 0, 73u, kAllowed7},
    {item::wdmCustomMedia1Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia2Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia3Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia4Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia5Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia6Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia7Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia8Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia9Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia10Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia11Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia12Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia13Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia14Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia15Quot, 0, 73u, kAllowed7},
    {item::wdmCustomMedia16Quot, 0, 73u, kAllowed7},
    {item::kdmScaleType, 0, 4u, kAllowed8},
    {item::kdmCoverType, 0, 4u, kAllowed8},
    {item::kdmBackCoverType, 0, 4u, kAllowed8},
    {item::kdmICMIntent, 0, 4u, kAllowed8},
    {item::kdmSmoothing, 0, 4u, kAllowed8},
    {item::kdmFoldType, 0, 4u, kAllowed8},
    {item::kdmCopyProtectFontStyle, 0, 4u, kAllowed8},
    {item::kdmFoldingProgramType, 0, 4u, kAllowed8},
    {item::wdmWmFontStyle, 0, 4u, kAllowed8},
    {item::wdmICMIntentText, 0, 4u, kAllowed8},
    {item::wdmICMIntentLine, 0, 4u, kAllowed8},
    {item::wdmICMIntentImage, 0, 4u, kAllowed8},
    {item::wdmChapterKind, 0, 4u, kAllowed8},
    {item::wdmWmTileRotate, 0, 4u, kAllowed8},
    {item::wdmFoldType, 0, 4u, kAllowed8},
    {item::kdmScaleCentering, 0, 10u, kAllowed9},
    {item::kdmNUPPOSTKind, 0, 16u, kAllowed10},
    {item::kdmNUPType, 0, 43u, kAllowed11},
    {item::wdmNUPType, 0, 43u, kAllowed11},
    {item::kdmDuplexType, 0, 10u, kAllowed12},
    {item::wdmDuplexType, 0, 10u, kAllowed12},
    {item::kdmShiftDir, 0, 5u, kAllowed13},
    {item::kdmHFPageForm, 0, 5u, kAllowed13},
    {item::kdmResBorder, 0, 5u, kAllowed13},
    {item::kdmTelLine, 0, 5u, kAllowed13},
    {item::kdmPassMode, 0, 5u, kAllowed13},
    {item::wdmWmEffect, 0, 5u, kAllowed13},
    {item::kdmHFDatePosi, 0, 7u, kAllowed14},
    {item::kdmHFStrPosi, 0, 7u, kAllowed14},
    {item::kdmSortType, 0, 7u, kAllowed14},
    {item::kdmHFDateForm, 0, 12u, kAllowed15},
    {item::kdmHFPagePosi, 0, 17u, kAllowed16},
    {item::kdmHFStrForm, 0, 3u, kAllowed17},
    {item::kdmMarkPaperType, 0, 3u, kAllowed17},
    {item::kdmAdjustObject, 0, 3u, kAllowed17},
    {item::kdmICMType, 0, 3u, kAllowed17},
    {item::kdmColorProcess, 0, 3u, kAllowed17},
    {item::kdmTonerSave, 0, 3u, kAllowed17},
    {item::wdmChapterPrint, 0, 3u, kAllowed17},
    {item::kdmWmKind, 0, 5u, kAllowed18},
    {item::kdmPunchType, 0, 18u, kAllowed19},
    {item::wdmPunchType, 0, 18u, kAllowed19},
    {item::kdmStapleType, 0, 13u, kAllowed20},
    {item::wdmStapleType, 0, 13u, kAllowed20},
    {item::kdmMPInputTray, 0, 49u, kAllowed21},
    {item::kdmCoverInputTray, 0, 49u, kAllowed21},
    {item::kdmBackCoverInputTray, 0, 49u, kAllowed21},
    {item::kdmPaperFreeSizeTray, 0, 49u, kAllowed21},
    {item::kdmPrintFreeSizeTray, 0, 49u, kAllowed21},
    {item::kdmReverseCoverInputTray, 0, 49u, kAllowed21},
    {item::kdmCoverDefTray, 0, 49u, kAllowed21},
    {item::kdmMPDefTray, 0, 49u, kAllowed21},
    {item::kdmChapterDefTray1, 0, 49u, kAllowed21},
    {item::kdmChapterDefTray2, 0, 49u, kAllowed21},
    {item::kdmChapterDefTray3, 0, 49u, kAllowed21},
    {item::kdmReverseCoverDefTray, 0, 49u, kAllowed21},
    {item::wdmFreeSizeTray, 0, 49u, kAllowed21},
    {item::wdmSrcFreeSizeTray, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray1, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray2, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray3, 0, 49u, kAllowed21},
    {item::wdmChapterTray, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray4, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray5, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray6, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray7, 0, 49u, kAllowed21},
    {item::wdmChapterUseTray8, 0, 49u, kAllowed21},
    {item::wdmFreeSize1Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize2Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize3Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize4Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize5Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize6Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize7Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize8Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize9Tray, 0, 49u, kAllowed21},
    {item::wdmFreeSize10Tray, 0, 49u, kAllowed21},
    {item::kdmColorMatchingMode, 0, 37u, kAllowed22},
    {item::wdmColorMatchingText, 0, 37u, kAllowed22},
    {item::wdmColorMatchingLine, 0, 37u, kAllowed22},
    {item::wdmColorMatchingImage, 0, 37u, kAllowed22},
    {item::kdmColorMode, 0, 12u, kAllowed23},
    {item::kdmDitherType, 0, 14u, kAllowed24},
    {item::kdmDstResolutionBoth, 0, 16u, kAllowed25},
    {item::kdmHiddenDstResolutionBoth, 0, 16u, kAllowed25},
    {item::kdmLockDstResolutionBoth, 0, 16u, kAllowed25},
    {item::kdmLanguageID, 0, 19u, kAllowed26},
    {item::kdmDspLanguageID, 0, 19u, kAllowed26},
    {item::kdmExtPrintArea, 0, 6u, kAllowed27},
    {item::kdmPrintMacro, 0, 7u, kAllowed28},
    {item::kdmBalanceMacro, 0, 6u, kAllowed29},
    {item::kdmUserPrintMacro, 0, 9u, kAllowed30},
    {item::kdmTTFont, 0, 6u, kAllowed31},
    {item::kdmEmulation, 0, 32u, kAllowed32},
    {item::kdmPrnMethod, 0, 11u, kAllowed33},
    {item::kdmCopyProtectTileMask, 0, 11u, kAllowed33},
    {item::kdmLockPrnMethod, 0, 11u, kAllowed33},
    {item::wdmWmTextPattern, 0, 11u, kAllowed33},
    {item::wdmWmTilePattern, 0, 11u, kAllowed33},
    {item::wdmWmTileMask, 0, 11u, kAllowed33},
    {item::wdmCopyProtectTileMask, 0, 11u, kAllowed33},
    {item::kdmLoadShare, 0, 6u, kAllowed34},
    {item::kdmPaperFreeSizeOrient, 0, 2u, kAllowed35},
    {item::kdmPrintFreeSizeOrient, 0, 2u, kAllowed35},
    {item::kdmReverseCoverType, 0, 2u, kAllowed35},
    {item::kdmRotationMode, 0, 2u, kAllowed35},
    {item::kdmBookLayout, 0, 2u, kAllowed35},
    {item::wdmFreeSizeOrient, 0, 2u, kAllowed35},
    {item::wdmSrcFreeSizeOrient, 0, 2u, kAllowed35},
    {item::wdmFreeSize1Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize2Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize3Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize4Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize5Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize6Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize7Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize8Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize9Orient, 0, 2u, kAllowed35},
    {item::wdmFreeSize10Orient, 0, 2u, kAllowed35},
    {item::wdmImageFormOrient, 0, 2u, kAllowed35},
    {item::wdmPaperFreeSizeOrient2, 0, 2u, kAllowed35},
    {item::wdmPaperFreeSizeOrient3, 0, 2u, kAllowed35},
    {item::wdmPrintFreeSizeOrient2, 0, 2u, kAllowed35},
    {item::wdmPrintFreeSizeOrient3, 0, 2u, kAllowed35},
    {item::wdmFreeSizeOrient2, 0, 2u, kAllowed35},
    {item::wdmFreeSizeOrient3, 0, 2u, kAllowed35},
    {item::kdmCopyProtectColor, 0, 8u, kAllowed36},
    {item::wdmWmColor, 0, 8u, kAllowed36},
    {item::wdmWmTileColor, 0, 8u, kAllowed36},
    {item::wdmWmSecretPattern, 0, 8u, kAllowed36},
    {item::kdmCopyProtectPosi, 0, 14u, kAllowed37},
    {item::wdmWmPosi, 0, 14u, kAllowed37},
    {item::kdmTonerSaveDensityType, 0, 6u, kAllowed38},
    {item::wdmTonerSaveDensityType, 0, 6u, kAllowed38},
    {item::kdmPaperFitType, 0, 4u, kAllowed39},
    {item::kdmIntPrint, 0, 4u, kAllowed39},
    {item::kdmGroupMediaType, 0, 4u, kAllowed39},
    {item::kdmSpoolType, 0, 3u, kAllowed40},
    {item::kdmNupLayout, 0, 3u, kAllowed40},
    {item::kdmPrintMode, 0, 3u, kAllowed40},
    {item::kdmCornerPosi, 0, 20u, kAllowed41},
    {item::kdmFoldingType, 0, 9u, kAllowed42},
    {item::kdmFoldingLongFanType, 0, 9u, kAllowed42},
    {item::kdmTray1Paper, 0, 186u, kAllowed43},
    {item::kdmTray2Paper, 0, 186u, kAllowed43},
    {item::kdmTray3Paper, 0, 186u, kAllowed43},
    {item::kdmTray4Paper, 0, 186u, kAllowed43},
    {item::kdmTray5Paper, 0, 186u, kAllowed43},
    {item::kdmTray6Paper, 0, 186u, kAllowed43},
    {item::kdmTray7Paper, 0, 186u, kAllowed43},
    {item::kdmTray8Paper, 0, 186u, kAllowed43},
    {item::kdmTray9Paper, 0, 186u, kAllowed43},
    {item::kdmTray10Paper, 0, 186u, kAllowed43},
    {item::kdmTray11Paper, 0, 186u, kAllowed43},
    {item::kdmTray12Paper, 0, 186u, kAllowed43},
    {item::kdmTray13Paper, 0, 186u, kAllowed43},
    {item::kdmTray14Paper, 0, 186u, kAllowed43},
    {item::kdmTray15Paper, 0, 186u, kAllowed43},
    {item::kdmTray16Paper, 0, 186u, kAllowed43},
    {item::kdmTray17Paper, 0, 186u, kAllowed43},
    {item::kdmTray18Paper, 0, 186u, kAllowed43},
    {item::kdmTray19Paper, 0, 186u, kAllowed43},
    {item::kdmTray20Paper, 0, 186u, kAllowed43},
    {item::kdmTray21Paper, 0, 186u, kAllowed43},
    {item::kdmTray22Paper, 0, 186u, kAllowed43},
    {item::kdmTray23Paper, 0, 186u, kAllowed43},
    {item::kdmTray24Paper, 0, 186u, kAllowed43},
    {item::kdmTray25PaperDUP, 0, 186u, kAllowed43},
    {item::kdmTray26PaperLCT1, 0, 186u, kAllowed43},
    {item::kdmTray27PaperLCT2, 0, 186u, kAllowed43},
    {item::kdmTray28PaperManual, 0, 186u, kAllowed43},
    {item::kdmTray29PaperMulti, 0, 186u, kAllowed43},
    {item::kdmTray30PaperExt1, 0, 186u, kAllowed43},
    {item::kdmTray31PaperExt2, 0, 186u, kAllowed43},
    {item::kdmTray32PaperExt3, 0, 186u, kAllowed43},
    {item::kdmTray1Media, 0, 74u, kAllowed44},
    {item::kdmTray2Media, 0, 74u, kAllowed44},
    {item::kdmTray3Media, 0, 74u, kAllowed44},
    {item::kdmTray4Media, 0, 74u, kAllowed44},
    {item::kdmTray5Media, 0, 74u, kAllowed44},
    {item::kdmTray6Media, 0, 74u, kAllowed44},
    {item::kdmTray7Media, 0, 74u, kAllowed44},
    {item::kdmTray8Media, 0, 74u, kAllowed44},
    {item::kdmTray9Media, 0, 74u, kAllowed44},
    {item::kdmTray10Media, 0, 74u, kAllowed44},
    {item::kdmTray11Media, 0, 74u, kAllowed44},
    {item::kdmTray12Media, 0, 74u, kAllowed44},
    {item::kdmTray13Media, 0, 74u, kAllowed44},
    {item::kdmTray14Media, 0, 74u, kAllowed44},
    {item::kdmTray15Media, 0, 74u, kAllowed44},
    {item::kdmTray16Media, 0, 74u, kAllowed44},
    {item::kdmTray17Media, 0, 74u, kAllowed44},
    {item::kdmTray18Media, 0, 74u, kAllowed44},
    {item::kdmTray19Media, 0, 74u, kAllowed44},
    {item::kdmTray20Media, 0, 74u, kAllowed44},
    {item::kdmTray21Media, 0, 74u, kAllowed44},
    {item::kdmTray22Media, 0, 74u, kAllowed44},
    {item::kdmTray23Media, 0, 74u, kAllowed44},
    {item::kdmTray24Media, 0, 74u, kAllowed44},
    {item::kdmTray25MediaDUP, 0, 74u, kAllowed44},
    {item::kdmTray26MediaLCT1, 0, 74u, kAllowed44},
    {item::kdmTray27MediaLCT2, 0, 74u, kAllowed44},
    {item::kdmTray28MediaManual, 0, 74u, kAllowed44},
    {item::kdmTray29MediaMulti, 0, 74u, kAllowed44},
    {item::kdmTray30MediaExt1, 0, 74u, kAllowed44},
    {item::kdmTray31MediaExt2, 0, 74u, kAllowed44},
    {item::kdmTray32MediaExt3, 0, 74u, kAllowed44},
    {item::wdmWmOpaque, 0, 4u, kAllowed45},
    {item::wdmColorModeText, 0, 11u, kAllowed46},
    {item::wdmColorModeLine, 0, 11u, kAllowed46},
    {item::wdmColorModeImage, 0, 11u, kAllowed46},
    {item::wdmDitherTypeText, 0, 13u, kAllowed47},
    {item::wdmDitherTypeLine, 0, 13u, kAllowed47},
    {item::wdmDitherTypeImage, 0, 13u, kAllowed47},
    {item::wdmBuiltInFunc, 0, 2043u, kAllowed48},
    {0, 0, 0u, nullptr},
};

// The restore map: {command code, item}, ended by a zero row. Code and item
// rise together in runs; code 11922 has no row, and items 31 and 32 come
// twice (the first rows win). Many of the runs' inner items have no name in
// the item table, so the rows are built from the runs' named ends.
namespace {

// One stretch of the restore map in which code and item rise by one together, so three numbers
// stand for all its rows. An item inserted inside a stretch moves the codes of the items after it,
// because a code is only the first code plus the item's distance from the start.
struct RestoreRun {
  // Code of the first item; the code of any other item of the run is firstCode + (item -
  // firstItem). The last code is not stored, so a run that grows can reach the next run's first
  // code, and nothing in the struct prevents that.
  std::uint16_t firstCode;
  // Start of the item range. It also serves as the base from which the distance of each item is
  // measured, so moving it without moving firstCode re-pairs the whole run.
  std::uint16_t firstItem;
  // Last item, included in the run: a run with both ends equal still has one row. It must not be
  // below firstItem.
  std::uint16_t lastItem;
};

// item ids: columns 2, 3
constexpr RestoreRun kRestoreRuns[] = {
    {10000, item::kdmMachineID, item::kdmCharSet},
    {10652, item::kdmIniFileName, item::wdmWmPosi},
    {10895, item::wdmWmPage, item::wdmChapterUseTray7},
    {10963, item::wdmCtrlWorkPrompt, item::wdmLock015Info},
    {11170, item::wdmDriverVersion, item::wdmCustomFunc31},
    {11414, item::kdmServerLogCode, item::kdmLockDstResolutionBoth},
    {11848, item::wdmWorkFuncValidDefaultStamp, item::wdmWorkFunc31},
    {11880, item::dmDeviceName, item::dmICCModel},
    {11912, item::dmICCManufacturer, item::dmPanningHeight},
    {11916, item::kdmGroupMediaType, item::kdmCreepMarginOutside},
    {11923, item::kdmFoldingType, item::kdmFoldingProgramType},
    {11927, item::wdmCustomMediaMaxNum, item::wdmMedia16NameCharSet},
};

// The codes from 10000 to 11976 are 1977 numbers; without 11922 that leaves 1976 rows, and the end
// row brings the array back to 1977. The literal is independent of the runs on purpose of the
// check below, so a changed run needs a changed size here and in the two declarations of
// kRestoreMapRows.
constexpr std::size_t kRestoreMapSize = 1977;  // 1976 rows and the end row

// Expands the runs into single rows at compile time. The rows are packed while the codes are not:
// up to code 11921 a row's index is its code minus 10000, and after the missing 11922 it is the
// code minus 10001, so 11923 stands at index 1922 and 11976 at 1975. A reader therefore has to
// look for a code and cannot compute its index with one formula.
constexpr std::array<RestoreMapRow, kRestoreMapSize> BuildRestoreMap() {
  // The braces zero every row, and this is what makes the end row: the loops write 1976 rows and
  // leave the last one untouched. No run can produce a zero code, since the lowest first code is
  // 10000, so the end row cannot be confused with a real one.
  std::array<RestoreMapRow, kRestoreMapSize> rows{};
  // Next free row, carried on from run to run, so a jump between the codes of two runs leaves no
  // hole that would look like the end row.
  std::size_t n = 0;
  // The order of the runs decides the order of the rows, which matters for the items found twice.
  // The run from 11880 ends with items 31 and 32 at codes 11910 and 11911, and the next run starts
  // with the same two at 11912 and 11913. A search by item from the front meets the earlier pair;
  // swapping the runs would change the code it finds.
  for (const RestoreRun& run : kRestoreRuns) {
    // The difference is computed as int and compared with <=, because the last item belongs to the
    // run. For a run whose ends are equal the limit is 0 and the body runs once.
    for (std::uint16_t i = 0; i <= run.lastItem - run.firstItem; ++i) {
      // Adding two 16-bit numbers gives an int, so both sums are cast back to 16 bits for the
      // braced row. In the run that starts at 11927, i = 1 gives code 11928 and the item after
      // wdmCustomMediaMaxNum. Too many rows would index past the array, which a compile-time
      // evaluation rejects; too few would go through silently and leave extra zero rows, which is
      // what the assertion below catches.
      rows[n++] = {static_cast<std::uint16_t>(run.firstCode + i), static_cast<std::uint16_t>(run.firstItem + i)};
    }
  }
  // With the runs as they stand n is 1976 here, so exactly one zero row follows the last real one.
  return rows;
}

// Counts the rows the runs will produce, without building them, so that the size constant can be
// compared with the real total. It has to use the same inclusive length as the loop in
// BuildRestoreMap, or the assertion would approve a wrong size.
constexpr std::size_t RestoreRunRows() {
  // The sum starts at zero and leaves out the end row, which belongs to no run; the assertion
  // accounts for it by subtracting one from the size.
  std::size_t n = 0;
  // The + 1 counts the last item: items 31 to 34 would give 34 - 31 + 1 = 4 rows. The unsigned 1u
  // makes the length unsigned, so a run whose last item lies two or more below its first adds a
  // huge number instead of a negative one, and the totals cannot match.
  for (const RestoreRun& run : kRestoreRuns) n += run.lastItem - run.firstItem + 1u;
  // With the present runs the result is 1976.
  return n;
}
// Stops the build when an item range changes its length, for example because the item table gained
// an id between a run's two ends. It compares totals only: it does not see overlapping codes, nor
// one run growing by as many rows as another shrinks, so the first codes still have to be checked
// by hand after such a change.
static_assert(RestoreRunRows() == kRestoreMapSize - 1, "the runs fill every row but the end row");

}  // namespace

// A const object at namespace scope has internal linkage by default; this earlier extern
// declaration gives the definition below external linkage, so other source files can refer to the
// table. The size is written as 1977 here and has to equal kRestoreMapSize, because arrays of
// different sizes are different types and the initialization would not compile.
extern const std::array<RestoreMapRow, 1977> kRestoreMapRows;
// constinit makes the compiler refuse the definition unless the whole table is computed at compile
// time. The table is thus complete before any dynamic initialization runs, and static objects in
// other source files may read it from their constructors without depending on the order of
// initialization.
constinit const std::array<RestoreMapRow, 1977> kRestoreMapRows = BuildRestoreMap();

}  // namespace settings_data
