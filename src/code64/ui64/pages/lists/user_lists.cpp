// The UI DLL's operations on the stored presets, quality sets, stamps and
// custom sizes.
#include "code64/ui64/pages/lists/user_lists.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/install/install_paths.h"
#include "code64/ui64/install/merge_keys.h"
#include "platform/profile/profile.h"

namespace {

using kvdl_text::Bounded;

// Preset entries' texts (name and comment) are read with this many
// characters; the items keep what fits them.
constexpr int kEntryTextChars = 1025;
// "Readonly" of a preset file is kept as a short text.
constexpr int kReadonlyChars = 16;

// Operations that load or save through the context's items need the settings block as well as the
// work record; those that only read or write ini keys test just the context and its work record.
bool Valid(SettingsContext* ctx) { return ctx != nullptr && ctx->work != nullptr && ctx->block != nullptr; }

// std::to_string yields nothing but ASCII digits and a minus sign, so widening character by
// character gives correct UTF-16.
std::u16string Decimal(std::int64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

std::u16string Lang(SettingsContext* ctx) {
  const WCHAR* lang = IniGetLangSection(ctx);
  return std::u16string(Bounded(lang, kIniSectionChars));
}

std::u16string DriverIni(SettingsContext* ctx) { return std::u16string(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars)); }
std::u16string SettingsIni(SettingsContext* ctx) {
  return std::u16string(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
}

// The string is first sized to the read buffer, then cut at the text's end, so callers can test
// empty() and append without stray zeros. A missing key gives an empty string.
std::u16string ReadText(const std::u16string& ini, const std::u16string& section, const WCHAR* key, int chars) {
  std::u16string buf(static_cast<std::size_t>(chars), u'\0');
  IniGetString(section.c_str(), key, u"", buf.data(), static_cast<DWORD>(chars), ini.c_str());
  buf.resize(Bounded(buf.data(), buf.size()).size());
  return buf;
}

// Loads a section of an ini into the context's items of the flags' group,
// the section's name standing in for the printer name.
int LoadSectionFrom(SettingsContext* ctx, const std::u16string& ini, const WCHAR* section, std::uint32_t flags) {
  // Callers pass just the group, QstFlagStamp or QstFlagFreeSize. The read flag added here makes
  // the transfer run from the ini into the items.
  return PrsWithSectionAsPrinter(ctx, section,
                                 [&] { return QstTransferItems(ctx->printer, ini.c_str(), flags | QstFlagRead, ctx); });
}

std::int32_t PresetCount(SettingsContext* ctx) {
  return UserListReadCount(SettingsIni(ctx).c_str(), CtxGetPrinterName(ctx), u"Count", kUserListMaxPresets);
}
std::int32_t QualityCount(SettingsContext* ctx) {
  return UserListReadCount(SettingsIni(ctx).c_str(), CtxGetPrinterName(ctx), u"QualityCount", kUserListMaxQuality);
}
std::int32_t StampCount(SettingsContext* ctx) {
  return UserListReadCount(SettingsIni(ctx).c_str(), Lang(ctx).c_str(), u"StampCount", kUserListMaxStamps);
}

// ---- The shipped files' sections ----

// A path of the driver-directory ini or of a list file: a name without a
// drive letter is taken in the driver directory; usable only where shipped
// files may lie.
bool ResolveInstallerPath(WCHAR* path, SettingsContext* ctx) {
  // A missing list key is read as an empty string, so an absent path is refused here before it is
  // resolved.
  if (path[0] == 0) return false;
  // Resolved in place and before the check, so the path that is judged is the same full path the
  // caller goes on to use.
  UiResolveDriverPath(path, kMaxPathChars, ctx);
  return QstIsInstallerPathAllowed(path, ctx) != 0;
}

// The section of the store named by prefix and the file's leaf, copied as
// section prefix of the file when it is not empty and not longer than the
// bound. buffer holds kUserListSectionChars + 3 characters.
void CopyStoreSection(const WCHAR* store, const std::u16string& prefix, const WCHAR* file, WCHAR* buffer) {
  // With prefix "condition" and a file whose leaf is a.ini, the store's section is
  // "conditiona.ini" before sanitizing. The file's own section is named by the prefix alone, so
  // one store can serve many files.
  std::u16string name = prefix + std::u16string(Bounded(StrGetLeafName(file), kMaxPathChars));
  // A name that is too long is given up rather than shortened, since a shortened one could match
  // another file's section.
  if (name.size() >= static_cast<std::size_t>(kIniSectionChars)) return;
  IniSanitizeSectionName(name.data());
  const DWORD capacity = kUserListSectionChars + 3;
  // The buffer is shared by successive copies; two zeros make it an empty section list, so nothing
  // of the previous section is left to be taken for this one.
  buffer[0] = buffer[1] = 0;
  // The call answers its capacity less two when the section did not fit. With a capacity of 30723
  // a cut section gives 30721, just over the bound of 30720, while a section of exactly 30720
  // characters is still known to be whole.
  const DWORD n = GetPrivateProfileSectionW(name.c_str(), buffer, capacity, store);
  // A section that filled the buffer was cut: it is left out whole.
  if (n == 0 || n > static_cast<DWORD>(kUserListSectionChars)) return;
  // This replaces the section as a whole: keys the file had there and the store lacks disappear.
  // When the store has no such section, the return above leaves the file's section as it was.
  WritePrivateProfileSectionW(prefix.c_str(), buffer, file);
}

// One kind of shipped file: the store is entry 0 of the list's language
// section, the files entries 1 to the count.
void InstallListSections(SettingsContext* ctx, const WCHAR* list, const std::u16string& lang, const char16_t* prefix,
                         const WCHAR* countKey, bool withConditions, WCHAR* buffer) {
  WCHAR key[kStoredKeyChars] = {};
  WCHAR store[kMaxPathChars] = {};
  PrsFormatKey(key, prefix, 0, u"");
  IniGetString(lang.c_str(), key, u"", store, kMaxPathChars, list);
  // Without a usable store there is nothing to copy from, so this kind ends before any of its
  // files is looked at.
  if (!ResolveInstallerPath(store, ctx)) return;
  // The comparison is unsigned: a count of -1 becomes 4294967295 and is held to
  // kQstMaxShippedFiles, so it cannot slip under the limit as a negative number.
  const auto count = std::min<UINT>(IniGetInt(lang.c_str(), countKey, 0, list), kQstMaxShippedFiles);
  for (UINT i = 1; i <= count; ++i) {
    WCHAR file[kMaxPathChars] = {};
    PrsFormatKey(key, prefix, static_cast<std::int32_t>(i), u"");
    IniGetString(lang.c_str(), key, u"", file, kMaxPathChars, list);
    // An empty, unexpandable or disallowed entry is passed over and the numbering goes on, so one
    // bad entry does not stop the later ones. Expansion comes first because the check must see the
    // final path.
    if (file[0] == 0 || EnvExpandFileName(file, kMaxPathChars, ctx) == 0 || QstIsInstallerPathAllowed(file, ctx) == 0)
      continue;
    if (withConditions) {
      CopyStoreSection(store, u"condition", file, buffer);
      CopyStoreSection(store, u"disable", file, buffer);
    }
    // Here the language section's name is the prefix: the store's section is the language name
    // followed by the file's leaf, and it lands in the file's plain language section.
    CopyStoreSection(store, lang, file, buffer);
  }
}

}  // namespace

// Parsing stops at the first character that is not a digit: " +7" gives 7, "12abc" gives 12 and
// "abc" gives 0. max must not be negative, because the result is the smaller of the value and max.
std::int32_t UserListReadCount(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key, std::int32_t max) {
  if (iniPath == nullptr || section == nullptr || key == nullptr) return 0;
  WCHAR text[kStoredValueChars] = {};
  IniGetString(section, key, u"0", text, kStoredValueChars, iniPath);
  // Decimal digits after blanks and an optional '+'; a negative count is 0.
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  if (*p == u'-') return 0;
  if (*p == u'+') ++p;
  std::int64_t value = 0;
  // The loop ends as soon as the value passes max, so a long run of digits cannot overflow. With
  // max 16, "99999" goes 9, 99, stops there, and is clamped to 16.
  for (; *p >= u'0' && *p <= u'9' && value <= max; ++p) value = value * 10 + (*p - u'0');
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, max));
}

