// A terminal-server user's own copy of a printer's settings.
#include "code64/ui64/install/install_user.h"

#include <span>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/item_reads.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/install_printer.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/install_ts_ini.h"
#include "code64/ui64/install/install_user_files.h"
#include "code64/ui64/install/list_migration.h"
#include "code64/ui64/install/merge_keys.h"
#include "code64/ui64/install/settings_dir.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/win32.h"

namespace {

// Contexts made here: the caller holds the driver mutex.
constexpr std::uint16_t kUserFlags = CtxFlagNoMutex | CtxFlagNoAdminCheck;
constexpr std::int32_t kUiKind = static_cast<std::int32_t>(CallerKindUi);
constexpr std::uint32_t kImportFlags = 0x1000;
constexpr const WCHAR* kQstVersionKey = u"QstVersion";
constexpr const WCHAR* kDefaultQstKey = u"DefaultQst";
constexpr const WCHAR* kBatchQstKey = u"BatchInstQst";
// The batch settings file is loaded into a context of build type 1.
constexpr std::uint16_t kBatchFlags = 1 | CtxFlagNoMutex | CtxFlagNoAdminCheck;
// The sections a preset file carries besides the printer's.
constexpr const WCHAR* kPresetSections[] = {u"condition", u"disable"};

std::u16string PrinterName(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (info != nullptr) return std::u16string(kvdl_text::Bounded(info->pPrinterName, kPrinterNameChars));
  WCHAR* name = PrnGetPrinterName(printer);
  std::u16string text(kvdl_text::Bounded(name, kPrinterNameChars));
  MemFree(name);
  return text;
}

std::u16string IniPath(HANDLE printer, int perUser) {
  WCHAR ini[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(ini, perUser, printer) == 0) return {};
  return ini;
}

std::u16string ReadPath(const std::u16string& ini, const std::u16string& section, const WCHAR* key) {
  WCHAR buf[kMaxPathChars] = {};
  IniGetString(section.c_str(), key, u"", buf, kMaxPathChars, ini.c_str());
  return buf;
}

// A listed settings file copied into the user's folder under its leaf. The
// path comes from an ini file users can write: only a plain leaf directly
// in the machine settings folder is copied, and a user's copy that is not
// older than the machine's file is kept (a preset the user changed).
void CopyListedFile(const std::u16string& listed, bool quality, const std::u16string& machineDir,
                    const std::u16string& userDir) {
  WCHAR source[kMaxPathChars] = {};
  const int ok = quality ? QstSetQsqExtension(source, listed.c_str(), kMaxPathChars)
                         : QstSetQsdExtension(source, listed.c_str(), kMaxPathChars);
  if (ok == 0 || source[0] == 0) return;
  const std::u16string path(source);
  const std::u16string leaf = path.substr(path.rfind(u'\\') + 1);
  if (path.find(u'\\') == std::u16string::npos || !InstIsPlainLeaf(leaf)) return;
  if (!kvdl_text::EqualI(InstFolderOf(path), machineDir) || EnvFileExists(source) == 0) return;
  const std::u16string target = userDir + u"\\" + leaf;
  if (EnvFileExists(target.c_str()) != 0 && EnvCompareFileTimes(source, target.c_str(), 1) != 0) return;
  EnvReplaceWithCopy(source, target.c_str());
}

// The language section's "QstVersion", -1 when absent.
int LanguageQstVersion(const std::u16string& ini, const WCHAR* language) {
  return static_cast<int>(IniGetInt(language, kQstVersionKey, -1, ini.c_str()));
}

void RebuildLockDefaultIfOn(SettingsContext* ctx) {
  if (UiIsAdminLockOn(ctx) != 0 && CtxIsDefaultLocked(ctx) != 0) CtxRebuildLockDefault(ctx);
}

// Where the user's copy stands against the machine's: a full set-up, the
// same family with an older stored step, or current.
enum class UserUpgrade : int { Nothing, OlderStep, Current, FullSetUp };

UserUpgrade UpgradeOf(int type, HANDLE printer, SettingsContext* ctx) {
  if (type != InstStampsReinstalled) return UserUpgrade::FullSetUp;
  const std::u16string user = IniPath(printer, 1), machine = IniPath(printer, 0);
  const WCHAR* language = CtxGetLanguageSection(ctx);
  if (user.empty() || machine.empty() || language == nullptr) return UserUpgrade::Nothing;
  EnvDriverMutexScope lock(nullptr);
  const int userVersion = LanguageQstVersion(user, language);
  const int machineVersion = LanguageQstVersion(machine, language);
  if (userVersion < 0 || machineVersion < 0) return UserUpgrade::Nothing;
  switch (EnvCompareVersion(static_cast<std::uint32_t>(userVersion), static_cast<std::uint32_t>(machineVersion))) {
    case VersionRelation::OlderStep:
      return UserUpgrade::OlderStep;
    case VersionRelation::NotOlder:
      return UserUpgrade::Current;
    default:
      return UserUpgrade::FullSetUp;
  }
}

// One list of the machine ini (presets or quality sets) given to the
// user's: each entry whose file lies in the machine settings folder is
// carried into the user's folder with its name (and comment) keys. Entries
// that cannot be carried are left out, and the count is that of the
// entries written, so the user's list has no holes.
struct BatchList {
  const WCHAR* countKey;
  bool presets;
  std::span<const WCHAR* const> companions;
};

void CopyBatchList(const BatchList& list, const std::u16string& section, const std::u16string& machineIni,
                   const std::u16string& userIni) {
  const std::u16string machineDir = InstFolderOf(machineIni), userDir = InstFolderOf(userIni);
  const std::int32_t count =
      UserListReadCount(machineIni.c_str(), section.c_str(), list.countKey, kStoredListMaxCount);
  std::int32_t written = 0;
  WCHAR from[kStoredKeyChars] = {};
  WCHAR to[kStoredKeyChars] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    if (list.presets) {
      PrsFormatPresetKey(from, i, 0);
      PrsFormatPresetKey(to, written, 0);
    } else {
      PrsFormatQualityKey(from, i);
      PrsFormatQualityKey(to, written);
    }
    const std::u16string carried = InstCarryListedFile(ReadPath(machineIni, section, from), machineDir, userDir,
                                                       section, list.companions);
    if (carried.empty()) continue;
    IniWriteString(section.c_str(), to, carried.c_str(), userIni.c_str());
    for (const char16_t* suffix : {u"Name", u"Comment"}) {
      if (!list.presets && suffix[0] == u'C') continue;
      const std::u16string fromKey = from + std::u16string(suffix), toKey = to + std::u16string(suffix);
      if (InstHasIniKey(machineIni, section, fromKey.c_str()))
        IniWriteString(section.c_str(), toKey.c_str(), InstReadIniText(machineIni, section, fromKey.c_str()).c_str(),
                       userIni.c_str());
    }
    ++written;
  }
  const std::string digits = std::to_string(written);
  const std::u16string countText(digits.begin(), digits.end());
  IniWriteString(section.c_str(), list.countKey, countText.c_str(), userIni.c_str());
}

