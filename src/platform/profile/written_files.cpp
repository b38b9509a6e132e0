#include "platform/profile/written_files.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "platform/files/path_cache.h"

namespace plat::detail {
namespace {

// Everything that can change a file's bytes, its metadata or its names.
constexpr std::uint32_t kTouchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
// Watches at once: the profile cache keeps at most 64 files.
constexpr std::size_t kMaxWrittenWatches = 64;

struct WatchState {
  unsigned long long serial = 0;
  bool touched = false;
};

std::mutex g_watchMutex;
int g_notifyFd = -1;
bool g_notifyFailed = false;
unsigned long long g_lastSerial = 0;
std::unordered_map<int, WatchState> g_watches;

// Reads every pending notice: a watch named by one is touched; a lost
// notice (queue overflow) touches them all. Caller holds g_watchMutex.
void ReadNotices() {
  // Room for many notices; a notice on a file watched itself has no name.
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(g_notifyFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      if (ev->mask & IN_Q_OVERFLOW) {
        for (auto& [wd, state] : g_watches) state.touched = true;
      } else if (auto it = g_watches.find(ev->wd); it != g_watches.end()) {
        it->second.touched = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
}

}  // namespace

bool WatchWrittenFile(const std::string& host, const std::string& bytes, struct stat& st,
                      WrittenFileWatch& watch) {
  watch = WrittenFileWatch{};
  if (!LookupCachesEnabled()) return false;
  std::lock_guard<std::mutex> lock(g_watchMutex);
  if (g_notifyFailed || g_watches.size() >= kMaxWrittenWatches) return false;
  if (g_notifyFd < 0) {
    g_notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_notifyFd < 0) {
      g_notifyFailed = true;
      return false;
    }
  }
  // Notices of an ended watch are read before its number can come back.
  ReadNotices();
  // The watch goes on the file the descriptor holds, whatever the path
  // names by then; the bytes are read through the same descriptor.
  const int pathFd = open(host.c_str(), O_PATH | O_CLOEXEC);
  if (pathFd < 0) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
  const int wd = inotify_add_watch(g_notifyFd, self.c_str(), kTouchMask);
  std::string seen;
  DWORD error = 0;
  const bool same = wd >= 0 && ReadHostFile(self, seen, error) && seen == bytes && fstat(pathFd, &st) == 0 &&
                    S_ISREG(st.st_mode) && st.st_nlink > 0;
  close(pathFd);
  if (!same) {
    // A number shared with a live watch (the same file under another name)
    // stays with it.
    if (wd >= 0 && !g_watches.count(wd)) inotify_rm_watch(g_notifyFd, wd);
    return false;
  }
  // A second watch of the same file gets the same number: the first one
  // then counts as touched (its serial is gone).
  WatchState& state = g_watches[wd];
  state.serial = ++g_lastSerial;
  state.touched = false;
  watch.wd = wd;
  watch.serial = state.serial;
  return true;
}

bool WrittenFileUntouched(const WrittenFileWatch& watch) {
  if (!watch.active()) return false;
  std::lock_guard<std::mutex> lock(g_watchMutex);
  if (g_notifyFd < 0) return false;
  ReadNotices();
  auto it = g_watches.find(watch.wd);
  return it != g_watches.end() && it->second.serial == watch.serial && !it->second.touched;
}

void EndWrittenFileWatch(WrittenFileWatch& watch) {
  if (watch.active()) {
    std::lock_guard<std::mutex> lock(g_watchMutex);
    auto it = g_watches.find(watch.wd);
    if (it != g_watches.end() && it->second.serial == watch.serial) {
      inotify_rm_watch(g_notifyFd, watch.wd);
      g_watches.erase(it);
    }
  }
  watch = WrittenFileWatch{};
}

}  // namespace plat::detail
