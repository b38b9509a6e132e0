// The side tables of the PJL layer and the getters of every PJL table.
#include "code64/settings/pjl/pjl_tables.h"

#include "code64/settings/pjl/pjl_table_data.h"

namespace {

constexpr PjlOptionTable kOptions = {pjl_data::kOptionCount, pjl_data::kOptionRows};

// A command base must set these four: APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY.
constexpr std::uint32_t kBaseItemIds[] = {8, 7, 46, 13};
constexpr PjlItemList kBaseItems = {4, kBaseItemIds};

// A recorded item without an option row of its own is written through the
// row of the item it maps to.
constexpr PjlIdRemapPair kIdRemapPairs[] = {{61, 119}};
constexpr PjlIdRemapTable kIdRemap = {1, kIdRemapPairs};

// Installed-option settings of the device record -> the model's support
// setting of the same option; 32 ids per range, the first range that holds
// an id is used.
constexpr PjlSupportRange kSupportRanges[] = {
    {10014, 244}, {10046, 276}, {10078, 308}, {10290, 412}, {10322, 479},
};

constexpr const char* kForceFeedNames[] = {"SEF", "LEF", "ALL"};

// {hole value, punch base}: a punch type is its base plus the position
// (0 top, 1 right, 2 left).
constexpr PjlBasePair kPunchHolePairs[] = {{1, 1}, {2, 1}, {3, 17}, {4, 33}, {5, 49}, {6, 66}};
// {booklet value, binding base}: a duplex type is its base plus the position.
constexpr PjlBasePair kBookletPairs[] = {{0, 1}, {1, 17}, {2, 20}};

using WK = PjlWatermarkKind;
using WV = PjlWatermarkValue;
constexpr PjlWatermarkRow kWatermarkRowData[] = {
    {WK::Text, 0, WV::Text, 929},     {WK::Image, 0, WV::Text, 930},    {WK::Both, 2, WV::Boolean, 941},
    {WK::Both, 0, WV::Number, 942},   {WK::Both, 0, WV::Number, 943},   {WK::Both, 0, WV::Keyword, 0},
    {WK::Both, 0, WV::List, 939},     {WK::Both, 0, WV::Boolean, 935},  {WK::Text, 0, WV::Number, 937},
    {WK::Image, 0, WV::Number, 952},  {WK::Text, 0, WV::List, 938},     {WK::Text, 0, WV::Number, 944},
    {WK::Text, 0, WV::Text, 945},     {WK::Text, 0, WV::Number, 946},   {WK::Text, 0, WV::List, 951},
    {WK::Text, 0, WV::Number, 948},   {WK::Text, 0, WV::Number, 949},   {WK::Text, 0, WV::Number, 950},
};
constexpr PjlWatermarkTable kWatermarkRows = {18, kWatermarkRowData};
constexpr const char* kWatermarkKeywords[] = {"WMKORDER", "PAPER"};

constexpr PjlLockOverride kLockOverrides[] = {
    {13, 10419, 1202, 0},  {54, 10420, 1203, 0},    {91, 10421, 1204, 0}, {0, 10422, 1205, 0},
    {58, 10423, 1206, 0},  {689, 10424, 1207, 0},   {10434, 10425, 1208, 0}, {15, 10426, 1209, 0},
};

template <typename T, std::size_t N>
constexpr int CountOf(const T (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

const PjlOptionTable* TblGetPjlKeywords(SettingsContext*) { return &kOptions; }
const PjlItemList* TblGetPjlBaseItems() { return &kBaseItems; }
const PjlIdRemapTable* TblGetPjlIdRemap() { return &kIdRemap; }
const PjlWatermarkTable* TblGetWatermarkRows() { return &kWatermarkRows; }

const char* TblGetWatermarkKeyword(std::uint32_t index) {
  return index < static_cast<std::uint32_t>(CountOf(kWatermarkKeywords)) ? kWatermarkKeywords[index] : nullptr;
}

int TblCountPjlKeywords() { return pjl_data::kOptionCount; }
int TblCountPjlBaseItems() { return CountOf(kBaseItemIds); }
int TblCountPjlIdRemap() { return CountOf(kIdRemapPairs); }
int TblCountWatermarkRows() { return CountOf(kWatermarkRowData); }

int TblCountPjlChoices(const PjlChoiceTable* list) {
  for (const PjlChoiceTable* known : pjl_data::kChoiceLists) {
    if (list != nullptr && list == known) return static_cast<int>(known->count);
  }
  return 0;
}

const PjlLockOverride* TblGetLockOverrides() { return kLockOverrides; }
int TblCountLockOverrides() { return CountOf(kLockOverrides); }
const PjlSupportRange* TblGetPjlSupportRanges() { return kSupportRanges; }
int TblCountPjlSupportRanges() { return CountOf(kSupportRanges); }
const char* const* TblGetForceFeedNames() { return kForceFeedNames; }
int TblCountForceFeedNames() { return CountOf(kForceFeedNames); }
const char* TblGetForceFeedKey() { return "FORCEFEED"; }
const PjlBasePair* TblGetPunchHolePairs() { return kPunchHolePairs; }
int TblCountPunchHolePairs() { return CountOf(kPunchHolePairs); }
const PjlBasePair* TblGetBookletPairs() { return kBookletPairs; }
int TblCountBookletPairs() { return CountOf(kBookletPairs); }
const PjlItemName* TblGetPjlItemNames() { return pjl_data::kItemNames; }
int TblCountPjlItemNames() { return pjl_data::kItemNameCount; }