// The machine's batch settings file given to the user: loaded into a
// context whose settings ini is the user's (its settings, custom sizes and
// stamps), then the machine's preset and quality lists carried. The caller
// holds the driver mutex. false when the context cannot be made.
bool CopyBatchSettings(HANDLE printer, const std::u16string& batchFile, const std::u16string& section,
                       const std::u16string& machineIni, const std::u16string& userIni) {
  SettingsContext* ctx = CtxOpenWithFlags(printer, printer, nullptr, kBatchFlags, kUiKind);
  if (ctx == nullptr) return false;
  const WCHAR* shared = IniGetSharedSection(ctx);
  if (shared != nullptr && InstIsUsableQstFile(batchFile.c_str()) != 0) {
    InstLoadSettingsFile(batchFile.c_str(), shared, ctx);
    InstLoadFreeSizes(batchFile.c_str(), shared, ctx);
    InstLoadStamps(batchFile.c_str(), shared, ctx);
    SyncSaveArea(printer, ctx, SyncAreaWork, 0);
  }
  CopyBatchList({u"Count", true, kPresetSections}, section, machineIni, userIni);
  CopyBatchList({u"QualityCount", false, {}}, section, machineIni, userIni);
  CtxClose(ctx);
  return true;
}

// A copy set up anew without a preset list has nothing the list correction
// could re-point: it is marked corrected, or every later check would find
// it incomplete and set it up again.
void MarkNothingToCorrect(HANDLE printer) {
  const std::u16string userIni = IniPath(printer, 1);
  const std::u16string section = PrinterName(printer, nullptr);
  if (userIni.empty() || section.empty()) return;
  EnvDriverMutexScope lock(nullptr);
  if (!InstHasIniKey(userIni, section, u"Count"))
    IniWriteString(section.c_str(), u"TSIniCorrectDone", u"1", userIni.c_str());
}

}  // namespace

