// The capability handlers that answer a number, one end of a margin range in
// 0.1 mm, or a packed record written into the caller's buffer.
#include <cstring>

#include "api_caps_handlers.h"
#include "api_rules.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"

namespace {

// CapsColourRange answers this when the id has no row or the record can't be read. As an int32 it
// is 65535, not negative, so a caller has to compare with the value itself and can't test the
// sign.
constexpr std::int32_t kNoColourRange = 0xFFFF;
constexpr std::uint32_t kMarginDotsPerInch = 1200;
// Kinds of the short custom-size limit.
constexpr std::int32_t kCustomSizeMaximum16 = 5;
constexpr std::int32_t kCustomSizeMinimum16 = 4;

// Capabilities that answer the text length limit of a setting's node.
struct TextLimitRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
};
constexpr TextLimitRow kTextLimitRows[] = {{83, 207}, {90, 1112}, {91, 1113}};

// Capabilities that answer one end of a colour adjustment's range.
struct ColourRangeRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
  bool upper;
};
constexpr ColourRangeRow kColourRangeRows[] = {
    {258, 138, true}, {259, 138, false}, {260, 139, true}, {261, 139, false},
    {262, 140, true}, {263, 140, false}, {264, 141, true}, {265, 141, false},
};

// Capabilities that answer one end of a margin range: the reader of the
// pair, which of its two settings, which end.
using PairRangeReader = int (*)(SettingsContext*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);
enum class PairSide : int { First = 0, Second = 1 };
// One row per range end. The reader fills both ends of a side at once, so the rows for ids 35 and
// 36 make the same call and differ just in whether hi or lo is kept.
struct MarginRangeRow {
  std::uint32_t capabilityId;
  PairRangeReader read;
  PairSide side;
  bool upper;
};
constexpr MarginRangeRow kMarginRangeRows[] = {
    {26, MdlGetMarginRange, PairSide::First, true},        {27, MdlGetMarginRange, PairSide::First, false},
    {28, MdlGetMarginRange, PairSide::Second, true},       {29, MdlGetMarginRange, PairSide::Second, false},
    {35, MdlGetShiftMarginRange, PairSide::First, true},   {36, MdlGetShiftMarginRange, PairSide::First, false},
    {37, MdlGetShiftMarginRange, PairSide::Second, true},  {38, MdlGetShiftMarginRange, PairSide::Second, false},
    {113, MdlGetCreepMarginRange, PairSide::First, true},  {114, MdlGetCreepMarginRange, PairSide::First, false},
    {115, MdlGetCreepMarginRange, PairSide::Second, true}, {116, MdlGetCreepMarginRange, PairSide::Second, false},
};

// Linear search; the first row with the id wins. The pointer leads into one of the constant tables
// above, so it stays valid and must not be freed. An id without a row gives nullptr, and each
// handler picks its own answer for that.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::uint32_t id) {
  for (const Row& r : rows)
    if (r.capabilityId == id) return &r;
  return nullptr;
}

// False means no record could be read. What that becomes is up to the handler: -1 for the
// separation cycle, kNoColourRange for the colour ranges.
bool NumericRecord(SettingsContext* ctx, std::uint16_t setting, NumericValueRecord* out) {
  return MdlReadNumericRecord(MdlFindItemNode(setting, ctx), out);
}

// 1200-dpi dots to 0.1 mm, the smallest number of units whose dots cover the
// value; a negative bound (a shift to the other side) keeps its sign.
std::int32_t MarginToMm10(std::int32_t dots) {
  // The negation runs in 64 bits because the lowest int32 has no positive counterpart. For example
  // -1200 dots become the magnitude 1200, which is one inch or 254 units, and the last step puts
  // the sign back: -254.
  const auto magnitude = static_cast<std::uint32_t>(dots < 0 ? -static_cast<std::int64_t>(dots) : dots);
  const auto mm10 = static_cast<std::int32_t>(
      UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10), magnitude, kMarginDotsPerInch));
  return dots < 0 ? -mm10 : mm10;
}

}  // namespace

std::int32_t CapsMachineColour(SettingsContext* ctx, std::uint32_t, void*) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmMachineTypeColor));
}

std::int32_t CapsMaxCopies(SettingsContext* ctx, std::uint32_t, void*) { return MdlGetMaxCopies(ctx); }

// Two ways to have no cycle: 0 when the separation sheet is not offered, -1 when it is offered but
// the cycle's record can't be read.
std::int32_t CapsSeparationCycle(SettingsContext* ctx, std::uint32_t, void*) {
  if (ApiIsItemOffered(ctx, item::kdmExtOutput2SeparationSheet, 0, kApiTestDisabled) == 0) return 0;
  NumericValueRecord range{};
  if (!NumericRecord(ctx, item::kdmSeparationSheetCycle, &range)) return -1;
  return static_cast<std::int16_t>(range.maximum);
}

