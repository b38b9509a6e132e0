// The application exchange block: the request applied in the merge, the
// answer written on a copy out.
#include "code64/ui64/entry/exchange_block.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/pjl/pjl_options.h"

namespace {

// The items a request may set, in the bit order of the changed-items mask.
constexpr std::uint16_t kExchangeItems[] = {
    item::kdmRidIzedir,       item::kdmDstResolutionW,   item::kdmOutPaperSize,     item::kdmOutputTrayID,
    item::kdmFuncSelectScale, item::kdmFuncSelectNup,    item::kdmFuncSelectDuplex, item::kdmFuncSelectSort,
    item::kdmFuncSelectPunch, item::kdmFuncSelectStaple, item::kdmScaleType,        item::kdmScaleH,
    item::kdmNUPPOSTKind,     item::kdmNUPType,          item::kdmDuplexType,       item::kdmSortType,
    item::kdmPunchType,       item::kdmStapleType,       item::kdmExtPrintArea,
};

// The finisher table, ended by its end row.
constexpr UiFinisherRow kFinisherRows[] = {
    {10049, -1, 5},
    {10050, -1, 7},
    {10058, 31, 32},
    {10059, 33, 34},
    {10060, -1, 36},
    {10061, 37, 38},
    {10074, 31, 32},
    {10075, 31, 32},
    {10076, 31, 32},
    {10077, 31, 32},
    {10078, 6, 7},
    {10079, 6, 7},
    {10080, 6, 7},
    {10081, 6, 7},
    {10082, 39, 40},
    {10083, 42, 43},
    {10084, 44, 45},
    {10086, 39, 40},
    {10087, 39, 40},
    {10088, 39, 40},
    {10089, 39, 40},
    {10090, 42, 43},
    {10091, 42, 43},
    {10092, 42, 43},
    {10093, 42, 43},
    {10094, 44, 45},
    {10095, 44, 45},
    {10096, 44, 45},
    {10097, 44, 45},
    {10098, -1, 33},
    {10099, -1, 33},
    {10100, -1, 33},
    {10101, -1, 33},
    {10102, -1, 33},
    {10103, -1, 33},
    {-1, 0, 0},
};
constexpr std::size_t kFinisherRowCount = std::size(kFinisherRows) - 1;

// A request byte and the value it stands for.
struct ByteValue {
  std::uint8_t byte;
  std::int32_t value;
};

// The value a table gives a request byte; -1 for a byte it does not list.
template <std::size_t N>
std::int32_t Lookup(const ByteValue (&table)[N], std::uint8_t byte) {
  for (const ByteValue& row : table) {
    if (row.byte == byte) return row.value;
  }
  return -1;
}

// Duplex, sorting and punch: bytes 2, 3, 4 switch the function on with a
// type; staple (byte 5) likewise.
constexpr ByteValue kDuplexTypes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr ByteValue kSortTypes[] = {{2, 1}, {3, 4}, {4, 6}};
constexpr ByteValue kPunchTypes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr ByteValue kStapleTypes[] = {{2, 34}, {3, 33},  {4, 50},  {6, 50},  {11, 50}, {5, 49},
                                      {7, 49}, {12, 49}, {8, 65},  {9, 67},  {10, 66}};
// Output bins of byte 6 (5 to 13, 14 and 15 are worked out).
constexpr ByteValue kOutputBins[] = {{1, 0}, {2, 2}, {3, 13}, {4, 4}, {16, 14}, {17, 1}};
constexpr ByteValue kResolutions[] = {{1, 400}, {2, 600}, {3, 1200}};
constexpr ByteValue kExtPrintAreas[] = {{1, 0}, {2, 1}};
constexpr ByteValue kOutPaperSizes[] = {{1, 8},  {2, 9},   {3, 11},   {4, 70},   {5, 12},  {6, 13},
                                        {7, 88}, {8, 1},   {9, 5},    {10, 43},  {11, 6},  {12, 3},
                                        {13, 267}, {14, 268}, {15, 66}, {18, 269}};
// The scaling presets 0x4001 to 0x4007, in per cent.
constexpr std::uint16_t kScalePresetBase = 0x4000;
constexpr std::int32_t kScalePresets[] = {67, 70, 75, 80, 88, 100, 115};
// N-up: byte 12 -> {kdmNUPPOSTKind, kdmNUPType}; byte 2's type follows the
// orientation.
struct NupRow {
  std::uint8_t byte;
  std::int32_t kind;
  std::int32_t type;
};
constexpr NupRow kNupRows[] = {{3, 1, 2}, {4, 2, 33}, {5, 2, 34}, {6, 2, 37}, {7, 2, 38}};
constexpr std::uint8_t kNupTwoPages = 2;
constexpr std::int32_t kNupTypePortrait = 1, kNupTypeLandscape = 3;
constexpr short kOrientPortrait = 1;  // dmOrientation

// Request bytes.
enum : int {
  kByteKind = 0,
  kBytePresent = 1,
  kByteDuplex = 2,
  kByteSort = 3,
  kBytePunch = 4,
  kByteStaple = 5,
  kByteOutputBin = 6,
  kByteResolution = 7,
  kByteExtPrintArea = 8,
  kByteScaleLow = 10,
  kByteScaleHigh = 11,
  kByteNup = 12,
  kByteOutPaper = 13,
};
constexpr std::uint8_t kRequestPresent = 1;
// The byte values every setting shares: leave it, switch it off.
constexpr std::uint8_t kUnchanged = 0, kOff = 1;
// Output bins of byte 6 that are the byte plus 10, and the finisher's.
constexpr std::uint8_t kFirstPlainBin = 5, kLastPlainBin = 13, kBinOffset = 10;
constexpr std::uint8_t kFinisherSecondBin = 14, kFinisherFirstBin = 15;

std::uint64_t Stored(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// A function item with its type item: off, on with the type the table gives
// (-1 for a byte it does not list).
template <std::size_t N>
std::uint32_t ApplyFunction(SettingsContext* ctx, std::uint8_t byte, std::uint16_t funcItem, std::uint16_t typeItem,
                            const ByteValue (&types)[N]) {
  if (byte == kUnchanged) return 0;
  if (byte == kOff) return UiSetExchangeItem(ctx, funcItem, 0);
  return UiSetExchangeItem(ctx, funcItem, 1) | UiSetExchangeItem(ctx, typeItem, Stored(Lookup(types, byte)));
}

// A plain item: the value the table gives, -1 for a byte it does not list.
template <std::size_t N>
std::uint32_t ApplyValue(SettingsContext* ctx, std::uint8_t byte, std::uint16_t item, const ByteValue (&values)[N]) {
  if (byte == kUnchanged) return 0;
  return UiSetExchangeItem(ctx, item, Stored(Lookup(values, byte)));
}

std::uint32_t ApplyOutputBin(SettingsContext* ctx, std::uint8_t byte) {
  if (byte == kUnchanged) return 0;
  std::int32_t bin = Lookup(kOutputBins, byte);
  if (byte >= kFirstPlainBin && byte <= kLastPlainBin) bin = byte + kBinOffset;
  if (byte == kFinisherSecondBin) bin = UiFindInstalledFinisher(ctx)->secondCode;
  if (byte == kFinisherFirstBin) bin = UiFindInstalledFinisher(ctx)->firstCode;
  return UiSetExchangeItem(ctx, item::kdmOutputTrayID, Stored(bin));
}

std::uint32_t ApplyScale(SettingsContext* ctx, std::uint16_t scale) {
  if (scale == 0) return 0;
  std::int32_t percent = scale;
  if (scale > kScalePresetBase && scale <= kScalePresetBase + std::size(kScalePresets)) {
    percent = kScalePresets[scale - kScalePresetBase - 1];
  }
  return UiSetExchangeItem(ctx, item::kdmScaleH, Stored(percent)) |
         UiSetExchangeItem(ctx, item::kdmFuncSelectScale, 1) | UiSetExchangeItem(ctx, item::kdmScaleType, 1);
}

std::uint32_t ApplyNup(SettingsContext* ctx, std::uint8_t byte) {
  if (byte == kUnchanged) return 0;
  if (byte == kOff) return UiSetExchangeItem(ctx, item::kdmFuncSelectNup, 0);
  std::int32_t kind = -1, type = -1;
  if (byte == kNupTwoPages) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(ctx->block);
    kind = 1;
    type = dm->dmOrientation == kOrientPortrait ? kNupTypePortrait : kNupTypeLandscape;
  }
  for (const NupRow& row : kNupRows) {
    if (row.byte == byte) {
      kind = row.kind;
      type = row.type;
    }
  }
  std::uint32_t mask = UiSetExchangeItem(ctx, item::kdmFuncSelectNup, 1);
  if (kind >= 0) mask |= UiSetExchangeItem(ctx, item::kdmNUPPOSTKind, Stored(kind));
  return mask | UiSetExchangeItem(ctx, item::kdmNUPType, Stored(type));
}

// Bytes 2 to 13 onto the context's DEVMODE; the rules of the items set.
void ApplySettings(SettingsContext* ctx, const BYTE* request) {
  std::uint32_t mask = UiSetExchangeItem(ctx, item::kdmRidIzedir, 0);
  mask |= ApplyFunction(ctx, request[kByteDuplex], item::kdmFuncSelectDuplex, item::kdmDuplexType, kDuplexTypes);
  mask |= ApplyFunction(ctx, request[kByteSort], item::kdmFuncSelectSort, item::kdmSortType, kSortTypes);
  // dmCollate follows the sorting state, whatever byte 3 held.
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx->block);
  dm->dmCollate = CtxGetItemValue(ctx, item::kdmFuncSelectSort) != 0 ? 1 : 0;
  mask |= ApplyFunction(ctx, request[kBytePunch], item::kdmFuncSelectPunch, item::kdmPunchType, kPunchTypes);
  mask |= ApplyFunction(ctx, request[kByteStaple], item::kdmFuncSelectStaple, item::kdmStapleType, kStapleTypes);
  mask |= ApplyOutputBin(ctx, request[kByteOutputBin]);
  mask |= ApplyValue(ctx, request[kByteResolution], item::kdmDstResolutionW, kResolutions);
  // The asked resolution becomes the DEVMODE's print quality too, which the
  // merge that follows takes every resolution from; alone, the item would
  // be overwritten by the old print quality there.
  if (request[kByteResolution] != kUnchanged) DmSyncResolutionFromDst(ctx->block, ctx);
  mask |= ApplyValue(ctx, request[kByteExtPrintArea], item::kdmExtPrintArea, kExtPrintAreas);
  // The scale is little-endian, read byte by byte.
  const auto scale = static_cast<std::uint16_t>(request[kByteScaleLow] | (request[kByteScaleHigh] << 8));
  mask |= ApplyScale(ctx, scale);
  mask |= ApplyNup(ctx, request[kByteNup]);
  mask |= ApplyValue(ctx, request[kByteOutPaper], item::kdmOutPaperSize, kOutPaperSizes);
  UiApplyExchangeRules(ctx, mask);
  DmUpdateDstGeometry(ctx->block, ctx);
  DmSetPublicDuplex(ctx);
}

