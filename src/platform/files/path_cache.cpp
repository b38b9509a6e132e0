// Cache of mapped Windows paths. An entry whose host path holds no link is
// kept true by change notices on every folder along it (the machine folder
// down to the object's own folder): any create, delete or rename there that
// names a folder or the object of the path (in any case) drops the entry, so
// a hit costs one read of the pending notices, plus one fstat of a kept
// descriptor when the caller wants the object's status. An entry through a
// link, or any entry when notices are not available, is checked on every use
// with one openat2 of the cached host path beneath a descriptor of the
// machine folder. A missing object's entry is kept true by notices on the
// folders down to the deepest one that exists, or not kept at all.
#include "platform/files/host_fd.h"
#include "platform/files/path_cache.h"
#include "platform/text/machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ctime>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/sync/fork_fresh.h"
#include "platform/sync/read_scope.h"
#include "platform/text/text.h"
#include "platform/types.h"

namespace plat::detail {
namespace {

// Entries kept per process; the cache is emptied when it is full. Far above
// the paths one process of the driver uses. Folders watched are bounded the
// same way: past the bound the notices start afresh.
constexpr std::size_t kMaxEntries = 4096;
constexpr std::size_t kMaxWatches = 4096;
// Entries kept by notices also keep an O_PATH descriptor of their object, up
// to this many, so the status a hit gives costs an fstat instead of a walk of
// the path.
constexpr std::size_t kMaxKept = 64;

// Changes of a folder's entries that can change what a path through it maps
// to: a name made, removed or renamed (links included), and the folder itself
// removed or moved.
constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchMask = kNameEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Added on a folder whose files' content is watched (ContentWatch): a file
// in it written, cut, or its attributes or link count changed.
constexpr std::uint32_t kContentEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
// On a content-watched file itself, so that a write through another of its
// names (a hard link elsewhere) is seen too: written, cut, attributes or
// link count changed, removed or moved.
constexpr std::uint32_t kFileEvents = kContentEvents | IN_DELETE_SELF | IN_MOVE_SELF;
// Files whose last touch is remembered; past the bound every file counts as
// touched and the record starts afresh.
constexpr std::size_t kMaxTouched = 4096;

// Each cache state of the process counts its content watches from a base
// apart from every earlier state's: a child of fork gets a new state, and the
// tokens its copy of the stores' caches holds were given by its parent's
// watches, which vouch for nothing in the child.
std::uint64_t FirstSeq() {
  static std::uint64_t states = 0;
  return ++states << 40;
}

struct Entry {
  std::string host;
  bool watched = false;  // kept true by change notices (else checked by openat2 on use)
  bool recheck = false;  // its object was made anew: the next hit checks it has no link
  bool missing = false;  // the path names no object (always watched)
  // A missing path's deepest existing folder is its own folder.
  bool folderExists = false;
  int fd = -1;           // O_PATH descriptor of the object while watched, or -1
  // Names this entry's mapping: a new one whenever the entry is made or its
  // object is made anew (PathQuery::generation).
  std::uint64_t generation = 0;
};

struct State {
  std::mutex mu;
  std::string root;      // machine root the entries belong to
  std::string rootReal;  // its real path, once resolved
  int rootFd = -1;       // O_PATH descriptor of the root
  std::unordered_map<std::u16string, Entry> entries;
  int notifyFd = -1;                           // inotify instance, -1 when none yet
  bool notifyFailed = false;                   // no instance could be made: check every use
  std::unordered_map<int, std::string> dirs;   // watch -> host folder it was set on
  // Host folder -> its watch, while no notice said the folder (or one above
  // it) went, moved or was made anew: such a folder needs no new watch.
  std::map<std::string, int> watchOf;
  // Raised whenever notices are taken, a folder is newly watched or the
  // notices start afresh: a lookup and a later store that see the same
  // value know nothing of that kind happened between them.
  std::uint64_t epoch = 1;
  std::size_t kept = 0;  // entries holding a descriptor
  // The file status scope (file_status_scope.h) of the open that made the
  // process's last use of the cache, or 0 when that use was no such open.
  std::uint64_t lookScope = 0;
  // Content watches: the folders whose files' content is watched too, the
  // count of notice reads at which each file in them was last touched, and
  // the count at which every file counts as touched (notices lost or
  // started afresh, a folder on the way gone, moved or made anew). seq moves
  // on with every read that took notices and every token given.
  std::set<std::string> contentDirs;
  // Watch -> the content-watched files it is on (names of one inode), and
  // each such file -> the inode its watch was placed on.
  std::unordered_map<int, std::vector<std::string>> fileWatches;
  std::unordered_map<std::string, ino_t> watchedInode;
  std::unordered_map<std::string, std::uint64_t> touched;
  std::uint64_t firstSeq = FirstSeq();
  std::uint64_t touchedAll = firstSeq;
  std::uint64_t seq = firstSeq;
};

// A child of fork starts with a cache of its own (fork_fresh.h).
State& TheState() { return ForkFreshState<State>(); }

std::atomic<bool> g_enabled{true};
// Entry generations, never given twice in a process; a forked child goes on
// from its parent's count, so no generation its copy of a caller's memory
// holds is given to another entry.
std::atomic<std::uint64_t> g_generations{0};
std::uint64_t NextGeneration() { return g_generations.fetch_add(1, std::memory_order_relaxed) + 1; }
// Cleared for good when the kernel has no openat2: then nothing is cached.
std::atomic<bool> g_haveOpenat2{true};

void ReleaseFd(State& s, Entry& e) {
  if (e.fd < 0) return;
  close(e.fd);
  e.fd = -1;
  --s.kept;
}

// Keeps fd as the entry's descriptor when there is room, else closes it.
void KeepFd(State& s, Entry& e, int fd) {
  ReleaseFd(s, e);
  if (s.kept < kMaxKept) {
    e.fd = fd;
    ++s.kept;
  } else {
    close(fd);
  }
}

using EntryIt = std::unordered_map<std::u16string, Entry>::iterator;

EntryIt Erase(State& s, EntryIt it) {
  ReleaseFd(s, it->second);
  return s.entries.erase(it);
}

void ClearEntries(State& s) {
  for (auto& e : s.entries) ReleaseFd(s, e.second);
  s.entries.clear();
}

// Closes the inotify instance and drops the entries it kept true.
void StopNotices(State& s) {
  if (s.notifyFd >= 0) close(s.notifyFd);
  s.notifyFd = -1;
  s.dirs.clear();
  s.watchOf.clear();
  s.contentDirs.clear();
  s.fileWatches.clear();
  s.watchedInode.clear();
  s.touched.clear();
  s.touchedAll = ++s.seq;
  ++s.epoch;
  for (auto it = s.entries.begin(); it != s.entries.end();)
    it = it->second.watched ? Erase(s, it) : std::next(it);
}

void ResetLocked(State& s) {
  s.lookScope = 0;
  StopNotices(s);
  ClearEntries(s);
  s.notifyFailed = false;
  s.root.clear();
  s.rootReal.clear();
  if (s.rootFd >= 0) close(s.rootFd);
  s.rootFd = -1;
}

// Opens a host path below the root beneath the root, refusing absolute and
// magic links (and every link with noLinks): the descriptor or -1.
int OpenBeneath(int rootFd, const char* relative, int flags, bool noLinks = false) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (noLinks ? RESOLVE_NO_SYMLINKS : 0);
  long fd = syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) g_haveOpenat2 = false;
  return static_cast<int>(fd);
}

