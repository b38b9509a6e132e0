// The one-shot corrections of a terminal-server user's settings ini.
#include "code64/ui64/install/install_ts_ini.h"

#include <span>
#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_language.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/install_user_files.h"
#include "code64/ui64/install/merge_keys.h"
#include "code64/ui64/install/settings_dir.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/win32.h"

namespace {

constexpr const WCHAR* kTsDoneKey = u"TSIniCorrectDone";
// Written to two sections, the printer's and the language's, because InstMigrateLocalLow tracks
// them separately.
constexpr const WCHAR* kLocalLowDoneKey = u"LocalLowCorrectDone";
constexpr const WCHAR* kOldFolder = u"\\_kvdl";
constexpr std::u16string_view kSysdirMacro = u"%sysdir%";
// The sections carried with a listed file besides the printer's.
constexpr const WCHAR* kPresetSections[] = {u"condition", u"disable"};
// Passed for quality sets when the old folder is moved; InstCorrectTsIni passes no companion
// sections for them.
constexpr const WCHAR* kDisableSection[] = {u"disable"};

// The paths one correction works on.
struct UserPaths {
  std::u16string section;  // the printer's name
  std::u16string userIni, userDir;
  // Both may be empty after a successful Load; code that needs the machine's folder must test for
  // it.
  std::u16string machineIni, machineDir;

  // Succeeds once the printer's name, the user's ini path and its folder are known. It does not
  // check that the ini exists, and a machine path that cannot be had is no failure.
  bool Load(HANDLE printer) {
    WCHAR* name = PrnGetPrinterName(printer);
    section = kvdl_text::Bounded(name, kPrinterNameChars);
    MemFree(name);
    WCHAR ini[kMaxPathChars] = {};
    if (section.empty() || EnvGetSettingsIniPath(ini, 1, printer) == 0 || ini[0] == 0) return false;
    userIni = ini;
    userDir = InstFolderOf(userIni);
    // Cleared so that the user's path still in the buffer cannot pass for the machine's.
    ini[0] = 0;
    if (EnvGetSettingsIniPath(ini, 0, printer) != 0) machineIni = ini;
    machineDir = InstFolderOf(machineIni);
    return !userDir.empty();
  }
};

std::int32_t ListCount(const std::u16string& ini, const std::u16string& section, const WCHAR* key) {
  return UserListReadCount(ini.c_str(), section.c_str(), key, kStoredListMaxCount);
}

// One list of the user's ini (presets or quality sets): each entry whose
// file lies directly in fromDir is carried into the user's folder and its
// key pointed there. false when an entry carried needs its name key and
// has none.
struct ListKind {
  const WCHAR* countKey;
  // Selects the key format in EntryKey: preset keys when true, quality keys when false.
  bool presets;
  std::span<const WCHAR* const> companions;
};

std::u16string EntryKey(const ListKind& kind, std::int32_t i) {
  WCHAR key[kStoredKeyChars] = {};
  if (kind.presets) {
    PrsFormatPresetKey(key, i, 0);
  } else {
    PrsFormatQualityKey(key, i);
  }
  return key;
}

// Returning false leaves the entries handled before it re-pointed. A later run skips them, because
// their folder is no longer fromDir.
bool CarryList(const UserPaths& p, const ListKind& kind, const std::u16string& fromDir, bool needNames,
               bool removeSource) {
  const std::int32_t count = ListCount(p.userIni, p.section, kind.countKey);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::u16string key = EntryKey(kind, i);
    const std::u16string listed = InstReadIniText(p.userIni, p.section, key.c_str());
    // Tested before the name key, so an entry that lies elsewhere cannot stop the correction.
    if (!kvdl_text::EqualI(InstFolderOf(listed), fromDir)) continue;
    if (needNames && !InstHasIniKey(p.userIni, p.section, (key + u"Name").c_str())) return false;
    const std::u16string carried = InstCarryListedFile(listed, fromDir, p.userDir, p.section, kind.companions);
    // An entry that could not be carried keeps its old path, and its source file is not deleted.
    if (carried.empty()) continue;
    IniWriteString(p.section.c_str(), key.c_str(), carried.c_str(), p.userIni.c_str());
    // Comes after the key is rewritten. Only the move out of the old folder asks for it; the
    // correction leaves the machine's files in place.
    if (removeSource) EnvDeleteFileNoFollow(listed.c_str());
  }
  return true;
}

