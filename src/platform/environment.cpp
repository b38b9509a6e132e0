// The Windows environment block of this process: seeded from the machine
// (SystemRoot, windir, ProgramFiles, USERPROFILE, PATH, ...) on first use,
// names compared without regard to case.
#include <map>
#include <mutex>
#include <optional>

#include "platform/facts.h"
#include "platform/lasterror.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace {

struct LessI {
  bool operator()(const std::u16string& a, const std::u16string& b) const { return plat::WCompareI(a, b) < 0; }
};

std::mutex g_envMutex;
std::optional<std::map<std::u16string, std::u16string, LessI>> g_env;

std::map<std::u16string, std::u16string, LessI>& Env() {
  if (!g_env) {
    g_env.emplace();
    auto& e = *g_env;
    std::u16string user = plat::CurrentUserName();
    std::u16string profile = plat::UserProfileDirectory(user);
    e[u"SystemRoot"] = plat::WindowsDirectory();
    e[u"windir"] = plat::WindowsDirectory();
    e[u"SystemDrive"] = u"C:";
    e[u"ProgramFiles"] = plat::ProgramFilesDirectory();
    e[u"ProgramData"] = u"C:\\ProgramData";
    e[u"ALLUSERSPROFILE"] = u"C:\\ProgramData";
    e[u"PUBLIC"] = u"C:\\Users\\Public";
    e[u"USERPROFILE"] = profile;
    e[u"USERNAME"] = user;
    e[u"APPDATA"] = profile + u"\\AppData\\Roaming";
    e[u"LOCALAPPDATA"] = profile + u"\\AppData\\Local";
    e[u"TEMP"] = profile + u"\\AppData\\Local\\Temp";
    e[u"TMP"] = profile + u"\\AppData\\Local\\Temp";
    e[u"COMPUTERNAME"] = plat::Facts().computerName;
    e[u"ComSpec"] = plat::SystemDirectory() + u"\\cmd.exe";
    e[u"PATH"] = plat::SystemDirectory() + u";" + plat::WindowsDirectory();
  }
  return *g_env;
}

}  // namespace

namespace plat::detail {
void ResetEnvironment() {
  std::lock_guard<std::mutex> lock(g_envMutex);
  g_env.reset();
}
}  // namespace plat::detail

extern "C" DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD cch) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_envMutex);
  auto& e = Env();
  auto it = e.find(name);
  if (it == e.end()) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::u16string& v = it->second;
  if (!buf || cch <= v.size()) return static_cast<DWORD>(v.size() + 1);
  plat::WCopy(buf, cch, v);
  return static_cast<DWORD>(v.size());
}

extern "C" DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD cch) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string wname = plat::Widen(name);
  WCHAR wbuf[32768];
  DWORD n = GetEnvironmentVariableW(wname.c_str(), wbuf, 32768);
  if (n == 0 || n >= 32768) return n;
  std::string v = plat::Narrow(std::u16string_view(wbuf, n));
  if (!buf || cch <= v.size()) return static_cast<DWORD>(v.size() + 1);
  std::copy(v.begin(), v.end(), buf);
  buf[v.size()] = 0;
  return static_cast<DWORD>(v.size());
}

extern "C" BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_envMutex);
  auto& e = Env();
  if (value) e[name] = value;
  else e.erase(name);
  return TRUE;
}

// %NAME% is replaced by the variable's value; an unknown name stays as it is.
// Returns the characters needed including the NUL, also when buf is too small.
extern "C" DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD cch) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string in(src), out;
  {
    std::lock_guard<std::mutex> lock(g_envMutex);
    auto& e = Env();
    std::size_t i = 0;
    while (i < in.size()) {
      if (in[i] == u'%') {
        std::size_t end = in.find(u'%', i + 1);
        if (end != std::u16string::npos) {
          auto it = e.find(in.substr(i + 1, end - i - 1));
          if (it != e.end() && end > i + 1) {
            out += it->second;
            i = end + 1;
            continue;
          }
        }
      }
      out += in[i++];
    }
  }
  DWORD need = static_cast<DWORD>(out.size() + 1);
  if (dst && cch >= need) plat::WCopy(dst, cch, out);
  return need;
}