// Whether a host path below the root still leads, beneath the root and
// without an absolute or magic link (without any link with noLinks), to an
// existing object; st receives the object's status when given.
bool StillThere(int rootFd, const char* relative, struct stat* st = nullptr, bool noLinks = false) {
  int fd = OpenBeneath(rootFd, relative, O_PATH, noLinks);
  if (fd < 0) return false;
  bool ok = !st || fstat(fd, st) == 0;
  close(fd);
  return ok;
}

// Whether two host names are equal without regard to case; names in ASCII
// are compared without widening them.
bool SameNameI(std::string_view a, std::string_view b) {
  if (a == b) return true;
  bool ascii = true;
  for (char ch : a) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  for (char ch : b) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (!ascii) return WEqualI(FromUtf8(a), FromUtf8(b));
  auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// What a notice about a name in folder dir does to an entry.
enum class Effect { kNone, kDrop, kRecheck };

// name null: the folder itself went away or moved. A name made or moved in
// under exactly the spelling of the entry's object leaves the mapping as it
// was, unless the new object is a link: the next hit checks that once
// (kRecheck). Any other notice about a name on the path drops the entry.
Effect EffectOn(const std::string& host, const std::string& dir, const char* name, std::uint32_t mask) {
  if (host.size() <= dir.size() + 1 || host.compare(0, dir.size(), dir) != 0 || host[dir.size()] != '/')
    return Effect::kNone;
  if (!name) return Effect::kDrop;
  std::size_t start = dir.size() + 1;
  std::size_t end = host.find('/', start);
  std::string_view next(host.data() + start, (end == std::string::npos ? host.size() : end) - start);
  std::string_view given(name);
  if (end == std::string::npos && next == given && (mask & (IN_CREATE | IN_MOVED_TO))) return Effect::kRecheck;
  return SameNameI(next, given) ? Effect::kDrop : Effect::kNone;
}

// Forgets the watches of folder path and of every folder below it: the
// folder at that path may now be another one (or none), and the watches
// stay on the folders they were set on, wherever those went.
void ForgetWatchesAt(State& s, const std::string& path) {
  s.watchOf.erase(path);
  // The folders below sort together from path + "/" on.
  const std::string below = path + "/";
  auto it = s.watchOf.lower_bound(below);
  while (it != s.watchOf.end() && it->first.compare(0, below.size(), below) == 0) it = s.watchOf.erase(it);
  // A content watch there may now be on another folder, or on none: every
  // file counts as touched.
  bool content = s.contentDirs.erase(path) != 0;
  auto c = s.contentDirs.lower_bound(below);
  while (c != s.contentDirs.end() && c->compare(0, below.size(), below) == 0) {
    c = s.contentDirs.erase(c);
    content = true;
  }
  if (content) s.touchedAll = s.seq;
}

// Notes that a notice touched file path in a content-watched folder.
void Touch(State& s, std::string path) {
  if (s.touched.size() >= kMaxTouched) {
    s.touched.clear();
    s.touchedAll = s.seq;
    return;
  }
  s.touched[std::move(path)] = s.seq;
}

// Applies one notice about folder dir to the entries kept by notices.
void ApplyNotice(State& s, const std::string& dir, const char* name, std::uint32_t mask) {
  for (auto it = s.entries.begin(); it != s.entries.end();) {
    Effect effect = it->second.watched ? EffectOn(it->second.host, dir, name, mask) : Effect::kNone;
    // A name made where a missing path pointed: the path may name it now.
    if (effect == Effect::kRecheck && it->second.missing) effect = Effect::kDrop;
    if (effect == Effect::kRecheck) {
      it->second.recheck = true;
      it->second.generation = NextGeneration();
      ReleaseFd(s, it->second);
    }
    it = effect == Effect::kDrop ? Erase(s, it) : std::next(it);
  }
}

// Applies the change notices pending since the last lookup.
void TakeNotices(State& s) {
  if (s.notifyFd < 0) return;
  alignas(inotify_event) char buf[16384];
  for (;;) {
    ssize_t n = read(s.notifyFd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) StopNotices(s);
      return;
    }
    ++s.epoch;
    ++s.seq;
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        // Notices were lost: nothing kept by them can be trusted.
        StopNotices(s);
        return;
      }
      auto file = s.fileWatches.find(ev->wd);
      if (file != s.fileWatches.end()) {
        for (const std::string& name : file->second) Touch(s, name);
        if (ev->mask & IN_IGNORED) {
          for (const std::string& name : file->second) s.watchedInode.erase(name);
          s.fileWatches.erase(file);
        }
        continue;
      }
      auto dir = s.dirs.find(ev->wd);
      if (dir == s.dirs.end()) continue;
      if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        ApplyNotice(s, dir->second, nullptr, ev->mask);
        ForgetWatchesAt(s, dir->second);
        // A folder on the way of a content-watched file gone or moved.
        s.touchedAll = s.seq;
      } else if (ev->len > 0) {
        // Content notices leave the mapping of every path as it was.
        if (ev->mask & kNameEvents) {
          ApplyNotice(s, dir->second, ev->name, ev->mask);
          ForgetWatchesAt(s, dir->second + "/" + ev->name);
        }
        if (s.contentDirs.count(dir->second)) Touch(s, dir->second + "/" + ev->name);
      }
      if (ev->mask & IN_IGNORED) s.dirs.erase(dir);
    }
  }
}

