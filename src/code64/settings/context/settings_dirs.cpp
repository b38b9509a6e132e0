// Settings directories, the settings ini, the driver directory and the names
// kept in the work area.
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/files/files.h"
#include "platform/text/machine.h"
#include "platform/modules/modules.h"
#include "platform/security/security.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutPathResult;
using kvdl_text::PutText;
using kvdl_text::SystemDirText;
using kvdl_text::WindowsDirText;
using kvdl_text::StartsWithI;

// Writes the pieces one after the other into buf of cap characters, with the
// terminator: their total length, or 0 with an empty text (when cap > 0)
// when they are empty or do not fit together (a result never gets cut).
int PutJoined(WCHAR* buf, std::size_t cap, std::initializer_list<std::u16string_view> pieces) {
  if (buf == nullptr || cap == 0) return 0;
  std::size_t total = 0;
  for (std::u16string_view piece : pieces) total += piece.size();
  if (total == 0 || total >= cap) {
    buf[0] = 0;
    return 0;
  }
  WCHAR* out = buf;
  for (std::u16string_view piece : pieces) out += piece.copy(out, piece.size());
  *out = 0;
  return static_cast<int>(total);
}

// Steps 2 and 3 of the machine settings directory, written into buf of size
// characters: the registry value, else the system drive's root + _kvdl. Its
// length, 0 with an empty text when there is none or it does not fit.
int PutRegistryOrDefaultDir(WCHAR* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  // The value is read into the caller's buffer, zeroed first: a value stored
  // without its terminator ends at the first zero after it.
  std::fill_n(buf, size, WCHAR{0});
  if (RegReadDriverValue(kSettingsDirRegValue, buf, static_cast<DWORD>(size) * 2)) {
    const std::size_t length = Bounded(buf, static_cast<std::size_t>(size)).size();
    if (length != 0 && length < static_cast<std::size_t>(size)) return static_cast<int>(length);
  }
  // The system directory's drive root ("C:\"), as GetSystemDirectoryW gives
  // it in at most 260 characters with the terminator.
  WCHAR sys[kMaxPathChars];
  const UINT n = GetSystemDirectoryW(sys, kMaxPathChars);
  if (n < 3 || n >= static_cast<UINT>(kMaxPathChars)) {
    buf[0] = 0;
    return 0;
  }
  return PutJoined(buf, static_cast<std::size_t>(size), {std::u16string_view(sys, 3), kSettingsFolderName});
}

// Set while a "%USERPROFILE%" directory value is being resolved: the profile
// lookup's fallback to the machine settings directory must not resolve the
// same value again (it would never end).
thread_local bool t_resolvingUserProfile = false;

// The machine settings directory written into buf of size characters: its
// length, 0 with an empty text when there is none or it does not fit.
// clientResolved, when given, receives EnvResolveDirValue's answer for the
// connection's _KVDLDirectoryClient, or kClientDirNotResolved when the value
// was not looked at.
int PutSettingsDir(WCHAR* buf, int size, HANDLE printer, bool remote, int* clientResolved = nullptr) {
  if (clientResolved != nullptr) *clientResolved = kClientDirNotResolved;
  if (remote && !t_resolvingUserProfile) {
    WCHAR client[kMaxPathChars] = {};
    const int resolved = EnvResolveDirValue(printer, kSettingsDirClientValue, client, kMaxPathChars);
    if (clientResolved != nullptr) *clientResolved = resolved;
    if (resolved == 1 && client[0] != 0) return PutPathResult(buf, size, Bounded(client, kMaxPathChars));
  }
  return PutRegistryOrDefaultDir(buf, size);
}

// A folder exists when a search for exactly its path finds a folder.
bool FolderExists(std::u16string path) {
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDeviceName(std::u16string_view component) {
  std::u16string_view base = component.substr(0, component.find(u'.'));
  static constexpr std::u16string_view kDevices[] = {u"con", u"prn", u"aux", u"nul"};
  for (auto d : kDevices)
    if (kvdl_text::EqualI(base, d)) return true;
  if (base.size() == 4 && (StartsWithI(base, u"com") || StartsWithI(base, u"lpt")) && base[3] >= u'1' &&
      base[3] <= u'9')
    return true;
  return false;
}

// Per-user directory of a printer handle (steps 2 and 3, no context).
std::u16string UserSettingsDir(HANDLE printer) {
  WCHAR profile[kMaxPathChars] = {};
  if (!EnvGetUserProfileDir(profile, kMaxPathChars, printer) || profile[0] == 0) return {};
  std::u16string prof(Bounded(profile, kMaxPathChars));
  if (EnvIsNT5OrLater()) return prof + u"\\" + kSettingsFolderName;
  std::u16string leaf(StrGetLeafName(profile));
  std::u16string sys = SystemDirText();
  if (sys.empty()) return {};
  return sys + u"\\" + kMakerFolderName + u"\\" + kSettingsFolderName + u"\\" + leaf;
}

bool UseUserDir(SettingsContext* ctx) {
  return EnvIsTerminalServerCached(ctx->printer) && (ctx->work->callerKind & CallerFlagInstalling) == 0;
}

const WCHAR* ConstText(const SettingsContext* ctx, int slot) {
  const WCHAR* t = CtxGetConstText(ctx, slot);
  return t != nullptr ? t : u"";
}

}  // namespace

