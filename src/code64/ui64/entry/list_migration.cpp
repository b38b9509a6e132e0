// List defaults of the driver package carried into a printer's settings ini.
#include "code64/ui64/entry/list_migration.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/entry/install_files.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/pages/user_lists.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_scope.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::EqualI;

constexpr const WCHAR* kFreeSizeKeys[] = {
    u"wdmFreeSizeName", u"wdmFreeSizeWidth", u"wdmFreeSizeLength", u"wdmFreeSizeTray", u"wdmFreeSizeOrient", nullptr,
};
constexpr const WCHAR* kStampKeys[] = {
    u"kdmWmKind",      u"wdmWmOpaque",    u"wdmWmUnit",      u"wdmWmDensity",   u"wdmWmEffect",
    u"wdmWmPosi",      u"wdmWmPosiTile",  u"wdmWmPage",      u"wdmWmStartPage", u"wdmWmEndPage",
    u"wdmWmAngle",     u"kdmWmID",        u"wdmWmFontName",  u"wdmWmFontPoint", u"wdmWmColor",
    u"wdmWmColorR",    u"wdmWmColorG",    u"wdmWmColorB",    u"wdmWmFontStyle", u"wdmWmFontScale",
    u"wdmWmChar",      u"wdmWmImage",     u"wdmWmCharName",  u"wdmWmImageName", u"wdmWmFont",
    u"wdmWMPrinterStamp2PlanePrint",      u"wdmWMFuncSelectOrder",              nullptr,
};
// Language-section keys carried over with the lists.
constexpr const WCHAR* kLanguageKeys[] = {
    u"QstVersion",
    u"bIsBIDISupportForKVDLModel",
    u"bIsBIDISupportForKVDLFont",
    u"bIsBIDISupportForKVDL",
};
constexpr const WCHAR* kVersionKey = u"QstVersion";
// A stamp's kinds that need their own fields: text needs wdmWmChar and
// wdmWmCharName, an image wdmWmImage and wdmWmImageName.
enum StampKind : int { kStampText = 1, kStampImage = 2 };

// Values copied between inis hold at most 260 characters (520 bytes).
constexpr int kValueChars = kMaxPathChars;
// A whole list section as one read: the settings-file writer's image size.
constexpr DWORD kSectionChars = kIniSectionImageBytes;
constexpr DWORD kShortSectionChars = 2048;

std::u16string ReadValue(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  WCHAR buf[kValueChars] = {};
  IniGetString(section, key, u"", buf, kValueChars, ini);
  return std::u16string(Bounded(buf, kValueChars));
}

void CopyValue(const WCHAR* from, const WCHAR* to, const WCHAR* section, const WCHAR* key) {
  IniWriteString(section, key, ReadValue(from, section, key).c_str(), to);
}

std::u16string Decimal(std::int64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

using SectionFormat = void (*)(WCHAR* buffer, std::int32_t index, SettingsContext* ctx);

// Sets keys of one section of an ini in one write: the section's other lines
// stay as they are, the keys given replace theirs or are appended.
bool WriteSectionKeys(const WCHAR* ini, const WCHAR* section,
                      const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
  if (!IniIsDrivePath(ini)) return false;
  std::u16string text(kSectionChars, u'\0');
  text.resize(GetPrivateProfileSectionW(section, text.data(), kSectionChars, ini));
  // A section too long to read whole is never rewritten from a cut copy.
  if (text.size() + 2 >= kSectionChars) {
    bool ok = true;
    for (const auto& [key, value] : keys) ok = IniWriteString(section, key.c_str(), value.c_str(), ini) && ok;
    return ok;
  }
  std::u16string lines;
  std::u16string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find(u'\0');
    const std::u16string_view line = rest.substr(0, end);
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    std::u16string_view name = line.substr(0, line.find(u'='));
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
    while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
    bool replaced = false;
    for (const auto& [key, value] : keys) replaced = replaced || EqualI(name, key);
    if (!replaced && !line.empty()) (lines += line) += u'\0';
  }
  for (const auto& [key, value] : keys) ((lines += key) += u'=') += value + u'\0';
  lines += u'\0';
  return WritePrivateProfileSectionW(section, lines.c_str(), ini) != FALSE;
}