// Whether an entry's path beneath the root holds no link at all and leads to
// an existing object, whose descriptor the entry then keeps (room allowing);
// st receives the object's status when given.
bool CheckNoLinks(State& s, Entry& e, struct stat* st) {
  int fd = OpenBeneath(s.rootFd, e.host.c_str() + s.root.size() + 1, O_PATH, true);
  if (fd < 0) return false;
  if (st && fstat(fd, st) != 0) {
    close(fd);
    return false;
  }
  KeepFd(s, e, fd);
  return true;
}

// Watches every folder from the root down to the one whose host path ends at
// position last of host: true when every watch is in place. A folder whose
// watch is known to be on it still (watchOf) is not watched again; live, when
// given, tells whether every folder was so.
bool WatchFolders(State& s, const std::string& host, std::size_t last, bool* live = nullptr) {
  if (live) *live = false;
  if (s.notifyFailed) return false;
  if (s.notifyFd < 0 || s.dirs.size() >= kMaxWatches) {
    StopNotices(s);
    s.notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.notifyFd < 0) {
      s.notifyFailed = true;
      return false;
    }
  }
  bool allLive = true;
  auto watch = [&](const std::string& folder, const char* path, std::uint32_t mask) {
    if (s.watchOf.count(folder)) return true;
    allLive = false;
    int wd = inotify_add_watch(s.notifyFd, path, mask);
    if (wd < 0) return false;
    // The same folder reached under a new name keeps its watch: the old
    // name no longer leads to it.
    auto old = s.dirs.find(wd);
    if (old != s.dirs.end() && old->second != folder) ForgetWatchesAt(s, old->second);
    s.dirs[wd] = folder;
    s.watchOf[folder] = wd;
    ++s.epoch;
    return true;
  };
  // The root itself is watched where its descriptor points (it may be reached
  // through a link); the folders below it only when they are no link.
  if (!watch(s.root, ("/proc/self/fd/" + std::to_string(s.rootFd)).c_str(), kWatchMask)) return false;
  std::string dir;
  for (std::size_t pos = host.find('/', s.root.size() + 1); pos <= last; pos = host.find('/', pos + 1)) {
    dir.assign(host, 0, pos);
    if (!watch(dir, dir.c_str(), kWatchMask | IN_DONT_FOLLOW)) return false;
  }
  if (live) *live = allLive;
  return true;
}

