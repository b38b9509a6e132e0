// The get handler of the tray information record (item 63): a tray's paper,
// orientation, media and lock from the tray slot items, and the custom-size
// limits of the source from the model's limit rows.
#include <cstddef>

#include "api_set_layout.h"
#include "api_status_get.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "kvdlexc.h"
#include "kvdlexc_status.h"

namespace {

constexpr std::int32_t kTrayRecord = static_cast<std::int32_t>(sizeof(KvdlTrayRecord));

// The tray slots' settings: slot i's value is base + i.
constexpr std::uint16_t kSlotPaper = item::kdmTray1Paper;
constexpr std::uint16_t kSlotOrientation = item::kdmTrayOrient0;
constexpr std::uint16_t kSlotMedia = item::kdmTray1Media;
constexpr std::uint16_t kSlotLock = item::kdmTrayLock0;

// The source code of each of the 32 tray slots (0: no tray).
constexpr std::uint16_t kTraySlotCodes[32] = {1,   3,   2,   256, 261, 262, 263, 0, 0, 0,  0, 0, 0, 298, 295, 296,
                                              287, 288, 289, 290, 0,   0,   0,   0, 0, 11, 0, 4, 4, 286, 0,   0};
// Slot 28 shares code 4 with slot 27; it counts while value 8 of the source
// setting is not disabled.
constexpr std::size_t kSharedSlot = 28;
constexpr std::uint32_t kSharedSlotValue = 8;

constexpr std::uint16_t kOsKindNt = 2, kOsKindBoth = 3;
constexpr std::uint16_t kShortKind = 1;

// The driver's tray rows: none in this build.
constexpr ApiLimitTrayRow kNoTrays[] = {{0, 0}};

// A tray of the code whose option is fitted (or the tray lock setting set).
bool TrayInUse(SettingsContext* ctx, const ApiLimitTrayRow* trays, std::uint32_t code) {
  const SettingsItem* source = CtxFindItem(ctx, item::dmDefaultSource);
  for (const ApiLimitTrayRow* t = trays; t->trayValueId != 0; ++t) {
    if (source == nullptr || CtxMapIdToValue(ctx, source, t->trayValueId) != code) continue;
    if (StValue(ctx, t->itemId) != 0 || StValue(ctx, item::kdmLockInfoLockSmallPaperTray) != 0) return true;
  }
  return false;
}

void PutLimits(SettingsContext* ctx, const FreeSizeLimitRow& row, void* record, std::size_t offset) {
  const std::int32_t* four = CtxIsDspUnitMm(ctx) ? row.mm : row.inch;
  for (std::size_t i = 0; i < 4; ++i)
    RecPut32(record, offset + 4 * i, static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx, 0, four[i])));
}

}  // namespace

// The skip of a tray in use happens once: the rows after the two skipped
// ones are the fitted tray's.
void ApiTrayLimitSearch(SettingsContext* ctx, const FreeSizeLimitRow* rows, const ApiLimitTrayRow* trays,
                        bool traySwitch, std::uint32_t code, void* record) {
  if (rows == nullptr) return;
  if (trays == nullptr) trays = kNoTrays;
  bool shortDone = false, otherDone = false, skipped = false;
  for (const FreeSizeLimitRow* r = rows; r->tray != 0 && !(shortDone && otherDone); ++r) {
    if (r->tray != code || (r->osKind != kOsKindNt && r->osKind != kOsKindBoth)) continue;
    if (traySwitch && !skipped && TrayInUse(ctx, trays, code)) {
      skipped = true;
      if (r[1].tray == 0) break;
      ++r;
      continue;
    }
    const bool isShort = r->orientation == kShortKind;
    if (isShort && !shortDone) {
      PutLimits(ctx, *r, record, offsetof(KvdlTrayRecord, sizeLimits));
      shortDone = true;
    } else if (!isShort && !otherDone) {
      PutLimits(ctx, *r, record, offsetof(KvdlTrayRecord, otherLimits));
      otherDone = true;
    }
  }
}

std::int32_t StGetTrayInfo(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t version) {
  if (record == nullptr) return kTrayRecord;
  auto* r = static_cast<KvdlTrayRecord*>(record);
  r->version = version;
  const std::uint32_t code = r->source;
  const int listed = ApiSetCapabilityLists(ctx, 2, code);
  if (listed == -1) return -1;
  if (listed == 0) {
    ApiStatusFail(ctx, KvdlErrInvalidValue);
    return -1;
  }
  StClear(record, offsetof(KvdlTrayRecord, paper), sizeof(KvdlTrayRecord) - offsetof(KvdlTrayRecord, paper));
  for (std::size_t slot = 0; slot < std::size(kTraySlotCodes); ++slot) {
    if (kTraySlotCodes[slot] != code) continue;
    if (slot == kSharedSlot && ApiSetStrictCheck(ctx, item::dmDefaultSource, kSharedSlotValue) == DmVerdictDisabled)
      continue;
    const auto s = static_cast<std::uint16_t>(slot);
    r->paper = StValue(ctx, kSlotPaper + s);
    r->orientation = StValue(ctx, kSlotOrientation + s);
    r->media = StValue(ctx, kSlotMedia + s);
    r->lock = StValue(ctx, kSlotLock + s);
  }
  ApiTrayLimitSearch(ctx, UcfLimitTableOrDefault(ctx), kNoTrays, EnvTestFeatureBit15() != 0, code, record);
  return kTrayRecord;
}