// A path key of the printer's section that lies in the old folder, moved
// with it: the same rest below the user's folder. A rest that climbs is
// left as it is.
void RepointPathKey(const UserPaths& p, const WCHAR* key, const std::u16string& oldDir) {
  const std::u16string value = InstReadIniText(p.userIni, p.section, key);
  // The length test comes first so that the prefix compared has the full length of oldDir.
  if (value.size() < oldDir.size() || !kvdl_text::EqualI(std::u16string_view(value).substr(0, oldDir.size()), oldDir))
    return;
  const std::u16string rest = value.substr(oldDir.size());
  // The rest must be empty or start with a backslash, or a sibling folder would match: with oldDir
  // "C:\a\_kvdl", the value "C:\a\_kvdl2\x" leaves "2\x" and is skipped, while "C:\a\_kvdl\x"
  // becomes "\x" below the user's folder.
  if ((!rest.empty() && rest.front() != u'\\') || rest.find(u"..") != std::u16string::npos) return;
  IniWriteString(p.section.c_str(), key, (p.userDir + rest).c_str(), p.userIni.c_str());
}

// The numbered sections of the language section's lists (prefix, index,
// language code), each copied when the old ini has it.
void CopyNumberedSections(const std::u16string& oldIni, const UserPaths& p, const std::u16string& lang,
                          const WCHAR* countKey, const char16_t* prefix) {
  // The count comes from the user's ini, so the language section must have been copied there
  // before this call.
  const std::int32_t count = ListCount(p.userIni, lang, countKey);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR name[kStoredKeyChars] = {};
    PrsFormatKey(name, prefix, i, lang.c_str());
    InstCopyIniSection(oldIni, name, p.userIni, name);
  }
}

bool NamesSysdir(std::u16string_view name) {
  // Tries each position because the macro may stand anywhere in the name and in any case.
  for (std::size_t at = 0; at < name.size(); ++at)
    if (kvdl_text::StartsWithI(name.substr(at), kSysdirMacro)) return true;
  return false;
}

// The files "%sysdir%<leaf>" of the default settings file's lists, copied
// from the old folder to the user's. Only a plain leaf is taken.
void CopySysdirFiles(const UserPaths& p, const std::u16string& lang, const std::u16string& oldDir) {
  // Read from the printer's section of the user's ini, which InstMigrateLocalLow therefore carries
  // before it comes here.
  const std::u16string defaultQst = InstReadIniText(p.userIni, p.section, u"DefaultQst");
  if (defaultQst.empty()) return;
  for (const char16_t* prefix : {u"Deficonfiles", u"Defqualityfiles"}) {
    const std::u16string countKey = u"Num" + std::u16string(prefix);
    const std::int32_t count = ListCount(defaultQst, lang, countKey.c_str());
    // These lists count from 1, unlike the lists of the user's ini, which start at 0.
    for (std::int32_t i = 1; i <= count; ++i) {
      WCHAR key[kStoredKeyChars] = {};
      PrsFormatKey(key, prefix, i, u"");
      const std::u16string name = InstReadIniText(defaultQst, lang, key);
      if (!NamesSysdir(name)) continue;
      // NamesSysdir has ensured a percent sign, so "%sysdir%a.ico" gives "a.ico", the text after
      // the last one.
      const std::u16string leaf = name.substr(name.rfind(u'%') + 1);
      // A name with a path in it could lead the source or the target out of the two folders joined
      // below.
      if (!InstIsPlainLeaf(leaf)) continue;
      const std::u16string source = oldDir + u"\\" + leaf;
      if (EnvFileExists(source.c_str()) != 0) EnvReplaceWithCopy(source.c_str(), (p.userDir + u"\\" + leaf).c_str());
    }
  }
}

}  // namespace

int InstNeedsTsIniCorrection(HANDLE printer) {
  UserPaths p;
  if (!p.Load(printer)) return InstTsIniFailed;
  if (EnvFileExists(p.userIni.c_str()) == 0) return InstTsIniIncomplete;
  // The key's presence is enough, whatever its value; "LocalLowCorrectDone" is read as a number
  // instead, and there 0 still means pending.
  if (InstHasIniKey(p.userIni, p.section, kTsDoneKey)) return InstTsIniDone;
  return InstHasIniKey(p.userIni, p.section, u"Count") ? InstTsIniNeeded : InstTsIniIncomplete;
}

