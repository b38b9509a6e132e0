// The steps of installation that apply the batch-install file and the
// default settings files: preparation, the batch settings file with its
// presets, quality sets, custom sizes and stamps, the driver's default
// settings file, and the package's files.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/context/env_locks.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_files.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/list_migration.h"
#include "code64/ui64/entry/merge_keys.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/pages/user_lists.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::EqualI;

constexpr std::uint16_t kItemFreeSizeFirst = item::wdmFreeSizeName;  // wdmFreeSizeName; 916-919 its numbers

// Bounds the loops over numbered file keys, whose count is read from an ini file.
constexpr std::uint32_t kMaxListedFiles = 65534;
constexpr const WCHAR* kQualityDoneKey = u"DrvInstQualityDone";
constexpr std::uint32_t kQualityCopyFlags = 16;

// Empty when the path cannot be made, because the buffer starts zeroed; callers test for that
// before they touch the file.
std::u16string BatchIni() {
  WCHAR ini[kMaxPathChars] = {};
  InstMakeSystemIniPath(ini, kMaxPathChars);
  return std::u16string(Bounded(ini, kMaxPathChars));
}

// A context without a section gives an empty text, which the callers take as nothing to import.
std::u16string Section(SettingsContext* ctx) {
  const WCHAR* s = IniGetSharedSection(ctx);
  return s != nullptr ? std::u16string(Bounded(s, kIniSectionChars)) : std::u16string();
}

std::u16string ItemText(SettingsContext* ctx, std::uint16_t id) {
  WCHAR buf[kUiTextChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, id), buf, kUiTextChars);
  return std::u16string(Bounded(buf, kUiTextChars));
}

void SetText(SettingsContext* ctx, std::uint16_t id, const std::u16string& text) {
  CtxSetItemText(ctx, CtxFindItem(ctx, id), text.c_str());
}

// An item without a stored key is written under its name, as the
// job-owner items are.
void WriteItemData(SettingsContext* ctx, std::uint16_t id) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return;
  const WCHAR* key = item->iniKey;
  // The item borrows its own name as key for this one write; the old pointer goes back afterwards,
  // so an item without a key has none again.
  if (key == nullptr) item->iniKey = CtxGetItemName(ctx, id);
  SyncWritePrinterItem(ctx->printer, ctx, item);
  item->iniKey = key;
}

bool AllDigits(std::u16string_view s) {
  if (s.empty()) return false;
  for (WCHAR c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Matches two dots anywhere, so a name such as "a..b" is refused as well as a real step upwards.
bool HasClimb(std::u16string_view path) { return path.find(u"..") != std::u16string_view::npos; }

// The folder part of a path (without its last separator) and the leaf.
std::u16string_view FolderOf(std::u16string_view path) {
  std::size_t at = path.find_last_of(u"\\/");
  return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at);
}

// Takes off all trailing separators, so that folders written with and without them compare equal;
// "C:\" becomes "C:".
std::u16string TrimSlash(std::u16string s) {
  while (!s.empty() && (s.back() == u'\\' || s.back() == u'/')) s.pop_back();
  return s;
}

// An installation file may land only as a plain leaf directly inside the
// Windows directory or the machine settings directory, never on a linked
// name.
bool IsAllowedInstallTarget(const std::u16string& target, SettingsContext* ctx) {
  if (target.empty() || HasClimb(target) || !InstIsPlainLeaf(StrGetLeafName(target.c_str()))) return false;
  // "%windir%\x.dll" expands with a doubled separator.
  const std::u16string folder = TrimSlash(std::u16string(FolderOf(target)));
  WCHAR windows[kMaxPathChars] = {};
  WCHAR settings[kMaxPathChars] = {};
  UiGetWindowsDirectory(windows, kMaxPathChars);
  CtxFindSettingsDir(settings, kMaxPathChars, ctx);
  // The tests for an empty directory matter: a target without a separator has an empty folder
  // part, which would otherwise equal a directory that could not be found.
  const bool inside = (windows[0] != 0 && EqualI(folder, TrimSlash(windows))) ||
                      (settings[0] != 0 && EqualI(folder, TrimSlash(settings)));
  return inside && EnvIsLinkedName(target.c_str()) == 0;
}

}  // namespace

// ---- Settings files ----

