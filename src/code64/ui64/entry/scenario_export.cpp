// The scenario folder and its names, and the export of a saved settings file
// into it.
#include "code64/ui64/entry/scenario_export.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/settings_dir.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutText;

constexpr char16_t kBase36[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kStampDigits = 6;
// "Q" + 6 stamp digits + index digit + "." + 3 extension characters.
constexpr std::size_t kScenarioNameChars = 12;
constexpr std::size_t kStampAt = 1;
constexpr std::size_t kIndexAt = 7;
constexpr std::size_t kExtensionAt = 9;
constexpr const char16_t* kSysdirMacro = u"%sysdir%";

std::u16string Text(const WCHAR* s) { return std::u16string(Bounded(s, kMaxPathChars)); }

std::u16string Decimal(std::uint32_t value) {
  char narrow[16] = {};
  std::snprintf(narrow, sizeof narrow, "%u", value);
  return std::u16string(narrow, narrow + std::char_traits<char>::length(narrow));
}

// The folder part of a path (up to its last backslash, excluded); npos when
// it has none.
std::size_t LastSeparator(std::u16string_view path) { return path.rfind(u'\\'); }

bool NameInFolder(const std::u16string& scenario, const WCHAR* stamp, WCHAR index, const char16_t* extension,
                  WCHAR* out) {
  return InstScenarioSibling(scenario.c_str(), stamp, index, extension, out) != 0;
}

// The lines of one section ("key=value", each ended by a NUL), written at
// once: a file gets one rewrite per section instead of one per key.
struct Lines {
  std::u16string text;
  void Add(std::u16string_view key, std::u16string_view value) {
    text.append(key).append(u"=").append(value).push_back(u'\0');
  }
  // Replaces the section with the lines.
  bool Write(const WCHAR* file, const WCHAR* section) const {
    const std::u16string list = text + u'\0';
    return WritePrivateProfileSectionW(section, list.c_str(), file) != 0;
  }
};

// The scenario header: which driver wrote the file.
Lines Header(SettingsContext* ctx) {
  const WCHAR* version = CtxGetConstText(ctx, DrvConstModelVersion);
  const WCHAR* driver = CtxGetDriverName(ctx);
  Lines l;
  l.Add(u"DriverType", u"KVDL");
  l.Add(u"QstFileOSVersion", u"1");
  l.Add(u"DriverVersion", Bounded(version, kMaxPathChars));
  l.Add(u"DrvInst", Bounded(driver, kMaxPathChars));
  return l;
}

bool WriteKey(const WCHAR* file, const WCHAR* section, const std::u16string& key, const std::u16string& value) {
  return IniWriteString(section, key.c_str(), value.c_str(), file) != 0;
}

// Reads a whole section; false when it is missing or does not fit the
// buffer (the section is never copied cut). *length: its characters up to
// the list's closing NUL.
bool ReadSection(const WCHAR* file, const WCHAR* section, std::vector<WCHAR>& buffer, DWORD* length = nullptr) {
  const DWORD n = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
  if (length != nullptr) *length = n;
  return n != 0 && n != buffer.size() - 2;
}

bool CopySection(const WCHAR* from, const WCHAR* fromSection, const WCHAR* to, const WCHAR* toSection,
                 std::vector<WCHAR>& buffer) {
  return ReadSection(from, fromSection, buffer) && WritePrivateProfileSectionW(toSection, buffer.data(), to) != 0;
}

// A section that may be absent; one that is there must fit and be written.
bool CopyOptionalSection(const WCHAR* from, const WCHAR* section, const WCHAR* to, std::vector<WCHAR>& buffer) {
  const DWORD n = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), from);
  if (n == 0) return true;
  return n != buffer.size() - 2 && WritePrivateProfileSectionW(section, buffer.data(), to) != 0;
}

// The key of a "key=value" line, without the blanks around it.
std::u16string_view KeyOf(std::u16string_view line) {
  std::u16string_view key = line.substr(0, line.find(u'='));
  while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.remove_suffix(1);
  while (!key.empty() && (key.front() == u' ' || key.front() == u'\t')) key.remove_prefix(1);
  return key;
}

