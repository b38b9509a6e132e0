// The paper and page-layout handlers: paper size with the custom size,
// output size, N-up, duplex with its binding margins, and paper rotation.
#include <cstring>
#include <utility>

#include "api_levels.h"
#include "api_rules.h"
#include "api_set_layout.h"
#include "api_set_single.h"
#include "api_settings_ops.h"
#include "api_text.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "kvdlexc.h"
#include "platform/spooler/devmode.h"

namespace {

// The output size does not share this code: its own custom size is 448, in the next line.
constexpr std::uint32_t kPaperCustom = 256;
constexpr std::uint32_t kOutPaperSame = 1024, kOutPaperCustom = 448;
constexpr std::uint16_t kPaperLockAlertString = 10205;
constexpr std::uint32_t kShortLimit = 32760;  // display units a DEVMODE short still carries
constexpr std::uint32_t kPaperChange = 1;
constexpr std::uint32_t kCapsDuplexTypes = 104;
constexpr std::int32_t kLevelNupPosterKinds = 15;
// Types from here on are the last range of kNupKinds, and the N-up handler reads no line value for
// them.
constexpr std::uint32_t kNupPosterFirst = 32769;
constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;

std::uint32_t U32(const void* record, std::size_t offset) { return SetRecU32(record, offset); }
std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
void Set(SettingsContext* ctx, std::uint16_t id, std::uint64_t v) { CtxSetItemValue(ctx, id, v); }
// The DEVMODE is seen as the start of the settings block itself, not a copy, so a write through
// this pointer changes the settings at once.
DEVMODEW* Devmode(SettingsContext* ctx) { return reinterpret_cast<DEVMODEW*>(ctx->block); }

// The N-up kind that an N-up type selects; 0 leaves the kind as it is.
struct NupKindRow {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t kind;
  std::int32_t level;  // lowest API level of the kind
};
// Both ends of a range belong to it and no two ranges overlap, so the order of the rows does not
// matter. Type 34 gives kind 2, type 35 falls into a gap and has no row, and type 130 gives kind
// 11 but only from level 15.
constexpr NupKindRow kNupKinds[] = {
    {1, 3, 1, 0},       {33, 34, 2, 0},     {37, 38, 2, 0},     {65, 66, 3, 0},  {69, 70, 3, 0},
    {97, 98, 4, 0},     {101, 102, 4, 0},   {129, 130, 11, kLevelNupPosterKinds},
    {161, 163, 10, kLevelNupPosterKinds},   {32769, 32772, 9, 0},
};
const NupKindRow* FindNupKind(std::uint32_t type) {
  for (const NupKindRow& row : kNupKinds)
    if (type >= row.first && type <= row.last) return &row;
  return nullptr;
}

// The DEVMODE fields that a custom size changes, to put back.
struct PaperFields {
  SHORT width;
  SHORT length;
  DWORD fields;
  // These two hold 1200-dpi dots, while the two shorts above hold display units.
  std::uint64_t freeWidth;
  std::uint64_t freeLength;
};

}  // namespace