// Copies one list: its count (bounded) and, per entry, QstVersion when the
// source has one, then every field key even when empty (one write per entry).
void CopyList(const WCHAR* settingsIni, const WCHAR* driverIni, const WCHAR* lang, const WCHAR* countKey,
              std::int32_t max, SectionFormat format, const WCHAR* const* keys, SettingsContext* ctx) {
  const std::int32_t count = UserListReadCount(driverIni, lang, countKey, max);
  IniWriteString(lang, countKey, Decimal(count).c_str(), settingsIni);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR section[kStoredKeyChars] = {};
    format(section, i, ctx);
    std::vector<std::pair<std::u16string, std::u16string>> values;
    const std::u16string version = ReadValue(driverIni, section, kVersionKey);
    if (!version.empty()) values.emplace_back(kVersionKey, version);
    for (const WCHAR* const* key = keys; *key != nullptr; ++key) values.emplace_back(*key, ReadValue(driverIni, section, *key));
    WriteSectionKeys(settingsIni, section, values);
  }
}

// The keys of one section that have a value, read in one call.
class SectionValues {
 public:
  SectionValues(const WCHAR* ini, const WCHAR* section) {
    if (!IniIsDrivePath(ini)) return;
    // A list section is short: a larger buffer only for one that filled it.
    for (DWORD size = kShortSectionChars; size <= kSectionChars; size *= 2) {
      text_.assign(size, u'\0');
      const DWORD n = GetPrivateProfileSectionW(section, text_.data(), size, ini);
      text_.resize(n);
      if (n + 2 < size) return;
    }
  }
  // The value of the key with blanks around it removed ("" when absent).
  // Keys are mostly asked in the order they were written: the search starts
  // after the last line found and wraps once.
  std::u16string_view Get(std::u16string_view key) const {
    const std::u16string_view all(text_);
    for (int pass = 0; pass < 2; ++pass) {
      std::size_t at = pass == 0 ? next_ : 0;
      const std::size_t stop = pass == 0 ? all.size() : std::min(next_, all.size());
      while (at < stop) {
        std::size_t end = all.find(u'\0', at);
        if (end == std::u16string_view::npos) end = all.size();
        const std::u16string_view line = all.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos || !EqualI(Trim(line.substr(0, eq)), key)) continue;
        next_ = at;
        return Trim(line.substr(eq + 1));
      }
    }
    return {};
  }
  bool Has(std::u16string_view key) const { return !Get(key).empty(); }

 private:
  static std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
  }
  std::u16string text_;
  mutable std::size_t next_ = 0;
};

bool FreeSizeComplete(const WCHAR* settingsIni, std::int32_t index, SettingsContext* ctx) {
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatFreeSizeSection(section, index, ctx);
  const SectionValues values(settingsIni, section);
  // The name may be empty: the list then shows the slot's default name.
  for (const WCHAR* const* key = kFreeSizeKeys + 1; *key != nullptr; ++key) {
    if (!values.Has(*key)) return false;
  }
  return true;
}

int ParseKind(std::u16string_view text) {
  int value = 0;
  for (WCHAR c : text) {
    if (c < u'0' || c > u'9' || value > 1000) return -1;
    value = value * 10 + (c - u'0');
  }
  return text.empty() ? -1 : value;
}

bool StampComplete(const WCHAR* settingsIni, std::int32_t index, SettingsContext* ctx) {
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, index, ctx);
  const SectionValues values(settingsIni, section);
  const int kind = ParseKind(values.Get(u"kdmWmKind"));
  for (const WCHAR* const* key = kStampKeys; *key != nullptr; ++key) {
    const std::u16string_view k(*key);
    const bool textField = k == u"wdmWmChar" || k == u"wdmWmCharName";
    const bool imageField = k == u"wdmWmImage" || k == u"wdmWmImageName";
    if (textField && kind != kStampText) continue;
    if (imageField && kind != kStampImage) continue;
    if (!values.Has(k)) return false;
  }
  return true;
}

// Whether the stored custom sizes call for a repair: the driver's default
// count is either the slots' or 0, so only a slot that is not complete (or
// no slot at all) does.
bool FreeSizesNeedRepair(const WCHAR* settingsIni, SettingsContext* ctx) {
  const std::int32_t slots = PrsCountFreeSizeSlots();
  bool repair = slots == 0;
  for (std::int32_t i = 0; i < slots && !repair; ++i) repair = !FreeSizeComplete(settingsIni, i, ctx);
  return repair;
}

void RepairFreeSizes(SettingsContext* ctx) {
  const std::int32_t defaults = FreeSizeReadDefaultCount(ctx);
  PrsPushUndo(ctx);
  FreeSizeWriteCount(ctx, defaults);
  for (std::int32_t i = 0; i < defaults; ++i) {
    FreeSizeLoadDefaultEntry(ctx, i);
    PrsSaveFreeSize(ctx, i);
  }
  PrsPopUndo(ctx, 1);
}