// ---- Presets ----

void PresetSaveByKey(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  // A key without a file ends here, before the name and comment are written, so no texts are
  // stored for an entry that does not exist.
  if (path.empty()) return;
  QstSaveSettings(ctx->printer, path.c_str(), QstFlagPreset, ctx);
  PresetWriteEntryTexts(ctx, key);
}

void PresetWriteEntryTexts(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  WCHAR text[kEntryTextChars] = {};
  const std::u16string ini = SettingsIni(ctx);
  const std::u16string section(Bounded(CtxGetPrinterName(ctx), kPrinterNameChars));
  const std::u16string base(Bounded(key, kStoredKeyChars));
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), text, kEntryTextChars);
  IniWriteString(section.c_str(), (base + u"Name").c_str(), text, ini.c_str());
  // The buffer still holds the name. Clearing it keeps the name from being stored as the comment
  // should the next read leave the buffer untouched.
  text[0] = 0;
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmPresetComment), text, kEntryTextChars);
  IniWriteString(section.c_str(), (base + u"Comment").c_str(), text, ini.c_str());
  // Snapshots taken before this write may hold the old texts; a later Apply in
  // PresetLoadCompanionFile would bring them back.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
}

void PresetSaveEntry(SettingsContext* ctx, std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  PresetSaveByKey(ctx, key);
}