// Watches every folder from the root down to the object's own folder and
// then checks that the path beneath the root holds no link at all: true when
// the entry can be kept true by notices. The watches come first, so a change
// made after the check is always noticed.
bool WatchPath(State& s, Entry& e) {
  return WatchFolders(s, e.host, e.host.rfind('/')) && CheckNoLinks(s, e, nullptr);
}

// Whether the folder at relative (beneath the root, reached without any
// link) holds no entry named name in any case.
bool FolderLacks(int rootFd, const std::string& relative, std::string_view name) {
  int fd = OpenBeneath(rootFd, relative.c_str(), O_RDONLY | O_DIRECTORY, true);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  bool found = false;
  while (dirent* e = readdir(d))
    if (SameNameI(e->d_name, name)) {
      found = true;
      break;
    }
  closedir(d);
  return !found;
}

// Takes root as the cache's machine folder, dropping what was kept for
// another: false when it cannot be opened.
bool UseRoot(State& s, const std::string& root) {
  if (s.root == root && s.rootFd >= 0) return true;
  ResetLocked(s);
  s.rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (s.rootFd < 0) return false;
  s.root = root;
  return true;
}

// Makes room for an entry under key, dropping the one it replaces.
Entry& FreshEntry(State& s, const std::u16string& key) {
  if (s.entries.size() >= kMaxEntries) ClearEntries(s);
  auto old = s.entries.find(key);
  if (old != s.entries.end()) Erase(s, old);
  Entry& e = s.entries[key];
  e.generation = NextGeneration();
  return e;
}