// Whether the stored stamps (count of them) call for a repair: none, or one
// that is not complete.
bool StampsNeedRepair(const WCHAR* settingsIni, std::int32_t count, SettingsContext* ctx) {
  bool repair = count < 1;
  for (std::int32_t i = 0; i < count && !repair; ++i) repair = !StampComplete(settingsIni, i, ctx);
  return repair;
}

void RepairStamps(const WCHAR* settingsIni, const WCHAR* lang, SettingsContext* ctx, std::int32_t count) {
  const std::int32_t defaults = StampReadDefaultCount(ctx);
  PrsPushUndo(ctx);
  if (count < defaults) {
    IniWriteString(lang, u"StampCount", Decimal(defaults).c_str(), settingsIni);
    count = defaults;
  }
  // Each stamp starts from its default (stamp 0's beyond the defaults); the
  // keys the settings ini has win.
  for (std::int32_t i = 0; i < count; ++i) {
    StampLoadDefaultEntry(ctx, i < defaults ? i : 0);
    PrsLoadStamp(ctx, i);
    PrsSaveStamp(ctx, i);
  }
  PrsPopUndo(ctx, 1);
}

std::u16string LanguageOf(SettingsContext* ctx) { return std::u16string(Bounded(IniGetLangSection(ctx), kIniSectionChars)); }

// The driver-directory ini of a printer without a context.
bool DriverIniOf(HANDLE printer, WCHAR* buffer) {
  const WCHAR* name = CtxGetConstText(nullptr, DrvConstDriverIniName);
  return name != nullptr && EnvMakeDriverPath(buffer, kMaxPathChars, name, printer) > 0;
}

int WriteInfo(SettingsContext* ctx, int onlyIfNotMarked, int perUser) {
  WCHAR settingsIni[kMaxPathChars] = {};
  if (perUser != 0) {
    kvdl_text::PutText(settingsIni, kMaxPathChars, Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  } else {
    const WCHAR* name = CtxGetConstText(ctx, DrvConstSettingsIniName);
    if (name == nullptr || EnvMakeSettingsPath(settingsIni, kMaxPathChars, name, ctx) == 0) settingsIni[0] = 0;
  }
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  if (settingsIni[0] == 0 || driverIni.empty()) return 0;
  const int lists = onlyIfNotMarked != 0 ? InstCopyQstVersion(settingsIni, driverIni.c_str(), ctx)
                                         : InstMigrateFreeSizeAndStamps(settingsIni, driverIni.c_str(), ctx);
  const int info = InstCopyPrinterInfoKey(nullptr, settingsIni, driverIni.c_str());
  InstApplyDefaultFreeSizes(settingsIni, driverIni.c_str(), ctx);
  return lists != 0 && info != 0 ? 1 : 0;
}

}  // namespace

const WCHAR* const* InstFreeSizeFieldKeys() { return kFreeSizeKeys; }
const WCHAR* const* InstStampFieldKeys() { return kStampKeys; }

int InstReadDefaultQst(WCHAR* buffer, SettingsContext* ctx) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  if (!IniIsDrivePath(driverIni.c_str())) return 0;
  const std::u16string lang = LanguageOf(ctx);
  return IniGetString(lang.c_str(), u"DefaultQst", u"", buffer, kMaxPathChars, driverIni.c_str()) > 0 ? 1 : 0;
}

int InstIsQstVersionStale(const WCHAR* settingsIni, const WCHAR*, int* absent, SettingsContext* ctx) {
  if (absent != nullptr) *absent = 0;
  const std::u16string lang = LanguageOf(ctx);
  const std::u16string text = settingsIni != nullptr ? ReadValue(settingsIni, lang.c_str(), kVersionKey) : u"";
  const int version = ParseKind(text);
  if (version < 0) {
    if (absent != nullptr) *absent = 1;
    return 1;
  }
  const auto driver = static_cast<std::int64_t>(CtxGetConstNumber(ctx, DrvConstPrivVersion));
  return version / 100 != driver / 100 ? 1 : 0;
}

