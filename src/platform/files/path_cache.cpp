// Cache of mapped Windows paths, checked on every use with one openat2 of the
// cached host path beneath a descriptor of the machine folder.
#include "platform/files/path_cache.h"
#include "platform/text/machine.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/text/text.h"

namespace plat::detail {
namespace {

// Entries kept per process; the cache is emptied when it is full. Far above
// the paths one process of the driver uses.
constexpr std::size_t kMaxEntries = 4096;

struct State {
  std::mutex mu;
  std::string root;      // machine root the entries belong to
  std::string rootReal;  // its real path, once resolved
  int rootFd = -1;       // O_PATH descriptor of the root
  std::unordered_map<std::u16string, std::string> entries;
};

State& TheState() {
  static State s;
  return s;
}

std::atomic<bool> g_enabled{true};
// Cleared for good when the kernel has no openat2: then nothing is cached.
std::atomic<bool> g_haveOpenat2{true};

void ResetLocked(State& s) {
  s.entries.clear();
  s.root.clear();
  s.rootReal.clear();
  if (s.rootFd >= 0) close(s.rootFd);
  s.rootFd = -1;
}

// Opens a host path below the root beneath the root, refusing absolute and
// magic links: the descriptor or -1.
int OpenBeneath(int rootFd, const char* relative, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) g_haveOpenat2 = false;
  return static_cast<int>(fd);
}

// Whether a host path below the root still leads, beneath the root and
// without an absolute or magic link, to an existing object; st receives the
// object's status when given.
bool StillThere(int rootFd, const char* relative, struct stat* st = nullptr) {
  int fd = OpenBeneath(rootFd, relative, O_PATH);
  if (fd < 0) return false;
  bool ok = !st || fstat(fd, st) == 0;
  close(fd);
  return ok;
}

}  // namespace

void PathCacheKey(std::u16string_view winPath, std::u16string& key) {
  key.assign(winPath);
  // Spelled as given: when a folder holds two names that differ only in
  // case, the full resolution prefers the exact spelling, and so must a hit.
  for (auto& c : key) c = c == u'/' ? u'\\' : c;
}

bool PathCacheFind(const std::u16string& key, std::string& host, struct stat* st) {
  if (!g_enabled || !g_haveOpenat2) return false;
  State& s = TheState();
  // The check runs under the lock so the root descriptor cannot be closed
  // (and its number reused) by a machine switch meanwhile.
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.entries.find(key);
  if (it == s.entries.end()) return false;
  if (StillThere(s.rootFd, it->second.c_str() + s.root.size() + 1, st)) {
    host = it->second;
    return true;
  }
  s.entries.erase(it);
  return false;
}

int PathCacheOpen(const std::u16string& key, std::string& host, int flags, struct stat& st) {
  if (!g_enabled || !g_haveOpenat2) return -1;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.entries.find(key);
  if (it == s.entries.end()) return -1;
  // A failed open leaves the entry: the full mapping that follows checks it.
  int fd = OpenBeneath(s.rootFd, it->second.c_str() + s.root.size() + 1, flags);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  host = it->second;
  return fd;
}

void PathCacheStore(const std::u16string& key, const std::string& root, const std::string& host) {
  if (!g_enabled || !g_haveOpenat2) return;
  if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 || host[root.size()] != '/') return;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  // A resolution that began before a switch of machines is not stored: it
  // would make the old folder the cache's root again. The switch sets the
  // new root before it empties the cache, so this check cannot miss it.
  if (root != MachineRoot()) return;
  if (s.root != root || s.rootFd < 0) {
    ResetLocked(s);
    s.rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (s.rootFd < 0) return;
    s.root = root;
  }
  // Stored only when the check a later lookup makes passes now; a path
  // through an absolute link never does and is resolved in full each time.
  const char* relative = host.c_str() + root.size() + 1;
  if (!StillThere(s.rootFd, relative)) {
    // The machine folder may have been made anew under the same name: take
    // a fresh descriptor of it once.
    int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    close(s.rootFd);
    s.rootFd = fd;
    if (!StillThere(s.rootFd, relative)) return;
  }
  if (s.entries.size() >= kMaxEntries) s.entries.clear();
  s.entries[key] = host;
}

std::string PathCacheRootReal(const std::string& root) {
  State& s = TheState();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.root == root && !s.rootReal.empty()) return s.rootReal;
  }
  char buf[PATH_MAX];
  if (!realpath(root.c_str(), buf)) return root;
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.root != root) {
    ResetLocked(s);
    s.rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (s.rootFd < 0) return buf;
    s.root = root;
  }
  s.rootReal = buf;
  return s.rootReal;
}

void PathCacheReset() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  ResetLocked(s);
}

}  // namespace plat::detail

namespace plat {
void SetLookupCachesEnabled(bool enabled) {
  detail::g_enabled = enabled;
  if (!enabled) detail::PathCacheReset();
}
bool LookupCachesEnabled() { return detail::g_enabled; }
}  // namespace plat
