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
#include "code64/settings/context/item_ids.h"

namespace {

// Holds the constant tables behind the settings API's items and hands them out through one
// ApiTables object. The status rows start with empty get and set slots, which are filled by item
// id into a second array, and kShipped points at that filled copy. Low ids come first and high ids
// after them, because kShipped splits each table by row counts alone. The third number of a status
// row equals the number of versions listed for the item in kVersionGroups, or 1 without a group,
// so the two change together. Only the load share rows can be written at run time.
constexpr StatusItemRow kStatusRows[kStatusLowRows + kStatusHighRows] = {
    {1, 1, 1, 0, nullptr, ApiVerifyAlways, nullptr, {}},
    {2, 1, 1, item::dmDefaultSource, nullptr, ApiVerifyPlain, nullptr, {item::dmDefaultSource}},
    {3, 1, 1, item::kdmMediaType, nullptr, ApiVerifyPlain, nullptr, {item::kdmMediaType}},
    {4, 1, 1, item::kdmOutputTrayID, nullptr, ApiVerifyPlain, nullptr, {item::kdmOutputTrayID}},
    {5, 1, 1, item::dmColor, nullptr, ApiVerifyPlain, nullptr, {item::dmColor}},
    {6, 1, 1, item::dmOrientation, nullptr, ApiVerifyPlain, nullptr, {item::dmOrientation}},
    {7, 1, 2, item::dmPaperSize, nullptr, ApiVerifyPaper, nullptr, {item::dmPaperSize, item::dmPaperWidth, item::dmPaperLength}},
    {8, 1, 3, item::kdmOutPaperSize, nullptr, ApiVerifyOutPaper, nullptr, {item::kdmOutPaperSize}},
    {9, 1, 1, item::dmCopies, nullptr, ApiVerifyPlain, nullptr, {item::dmCopies}},
    {10, 1, 3, item::kdmPrnMethod, nullptr, ApiVerifyPlain, nullptr, {item::kdmPrnMethod, item::kdmUserID, item::kdmJOBPassword, item::kdmStoredPassword, item::kdmOwnerName, item::kdmDocumentName, item::kdmMergeFileName, item::wdmOvlPath}},
    {11, 1, 2, item::kdmFuncSelectScale, nullptr, ApiVerifyScale, nullptr, {item::kdmFuncSelectScale, item::kdmScaleType, item::kdmScaleH, item::kdmScaleV}},
    {12, 1, 1, item::kdmFuncSelectCover, nullptr, ApiVerifyCover, nullptr, {item::kdmFuncSelectCover, item::kdmCoverType, item::kdmCoverInputTray}},
    {13, 1, 1, item::kdmFuncSelectMark, nullptr, ApiVerifyMark, nullptr, {item::kdmFuncSelectMark, item::kdmMarkPaperType, item::kdmMPInputTray}},
    {14, 1, 2, item::kdmFuncSelectNup, nullptr, ApiVerifyNup, nullptr, {item::kdmFuncSelectNup, item::kdmNUPPOSTKind, item::kdmNUPType}},
    {15, 1, 1, item::kdmFuncSelectDuplex, nullptr, ApiVerifySwitch, nullptr, {item::kdmFuncSelectDuplex, item::kdmDuplexType}},
    {16, 1, 3, item::kdmWmKind, nullptr, ApiVerifyAlways, nullptr, {}},
    {17, 1, 1, item::kdmFuncSelectWaterMark, nullptr, ApiVerifyAlways, nullptr, {item::kdmFuncSelectWaterMark, item::kdmWmID}},
    {18, 1, 1, item::kdmFuncSelectMargin, nullptr, ApiVerifySwitch, nullptr, {item::kdmFuncSelectMargin, item::kdmShiftDir}},
    {19, 1, 2, item::kdmFuncSelectSort, nullptr, ApiVerifySort, nullptr, {item::kdmFuncSelectSort, item::kdmSortType, item::kdmExtOutput2SeparationSheet, item::kdmSeparationSheetCycle}},
    {20, 1, 1, item::kdmFuncSelectStaple, nullptr, ApiVerifySwitch, nullptr, {item::kdmFuncSelectStaple, item::kdmStapleType}},
    {21, 1, 1, item::kdmFuncSelectPunch, nullptr, ApiVerifySwitch, nullptr, {item::kdmFuncSelectPunch, item::kdmPunchType}},
    {22, 1, 1, item::kdmExtOutputDirection, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutputDirection}},
    {23, 1, 1, item::kdmExtOutputOrderly, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutputOrderly}},
    {24, 1, 1, item::kdmExtOutputWhitePaper, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutputWhitePaper}},
    {25, 1, 1, item::kdmEmulation, nullptr, ApiVerifyPlain, nullptr, {item::kdmEmulation}},
    {26, 1, 1, item::kdmUserID, nullptr, ApiVerifyAlways, nullptr, {item::kdmUserID}},
    {27, 1, 1, item::kdmExtPrintArea, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtPrintArea}},
    {28, 1, 3, item::kdmExtOutputPaperRotation, nullptr, ApiVerifyRotation, nullptr, {item::kdmExtOutputPaperRotation, item::kdmRotationMode, item::kdmNupLayout, item::kdmBookLayout}},
    {29, 1, 1, item::kdmActionMarge, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionMarge}},
    {30, 1, 1, item::kdmActionProof, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionProof}},
    {31, 1, 1, item::kdmActionSecurity, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionSecurity}},
    {32, 1, 1, item::kdmActionStored, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionStored}},
    {33, 1, 1, item::kdmActionOverlay, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionOverlay}},
    {34, 1, 1, item::kdmDstResolutionW, nullptr, ApiVerifyResolution, nullptr, {item::kdmDstResolutionW, item::kdmDstResolutionBoth}},
    {35, 1, 1, item::kdmPlaneUseCMYKCyan, nullptr, ApiVerifyPlain, nullptr, {item::kdmPlaneUseCMYKCyan, item::kdmPlaneUseCMYKMagenta, item::kdmPlaneUseCMYKYellow, item::kdmPlaneUseCMYKBlack}},
    {36, 1, 1, 0, nullptr, nullptr, nullptr, {}},
    {37, 0, 1, 0, nullptr, nullptr, nullptr, {}},
    {38, 1, 1, item::kdmAdjustMode, nullptr, ApiVerifyPlain, nullptr, {item::kdmAdjustMode}},
    {39, 1, 1, item::kdmColorMode, nullptr, ApiVerifyPlain, nullptr, {item::kdmColorMode}},
    {40, 1, 1, item::kdmBrightness, nullptr, ApiVerifyPlain, nullptr, {item::kdmBrightness}},
    {41, 1, 1, item::kdmContrast, nullptr, ApiVerifyPlain, nullptr, {item::kdmContrast}},
    {42, 1, 1, item::kdmSaturation, nullptr, ApiVerifyPlain, nullptr, {item::kdmSaturation}},
    {43, 1, 1, item::kdmColorBalanceR, nullptr, ApiVerifyPlain, nullptr, {item::kdmColorBalanceR, item::kdmColorBalanceG, item::kdmColorBalanceB}},
    {44, 0, 1, 0, nullptr, nullptr, nullptr, {}},
    {45, 1, 1, item::kdmExtOutput2A4Fit, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutput2A4Fit}},
    {46, 1, 1, item::kdmQualityFuncColorRevision, nullptr, ApiVerifyPlain, nullptr, {item::kdmQualityFuncColorRevision}},
    {47, 1, 2, item::kdmHFFuncSelectDate, nullptr, ApiVerifyHeaderFooter, nullptr, {item::kdmHFFuncSelectDate, item::kdmHFFuncSelectPage, item::kdmHFFuncSelectString, item::kdmHFDatePosi, item::kdmHFPagePosi, item::kdmHFStrPosi, item::kdmHFFuncSelectOrder, item::kdmHFString}},
    {48, 1, 1, item::kdmExtOutputEMFSpool, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutputEMFSpool}},
    {49, 1, 1, item::kdmImagePrint, nullptr, ApiVerifyPlain, nullptr, {item::kdmImagePrint}},
    {50, 1, 1, 0, nullptr, ApiVerifyUserCode, nullptr, {}},
    {51, 1, 1, item::kdmFuncSelectFold, nullptr, ApiVerifySwitch, nullptr, {item::kdmFuncSelectFold, item::kdmFoldType}},
    {52, 1, 1, item::kdmFunc2SelectJobComplete, nullptr, ApiVerifyPlain, nullptr, {item::kdmFunc2SelectJobComplete}},
    {53, 1, 1, item::kdmFunc2SelectJobErr, nullptr, ApiVerifyPlain, nullptr, {item::kdmFunc2SelectJobErr}},
    {54, 1, 1, item::kdmPrnFuncAuthenticationMode, nullptr, nullptr, nullptr, {item::kdmPrnFuncAuthenticationMode, item::kdmPrnFuncAuthenticationSecureMode}},
    {55, 1, 1, item::kdmFuncSelectCopyProtect, nullptr, ApiVerifyCopyProtect, nullptr, {item::kdmFuncSelectCopyProtect}},
    {56, 1, 2, item::kdmPresetNo, nullptr, ApiVerifyPreset, nullptr, {item::kdmPresetNo}},
    {57, 1, 1, item::kdmPreviewPrint, nullptr, ApiVerifyPlain, nullptr, {item::kdmPreviewPrint}},
    {58, 1, 1, item::kdmExtOutput2OrientationManualTray, nullptr, ApiVerifyManualTray, nullptr, {item::kdmExtOutput2OrientationManualTray, item::kdmOrientationManualTray}},
    {59, 1, 1, item::kdmPrnFuncAuthenticationMode, nullptr, ApiVerifyAlways, nullptr, {item::kdmPrnFuncAuthenticationMode, item::kdmPrnFuncAuthenticationSecureMode, item::wdmAuthenticationUserName, item::wdmAuthenticationPassword}},
    {60, 1, 1, item::kdmPrnFuncAuthenticationMode, nullptr, ApiVerifyModePair, nullptr, {item::kdmPrnFuncAuthenticationMode, item::kdmPrnFuncAuthenticationSecureMode, item::wdmAuthenticationNetworkKey}},
    {61, 1, 1, item::kdmLoadShare, nullptr, ApiVerifyLoadShare, nullptr, {item::kdmLoadShare}},
    {62, 1, 1, item::kdmExtOutputIndexRotation, nullptr, ApiVerifyModePair, nullptr, {item::kdmExtOutputIndexRotation, item::kdmExtOutputShiftPrint}},
    {63, 1, 1, 0, nullptr, nullptr, nullptr, {}},
    {64, 1, 1, item::kdmFuncSelectBack, nullptr, ApiVerifyBackCover, nullptr, {item::kdmFuncSelectBack, item::kdmBackCoverType, item::kdmBackCoverInputTray}},
    {65, 1, 1, item::kdmFuncSelectReverseCover, nullptr, ApiVerifyReverseCover, nullptr, {item::kdmFuncSelectReverseCover, item::kdmReverseCoverType, item::kdmReverseCoverInputTray}},
    {66, 1, 1, 0, nullptr, ApiVerifyAlways, nullptr, {item::kdmCoverMediaType, item::kdmBackCoverMediaType, item::kdmMPInputMediaType, item::kdmChapterMediaType, item::kdmReverseCoverMediaType}},
    {67, 1, 2, item::kdmFuncSelectChapter, nullptr, ApiVerifyChapters, nullptr, {item::kdmFuncSelectChapter, item::wdmChapterUseTray1, item::wdmChapterUseTray2, item::wdmChapterUseTray3, item::wdmChapterUseTray4, item::wdmChapterUseTray5, item::wdmChapterUseTray6, item::wdmChapterUseTray7}},
    {68, 1, 1, item::kdmFunc2SelectEdgeCorner, nullptr, ApiVerifyEdgeCorner, nullptr, {item::kdmFunc2SelectEdgeCorner, item::kdmCornerPosi}},
    {69, 1, 1, item::kdmFuncSelectMarginOverlap, nullptr, ApiVerifyPlain, nullptr, {item::kdmFuncSelectMarginOverlap}},
    {70, 1, 1, item::kdmFuncSelectCrops, nullptr, ApiVerifyCrops, nullptr, {item::kdmFuncSelectCrops, item::kdmFuncSelectCropsFirst}},
    {71, 1, 1, item::kdmCreepMarginInside, nullptr, ApiVerifyCreep, nullptr, {item::kdmCreepMarginInside, item::kdmCreepMarginOutside}},
    {72, 1, 1, item::kdmExtOutput2PaperFace, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutput2PaperFace}},
    {73, 1, 1, item::kdmFunc2SelectPageSeparation, nullptr, ApiVerifyPlain, nullptr, {item::kdmFunc2SelectPageSeparation}},
    {74, 1, 1, item::kdmExtOutput2NearStandard, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutput2NearStandard}},
    {75, 1, 1, item::kdmPrnFuncReduceFont, nullptr, nullptr, nullptr, {item::kdmPrnFuncReduceFont}},
    {76, 1, 1, item::kdmActionPause, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionPause}},
    {77, 1, 1, item::kdmActionSave, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionSave}},
    {78, 1, 1, item::kdmActionPrintAndSave, nullptr, ApiVerifyPlain, nullptr, {item::kdmActionPrintAndSave}},
    {79, 1, 1, item::kdmFunc2SelectFolding, nullptr, ApiVerifyFolding, nullptr, {item::kdmFunc2SelectFolding, item::kdmFunc2SelectFoldingPunch, item::kdmFunc2SelectFoldingCorner, item::kdmFoldingType, item::kdmFoldingLongFanType, item::kdmFoldingCustomType, item::kdmFoldingProgramType}},
    {257, 1, 1, item::kdmAdjustObject, nullptr, ApiVerifyPlain, nullptr, {item::kdmAdjustObject}},
    {258, 1, 1, item::kdmUseUserMacro, nullptr, nullptr, nullptr, {}},
    {259, 1, 1, item::kdmPrintMacro, nullptr, nullptr, nullptr, {}},
    {260, 1, 1, item::kdmBalanceMacro, nullptr, nullptr, nullptr, {}},
    {261, 1, 1, item::kdmUserPrintMacro, nullptr, nullptr, nullptr, {}},
    {262, 1, 1, 0, nullptr, ApiVerifyUserMacro, nullptr, {item::kdmUseUserMacro, item::kdmPrintMacro, item::kdmBalanceMacro, item::kdmUserPrintMacro}},
    {263, 1, 1, item::kdmQualityFuncEcoColor, nullptr, ApiVerifyPlain, nullptr, {item::kdmQualityFuncEcoColor}},
    {264, 1, 1, item::kdmFuncSelectTonerSave, nullptr, ApiVerifyTonerSave, nullptr, {item::kdmFuncSelectTonerSave, item::kdmTonerSave}},
    {265, 1, 1, item::kdmColorMatching, nullptr, ApiVerifyPlain, nullptr, {item::kdmColorMatching}},
    {266, 1, 1, item::kdmICMType, nullptr, ApiVerifyPlain, nullptr, {item::kdmICMType}},
    {267, 1, 1, item::kdmICMIntent, nullptr, ApiVerifyPlain, nullptr, {item::kdmICMIntent}},
    {268, 1, 1, item::kdmExtOutputprinterSide, nullptr, ApiVerifyPlain, nullptr, {item::kdmExtOutputprinterSide}},
    {269, 1, 1, item::kdmColorMatchingMode, nullptr, ApiVerifyPlain, nullptr, {item::kdmColorMatchingMode}},
};
// The rows run from 1 to 79 and from 257 to 269, which makes 79 + 13 = 92. The array takes its
// size from the two count constants, so this checks their sum and not the number of rows typed in:
// a row left out would become a zeroed row at the end and still pass, while one too many does not
// compile. Adding an item therefore means adding the row, raising the matching constant and
// changing this number together.
static_assert(sizeof(kStatusRows) / sizeof(kStatusRows[0]) == 92);
// The rows with the get handlers of the read side and the set handlers of
// each family filled in by id.
constexpr auto kStatusRowsRead =
    ApiWithSetHandlers(ApiWithGetHandlers(kStatusRows), kSingleSetRows, kLayoutSetRows, kAccessSetRows,
                       kWorkingSetRows);

