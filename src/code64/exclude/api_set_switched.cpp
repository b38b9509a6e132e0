// The switched functions: the trial with the function switched on, the
// custom-size range, and the handlers whose values hang on one function
// switch (staple, punch, fold, marks, sort, toner save, manual-tray
// orientation, folding, scale, cover, watermark choice).
#include <cstring>
#include <limits>

#include "api_caps_dispatch.h"
#include "api_choices.h"
#include "api_devmode.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_set_layout.h"
#include "api_settings_ops.h"
#include "api_snapshots.h"
#include "api_status_get.h"
#include "api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"

namespace {

// ApiTrySwitchOn compares its status id with this one, because the duplex item needs its public
// duplex field set before the switch's rules run.
constexpr std::uint32_t kStatusDuplex = 15;
constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;
// From this level on, ApiIsCustomSizeInRange asks capabilities 124 and 125 with 32-bit buffers.
// Below it, 13 and 14 are asked with 16-bit ones, so buffer type and capability id must change
// together.
constexpr std::int32_t kLevelCustomSize32 = 16;
constexpr std::uint32_t kCapsLargestSize16 = 13, kCapsSmallestSize16 = 14;
constexpr std::uint32_t kCapsLargestSize32 = 124, kCapsSmallestSize32 = 125;
constexpr std::uint32_t kCapsSeparationSheets = 76;
constexpr std::uint32_t kCapsTonerSavePage = 274, kCapsTonerSaveValues = 275;
constexpr std::uint32_t kCapsWatermarks = 32;
constexpr std::int32_t kTonerSavePageNeedsMacro = 2;
constexpr std::uint32_t kWorkingWatermark = 256;
// A folding type, not a switch value: ApiSetFolding takes its "off" from the type field at offset
// 4.
constexpr std::uint32_t kFoldingOff = 255;

std::uint32_t U32(const void* record, std::size_t offset) { return SetRecU32(record, offset); }
std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
// Writes at once, without the tests an ApiSetPlan makes, so a handler must have finished its own
// checks before it stores through this.
void Set(SettingsContext* ctx, std::uint16_t id, std::uint64_t v) { CtxSetItemValue(ctx, id, v); }

// An answer of a capability on the handle, as the application would get it.
std::int32_t Ask(SettingsContext* ctx, std::uint32_t id, void* buffer, std::int32_t room) {
  return CapsAsk(ctx, id, buffer, room, CapsAskRules::Dispatch);
}

// The setting each trial item tries under its switch.
struct TrialRow {
  std::uint32_t statusId;
  std::uint16_t setting;
};
// ApiSetSwitchedTrial looks its setting up here. A status id without a row leaves that setting 0
// and the record is refused, so plugging a further item into that handler needs a row as well.
constexpr TrialRow kTrialRows[] = {{20, 121}, {21, 120}, {51, 511}};

}  // namespace

// ---- Shared by the handlers of this family ----

std::uint16_t ApiSetSwitchOf(std::uint32_t statusId) {
  // 0 means the status id has no switch setting. Some handlers refuse then, while mark, sort,
  // toner save and scale go on and just leave the switch out.
  return static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId));
}

// True means the record asked for "off" and the work is done: the switch is 0 and the caller
// returns 1 with the dependent settings untouched. False covers both a non-zero field and an item
// without a switch, so a caller that cannot work without one has to test for 0 itself.
bool ApiSetSwitchedOff(SettingsContext* ctx, std::uint32_t statusId, const void* record, std::size_t offset) {
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0 || U32(record, offset) != 0) return false;
  Set(ctx, w, 0);
  return true;
}

// Gives the verdict of DmCheckValue unreduced, so that ApiSetCover can pick out the hidden
// verdict. A setting that is not found gives 0.
int ApiSetStrictCheck(SettingsContext* ctx, std::uint16_t setting, std::uint32_t value) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  return item != nullptr ? DmCheckValue(item, setting, value, ctx) : 0;
}

