// The capability handlers that answer a flag or a small enumeration: is a
// function offered with the current model, options and settings.
#include <algorithm>

#include "api_caps_dispatch.h"
#include "api_caps_handlers.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// CapsMarkSources leaves this entry out of its count, since it names no tray of its own.
constexpr std::uint32_t kSourceAll = 7;  // paper source "all trays"
constexpr std::uint32_t kColourMachine = 1;
constexpr std::uint64_t kColourLockAllowsColour = 2;
constexpr int kJobBinderTool = 2;
constexpr std::int16_t kAuthenticationPage = 4019;
// The position gives the answer (index plus one), so reordering or inserting pages changes what
// callers receive.
constexpr std::int16_t kTonerSavePages[] = {1006, 1029};  // answered 1 and 2
constexpr std::uint32_t kFunc1FlagsBit2 = 0x4;
constexpr std::uint32_t kFunc1FlagsBit9 = 0x200;
constexpr std::int32_t kFunc1Level = 15;
constexpr std::uint32_t kScaleTypes[] = {1, 2, 3};
constexpr std::uint16_t kCoverMediaItems[] = {404, 405, 406, 407, 409};
constexpr std::uint16_t kFoldingUnits[] = {10295, 10296, 10297};

// Capabilities that answer whether a setting is offered: not disabled by its
// rule, and with kApiTestHidden not hidden either.
struct OfferedRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
  // Passed unchanged to ApiIsItemOffered as the set of tests to apply.
  std::uint32_t tests;
};
// FindRow takes the first match, so a second row for an id would never be reached. Only 80 and 81
// also test for hidden; for the others a hidden setting can still count as offered.
constexpr OfferedRow kOfferedRows[] = {
    {31, 60, kApiTestDisabled},     {43, 184, kApiTestDisabled},
    {52, 213, kApiTestDisabled},    {53, 217, kApiTestDisabled},
    {78, 1098, kApiTestDisabled},   {79, 103, kApiTestDisabled},
    {80, 530, kApiTestDisabled | kApiTestHidden},
    {81, 531, kApiTestDisabled | kApiTestHidden},
    {84, 79, kApiTestDisabled},     {87, 601, kApiTestDisabled},
    {88, 386, kApiTestDisabled},    {94, 197, kApiTestDisabled},
    {96, 66, kApiTestDisabled},     {97, 70, kApiTestDisabled},
    {99, 69, kApiTestDisabled},     {101, 679, kApiTestDisabled},
    {102, 680, kApiTestDisabled},   {108, 537, kApiTestDisabled},
    {111, 81, kApiTestDisabled},    {112, 691, kApiTestDisabled},
    {117, 393, kApiTestDisabled},   {119, 394, kApiTestDisabled},
    {120, 10358, kApiTestDisabled}, {121, 218, kApiTestDisabled},
    {122, 219, kApiTestDisabled},   {123, 220, kApiTestDisabled},
};

// Capabilities that answer whether the model supports a setting.
struct SupportsRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
};
constexpr SupportsRow kSupportsRows[] = {
    {42, 183}, {44, 187}, {46, 202}, {48, 194},  {55, 144},  {60, 128},  {62, 138},
    {63, 139}, {64, 140}, {65, 141}, {69, 383},  {70, 163},  {71, 100},  {72, 193},
    {73, 174}, {257, 129}, {270, 176}, {273, 154}, {280, 196},
};

// Capabilities that answer 1 from an API level on.
struct LevelRow {
  std::uint32_t capabilityId;
  std::int32_t level;
};
constexpr LevelRow kLevelRows[] = {{74, 10}, {95, 13}};

// Works for any row type with a capabilityId member. The pointer refers to the constant table
// itself, so it stays valid; an id without a row gives null, which the callers turn into 0.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::uint32_t id) {
  for (const Row& r : rows)
    if (r.capabilityId == id) return &r;
  return nullptr;
}

// Tests the disabling rule only. Some handlers return this result directly as their answer and
// CapsCoverMedia adds it up.
int Offered(SettingsContext* ctx, std::uint16_t setting) {
  return ApiIsItemOffered(ctx, setting, 0, kApiTestDisabled);
}

// Stops at the first non-zero value; n is the number of elements, and an empty list gives false.
bool AnyNonZero(SettingsContext* ctx, const std::uint16_t* items, std::size_t n) {
  return std::any_of(items, items + n, [&](std::uint16_t item) { return CtxGetItemValue(ctx, item) != 0; });
}

}  // namespace

// This handler and those below leave the buffer unnamed: the whole answer is the result, so a call
// with a buffer and one without are answered alike.
std::int32_t CapsAlwaysOne(SettingsContext*, std::uint32_t, void*) { return 1; }