// Nothing in the scenario folder is written through a link someone planted.
bool IsPlainTarget(const WCHAR* path) { return EnvIsLinkedName(path) == 0; }

struct Export {
  const WCHAR* settingsPath;
  std::u16string scenario;
  SettingsContext* ctx;
  std::u16string lang;     // the language section
  std::u16string printer;  // the section of preset and quality files
  std::u16string settingsIni;
  WCHAR stamp[kStampDigits];
  WCHAR file[kMaxPathChars];  // the name last built (the hook events' payload)
  std::vector<std::u16string> others;
  std::vector<WCHAR> section;
};

bool WriteScenarioFile(Export& e, std::int32_t presets, std::int32_t qualities) {
  SettingsContext* ctx = e.ctx;
  const WCHAR* path = e.scenario.c_str();
  const WCHAR* lang = e.lang.c_str();
  if (!IsPlainTarget(path)) return false;
  bool ok = WriteKey(path, lang, u"NumDeficonfiles", Decimal(static_cast<std::uint32_t>(presets)));
  for (std::int32_t i = 0; ok && i < presets; ++i) {
    ok = NameInFolder(e.scenario, e.stamp, kBase36[i], u"qsd", e.file) &&
         WriteKey(path, lang, u"Deficonfiles" + Decimal(static_cast<std::uint32_t>(i + 1)),
                  kSysdirMacro + std::u16string(StrGetLeafName(e.file)));
  }
  WCHAR qualityStamp[kStampDigits];
  std::copy(e.stamp, e.stamp + kStampDigits, qualityStamp);
  InstStepBase36Name(qualityStamp);
  ok = ok && WriteKey(path, lang, u"NumDefqualityfiles", Decimal(static_cast<std::uint32_t>(qualities)));
  for (std::int32_t i = 0; ok && i < qualities; ++i) {
    ok = NameInFolder(e.scenario, qualityStamp, kBase36[i], u"qsq", e.file) &&
         WriteKey(path, lang, u"Defqualityfiles" + Decimal(static_cast<std::uint32_t>(i + 1)),
                  kSysdirMacro + std::u16string(StrGetLeafName(e.file)));
  }
  ok = ok && QstWriteHeader(path, nullptr, ctx, lang, 0) != 0;
  if (!ok) return false;
  WCHAR key[kStoredKeyChars] = {};
  QstTransferItemRange(path, QstFlagWrite | QstFlagDevice, ctx, lang, key, 10004, 10434);
  QstTransferItemRange(path, QstFlagWrite | QstFlagDevice, ctx, lang, key, 1453, 1543);

  const std::int32_t sizes = PrsCountFreeSizeSlots();
  ok = WriteKey(path, lang, u"FreeSizeCount", Decimal(static_cast<std::uint32_t>(sizes)));
  for (std::int32_t i = 0; ok && i < sizes; ++i) {
    WCHAR name[kStoredKeyChars] = {};
    PrsFormatFreeSizeSection(name, i, ctx);
    ok = CopySection(e.settingsIni.c_str(), name, path, name, e.section);
  }
  const std::int32_t stamps = PrsGetStampCount(ctx);
  ok = ok && WriteKey(path, lang, u"StampCount", Decimal(static_cast<std::uint32_t>(stamps)));
  for (std::int32_t i = 0; ok && i < stamps; ++i) {
    WCHAR name[kStoredKeyChars] = {};
    PrsFormatStampSection(name, i, ctx);
    ok = CopySection(e.settingsIni.c_str(), name, path, name, e.section);
  }
  Lines header = Header(ctx);
  header.Add(u"DefaultQstName", Bounded(e.settingsPath, kMaxPathChars));
  return ok && header.Write(path, kScenarioSection);
}

