// Edits of the quality sets, stamps and custom sizes.
#include "code64/ui64/pages/lists/list_entries.h"

#include <algorithm>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/lists/user_lists.h"

namespace {

using kvdl_text::Bounded;

constexpr std::int32_t kCustomPaperCode = 256;
// A slot without its keys in the driver's defaults: A4 portrait (1/1200
// inch) in tray 4.
constexpr std::int32_t kDefaultWidth = 9921;
// At 1200 per inch, 14031 * 25.4 / 1200 is about 297 mm, and the width 9921 gives about 210 mm.
constexpr std::int32_t kDefaultLength = 14031;
constexpr std::int16_t kDefaultTray = 4;
constexpr std::int16_t kDefaultOrientation = 1;
// The quality set's name read from its companion.
constexpr int kQualityNameChars = 260;

// The context is tested before its members, so a null one is refused without being dereferenced.
bool Valid(SettingsContext* ctx) { return ctx != nullptr && ctx->work != nullptr && ctx->block != nullptr; }

// A wide text as ANSI of at most 63 characters in a slot's name field.
void PutSlotName(char (&field)[kFreeSizeNameBytes], const WCHAR* text) {
  // Cleared first, so a shorter name leaves no bytes of a longer earlier one behind it.
  std::fill(std::begin(field), std::end(field), '\0');
  StrWideToAnsiN(field, kFreeSizeNameBytes, text, kFreeSizeItemNameChars);
  field[kFreeSizeNameBytes - 1] = '\0';
}

// The item's own name serves as the ini key. An item without a name gives the fallback without
// reading the ini.
std::int32_t DefaultInt(const WCHAR* section, SettingsContext* ctx, std::uint16_t item, std::int32_t fallback,
                        const WCHAR* ini) {
  const WCHAR* key = CtxGetItemName(ctx, item);
  if (key == nullptr) return fallback;
  return static_cast<std::int32_t>(IniGetInt(section, key, fallback, ini));
}

}  // namespace

// ---- Quality sets ----

void QualityFormatListKey(WCHAR* buffer, std::int32_t index, int withName) {
  // Index 2 gives "QualityList2", or "QualityList2Name" with the name part.
  PrsFormatKey(buffer, u"QualityList", index, withName != 0 ? u"Name" : u"");
}

int QualitySaveByKey(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return 0;
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  // The settings file is saved before the name, so a failed save leaves the stored name untouched.
  // If only the name write fails, the answer is 0 although the file is already written.
  if (path.empty() || QstSaveSettings(ctx->printer, path.c_str(), QstFlagQuality, ctx) == 0) return 0;
  WCHAR name[kStoredValueChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmUserSetName), name, kStoredValueChars);
  const std::u16string nameKey = std::u16string(Bounded(key, kStoredKeyChars)) + u"Name";
  return IniWriteString(CtxGetPrinterName(ctx), nameKey.c_str(), name, CtxGetSettingsIniPath(ctx)) ? 1 : 0;
}

void QualityLoadSetName(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx)) return;
  WCHAR key[kStoredKeyChars] = {};
  QualityFormatListKey(key, index, 0);
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  WCHAR qsr[kMaxPathChars] = {}, qsq[kMaxPathChars] = {}, name[kQualityNameChars] = {};
  // Each path is built from the one before: the stored path gives qsr, and qsr gives qsq. If a
  // step fails, name is still empty.
  if (!path.empty() && QstMakeQsrPath(qsr, path.c_str(), kMaxPathChars, ctx) != 0 &&
      QstSetQsqExtension(qsq, qsr, kMaxPathChars) != 0 && qsq[0] != 0) {
    IniGetString(CtxGetLanguageSection(ctx), u"qualityname", u"", name, kQualityNameChars, qsq);
  }
  // Set on failure too, so the name of a previously shown set does not remain in the item.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmUserSetName), name);
}

// ---- Stamps ----

int StampDeleteEntry(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx)) return 0;
  // The stamps move down and the count drops under the named mutex, so a
  // stamp another process adds meanwhile is neither overwritten nor cut off.
  EnvDriverMutexScope lock(ctx);
  // Read under the mutex, because a count taken earlier could miss a stamp added by another
  // process.
  const std::int32_t n = StampReadCount(CtxGetSettingsIniPath(ctx), CtxGetLanguageSection(ctx), ctx);
  if (index < 0 || index >= n) return 0;
  {
    // Each later stamp passes through the stamp items into the place below
    // it; the count is left alone until all have moved.
    UserListUndoLevel level(ctx);
    // The order must be ascending, so that a place is overwritten only after its own stamp has
    // moved down. With n = 5 and index 1, stamps 2, 3 and 4 go to 1, 2 and 3, and the count
    // becomes 4. Deleting the last stamp skips the loop and only lowers the count.
    for (std::int32_t k = index + 1; k < n; ++k) {
      PrsLoadStamp(ctx, k);
      // Leaving here skips the count write, so the old count still reaches the last stamp.
      if (PrsSaveStamp(ctx, k - 1) == 0) return 0;
    }
  }
  const int written = PrsWriteCount(ctx, CtxGetLanguageSection(ctx), u"StampCount", n - 1);
  // Also runs when the count write failed, hence the result is held in written until the end.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return written;
}