// The machine type is tested first, so the lock matters only on a colour machine. With machine
// type 1 and the lock set, lock info 2 gives 1 and lock info 1 gives 0; without the lock the info
// is not read.
std::int32_t CapsColourPrinting(SettingsContext* ctx, std::uint32_t, void*) {
  if (CtxGetItemValue(ctx, item::kdmMachineTypeColor) != kColourMachine) return 0;
  // The administrator's colour lock leaves colour only with lock info 2.
  if (CtxIsColorLocked(ctx) != 0) return CtxGetItemValue(ctx, item::wdmLock008Info) == kColourLockAllowsColour ? 1 : 0;
  return 1;
}

std::int32_t CapsLandscape(SettingsContext* ctx, std::uint32_t, void*) {
  return MdlGetLandscapeAngle(ctx) != 0 ? 1 : 0;
}

// Answers 1 when at least one allowed scale type is 1, 2 or 3. The list is asked twice, first for
// its count and then for its codes. A failure gives -1, which RunDispatch records as the handle's
// last error, while an empty list is a plain 0.
std::int32_t CapsScaleTypes(SettingsContext* ctx, std::uint32_t, void*) {
  const std::int32_t count = MdlListAllowedCodes32(ctx, nullptr, 0, item::kdmScaleType);
  if (count < 0) return -1;
  if (count == 0) return 0;
  auto* codes = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::uint32_t)));
  if (codes == nullptr) return -1;
  // The second call may answer more than the first, so the result is capped at the allocated
  // count: 4 and then 5 reads 4 codes. A negative result passes through, skips the loop and
  // becomes -1 after the memory is freed.
  const std::int32_t n = std::min(MdlListAllowedCodes32(ctx, codes, count, item::kdmScaleType), count);
  bool any = false;
  for (std::int32_t i = 0; i < n && !any; ++i)
    any = std::find(std::begin(kScaleTypes), std::end(kScaleTypes), codes[i]) != std::end(kScaleTypes);
  MemFree(codes);
  return n < 0 ? -1 : (any ? 1 : 0);
}

std::int32_t CapsCoverWithSort(SettingsContext* ctx, std::uint32_t, void*) {
  return Offered(ctx, item::kdmFuncSelectCover) != 0 && CtxIsSortAvailable(ctx) != 0 ? 1 : 0;
}

// Marking needs a choice between trays, so more than one source besides "all trays" must be
// allowed. Sources {7, 1, 2} leave two and give 1; {7, 1} leave one and give 0.
std::int32_t CapsMarkSources(SettingsContext* ctx, std::uint32_t, void*) {
  if (Offered(ctx, item::kdmFuncSelectMark) == 0) return 0;
  // The allowed paper sources, from capability 2's handler.
  constexpr std::uint32_t kSources = 2;
  // HandlerOnly skips the supported test, the guards and the terminal-server refusal, so the list
  // is obtained even where a direct question for capability 2 would be answered 0.
  const std::int32_t n = CapsAsk(ctx, kSources, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly);
  if (n == 0) return 0;
  // A failed count still answers 1, not -1, so it is not reported as an error of this capability.
  if (n < 0) return 1;
  auto* sources = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(n) * sizeof(std::uint32_t)));
  // Without memory the count alone decides, and it may include the "all trays" entry.
  if (sources == nullptr) return n > 1 ? 1 : 0;
  // n is passed as the room, which a list handler reads through CapsRoom. The clamp below keeps
  // the count inside the array and treats a failed fetch (-1) as no sources, giving 0.
  const std::int32_t got = CapsAsk(ctx, kSources, sources, n, CapsAskRules::HandlerOnly);
  const auto notAll =
      std::count_if(sources, sources + std::clamp(got, 0, n), [](std::uint32_t s) { return s != kSourceAll; });
  MemFree(sources);
  return notAll > 1 ? 1 : 0;
}

// A duplex lock answers 1 before the installed unit is looked at.
std::int32_t CapsDuplex(SettingsContext* ctx, std::uint32_t, void*) {
  if (CtxIsDuplexLocked(ctx) != 0) return 1;
  return MdlIsDuplexInstalled(ctx) != 0 ? 1 : 0;
}

std::int32_t CapsOffered(SettingsContext* ctx, std::uint32_t capabilityId, void*) {
  const OfferedRow* row = FindRow(kOfferedRows, capabilityId);
  return row != nullptr ? ApiIsItemOffered(ctx, row->setting, 0, row->tests) : 0;
}

std::int32_t CapsShiftMarginY(SettingsContext* ctx, std::uint32_t, void*) {
  std::int32_t lo = 0, hi = 0;
  // Only whether a range exists matters; the limits received in lo and hi are dropped.
  return MdlGetShiftMarginRange(ctx, nullptr, nullptr, &lo, &hi) != 0 ? 1 : 0;
}

