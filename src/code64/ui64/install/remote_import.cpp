// The import of a transferred configuration into the user's own settings:
// the custom sizes, stamps, preset and quality lists of the transferred
// settings ini, the presets and quality sets saved as the user's, and the
// transferred files' handlers.
#include <string>
#include <string_view>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/entry/preset_saves.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/list_migration.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/install/remote_record.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/spooler/spool_scope.h"

namespace {

using kvdl_text::Bounded;

// One list section of the transfer and where it goes.
struct ImportIni {
  const WCHAR* source;
  const WCHAR* target;
};

std::u16string Read(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  WCHAR value[kStoredValueChars] = {};
  IniGetString(section, key, u"", value, kStoredValueChars, ini);
  return std::u16string(Bounded(value, kStoredValueChars));
}

void CopyKey(const ImportIni& ini, const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key) {
  IniWriteString(toSection, key, Read(ini.source, fromSection, key).c_str(), ini.target);
}

std::u16string Decimal(std::int32_t n) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<WCHAR>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  return text;
}

// A counted list of sections (custom sizes or stamps) of the language
// section, each with its version and field keys.
void ImportSections(const ImportIni& ini, const WCHAR* lang, const WCHAR* countKey, std::int32_t max,
                    void (*format)(WCHAR*, std::int32_t, SettingsContext*), const WCHAR* const* keys,
                    SettingsContext* ctx) {
  const std::int32_t count = UserListReadCount(ini.source, lang, countKey, max);
  IniWriteString(lang, countKey, Decimal(count).c_str(), ini.target);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR section[kStoredKeyChars] = {};
    format(section, i, ctx);
    const std::u16string version = Read(ini.source, section, u"QstVersion");
    if (!version.empty()) IniWriteString(section, u"QstVersion", version.c_str(), ini.target);
    for (const WCHAR* const* key = keys; *key != nullptr; ++key) CopyKey(ini, section, section, *key);
  }
}

// A preset or quality list of the server printer's section into the
// printer's section, each file re-rooted to the user's settings folder. The
// walk ends at the first value that is not a path to a plain leaf; the count
// written is the number of entries taken.
void ImportList(const ImportIni& ini, const WCHAR* serverSection, const WCHAR* section, const WCHAR* countKey,
                const char16_t* prefix, std::int32_t max, const std::u16string& userFolder,
                std::initializer_list<const WCHAR*> suffixes) {
  const std::int32_t count = UserListReadCount(ini.source, serverSection, countKey, max);
  std::int32_t taken = 0;
  for (; taken < count; ++taken) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatKey(key, prefix, taken, u"");
    const std::u16string value = Read(ini.source, serverSection, key);
    const WCHAR* leaf = RcfgPlainLeafOf(value.c_str());
    if (leaf == nullptr) break;
    const std::u16string local = userFolder + u"\\" + leaf;
    IniWriteString(section, key, local.c_str(), ini.target);
    for (const WCHAR* suffix : suffixes) {
      PrsFormatKey(key, prefix, taken, suffix);
      CopyKey(ini, serverSection, section, key);
    }
  }
  IniWriteString(section, countKey, Decimal(taken).c_str(), ini.target);
}

// The transferred settings file of a list entry of the user's settings ini
// loaded with the server printer's name as the section.
bool LoadTransferred(RemoteConfigRecord* record, SettingsContext* ctx, const WCHAR* key, std::uint32_t flags) {
  const std::u16string value = Read(CtxGetSettingsIniPath(ctx), CtxGetPrinterName(ctx), key);
  const WCHAR* leaf = RcfgPlainLeafOf(value.c_str());
  WCHAR path[kMaxPathChars] = {};
  if (leaf == nullptr || RcfgGetTransferPath(path, kMaxPathChars, leaf, ctx) == 0) return false;
  CtxPrinterNameSwap swap(ctx);
  swap.Use(record->serverPrinterName);
  return QstLoadSettings(ctx->printer, path, flags, ctx) != 0;
}

}  // namespace

int RcfgRunFileHandlers(RemoteConfigRecord* record, SettingsContext* ctx) {
  if (record == nullptr || ctx == nullptr) return 0;
  int rows = 0;
  const RemoteFileRow* table = RcfgFileTable(&rows);
  for (int i = 0; i < rows; ++i) {
    WCHAR path[kMaxPathChars] = {};
    if (RcfgGetTransferPath(path, kMaxPathChars, table[i].fileName, ctx) == 0) continue;
    table[i].handler(path, record, ctx);
  }
  return 1;
}