// Ids without a handler (58, 59 and 68) still have a row, so the low part runs from 1 to 127 with
// no gap. One handler often serves several ids, as CapsMarginRange does for 26 to 29, so a change
// to a handler reaches all of them. Where the fourth column names a setting it ties the capability
// to a status item: 80 carries the same setting as status row 52, which StGetGated answers only
// when 80 has a count. The single row 0x30000 must stay last, because it is handed out as a table
// of its own.
constexpr CapabilityItemRow kCapabilityRows[kCapabilityLowRows + kCapabilityHighRows + kCapabilityExtraRows] = {
    {1, 1, 1, 0, CapsAlwaysOne},
    {2, 1, 1, 0, CapsAllowedValues},
    {3, 1, 1, 0, CapsAllowedNames},
    {4, 1, 1, 0, CapsAllowedValues},
    {5, 1, 1, 0, CapsAllowedNames},
    {6, 1, 1, 0, CapsAllowedValues},
    {7, 1, 1, 0, CapsAllowedNames},
    {8, 1, 1, item::dmColor, CapsColourPrinting},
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
    {55, 1, 1, item::kdmPlaneUseCMYKCyan, CapsModelSupports},
    {56, 1, 1, 0, CapsMarkPaperTypes},
    {57, 1, 1, 0, CapsFunc1Bit2},
    {58, 0, 1, 0, nullptr},
    {59, 0, 1, 0, nullptr},
    {60, 1, 1, 0, CapsModelSupports},
    {61, 1, 1, item::kdmColorMode, CapsColourModes},
    {62, 1, 1, 0, CapsModelSupports},
    {63, 1, 1, 0, CapsModelSupports},
    {64, 1, 1, item::kdmSaturation, CapsModelSupports},
    {65, 1, 1, item::kdmColorBalanceR, CapsModelSupports},
    {66, 1, 1, 0, CapsFinishingCodes},
    {67, 1, 1, 0, CapsFinishingCodes},
    {68, 0, 1, 0, nullptr},
    {69, 1, 1, 0, CapsModelSupports},
    {70, 1, 1, item::kdmQualityFuncColorRevision, CapsModelSupports},
    {71, 1, 1, 0, CapsModelSupports},
    {72, 1, 1, item::kdmExtOutputEMFSpool, CapsModelSupports},
    {73, 1, 1, 0, CapsModelSupports},
    {74, 1, 1, 0, CapsFromLevel},
    {75, 1, 1, item::kdmFuncSelectFold, CapsFoldingValues},
    {76, 1, 1, item::kdmExtOutput2SeparationSheet, CapsSeparationCycle},
    {77, 1, 1, item::wdmWMPrinterStamp2PlanePrint, CapsPrinterStampKinds},
    {78, 1, 1, item::wdmWMFuncSelectOrder, CapsOffered},
    {79, 1, 1, item::kdmHFFuncSelectOrder, CapsOffered},
    {80, 1, 1, item::kdmFunc2SelectJobComplete, CapsOffered},
    {81, 1, 1, item::kdmFunc2SelectJobErr, CapsOffered},
    {82, 1, 1, item::kdmPrnFuncAuthenticationMode, CapsAuthentication},
    {83, 1, 1, 0, CapsTextLimit},
    {84, 1, 1, item::kdmFuncSelectCopyProtect, CapsOffered},
    {85, 1, 1, item::kdmPresetNo, CapsPresets},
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
    {101, 1, 1, item::kdmNupLayout, CapsOffered},
    {102, 1, 1, item::kdmBookLayout, CapsOffered},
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
    {126, 1, 1, item::kdmFunc2SelectFolding, CapsFolding},
    {127, 1, 1, 0, CapsAllowedNames},
    {257, 1, 1, 0, CapsModelSupports},
    {258, 1, 1, 0, CapsColourRange},
    {259, 1, 1, 0, CapsColourRange},
    {260, 1, 1, 0, CapsColourRange},
    {261, 1, 1, 0, CapsColourRange},
    {262, 1, 1, item::kdmSaturation, CapsColourRange},
    {263, 1, 1, item::kdmSaturation, CapsColourRange},
    {264, 1, 1, item::kdmColorBalanceR, CapsColourRange},
    {265, 1, 1, item::kdmColorBalanceR, CapsColourRange},
    {266, 1, 1, item::kdmPrintMacro, CapsModelCodeList},
    {267, 1, 1, item::kdmPrintMacro, CapsMacroNames},
    {268, 1, 1, item::kdmBalanceMacro, CapsModelCodeList},
    {269, 1, 1, item::kdmBalanceMacro, CapsMacroNames},
    {270, 1, 1, 0, CapsModelSupports},
    {271, 1, 1, 0, CapsQualitySets},
    {272, 1, 1, 0, CapsQualitySetNames},
    {273, 1, 1, 0, CapsModelSupports},
    {274, 1, 1, 0, CapsTonerSavePage},
    {275, 1, 1, 0, CapsTonerSaveValues},
    {276, 1, 1, item::kdmColorMatching, CapsColourMatching},
    {277, 1, 1, item::kdmICMType, CapsIntentCodes},
    {278, 1, 1, item::kdmICMIntent, CapsIntentCodes},
    {279, 1, 1, item::kdmICMIntent, CapsIntentNames},
    {280, 1, 1, item::kdmExtOutputprinterSide, CapsModelSupports},
    {281, 1, 1, item::kdmColorMatchingMode, CapsMatchingModes},
    {282, 1, 1, item::kdmColorMatchingMode, CapsMatchingNames},
    {0x30000, 1, 1, 0, CapsMachineColour},
};
// Low ids 1 to 127, high ids 257 to 282 and the one extra row give 127 + 26 + 1 = 154. As with the
// status rows, the array size comes from the constants, so the number guards those and not a
// forgotten row. In the order listed, low id n stands at index n - 1 and high id n at index 127 +
// n - 257, so id 257 is at index 127, where the high table begins.
static_assert(sizeof(kCapabilityRows) / sizeof(kCapabilityRows[0]) == 154);