void PresetLoadCompanionFile(SettingsContext* ctx, std::int32_t index) {
  // The index becomes part of a key name, so it is held to 0 to 15, the same range to which
  // PresetCount limits the stored count.
  if (!Valid(ctx) || index < 0 || index >= kUserListMaxPresets) return;
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  if (path.empty()) return;
  // The companion: the file's leaf with the extension "qsd", in the settings
  // directory.
  WCHAR qsr[kMaxPathChars] = {}, qsd[kMaxPathChars] = {};
  // The preset's path is first turned into its settings-directory form and then given the other
  // extension. A failure at either step, or a missing file, returns before the context's items are
  // touched.
  if (QstMakeQsrPath(qsr, path.c_str(), kMaxPathChars, ctx) == 0 ||
      QstSetQsdExtension(qsd, qsr, kMaxPathChars) == 0 || qsd[0] == 0 || !EnvFileExists(qsd))
    return;
  // A nonzero answer means the snapshot served this entry, so the companion is not read again and
  // no event is sent.
  if (PrsPresetSnapshot(ctx, key, PresetSnapshotMode::Apply) != 0) return;
  const std::u16string lang = Lang(ctx);
  PrsWithSectionAsPrinter(ctx, lang.c_str(),
                          [&] { return QstLoadSettings(ctx->printer, qsd, QstFlagPreset | QstFlagQuiet, ctx); });
  // The entry's name and comment as the list shows them.
  const std::u16string ini = SettingsIni(ctx);
  const std::u16string section(Bounded(CtxGetPrinterName(ctx), kPrinterNameChars));
  const std::u16string base(Bounded(key, kStoredKeyChars));
  // Read after the companion was loaded, so that the texts from the settings ini replace whatever
  // the load left in the two items. Missing keys give empty texts instead of those of an earlier
  // entry.
  const std::u16string name = ReadText(ini, section, (base + u"Name").c_str(), kEntryTextChars);
  const std::u16string comment = ReadText(ini, section, (base + u"Comment").c_str(), kEntryTextChars);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), name.c_str());
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetComment), comment.c_str());
  // The check comes before the capture, so the snapshot holds the watermark as checked, and the
  // event goes out once the items are complete.
  PrsRecheckWatermark(ctx, kUserListMaxStamps);
  PrsPresetSnapshot(ctx, key, PresetSnapshotMode::Capture);
  UcfNotifySettingsChanged(ctx);
}