int InstMigrateFreeSizeAndStamps(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx) {
  if (settingsIni == nullptr || driverIni == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  const std::u16string lang = LanguageOf(ctx);
  if (lang.empty()) return 0;
  UcfDefaultFileFillEvent fill{driverIni, settingsIni, 1};
  if (EnvFileExists(settingsIni) && InstIsQstVersionStale(settingsIni, driverIni, nullptr, ctx) == 0) {
    UcfSendEvent(ctx, UcfEvDefaultFileFill, &fill);
    return 1;
  }
  CopyList(settingsIni, driverIni, lang.c_str(), u"FreeSizeCount", kUserListMaxFreeSizes,
           [](WCHAR* b, std::int32_t i, SettingsContext* c) { PrsFormatFreeSizeSection(b, i, c); }, kFreeSizeKeys,
           ctx);
  CopyList(settingsIni, driverIni, lang.c_str(), u"StampCount", kUserListMaxStamps,
           [](WCHAR* b, std::int32_t i, SettingsContext* c) { PrsFormatStampSection(b, i, c); }, kStampKeys, ctx);
  fill.keepCount = 0;
  UcfSendEvent(ctx, UcfEvDefaultFileFill, &fill);
  for (const WCHAR* key : kLanguageKeys) CopyValue(driverIni, settingsIni, lang.c_str(), key);
  return 1;
}

int InstCopyQstVersion(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx) {
  if (settingsIni == nullptr || driverIni == nullptr) return 0;
  const std::u16string lang = LanguageOf(ctx);
  CopyValue(driverIni, settingsIni, lang.c_str(), kVersionKey);
  return 1;
}

int InstApplyDefaultFreeSizes(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx) {
  if (settingsIni == nullptr || driverIni == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR defaults[kMaxPathChars] = {};
  if (InstReadDefaultQst(defaults, ctx) == 0) return 0;
  UiResolveDriverPath(defaults, kMaxPathChars, ctx);
  const std::u16string lang = LanguageOf(ctx);
  const std::int32_t count = UserListReadCount(driverIni, lang.c_str(), u"FreeSizeCount", kUserListMaxFreeSizes);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR section[kStoredKeyChars] = {};
    PrsFormatFreeSizeSection(section, i, ctx);
    for (const WCHAR* const* key = kFreeSizeKeys; *key != nullptr; ++key) {
      const std::u16string value = ReadValue(defaults, section, *key);
      if (!value.empty()) IniWriteString(section, *key, value.c_str(), settingsIni);
    }
  }
  // The mark must not make the driver's ini look newer than the package.
  IniWriteKeepTime(InstGetBatchDoneSection(), InstGetBatchDoneSection(), u"1", driverIni);
  return 1;
}

int InstCopyPrinterInfoKey(const WCHAR*, const WCHAR* settingsIni, const WCHAR* driverIni) {
  if (settingsIni == nullptr || driverIni == nullptr) return 0;
  CopyValue(driverIni, settingsIni, u"PrinterInformation", u"TARVOINFO");
  return 1;
}

int InstRepairFreeSizeAndStamps(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr) return 0;
  const std::u16string settingsIni(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  const std::u16string lang = LanguageOf(ctx);
  const WCHAR* printerName = CtxGetPrinterName(ctx);
  if (settingsIni.empty() || driverIni.empty() || lang.empty() || printerName == nullptr || printerName[0] == 0)
    return 0;
  // Both lists are looked at in one stretch of reads of the settings ini,
  // which looks at the file once for all their sections; a list found
  // incomplete is repaired after the stretch.
  bool freeSizes = false, stamps = false;
  std::int32_t stampCount = 0;
  {
    plat::ProfileReadScope oneLook;
    freeSizes = FreeSizesNeedRepair(settingsIni.c_str(), ctx);
    stampCount = UserListReadCount(settingsIni.c_str(), lang.c_str(), u"StampCount", kUserListMaxStamps);
    stamps = StampsNeedRepair(settingsIni.c_str(), stampCount, ctx);
  }
  if (freeSizes) RepairFreeSizes(ctx);
  if (stamps) RepairStamps(settingsIni.c_str(), lang.c_str(), ctx, stampCount);
  return 1;
}

int InstWritePrinterInfo(HANDLE printer, void*, int onlyIfNotMarked, SettingsContext* ctx, int perUser) {
  if (ctx != nullptr) return WriteInfo(ctx, onlyIfNotMarked, perUser);
  if (onlyIfNotMarked != 0) {
    WCHAR driverIni[kMaxPathChars] = {};
    if (DriverIniOf(printer, driverIni) &&
        !ReadValue(driverIni, InstGetBatchDoneSection(), InstGetBatchDoneSection()).empty())
      return 1;
  }
  SettingsContext* own = CtxOpen(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi));
  if (own == nullptr) return 0;
  const int result = WriteInfo(own, onlyIfNotMarked, perUser);
  CtxClose(own);
  return result;
}