int InstIsUsableQstFile(const WCHAR* path) {
  // Accepts an existing file with an extension of one to three characters, whatever those are;
  // InstIsScenarioFile is the stricter test, which wants "qsb".
  if (path == nullptr || path[0] == 0) return 0;
  int length = 0;
  StrGetExtension(path, &length);
  return length >= 1 && length <= 3 && EnvFileExists(path) != 0 ? 1 : 0;
}

int InstIsScenarioFile(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 0;
  int length = 0;
  const WCHAR* ext = StrGetExtension(path, &length);
  return length == 3 && EqualI(std::u16string_view(ext, 3), u"qsb") && EnvFileExists(path) != 0 ? 1 : 0;
}

int InstTransferDeviceItems(const WCHAR* file, const WCHAR*, SettingsContext* ctx) {
  if (file == nullptr || ctx == nullptr) return 0;
  return QstTransferDeviceItems(file, QstFlagRead | QstFlagDevice, ctx);
}

// Loads the device settings into the context first and transfers the device items after them. The
// UI mode comes last because it is derived from an item value as it stands once the file has been
// read.
void InstLoadSettingsFile(const WCHAR* file, const WCHAR* section, SettingsContext* ctx) {
  if (file == nullptr || ctx == nullptr || ctx->block == nullptr) return;
  QstLoadSettings(ctx->printer, file, QstFlagDevice, ctx);
  InstTransferDeviceItems(file, section, ctx);
  CtxSetPresentUIMode(ctx, CtxGetItemValue(ctx, item::kdmUIModeChange) != 0 ? 1 : 0);
}

// Both imports run even when the first fails, and the result is 1 only if both succeed. The
// caller's flags go to both, each with its own add flag, so the lists are registered here and not
// merely placed as in InstPrepareBatchInstall.
int InstImportPresetAndQualityFiles(const WCHAR* file, const WCHAR* section, std::uint32_t flags,
                                    SettingsContext* ctx) {
  if (file == nullptr || section == nullptr || ctx == nullptr) return 0;
  InstTransferDeviceItems(file, section, ctx);
  const int presets = QstImportDefaultPresets(file, section, flags | kQstImportAdd, ctx, 0, nullptr);
  const int qualities = InstImportDefaultQualities(file, section, flags | kQualityImportAdd, ctx);
  return presets != 0 && qualities != 0 ? 1 : 0;
}

void InstLoadFreeSizes(const WCHAR* file, const WCHAR* section, SettingsContext* ctx) {
  if (file == nullptr || section == nullptr || ctx == nullptr || ctx->block == nullptr) return;
  const std::int32_t count = UserListReadCount(file, section, u"FreeSizeCount", kStoredFreeSizeCount);
  for (std::int32_t i = 0; i < count; ++i) {
    // The name and the four numbers are cleared before each load, so a key left out of one size's
    // section cannot inherit the value of the size before it.
    SetText(ctx, kItemFreeSizeFirst, u"");
    for (std::uint16_t id = kItemFreeSizeFirst + 1; id <= kItemFreeSizeFirst + 4; ++id) CtxSetItemValue(ctx, id, 0);
    WCHAR name[kStoredKeyChars] = {};
    PrsFormatFreeSizeSection(name, i, ctx);
    // QstLoadSettings takes no section name, so the load runs inside PrsWithSectionAsPrinter,
    // which is given the numbered section's name.
    PrsWithSectionAsPrinter(ctx, name, [&] { return QstLoadSettings(ctx->printer, file, QstFlagFreeSize, ctx); });
    PrsSaveFreeSize(ctx, i);
  }
}

void InstLoadStamps(const WCHAR* file, const WCHAR* section, SettingsContext* ctx) {
  if (file == nullptr || section == nullptr || ctx == nullptr || ctx->block == nullptr) return;
  const std::int32_t count = UserListReadCount(file, section, u"StampCount", kUserListMaxStamps);
  // The stored count is raised but never lowered: with five stamps stored and three in the file,
  // it stays five and only the first three slots are saved anew.
  if (PrsGetStampCount(ctx) < count) PrsSetStampCount(ctx, count);
  // The stamp chosen for the job stays as it is.
  const std::uint64_t chosen = CtxGetItemValueId(ctx, item::kdmWmID);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR name[kStoredKeyChars] = {};
    PrsFormatStampSection(name, i, ctx);
    PrsWithSectionAsPrinter(ctx, name, [&] { return QstLoadSettings(ctx->printer, file, QstFlagStamp, ctx); });
    PrsSaveStamp(ctx, i);
  }
  // The loads above go through the same context and may change this item, so the value taken
  // before the loop is put back.
  CtxSetItemValueId(ctx, item::kdmWmID, chosen);
}