// Indexed by API level, so the order of the rows is their meaning. In each row the first pair
// follows the status ids and the second the capability ids, each with a bound for the low range
// and one for the high range. Up to level 5 both numbers of a pair are equal and stay below 257,
// so no high id fits; from level 6 the high bounds are 264 and 275. Status item 67, for example,
// lies above level 12's bound of 60 and is first reached at level 13. Bounds never fall from one
// level to the next, and level 0 admits nothing because ids start at 1.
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

// Each entry gives an item id, its number of versions, and then a record size with a level for
// each version in order. Item 47 is 104 bytes in version 1 from level 8 and 108 bytes in version 2
// from level 10. Sizes never shrink as the version rises. Where they stay at 32, a later version
// uses more of the same record: item 7 reports an orientation at offset 16 from version 2 on. Item
// 56 has no size for version 1, which is why StGetPreset asks for the size only from version 2 and
// answers with its struct size.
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

// Joins a status item to the setting that switches its function on, which StGetSwitch writes at
// offset 28: item 15 has switch 58, while its detail setting 94 comes from the getter's own table.
// The rows are not sorted, as 262 and 264 stand before 51, so a search must run through the whole
// table and cannot stop at the first larger id. The third number is nonzero only for items 12 and
// 13.
constexpr FunctionSwitchRow kSwitchRows[kFunctionSwitchRows] = {
    {11, 55, 0},  {12, 65, 3},  {13, 64, 2},   {14, 56, 0},  {15, 58, 0},  {17, 60, 0},
    {18, 67, 0},  {19, 61, 0},  {20, 63, 0},   {21, 62, 0},  {262, 176, 0}, {264, 68, 0},
    {51, 78, 0},  {55, 79, 0},  {58, 386, 0},  {79, 543, 0},
};

