// Registration of the status-data component in qxodb.ini.
#include "code64/ui64/install/status_data.h"

#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stored_lists.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::EqualI;

constexpr int kValueChars = kMaxPathChars;

// A missing key reads as empty text, so callers treat a missing value and an empty one alike.
std::u16string Read(const std::u16string& ini, const std::u16string& section, const WCHAR* key) {
  WCHAR buf[kValueChars] = {};
  IniGetString(section.c_str(), key, u"", buf, kValueChars, ini.c_str());
  return std::u16string(Bounded(buf, kValueChars));
}

// A model key names a section of qxodb.ini: it may not open, close or end a
// line of one.
bool IsSectionSafe(std::u16string_view key) {
  if (key.empty() || key.size() > static_cast<std::size_t>(kStatusModelKeyChars)) return false;
  for (WCHAR c : key) {
    // A key such as "A]B" would close the section header early, and a line break would split it.
    // 0x2028 and 0x2029 are the Unicode line and paragraph separators.
    if (c < 0x20 || c == 0x7F || c == u'[' || c == u']' || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

// The three values of one model, as they would be registered.
struct StatusValues {
  std::u16string loadDll, resDll, version;
};

// ok covers the three ini paths only. statusDll may be empty while ok is true, and
// InstRegisterStatusData tests it separately.
struct StatusFiles {
  std::u16string driverIni, installerIni, statusIni, statusDll;
  bool ok = false;
};

StatusFiles FilesOf(SettingsContext* ctx) {
  StatusFiles f;
  f.driverIni = Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars);
  const WCHAR* installer = CtxGetConstText(ctx, DrvConstInstallerIniName);
  WCHAR path[kMaxPathChars] = {};
  if (installer != nullptr && EnvMakeDriverPath(path, kMaxPathChars, installer, ctx->printer) > 0)
    f.installerIni = Bounded(path, kMaxPathChars);
  // The buffer is used a second time here; the installer path has already been copied into its own
  // string.
  if (EnvMakeSystemPath(path, kMaxPathChars, kStatusDataIniName) > 0) f.statusIni = Bounded(path, kMaxPathChars);
  f.statusDll = Bounded(CtxGetConstText(ctx, DrvConstStatusDllName), kMaxPathChars);
  f.ok = !f.driverIni.empty() && !f.installerIni.empty() && !f.statusIni.empty();
  return f;
}

StatusValues Expected(const StatusFiles& f, const std::u16string& model, bool listed) {
  // The installer ini names its keys with a "32" at the end, while the status ini gets them
  // without it: "LoadDll32" is stored as "LoadDll".
  return {Read(f.installerIni, model, u"LoadDll32"), listed ? Read(f.driverIni, model, u"ResDll") : f.statusDll,
          Read(f.installerIni, model, u"Version32")};
}

void Register(const StatusFiles& f, const std::u16string& model, const StatusValues& v) {
  const std::pair<const WCHAR*, const std::u16string*> rows[] = {
      {u"LoadDll", &v.loadDll}, {u"ResDll", &v.resDll}, {u"Version", &v.version}};
  for (const auto& [key, value] : rows) {
    // An empty value is skipped, so whatever the section already holds under that key stays.
    if (!value->empty()) IniWriteString(model.c_str(), key, value->c_str(), f.statusIni.c_str());
  }
}

}  // namespace

// Other white space ends the skipping. A key with a tab in front therefore keeps it and is then
// turned down by IsSectionSafe.
const WCHAR* StrSkipBlanks(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  while (*text == u' ') ++text;
  return text;
}

std::vector<std::u16string> InstReadModelKeys(SettingsContext* ctx, int* listed) {
  std::vector<std::u16string> keys;
  // Set before the early returns, so the caller has a defined answer even without a context.
  if (listed != nullptr) *listed = 0;
  if (ctx == nullptr || ctx->work == nullptr) return keys;
  const std::u16string driverIni(Bounded(CtxGetDriverIniPath(ctx), kMaxPathChars));
  const std::u16string driver(Bounded(CtxGetDriverName(ctx), kDriverNameChars));
  for (int i = 1; i <= kStatusMaxModels; ++i) {
    WCHAR section[kStoredKeyChars] = {};
    PrsFormatKey(section, u"Models", i, u"");
    WCHAR value[kValueChars] = {};
    IniGetString(section, driver.c_str(), u"", value, kValueChars, driverIni.c_str());
    // The numbering may not have gaps: with Models1, Models2 and Models4 filled, reading ends at 3
    // and the fourth is not seen.
    if (value[0] == 0) break;
    // This is noted before the key is checked, so a list whose keys are all unusable still counts
    // as a list and the single key does not stand in for it.
    if (listed != nullptr) *listed = 1;
    const std::u16string_view key = Bounded(StrSkipBlanks(value), kValueChars);
    // key only points into value, which ends with this pass, so the vector gets its own copy.
    if (IsSectionSafe(key)) keys.emplace_back(key);
  }
  if (listed != nullptr && *listed != 0) return keys;
  const WCHAR* single = CtxGetModelsKey(ctx);
  if (single != nullptr) {
    const std::u16string_view key = Bounded(StrSkipBlanks(single), kModelsKeyChars);
    if (IsSectionSafe(key)) keys.emplace_back(key);
  }
  return keys;
}

int InstRegisterStatusData(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const StatusFiles files = FilesOf(ctx);
  // With no DLL named there is nothing to register, which counts as success and is settled before
  // models or paths are looked at.
  if (files.statusDll.empty()) return 1;
  int listed = 0;
  const std::vector<std::u16string> models = InstReadModelKeys(ctx, &listed);
  if (models.empty() || !files.ok) return 0;
  // The listed flag decides for all models alike where ResDll comes from. The answer 1 means that
  // every model was gone through; the writes report nothing back.
  for (const std::u16string& model : models) Register(files, model, Expected(files, model, listed != 0));
  return 1;
}

int InstCheckStatusData(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const StatusFiles files = FilesOf(ctx);
  int listed = 0;
  const std::vector<std::u16string> models = InstReadModelKeys(ctx, &listed);
  if (models.empty() || !files.ok) return 0;
  for (const std::u16string& model : models) {
    const StatusValues want = Expected(files, model, listed != 0);
    const StatusValues have{Read(files.statusIni, model, u"LoadDll"), Read(files.statusIni, model, u"ResDll"),
                            Read(files.statusIni, model, u"Version")};
    // The first difference is enough, because registration writes all models again, not just this
    // one. Its answer becomes the answer of the check, and the remaining models need no comparing.
    if (!EqualI(want.loadDll, have.loadDll) || !EqualI(want.resDll, have.resDll) ||
        !EqualI(want.version, have.version))
      return InstRegisterStatusData(ctx);
  }
  return 1;
}