void PresetResaveAll(SettingsContext* ctx) {
  if (!Valid(ctx)) return;
  // The level must be a named object: a temporary would be popped at the end of this statement,
  // before the loop loads anything.
  UserListUndoLevel level(ctx);
  const std::int32_t count = PresetCount(ctx);
  const std::u16string section(Bounded(CtxGetPrinterName(ctx), kPrinterNameChars));
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 0);
    // The rewrite writes the file anew: its read-only mark is put back.
    const std::u16string path = PrsReadPrinterValue(ctx, key);
    // The mark is read from the preset file itself, not the settings ini, and has to be fetched
    // before the save below. It stays empty for an entry without a file, which also keeps the
    // write at the end from using an empty path.
    const std::u16string readonly = path.empty() ? u"" : ReadText(path, section, u"Readonly", kReadonlyChars);
    PresetLoadCompanionFile(ctx, i);
    // The entry is applied after its companion, so its own values win where both set the same
    // item. The save must come last, as it stores what the items hold at that moment.
    PrsApplyPresetIndex(ctx, i);
    PresetSaveEntry(ctx, i);
    if (!readonly.empty()) IniWriteString(section.c_str(), u"Readonly", readonly.c_str(), path.c_str());
  }
}

int PresetInstallDefaultSections(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR list[kMaxPathChars] = {};
  const std::u16string lang = Lang(ctx);
  const std::u16string driverIni = DriverIni(ctx);
  // Having no language section, driver ini or default list counts as done and gives 1; 0 is kept
  // for an unusable context or a failed allocation.
  if (lang.empty() || !IniIsDrivePath(driverIni.c_str())) return 1;
  IniGetString(lang.c_str(), u"DefaultQst", u"", list, kMaxPathChars, driverIni.c_str());
  if (list[0] == 0) return 1;
  UiResolveDriverPath(list, kMaxPathChars, ctx);
  // One buffer of 30723 characters, about 60 KB, serves both kinds in turn. It is taken from the
  // heap instead of the stack.
  auto* buffer = static_cast<WCHAR*>(MemAllocZero((kUserListSectionChars + 3) * sizeof(WCHAR)));
  if (buffer == nullptr) return 0;
  InstallListSections(ctx, list, lang, u"Deficonfiles", u"NumDeficonfiles", true, buffer);
  InstallListSections(ctx, list, lang, u"Defqualityfiles", u"NumDefqualityfiles", false, buffer);
  MemFree(buffer);
  return 1;
}

// ---- Quality sets ----

void QualityResetCount(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  // The entries' own keys stay in the ini but lie beyond the count, so the loops no longer reach
  // them; QualityInstallAddEntry then overwrites them from place 0 on.
  IniWriteString(CtxGetPrinterName(ctx), u"QualityCount", u"0", SettingsIni(ctx).c_str());
}

// The answer is 0 whether or not a name was found; an empty name is the sign that there was none,
// and QualityInstallAddEntry turns it into "NoName".
int QualityInstallReadName(const WCHAR* file, const WCHAR* section, WCHAR* name) {
  if (name == nullptr) return 0;
  name[0] = 0;
  if (file != nullptr && section != nullptr) IniGetString(section, u"qualityname", u"", name, kMaxPathChars, file);
  return 0;
}

// The index argument is ignored, as the place comes from the stored count. The answer is 1 also
// when nothing was added.
int QualityInstallAddEntry(const WCHAR* settingsIni, const WCHAR* file, const WCHAR* name, std::int32_t,
                           SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || settingsIni == nullptr || file == nullptr) return 1;
  const WCHAR* section = CtxGetPrinterName(ctx);
  // The count is read and raised under the named mutex: an entry another
  // process appends at the same time takes the next place.
  EnvDriverMutexScope lock(ctx);
  const std::int32_t n = UserListReadCount(settingsIni, section, u"QualityCount", kUserListMaxQuality);
  if (n >= kUserListMaxQuality) return 1;
  WCHAR key[kStoredKeyChars] = {};
  // Places start at 0, so the count is itself the next free place: with 3 sets stored at 0 to 2,
  // the new one goes to 3 and the count becomes 4.
  PrsFormatQualityKey(key, n);
  const std::u16string base(Bounded(key, kStoredKeyChars));
  IniWriteString(section, key, file, settingsIni);
  IniWriteString(section, (base + u"Name").c_str(), name != nullptr && name[0] != 0 ? name : u"NoName", settingsIni);
  // The count is raised last, so a reader that does not hold the mutex cannot find an entry
  // counted before its path and name are written.
  IniWriteString(section, u"QualityCount", Decimal(n + 1).c_str(), settingsIni);
  return 1;
}

