// The default-value handler families and the special handlers.
#include "code64/settings/context/default_handlers.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"

namespace {

// The largest margin kept: 50 mm in tenths of a millimetre.
constexpr std::uint32_t kMarginMaxMm10 = 500;

// Whether writing a number to the item would leave everything a write
// changes as it is: the field already reads the number, the item carries
// the changed mark, the context its modified flag and the change flags the
// item posts. A context that merges again (the parked capability context)
// meets its handlers' defaults written by its previous merge. current is
// the value the handler was given, the item's value as the walk read it: a
// number or bit field reads within 32 bits. A text or buffer field takes
// the number as a source address, and the horizontal scale writes the
// vertical one too: those are always written.
bool WriteChangesNothing(SettingsContext* ctx, const SettingsItem* item, std::int32_t current, std::uint64_t value) {
  // The value is compared in all 64 bits with the 32-bit pattern of current: with current -1,
  // 0xFFFFFFFF matches, while a sign-extended 64-bit -1 does not and is written.
  if ((item->flags & kItemFlagChangedMask) != kItemFlagChanged || value != static_cast<std::uint32_t>(current)) {
    return false;
  }
  // Without a work area there is no modified flag or change mask to compare with, so the answer is
  // to write.
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->modified != 1) return false;
  // Each change bit the item posts must already be set. With posted bits 0x6 and change flags 0x2
  // the item is written again; an item that posts no bits passes this test.
  const auto posted = static_cast<std::uint32_t>(item->changeBits & kChangeBitsPostMask);
  if ((ctx->work->changeFlags & posted) != posted || item->id == item::kdmScaleH) return false;
  const ValueKind kind = ItemTypeKind(item->type);
  // The range test relies on the number kinds standing together in ValueKind, from Signed8 to
  // Unsigned32. A kind inserted between them would count as a number here.
  return (kind >= ValueKind::Signed8 && kind <= ValueKind::Unsigned32) || IsBitKind(kind);
}

// Answers 0 even when the item is null or the write was skipped, so 0 tells the walk that the
// value was not kept for its own sake, not that something was written.
std::int32_t Write(SettingsContext* ctx, SettingsItem* item, std::int32_t current, std::uint64_t value) {
  if (item != nullptr && !WriteChangesNothing(ctx, item, current, value)) CtxWriteItemValue(ctx, item, value);
  return 0;
}

// The check counts only in mode 2. With value 5, default 3 and keep true, mode 2 leaves 5 and
// answers 1, while mode 1 writes 3 and answers 0. Callers work out keep and the default before the
// call, so those lookups run in both modes.
std::int32_t KeepOrWrite(bool keep, std::int32_t mode, SettingsContext* ctx, SettingsItem* item, std::int32_t current,
                         std::uint64_t defaultValue) {
  if (mode == DefModeMerge && keep) return 1;
  return Write(ctx, item, current, defaultValue);
}

// Any nonzero answer of the list lookup counts as allowed.
bool Allowed(std::uint16_t itemId, std::int32_t value) {
  return TblIsValueAllowed(static_cast<std::int16_t>(itemId), value) != 0;
}

}  // namespace

// The binary search needs the table in ascending item order; a row out of place can make other
// rows unreachable too. The row found may still carry a null handler, which the caller has to test
// before calling.
const DefaultHandlerRow* CtxFindDefaultHandlerRow(std::uint16_t itemId) {
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  const DefaultHandlerRow* end = rows + count;
  const DefaultHandlerRow* row =
      std::lower_bound(rows, end, itemId, [](const DefaultHandlerRow& r, std::uint16_t id) { return r.itemId < id; });
  // The search stops at the first row that is not smaller, which need not be the item's own. Item
  // 620 has no row and lands on 647, so the ids are compared; an id above the last row lands on
  // end, which must not be read.
  return row != end && row->itemId == itemId ? row : nullptr;
}

std::int32_t DefKeepIfAllowed(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                              std::int32_t mode, SettingsContext* ctx) {
  return KeepOrWrite(Allowed(itemId, value), mode, ctx, item, value, defaultArg);
}

// The mode is not looked at: a merge replaces the value as well.
std::int32_t DefAlwaysWrite(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t, SettingsContext* ctx) {
  return Write(ctx, item, value, defaultArg);
}

// Keeps the value in mode 1 too, so driver defaults do not reset an item that has this handler.
std::int32_t DefKeep(std::uint16_t, std::int32_t, SettingsItem*, std::uint32_t, std::int32_t, SettingsContext*) {
  return 1;
}

// Answers 0 as a written default does, but touches nothing.
std::int32_t DefNothing(std::uint16_t, std::int32_t, SettingsItem*, std::uint32_t, std::int32_t, SettingsContext*) {
  return 0;
}

// Both bounds belong to the range. With 1 to 4, a merge keeps 4 and replaces 5 or -1.
std::int32_t DefKeepInRange(std::int32_t lo, std::int32_t hi, std::int32_t value, SettingsItem* item,
                            std::uint32_t defaultArg, std::int32_t mode, SettingsContext* ctx) {
  return KeepOrWrite(value >= lo && value <= hi, mode, ctx, item, value, defaultArg);
}

