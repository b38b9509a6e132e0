// Constant tables, build switches and small helpers of the settings core.
#include "code64/settings/context/static_tables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"

namespace settings_data {
// A const at namespace scope has internal linkage by default, so the rows link only if the
// defining source also declares them extern. The row types and bounds written here have to agree
// with those definitions.
extern const AllowedValueRow kAllowedValueRows[260];
extern const std::array<RestoreMapRow, 1977> kRestoreMapRows;
extern const DeviceMapRow kDeviceOptionMapRows[18];
extern const DeviceMapRow kBidiTrayFieldsRows[14];
extern const DeviceMapRow kBidiTrayOrientsRows[14];
extern const DeviceMapRow kBidiTrayPapersRows[14];
extern const DeviceMapRow kBidiTrayMediaRows[14];
extern const DeviceMapRow kBidiTrayLocksRows[14];
extern const DeviceMapRow kBidiTrayCodesRows[14];
extern const DeviceMapRow kBidiPapersRows[63];
extern const DeviceMapRow kBidiPapers2Rows[36];
extern const DeviceMapRow kBidiMediaRows[64];
}  // namespace settings_data

namespace {

// Feature bits of this build: bits 7 and 23 of the first word. Held as
// process state so that a check of a switched-off path can turn it on.
constexpr std::uint32_t kBuildFeatureWords[2] = {0x00800080u, 0};
// Bit n lives in word n / 32 at position n % 32. The words belong to the process and not to a
// SettingsContext, so a switched bit shows in each context and thread until it is switched back.
std::atomic<std::uint32_t> featureWords[2] = {kBuildFeatureWords[0], kBuildFeatureWords[1]};
// Build feature 0 (the authentication fields) may be switched off for a
// check of the reduced paths; the other features are fixed.
std::atomic<int> feature0On{1};

// A linear search in which a count of 0 gives false without reading through the pointer.
bool InList(const std::int32_t* values, std::uint32_t count, std::int32_t value) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (values[i] == value) return true;
  }
  return false;
}

// A fixed list: its length comes from the array.
template <std::size_t N>
bool InList(const std::int32_t (&values)[N], std::int32_t value) {
  return InList(values, static_cast<std::uint32_t>(N), value);
}

// Numbered lists (item id -1); the 14th row ends the table. Lists 0, 1 and
// 9 to 12 hold duplex types, the others item ids.
constexpr std::int32_t kList0[] = {1, 17, 20};
constexpr std::int32_t kList1[] = {2, 3, 18, 19, 21, 22};
// The font-list items.
constexpr std::int32_t kList2[] = {item::kdmFontTableNum,  item::kdmFontTable,     item::kdmDeviceFontNum,
                                   item::kdmDeviceFont,    item::kdmOptionFontNum, item::kdmOptionFont};
// The DEVMODE header items.
constexpr std::int32_t kList3[] = {item::dmDeviceName, item::dmSpecVersion, item::dmDriverVersion, item::dmSize,
                                   item::dmDriverExtra};
// Holds the six font items of kList2 as well, so a font item added there probably belongs here
// too; nothing ties the two lists together.
constexpr std::int32_t kList5[] = {item::kdmServerLogCode,     item::kdmLogCodeUse,
                                   item::kdmLogCode,           item::kdmFontTableNum,
                                   item::kdmFontTable,         item::kdmDeviceFontNum,
                                   item::kdmDeviceFont,        item::kdmOptionFontNum,
                                   item::kdmOptionFont,        item::kdmInstOptionFontNum,
                                   item::kdmInstOptionFont,    item::kdmPrnFuncAuthenticationMode,
                                   item::kdmPrnFuncAuthenticationSecureMode};
// Lists 9 and 10 are subsets of list 1, and lists 11 and 12 are subsets of list 0. Value 18, for
// instance, is in lists 1 and 9, so a new duplex type may need an entry in two places.
constexpr std::int32_t kList9[] = {18, 19};
constexpr std::int32_t kList10[] = {21, 22};
constexpr std::int32_t kList11[] = {17};
constexpr std::int32_t kList12[] = {20};