// Answers 1 when the value is in the capability's list, 0 when it is not or the list is empty, and
// -1 when there is no memory for the list. Since -1 is non-zero, callers must compare with 1
// rather than test for truth.
int ApiSetCapabilityLists(SettingsContext* ctx, std::uint32_t capabilityId, std::uint32_t value) {
  const std::int32_t count = CapsAsk(ctx, capabilityId, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly);
  if (count <= 0) return 0;
  auto* list = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::uint32_t)));
  if (list == nullptr) {
    ApiSetRefuse(ctx, KvdlErrGeneral);
    return -1;
  }
  // The list is asked with room for the count just given, never more.
  const std::int32_t n = CapsAsk(ctx, capabilityId, list, count, CapsAskRules::HandlerOnly);
  int listed = 0;
  // The second answer may differ from the first count, so both bound the loop: n keeps it to the
  // entries reported, count to the memory allocated.
  for (std::int32_t i = 0; i < n && i < count && listed == 0; ++i) listed = list[i] == value ? 1 : 0;
  MemFree(list);
  return listed;
}

// Gives the version whose fields a handler may read, or 0 to refuse. With two known versions, a
// record of version 5 is treated as version 2. If the current level is below what that version
// needs, the answer is 0 and there is no fall back to version 1.
std::uint32_t ApiSetRecordVersion(std::uint32_t statusId, const void* record) {
  const StatusVersionGroup* group = ApiFindStatusVersions(statusId);
  const std::uint32_t asked = U32(record, 0);
  if (group == nullptr || asked == 0 || group->count <= 0) return 0;
  // A newer record is carried out as far as the item's newest version goes.
  const std::uint32_t version = asked > static_cast<std::uint32_t>(group->count)
                                    ? static_cast<std::uint32_t>(group->count)
                                    : asked;
  if (ApiGetCurrentLevel() < group->rows[version - 1].level) return 0;
  return version;
}

// Converts a paper measure in the current display unit to dots, and leaves *dots alone when it
// answers false. 2970 in 0.1 mm is estimated as 2970 * 1200 / 254 = 14031 dots, 1100 in 0.01 inch
// as 13200.
bool ApiSetPaperDots(SettingsContext* ctx, std::uint32_t value, std::uint32_t* dots) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::int32_t>::max();
  // The dots before rounding, in 64 bits: 1200/254 per 0.1 mm, 12 per 0.01 inch.
  const bool mm = CtxGetDisplayUnitKind(ctx) == static_cast<int>(DisplayUnit::Mm10);
  // The estimate comes before the conversion because that takes a signed 32-bit value. In inches,
  // 178956970 is the largest value that still passes.
  const std::uint64_t estimate = mm ? std::uint64_t{value} * 1200 / 254 : std::uint64_t{value} * 12;
  if (value > kMost || estimate > kMost) return false;
  *dots = static_cast<std::uint32_t>(CtxDisplayUnitsToItem(ctx, 0, static_cast<std::int32_t>(value)));
  return true;
}

// Margins are taken in 0.1 mm whatever the display unit is, unlike in ApiSetPaperDots. A value of
// 50 is estimated as 50 * 1200 / 254 = 236 dots.
bool ApiSetMarginDots(std::uint32_t value, std::uint32_t* dots) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::int32_t>::max();
  if (std::uint64_t{value} * 1200 / 254 > kMost) return false;
  *dots = UnitDisplayToDots(static_cast<int>(DisplayUnit::Mm10), value, 1200);
  return true;
}

