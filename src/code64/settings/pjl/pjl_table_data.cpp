// Generated from the PJL option table; do not edit by hand.
#include "code64/settings/pjl/pjl_table_data.h"

namespace pjl_data {
namespace {

// Conditions and assignments.
constexpr PjlNode kSetCollate0[1] = {
    {nullptr, PjlConnector::Or, 61, 1u},  // kdmFuncSelectSort
};
constexpr PjlNode kIfCollate0[4] = {
    {&kIfCollate0[1], PjlConnector::Or, 10070, 1u},  // kdmOutputOptionTypeHDD
    {&kIfCollate0[2], PjlConnector::Or, 10012, 192u},  // kdmPrinterMemory
    {&kIfCollate0[3], PjlConnector::Or, 10012, 256u},  // kdmPrinterMemory
    {nullptr, PjlConnector::Or, 10012, 384u},  // kdmPrinterMemory
};
constexpr PjlNode kIfCollate1[13] = {
    {&kIfCollate1[1], PjlConnector::Or, 10098, 1u},  // kdmOutputOption2TypeFIN4NA2
    {&kIfCollate1[2], PjlConnector::Or, 10099, 1u},  // kdmOutputOption2TypeFIN4EU
    {&kIfCollate1[3], PjlConnector::Or, 10100, 1u},  // kdmOutputOption2TypeFIN4NE
    {&kIfCollate1[4], PjlConnector::Or, 10101, 1u},  // kdmOutputOption2TypeFIN4NoPunch
    {&kIfCollate1[5], PjlConnector::Or, 10103, 1u},  // kdmOutputOption2TypeFin2Dom
    {&kIfCollate1[6], PjlConnector::Or, 10074, 1u},  // kdmOutputOptionTypeFin2000NA
    {&kIfCollate1[7], PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
    {&kIfCollate1[8], PjlConnector::Or, 10076, 1u},  // kdmOutputOptionTypeFin2000NE
    {&kIfCollate1[9], PjlConnector::EndClause, 10077, 1u},  // kdmOutputOptionTypeFin2000NoPunch
    {&kIfCollate1[10], PjlConnector::Or, 10070, 1u},  // kdmOutputOptionTypeHDD
    {&kIfCollate1[11], PjlConnector::Or, 10012, 192u},  // kdmPrinterMemory
    {&kIfCollate1[12], PjlConnector::Or, 10012, 256u},  // kdmPrinterMemory
    {nullptr, PjlConnector::Or, 10012, 384u},  // kdmPrinterMemory
};
constexpr PjlNode kSetCollate2[1] = {
    {nullptr, PjlConnector::Or, 61, 0u},  // kdmFuncSelectSort
};
constexpr PjlNode kIfOutbin2[4] = {
    {&kIfOutbin2[1], PjlConnector::Or, 10074, 1u},  // kdmOutputOptionTypeFin2000NA
    {&kIfOutbin2[2], PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
    {&kIfOutbin2[3], PjlConnector::Or, 10076, 1u},  // kdmOutputOptionTypeFin2000NE
    {nullptr, PjlConnector::Or, 10077, 1u},  // kdmOutputOptionTypeFin2000NoPunch
};
constexpr PjlNode kIfOutbin4[1] = {
    {nullptr, PjlConnector::Or, 10057, 1u},  // kdmOutputOptionTypeMailbox2
};
constexpr PjlNode kIfOutbin8[5] = {
    {&kIfOutbin8[1], PjlConnector::Or, 10098, 1u},  // kdmOutputOption2TypeFIN4NA2
    {&kIfOutbin8[2], PjlConnector::Or, 10099, 1u},  // kdmOutputOption2TypeFIN4EU
    {&kIfOutbin8[3], PjlConnector::Or, 10100, 1u},  // kdmOutputOption2TypeFIN4NE
    {&kIfOutbin8[4], PjlConnector::Or, 10101, 1u},  // kdmOutputOption2TypeFIN4NoPunch
    {nullptr, PjlConnector::Or, 10103, 1u},  // kdmOutputOption2TypeFin2Dom
};
constexpr PjlNode kIfTray3[2] = {
    {&kIfTray3[1], PjlConnector::Or, 10023, 1u},  // kdmSourceOptionType1Step
    {nullptr, PjlConnector::Or, 10020, 1u},  // kdmSourceOptionTypeBank
};
constexpr PjlNode kIfTray4[1] = {
    {nullptr, PjlConnector::Or, 10020, 1u},  // kdmSourceOptionTypeBank
};
constexpr PjlNode kIfTray5[1] = {
    {nullptr, PjlConnector::Or, 10018, 1u},  // kdmSourceOptionTypeLCT1
};
constexpr PjlNode kIfTray6[1] = {
    {nullptr, PjlConnector::Or, 10021, 1u},  // kdmSourceOptionTypeManual
};
constexpr PjlNode kIfDuplex0[1] = {
    {nullptr, PjlConnector::Or, 10014, 1u},  // kdmSourceOptionTypeDuplex
};
constexpr PjlNode kSetStaple0[1] = {
    {nullptr, PjlConnector::Or, 63, 1u},  // kdmFuncSelectStaple
};
constexpr PjlNode kIfStaple0[8] = {
    {&kIfStaple0[1], PjlConnector::Or, 10074, 1u},  // kdmOutputOptionTypeFin2000NA
    {&kIfStaple0[2], PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
    {&kIfStaple0[3], PjlConnector::Or, 10076, 1u},  // kdmOutputOptionTypeFin2000NE
    {&kIfStaple0[4], PjlConnector::EndClause, 10077, 1u},  // kdmOutputOptionTypeFin2000NoPunch
    {&kIfStaple0[5], PjlConnector::Or, 10070, 1u},  // kdmOutputOptionTypeHDD
    {&kIfStaple0[6], PjlConnector::Or, 10012, 192u},  // kdmPrinterMemory
    {&kIfStaple0[7], PjlConnector::Or, 10012, 256u},  // kdmPrinterMemory
    {nullptr, PjlConnector::Or, 10012, 384u},  // kdmPrinterMemory
};
constexpr PjlNode kIfStaple7[9] = {
    {&kIfStaple7[1], PjlConnector::Or, 10098, 1u},  // kdmOutputOption2TypeFIN4NA2
    {&kIfStaple7[2], PjlConnector::Or, 10099, 1u},  // kdmOutputOption2TypeFIN4EU
    {&kIfStaple7[3], PjlConnector::Or, 10100, 1u},  // kdmOutputOption2TypeFIN4NE
    {&kIfStaple7[4], PjlConnector::Or, 10101, 1u},  // kdmOutputOption2TypeFIN4NoPunch
    {&kIfStaple7[5], PjlConnector::EndClause, 10103, 1u},  // kdmOutputOption2TypeFin2Dom
    {&kIfStaple7[6], PjlConnector::Or, 10070, 1u},  // kdmOutputOptionTypeHDD
    {&kIfStaple7[7], PjlConnector::Or, 10012, 192u},  // kdmPrinterMemory
    {&kIfStaple7[8], PjlConnector::Or, 10012, 256u},  // kdmPrinterMemory
    {nullptr, PjlConnector::Or, 10012, 384u},  // kdmPrinterMemory
};
constexpr PjlNode kSetStaple8[1] = {
    {nullptr, PjlConnector::Or, 63, 0u},  // kdmFuncSelectStaple
};
constexpr PjlNode kSetPunch0[1] = {
    {nullptr, PjlConnector::Or, 62, 1u},  // kdmFuncSelectPunch
};
constexpr PjlNode kIfPunch0[4] = {
    {&kIfPunch0[1], PjlConnector::Or, 10099, 1u},  // kdmOutputOption2TypeFIN4EU
    {&kIfPunch0[2], PjlConnector::Or, 10098, 1u},  // kdmOutputOption2TypeFIN4NA2
    {&kIfPunch0[3], PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
    {nullptr, PjlConnector::Or, 10074, 1u},  // kdmOutputOptionTypeFin2000NA
};
constexpr PjlNode kIfPunch3[2] = {
    {&kIfPunch3[1], PjlConnector::Or, 10098, 1u},  // kdmOutputOption2TypeFIN4NA2
    {nullptr, PjlConnector::Or, 10074, 1u},  // kdmOutputOptionTypeFin2000NA
};
constexpr PjlNode kIfPunch6[2] = {
    {&kIfPunch6[1], PjlConnector::Or, 10103, 1u},  // kdmOutputOption2TypeFin2Dom
    {nullptr, PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
};
constexpr PjlNode kIfPunch9[2] = {
    {&kIfPunch9[1], PjlConnector::Or, 10100, 1u},  // kdmOutputOption2TypeFIN4NE
    {nullptr, PjlConnector::Or, 10076, 1u},  // kdmOutputOptionTypeFin2000NE
};
constexpr PjlNode kSetPunch12[1] = {
    {nullptr, PjlConnector::Or, 62, 0u},  // kdmFuncSelectPunch
};
constexpr PjlNode kSetScaletype0[1] = {
    {nullptr, PjlConnector::Or, 55, 1u},  // kdmFuncSelectScale
};
constexpr PjlNode kSetScaletype2[1] = {
    {nullptr, PjlConnector::Or, 55, 0u},  // kdmFuncSelectScale
};
constexpr PjlNode kIfBinding0[1] = {
    {nullptr, PjlConnector::Or, 58, 1u},  // kdmFuncSelectDuplex
};
constexpr PjlNode kSetNup0[2] = {
    {&kSetNup0[1], PjlConnector::Or, 91, 1u},  // kdmNUPPOSTKind
    {nullptr, PjlConnector::Or, 56, 1u},  // kdmFuncSelectNup
};
constexpr PjlNode kSetNup3[2] = {
    {&kSetNup3[1], PjlConnector::Or, 91, 2u},  // kdmNUPPOSTKind
    {nullptr, PjlConnector::Or, 56, 1u},  // kdmFuncSelectNup
};
constexpr PjlNode kSetNup7[2] = {
    {&kSetNup7[1], PjlConnector::Or, 91, 3u},  // kdmNUPPOSTKind
    {nullptr, PjlConnector::Or, 56, 1u},  // kdmFuncSelectNup
};
constexpr PjlNode kSetNup11[2] = {
    {&kSetNup11[1], PjlConnector::Or, 91, 4u},  // kdmNUPPOSTKind
    {nullptr, PjlConnector::Or, 56, 1u},  // kdmFuncSelectNup
};
constexpr PjlNode kSetNup15[1] = {
    {nullptr, PjlConnector::Or, 56, 0u},  // kdmFuncSelectNup
};
constexpr PjlNode kIfNupenclosure0[1] = {
    {nullptr, PjlConnector::Or, 56, 1u},  // kdmFuncSelectNup
};
constexpr PjlNode kSetResolution0[2] = {
    {&kSetResolution0[1], PjlConnector::Or, 178, 17u},  // kdmBalanceMacro
    {nullptr, PjlConnector::Or, 176, 0u},  // kdmUseUserMacro
};
constexpr PjlNode kSetResolution1[2] = {
    {&kSetResolution1[1], PjlConnector::Or, 178, 18u},  // kdmBalanceMacro
    {nullptr, PjlConnector::Or, 176, 0u},  // kdmUseUserMacro
};
constexpr PjlNode kIfSimplexbinding0[1] = {
    {nullptr, PjlConnector::Or, 58, 0u},  // kdmFuncSelectDuplex
};
constexpr PjlNode kIfPunchhole0[2] = {
    {&kIfPunchhole0[1], PjlConnector::Or, 10099, 1u},  // kdmOutputOption2TypeFIN4EU
    {nullptr, PjlConnector::Or, 10075, 1u},  // kdmOutputOptionTypeFin2000EU
};
constexpr PjlNode kIfPaperScale[1] = {
    {nullptr, PjlConnector::Or, 87, 1u},  // kdmScaleType
};

// Choice lists; options with the same values share one.
constexpr PjlChoiceRow kCollateRows[] = {
    {0x0u, 1, "SORT", nullptr, kSetCollate0, kIfCollate0, nullptr, 0},
    {0x0u, 4, "SHIFT", nullptr, kSetCollate0, kIfCollate1, nullptr, 0},
    {0x1u, 0, "OFF", nullptr, kSetCollate2, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kCollateList = {3, kCollateRows};

constexpr PjlChoiceRow kOutbinRows[] = {
    {0x0u, 2, "UPPER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 4, "LOWER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 31, "FINISHERPROOF", nullptr, nullptr, kIfOutbin2, nullptr, 0},
    {0x0u, 32, "FINISHERSHIFT", nullptr, nullptr, kIfOutbin2, nullptr, 0},
    {0x0u, 15, "OPTIONALOUTPUTBIN2", nullptr, nullptr, kIfOutbin4, nullptr, 0},
    {0x0u, 16, "OPTIONALOUTPUTBIN3", nullptr, nullptr, kIfOutbin4, nullptr, 0},
    {0x0u, 17, "OPTIONALOUTPUTBIN4", nullptr, nullptr, kIfOutbin4, nullptr, 0},
    {0x0u, 18, "OPTIONALOUTPUTBIN5", nullptr, nullptr, kIfOutbin4, nullptr, 0},
    {0x0u, 35, "FINISHERBOOKLET", nullptr, nullptr, kIfOutbin8, nullptr, 0},
    {0x0u, 33, "FINISHERSHIFT", nullptr, nullptr, kIfOutbin8, nullptr, 0},
};
constexpr PjlChoiceTable kOutbinList = {10, kOutbinRows};

constexpr PjlChoiceRow kTrayRows[] = {
    {0x0u, 7, "ALL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "TRAY1", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 3, "TRAY2", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 2, "TRAY3", nullptr, nullptr, kIfTray3, nullptr, 0},
    {0x0u, 256, "TRAY4", nullptr, nullptr, kIfTray4, nullptr, 0},
    {0x0u, 11, "LCT", nullptr, nullptr, kIfTray5, nullptr, 0},
    {0x0u, 4, "MANUAL", nullptr, nullptr, kIfTray6, nullptr, 0},
};
constexpr PjlChoiceTable kTrayList = {7, kTrayRows};

constexpr PjlChoiceRow kDuplexRows[] = {
    {0x0u, 1, "ON", nullptr, nullptr, kIfDuplex0, nullptr, 0},
    {0x0u, 0, "OFF", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kDuplexList = {2, kDuplexRows};

constexpr PjlChoiceRow kStapleRows[] = {
    {0x0u, 34, "LEFTTOPSLANT", nullptr, kSetStaple0, kIfStaple0, nullptr, 0},
    {0x0u, 33, "RIGHTTOPSLANT", nullptr, kSetStaple0, kIfStaple0, nullptr, 0},
    {0x0u, 65, "TOP2", nullptr, kSetStaple0, kIfCollate1, nullptr, 0},
    {0x0u, 67, "LEFT2", nullptr, kSetStaple0, kIfCollate1, nullptr, 0},
    {0x0u, 66, "RIGHT2", nullptr, kSetStaple0, kIfCollate1, nullptr, 0},
    {0x0u, 50, "LEFTTOP", nullptr, kSetStaple0, kIfCollate1, nullptr, 0},
    {0x0u, 49, "RIGHTTOP", nullptr, kSetStaple0, kIfCollate1, nullptr, 0},
    {0x0u, 68, "BOOKLET", nullptr, kSetStaple0, kIfStaple7, nullptr, 0},
    {0x1u, 0, "OFF", nullptr, kSetStaple8, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kStapleList = {9, kStapleRows};

constexpr PjlChoiceRow kPunchRows[] = {
    {0x0u, 1, "TOP", nullptr, kSetPunch0, kIfPunch0, nullptr, 0},
    {0x0u, 2, "RIGHT", nullptr, kSetPunch0, kIfPunch0, nullptr, 0},
    {0x0u, 3, "LEFT", nullptr, kSetPunch0, kIfPunch0, nullptr, 0},
    {0x110u, 17, "TOP", nullptr, kSetPunch0, kIfPunch3, nullptr, 0},
    {0x110u, 18, "RIGHT", nullptr, kSetPunch0, kIfPunch3, nullptr, 0},
    {0x110u, 19, "LEFT", nullptr, kSetPunch0, kIfPunch3, nullptr, 0},
    {0x110u, 33, "TOP", nullptr, kSetPunch0, kIfPunch6, nullptr, 0},
    {0x110u, 34, "RIGHT", nullptr, kSetPunch0, kIfPunch6, nullptr, 0},
    {0x110u, 35, "LEFT", nullptr, kSetPunch0, kIfPunch6, nullptr, 0},
    {0x110u, 49, "TOP", nullptr, kSetPunch0, kIfPunch9, nullptr, 0},
    {0x110u, 50, "RIGHT", nullptr, kSetPunch0, kIfPunch9, nullptr, 0},
    {0x110u, 51, "LEFT", nullptr, kSetPunch0, kIfPunch9, nullptr, 0},
    {0x1u, 0, "OFF", nullptr, kSetPunch12, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kPunchList = {13, kPunchRows};

constexpr PjlChoiceRow kTraypaperRows[] = {
    {0x0u, 0, "NONE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 8, "A3", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 9, "A4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 11, "A5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 70, "A6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 12, "JISB4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 13, "JISB5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "LETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 5, "LEGAL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 6, "HALFLETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 3, "LEDGER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 7, "EXECUTIVE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 514, "FGL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 513, "FOLIO", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 14, "FOOLSCAP", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 517, "K8", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 93, "K16", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 256, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kTraypaperList = {18, kTraypaperRows};

constexpr PjlChoiceRow kManualpaperRows[] = {
    {0x0u, 0, "NONE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 512, "A3WIDE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 8, "A3", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 9, "A4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 11, "A5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 70, "A6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 12, "JISB4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 13, "JISB5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "LETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 5, "LEGAL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 6, "HALFLETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 3, "LEDGER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 7, "EXECUTIVE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 514, "FGL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 513, "FOLIO", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 14, "FOOLSCAP", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 20, "COM10", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 37, "MONARCH", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 27, "DL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 31, "C6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 28, "C5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 517, "K8", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 93, "K16", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 256, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kManualpaperList = {24, kManualpaperRows};

constexpr PjlChoiceRow kPaperorientRows[] = {
    {0x0u, 0, "PORTRAIT", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "LANDSCAPE", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kPaperorientList = {2, kPaperorientRows};

constexpr PjlChoiceRow kPapermediaRows[] = {
    {0x0u, 300, "PLAINORRECYCLED", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "PLAIN", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 260, "RECYCLED", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 264, "COLOR", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 258, "SPECIAL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 265, "LETTERHEAD", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 266, "PREPRINTED", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 2, "TRANSPARENCY", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 257, "THICK", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 513, "PLAINDUPLEXBACKSIDE", nullptr, nullptr, kIfTray6, nullptr, 0},
    {0x0u, 515, "THICKDUPLEXBACKSIDE", nullptr, nullptr, kIfTray6, nullptr, 0},
};
constexpr PjlChoiceTable kPapermediaList = {11, kPapermediaRows};

constexpr PjlChoiceRow kAplpagesizeRows[] = {
    {0x0u, 512, "A3WIDE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 8, "A3", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 9, "A4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 11, "A5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 70, "A6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 12, "JISB4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 13, "JISB5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "LETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 5, "LEGAL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 6, "HALFLETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 3, "LEDGER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 7, "EXECUTIVE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 514, "FGL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 513, "FOLIO", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 14, "FOOLSCAP", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 20, "COM10", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 37, "MONARCH", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 27, "DL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 31, "C6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 28, "C5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 517, "K8", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 93, "K16", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 256, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kAplpagesizeList = {23, kAplpagesizeRows};

constexpr PjlChoiceRow kAplpagelayoutRows[] = {
    {0x0u, 1, "PORTRAIT", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 2, "LANDSCAPE", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kAplpagelayoutList = {2, kAplpagelayoutRows};

constexpr PjlChoiceRow kPaperRows[] = {
    {0x0u, 1024, "SAME", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 512, "A3WIDE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 8, "A3", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 9, "A4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 11, "A5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 70, "A6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 12, "JISB4", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 13, "JISB5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 1, "LETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 5, "LEGAL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 6, "HALFLETTER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 3, "LEDGER", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 7, "EXECUTIVE", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 514, "FGL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 513, "FOLIO", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 14, "FOOLSCAP", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 20, "COM10", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 37, "MONARCH", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 27, "DL", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 31, "C6", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 28, "C5", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 517, "K8", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 93, "K16", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 256, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 384, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 385, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 386, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 387, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 388, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 389, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 390, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 391, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
    {0x10u, 392, "CUSTOM", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kPaperList = {33, kPaperRows};

constexpr PjlChoiceRow kScaletypeRows[] = {
    {0x0u, 2, "PAPERDEFSCALE", nullptr, kSetScaletype0, nullptr, nullptr, 0},
    {0x0u, 1, "PAPERSCALE", nullptr, kSetScaletype0, nullptr, nullptr, 0},
    {0x1u, 0, "OFF", nullptr, kSetScaletype2, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kScaletypeList = {3, kScaletypeRows};

constexpr PjlChoiceRow kBindingRows[] = {
    {0x0u, 3, "LEFT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x0u, 2, "RIGHT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x0u, 1, "TOP", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 19, "LEFT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 18, "RIGHT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 17, "TOP", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 22, "LEFT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 21, "RIGHT", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x10u, 20, "TOP", nullptr, nullptr, kIfBinding0, nullptr, 0},
};
constexpr PjlChoiceTable kBindingList = {9, kBindingRows};

constexpr PjlChoiceRow kNupRows[] = {
    {0x0u, 1, "2IN1P1", nullptr, kSetNup0, nullptr, nullptr, 0},
    {0x0u, 2, "2IN1P2", nullptr, kSetNup0, nullptr, nullptr, 0},
    {0x10u, 3, "2IN1P1", nullptr, kSetNup0, nullptr, nullptr, 0},
    {0x0u, 33, "4IN1P1", nullptr, kSetNup3, nullptr, nullptr, 0},
    {0x0u, 37, "4IN1P2", nullptr, kSetNup3, nullptr, nullptr, 0},
    {0x0u, 34, "4IN1P3", nullptr, kSetNup3, nullptr, nullptr, 0},
    {0x0u, 38, "4IN1P4", nullptr, kSetNup3, nullptr, nullptr, 0},
    {0x0u, 65, "9IN1P1", nullptr, kSetNup7, nullptr, nullptr, 0},
    {0x0u, 69, "9IN1P2", nullptr, kSetNup7, nullptr, nullptr, 0},
    {0x0u, 66, "9IN1P3", nullptr, kSetNup7, nullptr, nullptr, 0},
    {0x0u, 70, "9IN1P4", nullptr, kSetNup7, nullptr, nullptr, 0},
    {0x0u, 97, "16IN1P1", nullptr, kSetNup11, nullptr, nullptr, 0},
    {0x0u, 101, "16IN1P2", nullptr, kSetNup11, nullptr, nullptr, 0},
    {0x0u, 98, "16IN1P3", nullptr, kSetNup11, nullptr, nullptr, 0},
    {0x0u, 102, "16IN1P4", nullptr, kSetNup11, nullptr, nullptr, 0},
    {0x1u, 0, "OFF", nullptr, kSetNup15, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kNupList = {16, kNupRows};

constexpr PjlChoiceRow kNupenclosureRows[] = {
    {0x0u, 1, "CHAINSTITCH", nullptr, nullptr, kIfNupenclosure0, nullptr, 0},
    {0x0u, 0, "OFF", nullptr, nullptr, kIfNupenclosure0, nullptr, 0},
};
constexpr PjlChoiceTable kNupenclosureList = {2, kNupenclosureRows};

constexpr PjlChoiceRow kResolutionRows[] = {
    {0x0u, 600, "600", nullptr, kSetResolution0, nullptr, nullptr, 0},
    {0x0u, 1200, "1200", nullptr, kSetResolution1, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kResolutionList = {2, kResolutionRows};

constexpr PjlChoiceRow kColorselectRows[] = {
    {0x0u, 1, "MONO", nullptr, nullptr, nullptr, nullptr, 0},
    {0x0u, 2, "COLOR", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kColorselectList = {2, kColorselectRows};

constexpr PjlChoiceRow kSimplexbindingRows[] = {
    {0x0u, 3, "LEFT", nullptr, nullptr, kIfSimplexbinding0, nullptr, 0},
    {0x0u, 2, "RIGHT", nullptr, nullptr, kIfSimplexbinding0, nullptr, 0},
    {0x0u, 1, "TOP", nullptr, nullptr, kIfSimplexbinding0, nullptr, 0},
    {0x0u, 4, "BOTTOM", nullptr, nullptr, kIfSimplexbinding0, nullptr, 0},
};
constexpr PjlChoiceTable kSimplexbindingList = {4, kSimplexbindingRows};

constexpr PjlChoiceRow kPunchholeRows[] = {
    {0x0u, 1, "JP2", nullptr, nullptr, kIfPunchhole0, nullptr, 0},
    {0x0u, 2, "US2", nullptr, nullptr, kIfPunch3, nullptr, 0},
    {0x0u, 3, "US3", nullptr, nullptr, kIfPunch3, nullptr, 0},
    {0x0u, 4, "EU4", nullptr, nullptr, kIfPunch6, nullptr, 0},
    {0x0u, 5, "NEU4", nullptr, nullptr, kIfPunch9, nullptr, 0},
};
constexpr PjlChoiceTable kPunchholeList = {5, kPunchholeRows};

constexpr PjlChoiceRow kBookletRows[] = {
    {0x0u, 2, "BOOKLETF", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x0u, 1, "BOOKLETC", nullptr, nullptr, kIfBinding0, nullptr, 0},
    {0x0u, 0, "OFF", nullptr, nullptr, nullptr, nullptr, 0},
};
constexpr PjlChoiceTable kBookletList = {3, kBookletRows};

// Number rows that carry only an offer condition.
constexpr PjlNumberRecord kPaperScaleNumber = {0, 0, 0, 0, 0, kIfPaperScale};

}  // namespace

const PjlOptionRow kOptionRows[kOptionCount] = {
    {119, 0, 0x1u, 3, PjlKind::List, "COLLATE", nullptr, &kCollateList, nullptr, nullptr},
    {53, 0, 0x1u, 3, PjlKind::List, "OUTBIN", nullptr, &kOutbinList, nullptr, nullptr},
    {13, 0, 0x1u, 3, PjlKind::List, "TRAY", nullptr, &kTrayList, nullptr, nullptr},
    {58, 0, 0x1u, 3, PjlKind::List, "DUPLEX", nullptr, &kDuplexList, nullptr, nullptr},
    {121, 0, 0x1u, 3, PjlKind::List, "STAPLE", nullptr, &kStapleList, nullptr, nullptr},
    {120, 0, 0x10201u, 3, PjlKind::List, "PUNCH", nullptr, &kPunchList, nullptr, nullptr},
    {10012, 0, 0x2u, 4, PjlKind::List, "MEMORYSIZE", nullptr, nullptr, nullptr, nullptr},
    {203, 0, 0x2u, 4, PjlKind::Text, "USERCODE", nullptr, nullptr, nullptr, nullptr},
    {10175, 0, 0x1u, 4, PjlKind::List, "TRAYPAPER1", nullptr, &kTraypaperList, nullptr, nullptr},
    {10176, 0, 0x1u, 4, PjlKind::List, "TRAYPAPER2", nullptr, &kTraypaperList, nullptr, nullptr},
    {10177, 0, 0x1u, 4, PjlKind::List, "TRAYPAPER3", nullptr, &kTraypaperList, nullptr, nullptr},
    {10178, 0, 0x1u, 4, PjlKind::List, "TRAYPAPER4", nullptr, &kTraypaperList, nullptr, nullptr},
    {10200, 0, 0x1u, 4, PjlKind::List, "LCTPAPER1", nullptr, &kTraypaperList, nullptr, nullptr},
    {10202, 0, 0x1u, 4, PjlKind::List, "MANUALPAPER", nullptr, &kManualpaperList, nullptr, nullptr},
    {10143, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERORIENT1", nullptr, &kPaperorientList, nullptr, nullptr},
    {10144, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERORIENT2", nullptr, &kPaperorientList, nullptr, nullptr},
    {10145, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERORIENT3", nullptr, &kPaperorientList, nullptr, nullptr},
    {10146, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERORIENT4", nullptr, &kPaperorientList, nullptr, nullptr},
    {10168, 0, 0x1u, 4, PjlKind::List, "LCTPAPERORIENT1", nullptr, &kPaperorientList, nullptr, nullptr},
    {10170, 0, 0x1u, 4, PjlKind::List, "MANUALPAPERORIENT", nullptr, &kPaperorientList, nullptr, nullptr},
    {10207, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERMEDIA1", nullptr, &kPapermediaList, nullptr, nullptr},
    {10208, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERMEDIA2", nullptr, &kPapermediaList, nullptr, nullptr},
    {10209, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERMEDIA3", nullptr, &kPapermediaList, nullptr, nullptr},
    {10210, 0, 0x1u, 4, PjlKind::List, "TRAYPAPERMEDIA4", nullptr, &kPapermediaList, nullptr, nullptr},
    {10232, 0, 0x1u, 4, PjlKind::List, "LCTPAPERMEDIA1", nullptr, &kPapermediaList, nullptr, nullptr},
    {10234, 0, 0x1u, 4, PjlKind::List, "MANUALPAPERMEDIA", nullptr, &kPapermediaList, nullptr, nullptr},
    {8, 0, 0x1u, 1, PjlKind::List, "APLPAGESIZE", nullptr, &kAplpagesizeList, nullptr, nullptr},
    {7, 0, 0x1u, 1, PjlKind::List, "APLPAGELAYOUT", nullptr, &kAplpagelayoutList, nullptr, nullptr},
    {46, 0, 0x1u, 3, PjlKind::List, "PAPER", nullptr, &kPaperList, nullptr, nullptr},
    {12, 0, 0x2u, 1, PjlKind::Number, "COPIES", nullptr, nullptr, nullptr, nullptr},
    {87, 0, 0x1u, 1, PjlKind::List, "SCALETYPE", nullptr, &kScaletypeList, nullptr, nullptr},
    {90, 0, 0x2u, 1, PjlKind::Number, "PAPERSCALEH", nullptr, nullptr, &kPaperScaleNumber, nullptr},
    {89, 0, 0x2u, 1, PjlKind::Number, "PAPERSCALEW", nullptr, nullptr, &kPaperScaleNumber, nullptr},
    {94, 0, 0x10801u, 1, PjlKind::List, "BINDING", nullptr, &kBindingList, nullptr, nullptr},
    {98, 0, 0x2u, 1, PjlKind::Number, "MARGINODD", nullptr, nullptr, nullptr, nullptr},
    {99, 0, 0x2u, 1, PjlKind::Number, "MARGINEVEN", nullptr, nullptr, nullptr, nullptr},
    {92, 0, 0x1u, 1, PjlKind::List, "NUP", nullptr, &kNupList, nullptr, nullptr},
    {93, 0, 0x1u, 1, PjlKind::List, "NUPENCLOSURE", nullptr, &kNupenclosureList, nullptr, nullptr},
    {54, 0, 0x1u, 1, PjlKind::List, "MEDIATYPE", nullptr, &kPapermediaList, nullptr, nullptr},
    {39, 0, 0x1u, 1, PjlKind::List, "DSTRESOLUTIONH", nullptr, &kResolutionList, nullptr, nullptr},
    {38, 0, 0x1u, 1, PjlKind::List, "DSTRESOLUTIONW", nullptr, &kResolutionList, nullptr, nullptr},
    {17, 0, 0x1u, 1, PjlKind::List, "SRCRESOLUTIONH", nullptr, &kResolutionList, nullptr, nullptr},
    {14, 0, 0x1u, 1, PjlKind::List, "SRCRESOLUTIONW", nullptr, &kResolutionList, nullptr, nullptr},
    {15, 0, 0x1u, 1, PjlKind::List, "COLORSELECT", nullptr, &kColorselectList, nullptr, nullptr},
    {95, 0, 0x1u, 1, PjlKind::List, "SIMPLEXBINDING", nullptr, &kSimplexbindingList, nullptr, nullptr},
    {0, 0, 0x10100u, 1, PjlKind::List, "FORCEFEED", nullptr, nullptr, nullptr, nullptr},
    {723, 0, 0x10401u, 3, PjlKind::List, "PUNCHHOLE", nullptr, &kPunchholeList, nullptr, nullptr},
    {724, 0, 0x11001u, 1, PjlKind::List, "BOOKLET", nullptr, &kBookletList, nullptr, nullptr},
};

const PjlChoiceTable* const kChoiceLists[kChoiceListCount] = {
    &kCollateList, &kOutbinList, &kTrayList, &kDuplexList, &kStapleList, &kPunchList, &kTraypaperList, &kManualpaperList, &kPaperorientList, &kPapermediaList, &kAplpagesizeList, &kAplpagelayoutList, &kPaperList, &kScaletypeList, &kBindingList, &kNupList, &kNupenclosureList, &kResolutionList, &kColorselectList, &kSimplexbindingList, &kPunchholeList, &kBookletList,
};

const PjlItemName kItemNames[kItemNameCount] = {
    {7, "dmOrientation"},
    {8, "dmPaperSize"},
    {12, "dmCopies"},
    {13, "dmDefaultSource"},
    {14, "dmPrintQuality"},
    {15, "dmColor"},
    {17, "dmYResolution"},
    {38, "kdmDstResolutionW"},
    {39, "kdmDstResolutionH"},
    {46, "kdmOutPaperSize"},
    {53, "kdmOutputTrayID"},
    {54, "kdmMediaType"},
    {55, "kdmFuncSelectScale"},
    {56, "kdmFuncSelectNup"},
    {58, "kdmFuncSelectDuplex"},
    {61, "kdmFuncSelectSort"},
    {62, "kdmFuncSelectPunch"},
    {63, "kdmFuncSelectStaple"},
    {87, "kdmScaleType"},
    {89, "kdmScaleH"},
    {90, "kdmScaleV"},
    {91, "kdmNUPPOSTKind"},
    {92, "kdmNUPType"},
    {93, "kdmNUPLine"},
    {94, "kdmDuplexType"},
    {95, "kdmShiftDir"},
    {98, "kdmMarginOdd"},
    {99, "kdmMarginEven"},
    {119, "kdmSortType"},
    {120, "kdmPunchType"},
    {121, "kdmStapleType"},
    {176, "kdmUseUserMacro"},
    {178, "kdmBalanceMacro"},
    {203, "kdmUserCode"},
    {244, "kdmInOptionSupportDuplex"},
    {276, "kdmOutOptionSupportSimple"},
    {689, "kdmLockPrnMethod"},
    {929, "wdmWmChar"},
    {930, "wdmWmImage"},
    {935, "wdmWmOpaque"},
    {937, "wdmWmDensity"},
    {938, "wdmWmEffect"},
    {939, "wdmWmPosi"},
    {941, "wdmWmPage"},
    {942, "wdmWmStartPage"},
    {943, "wdmWmEndPage"},
    {944, "wdmWmAngle"},
    {945, "wdmWmFontName"},
    {946, "wdmWmFontPoint"},
    {948, "wdmWmColorR"},
    {949, "wdmWmColorG"},
    {950, "wdmWmColorB"},
    {951, "wdmWmFontStyle"},
    {952, "wdmWmFontScale"},
    {1202, "wdmLock001Info"},
    {1203, "wdmLock002Info"},
    {1204, "wdmLock003Info"},
    {1205, "wdmLock004Info"},
    {1206, "wdmLock005Info"},
    {1207, "wdmLock006Info"},
    {1208, "wdmLock007Info"},
    {1209, "wdmLock008Info"},
    {10012, "kdmPrinterMemory"},
    {10014, "kdmSourceOptionTypeDuplex"},
    {10018, "kdmSourceOptionTypeLCT1"},
    {10020, "kdmSourceOptionTypeBank"},
    {10021, "kdmSourceOptionTypeManual"},
    {10023, "kdmSourceOptionType1Step"},
    {10046, "kdmOutputOptionTypeSimple"},
    {10057, "kdmOutputOptionTypeMailbox2"},
    {10070, "kdmOutputOptionTypeHDD"},
    {10074, "kdmOutputOptionTypeFin2000NA"},
    {10075, "kdmOutputOptionTypeFin2000EU"},
    {10076, "kdmOutputOptionTypeFin2000NE"},
    {10077, "kdmOutputOptionTypeFin2000NoPunch"},
    {10098, "kdmOutputOption2TypeFIN4NA2"},
    {10099, "kdmOutputOption2TypeFIN4EU"},
    {10100, "kdmOutputOption2TypeFIN4NE"},
    {10101, "kdmOutputOption2TypeFIN4NoPunch"},
    {10103, "kdmOutputOption2TypeFin2Dom"},
    {10143, "kdmTrayOrient0"},
    {10144, "kdmTrayOrient1"},
    {10145, "kdmTrayOrient2"},
    {10146, "kdmTrayOrient3"},
    {10168, "kdmTrayOrient25"},
    {10170, "kdmTrayOrient27"},
    {10175, "kdmTray1Paper"},
    {10176, "kdmTray2Paper"},
    {10177, "kdmTray3Paper"},
    {10178, "kdmTray4Paper"},
    {10200, "kdmTray26PaperLCT1"},
    {10202, "kdmTray28PaperManual"},
    {10207, "kdmTray1Media"},
    {10208, "kdmTray2Media"},
    {10209, "kdmTray3Media"},
    {10210, "kdmTray4Media"},
    {10232, "kdmTray26MediaLCT1"},
    {10234, "kdmTray28MediaManual"},
    {10419, "kdmLock000InfoBitTray"},
    {10420, "kdmLock000InfoBitMedia"},
    {10421, "kdmLock000InfoBitNupKind"},
    {10422, "kdmLock000InfoBitNupKindAll"},
    {10423, "kdmLock000InfoBitDuplex"},
    {10424, "kdmLock000InfoBitPrintType"},
    {10425, "kdmLock000InfoBitResolution"},
    {10426, "kdmLock001InfoBitColor"},
    {10434, "kdmLockDstResolutionBoth"},
};

}  // namespace pjl_data