std::int32_t DefMachineId(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t, std::int32_t mode,
                          SettingsContext* ctx) {
  // Two sources are used: the value is checked against the template's id, but the id written is
  // that of the context. The value is narrowed to 32 unsigned bits first, so that a negative one
  // is not sign-extended before the 64-bit comparison.
  const std::uint64_t own = CtxGetConstNumber(CtxGetTemplate(), DrvConstMachineId);
  return KeepOrWrite(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) == own, mode, ctx, item, value,
                     CtxGetConstNumber(ctx, DrvConstMachineId));
}

std::int32_t DefPresetNumber(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                             std::int32_t mode, SettingsContext* ctx) {
  // The check sees the value as unsigned: 511 (0x1FF) has the low byte 255 and stays, 200 is
  // replaced.
  return KeepOrWrite(CtxIsPresetNumberKept(static_cast<std::uint32_t>(value)), mode, ctx, item, value, defaultArg);
}

std::int32_t DefJobResolution(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t,
                              std::int32_t mode, SettingsContext* ctx) {
  // Tested before the print quality is read, since a kept value needs no default.
  if (mode == DefModeMerge && Allowed(itemId, value)) return 1;
  // The default follows the print quality the context holds at this moment, so the result depends
  // on that item having its value already.
  const auto quality = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::dmPrintQuality));
  if (DmIsValidPrintQuality(quality, ctx) == 1) return Write(ctx, item, value, quality);
  // Any item other than the width takes the height constant, so a further item given this handler
  // would too.
  const int slot = itemId == item::kdmDstResolutionW ? DrvConstDstResolutionW : DrvConstDstResolutionH;
  return Write(ctx, item, value, CtxGetConstNumber(ctx, slot));
}

std::int32_t DefOutputPaper(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                            std::int32_t mode, SettingsContext* ctx) {
  const auto code = static_cast<std::uint32_t>(value);
  // Either check is enough: the second admits a code that the first refuses.
  return KeepOrWrite(DmIsValidPaperFallback(code) != 0 || DmIsSameSizeOutPaper(code) != 0, mode, ctx, item, value,
                     defaultArg);
}

std::int32_t DefOutputTray(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                           std::int32_t mode, SettingsContext* ctx) {
  // Mode 1 still writes the default, which is the difference from DefKeep.
  return KeepOrWrite(true, mode, ctx, item, value, defaultArg);
}

std::int32_t DefMargin(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                       std::int32_t mode, SettingsContext* ctx) {
  // The horizontal resolution limits both margins, as it stands now; a resolution written later
  // does not recheck them. At 600 dots per inch, 50 mm come to about 1181 dots.
  const auto resolution = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmDstResolutionW));
  const std::uint32_t limit = UnitDisplayToDots(static_cast<int>(DisplayUnit::Mm10), kMarginMaxMm10, resolution);
  // A negative margin reads as a huge one and is not kept.
  return KeepOrWrite(static_cast<std::uint32_t>(value) <= limit, mode, ctx, item, value, defaultArg);
}

std::int32_t DefInputTray(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t defaultArg,
                          std::int32_t mode, SettingsContext* ctx) {
  return KeepOrWrite(DmIsValidTrayFallback(static_cast<std::uint32_t>(value)) != 0, mode, ctx, item, value, defaultArg);
}

std::int32_t DefLanguage(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t,
                         std::int32_t mode, SettingsContext* ctx) {
  // The range is tested before the cut to 16 bits. Without it 0x10409 would be looked up as 0x0409
  // and could pass.
  const bool known = value >= 0 && value <= 0xFFFF && ResIsKnownLanguage(static_cast<std::uint16_t>(value)) != 0;
  const int slot = itemId == item::kdmLanguageID ? DrvConstDefLanguageId : DrvConstDefDspLanguageId;
  return KeepOrWrite(known, mode, ctx, item, value, CtxGetConstNumber(ctx, slot));
}

std::int32_t DefDisplayUnit(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t,
                            std::int32_t mode, SettingsContext* ctx) {
  // The default comes from the context's driver constants, so the argument in this item's table
  // row has no effect.
  return KeepOrWrite(Allowed(itemId, value), mode, ctx, item, value, CtxGetConstNumber(ctx, DrvConstDefDspUnit));
}

std::int32_t DefExtPrintArea(std::uint16_t itemId, std::int32_t value, SettingsItem* item, std::uint32_t,
                             std::int32_t mode, SettingsContext* ctx) {
  return KeepOrWrite(Allowed(itemId, value), mode, ctx, item, value, CtxGetConstNumber(ctx, DrvConstDefExtPrintArea));
}

// Ignores both the mode and the row's default argument: a merge also ends with the context's
// constant.
std::int32_t DefKvdlVersion(std::uint16_t, std::int32_t value, SettingsItem* item, std::uint32_t, std::int32_t,
                            SettingsContext* ctx) {
  return Write(ctx, item, value, CtxGetConstNumber(ctx, DrvConstDefKvdlVer));
}