bool EnvIsSafeLocalDir(const WCHAR* dir) {
  std::u16string_view s = Bounded(dir, kMaxPathChars);
  if (s.size() < 3 || s.size() >= kMaxPathChars) return false;
  WCHAR drive = kvdl_text::FoldAscii(s[0]);
  if (drive < u'a' || drive > u'z' || s[1] != u':' || s[2] != u'\\') return false;
  // Every component after the root: no climbing, no streams, no devices.
  std::size_t start = 3;
  while (start <= s.size()) {
    std::size_t end = s.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = s.size();
    std::u16string_view part = s.substr(start, end - start);
    if (part == u".." || part == u"." || part.find(u':') != std::u16string_view::npos || IsDeviceName(part))
      return false;
    if (part.empty() && end != s.size()) return false;  // "\\" inside the path
    start = end + 1;
  }
  return true;
}

int EnvResolveDirValue(HANDLE printer, const WCHAR* valueName, WCHAR* buf, int size) {
  WCHAR value[kMaxPathChars] = {};
  if (!PrnGetData(printer, value, sizeof value - sizeof(WCHAR), valueName)) return 0;
  std::u16string_view text = Bounded(value, kMaxPathChars);
  if (text.empty()) return 0;

  std::u16string result;
  if (StartsWithI(text, u"%USERPROFILE%")) {
    // The per-user directory stands for the whole value; it already ends in
    // _kvdl and is not tested for existence.
    t_resolvingUserProfile = true;
    result = UserSettingsDir(printer);
    t_resolvingUserProfile = false;
    if (result.empty()) return -1;
    if (result.size() + 41 >= kMaxPathChars) return 0;
  } else {
    if (StartsWithI(text, u"%SYSTEMROOT%")) {
      std::u16string_view rest = text.substr(12);
      std::u16string win = WindowsDirText();
      if (win.empty() || win.size() + rest.size() >= kMaxPathChars) return 0;
      result = win + std::u16string(rest);
    } else {
      result = std::u16string(text);
    }
    if (result.size() + 47 >= kMaxPathChars) return 0;
    // The value comes from a print server: only a local folder path counts.
    std::u16string check = result;
    while (check.size() > 3 && check.back() == u'\\') check.pop_back();
    if (!EnvIsSafeLocalDir(check.c_str()) || !FolderExists(result)) return 0;
    if (result.back() != u'\\') result += u'\\';
    result += kSettingsFolderName;
  }
  if (buf != nullptr && size > 0 && result.size() < static_cast<std::size_t>(size)) PutText(buf, size, result);
  return 1;
}

int CtxFindSettingsDir(WCHAR* buf, int size, SettingsContext* ctx) {
  if (ctx == nullptr) return PutPathResult(buf, size, {});
  return PutSettingsDir(buf, size, ctx->printer, CtxIsRemotePrinter(ctx) != 0);
}

int PrnFindSettingsDir(WCHAR* buf, int size, HANDLE printer) {
  return PutSettingsDir(buf, size, printer, PrnIsRemoteHandle(printer) != 0);
}

int CtxGetSettingsDir(WCHAR* buf, int size, SettingsContext* ctx) {
  if (EnvIsNT5OrLater()) return CtxFindSettingsDir(buf, size, ctx);
  return PutPathResult(buf, size, SystemDirText());
}

int PrnGetSettingsDir(WCHAR* buf, int size, HANDLE printer) {
  if (EnvIsNT5OrLater()) return PrnFindSettingsDir(buf, size, printer);
  return PutPathResult(buf, size, SystemDirText());
}

int PrnGetSettingsDirFor(WCHAR* buf, int size, HANDLE printer, bool remote) {
  if (EnvIsNT5OrLater()) return PutSettingsDir(buf, size, printer, remote);
  return PutPathResult(buf, size, SystemDirText());
}