// One preset or quality file: the printer's section of the listed file as
// the language section, with the list's name (and comment) in place of any
// the section held.
bool WriteListedFile(Export& e, const std::u16string& listKey, const WCHAR* nameKey, const WCHAR* commentKey,
                     bool companions) {
  const std::u16string source = PrsReadPrinterValue(e.ctx, listKey.c_str());
  const WCHAR* target = e.file;
  DWORD length = 0;
  if (source.empty() || !IsPlainTarget(target) || !ReadSection(source.c_str(), e.printer.c_str(), e.section, &length))
    return false;
  Lines lines;
  for (std::u16string_view rest(e.section.data(), length); !rest.empty();) {
    const std::u16string_view line = rest.substr(0, rest.find(u'\0'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    const std::u16string_view key = KeyOf(line);
    if (line.empty() || kvdl_text::EqualI(key, Bounded(nameKey, kStoredKeyChars)) ||
        (commentKey != nullptr && kvdl_text::EqualI(key, Bounded(commentKey, kStoredKeyChars))))
      continue;
    lines.text.append(line).push_back(u'\0');
  }
  lines.Add(Bounded(nameKey, kStoredKeyChars), PrsReadPrinterValue(e.ctx, (listKey + u"Name").c_str()));
  if (commentKey != nullptr)
    lines.Add(Bounded(commentKey, kStoredKeyChars), PrsReadPrinterValue(e.ctx, (listKey + u"Comment").c_str()));
  if (!lines.Write(target, e.lang.c_str())) return false;
  if (companions) {
    for (const WCHAR* name : {u"condition", u"disable"})
      if (!CopyOptionalSection(source.c_str(), name, target, e.section)) return false;
  }
  if (!Header(e.ctx).Write(target, kScenarioSection)) return false;
  e.others.push_back(Text(target));
  return true;
}

bool WritePresetFiles(Export& e, std::int32_t presets) {
  for (std::int32_t i = 0; i < presets; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 0);
    if (!NameInFolder(e.scenario, e.stamp, kBase36[i], u"qsd", e.file)) return false;
    if (!WriteListedFile(e, key, u"setname", u"setcomment", true)) return false;
  }
  return true;
}

bool WriteQualityFiles(Export& e, std::int32_t qualities) {
  InstStepBase36Name(e.stamp);
  bool ok = true;
  for (std::int32_t i = 0; ok && i < qualities; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatQualityKey(key, i);
    ok = NameInFolder(e.scenario, e.stamp, kBase36[i], u"qsq", e.file) &&
         WriteListedFile(e, key, u"qualityname", nullptr, false);
  }
  InstStepBackBase36Name(e.stamp);
  // The name handed on after this step carries the presets' counter again,
  // as the counted-back stamp does: a reader counts it up once to name the
  // quality files.
  if (ok && qualities > 0) ok = NameInFolder(Text(e.file), e.stamp, kBase36[qualities - 1], u"qsq", e.file);
  return ok;
}

// The list file beside the user's file names the scenario file and every
// other file of the scenario; an older list of the same name is replaced.
bool WriteListFile(Export& e) {
  WCHAR list[kMaxPathChars] = {};
  if (InstMakeScenarioListPath(e.settingsPath, list) == 0) return false;
  Lines lines;
  lines.Add(u"TARVOKVDLDriverFileList", u"1");
  lines.Add(u"DefaultQst", e.scenario);
  for (std::size_t i = 0; i < e.others.size(); ++i)
    lines.Add(u"OtherFiles" + Decimal(static_cast<std::uint32_t>(i + 1)), e.others[i]);
  lines.text += Header(e.ctx).text;
  return lines.Write(list, kScenarioSection);
}

bool IsBase36Digit(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

}  // namespace

// ---- Names ----

std::uint32_t InstScenarioTimeValue(const SYSTEMTIME& t) {
  std::uint32_t v = static_cast<std::uint32_t>(t.wYear) * 8928u + t.wMonth * 744u + t.wDay * 24u + t.wHour;
  v -= 17588928u;
  return ((v * 60u) + t.wMinute) * 60u + t.wSecond;
}

void InstFormatScenarioStamp(std::uint32_t value, WCHAR* digits) {
  for (int i = kStampDigits - 1; i >= 0; --i) {
    digits[i] = kBase36[value % 36];
    value /= 36;
  }
}

WCHAR InstBase36Digit(std::int32_t index) {
  return index >= 0 && index < kScenarioMaxQualitySets ? kBase36[index] : 0;
}

int InstScenarioSibling(const WCHAR* path, const WCHAR* stamp, WCHAR index, const WCHAR* extension, WCHAR* out) {
  if (path == nullptr || stamp == nullptr || extension == nullptr || out == nullptr) return 0;
  std::u16string p = Text(path);
  if (p.size() < kScenarioNameChars) return 0;
  const std::size_t name = p.size() - kScenarioNameChars;
  p.replace(name + kStampAt, kStampDigits, stamp, kStampDigits);
  p[name + kIndexAt] = index;
  p.replace(name + kExtensionAt, 3, Bounded(extension, 3));
  return PutText(out, kMaxPathChars, p) ? 1 : 0;
}

void InstStepBase36Name(WCHAR* digits) {
  if (digits == nullptr) return;
  for (int i = kStampDigits - 1; i >= 0; --i) {
    WCHAR& c = digits[i];
    if (c == u'Z') {
      c = u'0';
      continue;
    }
    c = c == u'9' ? u'A' : static_cast<WCHAR>(c + 1);
    return;
  }
}

void InstStepBackBase36Name(WCHAR* digits) {
  if (digits == nullptr) return;
  for (int i = kStampDigits - 1; i >= 0; --i) {
    WCHAR& c = digits[i];
    if (c == u'0') {
      c = u'Z';
      continue;
    }
    c = c == u'A' ? u'9' : static_cast<WCHAR>(c - 1);
    return;
  }
}

int InstMakeScenarioListPath(const WCHAR* settingsPath, WCHAR* out) {
  if (settingsPath == nullptr || out == nullptr) return 0;
  std::u16string path = Text(settingsPath);
  const std::size_t leaf = LastSeparator(path) == std::u16string::npos ? 0 : LastSeparator(path) + 1;
  const std::size_t dot = path.rfind(u'.');
  if (dot != std::u16string::npos && dot >= leaf) path.resize(dot);
  return PutText(out, kMaxPathChars, path + u".lst") ? 1 : 0;
}

// ---- The scenario folder ----

int InstMakeScenarioPath(const WCHAR* settingsPath, WCHAR* out, SettingsContext* ctx) {
  if (settingsPath == nullptr || out == nullptr || ctx == nullptr) return 0;
  out[0] = 0;
  std::u16string_view base = Bounded(settingsPath, kMaxPathChars);
  if (const std::size_t at = LastSeparator(base); at != std::u16string_view::npos) base.remove_prefix(at + 1);
  if (const std::size_t dot = base.rfind(u'.'); dot != std::u16string_view::npos) base = base.substr(0, dot);

  WCHAR dir[kMaxPathChars] = {};
  const int dirLength = CtxFindSettingsDir(dir, kMaxPathChars, ctx);
  if (dirLength <= 0) return 0;
  const int room = kMaxPathChars - kScenarioPathExtraChars - dirLength;
  if (room < 0) return 0;
  if (base.size() > static_cast<std::size_t>(room)) base = base.substr(0, static_cast<std::size_t>(room));
  if (CtxPrepareSettingsDir(ctx) == 0) return 0;

  SYSTEMTIME now{};
  GetLocalTime(&now);
  char digits[64] = {};
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", now.wYear % 10000, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  WCHAR stamp[kStampDigits];
  InstFormatScenarioStamp(InstScenarioTimeValue(now), stamp);

  const std::u16string kvdl = Text(dir) + u"\\kvdl";
  const std::u16string folder = kvdl + u"\\" + std::u16string(digits, digits + 14) + std::u16string(base);
  for (const std::u16string& f : {kvdl, folder})
    if (EnvCreateDirectory(f.c_str()) == 0 || EnvIsLinkedName(f.c_str()) != 0) return 0;
  std::u16string name = u"Qxxxxxx1.qsb";
  name.replace(kStampAt, kStampDigits, stamp, kStampDigits);
  return PutText(out, kMaxPathChars, folder + u"\\" + name) ? 1 : 0;
}

// ---- Export ----

int InstExportScenario(const WCHAR* settingsPath, const WCHAR* scenarioPath, SettingsContext* ctx) {
  if (settingsPath == nullptr || scenarioPath == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  Export e{};
  e.settingsPath = settingsPath;
  e.scenario = Text(scenarioPath);
  e.ctx = ctx;
  if (e.scenario.size() < kScenarioNameChars + 1 || !PutText(e.file, kMaxPathChars, e.scenario)) return 0;
  std::copy(e.scenario.end() - static_cast<std::ptrdiff_t>(kScenarioNameChars - kStampAt),
            e.scenario.end() - static_cast<std::ptrdiff_t>(kScenarioNameChars - kStampAt - kStampDigits), e.stamp);
  const WCHAR* lang = IniGetSharedSection(ctx);
  e.lang = lang != nullptr ? Text(lang) : std::u16string();
  WCHAR printer[kStoredKeyChars] = {};
  PutText(printer, kStoredKeyChars, Bounded(CtxGetPrinterName(ctx), kStoredKeyChars));
  IniSanitizeSectionName(printer);
  e.printer = printer;
  e.settingsIni = Text(CtxGetSettingsIniPath(ctx));
  if (e.lang.empty() || e.printer.empty() || e.settingsIni.empty()) return 0;
  e.section.assign(kScenarioSectionChars, 0);

  // The counts come from the settings ini, which users can write: a list
  // longer than its index digits can name fails rather than misnames files.
  const std::int32_t presets = PrsGetPresetCount(ctx);
  const std::int32_t qualities = PrsGetQualityCount(ctx);
  const bool locks = CtxIsAnyLockOn(ctx) != 0;

  if (!Header(ctx).Write(settingsPath, kScenarioSection)) return 0;
  if (presets > kScenarioMaxPresets || qualities > kScenarioMaxQualitySets) return 0;
  if (!WriteScenarioFile(e, presets, qualities)) return 0;
  if (!WritePresetFiles(e, presets)) return 0;
  if (locks) UcfSendEvent(ctx, UcfEvScenarioSaved, e.file);
  if (!WriteQualityFiles(e, qualities)) return 0;
  if (locks) UcfSendEvent(ctx, UcfEvScenarioSaved2, e.file);
  return WriteListFile(e) ? 1 : 0;
}

// ---- Names of a scenario folder ----

// The folder's own steps are fixed ("kvdl", 14 digits first, a scenario
// file name), so no step of a path that passes climbs out of the folder.
int InstIsScenarioFilePath(const WCHAR* path, const WCHAR* settingsDir) {
  if (path == nullptr || settingsDir == nullptr) return 0;
  const std::u16string_view p = Bounded(path, kMaxPathChars);
  std::u16string_view dir = Bounded(settingsDir, kMaxPathChars);
  while (!dir.empty() && dir.back() == u'\\') dir.remove_suffix(1);
  if (dir.size() < 3 || p.size() >= static_cast<std::size_t>(kMaxPathChars)) return 0;
  if (p.find(u'/') != std::u16string_view::npos) return 0;
  const std::u16string kvdl = std::u16string(dir) + u"\\kvdl\\";
  if (!kvdl_text::StartsWithI(p, kvdl)) return 0;
  const std::u16string_view rest = p.substr(kvdl.size());
  const std::size_t cut = rest.find(u'\\');
  if (cut == std::u16string_view::npos || rest.find(u'\\', cut + 1) != std::u16string_view::npos) return 0;
  const std::u16string_view folder = rest.substr(0, cut);
  const std::u16string_view name = rest.substr(cut + 1);
  if (folder.size() < 14) return 0;
  for (std::size_t i = 0; i < 14; ++i)
    if (folder[i] < u'0' || folder[i] > u'9') return 0;
  return InstIsScenarioFileName(std::u16string(name).c_str(), u"qsb");
}

int InstIsScenarioFileName(const WCHAR* name, const WCHAR* extension) {
  const std::u16string_view n = Bounded(name, kMaxPathChars);
  if (n.size() != kScenarioNameChars || n[0] != u'Q' || n[8] != u'.') return 0;
  for (std::size_t i = kStampAt; i <= kIndexAt; ++i)
    if (!IsBase36Digit(n[i])) return 0;
  const std::u16string_view ext = n.substr(kExtensionAt);
  if (extension != nullptr) return kvdl_text::EqualI(ext, Bounded(extension, 4)) ? 1 : 0;
  for (const char16_t* e : {u"qsb", u"qsd", u"qsq"})
    if (kvdl_text::EqualI(ext, e)) return 1;
  return 0;
}
