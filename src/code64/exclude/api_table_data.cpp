// The shipped item tables of the settings API, transcribed row by row; the
// handler slots are filled by the item families as they are built; a row
// without a handler answers 0.
#include <array>

#include "api_caps_handlers.h"
#include "api_caps_list_handlers.h"
#include "api_set_access.h"
#include "api_set_layout.h"
#include "api_set_single.h"
#include "api_set_working.h"
#include "api_status_get.h"
#include "api_tables.h"
#include "api_verify.h"

namespace {

constexpr StatusItemRow kStatusRows[kStatusLowRows + kStatusHighRows] = {
    {1, 1, 1, 0, nullptr, ApiVerifyAlways, nullptr, {}},
    {2, 1, 1, 13, nullptr, ApiVerifyPlain, nullptr, {13}},
    {3, 1, 1, 54, nullptr, ApiVerifyPlain, nullptr, {54}},
    {4, 1, 1, 53, nullptr, ApiVerifyPlain, nullptr, {53}},
    {5, 1, 1, 15, nullptr, ApiVerifyPlain, nullptr, {15}},
    {6, 1, 1, 7, nullptr, ApiVerifyPlain, nullptr, {7}},
    {7, 1, 2, 8, nullptr, ApiVerifyPaper, nullptr, {8, 10, 9}},
    {8, 1, 3, 46, nullptr, ApiVerifyOutPaper, nullptr, {46}},
    {9, 1, 1, 12, nullptr, ApiVerifyPlain, nullptr, {12}},
    {10, 1, 3, 209, nullptr, ApiVerifyPlain, nullptr, {209, 202, 207, 208, 204, 206, 205, 953}},
    {11, 1, 2, 55, nullptr, ApiVerifyScale, nullptr, {55, 87, 89, 90}},
    {12, 1, 1, 65, nullptr, ApiVerifyCover, nullptr, {65, 124, 125}},
    {13, 1, 1, 64, nullptr, ApiVerifyMark, nullptr, {64, 122, 123}},
    {14, 1, 2, 56, nullptr, ApiVerifyNup, nullptr, {56, 91, 92}},
    {15, 1, 1, 58, nullptr, ApiVerifySwitch, nullptr, {58, 94}},
    {16, 1, 3, 117, nullptr, ApiVerifyAlways, nullptr, {}},
    {17, 1, 1, 60, nullptr, ApiVerifyAlways, nullptr, {60, 118}},
    {18, 1, 1, 67, nullptr, ApiVerifySwitch, nullptr, {67, 95}},
    {19, 1, 2, 61, nullptr, ApiVerifySort, nullptr, {61, 119, 388, 411}},
    {20, 1, 1, 63, nullptr, ApiVerifySwitch, nullptr, {63, 121}},
    {21, 1, 1, 62, nullptr, ApiVerifySwitch, nullptr, {62, 120}},
    {22, 1, 1, 183, nullptr, ApiVerifyPlain, nullptr, {183}},
    {23, 1, 1, 184, nullptr, ApiVerifyPlain, nullptr, {184}},
    {24, 1, 1, 187, nullptr, ApiVerifyPlain, nullptr, {187}},
    {25, 1, 1, 201, nullptr, ApiVerifyPlain, nullptr, {201}},
    {26, 1, 1, 202, nullptr, ApiVerifyAlways, nullptr, {202}},
    {27, 1, 1, 173, nullptr, ApiVerifyPlain, nullptr, {173}},
    {28, 1, 3, 194, nullptr, ApiVerifyRotation, nullptr, {194, 602, 679, 680}},
    {29, 1, 1, 215, nullptr, ApiVerifyPlain, nullptr, {215}},
    {30, 1, 1, 212, nullptr, ApiVerifyPlain, nullptr, {212}},
    {31, 1, 1, 211, nullptr, ApiVerifyPlain, nullptr, {211}},
    {32, 1, 1, 213, nullptr, ApiVerifyPlain, nullptr, {213}},
    {33, 1, 1, 217, nullptr, ApiVerifyPlain, nullptr, {217}},
    {34, 1, 1, 38, nullptr, ApiVerifyResolution, nullptr, {38, 152}},
    {35, 1, 1, 144, nullptr, ApiVerifyPlain, nullptr, {144, 145, 146, 147}},
    {36, 1, 1, 0, nullptr, nullptr, nullptr, {}},
    {37, 0, 1, 0, nullptr, nullptr, nullptr, {}},
    {38, 1, 1, 128, nullptr, ApiVerifyPlain, nullptr, {128}},
    {39, 1, 1, 134, nullptr, ApiVerifyPlain, nullptr, {134}},
    {40, 1, 1, 138, nullptr, ApiVerifyPlain, nullptr, {138}},
    {41, 1, 1, 139, nullptr, ApiVerifyPlain, nullptr, {139}},
    {42, 1, 1, 140, nullptr, ApiVerifyPlain, nullptr, {140}},
    {43, 1, 1, 141, nullptr, ApiVerifyPlain, nullptr, {141, 142, 143}},
    {44, 0, 1, 0, nullptr, nullptr, nullptr, {}},
    {45, 1, 1, 383, nullptr, ApiVerifyPlain, nullptr, {383}},
    {46, 1, 1, 163, nullptr, ApiVerifyPlain, nullptr, {163}},
    {47, 1, 2, 100, nullptr, ApiVerifyHeaderFooter, nullptr, {100, 101, 102, 108, 110, 112, 103, 114}},
    {48, 1, 1, 193, nullptr, ApiVerifyPlain, nullptr, {193}},
    {49, 1, 1, 174, nullptr, ApiVerifyPlain, nullptr, {174}},
    {50, 1, 1, 0, nullptr, ApiVerifyUserCode, nullptr, {}},
    {51, 1, 1, 78, nullptr, ApiVerifySwitch, nullptr, {78, 511}},
    {52, 1, 1, 530, nullptr, ApiVerifyPlain, nullptr, {530}},
    {53, 1, 1, 531, nullptr, ApiVerifyPlain, nullptr, {531}},
    {54, 1, 1, 10354, nullptr, nullptr, nullptr, {10354, 10355}},
    {55, 1, 1, 79, nullptr, ApiVerifyCopyProtect, nullptr, {79}},
    {56, 1, 2, 37, nullptr, ApiVerifyPreset, nullptr, {37}},
    {57, 1, 1, 601, nullptr, ApiVerifyPlain, nullptr, {601}},
    {58, 1, 1, 386, nullptr, ApiVerifyManualTray, nullptr, {386, 403}},
    {59, 1, 1, 10354, nullptr, ApiVerifyAlways, nullptr, {10354, 10355, 1112, 1113}},
    {60, 1, 1, 10354, nullptr, ApiVerifyModePair, nullptr, {10354, 10355, 1114}},
    {61, 1, 1, 227, nullptr, ApiVerifyLoadShare, nullptr, {227}},
    {62, 1, 1, 197, nullptr, ApiVerifyModePair, nullptr, {197, 195}},
    {63, 1, 1, 0, nullptr, nullptr, nullptr, {}},
    {64, 1, 1, 66, nullptr, ApiVerifyBackCover, nullptr, {66, 126, 127}},
    {65, 1, 1, 70, nullptr, ApiVerifyReverseCover, nullptr, {70, 410, 408}},
    {66, 1, 1, 0, nullptr, ApiVerifyAlways, nullptr, {404, 405, 406, 407, 409}},
    {67, 1, 2, 69, nullptr, ApiVerifyChapters, nullptr, {69, 997, 998, 999, 1005, 1006, 1007, 1008}},
    {68, 1, 1, 537, nullptr, ApiVerifyEdgeCorner, nullptr, {537, 690}},
    {69, 1, 1, 80, nullptr, ApiVerifyPlain, nullptr, {80}},
    {70, 1, 1, 81, nullptr, ApiVerifyCrops, nullptr, {81, 82}},
    {71, 1, 1, 691, nullptr, ApiVerifyCreep, nullptr, {691, 692}},
    {72, 1, 1, 393, nullptr, ApiVerifyPlain, nullptr, {393}},
    {73, 1, 1, 539, nullptr, ApiVerifyPlain, nullptr, {539}},
    {74, 1, 1, 394, nullptr, ApiVerifyPlain, nullptr, {394}},
    {75, 1, 1, 10358, nullptr, nullptr, nullptr, {10358}},
    {76, 1, 1, 218, nullptr, ApiVerifyPlain, nullptr, {218}},
    {77, 1, 1, 219, nullptr, ApiVerifyPlain, nullptr, {219}},
    {78, 1, 1, 220, nullptr, ApiVerifyPlain, nullptr, {220}},
    {79, 1, 1, 543, nullptr, ApiVerifyFolding, nullptr, {543, 544, 545, 693, 694, 695, 696}},
    {257, 1, 1, 129, nullptr, ApiVerifyPlain, nullptr, {129}},
    {258, 1, 1, 176, nullptr, nullptr, nullptr, {}},
    {259, 1, 1, 177, nullptr, nullptr, nullptr, {}},
    {260, 1, 1, 178, nullptr, nullptr, nullptr, {}},
    {261, 1, 1, 179, nullptr, nullptr, nullptr, {}},
    {262, 1, 1, 0, nullptr, ApiVerifyUserMacro, nullptr, {176, 177, 178, 179}},
    {263, 1, 1, 154, nullptr, ApiVerifyPlain, nullptr, {154}},
    {264, 1, 1, 68, nullptr, ApiVerifyTonerSave, nullptr, {68, 200}},
    {265, 1, 1, 130, nullptr, ApiVerifyPlain, nullptr, {130}},
    {266, 1, 1, 131, nullptr, ApiVerifyPlain, nullptr, {131}},
    {267, 1, 1, 132, nullptr, ApiVerifyPlain, nullptr, {132}},
    {268, 1, 1, 196, nullptr, ApiVerifyPlain, nullptr, {196}},
    {269, 1, 1, 133, nullptr, ApiVerifyPlain, nullptr, {133}},
};
static_assert(sizeof(kStatusRows) / sizeof(kStatusRows[0]) == 92);
// The rows with the get handlers of the read side and the set handlers of
// each family filled in by id.
constexpr auto kStatusRowsRead =
    ApiWithSetHandlers(ApiWithGetHandlers(kStatusRows), kSingleSetRows, kLayoutSetRows, kAccessSetRows,
                       kWorkingSetRows);

constexpr CapabilityItemRow kCapabilityRows[kCapabilityLowRows + kCapabilityHighRows + kCapabilityExtraRows] = {
    {1, 1, 1, 0, CapsAlwaysOne},
    {2, 1, 1, 0, CapsAllowedValues},
    {3, 1, 1, 0, CapsAllowedNames},
    {4, 1, 1, 0, CapsAllowedValues},
    {5, 1, 1, 0, CapsAllowedNames},
    {6, 1, 1, 0, CapsAllowedValues},
    {7, 1, 1, 0, CapsAllowedNames},
    {8, 1, 1, 15, CapsColourPrinting},
    {9, 1, 1, 0, CapsLandscape},
    {10, 1, 1, 0, CapsPaperCodes},
    {11, 1, 1, 0, CapsPaperNames},
    {12, 1, 1, 0, CapsPaperDimensions},
    {13, 1, 1, 0, CapsCustomSize16},
    {14, 1, 1, 0, CapsCustomSize16},
    {15, 1, 1, 0, CapsAllowedValues},
    {16, 1, 1, 0, CapsAllowedNames},
    {17, 1, 1, 0, CapsMaxCopies},
    {18, 1, 1, 0, CapsPrintMethods},
    {19, 1, 1, 0, CapsScaleTypes},
    {20, 1, 1, 0, CapsScaleLimit},
    {21, 1, 1, 0, CapsScaleLimit},
    {22, 1, 1, 0, CapsCoverWithSort},
    {23, 1, 1, 0, CapsMarkSources},
    {24, 1, 1, 0, CapsAlwaysOne},
    {25, 1, 1, 0, CapsDuplex},
    {26, 1, 1, 0, CapsMarginRange},
    {27, 1, 1, 0, CapsMarginRange},
    {28, 1, 1, 0, CapsMarginRange},
    {29, 1, 1, 0, CapsMarginRange},
    {30, 1, 1, 0, CapsWatermarkKinds},
    {31, 1, 1, 0, CapsOffered},
    {32, 1, 1, 0, CapsStamps},
    {33, 1, 1, 0, CapsStampNames},
    {34, 1, 1, 0, CapsShiftMarginY},
    {35, 1, 1, 0, CapsMarginRange},
    {36, 1, 1, 0, CapsMarginRange},
    {37, 1, 1, 0, CapsMarginRange},
    {38, 1, 1, 0, CapsMarginRange},
    {39, 1, 1, 0, CapsAllowedValues},
    {40, 1, 1, 0, CapsAllowedValues},
    {41, 1, 1, 0, CapsAllowedValues},
    {42, 1, 1, 0, CapsModelSupports},
    {43, 1, 1, 0, CapsOffered},
    {44, 1, 1, 0, CapsModelSupports},
    {45, 1, 1, 0, CapsEmulations},
    {46, 1, 1, 0, CapsModelSupports},
    {47, 1, 1, 0, CapsModelCodeList},
    {48, 1, 1, 0, CapsModelSupports},
    {49, 1, 1, 0, CapsJobBinder},
    {50, 1, 1, 0, CapsHardDisk},
    {51, 1, 1, 0, CapsHardDisk},
    {52, 1, 1, 0, CapsOffered},
    {53, 1, 1, 0, CapsOffered},
    {54, 1, 1, 0, CapsResolutionCodes},
    {55, 1, 1, 144, CapsModelSupports},
    {56, 1, 1, 0, CapsMarkPaperTypes},
    {57, 1, 1, 0, CapsFunc1Bit2},
    {58, 0, 1, 0, nullptr},
    {59, 0, 1, 0, nullptr},
    {60, 1, 1, 0, CapsModelSupports},
    {61, 1, 1, 134, CapsColourModes},
    {62, 1, 1, 0, CapsModelSupports},
    {63, 1, 1, 0, CapsModelSupports},
    {64, 1, 1, 140, CapsModelSupports},
    {65, 1, 1, 141, CapsModelSupports},
    {66, 1, 1, 0, CapsFinishingCodes},
    {67, 1, 1, 0, CapsFinishingCodes},
    {68, 0, 1, 0, nullptr},
    {69, 1, 1, 0, CapsModelSupports},
    {70, 1, 1, 163, CapsModelSupports},
    {71, 1, 1, 0, CapsModelSupports},
    {72, 1, 1, 193, CapsModelSupports},
    {73, 1, 1, 0, CapsModelSupports},
    {74, 1, 1, 0, CapsFromLevel},
    {75, 1, 1, 78, CapsFoldingValues},
    {76, 1, 1, 388, CapsSeparationCycle},
    {77, 1, 1, 1081, CapsPrinterStampKinds},
    {78, 1, 1, 1098, CapsOffered},
    {79, 1, 1, 103, CapsOffered},
    {80, 1, 1, 530, CapsOffered},
    {81, 1, 1, 531, CapsOffered},
    {82, 1, 1, 10354, CapsAuthentication},
    {83, 1, 1, 0, CapsTextLimit},
    {84, 1, 1, 79, CapsOffered},
    {85, 1, 1, 37, CapsPresets},
    {86, 1, 1, 0, CapsPresetNames},
    {87, 1, 1, 0, CapsOffered},
    {88, 1, 1, 0, CapsOffered},
    {89, 1, 1, 0, CapsAuthenticationMode},
    {90, 1, 1, 0, CapsTextLimit},
    {91, 1, 1, 0, CapsTextLimit},
    {92, 1, 1, 0, CapsAuthenticationModes},
    {93, 1, 1, 0, CapsLoadShareValues},
    {94, 1, 1, 0, CapsOffered},
    {95, 1, 1, 0, CapsFromLevel},
    {96, 1, 1, 0, CapsOffered},
    {97, 1, 1, 0, CapsOffered},
    {98, 1, 1, 0, CapsCoverMedia},
    {99, 1, 1, 0, CapsOffered},
    {100, 1, 1, 0, CapsChapterMax},
    {101, 1, 1, 679, CapsOffered},
    {102, 1, 1, 680, CapsOffered},
    {103, 1, 1, 0, CapsDuplexTypes},
    {104, 1, 1, 0, CapsDuplexTypes},
    {105, 1, 1, 0, CapsNupTypes},
    {106, 1, 1, 0, CapsNupTypesPerKind},
    {107, 1, 1, 0, CapsColourValues},
    {108, 1, 1, 0, CapsOffered},
    {109, 1, 1, 0, CapsFinishingCodes},
    {110, 1, 1, 0, CapsMarginOverlap},
    {111, 1, 1, 0, CapsOffered},
    {112, 1, 1, 0, CapsOffered},
    {113, 1, 1, 0, CapsMarginRange},
    {114, 1, 1, 0, CapsMarginRange},
    {115, 1, 1, 0, CapsMarginRange},
    {116, 1, 1, 0, CapsMarginRange},
    {117, 1, 1, 0, CapsOffered},
    {118, 1, 1, 0, CapsFunc1Level15},
    {119, 1, 1, 0, CapsOffered},
    {120, 1, 1, 0, CapsOffered},
    {121, 1, 1, 0, CapsOffered},
    {122, 1, 1, 0, CapsOffered},
    {123, 1, 1, 0, CapsOffered},
    {124, 1, 1, 0, CapsCustomSize32},
    {125, 1, 1, 0, CapsCustomSize32},
    {126, 1, 1, 543, CapsFolding},
    {127, 1, 1, 0, CapsAllowedNames},
    {257, 1, 1, 0, CapsModelSupports},
    {258, 1, 1, 0, CapsColourRange},
    {259, 1, 1, 0, CapsColourRange},
    {260, 1, 1, 0, CapsColourRange},
    {261, 1, 1, 0, CapsColourRange},
    {262, 1, 1, 140, CapsColourRange},
    {263, 1, 1, 140, CapsColourRange},
    {264, 1, 1, 141, CapsColourRange},
    {265, 1, 1, 141, CapsColourRange},
    {266, 1, 1, 177, CapsModelCodeList},
    {267, 1, 1, 177, CapsMacroNames},
    {268, 1, 1, 178, CapsModelCodeList},
    {269, 1, 1, 178, CapsMacroNames},
    {270, 1, 1, 0, CapsModelSupports},
    {271, 1, 1, 0, CapsQualitySets},
    {272, 1, 1, 0, CapsQualitySetNames},
    {273, 1, 1, 0, CapsModelSupports},
    {274, 1, 1, 0, CapsTonerSavePage},
    {275, 1, 1, 0, CapsTonerSaveValues},
    {276, 1, 1, 130, CapsColourMatching},
    {277, 1, 1, 131, CapsIntentCodes},
    {278, 1, 1, 132, CapsIntentCodes},
    {279, 1, 1, 132, CapsIntentNames},
    {280, 1, 1, 196, CapsModelSupports},
    {281, 1, 1, 133, CapsMatchingModes},
    {282, 1, 1, 133, CapsMatchingNames},
    {0x30000, 1, 1, 0, CapsMachineColour},
};
static_assert(sizeof(kCapabilityRows) / sizeof(kCapabilityRows[0]) == 154);

constexpr ApiLevelBounds kLevelBounds[kApiLevelCount] = {
    {{0, 0}, {0, 0}},  // level 0
    {{35, 35}, {55, 55}},  // level 1
    {{35, 35}, {56, 56}},  // level 2
    {{35, 35}, {56, 56}},  // level 3
    {{36, 36}, {57, 57}},  // level 4
    {{36, 36}, {57, 57}},  // level 5
    {{45, 264}, {69, 275}},  // level 6
    {{46, 264}, {70, 275}},  // level 7
    {{47, 264}, {71, 275}},  // level 8
    {{47, 264}, {71, 275}},  // level 9
    {{54, 269}, {83, 282}},  // level 10
    {{56, 269}, {86, 282}},  // level 11
    {{60, 269}, {92, 282}},  // level 12
    {{67, 269}, {100, 282}},  // level 13
    {{72, 269}, {117, 282}},  // level 14
    {{78, 269}, {123, 282}},  // level 15
    {{126, 269}, {127, 282}},  // level 16
};

constexpr StatusVersionGroup kVersionGroups[kStatusVersionGroups] = {
    {7, 2, {{32, 1}, {32, 12}}},
    {8, 3, {{32, 1}, {32, 10}, {32, 12}}},
    {10, 3, {{392, 1}, {408, 10}, {484, 14}}},
    {11, 2, {{32, 1}, {32, 14}}},
    {14, 2, {{32, 1}, {32, 10}}},
    {16, 3, {{372, 1}, {412, 3}, {420, 10}}},
    {19, 2, {{32, 1}, {32, 10}}},
    {28, 3, {{32, 1}, {32, 12}, {32, 14}}},
    {47, 2, {{104, 8}, {108, 10}}},
    {56, 2, {{0, 0}, {824, 11}}},
    {67, 2, {{36, 13}, {40, 15}}},
};

constexpr FunctionSwitchRow kSwitchRows[kFunctionSwitchRows] = {
    {11, 55, 0},  {12, 65, 3},  {13, 64, 2},   {14, 56, 0},  {15, 58, 0},  {17, 60, 0},
    {18, 67, 0},  {19, 61, 0},  {20, 63, 0},   {21, 62, 0},  {262, 176, 0}, {264, 68, 0},
    {51, 78, 0},  {55, 79, 0},  {58, 386, 0},  {79, 543, 0},
};

constexpr WatermarkColourRow kColourRows[kWatermarkColourRows] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

// Process-wide and writable: the offered marks start at 0.
LoadShareValueRow g_loadShareRows[kLoadShareRows] = {
    {0, 0, 2669, {0}}, {0, 16, 2672, {0}}, {1, 1, 2670, {0}}, {1, 17, 2673, {0}}, {2, 2, 2671, {0}}, {3, 18, 2674, {0}},
};

constexpr std::uint32_t kCapability30[kCapability30Values] = {1, 2, 3, 128};

// A model mask from inclusive id ranges.
struct IdRange {
  std::uint32_t first;
  std::uint32_t last;
};
template <std::size_t N>
constexpr std::array<std::uint8_t, kModelMaskBytes> MakeMask(const IdRange (&ranges)[N]) {
  std::array<std::uint8_t, kModelMaskBytes> mask{};
  for (const IdRange& r : ranges)
    for (std::uint32_t id = r.first; id <= r.last; ++id)
      mask[(id - 1) / 8] = static_cast<std::uint8_t>(mask[(id - 1) / 8] | (0x80u >> ((id - 1) % 8)));
  return mask;
}
constexpr IdRange kCapabilityMaskRanges[] = {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}};
constexpr IdRange kStatusMaskRanges[] = {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}};
constexpr auto kCapabilityMask = MakeMask(kCapabilityMaskRanges);
constexpr auto kStatusMask = MakeMask(kStatusMaskRanges);

const ApiTables kShipped = {
    kStatusRowsRead.data(),
    kStatusLowRows,
    kStatusRowsRead.data() + kStatusLowRows,
    kStatusHighRows,
    kCapabilityRows,
    kCapabilityLowRows,
    kCapabilityRows + kCapabilityLowRows,
    kCapabilityHighRows,
    kCapabilityRows + kCapabilityLowRows + kCapabilityHighRows,
    kCapabilityExtraRows,
    kLevelBounds,
    kVersionGroups,
    kStatusVersionGroups,
    kSwitchRows,
    kFunctionSwitchRows,
    kColourRows,
    kWatermarkColourRows,
    g_loadShareRows,
    kLoadShareRows,
    kCapability30,
    kCapability30Values,
    kCapabilityMask.data(),
    kStatusMask.data(),
};

}  // namespace

const ApiTables* ApiShippedTables() { return &kShipped; }