namespace {

using ProfileDirProc = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
// The held UserEnv.dll's export (EnvUseHeldUserEnv); null: none held.
std::atomic<ProfileDirProc> g_heldProfileDirProc{nullptr};

ProfileDirProc ProfileDirExport(HMODULE lib) {
  return lib != nullptr ? reinterpret_cast<ProfileDirProc>(GetProcAddress(lib, "GetUserProfileDirectoryW")) : nullptr;
}

}  // namespace

void EnvUseHeldUserEnv(HMODULE module) {
  g_heldProfileDirProc.store(ProfileDirExport(module), std::memory_order_release);
}

int EnvGetUserProfileDirEx(WCHAR* buf, int size, HANDLE printer, int fallbackOff) {
  bool ok = false;
  if (buf != nullptr && size > 0) {
    HMODULE lib = nullptr;
    ProfileDirProc proc = g_heldProfileDirProc.load(std::memory_order_acquire);
    if (proc == nullptr) {
      lib = LoadLibraryW(u"UserEnv.dll");
      proc = ProfileDirExport(lib);
    }
    if (proc != nullptr) {
      // The thread's token, checked under the process's identity; the
      // process token when the thread has none.
      HANDLE token = nullptr;
      if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
          !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        token = nullptr;
      if (token != nullptr) {
        DWORD cch = static_cast<DWORD>(size);
        ok = proc(token, buf, &cch) != FALSE && Bounded(buf, size).size() < static_cast<std::size_t>(size);
        CloseHandle(token);
      }
    }
    if (lib != nullptr) FreeLibrary(lib);
  }
  if (ok && buf[0] != 0) return 1;
  if (fallbackOff != 0) {
    if (buf != nullptr && size > 0) buf[0] = 0;
    return 0;
  }
  return PrnFindSettingsDir(buf, size, printer) > 0 ? 1 : 0;
}

int EnvGetUserProfileDir(WCHAR* buf, int size, HANDLE printer) { return EnvGetUserProfileDirEx(buf, size, printer, 0); }

int CtxGetUserSettingsDir(WCHAR* buf, int size, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return PutPathResult(buf, size, {});
  // A built absolute settings-ini path fixes the context's per-user folder.
  std::u16string_view ini = Bounded(ctx->work->settingsIniPath, kPathChars);
  if (ini.size() > 1 && ini[1] == u':') {
    std::size_t cut = ini.rfind(u'\\');
    if (cut != std::u16string_view::npos) return PutPathResult(buf, size, std::u16string(ini.substr(0, cut)));
  }
  return PutPathResult(buf, size, UserSettingsDir(ctx->printer));
}

int PrnGetUserSettingsDir(WCHAR* buf, int size, HANDLE printer) {
  return PutPathResult(buf, size, UserSettingsDir(printer));
}

const WCHAR* CtxGetSettingsIniPath(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  WCHAR* out = ctx->work->settingsIniPath;
  std::u16string_view name = Bounded(ConstText(ctx, DrvConstSettingsIniName), kPathChars);
  if (name.size() > 1 && name[1] == u':') {
    PutText(out, kPathChars, name);
  } else {
    WCHAR dir[kMaxPathChars] = {};
    int len = 0;
    if (UseUserDir(ctx)) len = CtxGetUserSettingsDir(dir, kMaxPathChars, ctx);
    if (len == 0) len = CtxGetSettingsDir(dir, kMaxPathChars, ctx);
    if (len == 0) {
      out[0] = 0;
      return out;
    }
    PutText(out, kPathChars, std::u16string(dir, static_cast<std::size_t>(len)) + u"\\" + std::u16string(name));
  }
  // The printer's section is named by the printer: a name the ANSI code page
  // cannot carry needs a UTF-16 settings ini, made so before any use.
  if (!IniIsAnsiText(CtxGetPrinterName(ctx))) IniMakeUnicode(out);
  return out;
}

namespace {

// The settings ini in a directory of len characters (0: none), written into
// buf of 260 characters.
int SettingsIniIn(WCHAR* buf, const WCHAR* dir, int len) {
  if (len == 0) return PutPathResult(buf, kMaxPathChars, {});
  const std::u16string_view folder(dir, static_cast<std::size_t>(len));
  return PutJoined(buf, kMaxPathChars, {folder, u"\\", ConstText(nullptr, DrvConstSettingsIniName)}) != 0 ? 1 : 0;
}

}  // namespace