int RcfgImportSettings(RemoteConfigRecord* record, SettingsContext* ctx) {
  if (record == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  const std::u16string target(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  const std::u16string_view leaf = Bounded(StrGetLeafName(target.c_str()), kMaxPathChars);
  WCHAR machine[kMaxPathChars] = {};
  WCHAR source[kMaxPathChars] = {};
  if (target.empty() || leaf.empty() || leaf.size() >= target.size()) return 0;
  if (EnvMakeSettingsPath(machine, kMaxPathChars, std::u16string(leaf).c_str(), ctx) == 0 ||
      kvdl_text::EqualI(target, Bounded(machine, kMaxPathChars))) {
    return 0;
  }
  if (RcfgGetTransferredIni(source, kMaxPathChars, ctx) == 0) return 0;
  const ImportIni ini{source, target.c_str()};
  const std::u16string userFolder = target.substr(0, target.size() - leaf.size() - 1);
  const WCHAR* lang = CtxGetLanguageSection(ctx);
  const WCHAR* section = CtxGetPrinterName(ctx);
  ImportSections(ini, lang, u"FreeSizeCount", kUserListMaxFreeSizes, PrsFormatFreeSizeSection,
                 InstFreeSizeFieldKeys(), ctx);
  ImportSections(ini, lang, u"StampCount", kUserListMaxStamps, PrsFormatStampSection, InstStampFieldKeys(), ctx);
  ImportList(ini, record->serverPrinterName, section, u"Count", u"PresetList", kUserListMaxPresets, userFolder,
             {u"Name", u"Comment"});
  ImportList(ini, record->serverPrinterName, section, u"QualityCount", u"QualityList", kUserListMaxQuality,
             userFolder, {u"Name"});
  // Each transferred settings file is loaded and saved again as the user's
  // own, the context's settings kept as they were.
  PrsPushUndo(ctx);
  const std::int32_t presets = PrsGetPresetCount(ctx);
  for (std::int32_t i = 0; i < presets && i < kUserListMaxPresets; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 0);
    if (LoadTransferred(record, ctx, key, QstFlagPreset | QstFlagQuiet)) UiSavePresetIndex(ctx, i);
  }
  const std::int32_t qualities = PrsGetQualityCount(ctx);
  for (std::int32_t i = 0; i < qualities && i < kUserListMaxQuality; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatQualityKey(key, i);
    if (LoadTransferred(record, ctx, key, QstFlagQuality)) PrsSaveQualityIndex(ctx, i);
  }
  PrsPopUndo(ctx, 1);
  return 1;
}

int RcfgImportTransferred(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  int state = -1;
  if (InstCompareStamps(ctx->printer, &state, nullptr) == 0) return 0;
  const bool current = state == InstStampsCurrent ||
                       (state == InstStampsUserMissing && InstEnsureInstalled(ctx->printer, 0, nullptr) == 1);
  if (!current || BidiGetRemoteStatusMode(ctx) != 1) return 0;
  std::uint32_t pending = 0;
  if (PrnGetData(ctx->printer, &pending, sizeof pending, kRemoteQascomIni) == 0 || pending != 1) return 0;
  // The client is another program's module, which may wait for its server,
  // and the import writes: outside any stretch of reads of the caller.
  plat::SpoolReadPause clientCall;
  RemoteRecordScope scope;
  RemoteConfigRecord* record = scope.get();
  if (record == nullptr || RcfgLoadClient(record, ctx) == 0) return 0;
  if (RcfgGetServerType(record, CtxGetPrinterName(ctx), nullptr) == 0) return 0;
  WCHAR ini[kMaxPathChars] = {};
  if (RcfgGetTransferredIni(ini, kMaxPathChars, ctx) == 0) return 0;
  if (IniGetInt(kRemoteQascomSection, kRemoteQascomFlg, 0, ini) != 1 || RcfgImportSettings(record, ctx) != 1) {
    return 0;
  }
  RcfgRunFileHandlers(record, ctx);
  RcfgMarkImported(ctx);
  return 1;
}