std::int32_t CapsJobBinder(SettingsContext* ctx, std::uint32_t, void*) {
  return RegIsCompanionToolInstalled(kJobBinderTool, ctx) != 0 ? 1 : 0;
}

std::int32_t CapsHardDisk(SettingsContext* ctx, std::uint32_t, void*) {
  return CtxGetItemValue(ctx, item::kdmOutputOptionTypeHDD) != 0 ? 1 : 0;
}

// The masked bit is reduced to 1, so callers never see the raw 4.
std::int32_t CapsFunc1Bit2(SettingsContext* ctx, std::uint32_t, void*) {
  return (ApiGetFunc1Flags(ctx) & kFunc1FlagsBit2) != 0 ? 1 : 0;
}

// Capability 74 answers 0 at level 9 and 1 from level 10; capability 95 needs level 13.
std::int32_t CapsFromLevel(SettingsContext*, std::uint32_t capabilityId, void*) {
  const LevelRow* row = FindRow(kLevelRows, capabilityId);
  return row != nullptr && ApiGetCurrentLevel() >= row->level ? 1 : 0;
}

// Answers 0 when the mode is not offered, 1 when only the plain mode is available, and 2 when the
// secure mode is as well.
std::int32_t CapsAuthentication(SettingsContext* ctx, std::uint32_t, void*) {
  if (Offered(ctx, item::kdmPrnFuncAuthenticationMode) == 0) return 0;
  // The secure mode needs its page: a page symbol without a rule counts as
  // not disabled here.
  const PageDescriptor* page = CtxFindPage(ctx, kAuthenticationPage);
  // Only a result of exactly 1 counts as disabled. A missing page rules out the secure mode but
  // leaves the answer 1.
  if (page != nullptr && RuleIsDisabledBySymbol(page->symbol, 0, ctx) != 1 &&
      Offered(ctx, item::kdmPrnFuncAuthenticationSecureMode) != 0)
    return 2;
  return 1;
}

// One offered item of the list is enough; the sum is reduced to 0 or 1.
std::int32_t CapsCoverMedia(SettingsContext* ctx, std::uint32_t, void*) {
  int offered = 0;
  for (std::uint16_t item : kCoverMediaItems) offered += Offered(ctx, item);
  return offered != 0 ? 1 : 0;
}

std::int32_t CapsMarginOverlap(SettingsContext* ctx, std::uint32_t, void*) {
  if (Offered(ctx, item::kdmFunc2SelectEdgeCorner) == 0) return 0;
  return Offered(ctx, item::kdmFuncSelectMarginOverlap);
}

// The level is tested first, so below 15 the flags are not read.
std::int32_t CapsFunc1Level15(SettingsContext* ctx, std::uint32_t, void*) {
  if (ApiGetCurrentLevel() < kFunc1Level) return 0;
  return (ApiGetFunc1Flags(ctx) & kFunc1FlagsBit9) != 0 ? 1 : 0;
}

// The setting must be offered and at least one folding unit item must be non-zero. As 126 is a
// guarded id, the dispatch may already have answered 0 before this runs.
std::int32_t CapsFolding(SettingsContext* ctx, std::uint32_t, void*) {
  if (Offered(ctx, item::kdmFunc2SelectFolding) == 0) return 0;
  return AnyNonZero(ctx, kFoldingUnits, std::size(kFoldingUnits)) ? 1 : 0;
}

// Page 1006 gives 1 and page 1029 gives 2; if the item is on both, 1006 wins because it is tested
// first.
std::int32_t CapsTonerSavePage(SettingsContext* ctx, std::uint32_t, void*) {
  for (std::size_t i = 0; i < std::size(kTonerSavePages); ++i)
    if (ApiIsItemOnPage(ctx, item::kdmFuncSelectTonerSave, kTonerSavePages[i]) != 0)
      return static_cast<std::int32_t>(i + 1);
  return 0;
}

std::int32_t CapsColourMatching(SettingsContext* ctx, std::uint32_t, void*) {
  // Colour matching needs NT5 or later.
  if (CtxGetOSKind(ctx) < static_cast<BYTE>(DmOSKind::NT5)) return 0;
  return MdlIsItemSupported(ctx, 0, item::kdmColorMatching);
}

// Ids 55, 64, 65, 70 and 72 are also guarded ids, so the dispatch can answer 0 for them without
// asking the model.
std::int32_t CapsModelSupports(SettingsContext* ctx, std::uint32_t capabilityId, void*) {
  const SupportsRow* row = FindRow(kSupportsRows, capabilityId);
  return row != nullptr ? MdlIsItemSupported(ctx, 0, row->setting) : 0;
}