// The context's DEVMODE over the incoming one.
void CopyOut(SettingsContext* ctx, BYTE* incoming) { std::memcpy(incoming, ctx->block, kDmTotalSize); }

// The allowed values of the job options among those the answer has a bit
// for (a value with no bit adds nothing to it): a size query, then the list.
// False when its memory cannot be had; values null with count 0 for none.
bool AllowedValues(SettingsContext* ctx, std::uint16_t item, const PjlValueSet& asked, std::int32_t** values,
                   std::int32_t* count) {
  *values = nullptr;
  *count = 0;
  // A list of up to kShortList values comes in one question; a longer one
  // is asked for its size first.
  constexpr std::int32_t kShortList = 64;
  std::int32_t shortList[kShortList];
  std::int32_t needed = 0;
  const int sized = PjlListAllowedValuesAmong(ctx, item, asked, kShortList, shortList, &needed);
  if (sized < 0) return false;
  if (needed <= 0) return true;
  *values = static_cast<std::int32_t*>(MemAllocZero(sizeof(std::int32_t) * static_cast<std::size_t>(needed)));
  if (*values == nullptr) return false;
  if (sized == 0) {
    std::memcpy(*values, shortList, sizeof(std::int32_t) * static_cast<std::size_t>(needed));
    *count = needed;
  } else if (PjlListAllowedValuesAmong(ctx, item, asked, needed, *values, count) != 0) {
    *count = 0;
  }
  return true;
}