// Walks the numbered quality file keys of a section and, as the flags ask, adds list entries,
// places files or deletes copies. A section that lists no files counts as success. An entry that
// is missing, not allowed or not accepted is passed over without ending the loop.
int InstImportDefaultQualities(const WCHAR* file, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx) {
  if (file == nullptr || section == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  const UINT count = IniGetInt(section, u"NumDefqualityfiles", 0, file);
  if (count == 0) return 1;
  // Comes after the test for an empty list, so a file that names no quality files leaves the
  // present count alone.
  if ((flags & kQualityImportAdd) != 0) QualityResetCount(ctx);
  const std::u16string settingsIni(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  if (!IniIsDrivePath(settingsIni.c_str())) return 0;
  const bool installing = (flags & kQualityImportInstalling) != 0;
  int result = 1;
  // The keys are numbered from 1, and a gap in the numbering costs only that entry.
  for (UINT i = 1; i <= count && i <= kMaxListedFiles; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    WCHAR shipped[kMaxPathChars] = {};
    WCHAR copy[kMaxPathChars] = {};
    PrsFormatKey(key, u"Defqualityfiles", static_cast<std::int32_t>(i), u"");
    if (QstReadIniString(file, section, key, shipped) == 0) continue;
    // A list that may come from a user's own ini names files only in the
    // driver's and the settings folders.
    if (EnvExpandFileName(shipped, kMaxPathChars, ctx) == 0 || QstIsListedFileAllowed(shipped, flags, ctx) == 0)
      continue;
    if (QstMakeQsrPath(copy, StrGetLeafName(shipped), kMaxPathChars, ctx) == 0) continue;
    if (QstIsFileAccepted(shipped, ctx) == 0) continue;
    // Adding puts an entry for the copy's path, not the shipped one, into the settings ini, at the
    // index given by the current count; the file itself is copied only if the copy flag is set
    // too.
    if ((flags & kQualityImportAdd) != 0) {
      WCHAR name[kMaxPathChars] = {};
      QualityInstallReadName(shipped, section, name);
      QualityInstallAddEntry(settingsIni.c_str(), copy, name, PrsGetQualityCount(ctx), ctx);
      if ((flags & kQualityImportCopy) != 0) QstCopySettingsFile(copy, shipped, kQualityCopyFlags, ctx);
    }
    if ((flags & kQualityImportPlace) != 0) {
      const WCHAR* leaf = StrGetLeafName(shipped);
      result = EnvSyncDriverFile(shipped, leaf, 2, ctx);
      // During installation a failed sync is tried once more with the same arguments.
      if (result == 0 && installing) result = EnvSyncDriverFile(shipped, leaf, 2, ctx);
      // A missing copy is first fetched by a sync of its own during installation, and made from
      // the shipped file if it still shows no version. An existing copy is overwritten unless the
      // flags ask to keep it.
      if (EnvFileExists(copy) == 0) {
        if (installing) EnvSyncDriverFile(copy, leaf, 1, ctx);
        if (QstHasVersion(copy, ctx) == 0) QstCopySettingsFile(copy, shipped, kQualityCopyFlags, ctx);
      } else if ((flags & kQualityImportKeepCopy) == 0) {
        QstCopySettingsFile(copy, shipped, kQualityCopyFlags, ctx);
      }
    }
    // Runs after the add and place steps, so with this flag no copy outlives the pass, not even
    // one made just above.
    if ((flags & kQualityImportDeleteCopy) != 0) EnvDeleteFile(copy);
  }
  // The done key is written into the file that holds the list, and only for an installing run
  // whose result is not zero.
  if (installing && result != 0) QstWriteIniInt(file, section, 1, kQualityDoneKey);
  return result;
}

// ---- The steps of installation ----

int InstPrepareBatchInstall(SettingsContext* ctx) {
  // Runs ahead of InstApplyBatchInstall: it places the listed preset and quality files without
  // adding them to the lists, then applies the keys that stand directly in the batch file. A
  // result of 0 means that there is no batch file or that no settings file remains to be applied.
  if (ctx == nullptr || ctx->work == nullptr || UiRecordOf(ctx) == nullptr) return 0;
  const std::u16string ini = BatchIni();
  if (ini.empty() || EnvFileExists(ini.c_str()) == 0) return 0;
  const WCHAR* name = CtxGetPrinterName(ctx);
  int result = 1;
  // The test is worded negatively: 0 means that the printer's section does hold batch keys.
  if (InstSectionHasNoBatchKeys(ini.c_str(), name) == 0) {
    WCHAR path[kMaxPathChars] = {};
    if (InstReadBatchDefaultQst(path, ctx) != 0) {
      UiResolveDriverPath(path, kMaxPathChars, ctx);
      const std::u16string section = Section(ctx);
      if (path[0] != 0 && !section.empty()) {
        // The batch-install file, which only administrators write, names the list.
        QstImportDefaultPresets(path, section.c_str(), kQstImportPlace | kQstImportInstalling | kQstImportAdminList,
                                ctx, 0, nullptr);
        InstImportDefaultQualities(path, section.c_str(),
                                   kQualityImportPlace | kQualityImportInstalling | kQualityImportAdminList, ctx);
      }
    } else {
      // The section has keys but names no settings file, so the batch install is marked done here.
      // The user code, owner and spool keys below are applied all the same.
      result = 0;
      InstWriteBatchInstallDone(ini.c_str(), name, 1);
      InstMarkBatchInstallDone(ctx, 1);
    }
  }
  int changed = 0;
  InstApplyBatchUserCode(ini.c_str(), name, &changed, ctx);
  InstApplyBatchOwnerKeys(ini.c_str(), name, ctx);
  // Set when the print log is already on or the batch file has just changed the user code.
  UiRecordOf(ctx)->batchUserCodeFlag = CtxGetPrintLog(ctx) != 0 || changed != 0 ? 1 : 0;
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  if (!driverIni.empty()) InstApplySpoolDirectory(ctx->printer, name, driverIni.c_str());
  // The batch file comes after the driver's ini, so its directory replaces one the driver's ini
  // wrote to the same place.
  InstApplySpoolDirectory(ctx->printer, name, ini.c_str());
  return result;
}

// Applies the settings file that the batch file names, or, for a user upgrade on a terminal
// server, the user's own default file. Returns 1 only if the file was loaded and its presets and
// quality sets were imported; the batch install is marked done even when that fails.
int InstApplyBatchInstall(std::uint32_t flags, SettingsContext* ctx, int userUpgrade) {
  UiRecord* rec = UiRecordOf(ctx);
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr || rec == nullptr) return 0;
  const std::u16string ini = BatchIni();
  if (ini.empty() || EnvFileExists(ini.c_str()) == 0) return 0;
  const WCHAR* name = CtxGetPrinterName(ctx);
  const bool hasKeys = InstSectionHasNoBatchKeys(ini.c_str(), name) == 0;
  const bool terminal = EnvIsTerminalServerCached(ctx->printer) != 0;
  // Without batch keys the function goes on only if all three hold: a user upgrade, a terminal
  // server, and a done marker in the printer's section that is not zero.
  if (!hasKeys && !(userUpgrade != 0 && terminal && IniHasNonZeroKey(ini.c_str(), name, InstGetBatchDoneSection())))
    return 0;

  // The settings file: a terminal-server user's own DefaultQst only from the
  // driver's or the settings folders.
  WCHAR path[kMaxPathChars] = {};
  bool found = false;
  // Past the return above, a section without keys implies a terminal server, so this is simply the
  // user upgrade case.
  const bool usersOwn = terminal && !hasKeys;
  if (usersOwn) {
    found = QstGetDefaultQstPath(path, ctx) != 0 && path[0] != 0;
    if (found) UiResolveDriverPath(path, kMaxPathChars, ctx);
    // The folder test follows the resolving of the path, so it judges the final location and not
    // the text as it was written.
    found = found && QstIsInstallerPathAllowed(path, ctx) != 0;
  } else {
    found = InstReadBatchDefaultQst(path, ctx) != 0;
    if (found) UiResolveDriverPath(path, kMaxPathChars, ctx);
  }
  int result = 0;
  if (!found) {
    InstWriteMergeKeys(ctx, 4, nullptr);
  } else {
    const std::u16string section = Section(ctx);
    if (!section.empty() && InstIsUsableQstFile(path) != 0) {
      // A full image of the block, taken before the settings file touches it, so that a failed
      // import can be undone below. The items read next are those the batch file's own keys may
      // have set; loading the file could replace them.
      std::vector<BYTE> before(ctx->block, ctx->block + kSettingsBlockSize);
      const std::u16string userId = ItemText(ctx, item::kdmUserID);
      const std::u16string owner = ItemText(ctx, item::kdmOwnerName);
      const std::u16string key = ItemText(ctx, item::wdmAuthenticationNetworkKey);
      const std::u16string user = ItemText(ctx, item::wdmAuthenticationUserName);
      const std::uint64_t mode = CtxGetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode);
      const std::uint64_t secure = CtxGetItemValueId(ctx, item::kdmPrnFuncAuthenticationSecureMode);
      InstLoadSettingsFile(path, section.c_str(), ctx);
      // What the batch file's own keys gave outlives the settings file.
      if (!userId.empty()) SetText(ctx, item::kdmUserID, userId);
      if (!owner.empty()) SetText(ctx, item::kdmOwnerName, owner);
      // Here a flag decides and not the text, so an empty key or user name that the batch file set
      // on purpose also survives. The user ID and owner above are put back only when they are not
      // empty.
      if (rec->batchAuthKeys & kBatchAuthKeySet) SetText(ctx, item::wdmAuthenticationNetworkKey, key);
      if (rec->batchAuthKeys & kBatchAuthUserSet) SetText(ctx, item::wdmAuthenticationUserName, user);
      // The user's own file does not get the administrator's list flag, so its listed files are
      // judged without it in QstIsListedFileAllowed.
      const std::uint32_t listFlags = usersOwn ? 0 : kQualityImportAdminList;
      if (InstImportPresetAndQualityFiles(path, section.c_str(), flags | kQualityImportInstalling | listFlags, ctx) ==
          0) {
        // Returns the block to its state before the load, the user ID and owner put back above
        // included; result stays 0, so free sizes and stamps are not loaded either.
        std::memcpy(ctx->block, before.data(), kSettingsBlockSize);
      } else {
        // The two modes are put back after the import, because the import runs the device item
        // transfer a second time.
        if (rec->batchAuthKeys & kBatchAuthMode) CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode, mode);
        if (rec->batchAuthKeys & kBatchAuthSecureMode)
          CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationSecureMode, secure);
        InstWriteMergeKeys(ctx, 3, path);
        result = 1;
      }
      std::fill(before.begin(), before.end(), BYTE{0});
    } else {
      InstWriteMergeKeys(ctx, 4, nullptr);
    }
    if (result != 0) {
      InstLoadFreeSizes(path, section.c_str(), ctx);
      InstLoadStamps(path, section.c_str(), ctx);
    }
    // The settings file's user code counts while the batch file set none.
    std::uint32_t mask = kBatchAttributeMask;
    WCHAR named[kMaxPathChars] = {};
    // Must run before DefaultQst is deleted at the end of the function, since it reads that key
    // again.
    if (rec->batchCodeFlag == 0 &&
        IniGetString(name, u"DefaultQst", u"", named, kMaxPathChars, ini.c_str()) > 0 && !section.empty()) {
      const WCHAR* key = CtxGetItemName(ctx, item::kdmUserCode);
      // The buffer holds nine characters and the terminator, one more than a code may have. A
      // value such as "123456789012" is cut to nine digits and so fails the length test instead of
      // passing as a shortened code.
      WCHAR code[10] = {};
      if (key != nullptr && IniGetString(section.c_str(), key, u"", code, 10, path) > 0 && AllDigits(code) &&
          std::u16string_view(code).size() <= 8) {
        CtxSetPrintLogOff(ctx);
        // Widening the mask makes the two job owner calls below cover the user code as well, and
        // has the log items written after them.
        mask |= kJobOwnerMaskUserCode;
      }
    }
    JobOwnerWriteAttributes(ctx, mask);
    JobOwnerSaveItems(ctx, mask);
    // This marker is what InstFinishBatchInstall looks for later; it completes the work and sets
    // the marker back to 0.
    InstWriteDrvInstSet(name, 1);
    if ((mask & kJobOwnerMaskUserCode) != 0) {
      WriteItemData(ctx, item::kdmLogCodeUse);
      WriteItemData(ctx, item::kdmLogCode);
    }
  }
  // Handled, whether or not the settings file could be used.
  EnvClearReadOnly(ini.c_str());
  InstWriteBatchInstallDone(ini.c_str(), name, 1);
  InstMarkBatchInstallDone(ctx, 1);
  if (found) {
    // The resolved path is kept under another name and DefaultQst is removed, so the same request
    // is not found again by InstReadBatchDefaultQst.
    IniWriteKeepTime(name, u"DefaultQstName", path, ini.c_str());
    IniWriteKeepTime(name, u"DefaultQst", nullptr, ini.c_str());
  }
  return result;
}