// Seven rows, numbered 0 to 6 without a gap, each with three components that are either 0 or 255.
// No two rows share a colour, so a colour leads back to one number. The combination with all three
// at 255 is not in the table.
constexpr WatermarkColourRow kColourRows[kWatermarkColourRows] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

// Process-wide and writable: the offered marks start at 0.
LoadShareValueRow g_loadShareRows[kLoadShareRows] = {
    {0, 0, 2669, {0}}, {0, 16, 2672, {0}}, {1, 1, 2670, {0}}, {1, 17, 2673, {0}}, {2, 2, 2671, {0}}, {3, 18, 2674, {0}},
};

// Values for capability 30, passed on in kShipped with their count beside them. The step from 3 to
// 128 means that a value cannot be worked out from its position.
constexpr std::uint32_t kCapability30[kCapability30Values] = {1, 2, 3, 128};

// A model mask from inclusive id ranges.
struct IdRange {
  // Must be at least 1: MakeMask subtracts 1 from the id, and with an unsigned 0 that would wrap
  // around to a huge index.
  std::uint32_t first;
  // Included in the range, so a single id is written with first and last equal. It may not exceed
  // eight times kModelMaskBytes, the number of bits in the mask.
  std::uint32_t last;
};
// Turns id ranges into a bit mask with one bit for each id. N is deduced from the array, so a
// range can be added without keeping a count, and the ranges need not be sorted.
template <std::size_t N>
constexpr std::array<std::uint8_t, kModelMaskBytes> MakeMask(const IdRange (&ranges)[N]) {
  // Starts with every bit clear, so an id that no range covers stays unset.
  std::array<std::uint8_t, kModelMaskBytes> mask{};
  // Bits count from the top of each byte and ids from 1: id 1 is 0x80 of byte 0, id 8 is 0x01 of
  // byte 0 and id 9 is 0x80 of byte 1. For id 282, 281 / 8 is 35 and 281 % 8 is 1, so it sets 0x40
  // of byte 35. Code that tests the mask must use the same order. Bits are joined with OR, so
  // overlapping ranges do no harm.
  for (const IdRange& r : ranges)
    for (std::uint32_t id = r.first; id <= r.last; ++id)
      mask[(id - 1) / 8] = static_cast<std::uint8_t>(mask[(id - 1) / 8] | (0x80u >> ((id - 1) % 8)));
  return mask;
}
// The gaps at 58, 59 and 68 are the capability rows without a handler. Id 273 is left out as well
// although its row has one, so the mask cannot be derived from the rows and has to be kept by
// hand. Ids 128 to 256 have no rows, and the extra row 0x30000 is in no range.
constexpr IdRange kCapabilityMaskRanges[] = {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}};
// Leaves out 37 and 44, whose rows have 0 in the second column and no setting, and also 263, whose
// row is otherwise complete. A new status item needs its id in these ranges as well as a row, a
// level bound and, with more than one version, a version group.
constexpr IdRange kStatusMaskRanges[] = {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}};
// Worked out at compile time, so a range reaching past the end of the mask stops the build instead
// of writing outside the array.
constexpr auto kCapabilityMask = MakeMask(kCapabilityMaskRanges);
constexpr auto kStatusMask = MakeMask(kStatusMaskRanges);

// Initialised by position, so the order must match the fields of ApiTables exactly; two swapped
// counts would still compile. Each table pointer is followed by its row count, except the level
// bounds, the two masks and others sized by a constant alone. The high tables are the same arrays
// entered further in: the status rows from id 257 start kStatusLowRows entries after id 1. The
// object is const, but the load share rows it points to are not, so their offered marks can change
// while the table is in use.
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

// Gives out the address of one static object, so each call returns the same pointer, it stays
// valid for the life of the program, and the caller has nothing to free.
const ApiTables* ApiShippedTables() { return &kShipped; }