int InstCorrectTsIni(HANDLE printer) {
  UserPaths p;
  if (!p.Load(printer)) return InstTsIniFailed;
  // Load accepts a missing machine path, but CarryList needs this folder to pick the entries.
  if (p.machineDir.empty()) return InstTsIniFailed;
  // When the preset list stops for want of a name key, the quality list is not touched and no done
  // mark is written.
  if (!CarryList(p, {u"Count", true, kPresetSections}, p.machineDir, true, false) ||
      !CarryList(p, {u"QualityCount", false, {}}, p.machineDir, true, false))
    return InstTsIniIncomplete;
  InstWriteUserDefaultPaths(printer);
  // The mark goes in last, so a run that ends earlier is repeated by the next check.
  return IniWriteString(p.section.c_str(), kTsDoneKey, u"1", p.userIni.c_str()) != FALSE ? InstTsIniDone
                                                                                          : InstTsIniIncomplete;
}

// The printer's section and the language section are pending independently: one may be carried and
// marked while the other was done before.
int InstMigrateLocalLow(HANDLE printer) {
  UserPaths p;
  if (!p.Load(printer)) return 0;
  const std::u16string lang = UiGetPrinterHelpLanguageCode(printer);
  const bool printerPending = IniGetInt(p.section.c_str(), kLocalLowDoneKey, 0, p.userIni.c_str()) == 0;
  const bool langPending = IniGetInt(lang.c_str(), kLocalLowDoneKey, 0, p.userIni.c_str()) == 0;
  if (!printerPending && !langPending) return 1;
  // The ini and the carried files are written to this folder. A failure returns before any mark is
  // set, so the next call tries again.
  if (EnvCreateDirectory(p.userDir.c_str()) == 0) return 0;
  WCHAR low[kMaxPathChars] = {};
  if (EnvGetLocalAppDataLow(low, kMaxPathChars) != 0) {
    const std::u16string oldDir = std::u16string(low) + kOldFolder;
    // The old ini has the same file name as the user's; the substring starts at the last backslash
    // and so brings the separator along.
    const std::u16string oldIni = oldDir + p.userIni.substr(p.userIni.rfind(u'\\'));
    // The section is copied first because CarryList and RepointPathKey work on the user's ini,
    // which then holds the paths into the old folder.
    if (printerPending && InstCopyIniSection(oldIni, p.section, p.userIni, p.section)) {
      // Moved: the user's folder holds the files from now on.
      CarryList(p, {u"Count", true, kPresetSections}, oldDir, false, true);
      // With needNames false CarryList cannot return false, so neither call's result is tested.
      CarryList(p, {u"QualityCount", false, kDisableSection}, oldDir, false, true);
      RepointPathKey(p, u"DrvDefJobMergePath", oldDir);
      RepointPathKey(p, u"DrvDefPreviewPath", oldDir);
    }
    // Copied before the steps below, which take their counts from this section in the user's ini.
    if (langPending && InstCopyIniSection(oldIni, lang, p.userIni, lang)) {
      InstCopyIniSection(oldIni, u"PrinterInformation", p.userIni, u"PrinterInformation");
      CopyNumberedSections(oldIni, p, lang, u"StampCount", u"Stamp");
      CopyNumberedSections(oldIni, p, lang, u"FreeSizeCount", u"FreeSize");
      CopyNumberedSections(oldIni, p, lang, u"CmmCount", u"ColorMatching");
      CopySysdirFiles(p, lang, oldDir);
    }
  }
  bool ok = true;
  // Marked even when there was no old folder or section to copy, so the search is not repeated.
  if (printerPending) ok = IniWriteString(p.section.c_str(), kLocalLowDoneKey, u"1", p.userIni.c_str()) != FALSE;
  // ok stands last so that a failed printer mark does not keep the language mark from being
  // written.
  if (langPending) ok = IniWriteString(lang.c_str(), kLocalLowDoneKey, u"1", p.userIni.c_str()) != FALSE && ok;
  return ok ? 1 : 0;
}