// The thread's stretch of reads (read_scope.h): its depth, and whether it
// holds a look at the notices, taken while the count of changes this
// process made or learnt of was changesSeen, of the cache state at state
// (a child of fork has another).
// A stretch answers up to kMissingAnswered paths found missing from its look;
// past them every missing path looks again.
constexpr std::size_t kMissingAnswered = 8;
struct Stretch {
  int depth = 0;
  bool held = false;
  std::uint64_t changesSeen = 0;
  const State* state = nullptr;
  std::int64_t lookNs = 0;  // CLOCK_MONOTONIC nanoseconds taken before the look
  std::uint64_t breaks = 0;  // stretches ended by a mutex taken (StretchBreaks)
  // The generations of the missing entries the held look has answered.
  std::uint64_t missingAnswered[kMissingAnswered] = {};
  std::size_t missingCount = 0;
};
// Initial-exec: read from the thread pointer, without a call into the
// dynamic linker, on each of the many scope entries and leaves of a call
// (this library is loaded with the program, as windows.cpp's walk assumes).
[[gnu::tls_model("initial-exec")]] thread_local Stretch t_stretch;
std::atomic<std::uint64_t> g_anyChanges{0};

// Takes the pending notices, unless the thread's stretch has taken them
// already and nothing was changed or learnt since: true when it took them.
// Caller holds s.mu.
bool Look(State& s) {
  const std::uint64_t changes = g_anyChanges.load(std::memory_order_acquire);
  Stretch& t = t_stretch;
  if (t.depth > 0 && t.held && t.changesSeen == changes && t.state == &s) return false;
  const std::int64_t now = t.depth > 0 ? MonotonicNs() : 0;
  TakeNotices(s);
  if (t.depth > 0) {
    t.held = true;
    t.changesSeen = changes;
    t.state = &s;
    t.lookNs = now;
    t.missingCount = 0;
  }
  return true;
}

// Whether a missing entry may answer from the look the lookup just made or
// the stretch holds: a path found missing holds nothing, so only its first
// read under that look does; any later one reads the notices again, seeing
// a file another process made since. Caller holds s.mu.
bool MissingAnswersFromLook(const Entry& e, bool looked) {
  Stretch& t = t_stretch;
  if (t.depth == 0 || !t.held) return looked;
  for (std::size_t i = 0; i < t.missingCount; ++i)
    if (t.missingAnswered[i] == e.generation) return false;
  if (t.missingCount == kMissingAnswered) return looked;
  t.missingAnswered[t.missingCount++] = e.generation;
  return true;
}

}  // namespace