// Lists 6 to 8 are id ranges and not arrays, so they rest on the numeric order in item_ids.h: an
// id inserted between two bounds becomes a member without any change here. Indexes 3 and 4 share
// one list.
bool InNumberedList(int index, std::int32_t v) {
  switch (index) {
    case 0: return InList(kList0, v);
    case 1: return InList(kList1, v);
    case 2: return InList(kList2, v);
    case 3:
    case 4: return InList(kList3, v);
    case 5: return InList(kList5, v);
    case 6: return v >= item::kdmSourceOptionTypeDuplex && v <= item::kdmSourceOptionType31;
    case 7:
      // Two separate ranges: ids that fall between the end of the first and the start of the
      // second are not members.
      return (v >= item::kdmOutputOptionTypeSimple && v <= item::kdmOutputOption2TypeLCOT) ||
             (v >= item::kdmOutputOption3TypeFoldingUnit && v <= item::kdmOutputOption4Type31);
    case 8: return v >= item::kdmTrayField0 && v <= item::kdmTrayOrient31;
    case 9: return InList(kList9, v);
    case 10: return InList(kList10, v);
    case 11: return InList(kList11, v);
    case 12: return InList(kList12, v);
    default: return false;
  }
}

// Slot n (1 to 16): media value 13707 + n and the slot's items, which run in
// slot order from those of slot 1.
constexpr CustomMediaRow MakeMedia(std::uint16_t n) {
  // Slot 1 gives media value 13708 and slot 16 gives 13723. The sums are computed as int, and
  // brace initialisation refuses a narrowing from a non-constant int, hence the casts.
  return CustomMediaRow{n, static_cast<std::uint16_t>(13707 + n),
                        static_cast<std::uint16_t>(item::wdmCustomMedia1Quot + n - 1),
                        static_cast<std::uint16_t>(item::wdmCustomMedia1Name + n - 1),
                        static_cast<std::uint16_t>(item::wdmMedia1NameCharSet + n - 1)};
}
// MakeMedia derives the ids by adding n - 1, so the build stops here if the 16th id of a run is
// not 15 above its first. The ids in between are not checked.
static_assert(item::wdmCustomMedia16Quot == item::wdmCustomMedia1Quot + 15 &&
              item::wdmCustomMedia16Name == item::wdmCustomMedia1Name + 15 &&
              item::wdmMedia16NameCharSet == item::wdmMedia1NameCharSet + 15);

// The 17th row, all zero, marks the end, since TblGetCustomMedia hands out a bare pointer without
// a count. Real slots start at 1, so a slot number of 0 cannot be mistaken for one.
constexpr CustomMediaRow kCustomMedia[17] = {
    MakeMedia(1),  MakeMedia(2),  MakeMedia(3),  MakeMedia(4),  MakeMedia(5),  MakeMedia(6),
    MakeMedia(7),  MakeMedia(8),  MakeMedia(9),  MakeMedia(10), MakeMedia(11), MakeMedia(12),
    MakeMedia(13), MakeMedia(14), MakeMedia(15), MakeMedia(16), {0, 0, 0, 0, 0},
};

// The first column is the key; the resolution pair is not unique. 600 x 600 stands under 3, 17,
// 18, 19, 36 and 20, so a search by resolution that takes the first hit gives 3. The keys are not
// sorted, which rules out a binary search.
constexpr ResolutionRow kResolutions[] = {
    {6, 200, 200},   {1, 300, 300},   {2, 400, 400},   {3, 600, 600},   {4, 1200, 1200}, {5, 2400, 2400},
    {17, 600, 600},  {18, 600, 600},  {19, 600, 600},  {33, 150, 150},  {34, 300, 300},  {35, 300, 300},
    {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600}, {0, 0, 0},
};

// Key 0 is a real row (jp), so the end row carries 0xFFFF and a null code instead of zeros. The cs
// and ct rows share 0x04 in the second column and differ in the third, so a match on the second
// column alone cannot tell them apart. Row 15 stands after 18: the keys are not in order.
constexpr LanguageRow kLanguages[] = {
    {0, 0x11, 0, 9, u"jp"},  {1, 0x09, 0, 1, u"us"},  {2, 0x05, 0, 1, u"cz"},  {3, 0x06, 0, 1, u"dn"},
    {4, 0x07, 0, 1, u"gm"},  {5, 0x0A, 0, 1, u"sp"},  {6, 0x0C, 0, 1, u"fr"},  {7, 0x10, 0, 1, u"it"},
    {8, 0x0E, 0, 1, u"hn"},  {9, 0x13, 0, 1, u"dt"},  {10, 0x14, 0, 1, u"nw"}, {11, 0x15, 0, 1, u"pl"},
    {12, 0x16, 0, 1, u"pr"}, {13, 0x0B, 0, 1, u"fn"}, {14, 0x1D, 0, 1, u"sw"}, {16, 0x04, 2, 9, u"cs"},
    {17, 0x04, 1, 9, u"ct"}, {18, 0x12, 0, 9, u"kr"}, {15, 0x19, 0, 9, u"ru"}, {0xFFFF, 0, 0, 0, nullptr},
};