// The value tests come first and write nothing. The new size is then written into the live
// settings, because the paper limits are judged on the context alone, and a refusal after that
// point has to put values back by hand.
std::int32_t ApiSetPaperSize(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t paper = U32(record, 4);
  if (!ApiSetValueOk(ctx, item::dmPaperSize, paper)) return -1;
  // Under the administrator's locks a paper that raises the lock's alert is refused.
  if (CtxIsAnyLockOn(ctx) != 0 && ApiIsAlertActive(ctx, item::dmPaperSize, kPaperLockAlertString, paper, 1) == 1)
    return -1;
  if (paper == kPaperCustom) {
    if (ApiIsCustomSizeInRange(ctx, U32(record, 8), U32(record, 12)) != 1) return -1;
    // Offset 16 is read only from version 2 on; a version 1 record leaves the stored orientation
    // as it is.
    if (version >= 2 && !ApiSetValueOk(ctx, item::kdmPaperFreeSizeOrient, U32(record, 16))) return -1;
  }
  const std::uint64_t paperBefore = Value(ctx, item::dmPaperSize);
  Set(ctx, item::dmPaperSize, paper);
  DEVMODEW* dm = Devmode(ctx);
  if (paper == kPaperCustom) {
    // The width is never the larger: the caller's record says so afterwards too.
    std::uint32_t width = U32(record, 8);
    std::uint32_t length = U32(record, 12);
    // A record with 2970 by 2100 becomes 2100 by 2970, both here and in the caller's memory. The
    // range check above still saw the two values in the caller's order.
    if (length < width) {
      std::swap(width, length);
      std::memcpy(static_cast<BYTE*>(record) + 8, &width, sizeof width);
      std::memcpy(static_cast<BYTE*>(record) + 12, &length, sizeof length);
    }
    const PaperFields before{dm->dmPaperWidth, dm->dmPaperLength, dm->dmFields, Value(ctx, item::kdmPaperFreeSizeWidth),
                             Value(ctx, item::kdmPaperFreeSizeLength)};
    std::uint32_t widthDots = 0, lengthDots = 0;
    // Only the paper size has been written so far, so it alone is put back when a length does not
    // fit.
    if (!ApiSetPaperDots(ctx, width, &widthDots) || !ApiSetPaperDots(ctx, length, &lengthDots)) {
      Set(ctx, item::dmPaperSize, paperBefore);
      return -1;
    }
    // A size a DEVMODE short cannot carry lives in the private fields alone.
    const bool over = width > kShortLimit || length > kShortLimit;
    // One side is enough: 3000 by 40000 counts as over, and then both shorts become 0, not just
    // the length. A side of exactly 32760 still fits.
    Set(ctx, item::kdmFuncSelectFreeShortOver, over ? 1 : 0);
    if (over) {
      dm->dmPaperWidth = 0;
      dm->dmPaperLength = 0;
      dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    } else {
      dm->dmPaperWidth = static_cast<SHORT>(width & 0xFFFF);
      dm->dmPaperLength = static_cast<SHORT>(length & 0xFFFF);
      // The paper is described either by DM_PAPERSIZE or by the length and width flags, never by
      // both, so each branch clears one group as it sets the other.
      dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERSIZE)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    // The dots are stored in either case, so the full size can be read here even when the shorts
    // are 0.
    Set(ctx, item::kdmPaperFreeSizeWidth, widthDots);
    Set(ctx, item::kdmPaperFreeSizeLength, lengthDots);
    if (ApiJudgePaperLimits(ctx) != 0) {
      Set(ctx, item::dmPaperSize, paperBefore);
      dm->dmPaperWidth = before.width;
      dm->dmPaperLength = before.length;
      dm->dmFields = before.fields;
      Set(ctx, item::kdmPaperFreeSizeWidth, before.freeWidth);
      Set(ctx, item::kdmPaperFreeSizeLength, before.freeLength);
      return ApiSetRefuse(ctx, KvdlErrConflict);
    }
    // Written only after the limits have passed, so the refusal above has no orientation to put
    // back.
    if (version >= 2) Set(ctx, item::kdmPaperFreeSizeOrient, U32(record, 16));
  } else {
    // Clearing the two flags keeps the width and length of an earlier custom size from counting
    // beside a standard paper.
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  }
  // Applied last, when the size fields are all in place; each refusal returns before it.
  ApiApplyCommand(ctx, kPaperChange);
  return 1;
}