// Imports the lists of the default settings file if that is an existing "qsb" file, and returns 1
// in every case. With kind 2 the done marker goes to the settings ini alone; other kinds also
// write it to the printer's data.
int InstApplyDefaultSettingsFile(std::uint32_t flags, int kind, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 1;
  WCHAR path[kMaxPathChars] = {};
  if (InstReadDefaultQst(path, ctx) != 0) {
    UiResolveDriverPath(path, kMaxPathChars, ctx);
    const std::u16string section = Section(ctx);
    if (!section.empty() && InstIsScenarioFile(path) != 0) {
      const int writeData = kind != 2 ? 1 : 0;
      if (InstImportPresetAndQualityFiles(path, section.c_str(), flags | kQualityImportAdminList, ctx) != 0) {
        // The marker and the context's batch state change together: both on after a successful
        // import, both off after a failed one.
        InstMarkBatchInstallDone(ctx, 1, writeData);
        CtxSetBatchInstOn(ctx);
      } else {
        InstMarkBatchInstallDone(ctx, 0, writeData);
        CtxSetBatchInstOff(ctx);
      }
      InstWriteMergeKeys(ctx, 1, path);
    }
  }
  InstWriteMergeKeys(ctx, 4, nullptr);
  const std::u16string ini = BatchIni();
  if (!ini.empty() && EnvFileExists(ini.c_str()) != 0) {
    const WCHAR* name = CtxGetPrinterName(ctx);
    IniWriteKeepTime(name, u"DefaultQstName", nullptr, ini.c_str());
    // With the marker gone, a later user upgrade without batch keys is turned away at the start of
    // InstApplyBatchInstall.
    IniWriteKeepTime(name, InstGetBatchDoneSection(), nullptr, ini.c_str());
  }
  return 1;
}

