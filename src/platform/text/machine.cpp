// The machine folder and the mapping of Windows paths onto it.
//   <root>/drives/<letter>/...   drive letters
//   <root>/unc/<server>/<share>  UNC paths
//   <root>/facts.ini             machine facts (facts.cpp)
//   <root>/<part>                registry, spooler, ... (their own modules)
#include "platform/text/machine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/text/facts.h"
#include "platform/text/short_names.h"
#include "platform/lasterror.h"
#include "platform/files/host_dir.h"
#include "platform/files/path_cache.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat {
namespace detail {
void ResetEnvironment();  // environment.cpp
void ResetFacts();        // facts.cpp
}  // namespace detail

namespace {

std::mutex g_rootMutex;
std::string g_root;
// Counts the switches of g_root; never goes back.
std::atomic<std::uint64_t> g_rootGeneration{0};

std::string Absolute(const std::string& dir) {
  std::string d = dir;
  if (d.empty()) d = ".";
  if (d[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) d = std::string(cwd) + "/" + d;
  }
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

bool MakeDirs(const std::string& path) {
  std::string cur;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    if (!cur.empty()) {
      struct stat st;
      if (stat(cur.c_str(), &st) != 0) {
        if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        return false;
      }
    }
    pos = next + 1;
  }
  return true;
}

bool IsDeviceName(std::u16string_view comp) {
  std::u16string base(comp.substr(0, comp.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  static const char16_t* kNames[] = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (auto* n : kNames)
    if (WEqualI(base, n)) return true;
  if (base.size() == 4 && (WEqualI(base.substr(0, 3), u"COM") || WEqualI(base.substr(0, 3), u"LPT")) &&
      base[3] >= u'1' && base[3] <= u'9')
    return true;
  return false;
}

bool BadChars(std::u16string_view comp) {
  for (char16_t c : comp)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
      return true;
  return false;
}

// Finds an entry of dir whose name equals want without regard to case.
// st, when given, receives the entry's own status (lstat) when the name was
// found as spelled (have set), sparing the caller another lstat.
bool FindEntryI(const std::string& dir, const std::string& want, std::string& found, struct stat* st = nullptr,
                bool* have = nullptr) {
  struct stat own;
  if (have) *have = false;
  if (lstat((dir + "/" + want).c_str(), st ? st : &own) == 0) {
    found = want;
    if (have) *have = st != nullptr;
    return true;
  }
  HostDir d(opendir(dir.c_str()));
  if (!d) return false;
  std::u16string w = FromUtf8(want);
  bool ok = false;
  std::vector<std::string> names;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (WEqualI(FromUtf8(name), w)) {
      found = name;
      ok = true;
      break;
    }
    names.push_back(name);
  }
  d.reset();
  // A short alias names the long name it stands for.
  if (!ok && w.find(u'~') != std::u16string::npos) {
    std::vector<std::u16string> wide;
    for (const std::string& n : names) wide.push_back(FromUtf8(n));
    for (std::size_t i = 0; i < wide.size() && !ok; ++i) {
      if (!IsShortName(wide[i]) && WEqualI(ShortAlias(wide[i], wide), w)) {
        found = names[i];
        ok = true;
      }
    }
  }
  return ok;
}

// The names of a path from start on, split at backslashes: empty names and
// "." go, ".." drops the name before it. A ".." with nothing before it is
// dropped too when clamp is set (GetFullPathNameW), else the path is refused
// (false).
bool SplitNames(std::u16string_view p, std::size_t start, bool clamp, std::vector<std::u16string>& names) {
  names.clear();
  std::size_t pos = start;
  while (pos < p.size()) {
    std::size_t next = p.find(u'\\', pos);
    if (next == std::u16string_view::npos) next = p.size();
    std::u16string_view name = p.substr(pos, next - pos);
    pos = next + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (names.empty() && !clamp) return false;
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.emplace_back(name);
  }
  return true;
}


}  // namespace

std::string MachineRoot() {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (g_root.empty()) {
    const char* env = std::getenv("KVDL_MACHINE");
    if (env && *env) {
      g_root = Absolute(env);
    } else {
      const char* home = std::getenv("HOME");
      g_root = Absolute(std::string(home && *home ? home : "/tmp") + "/.kvdl/machine");
    }
  }
  return g_root;
}

void SetMachineRoot(const std::string& hostDir) {
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = Absolute(hostDir);
    g_rootGeneration.fetch_add(1, std::memory_order_release);
  }
  detail::PathCacheReset();
  detail::ResetFacts();
  detail::ResetEnvironment();
}

