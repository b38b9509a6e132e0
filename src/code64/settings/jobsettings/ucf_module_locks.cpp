// Module 8: administrator locks. Command 312 remembers the locked values in
// the lock-info items; a command of a control whose item is locked puts the
// item back to its lock default through the restore map.
#include "code64/settings/jobsettings/ucf_module_locks.h"

#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/model/model_caps.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

// {lock-info item, the setting it remembers}.
struct RememberRow {
  std::uint16_t info, item;
};
// There are no rows for 004 and 005. Row 007 reads kdmLockDstResolutionBoth, not the
// kdmDstResolutionBoth item that the quality-set files are filled from.
constexpr RememberRow kRemembered[] = {
    {item::wdmLock001Info, item::dmDefaultSource},          {item::wdmLock002Info, item::kdmMediaType},
    {item::wdmLock003Info, item::kdmNUPPOSTKind},           {item::wdmLock006Info, item::kdmPrnMethod},
    {item::wdmLock007Info, item::kdmLockDstResolutionBoth}, {item::wdmLock008Info, item::dmColor},
};

using CarryRow = UcfLockCarryRow;
// Unused places hold 0, which ends the loop over a row early. The n-up row fills all three places
// and has no closing 0, so a reader must also stop at the array's size.
constexpr CarryRow kPresetCarry[] = {
    {item::kdmLock000InfoBitTray, {item::dmDefaultSource, 0, 0}},                                        // tray
    {item::kdmLock000InfoBitMedia, {item::kdmMediaType, 0, 0}},                                          // media
    {item::kdmLock000InfoBitNupKind, {item::kdmFuncSelectNup, item::kdmNUPPOSTKind, item::kdmNUPType}},  // n-up
    {item::kdmLock000InfoBitDuplex, {item::kdmFuncSelectDuplex, item::kdmDuplexType, 0}},                // duplex
    {item::kdmLock000InfoBitPrintType, {item::kdmPrnMethod, 0, 0}},                                      // print type
    {item::kdmLock001InfoBitColor, {item::dmColor, 0, 0}},                                               // colour
};
constexpr CarryRow kQualityCarry = {item::kdmLock000InfoBitResolution,
                                    {item::kdmDstResolutionBoth, item::kdmDstResolutionW, item::kdmDstResolutionH}};
// Stored values and paths are read with at most 260 characters.
constexpr DWORD kValueChars = 261;

// A stored file the locks may be carried into: an existing settings file of
// the printer (its section has the settings-file header). Other files are
// never created or written.
class LockFile {
 public:
  // The path is copied, so callers may pass the buffer of a temporary string. The section is only
  // a borrowed pointer to the printer name and must outlive this object.
  LockFile(SettingsContext* ctx, const WCHAR* path) : section_(CtxGetPrinterName(ctx)), path_(path) {
    // The checks run from cheap to costly, and the header is read only once the file is known to
    // exist.
    ok_ = !path_.empty() && IniIsDrivePath(path_.c_str()) &&
          GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES && Has(u"QstVersion");
  }
  bool ok() const { return ok_; }
  // A key whose value is empty counts as absent.
  std::u16string Get(const std::u16string& key) const {
    WCHAR buf[kValueChars] = {};
    IniGetString(section_, key.c_str(), u"", buf, kValueChars, path_.c_str());
    return buf;
  }
  bool Has(const std::u16string& key) const { return !Get(key).empty(); }
  void Put(const std::u16string& key, const std::u16string& value) const {
    IniWriteString(section_, key.c_str(), value.c_str(), path_.c_str());
  }
  // Passes null where Put passes text. Has must find no value afterwards, or the next unlocked
  // pass would restore the old value again.
  void Drop(const std::u16string& key) const { IniWriteString(section_, key.c_str(), nullptr, path_.c_str()); }

 private:
  const WCHAR* section_;
  std::u16string path_;
  bool ok_ = false;
};

std::u16string Decimal(std::uint64_t value) { return plat::FromUtf8(std::to_string(value)); }

std::u16string FieldName(SettingsContext* ctx, std::uint16_t item) {
  // An item without a name gives an empty string, which UcfLockIntoPresets takes as a reason to
  // skip it.
  const WCHAR* name = CtxGetItemName(ctx, item);
  return name != nullptr ? name : u"";
}

