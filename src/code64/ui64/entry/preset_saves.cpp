// Saving the settings as a stored preset.
#include "code64/ui64/entry/preset_saves.h"

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"

// The key is not a file name: it is looked up in the printer's section, and the path found there
// is what gets saved to.
int UiSaveSettingsToKey(SettingsContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return 0;
  WCHAR path[kPathChars] = {};
  IniGetString(CtxGetPrinterName(ctx), key, u"", path, kPathChars, CtxGetSettingsIniPath(ctx));
  int ok = QstSaveSettings(ctx->printer, path, 4, ctx);
  // Runs whether or not the save succeeded, so the save's result is kept in ok beforehand.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return ok;
}

// Only builds the key for the index; the null check on the context happens in the call below.
int UiSavePresetIndex(SettingsContext* ctx, std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  return UiSaveSettingsToKey(ctx, key);
}
