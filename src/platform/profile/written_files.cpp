#include "platform/profile/written_files.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/files/host_fd.h"
#include "platform/files/path_cache.h"
#include "platform/sync/fork_fresh.h"

namespace plat::detail {
namespace {

// Everything that can change a file's bytes, its metadata or its names.
constexpr std::uint32_t kTouchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
// Watches at once: one per file the profile cache keeps (at most 64), and
// one more for a write on its way in while the entry it evicts still holds
// its own.
constexpr std::size_t kMaxWrittenWatches = 65;

struct WatchState {
  unsigned long long serial = 0;
  bool touched = false;
};

struct Watches {
  std::mutex mu;
  int notifyFd = -1;
  bool notifyFailed = false;
  std::unordered_map<int, WatchState> byWd;
};

// Serials go on rising across a fork, so a watch of the child never answers
// for one an entry took over from the parent.
std::atomic<unsigned long long> g_lastSerial{0};

// A child of fork starts with watches of its own (fork_fresh.h): the
// parent's watches are not the child's, none answers there.
Watches& TheWatches() { return ForkFreshState<Watches>(); }

// Reads every pending notice: a watch named by one is touched; a lost
// notice (queue overflow) touches them all. Caller holds w.mu.
void ReadNotices(Watches& w) {
  // Room for many notices; a notice on a file watched itself has no name.
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(w.notifyFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      if (ev->mask & IN_Q_OVERFLOW) {
        for (auto& [wd, state] : w.byWd) state.touched = true;
      } else if (auto it = w.byWd.find(ev->wd); it != w.byWd.end()) {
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
  Watches& w = TheWatches();
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.notifyFailed || w.byWd.size() >= kMaxWrittenWatches) return false;
  if (w.notifyFd < 0) {
    w.notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.notifyFd < 0) {
      w.notifyFailed = true;
      return false;
    }
  }
  // A watch that cannot be had for want of memory is none: the file is then
  // read again at its uses, as any racy one is.
  int wd = -1;
  try {
    // Notices of an ended watch are read before its number can come back.
    ReadNotices(w);
    // The watch goes on the file the descriptor holds, whatever the path
    // names by then; the bytes are read through the same descriptor.
    plat::HostFd pathFd(open(host.c_str(), O_PATH | O_CLOEXEC));
    if (!pathFd) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd.get());
    wd = inotify_add_watch(w.notifyFd, self.c_str(), kTouchMask);
    std::string seen;
    DWORD error = 0;
    const bool same = wd >= 0 && ReadHostFile(self, seen, error) && seen == bytes && fstat(pathFd.get(), &st) == 0 &&
                      S_ISREG(st.st_mode) && st.st_nlink > 0;
    pathFd.reset();
    if (!same) {
      // A number shared with a live watch (the same file under another name)
      // stays with it.
      if (wd >= 0 && !w.byWd.count(wd)) inotify_rm_watch(w.notifyFd, wd);
      return false;
    }
    // A second watch of the same file gets the same number: the first one
    // then counts as touched (its serial is gone).
    WatchState& state = w.byWd[wd];
    state.serial = ++g_lastSerial;
    state.touched = false;
    watch.wd = wd;
    watch.serial = state.serial;
    return true;
  } catch (const std::bad_alloc&) {
    if (wd >= 0 && !w.byWd.count(wd)) inotify_rm_watch(w.notifyFd, wd);
    return false;
  }
}

bool WrittenFileUntouched(const WrittenFileWatch& watch) {
  if (!watch.active()) return false;
  Watches& w = TheWatches();
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.notifyFd < 0) return false;
  ReadNotices(w);
  auto it = w.byWd.find(watch.wd);
  return it != w.byWd.end() && it->second.serial == watch.serial && !it->second.touched;
}

void EndWrittenFileWatch(WrittenFileWatch& watch) {
  if (watch.active()) {
    Watches& w = TheWatches();
    std::lock_guard<std::mutex> lock(w.mu);
    auto it = w.byWd.find(watch.wd);
    if (it != w.byWd.end() && it->second.serial == watch.serial) {
      inotify_rm_watch(w.notifyFd, watch.wd);
      w.byWd.erase(it);
    }
  }
  watch = WrittenFileWatch{};
}

}  // namespace plat::detail