// The settings-file path a preset or quality-set key names in the printer's
// section of the settings ini.
std::u16string ListedPath(SettingsContext* ctx, const WCHAR* key) {
  WCHAR buf[kValueChars] = {};
  // A key that is not there leaves the path empty, and LockFile then reports not ok, so a gap in
  // the list is passed over.
  IniGetString(CtxGetPrinterName(ctx), key, u"", buf, kValueChars, CtxGetSettingsIniPath(ctx));
  return buf;
}

std::u16string PresetPath(SettingsContext* ctx, std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  return ListedPath(ctx, key);
}

std::u16string QualityPath(SettingsContext* ctx, std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatQualityKey(key, index);
  return ListedPath(ctx, key);
}

// One setting into one preset file: while locked the file holds the locked
// value and keeps its own under name + "Lock"; unlocked its own comes back.
void PresetPass(const LockFile& file, const std::u16string& name, bool locked, const std::u16string& value) {
  const std::u16string lockKey = name + u"Lock";
  if (locked) {
    // The file's own value is kept only on the first locked pass; a later one would store the
    // locked value as the file's own. With own value 1 and locked value 4, the first pass gives
    // name 4 and lock key 1. If the locked value becomes 5, only name changes. Lifting the lock
    // brings back 1.
    if (!file.Has(lockKey)) {
      // A file that never had the setting gets neither key.
      if (!file.Has(name)) return;
      file.Put(lockKey, file.Get(name));
    } else if (!file.Has(name)) {
      return;
    }
    // Compared first, so a file that already holds the value is not written.
    if (file.Get(name) != value) file.Put(name, value);
  } else if (file.Has(lockKey)) {
    const std::u16string own = file.Get(lockKey);
    if (own != file.Get(name)) file.Put(name, own);
    // Must go once the value is back: a lock key left behind would overwrite later changes to the
    // setting on the next unlocked pass.
    file.Drop(lockKey);
  }
}

// One resolution setting into one quality file; false when the file has no
// kdmDstResolutionBoth key (the pass stops there).
bool QualityPass(SettingsContext* ctx, const LockFile& file, std::uint16_t item, bool locked) {
  const std::u16string name = FieldName(ctx, item);
  const std::u16string lockKey = name + u"Lock";
  const bool both = item == item::kdmDstResolutionBoth;
  // The only way to get false. The width and height items pass on even when the file lacks their
  // keys.
  if (both && !file.Has(name)) return false;
  const std::uint64_t code = CtxGetItemValue(ctx, item);
  const std::u16string value = Decimal(code);
  const std::u16string names[2] = {FieldName(ctx, item::kdmDstResolutionW), FieldName(ctx, item::kdmDstResolutionH)};
  std::u16string dpi[2];
  if (both) {
    // The combined resolution is stored as a code, while width and height are stored in dpi, so
    // the code is looked up to fill them. A code without a row gives 0 for both.
    const ResolutionRow* row = MdlFindResolutionByCode(static_cast<std::uint32_t>(code));
    dpi[0] = Decimal(row != nullptr ? row->xDpi : 0);
    dpi[1] = Decimal(row != nullptr ? row->yDpi : 0);
  }
  // Already locked: the own values are under their lock keys, so only a changed locked value is
  // written.
  if (locked && file.Has(lockKey)) {
    if (file.Has(name) && file.Get(name) != value) {
      file.Put(name, value);
      // The loop runs only for the combined item. A pass for width or height alone leaves the
      // other keys untouched.
      for (int k = 0; both && k < 2; ++k) file.Put(names[k], dpi[k]);
    }
  } else if (locked) {
    // Has to come before the Put below, which overwrites the file's own value.
    if (file.Has(name)) file.Put(lockKey, file.Get(name));
    if (file.Get(name) != value) {
      file.Put(name, value);
      for (int k = 0; both && k < 2; ++k) {
        // A width or height the file does not have is neither kept nor added here.
        if (!file.Has(names[k])) continue;
        file.Put(names[k] + u"Lock", file.Get(names[k]));
        file.Put(names[k], dpi[k]);
      }
    }
  } else if (file.Has(lockKey)) {
    const std::u16string own = file.Get(lockKey);
    if (own != file.Get(name)) {
      file.Put(name, own);
      for (int k = 0; both && k < 2; ++k) {
        // Only a width or height that was kept while locking is brought back; its lock key goes
        // with it.
        if (!file.Has(names[k] + u"Lock")) continue;
        file.Put(names[k], file.Get(names[k] + u"Lock"));
        file.Drop(names[k] + u"Lock");
      }
    }
    file.Drop(lockKey);
  }
  return true;
}

}  // namespace