void QualityResaveAll(SettingsContext* ctx) {
  if (!Valid(ctx)) return;
  UserListUndoLevel level(ctx);
  const std::int32_t count = QualityCount(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    // Set i has to be brought into the context before it is saved; saving earlier would write the
    // previous set's values under this index.
    PrsImportQualityIndex(ctx, i);
    PrsApplyQualityIndex(ctx, i);
    PrsSaveQualityIndex(ctx, i);
  }
}

// ---- Stamps ----

std::int32_t StampReadDefaultCount(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  return UserListReadCount(DriverIni(ctx).c_str(), Lang(ctx).c_str(), u"StampCount", kUserListMaxStamps);
}

int StampLoadEntryFromIni(const WCHAR* iniPath, const WCHAR*, std::int32_t index, SettingsContext* ctx) {
  if (!Valid(ctx) || iniPath == nullptr) return 0;
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, index, ctx);
  // The section name is built from the index and the context, which is why the section argument
  // goes unused.
  return LoadSectionFrom(ctx, std::u16string(Bounded(iniPath, kMaxPathChars)), section, QstFlagStamp);
}

int StampLoadDefaultEntry(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx)) return 0;
  // The temporary path string lives until the call has returned, so passing its c_str() is fine
  // here; keeping the pointer for later would not be.
  return StampLoadEntryFromIni(DriverIni(ctx).c_str(), nullptr, index, ctx);
}

void StampResaveAll(SettingsContext* ctx) {
  if (!Valid(ctx)) return;
  UserListUndoLevel level(ctx);
  // This is the user's count from the settings ini, not the driver's default count that
  // StampReadDefaultCount gives.
  const std::int32_t count = StampCount(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    PrsLoadStamp(ctx, i);
    PrsSaveStamp(ctx, i);
  }
}

// ---- Custom sizes ----

std::int32_t FreeSizeReadDefaultCount(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // Read past the bound so that 11 is told from 10.
  const std::int32_t n =
      UserListReadCount(DriverIni(ctx).c_str(), Lang(ctx).c_str(), u"FreeSizeCount", kUserListMaxFreeSizes + 1);
  // The clamp at 11 makes larger counts differ from 10: a stored 10 gives 10, 25 is read as 11 and
  // gives 0, and 9 gives 0 too.
  return n == kUserListMaxFreeSizes ? n : 0;
}

void FreeSizeWriteCount(SettingsContext* ctx, std::int32_t count) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  IniWriteString(Lang(ctx).c_str(), u"FreeSizeCount", Decimal(count).c_str(), SettingsIni(ctx).c_str());
}

int FreeSizeLoadDefaultEntry(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx)) return 0;
  // Cleared first, so that a key missing from the section leaves an empty name or a zero size and
  // not the values of the size loaded before.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmFreeSizeName), u"");
  CtxSetItemValue(ctx, item::wdmFreeSizeWidth, 0);
  CtxSetItemValue(ctx, item::wdmFreeSizeLength, 0);
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatFreeSizeSection(section, index, ctx);
  return LoadSectionFrom(ctx, DriverIni(ctx), section, QstFlagFreeSize);
}

void FreeSizeResaveAll(SettingsContext* ctx) {
  if (!Valid(ctx)) return;
  UserListUndoLevel level(ctx);
  // The loop covers the slots PrsCountFreeSizeSlots reports and does not consult the stored
  // "FreeSizeCount".
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
    PrsLoadFreeSize(ctx, i);
    PrsSaveFreeSize(ctx, i);
  }
}

// ---- All lists ----

int PageRefreshUserLists(HANDLE printer, SettingsContext* ctx) {
  if (!Valid(ctx)) return 1;
  // The caller's handle is preferred and the context's own is the fallback; for a remote printer
  // the step is left out and the rest still runs.
  if (CtxIsRemotePrinter(ctx) == 0) InstSaveDeviceState(printer != nullptr ? printer : ctx->printer, ctx);
  InstWriteMergeKeys(ctx, 2, nullptr);
  // Each of the four rewrites opens and closes its own undo level, so entries loaded by one are
  // taken back before the next begins.
  PresetResaveAll(ctx);
  QualityResaveAll(ctx);
  StampResaveAll(ctx);
  FreeSizeResaveAll(ctx);
  return 1;
}