// Everything that can be tested by value is tested before the first write. Only the paper limits
// need the new size in the settings, so that is the one refusal that has to undo anything.
std::int32_t ApiSetOutputSize(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t out = U32(record, 4);
  if (!ApiSetValueOk(ctx, item::kdmOutPaperSize, out)) return -1;
  const bool custom = out == kOutPaperCustom;
  std::uint32_t widthDots = 0, lengthDots = 0;
  // The code 1024 carries no size of its own, so it skips the strict check and the free-size
  // fields.
  if (out != kOutPaperSame) {
    if (ApiSetStrictCheck(ctx, item::kdmOutPaperSize, out) != DmVerdictAllowed) return -1;
    if (custom) {
      // A version 1 record can choose a listed size but not a custom one; the orientation at
      // offset 16 needs version 3.
      if (version < 2) return -1;
      if (!ApiSetPaperDots(ctx, U32(record, 8), &widthDots) || !ApiSetPaperDots(ctx, U32(record, 12), &lengthDots))
        return -1;
      // The strict check is given dots, the unit in which these settings are stored, not the
      // record's display units.
      if (ApiSetStrictCheck(ctx, item::kdmPrintFreeSizeWidth, widthDots) != DmVerdictAllowed ||
          ApiSetStrictCheck(ctx, item::kdmPrintFreeSizeLength, lengthDots) != DmVerdictAllowed)
        return -1;
      if (version >= 3 && !ApiSetValueOk(ctx, item::kdmPrintFreeSizeOrient, U32(record, 16))) return -1;
    }
  }
  const std::uint64_t outBefore = Value(ctx, item::kdmOutPaperSize);
  Set(ctx, item::kdmOutPaperSize, out);
  if (custom) {
    const std::uint64_t widthBefore = CtxGetItemValueId(ctx, item::kdmPrintFreeSizeWidth);
    const std::uint64_t lengthBefore = CtxGetItemValueId(ctx, item::kdmPrintFreeSizeLength);
    CtxSetItemValueId(ctx, item::kdmPrintFreeSizeWidth, widthDots);
    CtxSetItemValueId(ctx, item::kdmPrintFreeSizeLength, lengthDots);
    if (ApiJudgePaperLimits(ctx) != 0) {
      Set(ctx, item::kdmOutPaperSize, outBefore);
      CtxSetItemValueId(ctx, item::kdmPrintFreeSizeWidth, widthBefore);
      CtxSetItemValueId(ctx, item::kdmPrintFreeSizeLength, lengthBefore);
      return ApiSetRefuse(ctx, KvdlErrConflict);
    }
    if (version >= 3) Set(ctx, item::kdmPrintFreeSizeOrient, U32(record, 16));
  }
  ApiApplyCommand(ctx, kPaperChange);
  return 1;
}

std::int32_t ApiSetNup(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t type = U32(record, 4);
  // This stands before the switch-off short cut, so under the lock type 0 is refused even in a
  // record that switches the function off.
  if (CtxIsNupKindLocked(ctx) != 0 && type == 0) return -1;
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) return 1;
  if (!ApiSetValueOk(ctx, item::kdmNUPType, type)) return -1;
  // The kind follows the type and is written at once: the trial needs it.
  const std::uint64_t kindBefore = Value(ctx, item::kdmNUPPOSTKind);
  if (const NupKindRow* row = FindNupKind(type)) {
    // A type whose kind needs a higher level, or whose kind fails its test, is refused before
    // anything is written.
    if (ApiGetCurrentLevel() < row->level || !ApiSetValueOk(ctx, item::kdmNUPPOSTKind, row->kind)) return -1;
    Set(ctx, item::kdmNUPPOSTKind, row->kind);
  }
  // The line value at offset 8 counts only from version 2 on and for types below 32769; otherwise
  // the stored line setting stays untouched.
  const bool lines = version >= 2 && type < kNupPosterFirst;
  // The trial puts back the block as it found it, and by then the block already holds the new
  // kind. That is why the kind is restored by hand on refusal, and why type and switch are written
  // again below on success.
  if (ApiTrySwitchOn(ctx, statusId, w, item::kdmNUPType, type) != 1 ||
      (lines && !ApiSetValueOk(ctx, item::kdmNUPLine, U32(record, 8)))) {
    Set(ctx, item::kdmNUPPOSTKind, kindBefore);
    return -1;
  }
  Set(ctx, item::kdmNUPType, type);
  if (lines) Set(ctx, item::kdmNUPLine, U32(record, 8));
  // The switch field cannot be 0 here, since the short cut above has already answered that case.
  Set(ctx, w, U32(record, 28));
  return 1;
}

