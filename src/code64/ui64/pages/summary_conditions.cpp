// The summary lines' display conditions, by label. Items: 56 N-up on, 60
// stamp on, 64 inserted sheets on, 65 cover on, 67 margins on, 87 scale type,
// 95 shift direction, 100 to 102 header and footer date, page and text on,
// 117 stamp kind, 130 colour matching, 131 ICM type, 707 operating-system
// kind.
#include "code64/ui64/pages/summary_conditions.h"

#include <iterator>

#include "code64/settings/context/item_ids.h"

namespace {

constexpr std::uint16_t kHfDate = 100;
constexpr std::int8_t kAll = kSummaryEveryOccurrence;

constexpr SummaryTest Is(std::uint16_t item, std::int32_t value) { return {item, 1, {value, 0}}; }
constexpr SummaryTest IsEither(std::uint16_t item, std::int32_t a, std::int32_t b) { return {item, 2, {a, b}}; }

// The operating systems whose quality dialog offers ICM (kinds 2 and 3).
constexpr SummaryTest kIcmOs = IsEither(item::kdmOSKind, 2, 3);

constexpr SummaryCondition kConditions[] = {
    // Scaling: the two directions apart, or one scale.
    {1006, kAll, nullptr, {Is(item::kdmScaleType, 3)}},
    {1007, kAll, nullptr, {Is(item::kdmScaleType, 3)}},
    {1008, kAll, nullptr, {Is(item::kdmScaleType, 1)}},
    // Cover and inserted sheets; their media lines share a label and are
    // told apart by their value symbol.
    {1010, kAll, nullptr, {Is(item::kdmFuncSelectCover, 1)}},
    {1011, kAll, nullptr, {Is(item::kdmFuncSelectCover, 1)}},
    {1016, kAll, nullptr, {Is(item::kdmFuncSelectMark, 1)}},
    {1145, kAll, "KPD_IDC_COVER_CHOICE_MEDIATYPE", {Is(item::kdmFuncSelectCover, 1)}},
    {1145, kAll, "KPD_IDC_MARK_CHOICE_MEDIATYPE", {Is(item::kdmFuncSelectMark, 1)}},
    // N-up.
    {1020, kAll, nullptr, {Is(item::kdmFuncSelectNup, 1)}},
    {1201, kAll, nullptr, {Is(item::kdmFuncSelectNup, 1)}},
    // Header, footer and margins.
    {1037, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1038, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1039, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1040, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1041, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1042, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1045, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1046, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1051, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1052, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1053, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1)}},
    {1043, 0, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(kHfDate, 1)}},
    {1043, 1, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(item::kdmHFFuncSelectPage, 1)}},
    {1043, 2, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(item::kdmHFFuncSelectString, 1)}},
    {1044, 0, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(kHfDate, 1)}},
    {1044, 1, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(item::kdmHFFuncSelectPage, 1)}},
    {1044, 2, nullptr, {Is(item::kdmFuncSelectMargin, 1), Is(item::kdmHFFuncSelectString, 1)}},
    {1047, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1), IsEither(item::kdmShiftDir, 1, 3)}},
    {1048, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1), IsEither(item::kdmShiftDir, 2, 4)}},
    {1049, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1), IsEither(item::kdmShiftDir, 1, 2)}},
    {1050, kAll, nullptr, {Is(item::kdmFuncSelectMargin, 1), IsEither(item::kdmShiftDir, 3, 4)}},
    // Stamps: the text stamp's lines, the image stamp's, the overlay's; the
    // lines both kinds share by occurrence.
    {1022, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1023, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1024, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1025, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1026, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1027, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1028, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1029, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1034, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1035, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 3)}},
    {1036, kAll, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 3)}},
    {1021, 0, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1021, 1, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1030, 0, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1030, 1, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1031, 0, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1031, 1, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1032, 0, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1032, 1, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1033, 0, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 1)}},
    {1033, 1, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 2)}},
    {1033, 2, nullptr, {Is(item::kdmFuncSelectWaterMark, 1), Is(item::kdmWmKind, 3)}},
    // The operating system's own lines: EMF spooling on kind 1, ICM on 2 and 3.
    {1057, kAll, nullptr, {Is(item::kdmOSKind, 1)}},
    {1103, kAll, nullptr, {kIcmOs}},
    {1104, kAll, nullptr, {Is(item::kdmColorMatching, 1), Is(item::kdmICMType, 0), kIcmOs}},
    // Colour matching: the driver's own lines, or ICM's.
    {243, kAll, nullptr, {Is(item::kdmColorMatching, 0)}},
    {1113, kAll, nullptr, {Is(item::kdmColorMatching, 1), kIcmOs}},
    {1125, kAll, nullptr, {Is(item::kdmColorMatching, 1), Is(item::kdmICMType, 1), kIcmOs}},
};

}  // namespace

std::span<const SummaryCondition> SummaryConditions() { return kConditions; }