// Tries whether setting x could hold v with switch w on, then puts the block back, so even after a
// 1 the caller must store both itself. With the switch already on it answers 1 without looking at
// v, which is why ApiSetSwitchedTrial tests the value first.
int ApiTrySwitchOn(SettingsContext* ctx, std::uint32_t statusId, std::uint16_t w, std::uint16_t x, std::uint32_t v) {
  if (Value(ctx, w) != 0) return 1;
  // The whole block is taken: the re-merge may touch the work record too.
  BYTE* copy = ApiSnapshotBlock(ctx);
  if (copy == nullptr) {
    ApiSetRefuse(ctx, KvdlErrGeneral);
    return 0;
  }
  Set(ctx, w, 1);
  Set(ctx, x, v);
  if (statusId == kStatusDuplex) DmSetPublicDuplex(ctx);
  // The walk does not stop at the first match, so the rules of each node that carries the switch's
  // id are applied.
  for (const ItemNode* n = MdlFirstNode(ctx); n != nullptr; n = MdlNodeNext(n))
    if (MdlNodeItemId(n) == w) RuleApply(n, ctx);
  // Applying the rules can change settings, so the public duplex field is set again before the
  // re-merge, this time for any status id.
  DmSetPublicDuplex(ctx);
  int answer = 0;
  if (ApiMergeAndRecompute(ctx, nullptr) == 0) {
    ApiSetRefuse(ctx, KvdlErrGeneral);
  } else {
    // The rules or the re-merge may have turned the switch off again, so it has to be still on,
    // and v has to be valid in the resulting state.
    answer = Value(ctx, w) != 0 && ApiSetValueOk(ctx, x, v) ? 1 : 0;
  }
  // Reached after a failed re-merge too, so no path leaves the trial values behind.
  ApiRestoreBlock(ctx, copy, 1);
  return answer;
}

// Both bounds are inclusive and each side is compared with its own limit, so a size that would fit
// only when turned is out of range. A zero side, or a capability that answers 0 or -1, also gives
// 0.
int ApiIsCustomSizeInRange(SettingsContext* ctx, std::uint32_t width, std::uint32_t length) {
  if (width == 0 || length == 0) return 0;
  // {width, length} of the largest and the smallest size.
  std::int64_t largest[2] = {};
  std::int64_t smallest[2] = {};
  if (ApiGetCurrentLevel() < kLevelCustomSize32) {
    std::int16_t big[2] = {}, small[2] = {};
    const std::int32_t a = Ask(ctx, kCapsLargestSize16, big, 2);
    const std::int32_t b = Ask(ctx, kCapsSmallestSize16, small, 2);
    if (a == 0 || a == -1 || b == 0 || b == -1) return 0;
    for (int i = 0; i < 2; ++i) largest[i] = big[i], smallest[i] = small[i];
  } else {
    std::int32_t big[2] = {}, small[2] = {};
    const std::int32_t a = Ask(ctx, kCapsLargestSize32, big, 2);
    const std::int32_t b = Ask(ctx, kCapsSmallestSize32, small, 2);
    if (a == 0 || a == -1 || b == 0 || b == -1) return 0;
    for (int i = 0; i < 2; ++i) largest[i] = big[i], smallest[i] = small[i];
  }
  // 64 bits keep an unsigned side above the signed 32-bit range positive, so it fails against the
  // largest size instead of turning negative.
  const std::int64_t size[2] = {width, length};
  for (int i = 0; i < 2; ++i)
    if (size[i] < smallest[i] || size[i] > largest[i]) return 0;
  return 1;
}

// ---- The switched handlers ----