std::int32_t ApiSetDuplex(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t type = U32(record, 4);
  // Under the duplex lock only the types the capability lists are taken.
  if (CtxIsDuplexLocked(ctx) != 0) {
    // An answer of -1, when the list's memory cannot be had, refuses just like 0. The test runs
    // before the short cut, so it also applies to a record that switches duplex off.
    const int listed = ApiSetCapabilityLists(ctx, kCapsDuplexTypes, type);
    if (listed != 1) return -1;
  }
  const std::uint16_t w = ApiSetSwitchOf(statusId);
  if (w == 0) return -1;
  if (ApiSetSwitchedOff(ctx, statusId, record)) {
    // It gets nothing but the context, so it must follow the write of the switch, here as on the
    // normal path below.
    DmSetPublicDuplex(ctx);
    return 1;
  }
  if (!ApiSetValueOk(ctx, item::kdmDuplexType, type) ||
      ApiTrySwitchOn(ctx, statusId, w, item::kdmDuplexType, type) != 1)
    return -1;
  // Duplex types with binding margins take the two margins with them.
  const bool margins = ApiIsMethodKind(static_cast<int>(type)) != 0;
  std::uint32_t odd = 0, even = 0;
  if (margins) {
    // The record gives 0.1 mm and the settings hold 1200-dpi dots: 254 is 25.4 mm, one inch, and
    // so 1200 dots. Both margins are converted and tested before the first write, so a bad margin
    // leaves the duplex type and switch unchanged.
    if (!ApiSetMarginDots(U32(record, 8), &odd) || !ApiSetMarginDots(U32(record, 12), &even)) return -1;
    if (!ApiSetValueOk(ctx, item::kdmMarginOdd, odd) || !ApiSetValueOk(ctx, item::kdmMarginEven, even)) return -1;
  }
  Set(ctx, item::kdmDuplexType, type);
  Set(ctx, w, U32(record, 28));
  DmSetPublicDuplex(ctx);
  if (margins) {
    // The margin function is switched on along with its values; a type without margins leaves that
    // switch as it stands.
    Set(ctx, item::kdmFuncSelectMargin, 1);
    Set(ctx, item::kdmMarginOdd, odd);
    Set(ctx, item::kdmMarginEven, even);
  }
  return 1;
}

// What is read depends on the record version: version 1 has only the rotation at offset 4, version
// 2 adds the mode at offset 8, and later versions also carry two layouts at offsets 12 and 16.
std::int32_t ApiSetRotation(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t rotation = U32(record, 4);
  const std::uint32_t mode = U32(record, 8);
  ApiSetPlan plan(ctx);
  switch (version) {
    case 1:
      plan.Test(item::kdmExtOutputPaperRotation, rotation);
      return plan.Commit();
    case 2:
      plan.Test(item::kdmRotationMode, mode);
      // The rotation value matters only in mode 2; with another mode the field at offset 4 is
      // ignored.
      if (mode == 2) plan.Test(item::kdmExtOutputPaperRotation, rotation);
      return plan.Commit();
    default:
      break;
  }
  if (!ApiSetValueOk(ctx, item::kdmRotationMode, mode)) return -1;
  if (mode == 2) {
    plan.Test(item::kdmExtOutputPaperRotation, rotation);
    // The mode has passed its test above, so it is queued without another and goes in with the
    // rotation through one commit.
    plan.Put(item::kdmRotationMode, mode);
    return plan.Commit();
  }
  if (mode != 1) return 1;
  // The mode is written first: the layouts are offered under it.
  Set(ctx, item::kdmRotationMode, 1);
  constexpr struct {
    std::uint16_t setting;
    std::size_t offset;
  } kLayouts[] = {{item::kdmNupLayout, 12}, {item::kdmBookLayout, 16}};
  for (const auto& layout : kLayouts) {
    // A layout that is not offered is skipped without reading its field, so whatever the record
    // holds there cannot cause a refusal.
    if (ApiIsItemOffered(ctx, layout.setting, 0, kOfferedFlags) == 0) continue;
    const std::uint32_t v = U32(record, layout.offset);
    if (!ApiSetValueOk(ctx, layout.setting, v)) return -1;
    Set(ctx, layout.setting, v);
  }
  return 1;
}