// Bit i of the answer byte when code is codes[i].
template <std::size_t N>
std::uint8_t BitOf(const std::int32_t (&codes)[N], std::int32_t code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return static_cast<std::uint8_t>(1u << i);
  }
  return 0;
}

// The answer bytes and the codes their bits stand for.
constexpr std::int32_t kAnswerSortTypes[] = {1, 4, 6};
constexpr std::int32_t kAnswerPunchTypes[] = {1, 2, 3};
constexpr std::int32_t kAnswerStaplesA[] = {34, 33, 18, 17, 2, 1, 65, 67};
constexpr std::int32_t kAnswerStaplesB[] = {66, 50, 49};
constexpr std::int32_t kAnswerBinsA[] = {0, 2, 13, 4, 15, 16, 17, 18};
constexpr std::int32_t kAnswerBinsB[] = {19, 20, 21, 22, 23, -2, -2, 14};  // bits 5, 6: the finisher codes
constexpr std::int32_t kAnswerResolutions[] = {400, 600, 1200};
constexpr std::int32_t kAnswerPapersA[] = {8, 9, 11, 70, 12, 13, 88, 1};
constexpr std::int32_t kAnswerPapersB[] = {5, 43, 6, 3, 267, 268, 66};
constexpr std::int32_t kAnswerPapersC[] = {-2, 269};
constexpr std::uint8_t kAnswerDuplexUnit = 7, kAnswerBinsAlways = 0x02;
constexpr std::uint8_t kAnswerFinisherSecond = 0x20, kAnswerFinisherFirst = 0x40;
constexpr int kAnswerFinisherFirstSelector = 64;
// The codes of a list's answer bytes, in one array.
template <std::size_t... N>
constexpr std::array<std::int32_t, (N + ...)> Joined(const std::int32_t (&... parts)[N]) {
  std::array<std::int32_t, (N + ...)> all{};
  std::size_t at = 0;
  ((std::copy(parts, parts + N, all.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return all;
}
constexpr auto kAskedStaples = Joined(kAnswerStaplesA, kAnswerStaplesB);
constexpr auto kAskedPapers = Joined(kAnswerPapersA, kAnswerPapersB, kAnswerPapersC);
template <std::size_t N>
constexpr PjlValueSet Asked(const std::array<std::int32_t, N>& codes) {
  return PjlValueSet{codes.data(), N};
}
template <std::size_t N>
constexpr PjlValueSet Asked(const std::int32_t (&codes)[N]) {
  return PjlValueSet{codes, N};
}
// Fixed answer bytes.
constexpr std::uint8_t kAnswerByte3 = 3, kAnswerByte11 = 1, kAnswerByte12 = 63, kAnswerByte17 = 1;

// The lists an answer reads; freed on destruction.
struct AnswerLists {
  std::int32_t* sorts = nullptr;
  std::int32_t* punches = nullptr;
  std::int32_t* staples = nullptr;
  std::int32_t* papers = nullptr;
  std::uint32_t* bins = nullptr;
  std::int32_t* resolutions = nullptr;
  std::int32_t sortCount = 0, punchCount = 0, stapleCount = 0, paperCount = 0, binCount = 0, resolutionCount = 0;
  ~AnswerLists() {
    MemFree(sorts);
    MemFree(punches);
    MemFree(staples);
    MemFree(papers);
    MemFree(bins);
    MemFree(resolutions);
  }
};

bool ReadAnswerLists(SettingsContext* ctx, AnswerLists& l) {
  if (!AllowedValues(ctx, item::kdmSortType, Asked(kAnswerSortTypes), &l.sorts, &l.sortCount) ||
      !AllowedValues(ctx, item::kdmPunchType, Asked(kAnswerPunchTypes), &l.punches, &l.punchCount) ||
      !AllowedValues(ctx, item::kdmStapleType, Asked(kAskedStaples), &l.staples, &l.stapleCount) ||
      !AllowedValues(ctx, item::kdmOutPaperSize, Asked(kAskedPapers), &l.papers, &l.paperCount)) {
    return false;
  }
  const std::int32_t bins = UiListOfferedBins(ctx, nullptr, 0);
  if (bins > 0) {
    l.bins = static_cast<std::uint32_t*>(MemAllocZero(sizeof(std::uint32_t) * static_cast<std::size_t>(bins)));
    if (l.bins == nullptr) return false;
    l.binCount = std::max(UiListOfferedBins(ctx, l.bins, bins), 0);
  }
  // Resolutions are {x, y} pairs. A list shorter than kShortPairs pairs
  // comes in one question; one that may be longer is asked for its size
  // first.
  constexpr std::int32_t kShortPairs = 16;
  std::int32_t shortPairs[2 * kShortPairs];
  std::int32_t pairs = MdlListResolutions(ctx, shortPairs, kShortPairs, MdlResolutionMode::Pairs);
  const bool whole = pairs < kShortPairs;
  if (!whole) pairs = MdlListResolutions(ctx, nullptr, 0, MdlResolutionMode::Pairs);
  if (pairs > 0) {
    l.resolutions = static_cast<std::int32_t*>(MemAllocZero(sizeof(std::int32_t) * 2 * static_cast<std::size_t>(pairs)));
    if (l.resolutions == nullptr) return false;
    if (whole) {
      std::memcpy(l.resolutions, shortPairs, sizeof(std::int32_t) * 2 * static_cast<std::size_t>(pairs));
      l.resolutionCount = pairs;
    } else {
      l.resolutionCount = std::min(MdlListResolutions(ctx, l.resolutions, pairs, MdlResolutionMode::Pairs), pairs);
    }
  }
  return true;
}

void BuildAnswer(SettingsContext* ctx, const AnswerLists& l, BYTE* answer) {
  answer[1] = CtxGetItemValue(ctx, item::kdmSourceOptionTypeDuplex) != 0 ? kAnswerDuplexUnit : 0;
  for (std::int32_t i = 0; i < l.sortCount; ++i) answer[2] |= BitOf(kAnswerSortTypes, l.sorts[i]);
  answer[3] = kAnswerByte3;
  for (std::int32_t i = 0; i < l.punchCount; ++i) answer[4] |= BitOf(kAnswerPunchTypes, l.punches[i]);
  for (std::int32_t i = 0; i < l.stapleCount; ++i) {
    answer[5] |= BitOf(kAnswerStaplesA, l.staples[i]);
    answer[6] |= BitOf(kAnswerStaplesB, l.staples[i]);
  }
  answer[7] = kAnswerBinsAlways;
  for (std::int32_t i = 0; i < l.binCount; ++i) {
    const auto code = static_cast<std::int32_t>(l.bins[i]);
    const std::uint8_t a = BitOf(kAnswerBinsA, code), b = BitOf(kAnswerBinsB, code);
    answer[7] |= a;
    answer[8] |= b;
    if (a != 0 || b != 0) continue;
    if (UiIsFinisherCode(code, kUiFinisherSecondCode) != 0) answer[8] |= kAnswerFinisherSecond;
    if (UiIsFinisherCode(code, kAnswerFinisherFirstSelector) != 0) answer[8] |= kAnswerFinisherFirst;
  }
  for (std::int32_t i = 0; i < l.resolutionCount; ++i) {
    if (l.resolutions[2 * i] == l.resolutions[2 * i + 1]) answer[10] |= BitOf(kAnswerResolutions, l.resolutions[2 * i]);
  }
  answer[11] = kAnswerByte11;
  answer[12] = kAnswerByte12;
  for (std::int32_t i = 0; i < l.paperCount; ++i) {
    answer[13] |= BitOf(kAnswerPapersA, l.papers[i]);
    answer[14] |= BitOf(kAnswerPapersB, l.papers[i]);
    answer[15] |= BitOf(kAnswerPapersC, l.papers[i]);
  }
  answer[17] = kAnswerByte17;
}

}  // namespace

std::uint32_t UiSetExchangeItem(SettingsContext* ctx, std::uint16_t item, std::uint64_t value) {
  for (std::size_t bit = 0; bit < std::size(kExchangeItems); ++bit) {
    if (kExchangeItems[bit] != item) continue;
    CtxSetItemValue(ctx, item, value);
    return 1u << bit;
  }
  return 0;
}

void UiApplyExchangeRules(SettingsContext* ctx, std::uint32_t mask) {
  for (std::size_t bit = 0; bit < std::size(kExchangeItems); ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    const ItemNode* node = MdlFindItemNode(kExchangeItems[bit], ctx);
    if (node != nullptr) RuleApply(node, ctx);
  }
}

std::int32_t UiListOfferedValues(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity,
                                 std::uint16_t item) {
  return MdlListAllowedCodes32(ctx, buffer, capacity, item);
}

std::int32_t UiListOfferedBins(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity) {
  return UiListOfferedValues(ctx, buffer, capacity, item::kdmOutputTrayID);
}

const UiFinisherRow* UiFindInstalledFinisher(SettingsContext* ctx) {
  for (std::size_t i = 0; i < kFinisherRowCount; ++i) {
    if (CtxGetItemValue(ctx, static_cast<std::uint16_t>(kFinisherRows[i].item)) != 0) return &kFinisherRows[i];
  }
  return &kFinisherRows[kFinisherRowCount];
}

int UiIsFinisherCode(std::int32_t code, int selector) {
  for (std::size_t i = 0; i < kFinisherRowCount; ++i) {
    const UiFinisherRow& row = kFinisherRows[i];
    if ((selector == kUiFinisherSecondCode ? row.secondCode : row.firstCode) == code) return 1;
  }
  return 0;
}

int UiApplyExchangeRequest(SettingsContext* ctx, BYTE* incoming) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->work == nullptr || incoming == nullptr) return 1;
  BYTE request[kDmExchangeBlockSize];
  std::memcpy(request, incoming + kDmExchangeRequest, sizeof(request));
  if (request[kBytePresent] != kRequestPresent) return 1;
  ctx->work->workFlags |= DmMergeExchanged;
  switch (static_cast<UiExchangeKind>(request[kByteKind])) {
    case UiExchangeKind::Defaults:
      DmApplyDriverDefaults(ctx);
      CopyOut(ctx, incoming);
      return 1;
    case UiExchangeKind::Refresh:
      if (BidiQueryDevice(ctx) == 0) return 0;
      CopyOut(ctx, incoming);
      return 1;
    case UiExchangeKind::DefaultsReloadRefresh:
      DmApplyDriverDefaults(ctx);
      SyncLoadItemsByKind(ctx->printer, 2, ctx);
      CopyOut(ctx, incoming);
      if (BidiQueryDevice(ctx) == 0) return 0;
      CopyOut(ctx, incoming);
      return 1;
  }
  // The settings are worked out on the context's DEVMODE, which is put back
  // as it was afterwards.
  auto* saved = static_cast<BYTE*>(MemAllocZero(kDmTotalSize));
  if (saved == nullptr) return 0;
  std::memcpy(saved, ctx->block, kDmTotalSize);
  std::memcpy(ctx->block, incoming, kDmTotalSize);
  ApplySettings(ctx, request);
  CopyOut(ctx, incoming);
  std::memcpy(ctx->block, saved, kDmTotalSize);
  MemFree(saved);
  return 1;
}

int UiWriteExchangeAnswer(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 1;
  AnswerLists lists;
  if (!ReadAnswerLists(ctx, lists)) return 0;
  BYTE answer[kDmExchangeBlockSize] = {};
  BuildAnswer(ctx, lists, answer);
  CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmQvexCaps), reinterpret_cast<std::uintptr_t>(answer));
  CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmQvexMember), 0);
  return 1;
}