// item ids: column 1
constexpr ItemControlRow kItemControls[] = {
    {item::dmDefaultSource, 1002, 2007},
    {item::kdmMediaType, 1002, 2064},
    {item::kdmOutputTrayID, 1002, 2066},
    {item::dmPaperSize, 1002, 2017},
    {item::kdmOutPaperSize, 1002, 2053},
    {item::kdmPrnMethod, 1002, 2041},
    {item::kdmFuncSelectCover, 1042, 2071},
    {item::kdmFuncSelectMark, 1042, 2073},
    {item::kdmAdjustMode, 1038, 2633},
    {item::kdmAdjustObject, 1038, 2635},
    {item::kdmPresetNo, 1001, 2001},
};

constexpr TraySwitchRow kTraySwitches[1] = {{0, 0, 0}};
constexpr SizeLimitTrayRow kSizeLimitTrays[1] = {{0, 0, 0}};
// A lone zero row is an empty table: TblMapDeviceCode stops at it at once and returns 0 for any
// code.
constexpr DeviceMapRow kNoOverride[1] = {{0, 0}};

// Folds any nonzero item value to 1, so the lock queries below answer strictly 0 or 1.
int Locked(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id) != 0 ? 1 : 0; }

}  // namespace

// Feature 0 follows the switch, while 1 to 5 are on. The cast to an unsigned type lets one
// comparison turn away negative numbers too: -1 becomes 65535 and reads as off.
int EnvIsFeatureOn(SettingsContext*, int feature) {
  if (feature == 0) return feature0On.load(std::memory_order_relaxed);
  return static_cast<std::uint16_t>(feature) < 6 ? 1 : 0;
}

// Returns the previous state, so a caller can put it back afterwards. The exchange reads and sets
// in one atomic step.
int EnvSwitchFeature0(int on) { return feature0On.exchange(on != 0 ? 1 : 0); }

// Valid bits are 0 to 63; others read as off. The test for a negative bit is needed on its own,
// because -1 / 32 is 0 and would pass the word check, and the shift by -1 would be undefined. Bit
// 23 gives word 0, and 0x00800080 >> 23 is 1.
int EnvTestFeatureBit(int bit) {
  if (bit < 0 || bit / 32 >= 2) return 0;
  return (featureWords[bit / 32].load(std::memory_order_relaxed) >> (bit % 32)) & 1u;
}

// Changes one bit atomically, leaves its neighbours alone and returns the bit's former state for a
// later restore. Switching bit 7 off in 0x00800080 leaves 0x00800000 and returns 1. A bit out of
// range changes nothing and returns 0, the same answer as for a bit that was off.
int EnvSwitchFeatureBit(int bit, int on) {
  if (bit < 0 || bit / 32 >= 2) return 0;
  const std::uint32_t mask = 1u << (bit % 32);
  const std::uint32_t before = on != 0 ? featureWords[bit / 32].fetch_or(mask) : featureWords[bit / 32].fetch_and(~mask);
  return (before & mask) != 0 ? 1 : 0;
}
int EnvTestFeatureBit15() { return EnvTestFeatureBit(15); }

// One common bit is enough when the mask has several. A null context, a context without work data
// and a mask of 0 all give 0.
int EnvTestModelFlag(SettingsContext* ctx, std::uint32_t mask) {
  return ctx && ctx->work && (ctx->work->modelFlags & mask) != 0 ? 1 : 0;
}
int EnvJobControlOn() { return 1; }
int EnvUserCodeDefaultsOn() { return 0; }

const AllowedValueRow* TblGetAllowedValues() { return settings_data::kAllowedValueRows; }