std::int32_t ApiSetSwitchedTrial(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  std::uint16_t x = 0;
  for (const TrialRow& row : kTrialRows)
    if (row.statusId == statusId) x = row.setting;
  if (w == 0 || x == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  const std::uint32_t v = U32(record, 4);
  // The value must pass twice: in the present state, and in the state the switch's rules produce.
  // A bare -1 is reported as KvdlErrInvalidValue, which SetStatusTransaction puts in place before
  // it calls the handler.
  if (!ApiSetValueOk(ctx, x, v) || ApiTrySwitchOn(ctx, statusId, w, x, v) != 1) return -1;
  Set(ctx, x, v);
  Set(ctx, w, U32(record, 28));
  return 1;
}

std::int32_t ApiSetMark(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  const std::uint32_t type = U32(record, 4);
  const std::uint32_t tray = U32(record, 8);
  // Both values are tested before either is stored, so a bad tray does not leave a new paper type
  // behind.
  if (!ApiSetValueOk(ctx, item::kdmMarkPaperType, type) || !ApiSetValueOk(ctx, item::kdmMPInputTray, tray)) return -1;
  // The type is a choice code: its choice must be offered as well.
  const std::uint32_t valueId = ApiValueIdOfCode(ctx, item::kdmMarkPaperType, static_cast<std::uint16_t>(type));
  if (valueId == 0 ||
      ApiIsItemOffered(ctx, item::kdmMarkPaperType, static_cast<std::uint16_t>(valueId), kOfferedFlags) == 0)
    return -1;
  Set(ctx, item::kdmMarkPaperType, type);
  Set(ctx, item::kdmMPInputTray, tray);
  if (const std::uint16_t w = ApiSetSwitchOf(statusId)) Set(ctx, w, U32(record, 28));
  return 1;
}

std::int32_t ApiSetSort(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  ApiSetPlan plan(ctx);
  plan.Test(item::kdmSortType, U32(record, 4));
  // In a version 1 record the fields at 8 and 12 are ignored. The cycle at 12 counts only when the
  // separation sheet field is 1.
  if (version >= 2 && ApiSetCapabilityOpen(ctx, kCapsSeparationSheets)) {
    plan.Test(item::kdmExtOutput2SeparationSheet, U32(record, 8));
    if (U32(record, 8) == 1) plan.Test(item::kdmSeparationSheetCycle, U32(record, 12));
  }
  if (const std::uint16_t w = ApiSetSwitchOf(statusId)) plan.Put(w, U32(record, 28));
  return plan.Commit();
}

std::int32_t ApiSetTonerSave(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::int32_t page = Ask(ctx, kCapsTonerSavePage, nullptr, kCapsRoomUnknown);
  // This comes before the switched-off test, so without the capability even a request to turn
  // toner save off is refused.
  if (page == 0 || page == -1) return -1;
  if (page == kTonerSavePageNeedsMacro && ApiIsUserPrintMacro160(ctx) == 0) return ApiSetRefuse(ctx, KvdlErrUserMacro);
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  const std::uint32_t v = U32(record, 4);
  ApiSetPlan plan(ctx);
  // A single value on offer is the current one: it must be asked for as it is.
  if (Ask(ctx, kCapsTonerSaveValues, nullptr, kCapsRoomUnknown) == 1) {
    if (Value(ctx, item::kdmTonerSave) != v) plan.Refuse();
  } else {
    plan.Test(item::kdmTonerSave, v);
  }
  if (const std::uint16_t w = ApiSetSwitchOf(statusId)) plan.Put(w, U32(record, 28));
  return plan.Commit();
}

std::int32_t ApiSetManualTray(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  // This record has its switch at offset 4, and the same field is then tested and stored as the
  // switch's value.
  if (ApiSetSwitchedOff(ctx, statusId, record, 4)) return 1;
  ApiSetPlan plan(ctx);
  plan.Test(w, U32(record, 4));
  plan.Test(item::kdmOrientationManualTray, U32(record, 8));
  return plan.Commit();
}

std::int32_t ApiSetFolding(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  // The detail setting of folding types 5, 6 and 7.
  constexpr std::uint16_t kDetails[] = {694, 695, 696};
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  const std::uint32_t type = U32(record, 4);
  if (type == kFoldingOff) {
    Set(ctx, w, 0);
    return 1;
  }
  // Bit 0 selects punch and bit 1 corner, so flags of 2 store punch 0 and corner 1. Higher bits
  // are ignored.
  const std::uint32_t flags = U32(record, 12);
  ApiSetPlan plan(ctx);
  plan.Test(w, 1);
  plan.Test(item::kdmFunc2SelectFoldingPunch, flags & 1);
  plan.Test(item::kdmFunc2SelectFoldingCorner, (flags >> 1) & 1);
  plan.Test(item::kdmFoldingType, type);
  // Type 6 takes kDetails[1], setting 695. For types outside 5 to 7 the field at 8 is not read,
  // and the range test also keeps the index inside the table.
  if (type >= 5 && type <= 7) plan.Test(kDetails[type - 5], U32(record, 8));
  return plan.Commit();
}

std::int32_t ApiSetScale(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  const std::uint32_t d = U32(record, 4);
  // Types 1 and 3 carry a factor at 8, and type 3 a second one at 12. Other types store neither
  // factors nor centering, whatever the record holds there.
  const bool factors = d == 1 || d == 3;
  ApiSetPlan plan(ctx);
  plan.Test(item::kdmScaleType, d);
  if (factors) plan.Test(item::kdmScaleH, U32(record, 8));
  if (d == 3) plan.Test(item::kdmScaleV, U32(record, 12));
  if (factors && version >= 2) plan.Test(item::kdmScaleCentering, U32(record, 16));
  if (const std::uint16_t w = ApiSetSwitchOf(statusId)) plan.Put(w, U32(record, 28));
  if (plan.Commit() != 1) return -1;
  // Runs only once the plan is committed, so a refused record does not trigger the command.
  if (d == 2) ApiApplyCommand(ctx, 1);
  return 1;
}

std::int32_t ApiSetCover(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  constexpr std::uint32_t kCoverBothSides = 3;
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  const std::uint32_t type = U32(record, 4);
  const std::uint32_t tray = U32(record, 8);
  if (!ApiSetValueOk(ctx, item::kdmCoverType, type) || !ApiSetValueOk(ctx, item::kdmCoverInputTray, tray)) return -1;
  // The checks run with the tray in place; the copy puts everything back.
  BYTE* copy = ApiSnapshotBlock(ctx);
  if (copy == nullptr) return ApiSetRefuse(ctx, KvdlErrGeneral);
  Set(ctx, item::kdmCoverInputTray, tray);
  // For type 3 only the hidden verdict refuses here; any other verdict lets the checks go on.
  bool ok = !(type == kCoverBothSides && ApiSetStrictCheck(ctx, item::kdmCoverType, type) == DmVerdictHidden);
  const std::uint64_t duplexType = Value(ctx, item::kdmDuplexType);
  // With duplex on and a duplex type from 17 to 19, the cover type must also be a choice on offer,
  // judged with the new tray in place.
  if (ok && Value(ctx, item::kdmFuncSelectDuplex) != 0 && duplexType >= 17 && duplexType <= 19) {
    const std::uint32_t valueId = ApiValueIdOfCode(ctx, item::kdmCoverType, static_cast<std::uint16_t>(type));
    ok = valueId != 0 &&
         ApiIsItemOffered(ctx, item::kdmCoverType, static_cast<std::uint16_t>(valueId), kOfferedFlags) != 0;
  }
  // Done before the result is looked at, so a refusal leaves the old tray, and a success stores
  // all three settings afresh on the restored block.
  ApiRestoreBlock(ctx, copy, 1);
  if (!ok) return -1;
  Set(ctx, item::kdmCoverType, type);
  Set(ctx, item::kdmCoverInputTray, tray);
  Set(ctx, w, U32(record, 28));
  return 1;
}

std::int32_t ApiSetWatermarkChoice(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  // Number 3 must be in the list of capability 32 and is stored as 2. 256 stands for the working
  // watermark, skips the list and is stored unchanged.
  const std::uint32_t number = U32(record, 4);
  if (number == kWorkingWatermark) {
    if (ApiHasWorkingWatermark(ctx) == 0) return -1;
  } else {
    const int listed = ApiSetCapabilityLists(ctx, kCapsWatermarks, number);
    if (listed != 1) return -1;
  }
  // The record counts the stored watermarks from 1, the setting from 0.
  Set(ctx, item::kdmWmID, number == kWorkingWatermark ? kWorkingWatermark : number - 1);
  Set(ctx, w, U32(record, 28));
  return 1;
}
