// FindFirstFileW / FindNextFileW / FindClose. A search lists its folder once,
// at FindFirstFileW, and hands the matching entries out one by one.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/api_edge.h"
#include "platform/sync/clock.h"
#include "platform/files/host_dir.h"
#include "platform/files/file_internal.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

using namespace plat::detail;

namespace {

struct FindObject {
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
};

BOOL CloseFind(void* object) {
  delete static_cast<FindObject*>(object);
  return TRUE;
}

// Matches name against a pattern of '*' (any run) and '?' (one unit)
// without regard to case; iterative, with one backtrack point per '*'.
bool Glob(std::u16string_view pat, std::u16string_view name) {
  std::size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || (pat[p] != u'*' && plat::WFold(pat[p]) == plat::WFold(name[n])))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  return p == pat.size();
}

// Windows rules on top of the plain match: "*.*" matches every name, and a
// pattern ending in ".*" also matches a name without that extension.
bool NameMatches(std::u16string_view pat, std::u16string_view name) {
  if (pat == u"*" || pat == u"*.*") return true;
  if (Glob(pat, name)) return true;
  return pat.size() >= 2 && pat.substr(pat.size() - 2) == u".*" && Glob(pat.substr(0, pat.size() - 2), name);
}

// A name Windows could not address (and so never lists).
bool ForeignName(std::u16string_view name) {
  for (char16_t c : name)
    if (c < 0x20 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
        c == u'|')
      return true;
  return name.empty() || name.back() == u'.' || name.back() == u' ';
}

bool InsideMachine(const std::string& host, const std::string& realRoot) {
  char buf[PATH_MAX];
  if (!realpath(host.c_str(), buf)) return false;
  std::string target = buf;
  return target.compare(0, realRoot.size() + 1, realRoot + "/") == 0;
}

void Fill(WIN32_FIND_DATAW& fd, std::u16string_view name, const ObjectInfo& info) {
  fd = WIN32_FIND_DATAW{};
  fd.dwFileAttributes = info.attributes;
  fd.ftCreationTime = plat::MakeFileTime(info.creation);
  fd.ftLastAccessTime = plat::MakeFileTime(info.lastAccess);
  fd.ftLastWriteTime = plat::MakeFileTime(info.lastWrite);
  fd.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  fd.nFileSizeLow = static_cast<DWORD>(info.size);
  plat::WCopy(fd.cFileName, MAX_PATH, name);
}

HANDLE FindFirstBody(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The pattern is the last component; the folder before it maps as usual.
  std::u16string path(fileName, plat::WLenMax(fileName, 32768));
  std::size_t slash = path.find_last_of(u"\\/");
  std::u16string pattern = slash == std::u16string::npos ? path : path.substr(slash + 1);
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : pattern)
    if (c < 0x20 || c == u':' || c == u'|' || c == u'"' || c == u'<' || c == u'>') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  std::string dirHost;
  if (!MapFilePath(folder.c_str(), dirHost)) return INVALID_HANDLE_VALUE;
  struct stat dirSt;
  if (stat(dirHost.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  plat::HostDir dir(opendir(dirHost.c_str()));
  if (!dir) {
    SetLastError(ErrnoError(errno, dirHost));
    return INVALID_HANDLE_VALUE;
  }
  char realRootBuf[PATH_MAX];
  std::string root = plat::MachineRoot();
  std::string realRoot = realpath(root.c_str(), realRootBuf) ? std::string(realRootBuf) : root;
  AttributeTable table = LoadAttributeTable();

  struct Found {
    std::u16string name;
    ObjectInfo info;
  };
  std::vector<Found> found;
  while (dirent* e = readdir(dir.get())) {
    std::string hostName = e->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::u16string name = plat::FromUtf8(hostName);
    if (ForeignName(name) || !NameMatches(pattern, name)) continue;
    // Only files and folders inside the machine are listed: links leading
    // out, devices and pipes are not.
    std::string host = dirHost + "/" + hostName;
    struct stat st, lst;
    if (lstat(host.c_str(), &lst) != 0) continue;
    if (S_ISLNK(lst.st_mode) && !InsideMachine(host, realRoot)) continue;
    if (stat(host.c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) continue;
    Found f{name, {}};
    InfoOf(host, -1, st, table.Find(host, st.st_ino), f.info);
    f.info.attributes = WithLinkBits(f.info.attributes, S_ISLNK(lst.st_mode));
    found.push_back(std::move(f));
  }
  dir.reset();
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    int c = plat::WCompareI(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });

  auto search = std::make_unique<FindObject>();
  // Folders below a drive's root list "." and ".." first.
  if (!IsVolumeRoot(dirHost)) {
    std::string parentHost = dirHost.substr(0, dirHost.rfind('/'));
    struct stat parentSt;
    for (std::u16string_view dots : {std::u16string_view(u"."), std::u16string_view(u"..")}) {
      const std::string& host = dots == u"." ? dirHost : parentHost;
      if (!NameMatches(pattern, dots) || stat(host.c_str(), &parentSt) != 0) continue;
      ObjectInfo info;
      InfoOf(host, -1, parentSt, table.Find(host, parentSt.st_ino), info);
      search->entries.emplace_back();
      Fill(search->entries.back(), dots, info);
    }
  }
  for (const auto& f : found) {
    search->entries.emplace_back();
    Fill(search->entries.back(), f.name, f.info);
  }
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The caller's find data is written only once the search has its handle.
  search->next = 1;
  FindObject* listed = search.get();
  HANDLE h = plat::NewHandle(plat::HandleKind::FindFile, CloseFind, search.release());
  if (!h) return INVALID_HANDLE_VALUE;
  *findData = listed->entries[0];
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

extern "C" HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  return plat::ApiEdge<HANDLE>(INVALID_HANDLE_VALUE, [&] { return FindFirstBody(fileName, findData); });
}

extern "C" BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  auto* search = static_cast<FindObject*>(plat::HandleObject(find, plat::HandleKind::FindFile));
  if (!search) return FALSE;
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = search->entries[search->next++];
  return TRUE;
}

extern "C" BOOL FindClose(HANDLE find) { return plat::CloseHandleOf(find, plat::HandleKind::FindFile); }