namespace {

// The allowed-value rows by item id, the first row of an id where the table
// names it twice (as the walk of the table finds it). Built once: the
// table is constant.
struct AllowedValueIndex {
  std::vector<std::pair<std::int16_t, const AllowedValueRow*>> rows;
  AllowedValueIndex() {
    // The row with item id 0 ends the table, so 0 never becomes a key of the index.
    for (const AllowedValueRow* r = settings_data::kAllowedValueRows; r->itemId != 0; ++r) rows.emplace_back(r->itemId, r);
    // The sort has to be stable: rows with equal ids keep their table order, so the lower_bound in
    // Find lands on the earliest of them. With a plain sort, any of the duplicates could win.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  const AllowedValueRow* Find(std::int16_t itemId) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), itemId,
                               [](const auto& row, std::int16_t id) { return row.first < id; });
    // For an id that is absent, lower_bound stops at the next larger one or at the end, so the id
    // must be compared again before the row is used.
    return it != rows.end() && it->first == itemId ? it->second : nullptr;
  }
};

}  // namespace

// The index is built on the first call, and the language makes that initialisation safe when
// several threads arrive together. An item without a row allows no value at all: the answer is 0,
// not "unrestricted".
int TblIsValueAllowed(std::int16_t itemId, std::int32_t value) {
  static const AllowedValueIndex index;
  const AllowedValueRow* r = itemId != 0 ? index.Find(itemId) : nullptr;
  return r != nullptr && InList(r->values, r->count, value) ? 1 : 0;
}

// The index runs from 0 to 12, as entry 13 is the end row; anything outside gives 0.
int TblIsValueAllowedAt(int index, std::int32_t value) {
  return index >= 0 && index < 13 && InNumberedList(index, value) ? 1 : 0;
}

const CustomMediaRow* TblGetCustomMedia() { return kCustomMedia; }
const RestoreMapRow* TblGetRestoreItemMap() { return settings_data::kRestoreMapRows.data(); }
const ResolutionRow* TblGetResolutions() { return kResolutions; }
const LanguageRow* TblGetLanguages() { return kLanguages; }
const ItemControlRow* TblGetItemControls() { return kItemControls; }
// kItemControls has no end row, so a walk through TblGetItemControls needs this count as its
// limit.
int TblCountItemControls() { return static_cast<int>(std::size(kItemControls)); }

// Returns a pointer into the constant table, which stays valid for the life of the process, or
// null for an item without a control. Callers have to test for null.
const ItemControlRow* CtxFindItemControl(std::int16_t itemId) {
  for (const ItemControlRow& r : kItemControls) {
    if (r.itemId == itemId) return &r;
  }
  return nullptr;
}

const TraySwitchRow* TblGetTraySwitches() { return kTraySwitches; }
const SizeLimitTrayRow* TblGetSizeLimitTrays() { return kSizeLimitTrays; }
int CtxIsPaperInClassList(SettingsContext*, std::int32_t) { return 0; }

const DeviceMapRow* TblGetDeviceOptionMap() { return settings_data::kDeviceOptionMapRows; }
const DeviceMapRow* TblGetBidiTrayFields() { return settings_data::kBidiTrayFieldsRows; }
const DeviceMapRow* TblGetBidiTrayOrients() { return settings_data::kBidiTrayOrientsRows; }
const DeviceMapRow* TblGetBidiTrayPapers() { return settings_data::kBidiTrayPapersRows; }
const DeviceMapRow* TblGetBidiTrayMedia() { return settings_data::kBidiTrayMediaRows; }
const DeviceMapRow* TblGetBidiTrayLocks() { return settings_data::kBidiTrayLocksRows; }
const DeviceMapRow* TblGetBidiTrayCodes() { return settings_data::kBidiTrayCodesRows; }
const DeviceMapRow* TblGetBidiPapers() { return settings_data::kBidiPapersRows; }
const DeviceMapRow* TblGetBidiPapers2() { return settings_data::kBidiPapers2Rows; }
const DeviceMapRow* TblGetBidiMedia() { return settings_data::kBidiMediaRows; }
// Indexes 0 to 5 share the empty table and others give null. TblMapDeviceCode accepts both and
// returns 0, so the result can be passed on unchecked.
const DeviceMapRow* TblGetBidiModelOverride(int index) { return index >= 0 && index < 6 ? kNoOverride : nullptr; }

