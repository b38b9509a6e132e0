// The get handlers of the 32-byte status records: a main setting at 4, the
// capability-gated items, the function-switch records and the records that
// gather a few settings of one function.
#include "api_choices.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "api_status_get.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_paper.h"
#include "kvdlexc.h"

namespace {

// Reads stored settings through StValue and writes them as numbers at fixed byte offsets of a
// record that the caller owns. The getters share one contract: they return the record's byte size,
// or -1 on refusal, and a null record asks for the size alone. Version and capability tests stand
// before the null test, so a size query is refused in the same cases as a real read. Nothing here
// clears the record, so a field that a getter skips keeps the caller's bytes. Items that differ
// only in their numbers run from the row tables, and special cases overwrite the table's result
// afterwards.
constexpr std::int32_t kSmallRecord = 32;
// The last 32-bit field of the record: 28 + 4 = 32, the full size.
constexpr std::uint32_t kSwitchOffset = 28;
constexpr std::uint32_t kMarginUnitKind = 1;  // 0.1 mm
// The resolution passed along with every margin, so a stored margin of 1200 is taken as one inch.
constexpr std::uint32_t kDotsPerInch = 1200;

// Fixing the underlying type lets these names pass as setting ids without a cast. Width and length
// go through SlotDisplayUnits, while the two orientations are read as plain values.
enum SmallItem : std::uint16_t {
  kStSlotWidth = item::wdmFreeSizeWidth,
  kStSlotLength = item::wdmFreeSizeLength,
  kStSlotOrient = item::wdmFreeSizeOrient,
  kStSrcSlotOrient = item::wdmSrcFreeSizeOrient,
};

// The custom code of the source paper; the output paper setting uses 448 for its own custom size,
// so the two must not be swapped.
constexpr std::uint32_t kPaperCustom = 256;
constexpr std::uint32_t kPaperSlotFirst = 384;
constexpr std::uint32_t kPaperSlotLast = 393;
constexpr std::uint32_t kOutPaperSource = 1024;
constexpr std::uint32_t kOutPaperCustom = 448;
constexpr std::uint32_t kWatermarkWorking = 256;
constexpr std::uint32_t kFunc1PageSeparation = 0x200;
constexpr std::uint32_t kUserMacro160 = 160;

// Both ends belong to the range: 384 and 393 are slots, 394 is not.
bool IsSlot(std::uint32_t paper) { return paper >= kPaperSlotFirst && paper <= kPaperSlotLast; }
// Any nonzero value counts as on, not just 1; StGetFolding needs exactly 1 for two of its bits and
// so compares the value itself.
bool On(SettingsContext* ctx, std::uint16_t setting) { return CtxGetItemValue(ctx, setting) != 0; }
// Does not look at the margin switch: callers test kdmFuncSelectMargin first and write 0 when it
// is off.
std::uint32_t MarginUnits(SettingsContext* ctx, std::uint16_t setting) {
  return UnitDotsToDisplay(kMarginUnitKind, StValue(ctx, setting), kDotsPerInch);
}
// Passes the setting id and no value, the opposite of SlotDisplayUnits, which passes setting 0 and
// a value id.
std::uint32_t DisplayUnits(SettingsContext* ctx, std::uint16_t setting) {
  return static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx, setting, 0));
}
// The custom-size slot settings hold value ids.
std::uint32_t SlotDisplayUnits(SettingsContext* ctx, std::uint16_t setting) {
  return static_cast<std::uint32_t>(
      CtxItemToDisplayUnits(ctx, 0, static_cast<std::int32_t>(CtxGetItemValueId(ctx, setting))));
}

// The capability whose count gates an item.
struct GateRow {
  std::uint32_t statusId;
  std::uint32_t capabilityId;  // 0: none
};
// Item 52, for example, is answered only while capability 80 has a count. Item 73 has no
// capability and is tested against a function flag in StGetGated.
constexpr GateRow kGateRows[] = {{52, 80}, {53, 81}, {57, 87}, {265, 276}, {266, 277}, {268, 280}, {73, 0}};