void StretchEnter(int depth) { t_stretch.depth += depth; }

void StretchLeave(int depth, bool forget) {
  Stretch& t = t_stretch;
  t.depth -= depth;
  if (t.depth <= 0 || forget) t.held = false;
  if (t.depth < 0) t.depth = 0;
}

void NoteAnyChange() { g_anyChanges.fetch_add(1, std::memory_order_acq_rel); }

void StretchAfterLock(bool waited, std::int64_t lastReleaseNs) {
  Stretch& t = t_stretch;
  if (t.depth == 0) return;
  if (!waited && t.held && lastReleaseNs < t.lookNs) return;
  t.held = false;
  ++t.breaks;
}

std::uint64_t StretchBreaks() { return t_stretch.breaks; }

bool InStretch() { return t_stretch.depth > 0; }

std::int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void PathCacheKey(std::u16string_view winPath, std::u16string& key) {
  key.assign(winPath);
  // Spelled as given: when a folder holds two names that differ only in
  // case, the full resolution prefers the exact spelling, and so must a hit.
  for (auto& c : key) c = c == u'/' ? u'\\' : c;
}

namespace {

// The error a missing entry answers with.
std::uint32_t MissingErrorOf(const Entry& e) { return e.folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

}  // namespace

bool PathCacheFind(const std::u16string& key, std::string& host, PathQuery& q, std::uint64_t& epoch) {
  epoch = 0;
  if (!g_enabled || !g_haveOpenat2) return false;
  State& s = TheState();
  // The check runs under the lock so the root descriptor cannot be closed
  // (and its number reused) by a machine switch meanwhile.
  std::lock_guard<std::mutex> lock(s.mu);
  s.lookScope = 0;
  const bool looked = q.readOnly ? Look(s) : true;
  if (!q.readOnly) {
    // A change may follow a mapping made for it: the stretches look again.
    NoteAnyChange();
    TakeNotices(s);
  }
  auto it = s.entries.find(key);
  // A path found missing holds nothing for a stretch: read again, it is
  // looked for again.
  if (it != s.entries.end() && it->second.missing && !MissingAnswersFromLook(it->second, looked)) {
    TakeNotices(s);
    it = s.entries.find(key);
  }
  epoch = s.epoch;
  if (it == s.entries.end()) return false;
  // Nothing along a missing path changed since it was found missing.
  if (it->second.missing) {
    q.missing = true;
    q.missingError = MissingErrorOf(it->second);
    host = it->second.host;
    return true;
  }
  struct stat* st = q.wantStat ? &q.st : nullptr;
  const char* relative = it->second.host.c_str() + s.root.size() + 1;
  bool ok;
  Entry& e = it->second;
  if (e.watched && e.recheck) {
    ok = CheckNoLinks(s, e, st);
    e.recheck = false;
  } else if (e.watched) {
    // Nothing along the path changed: it still names the object kept, and it
    // holds no link, so a status read through it (the object's own, never a
    // link's) stays beneath the root.
    if (!st)
      ok = true;
    else if (e.fd >= 0)
      ok = fstat(e.fd, st) == 0;
    else
      ok = fstatat(s.rootFd, relative, st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st->st_mode);
  } else {
    ok = StillThere(s.rootFd, relative, st);
  }
  if (ok) {
    q.haveStat = st != nullptr;
    q.generation = e.watched ? e.generation : 0;
    // A path kept by notices holds no link at all.
    q.notLink = e.watched;
    host = it->second.host;
    return true;
  }
  Erase(s, it);
  return false;
}

int PathCacheOpen(const std::u16string& key, std::string& host, int flags, struct stat& st,
                  std::uint32_t* missingError) {
  if (missingError) *missingError = 0;
  if (!g_enabled || !g_haveOpenat2) return -1;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  // Within a file status scope, the opens of a stretch that waits for
  // nothing answer from the first one's look at the notices, as long as no
  // other use of the cache came between them: any lookup, store or reset by
  // any thread forgets the look, and every path mapping (so every change
  // made through the file calls, by any thread) begins with a lookup. The
  // end of the outermost scope makes the next open look again. A name
  // changed meanwhile by another process races with the stretch either way:
  // the open itself still finds the object the host path names now.
  // Without such a look, an open for reading answers from the look of the
  // thread's stretch of reads, as a lookup for reading does.
  const std::uint64_t scope = FileStatusScopeNumber();
  const bool reading = (flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0;
  if (!reading) NoteAnyChange();
  const bool scopeLook = scope != 0 && s.lookScope == scope;
  bool looked = false;
  if (!scopeLook && reading) {
    looked = Look(s);
  } else if (!scopeLook) {
    TakeNotices(s);
    looked = true;
  }
  // Only a look this open made serves the scope's next opens.
  if (!scopeLook) s.lookScope = looked ? scope : 0;
  auto it = s.entries.find(key);
  if (!scopeLook && it != s.entries.end() && it->second.missing && !MissingAnswersFromLook(it->second, looked)) {
    TakeNotices(s);
    it = s.entries.find(key);
  }
  if (it == s.entries.end()) return -1;
  if (it->second.missing) {
    if (missingError) *missingError = MissingErrorOf(it->second);
    return -1;
  }
  // A failed open leaves the entry: the full mapping that follows checks it.
  // The descriptor closes again when the host path cannot be copied out.
  HostFd fd(OpenBeneath(s.rootFd, it->second.host.c_str() + s.root.size() + 1, flags));
  if (!fd || fstat(fd.get(), &st) != 0) return -1;
  host = it->second.host;
  return fd.release();
}

void PathCacheStore(const std::u16string& key, const std::string& root, const std::string& host) {
  if (!g_enabled || !g_haveOpenat2) return;
  if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 || host[root.size()] != '/') return;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.lookScope = 0;
  NoteAnyChange();
  // A resolution that began before a switch of machines is not stored: it
  // would make the old folder the cache's root again. The switch sets the
  // new root before it empties the cache, so this check cannot miss it.
  if (root != MachineRoot() || !UseRoot(s, root)) return;
  // Notices still pending are left for the next lookup: one about a name on
  // this path may have come after the resolution and must drop the entry.
  // Stored only when the check a later lookup makes passes now: a path kept
  // by notices holds no link at all (so it also leads beneath the root);
  // any other is checked at each use, and a path through an absolute link
  // never passes and is resolved in full each time.
  const char* relative = host.c_str() + root.size() + 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Entry& e = FreshEntry(s, key);
    e.host = host;
    e.watched = WatchPath(s, e);
    if (e.watched || StillThere(s.rootFd, relative)) return;
    Erase(s, s.entries.find(key));
    if (attempt > 0) return;
    // The machine folder may have been made anew under the same name: take
    // a fresh descriptor of it once (the old one's notices no longer apply).
    int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    StopNotices(s);
    close(s.rootFd);
    s.rootFd = fd;
  }
}