// The walk ends only where both fields are 0, so a row with one zero field is still data. The
// first match wins. A result of 0 can mean an unknown code, a null table or a row that maps to 0;
// the caller cannot tell which.
std::uint32_t TblMapDeviceCode(const DeviceMapRow* table, std::uint32_t deviceCode) {
  for (const DeviceMapRow* r = table; r && (r->driverValue != 0 || r->deviceCode != 0); ++r) {
    if (r->deviceCode == deviceCode) return r->driverValue;
  }
  return 0;
}

// Both texts are 14 characters long and differ only in the fourth. CtxBuildOtherText overwrites
// positions 12 and 13, so a text of another length or layout would break it.
const char* TblGetDriverTypeText(BYTE driverType) { return driverType != 0 ? "E702870207d00a" : "E703870207d00a"; }

void CtxBuildOtherText(SettingsContext* ctx) {
  SettingsItem* item = CtxFindItem(ctx, item::kdmOther);
  if (item == nullptr) return;
  // kdmOther is 33 bytes; the text is 14 characters and its terminator.
  char text[64] = {};
  std::uint32_t size = ItemTypeSize(item->type);
  // The item's size bounds the copy, so it must fit the local buffer. Size 0 is refused as well,
  // because size - 1 would wrap round to a huge count.
  if (size == 0 || size > sizeof text) return;
  // At most size - 1 characters are copied into a zeroed buffer, so a terminator remains even if
  // the text is cut.
  std::strncpy(text, TblGetDriverTypeText(static_cast<BYTE>(CtxGetItemValue(ctx, item::kdmDriverType))), size - 1);
  // From a memory value of 192 the final "0a" becomes "14", so E702870207d00a turns into
  // E702870207d014. Size must exceed 14 so that both characters and the terminator fit in the
  // item.
  if (CtxGetItemValue(ctx, item::kdmPrinterMemory) >= 192 && size > 14) {
    text[12] = '1';
    text[13] = '4';
  }
  // The text travels as an integer holding its address. The buffer is on the stack, so that
  // address is good only until this function returns.
  CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(text));
}

// A wider set than BidiNormaliseFinisher acts on: 137, 138 and 145 count as finisher codes here
// but reach the default branches there. Code 0 is the reverse, not a finisher code here but with a
// case of its own there.
int BidiIsFinisherCode(std::uint32_t code) {
  switch (code) {
    case 132: case 133: case 134: case 142: case 137: case 138: case 12: case 145:
      return 1;
    default:
      return 0;
  }
}

// The flag is set to 1 on a match and otherwise left untouched, so the caller must initialise it.
// It may be null.
void BidiSetOneStepCount(std::uint16_t itemId, std::uint32_t deviceCode, int* outFlag, SettingsContext* ctx) {
  if (itemId == item::kdmSourceOptionType1Step && deviceCode == 101) {
    CtxSetItemValue(ctx, item::kdm1StepOptionNum, 1);
    if (outFlag) *outFlag = 1;
  }
}