void UcfLockIntoPresets(SettingsContext* ctx) {
  // Held until the function returns, so the reads and the writes that depend on them run under one
  // lock for all presets.
  EnvDriverMutexScope lock(ctx);
  const std::int32_t n = PrsGetPresetCount(ctx);
  for (const CarryRow& row : kPresetCarry) {
    // A cleared bit does not skip the row: the pass runs all the same and gives files that still
    // have a lock key their own value back.
    const bool locked = CtxGetItemValue(ctx, row.lockBit) != 0;
    for (std::uint16_t item : row.items) {
      if (item == 0) break;
      const std::u16string name = FieldName(ctx, item);
      const std::u16string value = Decimal(CtxGetItemValue(ctx, item));
      // With an empty name the lock key would be just "Lock", shared by every nameless item.
      for (std::int32_t i = 0; i < n && !name.empty(); ++i) {
        LockFile file(ctx, PresetPath(ctx, i).c_str());
        if (file.ok()) PresetPass(file, name, locked, value);
      }
    }
  }
}

int UcfLockIntoQualitySets(SettingsContext* ctx) {
  EnvDriverMutexScope lock(ctx);
  const std::int32_t n = PrsGetQualityCount(ctx);
  const bool locked = CtxGetItemValue(ctx, item::kdmLock000InfoBitResolution) != 0;
  // Stops at the first file without the combined key. Files before it have already been written,
  // and those after it are not reached.
  auto pass = [&](std::uint16_t item) {
    for (std::int32_t i = 0; i < n; ++i) {
      LockFile file(ctx, QualityPath(ctx, i).c_str());
      if (file.ok() && !QualityPass(ctx, file, item, locked)) return false;
    }
    return true;
  };
  // When every usable file has the combined key, width and height were handled along with it.
  // Otherwise both are carried on their own through all files, including those the first pass did
  // not reach. With no quality sets the pass succeeds and the result is 1.
  if (pass(item::kdmDstResolutionBoth)) return 1;
  pass(item::kdmDstResolutionW);
  pass(item::kdmDstResolutionH);
  return 0;
}

// Both events are answered with 1 whatever the outcome; the result of the quality-set pass is not
// handed on.
std::uint32_t UcfLocksOnEvent(SettingsContext* ctx, std::uint32_t code, void*, void*) {
  if (code == UcfEvLockedPresets) {
    UcfLockIntoPresets(ctx);
    return 1;
  }
  if (code == UcfEvLockedQualitySets) {
    UcfLockIntoQualitySets(ctx);
    return 1;
  }
  return 0;
}

// The span refers to a constant table that lives as long as the module, so callers may keep it.
std::span<const UcfLockCarryRow> UcfPresetLockRows() { return kPresetCarry; }

const UcfLockCarryRow& UcfQualityLockRow() { return kQualityCarry; }

std::uint16_t UcfRestoreItemOfCode(std::uint16_t code) {
  // Code 0 ends the map, so looking up 0 finds nothing and gives 0 like any unknown code.
  for (const RestoreMapRow* row = TblGetRestoreItemMap(); row->code != 0; ++row) {
    if (row->code == code) return row->itemId;
  }
  return 0;
}

void UcfRememberLockedValues(SettingsContext* ctx) {
  for (const RememberRow& row : kRemembered) CtxSetItemValue(ctx, row.info, CtxGetItemValue(ctx, row.item));
}

std::uint32_t UcfRestoreLockedItem(SettingsContext* ctx, std::uint16_t code) {
  const std::uint16_t item = UcfRestoreItemOfCode(code);
  // An unmapped code changes nothing and returns 0, which UcfLocksOnCommand passes on as not
  // handled.
  if (item == 0) return 0;
  CtxSetItemValue(ctx, item, CtxGetLockDefaultItemValue(ctx, item));
  return 1;
}

std::uint32_t UcfLocksOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code == UcfCmdRememberLocks) {
    UcfRememberLockedValues(ctx);
    return 1;
  }
  // While the defaults are not locked, codes in this range fall through to 0 and the item keeps
  // the user's value.
  if (code >= UcfCmdRestoreLockFirst && code <= UcfCmdRestoreLockLast && CtxIsDefaultLocked(ctx) != 0) {
    return UcfRestoreLockedItem(ctx, code);
  }
  return 0;
}