std::int32_t StampReadCount(const WCHAR* iniPath, const WCHAR* section, SettingsContext*) {
  // The upper bound also limits how many stamps the loop in StampDeleteEntry can move.
  return UserListReadCount(iniPath, section, u"StampCount", kUserListMaxStamps);
}

// ---- Custom sizes ----

int FreeSizeLoadDefaults(SettingsContext* ctx) {
  if (!Valid(ctx)) return 0;
  const std::u16string ini(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
    FreeSizeSlot& slot = ctx->work->freeSizeSlots[i];
    // Slot 0 takes string 109 and slot 9 string 118.
    const auto stringId = kStringFreeSizeFirst + static_cast<std::uint32_t>(i);
    WCHAR text[kFreeSizeItemNameChars] = {};
    ResLoadString(ctx, stringId, text, kFreeSizeItemNameChars, 0);
    PutSlotName(slot.resourceName, text);
    PutSlotName(slot.userName, text);
    // The same buffer now receives the decorated name, so the plain one must already be in its two
    // fields.
    ResLoadString(ctx, stringId, text, kFreeSizeItemNameChars, 1);
    PutSlotName(slot.listName, text);
    WCHAR section[kStoredKeyChars] = {};
    PrsFormatFreeSizeSection(section, i, ctx);
    // Fallbacks apply key by key: a section holding only a width still gets the A4 length.
    slot.width = DefaultInt(section, ctx, item::wdmFreeSizeWidth, kDefaultWidth, ini.c_str());
    slot.length = DefaultInt(section, ctx, item::wdmFreeSizeLength, kDefaultLength, ini.c_str());
    slot.tray = static_cast<std::int16_t>(DefaultInt(section, ctx, item::wdmFreeSizeTray, kDefaultTray, ini.c_str()));
    slot.orientation =
        static_cast<std::int16_t>(DefaultInt(section, ctx, item::wdmFreeSizeOrient, kDefaultOrientation, ini.c_str()));
  }
  // With every slot marked, the next FreeSizeRefreshList saves these defaults instead of reading
  // the stored sizes back over them.
  FreeSizeMarkEdited(ctx, -1);
  return 1;
}

void FreeSizeMarkEdited(SettingsContext* ctx, std::int32_t slot) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  if (slot < 0) {
    record->customSizesEdited = ~std::uint32_t{0};
  } else if (slot < 32) {
    // Slot 3 sets bit 0x8. Slots from 32 up are ignored, since the mask has no bit for them and
    // such a shift would be undefined.
    record->customSizesEdited |= std::uint32_t{1} << slot;
  }
}

void FreeSizeForgetEdits(SettingsContext* ctx) {
  if (UiRecord* record = UiRecordOf(ctx)) record->customSizesEdited = 0;
}

int FreeSizeRefreshList(SettingsContext* ctx) {
  if (!Valid(ctx)) return 0;
  const UiRecord* record = UiRecordOf(ctx);
  // Without a record no marks are known, so all slots count as edited and are saved from memory.
  const std::uint32_t edited = record != nullptr ? record->customSizesEdited : ~std::uint32_t{0};
  // The slots pass through the context's items below, and this level puts the old values back on
  // every return. Being declared before the lock, it ends after the mutex is released.
  UserListUndoLevel level(ctx);
  EnvDriverMutexScope lock(ctx);
  const std::u16string ini(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
    WCHAR section[kStoredKeyChars] = {}, width[kStoredValueChars] = {};
    PrsFormatFreeSizeSection(section, i, ctx);
    // A non-empty width is the sign that the ini holds the slot. Without one, even an unedited
    // slot is saved from memory.
    if ((edited & (std::uint32_t{1} << i)) == 0 &&
        IniGetString(section, u"wdmFreeSizeWidth", u"", width, kStoredValueChars, ini.c_str()) > 0) {
      PrsLoadFreeSize(ctx, i);
      PrsItemsToFreeSizeSlot(ctx, i);
    }
    PrsFreeSizeSlotToItems(ctx, i);
    // A failure returns before the marks are cleared, so a later call still treats the edited
    // slots as edited.
    if (PrsSaveFreeSize(ctx, i) == 0) return 0;
  }
  FreeSizeForgetEdits(ctx);
  return 1;
}

int PrsIsCustomPaperMm(SettingsContext* ctx) {
  if (!Valid(ctx)) return 0;
  // In another display unit the answer is 0 even for paper size 256.
  return CtxIsDspUnitMm(ctx) != 0 && CtxGetItemValue(ctx, item::dmPaperSize) == kCustomPaperCode ? 1 : 0;
}