std::uint64_t MachineRootGeneration() { return g_rootGeneration.load(std::memory_order_acquire); }

std::string MachinePart(std::string_view part) { return MachineRoot() + "/" + std::string(part); }

bool MachineInit(const std::string& hostDir) {
  std::string root = Absolute(hostDir);
  static const char* kDirs[] = {
      "drives/c/Windows/System32/spool/drivers/x64/3",
      "drives/c/Windows/System32/spool/PRINTERS",
      "drives/c/Windows/Temp",
      "drives/c/Program Files",
      "drives/c/ProgramData",
      "drives/c/Users/Public",
      "unc",
  };
  for (const char* d : kDirs)
    if (!MakeDirs(root + "/" + d)) return false;
  SetMachineRoot(root);
  // Writing the facts file also makes each user's profile folder.
  return SetFacts(Facts());
}

namespace {

// The full mapping behind MapPath: every component matched on the host, every
// link met checked. exists tells whether the whole path exists; when it does
// not, existingLen is the length of the host path's leading part that does
// (the deepest folder found), and aliased whether a missing name holds "~"
// (it could be the short alias of a name made later). last receives the
// status of an existing path's object when no link was met on the way
// (haveLast).
bool ResolvePath(std::u16string_view winPath, const std::string& root, std::string& hostOut, bool& exists,
                 std::size_t& existingLen, bool& aliased, struct stat& last, bool& haveLast) {
  std::u16string p(winPath);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  std::string base;
  std::size_t restStart = 0;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    // UNC: \\server\share\rest; device forms \\.\ and \\?\ are refused.
    if (p.size() >= 3 && (p[2] == u'.' || p[2] == u'?')) return Fail(ERROR_INVALID_NAME);
    std::size_t s1 = p.find(u'\\', 2);
    if (s1 == std::u16string::npos || s1 == 2) return Fail(ERROR_BAD_NETPATH);
    std::size_t s2 = p.find(u'\\', s1 + 1);
    std::u16string server = p.substr(2, s1 - 2);
    std::u16string share = p.substr(s1 + 1, s2 == std::u16string::npos ? std::u16string::npos : s2 - s1 - 1);
    if (share.empty() || BadChars(server) || BadChars(share) || server == u".." || share == u".." ||
        server == u"." || share == u".")
      return Fail(ERROR_BAD_NETPATH);
    std::string found;
    std::string s = ToUtf8(server), sh = ToUtf8(share);
    base = root + "/unc";
    base += "/" + (FindEntryI(base, s, found) ? found : s);
    base += "/" + (FindEntryI(base, sh, found) ? found : sh);
    restStart = s2 == std::u16string::npos ? p.size() : s2;
  } else if (p.size() >= 2 && p[1] == u':' &&
             ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'))) {
    if (p.size() > 2 && p[2] != u'\\') return Fail(ERROR_INVALID_NAME);  // drive-relative
    char letter = static_cast<char>(p[0] | 0x20);
    base = root + "/drives/" + std::string(1, letter);
    restStart = 2;
  } else {
    return Fail(ERROR_INVALID_NAME);
  }

  // Normalise the components: "." goes, ".." climbs but never above the root.
  std::vector<std::u16string> comps;
  if (!SplitNames(p, restStart, false, comps)) return Fail(ERROR_ACCESS_DENIED);
  for (auto& comp : comps) {
    // Windows drops trailing dots and blanks of a name.
    while (!comp.empty() && (comp.back() == u'.' || comp.back() == u' ')) comp.pop_back();
    if (comp.empty() || BadChars(comp) || IsDeviceName(comp)) return Fail(ERROR_INVALID_NAME);
  }