// The record comes from the effective node, not from MdlFindItemNode as in NumericRecord. An
// unknown id and an unreadable record both answer 0, so 0 can't be told from a stored limit of 0.
std::int32_t CapsTextLimit(SettingsContext* ctx, std::uint32_t capabilityId, void*) {
  const TextLimitRow* row = FindRow(kTextLimitRows, capabilityId);
  if (row == nullptr) return 0;
  StringValueRecord text{};
  if (!MdlReadStringRecord(ApiGetEffectiveNode(row->setting, ctx), &text)) return 0;
  return static_cast<std::uint16_t>(text.maxLength);
}

std::int32_t CapsAuthenticationMode(SettingsContext* ctx, std::uint32_t, void*) {
  if (ApiIsItemOffered(ctx, item::kdmPrnFuncAuthenticationMode, 0, kApiTestDisabled) == 0) return 0;
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode));
}

// The test and the value use different items: the chapter selection decides whether there is an
// answer, and wdmChapterMax supplies it.
std::int32_t CapsChapterMax(SettingsContext* ctx, std::uint32_t, void*) {
  if (ApiIsItemOffered(ctx, item::kdmFuncSelectChapter, 0, kApiTestDisabled) == 0) return 0;
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::wdmChapterMax));
}

std::int32_t CapsColourRange(SettingsContext* ctx, std::uint32_t capabilityId, void*) {
  const ColourRangeRow* row = FindRow(kColourRangeRows, capabilityId);
  NumericValueRecord range{};
  if (row == nullptr || !NumericRecord(ctx, row->setting, &range)) return kNoColourRange;
  // The end is cut to 16 bits and answered unsigned, so a minimum of -50 comes out as 65486. A
  // caller that wants the sign has to read the low 16 bits as a signed number.
  return static_cast<std::uint16_t>(row->upper ? range.maximum : range.minimum);
}

// Id 36, for example, finds the shift margin reader, the first side and the lower end, so lo is
// converted and answered. An unknown id or a side without a range gives -1.
std::int32_t CapsMarginRange(SettingsContext* ctx, std::uint32_t capabilityId, void*) {
  const MarginRangeRow* row = FindRow(kMarginRangeRows, capabilityId);
  if (row == nullptr) return -1;
  // Only the side asked for must have a range.
  std::int32_t lo = 0, hi = 0;
  const bool first = row->side == PairSide::First;
  const int found = first ? row->read(ctx, &lo, &hi, nullptr, nullptr) : row->read(ctx, nullptr, nullptr, &lo, &hi);
  if (found == 0) return -1;
  return MarginToMm10(row->upper ? hi : lo);
}

std::int32_t CapsCustomSize16(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  constexpr std::uint32_t kLargest = 13;
  // Each id but 13 asks for the minimum, so a new id routed here would get that without an error.
  const std::int32_t which = capabilityId == kLargest ? kCustomSizeMaximum16 : kCustomSizeMinimum16;
  // The packed answer is the same with or without a buffer.
  std::int16_t size[2] = {};
  const std::uint32_t packed = MdlGetFreeSizeLimit16(ctx, size, which);
  if (buffer != nullptr) std::memcpy(buffer, size, sizeof size);
  return static_cast<std::int32_t>(packed);
}

std::int32_t CapsCustomSize32(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  constexpr std::uint32_t kLargest = 124;
  std::int32_t size[2] = {};
  const int result = MdlGetFreeSizeLimit32(ctx, size, capabilityId == kLargest ? 1 : 0);
  // Copied whatever the result is; the buffer must hold 8 bytes. Two 32-bit sizes don't fit in the
  // return value, so unlike the 16-bit handler this one hands them over through the buffer alone.
  if (buffer != nullptr) std::memcpy(buffer, size, sizeof size);
  return result;
}

std::int32_t CapsScaleLimit(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  constexpr std::uint32_t kLargest = 20;
  // {horizontal, vertical}; both ranges must exist.
  std::int16_t scale[2] = {};
  // The argument position picks the end: the third receives the largest scale, the second the
  // smallest, and null marks the end not wanted.
  const int found = capabilityId == kLargest ? MdlGetScaleRange(ctx, nullptr, scale)
                                             : MdlGetScaleRange(ctx, scale, nullptr);
  // Leaves before the copy, so on -1 the caller's buffer keeps its old content.
  if (found == 0) return -1;
  if (buffer != nullptr) std::memcpy(buffer, scale, sizeof scale);
  // Vertical goes in the high half, horizontal in the low: {100, 200} packs to 200 * 65536 + 100 =
  // 13107300. The casts to 16 bits come first because a negative horizontal value would otherwise
  // spread its sign bits over the vertical half.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(scale[1])) << 16) |
                                   static_cast<std::uint16_t>(scale[0]));
}