// The detail settings of a function-switch record at 4, 8, 12 and 16 (0:
// not written) and the lowest record version of each.
struct SwitchDetailRow {
  std::uint32_t statusId;
  // Entry i is written at offset 4 + 4 * i, so a 0 in the middle would leave a gap rather than
  // move the later ones up.
  std::uint16_t details[4];
  // Compared only where the detail beside it is nonzero; the 1s next to empty details have no
  // effect.
  std::uint32_t versions[4];
};
// Item 11 puts settings 87, 89 and 90 at 4, 8 and 12 in every version and 88 at 16 from version 2.
// Items 15, 17 and 19 get further treatment in StGetSwitch after these writes.
constexpr SwitchDetailRow kSwitchDetails[] = {
    {11, {87, 89, 90, 88}, {1, 1, 1, 2}}, {12, {124, 125, 0, 0}, {1, 1, 1, 1}},
    {13, {122, 123, 0, 0}, {1, 1, 1, 1}}, {14, {92, 93, 0, 0}, {1, 2, 1, 1}},
    {15, {94, 0, 0, 0}, {1, 1, 1, 1}},    {17, {118, 0, 0, 0}, {1, 1, 1, 1}},
    {19, {119, 388, 411, 0}, {1, 2, 2, 1}}, {20, {121, 0, 0, 0}, {1, 1, 1, 1}},
    {21, {120, 0, 0, 0}, {1, 1, 1, 1}},   {51, {511, 0, 0, 0}, {1, 1, 1, 1}},
    {68, {690, 0, 0, 0}, {1, 1, 1, 1}},   {264, {200, 0, 0, 0}, {1, 1, 1, 1}},
};

// The per-object colour settings: the setting for all objects of each item.
struct ObjectColourRow {
  std::uint32_t statusId;
  std::uint16_t setting;
  std::uint32_t capabilityId;  // 0: none
};
// The setting is also the base from which ApiObjectItem derives the three per-object settings.
// Only items 267 and 269 depend on a capability.
constexpr ObjectColourRow kObjectColourRows[] = {{39, 134, 0}, {40, 138, 0},   {41, 139, 0},  {42, 140, 0},
                                                 {46, 163, 0}, {267, 132, 278}, {269, 133, 281}};

// A refused question (-1) and an empty answer (0) both mean that the capability is absent.
bool HasCount(std::int32_t count) { return count != -1 && count != 0; }

}  // namespace

std::int32_t StGetPlain(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t) {
  const StatusItemRow* row = ApiFindStatusRow(statusId);
  if (row == nullptr) return -1;
  // Item 66 has main setting 0 in its shipped row, since it spans several media settings, so the
  // one to report is chosen here.
  const auto setting = static_cast<std::uint16_t>(statusId == 66 ? static_cast<std::uint32_t>(item::kdmMPInputMediaType)
                                                                 : row->mainSetting);
  if (record != nullptr) RecPut32(record, 4, StValue(ctx, setting));
  return kSmallRecord;
}

// Tests the item's gate, then leaves the read to StGetPlain. An item without a gate row passes
// straight through.
std::int32_t StGetGated(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  for (const GateRow& g : kGateRows) {
    if (g.statusId != statusId) continue;
    if (g.capabilityId == 0) {
      if ((ApiGetFunc1Flags(ctx) & kFunc1PageSeparation) == 0) return -1;
    } else if (!HasCount(StAskCount(ctx, g.capabilityId))) {
      return -1;
    }
  }
  // The sync has to precede StGetPlain, which reads the setting right after; the other way round
  // the record would miss what the sync brought in.
  if (statusId == 57) {
    if (SettingsItem* item = CtxFindItem(ctx, item::kdmPreviewPrint))
      SyncReadIniItem(ctx, item, CtxGetSettingsIniPath(ctx), nullptr);
  }
  return StGetPlain(ctx, statusId, record, version);
}