int EnvGetSettingsIniPath(WCHAR* buf, int perUser, HANDLE printer) {
  if (buf == nullptr) return 0;
  WCHAR dir[kMaxPathChars] = {};
  int len = perUser == 1 ? PrnGetUserSettingsDir(dir, kMaxPathChars, printer)
                         : PrnGetSettingsDir(dir, kMaxPathChars, printer);
  return SettingsIniIn(buf, dir, len);
}

int EnvGetSettingsIniPathFor(WCHAR* buf, HANDLE printer, bool remote) {
  if (buf == nullptr) return 0;
  WCHAR dir[kMaxPathChars] = {};
  return SettingsIniIn(buf, dir, PrnGetSettingsDirFor(dir, kMaxPathChars, printer, remote));
}

int EnvGetConnectionIniPath(WCHAR* buf, HANDLE printer, int* clientResolved) {
  *clientResolved = kClientDirNotResolved;
  if (buf == nullptr) return 0;
  if (!EnvIsNT5OrLater()) return EnvGetSettingsIniPathFor(buf, printer, true);
  WCHAR dir[kMaxPathChars];
  return SettingsIniIn(buf, dir, PutSettingsDir(dir, kMaxPathChars, printer, true, clientResolved));
}

WCHAR* PrnGetDriverDir(HANDLE printer, WCHAR* buf) {
  if (buf == nullptr) return nullptr;
  std::u16string dir;
  if (MemBlock<> info(PrnGetDriverInfo(printer, 3)); info != nullptr) {
    std::u16string_view path = Bounded(reinterpret_cast<DRIVER_INFO_3W*>(info.get())->pDriverPath, kMaxPathChars);
    std::size_t cut = path.rfind(u'\\');
    if (cut != std::u16string_view::npos) dir = std::u16string(path.substr(0, cut + 1));
  }
  if (dir.empty()) {
    std::u16string sys = SystemDirText();
    if (!sys.empty()) dir = sys + kFallbackDriverDirTail;
  }
  PutText(buf, kMaxPathChars, dir);
  return buf;
}

const WCHAR* CtxGetDriverDir(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  return PrnGetDriverDir(ctx->printer, ctx->work->driverDir);
}

const WCHAR* CtxGetDriverIniPath(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  WCHAR* out = ctx->work->driverIniPath;
  std::u16string_view name = Bounded(ConstText(ctx, DrvConstDriverIniName), kPathChars);
  if (name.size() > 1 && name[1] == u':') {
    PutText(out, kDriverIniPathChars, name);
    return out;
  }
  std::u16string_view dir = Bounded(CtxGetDriverDir(ctx), kPathChars);
  if (dir.empty())
    out[0] = 0;
  else
    PutText(out, kDriverIniPathChars, std::u16string(dir) + std::u16string(name));
  return out;
}

const WCHAR* CtxGetDriverFilePath(SettingsContext* ctx, const WCHAR* fileName) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  std::u16string path(Bounded(CtxGetDriverDir(ctx), kPathChars));
  if (!path.empty()) path += Bounded(fileName, kMaxPathChars);
  PutText(ctx->work->driverDir, kPathChars, path);
  return ctx->work->driverDir;
}

const WCHAR* CtxGetDriverName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  SettingsWorkArea* w = ctx->work;
  if (w->driverName[0] == 0) CtxFetchPrinterFacts(ctx);
  if (w->driverName[0] == 0)
    PutText(w->driverName, kDriverNameChars, Bounded(ConstText(ctx, DrvConstFallbackDriverName), kDriverNameChars));
  return w->driverName;
}

const WCHAR* CtxGetLanguageSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"us";
  PutText(ctx->work->languageCode, kLanguageCodeChars,
          Bounded(CtxGetLanguageCode(ctx), kLanguageCodeChars));
  return ctx->work->languageCode;
}

void CtxInitLanguageSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const CtxBuildSeams* build = CtxGetBuildSeams();
  const WCHAR* code = build != nullptr && build->helpLanguageCode != nullptr ? build->helpLanguageCode(ctx)
                                                                             : CtxGetHelpLanguageCode(ctx);
  // A step may have written the work area's code itself.
  if (code == ctx->work->languageCode) return;
  PutText(ctx->work->languageCode, kLanguageCodeChars, Bounded(code, kLanguageCodeChars));
}

const WCHAR* CtxGetModelsKey(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return nullptr;
  const WCHAR* driver = CtxGetDriverName(ctx);
  IniGetString(u"Models", driver, u"", ctx->work->modelsKey, kModelsKeyChars, CtxGetDriverIniPath(ctx));
  return ctx->work->modelsKey[0] != 0 ? ctx->work->modelsKey : nullptr;
}
