// Job-merge and preview keys of the settings ini.
#include "code64/ui64/install/merge_keys.h"

#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/ui64/install/install_paths.h"

namespace {

using kvdl_text::Bounded;

// Writes job-merge, preview and settings-file keys into a printer's section of a settings ini,
// driven by one table whose rows pair a key with a kind. InstWriteMergeKeys resolves the ini and
// section from the context, then either writes the caller's value to the rows whose kind equals
// the mode or hands modes 0 and 2 to WriteDefaults, which reads the driver-directory ini. A key
// may stand in several rows, one for each kind that writes it, and the null key ends every walk.
// InstWriteUserDefaultPaths works without the table or a context, from the printer handle alone.
constexpr MergeKeyRow kMergeKeys[kMergeKeyRows + 1] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultQst", 1},
    {u"PresetRefresh", 2},
    {u"DefaultQst", 3},
    {u"BatchInstQst", 3},
    {u"BatchInstQst", 4},
    {u"DrvDefPreviewPath", 0},
    {nullptr, 0},
};

enum MergeKind : std::int32_t { kKindDefault = 0, kKindDefaultQst = 1, kKindPresetRefresh = 2 };

// The two path keys the driver-directory ini keeps per system family; this
// DLL runs on Windows 2000 and later only.
constexpr const WCHAR* kPathKeySuffix = u"2k";
bool IsPathKey(std::u16string_view key) { return key == u"DrvDefJobMergePath" || key == u"DrvDefPreviewPath"; }

// Zeroed path buffers of 260 characters, freed together.
struct WorkBuffers {
  // The struct owns these three buffers, so it must not be copied: both copies would free the same
  // pointers. Test ok() before use, as each allocation can fail on its own.
  WCHAR* ini = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  WCHAR* value = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  WCHAR* key = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  ~WorkBuffers() {
    MemFree(ini);
    MemFree(value);
    MemFree(key);
  }
  bool ok() const { return ini != nullptr && value != nullptr && key != nullptr; }
};

// Modes 0 and 2: the defaults of the driver-directory ini.
int WriteDefaults(SettingsContext* ctx, int mode, const WCHAR* settingsIni, const WCHAR* section) {
  WorkBuffers w;
  if (!w.ok()) return 0;
  const WCHAR* lang = IniGetLangSection(ctx);
  const WCHAR* iniName = CtxGetConstText(ctx, DrvConstDriverIniName);
  if (lang == nullptr || lang[0] == 0 || iniName == nullptr ||
      EnvMakeDriverPath(w.ini, kMaxPathChars, iniName, ctx->printer) == 0)
    return 0;
  int ok = 1;
  for (const MergeKeyRow* row = kMergeKeys; row->key != nullptr; ++row) {
    if (row->kind == kKindDefault) {
      std::u16string key(row->key);
      // The suffix is only for the read: DrvDefPreviewPath2k is looked up, and its value is
      // written under DrvDefPreviewPath.
      if (IsPathKey(key)) key += kPathKeySuffix;
      // Emptied for each row, so that the previous key's value cannot pass for this one's.
      w.value[0] = 0;
      IniGetString(lang, key.c_str(), u"", w.value, kMaxPathChars, w.ini);
      // Mode 2 keeps every key the driver-directory ini has a value for.
      if (mode == 0 || w.value[0] == 0) ok = IniWriteString(section, row->key, w.value, settingsIni) && ok;
    } else if (row->kind == kKindPresetRefresh) {
      DWORD refresh = 0;
      // Mode 2 gives "1" without asking the printer; in mode 0 a failed read or a stored zero
      // gives "0".
      bool on = mode == 2 || (PrnGetData(ctx->printer, &refresh, sizeof refresh, u"PresetRefresh") && refresh != 0);
      ok = IniWriteString(section, row->key, on ? u"1" : u"0", settingsIni) && ok;
    }
  }
  // Runs even after a failed write, and its outcome does not change the result.
  SyncSaveDevmodeAreas(ctx->printer, ctx);
  return ok;
}

}  // namespace

const MergeKeyRow* InstGetMergeKeyTable() { return kMergeKeys; }

int InstWriteMergeKeys(SettingsContext* ctx, int mode, const WCHAR* value) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  std::u16string settingsIni(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  std::u16string section(Bounded(CtxGetPrinterName(ctx), kPrinterNameChars));
  if (settingsIni.empty() || section.empty()) return 0;
  switch (mode) {
    case 0:
    case 2:
      return WriteDefaults(ctx, mode, settingsIni.c_str(), section.c_str());
    case 1:
    case 3:
    case 4: {
      // A null value would delete DefaultQst, which only modes 3 and 4 may do to their keys.
      if (mode == 1 && value == nullptr) return 0;
      int ok = 1;
      for (const MergeKeyRow* row = kMergeKeys; row->key != nullptr; ++row) {
        // The write stands before "&& ok", so one failure does not skip later rows. Mode 3 writes
        // DefaultQst and BatchInstQst, mode 4 BatchInstQst alone.
        if (row->kind == mode) ok = IniWriteString(section.c_str(), row->key, value, settingsIni.c_str()) && ok;
      }
      return ok;
    }
    default:
      return 0;
  }
}

int InstWriteUserDefaultPaths(HANDLE printer) {
  WCHAR ini[kMaxPathChars] = {}, name[kPrinterNameChars] = {}, dir[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(ini, 1, printer) == 0 || ini[0] == 0) return 0;
  UiCopyPrinterName(printer, name, kPrinterNameChars);
  int n = PrnGetUserSettingsDir(dir, kMaxPathChars, printer);
  if (name[0] == 0 || n <= 0) return 0;
  // The returned count bounds the text taken from dir. The two folders are only named here, not
  // created.
  std::u16string base(Bounded(dir, static_cast<std::size_t>(n)));
  std::u16string merge = base + u"\\QMP", preview = base + u"\\PREVIEW";
  int ok = IniWriteString(name, u"DrvDefJobMergePath", merge.c_str(), ini);
  return IniWriteString(name, u"DrvDefPreviewPath", preview.c_str(), ini) && ok ? 1 : 0;
}