void PathCacheStoreMissing(const std::u16string& key, const std::string& root, const std::string& host,
                           std::size_t existingLen, std::uint64_t epoch) {
  if (!g_enabled || !g_haveOpenat2) return;
  if (existingLen <= root.size() || existingLen + 1 >= host.size() || host[existingLen] != '/' ||
      host.compare(0, root.size(), root) != 0 || host[root.size()] != '/')
    return;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.lookScope = 0;
  NoteAnyChange();
  // As for an existing object: never for a machine switched meanwhile.
  if (root != MachineRoot() || !UseRoot(s, root)) return;
  // The watches come first; then the deepest folder must still be there
  // without a link on the way, and still lack the first missing name, so a
  // name made after the resolution and before the watches is not missed.
  // When every folder was watched before the lookup that preceded the
  // resolution and no notice was taken since, the resolution's own listing
  // came after the watches, and a name made after it waits in the notices
  // (the watches, set without following links, also prove no folder on the
  // way is a link).
  const bool unchanged = epoch != 0 && epoch == s.epoch;
  bool live = false;
  if (!WatchFolders(s, host, existingLen, &live)) return;
  const std::size_t nameEnd = host.find('/', existingLen + 1);
  const std::string_view name(host.data() + existingLen + 1,
                              (nameEnd == std::string::npos ? host.size() : nameEnd) - existingLen - 1);
  if (!(unchanged && live) &&
      !FolderLacks(s.rootFd, host.substr(root.size() + 1, existingLen - root.size() - 1), name))
    return;
  Entry& e = FreshEntry(s, key);
  e.host = host;
  e.watched = true;
  e.missing = true;
  e.folderExists = nameEnd == std::string::npos;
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
  NoteAnyChange();
  ResetLocked(s);
}