  // Match each existing component without regard to case; a symbolic link
  // must stay inside the machine.
  std::string rootReal;
  std::string cur = base;
  exists = true;
  bool linked = false;
  haveLast = false;
  for (const auto& comp : comps) {
    std::string name = ToUtf8(comp);
    std::string found;
    struct stat& st = last;
    bool have = false;
    if (exists && FindEntryI(cur, name, found, &st, &have)) {
      cur += "/" + found;
      if (!have) have = lstat(cur.c_str(), &st) == 0;
      haveLast = have;
      if (have && S_ISLNK(st.st_mode)) {
        linked = true;
        char buf[PATH_MAX];
        if (!realpath(cur.c_str(), buf)) return Fail(ERROR_ACCESS_DENIED);
        if (rootReal.empty()) rootReal = detail::PathCacheRootReal(root);
        std::string target = buf;
        if (target.compare(0, rootReal.size() + 1, rootReal + "/") != 0) return Fail(ERROR_ACCESS_DENIED);
      }
    } else {
      if (exists) existingLen = cur.size();
      exists = false;
      haveLast = false;
      aliased = aliased || comp.find(u'~') != std::u16string::npos;
      cur += "/" + name;
    }
  }
  hostOut = cur;
  // Past a link the last status may be a link's own, not its target's.
  haveLast = haveLast && exists && !linked;
  return true;
}

}  // namespace

namespace {

bool MapPathImpl(std::u16string_view winPath, std::string& hostOut, detail::PathQuery& q) {
  // A repeated path costs a lookup and one check (path_cache.h).
  thread_local std::u16string key;
  detail::PathCacheKey(winPath, key);
  std::uint64_t epoch = 0;
  if (detail::PathCacheFind(key, hostOut, q, epoch)) return true;
  std::string root = MachineRoot();
  bool exists = false, aliased = false, haveLast = false;
  std::size_t existingLen = 0;
  struct stat last;
  if (!ResolvePath(winPath, root, hostOut, exists, existingLen, aliased, last, haveLast)) return false;
  q.missing = !exists;
  // The status the walk read of the object itself serves the caller.
  q.notLink = haveLast;
  if (q.wantStat && haveLast) {
    q.st = last;
    q.haveStat = true;
  }
  if (exists && q.keep)
    detail::PathCacheStore(key, root, hostOut);
  else if (!exists && !aliased)
    detail::PathCacheStoreMissing(key, root, hostOut, existingLen, epoch);
  return true;
}

}  // namespace

bool MapPath(std::u16string_view winPath, std::string& hostOut) {
  detail::PathQuery q;
  return MapPathImpl(winPath, hostOut, q);
}

bool detail::MapPathWithStat(std::u16string_view winPath, std::string& host, struct stat& st, bool& haveStat,
                             bool* missing) {
  detail::PathQuery q;
  q.wantStat = true;
  bool ok = MapPathImpl(winPath, host, q);
  haveStat = q.haveStat;
  if (haveStat) st = q.st;
  if (missing) *missing = q.missing;
  return ok;
}

bool detail::MapPathOrMissing(std::u16string_view winPath, std::string& host, bool& missing) {
  detail::PathQuery q;
  bool ok = MapPathImpl(winPath, host, q);
  missing = q.missing;
  return ok;
}

bool detail::MapPathQuery(std::u16string_view winPath, std::string& host, PathQuery& q) {
  return MapPathImpl(winPath, host, q);
}

int detail::OpenCachedPath(std::u16string_view winPath, std::string& host, int flags, struct stat& st,
                           std::uint32_t* missingError) {
  thread_local std::u16string key;
  detail::PathCacheKey(winPath, key);
  return detail::PathCacheOpen(key, host, flags, st, missingError);
}