// Fills the record in layers: table details first, then corrections for single items, and the
// function's own switch at 28 last. The corrections rely on this order because they overwrite
// table values.
std::int32_t StGetSwitch(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  // Items 14 and 19 answer the size of their version; item 11 always 32.
  std::int32_t size = kSmallRecord;
  if (statusId == 14 || statusId == 19) size = ApiStatusVersionSize(ctx, statusId, version);
  // An unknown version stops here, before the scale command runs or anything is written.
  if (size == -1) return -1;
  // Runs ahead of the detail reads, so the scale values in the record are those after the command.
  // It also stands above the null test, so a size query triggers it too.
  if (statusId == 11 && CtxGetItemValue(ctx, item::kdmScaleType) == 2) ApiApplyCommand(ctx, 1);
  if (record == nullptr) return size;
  for (const SwitchDetailRow& d : kSwitchDetails) {
    if (d.statusId != statusId) continue;
    // For item 14 at version 1, setting 92 goes to offset 4, but 93 needs version 2, so offset 8
    // is left as the caller passed it.
    for (int i = 0; i < 4; ++i)
      if (d.details[i] != 0 && version >= d.versions[i]) RecPut32(record, 4 + 4 * i, StValue(ctx, d.details[i]));
  }
  if (statusId == 15) {
    // With the margin function off the stored margins have no effect, so 0 is reported instead of
    // their old values.
    const bool margins = On(ctx, item::kdmFuncSelectMargin);
    RecPut32(record, 8, margins ? MarginUnits(ctx, item::kdmMarginOdd) : 0);
    RecPut32(record, 12, margins ? MarginUnits(ctx, item::kdmMarginEven) : 0);
  }
  // Replaces the value the table loop put at 4. A stored 3 is reported as 4, while 256 is passed
  // on unchanged.
  if (statusId == 17) {
    const std::uint32_t id = StValue(ctx, item::kdmWmID);
    RecPut32(record, 4, id == kWatermarkWorking ? id : id + 1);
  }
  // Without a count for capability 76 the two version 2 fields that the loop has just written are
  // set back to 0.
  if (statusId == 19 && version >= 2 && !HasCount(StAskCount(ctx, 76))) {
    RecPut32(record, 8, 0);
    RecPut32(record, 12, 0);
  }
  RecPut32(record, kSwitchOffset, StValue(ctx, static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId))));
  return size;
}

std::int32_t StGetPaper(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  // The stored paper width and length are the default; only a custom or slot code with the
  // free-size function on replaces them below.
  const std::uint32_t paper = StValue(ctx, item::dmPaperSize);
  std::uint32_t width = StValue(ctx, item::dmPaperWidth);
  std::uint32_t length = StValue(ctx, item::dmPaperLength);
  if (On(ctx, item::kdmFuncSelectFreeShortOver) && paper == kPaperCustom) {
    width = DisplayUnits(ctx, item::kdmPaperFreeSizeWidth);
    length = DisplayUnits(ctx, item::kdmPaperFreeSizeLength);
  } else if (On(ctx, item::kdmFuncSelectFreeShortOver) && IsSlot(paper)) {
    width = SlotDisplayUnits(ctx, kStSlotWidth);
    length = SlotDisplayUnits(ctx, kStSlotLength);
  }
  RecPut32(record, 4, paper);
  RecPut32(record, 8, width);
  RecPut32(record, 12, length);
  // Version 1 callers get 0 at offset 16 rather than an untouched field. Unlike the sizes, the
  // orientation does not depend on the free-size switch.
  std::uint32_t orient = 0;
  if (version >= 2 && paper == kPaperCustom) orient = StValue(ctx, item::kdmPaperFreeSizeOrient);
  if (version >= 2 && IsSlot(paper)) orient = StValue(ctx, kStSrcSlotOrient);
  RecPut32(record, 16, orient);
  return size;
}