int InstCreateUserCopies(HANDLE printer) {
  const std::u16string userIni = IniPath(printer, 1), machineIni = IniPath(printer, 0);
  const std::u16string section = PrinterName(printer, nullptr);
  if (userIni.empty() || machineIni.empty() || section.empty()) return 0;
  const std::u16string userDir = InstFolderOf(userIni), machineDir = InstFolderOf(machineIni);
  if (userDir.empty() || EnvCreateDirectory(userDir.c_str()) == 0) return 0;
  EnvDriverMutexScope lock(nullptr);
  WCHAR key[kMaxPathChars] = {};
  const int presets = static_cast<int>(IniGetInt(section.c_str(), u"Count", 0, machineIni.c_str()));
  for (int i = 0; i < presets; ++i) {
    PrsFormatPresetKey(key, i, 0);
    CopyListedFile(ReadPath(machineIni, section, key), false, machineDir, userDir);
  }
  const int qualities = static_cast<int>(IniGetInt(section.c_str(), u"QualityCount", 0, machineIni.c_str()));
  for (int i = 0; i < qualities; ++i) {
    PrsFormatQualityKey(key, i);
    CopyListedFile(ReadPath(machineIni, section, key), true, machineDir, userDir);
  }
  return 1;
}

int InstUpgradeUserSettings(HANDLE printer, int type) {
  SettingsContext* ctx = CtxOpenWithFlags(printer, printer, nullptr, kUserFlags, kUiKind);
  if (ctx == nullptr) return 0;
  const UserUpgrade upgrade = UpgradeOf(type, printer, ctx);
  if (upgrade == UserUpgrade::Nothing) {
    CtxClose(ctx);
    return 1;
  }
  JobOwnerInitSession(ctx);
  CtxLoadPrintNotifyFlags(ctx, 1);
  int ok = 1;
  if (upgrade == UserUpgrade::FullSetUp) {
    {
      InstallScope scope;
      ok = InstInstallPrinter(printer, nullptr, InstKindUserUpgrade);
    }
    if (ok != 0) InstWritePrinterInfo(printer, nullptr, 0, ctx, 1);
  } else {
    InstImportDriverFiles(ctx, kImportFlags);
    if (upgrade == UserUpgrade::OlderStep) PageRefreshUserLists(printer, ctx);
    InstWritePrinterInfo(printer, nullptr, 1, ctx, 1);
    if (upgrade == UserUpgrade::OlderStep) RebuildLockDefaultIfOn(ctx);
  }
  if (ok != 0) {
    InstWriteUserDefaultPaths(printer);
    ok = InstWriteStamps(printer, InstStampInstalled, InstStampUser);
    if (ok != 0 && upgrade == UserUpgrade::FullSetUp) MarkNothingToCorrect(printer);
    if (ok != 0) InstSecureSettingsDir(ctx);
  }
  CtxClose(ctx);
  return ok;
}

int InstCopyDefaultQstToUser(HANDLE printer, const PRINTER_INFO_2W* info) {
  const std::u16string userIni = IniPath(printer, 1), machineIni = IniPath(printer, 0);
  const std::u16string section = PrinterName(printer, info);
  if (userIni.empty() || machineIni.empty() || section.empty()) return 1;
  EnvDriverMutexScope lock(nullptr);
  const std::u16string defaultQst = ReadPath(machineIni, section, kDefaultQstKey);
  if (!defaultQst.empty()) IniWriteString(section.c_str(), kDefaultQstKey, defaultQst.c_str(), userIni.c_str());
  const std::u16string batchQst = ReadPath(machineIni, section, kBatchQstKey);
  if (batchQst.empty()) return 0;
  IniWriteString(section.c_str(), kBatchQstKey, batchQst.c_str(), userIni.c_str());
  return CopyBatchSettings(printer, batchQst, section, machineIni, userIni) ? 0 : 1;
}

int InstCheckUserCopy(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR profile[kMaxPathChars] = {};
  if (EnvGetUserProfileDirEx(profile, kMaxPathChars, printer, 1) == 0 || profile[0] == 0) return 1;
  if (UiIsOsAfterXp() != 0) {
    EnvDriverMutexScope lock(nullptr);
    if (InstMigrateLocalLow(printer) == 0) return 0;
  }
  bool setUpAgain = false;
  {
    EnvDriverMutexScope lock(nullptr);
    int answer = InstNeedsTsIniCorrection(printer);
    if (answer == InstTsIniNeeded) answer = InstCorrectTsIni(printer);
    if (answer == InstTsIniFailed) return 0;
    // Nothing to correct, or lists without their names: the user's copy
    // is set up anew.
    setUpAgain = answer == InstTsIniIncomplete;
  }
  int result = InstStampsCurrent;
  if (InstCompareStamps(printer, &result, info) == 0) return 0;
  if (setUpAgain) result = InstStampsUserMissing;
  if (result == InstStampsCurrent) return 1;
  if (result == InstStampsUserMissing) {
    if (InstCreateUserCopies(printer) == 0) return 0;
  }
  if (InstUpgradeUserSettings(printer, result == InstStampsUserMissing ? InstStampInstalled : result) == 0) return 0;
  return InstCopyDefaultQstToUser(printer, info) == 0 ? 1 : 0;
}