// Syncs the files listed under numbered keys to their targets. An entry that is missing, cannot be
// expanded or names a target that is not allowed is skipped, and the rest still go on.
void InstCopyInstallFiles(const WCHAR* driverIni, const WCHAR* section, SettingsContext* ctx) {
  if (driverIni == nullptr || section == nullptr || ctx == nullptr) return;
  const UINT count = IniGetInt(section, u"NumInstallfiles", 0, driverIni);
  for (UINT i = 1; i <= count && i <= kMaxListedFiles; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    WCHAR target[kMaxPathChars] = {};
    PrsFormatKey(key, u"Installfiles", static_cast<std::int32_t>(i), u"");
    if (QstReadIniString(driverIni, section, key, target) == 0) continue;
    // The climb test runs on the raw text here and again on the expanded path in
    // IsAllowedInstallTarget, as a macro could bring in dots of its own.
    if (HasClimb(target) || UiExpandPathMacros(target, kMaxPathChars, ctx) == 0) continue;
    // Only the folder itself will do: "%windir%\x.dll" can pass, but "%windir%\sub\x.dll" cannot,
    // because its folder part is not the Windows directory.
    if (!IsAllowedInstallTarget(std::u16string(Bounded(target, kMaxPathChars)), ctx)) continue;
    EnvSyncDriverFile(target, StrGetLeafName(target), 2, ctx);
  }
}

// Returns 0 only when the default sections cannot be installed; a missing context, ini path or
// section gives 1, and the outcome of the single files and imports is not reported.
int InstImportDriverFiles(SettingsContext* ctx, std::uint32_t flags) {
  if (ctx == nullptr || ctx->work == nullptr) return 1;
  if (PresetInstallDefaultSections(ctx) == 0) return 0;
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  const std::u16string section = Section(ctx);
  if (driverIni.empty() || section.empty()) return 1;
  InstCopyInstallFiles(driverIni.c_str(), section.c_str(), ctx);
  WCHAR path[kMaxPathChars] = {};
  if (InstReadDefaultQst(path, ctx) != 0) {
    UiResolveDriverPath(path, kMaxPathChars, ctx);
    // Only a path with a drive is synced; the two imports below run either way.
    if (IniIsDrivePath(path)) EnvSyncDriverFile(path, StrGetLeafName(path), 2, ctx);
    // The driver package's ini names the list.
    QstImportDefaultPresets(path, section.c_str(), flags | kQstImportPlace | kQstImportAdminList, ctx, 0, nullptr);
    InstImportDefaultQualities(path, section.c_str(), flags | kQualityImportPlace | kQualityImportAdminList, ctx);
  }
  return 1;
}