std::int32_t StGetOutputPaper(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::uint32_t out = StValue(ctx, item::kdmOutPaperSize);
  // Version 1 carries only the paper code and no dimensions, so a custom output size is refused.
  // The test comes first, so even a size query fails with KvdlErrVersion.
  if (version == 1 && out == kOutPaperCustom) {
    ApiStatusFail(ctx, KvdlErrVersion);
    return -1;
  }
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  RecPut32(record, 4, out);
  // Zeroed for every version; only version 3 with a custom or slot output size writes an
  // orientation over it.
  RecPut32(record, 16, 0);
  if (version < 2) return size;
  std::uint32_t width = 0, length = 0;
  // Output code 1024 takes the size of the source paper, worked out by the same steps as in
  // StGetPaper so that both items agree.
  if (out == kOutPaperSource) {
    const std::uint32_t source = StValue(ctx, item::dmPaperSize);
    width = StValue(ctx, item::dmPaperWidth);
    length = StValue(ctx, item::dmPaperLength);
    if (On(ctx, item::kdmFuncSelectFreeShortOver) && source == kPaperCustom) {
      width = DisplayUnits(ctx, item::kdmPaperFreeSizeWidth);
      length = DisplayUnits(ctx, item::kdmPaperFreeSizeLength);
    } else if (On(ctx, item::kdmFuncSelectFreeShortOver) && IsSlot(source)) {
      width = SlotDisplayUnits(ctx, kStSlotWidth);
      length = SlotDisplayUnits(ctx, kStSlotLength);
    }
  } else if (out == kOutPaperCustom) {
    // The output's custom size is held as value ids, so it needs the slot conversion and not
    // DisplayUnits as the source's custom size does. No free-size switch is asked here.
    width = SlotDisplayUnits(ctx, item::kdmPrintFreeSizeWidth);
    length = SlotDisplayUnits(ctx, item::kdmPrintFreeSizeLength);
    if (version >= 3) RecPut32(record, 16, StValue(ctx, item::kdmPrintFreeSizeOrient));
  } else if (IsSlot(out)) {
    width = SlotDisplayUnits(ctx, kStSlotWidth);
    length = SlotDisplayUnits(ctx, kStSlotLength);
    if (version >= 3) RecPut32(record, 16, StValue(ctx, kStSlotOrient));
  } else {
    // Zero-initialised, and width and length are taken over only on success, so an unknown paper
    // is reported as 0 by 0.
    MdlSize dims{};
    if (MdlGetPaperDimensions(ctx, &dims, item::kdmOutPaperSize) != 0) {
      width = static_cast<std::uint32_t>(dims.width);
      length = static_cast<std::uint32_t>(dims.length);
    }
  }
  RecPut32(record, 8, width);
  RecPut32(record, 12, length);
  return size;
}

std::int32_t StGetShift(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  // The switch affects only the two distances; the direction is reported even while margins are
  // off.
  const bool margins = On(ctx, item::kdmFuncSelectMargin);
  RecPut32(record, 4, StValue(ctx, item::kdmShiftDir));
  RecPut32(record, 8, margins ? MarginUnits(ctx, item::kdmShiftMarginX) : 0);
  RecPut32(record, 12, margins ? MarginUnits(ctx, item::kdmShiftMarginY) : 0);
  return kSmallRecord;
}

std::int32_t StGetRotation(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  // The other getters here leave offset 0 alone; this one writes the version back into it.
  RecPut32(record, 0, version);
  RecPut32(record, 4, StValue(ctx, item::kdmExtOutputPaperRotation));
  if (version >= 2) RecPut32(record, 8, StValue(ctx, item::kdmRotationMode));
  if (version >= 3) {
    // A layout setting that is not offered leaves its field at 12 or 16 as it was, so the caller
    // cannot take 0 there for granted.
    if (ApiIsItemOffered(ctx, item::kdmNupLayout, 0, kApiTestDisabled) != 0)
      RecPut32(record, 12, StValue(ctx, item::kdmNupLayout));
    if (ApiIsItemOffered(ctx, item::kdmBookLayout, 0, kApiTestDisabled) != 0)
      RecPut32(record, 16, StValue(ctx, item::kdmBookLayout));
  }
  return size;
}

std::int32_t StGetResolution(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  const int form = ApiGetResolutionForm(ctx);
  std::uint32_t value = 0;
  // Form 1 keeps one combined setting, form 0 a width and height pair that must map to a known
  // code. Code 0 means no match and is refused, as is any other form.
  if (form == 1) {
    value = StValue(ctx, item::kdmDstResolutionBoth);
  } else if (form == 0) {
    value = MdlFindResolutionCode(StValue(ctx, item::kdmDstResolutionW), StValue(ctx, item::kdmDstResolutionH));
    if (value == 0) return -1;
  } else {
    return -1;
  }
  if (record != nullptr) RecPut32(record, 4, value);
  return kSmallRecord;
}