std::u16string UnmapPath(const std::string& hostPath) {
  std::string root = MachineRoot();
  std::string drives = root + "/drives/";
  std::string unc = root + "/unc/";
  std::u16string out;
  if (hostPath.compare(0, drives.size(), drives) == 0 && hostPath.size() > drives.size()) {
    std::string rest = hostPath.substr(drives.size());
    out = FromUtf8(std::string(1, static_cast<char>(rest[0] & ~0x20)) + ":");
    rest = rest.substr(1);
    if (rest.empty()) rest = "/";
    for (char& c : rest)
      if (c == '/') c = '\\';
    return out + FromUtf8(rest);
  }
  if (hostPath.compare(0, unc.size(), unc) == 0) {
    std::string rest = hostPath.substr(unc.size());
    for (char& c : rest)
      if (c == '/') c = '\\';
    return u"\\\\" + FromUtf8(rest);
  }
  return {};
}

std::u16string SystemDirectory() { return u"C:\\Windows\\System32"; }
std::u16string WindowsDirectory() { return u"C:\\Windows"; }
std::u16string DriverDirectory() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }
std::u16string ProgramFilesDirectory() { return u"C:\\Program Files"; }

}  // namespace plat

namespace {

// Copies a folder name out as the Windows folder calls do: the length without
// the NUL on success, the needed size with the NUL when the buffer is short.
UINT CopyOut(const std::u16string& s, LPWSTR buf, UINT cch) {
  if (!buf || cch <= s.size()) return static_cast<UINT>(s.size() + 1);
  plat::WCopy(buf, cch, s);
  return static_cast<UINT>(s.size());
}

}  // namespace

extern "C" UINT GetSystemDirectoryW(LPWSTR buf, UINT cch) { return CopyOut(plat::SystemDirectory(), buf, cch); }
extern "C" UINT GetWindowsDirectoryW(LPWSTR buf, UINT cch) { return CopyOut(plat::WindowsDirectory(), buf, cch); }
extern "C" UINT GetSystemWindowsDirectoryW(LPWSTR buf, UINT cch) {
  return CopyOut(plat::WindowsDirectory(), buf, cch);
}
extern "C" UINT GetSystemDirectoryA(LPSTR buf, UINT cch) {
  std::string s = plat::Narrow(plat::SystemDirectory());
  if (!buf || cch <= s.size()) return static_cast<UINT>(s.size() + 1);
  std::copy(s.begin(), s.end(), buf);
  buf[s.size()] = 0;
  return static_cast<UINT>(s.size());
}

extern "C" DWORD GetFullPathNameW(LPCWSTR path, DWORD cch, LPWSTR buf, LPWSTR* filePart) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string p(path);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  std::u16string prefix;
  std::size_t start = 0;
  if (p.size() >= 2 && p[1] == u':') {
    prefix = p.substr(0, 2);
    start = 2;
  } else if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    std::size_t s1 = p.find(u'\\', 2);
    std::size_t s2 = s1 == std::u16string::npos ? s1 : p.find(u'\\', s1 + 1);
    prefix = p.substr(0, s2);
    start = s2 == std::u16string::npos ? p.size() : s2;
  } else {
    // The current directory of every process here is the root of drive C.
    prefix = u"C:";
    if (p[0] != u'\\') p = u"\\" + p;
  }
  std::vector<std::u16string> comps;
  plat::SplitNames(p, start, true, comps);
  std::u16string full = prefix;
  for (const auto& c : comps) full += u"\\" + c;
  if (comps.empty() || (p.size() > start && p.back() == u'\\' && !comps.empty())) full += u"\\";
  if (!buf || cch <= full.size()) return static_cast<DWORD>(full.size() + 1);
  plat::WCopy(buf, cch, full);
  if (filePart) {
    std::size_t slash = full.rfind(u'\\');
    *filePart = (slash == std::u16string::npos || slash + 1 == full.size()) ? nullptr : buf + slash + 1;
  }
  return static_cast<DWORD>(full.size());
}