std::uint64_t ContentWatch(const std::string& host) {
  if (!g_enabled || !g_haveOpenat2) return 0;
  const std::string root = MachineRoot();
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash < root.size() || host.size() <= root.size() + 1 ||
      host.compare(0, root.size(), root) != 0 || host[root.size()] != '/' || slash + 1 >= host.size())
    return 0;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!UseRoot(s, root)) return 0;
  // Notices already pending are taken first: what they tell came before
  // the caller's read.
  TakeNotices(s);
  if (!WatchFolders(s, host, slash)) return 0;
  const std::string folder = host.substr(0, slash);
  if (!s.contentDirs.count(folder)) {
    // The root is watched where its descriptor points, as by WatchFolders.
    const bool isRoot = folder == s.root;
    const std::string path = isRoot ? "/proc/self/fd/" + std::to_string(s.rootFd) : folder;
    const std::uint32_t mask = kWatchMask | kContentEvents | IN_MASK_ADD | (isRoot ? 0u : IN_DONT_FOLLOW);
    const int wd = inotify_add_watch(s.notifyFd, path.c_str(), mask);
    if (wd < 0 || s.dirs.count(wd) == 0 || s.dirs[wd] != folder) return 0;
    s.contentDirs.insert(folder);
  }
  // A link's target may be written without a notice in this folder. The
  // file itself is watched too (a missing one is made under a notice of the
  // folder).
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return errno == ENOENT ? ++s.seq : 0;
  if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return 0;
  // The file's own watch is placed once per inode: it lasts until the
  // inode goes (IN_IGNORED).
  auto known = s.watchedInode.find(host);
  if (known != s.watchedInode.end() && known->second == st.st_ino) return ++s.seq;
  if (s.fileWatches.size() >= kMaxWatches) return 0;
  const int wd = inotify_add_watch(s.notifyFd, host.c_str(), kFileEvents | IN_DONT_FOLLOW | IN_MASK_ADD);
  if (wd < 0 || s.dirs.count(wd) != 0) return 0;
  std::vector<std::string>& names = s.fileWatches[wd];
  if (std::find(names.begin(), names.end(), host) == names.end()) names.push_back(host);
  s.watchedInode[host] = st.st_ino;
  return ++s.seq;
}

bool ContentUnchanged(const std::string& host, std::uint64_t token) {
  if (token == 0 || !g_enabled) return false;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  Look(s);
  if (token <= s.firstSeq || s.touchedAll >= token) return false;
  auto it = s.touched.find(host);
  return it == s.touched.end() || it->second < token;
}

}  // namespace plat::detail

namespace plat {
void SetLookupCachesEnabled(bool enabled) {
  detail::g_enabled = enabled;
  if (!enabled) detail::PathCacheReset();
}
bool LookupCachesEnabled() { return detail::g_enabled; }
}  // namespace plat
