// The Windows environment block of this process: seeded from the machine
// (SystemRoot, windir, ProgramFiles, USERPROFILE, PATH, ...) on first use,
// names compared without regard to case.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/text/facts.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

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

namespace {

// The value of a variable; false with the last error set when there is none.
bool Lookup(LPCWSTR name, std::u16string& value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_envMutex);
  auto& e = Env();
  auto it = e.find(name);
  if (it == e.end()) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return false;
  }
  value = it->second;
  return true;
}

// The size protocol of GetEnvironmentVariableW/A: the characters copied
// without the NUL, or the size needed with it when buf is too small.
template <typename Char>
DWORD CopyVariable(const std::basic_string<Char>& v, Char* buf, DWORD cch) {
  if (!buf || cch <= v.size()) return static_cast<DWORD>(v.size() + 1);
  std::copy(v.begin(), v.end(), buf);
  buf[v.size()] = 0;
  return static_cast<DWORD>(v.size());
}

}  // namespace

extern "C" DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD cch) {
  std::u16string v;
  return Lookup(name, v) ? CopyVariable(v, buf, cch) : 0;
}

extern "C" DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD cch) {
  std::u16string wname = name ? plat::Widen(name) : std::u16string(), v;
  return Lookup(name ? wname.c_str() : nullptr, v) ? CopyVariable(plat::Narrow(v), buf, cch) : 0;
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