std::int32_t StGetPlanes(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  // Settings 144 to 147 go to offsets 4, 8, 12 and 16, so the four ids must stay consecutive.
  for (std::uint16_t i = 0; i < 4; ++i) RecPut32(record, 4 + 4u * i, StValue(ctx, static_cast<std::uint16_t>(144 + i)));
  return kSmallRecord;
}

std::int32_t StGetAuthentication(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t) {
  // The texts of items 59 and 60 are input to the set side only.
  const std::int32_t size = statusId == 59 ? 524 : statusId == 60 ? 44 : kSmallRecord;
  // Only item 54 depends on capability 82; 59 and 60 are answered without it.
  if (statusId == 54 && !HasCount(StAskCount(ctx, 82))) return -1;
  if (record == nullptr) return size;
  std::uint32_t mode = 0;
  // 0 is off, 1 on and 2 on with secure mode. A secure setting left on while the mode itself is
  // off still gives 0.
  if (On(ctx, item::kdmPrnFuncAuthenticationMode)) mode = On(ctx, item::kdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
  RecPut32(record, 4, mode);
  return size;
}

std::int32_t StGetManualTray(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  RecPut32(record, 4, StValue(ctx, item::kdmExtOutput2OrientationManualTray));
  RecPut32(record, 8, StValue(ctx, item::kdmOrientationManualTray));
  return kSmallRecord;
}

std::int32_t StGetLoadShare(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  const auto stored = static_cast<std::int32_t>(StValue(ctx, item::kdmLoadShare));
  const ApiTables* t = ApiTablesInUse();
  // Translates the stored value to the API's value through the table. The first offered row that
  // matches wins, and without one the field at 4 stays untouched.
  for (int i = 0; i < t->loadShareCount; ++i) {
    const LoadShareValueRow& r = t->loadShare[i];
    if (r.offered.load(std::memory_order_acquire) != 0 && r.storedValue == stored) {
      RecPut32(record, 4, static_cast<std::uint32_t>(r.apiValue));
      break;
    }
  }
  return kSmallRecord;
}

std::int32_t StGetIndexRotation(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  std::uint32_t v = 0;
  // The shift setting counts only while index rotation is on: 0 neither, 1 rotation, 2 rotation
  // with shift.
  if (On(ctx, item::kdmExtOutputIndexRotation)) v = On(ctx, item::kdmExtOutputShiftPrint) ? 2 : 1;
  RecPut32(record, 4, v);
  return kSmallRecord;
}

std::int32_t StGetBackCover(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  if (!On(ctx, item::kdmFuncSelectBack)) {
    RecPut32(record, 4, 0);
  } else {
    const std::uint32_t type = StValue(ctx, item::kdmBackCoverType);
    // 0 already means that the back cover is off, so stored type 0 is reported as 1; types 2 and 3
    // keep their numbers.
    if (type == 0) RecPut32(record, 4, 1);
    if (type == 2) RecPut32(record, 4, 2);
    if (type == 3) RecPut32(record, 4, 3);
  }
  RecPut32(record, 8, StValue(ctx, item::kdmBackCoverInputTray));
  RecPut32(record, 12, StValue(ctx, item::kdmExtOutput2ReverseCoverOutside));
  return kSmallRecord;
}

std::int32_t StGetReverseCover(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  if (!On(ctx, item::kdmFuncSelectReverseCover)) {
    RecPut32(record, 4, 0);
  } else {
    const std::uint32_t type = StValue(ctx, item::kdmReverseCoverType);
    // Types 1 and 2 need no shift here, as neither collides with the 0 for off.
    if (type == 1 || type == 2) RecPut32(record, 4, type);
  }
  RecPut32(record, 8, StValue(ctx, item::kdmReverseCoverInputTray));
  RecPut32(record, 12, StValue(ctx, item::kdmExtOutput2ReverseCoverOutside));
  return kSmallRecord;
}

std::int32_t StGetCrops(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  RecPut32(record, 4, StValue(ctx, item::kdmFuncSelectCrops));
  RecPut32(record, 8, StValue(ctx, item::kdmFuncSelectCropsFirst));
  return kSmallRecord;
}

std::int32_t StGetCreep(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  // Creep obeys the same margin switch as the shift distances, so switching margins off reports
  // both as 0.
  const bool margins = On(ctx, item::kdmFuncSelectMargin);
  RecPut32(record, 4, margins ? MarginUnits(ctx, item::kdmCreepMarginInside) : 0);
  RecPut32(record, 8, margins ? MarginUnits(ctx, item::kdmCreepMarginOutside) : 0);
  return kSmallRecord;
}

std::int32_t StGetFolding(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  const bool on = On(ctx, item::kdmFunc2SelectFolding);
  const std::uint32_t type = StValue(ctx, item::kdmFoldingType);
  // Off is 255 and not 0, so a stored type 0 can still be told apart from no folding.
  RecPut32(record, 4, on ? type : 255);
  std::uint32_t detail = 0;
  // Types 5, 6 and 7 read settings 694, 695 and 696; other types have no detail and give 0. The
  // stored type decides this even while folding is off.
  if (type >= 5 && type <= 7) detail = StValue(ctx, static_cast<std::uint16_t>(694 + (type - 5)));
  RecPut32(record, 8, detail);
  // Punch is bit 0 and corner bit 1, so both together give 3.
  std::uint32_t bits = 0;
  if (CtxGetItemValue(ctx, item::kdmFunc2SelectFoldingPunch) == 1) bits |= 1;
  if (CtxGetItemValue(ctx, item::kdmFunc2SelectFoldingCorner) == 1) bits |= 2;
  RecPut32(record, 12, bits);
  return kSmallRecord;
}

std::int32_t StGetMacros(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  const std::uint32_t userPrint = StValue(ctx, item::kdmUserPrintMacro);
  RecPut32(record, 4, StValue(ctx, item::kdmPrintMacro));
  RecPut32(record, 8, StValue(ctx, item::kdmBalanceMacro));
  RecPut32(record, 12, userPrint);
  std::uint32_t useUser = StValue(ctx, item::kdmUseUserMacro);
  // The user macro is reported as unused when capability 266 has no count, 268 has one and the
  // user print macro is not 160. All three must hold; otherwise the stored value stands.
  if (!HasCount(StAskCount(ctx, 266)) && HasCount(StAskCount(ctx, 268)) && userPrint != kUserMacro160) useUser = 0;
  RecPut32(record, 28, useUser);
  return kSmallRecord;
}

std::int32_t StGetObjectColour(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t) {
  for (const ObjectColourRow& r : kObjectColourRows) {
    if (r.statusId != statusId) continue;
    if (r.capabilityId != 0 && !HasCount(StAskCount(ctx, r.capabilityId))) return -1;
    if (record == nullptr) return kSmallRecord;
    // These are 16-bit fields, and the cast keeps only the low half of each value. The setting for
    // all objects is at 8, and the three objects follow at 10, 12 and 14.
    RecPut16(record, 8, static_cast<std::uint16_t>(StValue(ctx, r.setting)));
    for (int object = 0; object < 3; ++object)
      RecPut16(record, 10 + 2u * static_cast<std::uint32_t>(object),
               static_cast<std::uint16_t>(StValue(ctx, ApiObjectItem(ctx, r.setting, object))));
    return kSmallRecord;
  }
  return -1;
}

std::int32_t StGetColourBalance(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kSmallRecord;
  // Red, green and blue for all objects, then for text, line and image.
  for (std::uint16_t c = 0; c < 3; ++c) {
    // Settings 141 to 143 start at 8, 10 and 12. Each object adds 6 bytes, so the last value (c =
    // 2, object 2) lies at 14 + 12 + 4 = 30 and ends exactly at byte 32.
    const auto setting = static_cast<std::uint16_t>(141 + c);
    RecPut16(record, 8 + 2u * c, static_cast<std::uint16_t>(StValue(ctx, setting)));
    for (int object = 0; object < 3; ++object)
      RecPut16(record, 14 + 6u * static_cast<std::uint32_t>(object) + 2u * c,
               static_cast<std::uint16_t>(StValue(ctx, ApiObjectItem(ctx, setting, object))));
  }
  return kSmallRecord;
}