// Replaces two general finisher items with the specific item that the device code selects. Each
// general item that is on gets its own switch, which sets the specific item and clears rivals,
// often the counterpart in the other family. The order matters when both are on: with code 132 the
// first switch sets kdmOutputOptionTypeFin2000NA, then the second clears it and sets
// kdmOutputOption2TypeFIN4NA2, so the second family wins.
void BidiNormaliseFinisher(std::uint32_t code, SettingsContext* ctx) {
  struct Set {
    std::uint16_t item;
    std::uint8_t value;
  };
  auto apply = [ctx](std::initializer_list<Set> sets) {
    for (const Set& s : sets) CtxSetItemValue(ctx, s.item, s.value);
  };
  using namespace item;
  if (CtxGetItemValue(ctx, kdmOutputOptionTypeFin2000) != 0) {
    switch (code) {
      case 0:
        apply({{kdmOutputOptionTypeFin2000NoPunch, 1}, {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      case 132:
        apply({{kdmOutputOptionTypeFin2000NA, 1}, {kdmOutputOption2TypeFIN4NA2, 0},
               {kdmOutputOptionTypeFin2000NoPunch, 0}});
        break;
      // Code 133 selects the EU item in this family; in the other family code 12 does, and 133 has
      // a different effect.
      case 133:
        apply({{kdmOutputOptionTypeFin2000EU, 1}, {kdmOutputOptionTypeFin2000NoPunch, 0}});
        break;
      case 134:
        apply({{kdmOutputOptionTypeFin2000NE, 1}, {kdmOutputOption2TypeFIN4NE, 0},
               {kdmOutputOptionTypeFin2000NoPunch, 0}});
        break;
      default: break;
    }
  }
  // Cleared whatever the code was, even one the switch does not know. The specific items are then
  // left as they were.
  CtxSetItemValue(ctx, kdmOutputOptionTypeFin2000, 0);
  if (CtxGetItemValue(ctx, kdmOutputOption2TypeFin1Dom) != 0) {
    switch (code) {
      case 0:
        apply({{kdmOutputOption2TypeFIN4NoPunch, 1}, {kdmOutputOptionTypeFin2000NoPunch, 0}});
        break;
      case 132:
        apply({{kdmOutputOption2TypeFIN4NA2, 1}, {kdmOutputOptionTypeFin2000NA, 0},
               {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      case 12:
        apply({{kdmOutputOption2TypeFIN4EU, 1}, {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      case 134:
        apply({{kdmOutputOption2TypeFIN4NE, 1}, {kdmOutputOptionTypeFin2000NE, 0},
               {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      case 142:
        apply({{kdmOutputOption2TypeFin2Dom, 1}, {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      // Sets nothing to 1: this code only clears the EU item and both no-punch items.
      case 133:
        apply({{kdmOutputOptionTypeFin2000EU, 0}, {kdmOutputOptionTypeFin2000NoPunch, 0},
               {kdmOutputOption2TypeFIN4NoPunch, 0}});
        break;
      default: break;
    }
  }
  CtxSetItemValue(ctx, kdmOutputOption2TypeFin1Dom, 0);
}

// Bit 2 is off in the build words, so the upper limit starts at 0x7E and a character such as 0xE9
// is refused until EnvSwitchFeatureBit turns the bit on. Backspace (0x08) passes under either
// limit. A kind other than 1 or 2 accepts nothing.
int StrIsAllowedChar(std::uint16_t ch, int kind) {
  bool extended = EnvTestFeatureBit(2) != 0;
  std::uint16_t top = extended ? 0xFF : 0x7E;
  bool printable = ch == 0x08 || (ch >= 0x20 && ch <= top);
  switch (kind) {
    case 1:
      // Kind 1 refuses the double quote in both modes, but the colon only while the extended range
      // is off.
      if (ch == '"' || (!extended && ch == ':')) return 0;
      return printable ? 1 : 0;
    case 2:
      return printable ? 1 : 0;
    default:
      return 0;
  }
}

int CtxIsAnyLockOn(SettingsContext* ctx) {
  // Walks the ids by number with both ends included, so the lock items must stay consecutive in
  // item_ids.h. An unrelated id placed between them would count as a lock.
  for (std::uint16_t id = item::kdmLock000InfoBitDefault; id <= item::kdmLock001InfoBit7; ++id) {
    if (Locked(ctx, id)) return 1;
  }
  return 0;
}
// Each of these queries reads a single item. None of them falls back on the default lock, so a
// caller that cares about both has to ask for both.
int CtxIsDefaultLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitDefault); }
int CtxIsTrayLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitTray); }
int CtxIsMediaLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitMedia); }
int CtxIsNupKindLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitNupKind); }
int CtxIsNupKindAllLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitNupKindAll); }
int CtxIsDuplexLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitDuplex); }
int CtxIsPrintTypeLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitPrintType); }
int CtxIsResolutionLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock000InfoBitResolution); }
int CtxIsColorLocked(SettingsContext* ctx) { return Locked(ctx, item::kdmLock001InfoBitColor); }

// The language sections share the language helpers' fallback: a value the
// table does not know names the "us" section, as every other language reader.
const WCHAR* IniGetLangSection(SettingsContext* ctx) { return CtxGetLanguageSection(ctx); }

// Gives the same section name as IniGetLangSection, so shared and language entries are looked up
// under one heading.
const WCHAR* IniGetSharedSection(SettingsContext* ctx) { return IniGetLangSection(ctx); }
const WCHAR* IniGetPrinterSection(SettingsContext* ctx) { return CtxGetPrinterName(ctx); }
const WCHAR* IniGetCmmSection(SettingsContext* ctx) { return CtxGetLanguageCode(ctx); }
