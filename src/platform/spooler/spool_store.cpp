// The spooler's state file: serialisation, locking and whole-file rewrite.
#include "platform/spooler/spool_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/spooler/spool_scope.h"
#include "platform/sync/read_scope.h"
#include "platform/files/file_replace.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/files/path_cache.h"
#include "platform/text/text.h"

namespace plat::spool {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'S', 'P', 'O', 'O', 'L', '1'};

// Fields are appended whole (the file's numbers and text units are
// little-endian, as the host's are), not byte by byte: the whole state is
// written again at every change, a few hundred times while a printer is added.
struct Writer {
  std::vector<BYTE> out;
  BYTE* Grow(std::size_t n) {
    std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
  }
  void U32(DWORD v) {
    BYTE* p = Grow(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
  }
  void Text(const std::u16string& s) {
    U32(static_cast<DWORD>(s.size()));
    if (s.empty()) return;
    BYTE* p = Grow(2 * s.size());
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, s.data(), 2 * s.size());
    } else {
      for (char16_t c : s) *p++ = static_cast<BYTE>(c & 0xFF), *p++ = static_cast<BYTE>(c >> 8);
    }
  }
  void Blob(const std::vector<BYTE>& b) {
    U32(static_cast<DWORD>(b.size()));
    if (!b.empty()) std::memcpy(Grow(b.size()), b.data(), b.size());
  }
};

struct Reader {
  const BYTE* p;
  std::size_t left;
  bool ok = true;
  DWORD U32() {
    if (left < 4) return ok = false, 0;
    DWORD v = static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
              static_cast<DWORD>(p[3]) << 24;
    p += 4, left -= 4;
    return v;
  }
  LONG I32() { return static_cast<LONG>(U32()); }
  std::u16string Text() {
    DWORD n = U32();
    if (!ok || n > left / 2) return ok = false, std::u16string();
    std::u16string s(n, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
      if (n != 0) std::memcpy(s.data(), p, 2 * std::size_t{n});
    } else {
      for (DWORD i = 0; i < n; ++i) s[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    }
    p += 2 * std::size_t{n}, left -= 2 * std::size_t{n};
    return s;
  }
  std::vector<BYTE> Blob() {
    DWORD n = U32();
    if (!ok || n > left) return ok = false, std::vector<BYTE>();
    std::vector<BYTE> b(p, p + n);
    p += n, left -= n;
    return b;
  }
  // A record count can never exceed the bytes left (every record takes at
  // least four bytes), which bounds the reservations made from it.
  DWORD Count() {
    DWORD n = U32();
    if (ok && n > left / 4) ok = false;
    return ok ? n : 0;
  }
};

std::string Dir() { return MachinePart("spooler"); }
std::string DataPath() { return Dir() + "/spool.dat"; }

// The state file's lock: shared for readers, exclusive for writers.
plat::HostLock LockState(bool shared) {
  mkdir(Dir().c_str(), 0755);
  return plat::HostLock(Dir() + "/spool.lock", false, shared);
}

// Reads and parses the file; a missing file is an empty state.
bool ReadUnlocked(SpoolState& out) {
  out = SpoolState{};
  std::string bytes;
  DWORD err = 0;
  if (!plat::ReadHostFile(DataPath(), bytes, err)) {
    if (err == ERROR_FILE_NOT_FOUND) return true;
    SetLastError(ERROR_CANTREAD);
    return false;
  }
  if (!Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), out)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// The generation in a file's header, or false when there is none.
bool PeekGeneration(const std::string& path, std::uint64_t& generation) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not stall the open
  if (fd < 0) return false;
  BYTE head[sizeof kMagic + 8];
  ssize_t n = pread(fd, head, sizeof head, 0);
  close(fd);
  if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
  generation = 0;
  for (int i = 7; i >= 0; --i) generation = generation << 8 | head[sizeof kMagic + i];
  return true;
}

// A first generation that differs from any earlier file at the same place.
std::uint64_t FirstGeneration() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<std::uint64_t>(ts.tv_sec) << 30 ^ static_cast<std::uint64_t>(ts.tv_nsec)) ^
         (static_cast<std::uint64_t>(getpid()) << 48);
}

std::mutex g_cacheMutex;
std::string g_cachePath;
// The machine folder's generation g_cachePath was made at.
std::uint64_t g_cacheRootGeneration = 0;
StateRef g_cache;
// A descriptor of the file g_cache was read from, its stamp, and whether the
// stamp may be trusted to tell that file apart from any later one
// (path_cache.h has the switch). Writers replace the file by a rename, which
// leaves the old file without a name: while the descriptor's file still has
// one and its stamp is unchanged, the cache is the file's state.
int g_cacheFd = -1;
plat::HostFileStamp g_cacheStamp;
bool g_stampTrusted = false;
// The content watch (path_cache.h) given before the cache's state was read
// or found current: while no notice touched the file since, the cache is the
// file's state without a look at its stamp. 0: none.
std::uint64_t g_cacheToken = 0;

// Remembers the file at path as the one the cache holds (under the shared
// lock, so no writer replaces it meanwhile), with the content watch given
// before it was read (0: none). Caller holds g_cacheMutex.
void RememberFile(const std::string& path, long long readAt, std::uint64_t token) {
  if (g_cacheFd >= 0) close(g_cacheFd);
  g_cacheFd = -1;
  g_stampTrusted = false;
  g_cacheToken = token;
  if (!plat::LookupCachesEnabled()) return;
  g_cacheFd = open(path.c_str(), O_PATH | O_CLOEXEC);
  struct stat st;
  if (g_cacheFd >= 0 && fstat(g_cacheFd, &st) == 0) {
    plat::StampFromStat(st, g_cacheStamp);
    g_stampTrusted = !plat::StampIsRacy(g_cacheStamp, readAt);
  }
}

// Whether the remembered file is still the one at its path, unchanged: one
// fstat, no walk of the path. Caller holds g_cacheMutex.
bool RememberedFileCurrent() {
  if (!g_stampTrusted || g_cacheFd < 0) return false;
  struct stat st;
  if (fstat(g_cacheFd, &st) != 0 || st.st_nlink == 0) return false;
  plat::HostFileStamp now;
  plat::StampFromStat(st, now);
  return now == g_cacheStamp;
}

// What this process has learnt of changes of the store (a state read that
// differs from the one cached, a write), and the state a thread's open read
// scopes hold: one look, at the store as a whole (read_scope.h).
plat::detail::ChangeCount g_storeChanges;
constexpr int kWholeStore = 0;
thread_local plat::detail::ScopedLooks<int, StateRef, 1> t_storeScope;

// Keeps a look's state in the thread's open scope; changesSeen is the count
// taken before the look.
StateRef KeepScopedStoreState(StateRef state, std::uint64_t changesSeen, std::uint64_t rootGeneration) {
  if (state) t_storeScope.Keep(kWholeStore, state, changesSeen, rootGeneration);
  return state;
}

// Reads the state under the shared lock (the generation alone when it is
// the cached one's) and caches it.
StateRef Look(std::uint64_t rootGeneration);

bool WriteUnlocked(const SpoolState& state) {
  std::vector<BYTE> bytes = Serialize(state);
  DWORD err = 0;
  return plat::ReplaceHostFile(DataPath(), std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err);
}

}  // namespace

std::vector<BYTE> Serialize(const SpoolState& s) {
  Writer w;
  w.out.insert(w.out.end(), kMagic, kMagic + sizeof kMagic);
  w.U32(static_cast<DWORD>(s.generation));
  w.U32(static_cast<DWORD>(s.generation >> 32));
  w.U32(static_cast<DWORD>(s.printers.size()));
  for (const auto& p : s.printers) {
    for (const auto* t : {&p.name, &p.serverName, &p.target, &p.shareName, &p.portName, &p.driverName, &p.comment,
                          &p.location, &p.printProcessor, &p.datatype, &p.parameters})
      w.Text(*t);
    for (DWORD v : {p.attributes, p.priority, p.defaultPriority, p.status, DWORD{p.published}}) w.U32(v);
    w.Blob(p.devmode);
    w.U32(static_cast<DWORD>(p.data.size()));
    for (const auto& v : p.data) {
      w.Text(v.key);
      w.Text(v.name);
      w.U32(v.type);
      w.Blob(v.bytes);
    }
  }
  w.U32(static_cast<DWORD>(s.drivers.size()));
  for (const auto& d : s.drivers) {
    for (const auto* t : {&d.name, &d.driverPath, &d.dataFile, &d.configFile, &d.helpFile, &d.monitorName,
                          &d.defaultDatatype})
      w.Text(*t);
    w.U32(static_cast<DWORD>(d.dependentFiles.size()));
    for (const auto& f : d.dependentFiles) w.Text(f);
  }
  w.U32(static_cast<DWORD>(s.forms.size()));
  for (const auto& f : s.forms) {
    w.Text(f.name);
    for (LONG v : {f.cx, f.cy, f.area.left, f.area.top, f.area.right, f.area.bottom}) w.U32(static_cast<DWORD>(v));
  }
  // Users' DEVMODEs last, and only when there are any: a state without them
  // gives the bytes an earlier build wrote.
  const bool anyUserDevmode =
      std::any_of(s.printers.begin(), s.printers.end(), [](const PrinterRecord& p) { return !p.userDevmodes.empty(); });
  if (anyUserDevmode) {
    for (const auto& p : s.printers) {
      w.U32(static_cast<DWORD>(p.userDevmodes.size()));
      for (const auto& u : p.userDevmodes) {
        w.Text(u.user);
        w.Blob(u.devmode);
      }
    }
  }
  return std::move(w.out);
}

bool Parse(const BYTE* data, std::size_t size, SpoolState& out) {
  out = SpoolState{};
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return false;
  Reader r{data + sizeof kMagic, size - sizeof kMagic};
  out.generation = r.U32();
  out.generation |= std::uint64_t{r.U32()} << 32;
  for (DWORD n = r.Count(), i = 0; r.ok && i < n; ++i) {
    PrinterRecord p;
    for (auto* t : {&p.name, &p.serverName, &p.target, &p.shareName, &p.portName, &p.driverName, &p.comment,
                    &p.location, &p.printProcessor, &p.datatype, &p.parameters})
      *t = r.Text();
    p.attributes = r.U32();
    p.priority = r.U32();
    p.defaultPriority = r.U32();
    p.status = r.U32();
    DWORD published = r.U32();
    if (published > 1) r.ok = false;
    p.published = published == 1;
    p.devmode = r.Blob();
    for (DWORD k = r.Count(), j = 0; r.ok && j < k; ++j) {
      DataValue v;
      v.key = r.Text();
      v.name = r.Text();
      v.type = r.U32();
      v.bytes = r.Blob();
      p.data.push_back(std::move(v));
    }
    if (p.name.empty()) r.ok = false;
    out.printers.push_back(std::move(p));
  }
  for (DWORD n = r.Count(), i = 0; r.ok && i < n; ++i) {
    DriverRecord d;
    for (auto* t : {&d.name, &d.driverPath, &d.dataFile, &d.configFile, &d.helpFile, &d.monitorName,
                    &d.defaultDatatype})
      *t = r.Text();
    for (DWORD k = r.Count(), j = 0; r.ok && j < k; ++j) d.dependentFiles.push_back(r.Text());
    out.drivers.push_back(std::move(d));
  }
  for (DWORD n = r.Count(), i = 0; r.ok && i < n; ++i) {
    FormRecord f;
    f.name = r.Text();
    f.cx = r.I32();
    f.cy = r.I32();
    f.area.left = r.I32();
    f.area.top = r.I32();
    f.area.right = r.I32();
    f.area.bottom = r.I32();
    out.forms.push_back(std::move(f));
  }
  if (r.ok && r.left != 0) {
    for (auto& p : out.printers) {
      for (DWORD k = r.Count(), j = 0; r.ok && j < k; ++j) {
        UserDevmode u;
        u.user = r.Text();
        u.devmode = r.Blob();
        if (u.user.empty()) r.ok = false;
        p.userDevmodes.push_back(std::move(u));
      }
    }
  }
  if (!r.ok || r.left != 0) {
    out = SpoolState{};
    return false;
  }
  return true;
}

StateRef Snapshot() {
  // The cached state's path is this one while the machine folder is the one
  // it was made in: the common read spares making the path.
  const std::uint64_t rootGeneration = plat::MachineRootGeneration();
  if (!plat::LookupCachesEnabled()) return Look(rootGeneration);
  const std::uint64_t changesSeen = g_storeChanges.Now();
  if (const StateRef* held = t_storeScope.Find(kWholeStore, changesSeen, rootGeneration)) return *held;
  {
    std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
    if (g_cache && g_cacheRootGeneration == rootGeneration) {
      // Within a stretch of reads, notices that no one touched the file
      // since its state was read (read once for the stretch), else its
      // stamp; a watch placed before the stamp's look keeps the answer true
      // for the next stretches.
      const bool stretch = plat::detail::InStretch();
      if (stretch && plat::detail::ContentUnchanged(g_cachePath, g_cacheToken))
        return KeepScopedStoreState(g_cache, changesSeen, rootGeneration);
      const std::uint64_t token = stretch ? plat::detail::ContentWatch(g_cachePath) : 0;
      if (RememberedFileCurrent()) {
        if (stretch) g_cacheToken = token;
        return KeepScopedStoreState(g_cache, changesSeen, rootGeneration);
      }
    }
  }
  return KeepScopedStoreState(Look(rootGeneration), changesSeen, rootGeneration);
}

namespace {

StateRef Look(std::uint64_t rootGeneration) {
  std::string path = DataPath();
  // The watch comes before the read it keeps true.
  const std::uint64_t token = plat::detail::InStretch() ? plat::detail::ContentWatch(path) : 0;
  plat::HostLock lock = LockState(true);
  if (!lock.locked()) {
    SetLastError(ERROR_CANTREAD);
    return nullptr;
  }
  long long readAt = plat::HostNowNs();
  std::uint64_t generation = 0;
  if (PeekGeneration(path, generation)) {
    std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
    if (g_cache && g_cachePath == path && g_cache->generation == generation) {
      g_cacheRootGeneration = rootGeneration;
      RememberFile(path, readAt, token);
      return g_cache;
    }
  }
  auto state = std::make_shared<SpoolState>();
  if (!ReadUnlocked(*state)) return nullptr;
  std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
  // A state other than the one cached is news of a change.
  g_storeChanges.Note();
  g_cachePath = path;
  g_cacheRootGeneration = rootGeneration;
  g_cache = state;
  RememberFile(path, readAt, token);
  return state;
}

}  // namespace

bool Read(SpoolState& out) {
  StateRef s = Snapshot();
  if (!s) return false;
  out = *s;
  return true;
}

DWORD Update(const std::function<DWORD(SpoolState&)>& change) {
  const std::uint64_t rootGeneration = plat::MachineRootGeneration();
  plat::HostLock lock = LockState(false);
  if (!lock.locked()) return ERROR_CANTWRITE;
  const std::string path = DataPath();
  // The state last read or written by this process is the file's while the
  // file carries its generation: a copy of it spares reading and parsing the
  // file again on every change.
  SpoolState s;
  bool cached = false;
  std::uint64_t generation = 0;
  if (PeekGeneration(path, generation)) {
    std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
    if (g_cache && g_cachePath == path && g_cache->generation == generation) {
      s = *g_cache;
      cached = true;
    }
  }
  if (!cached && !ReadUnlocked(s)) return GetLastError();
  DWORD rc = change(s);
  if (rc != ERROR_SUCCESS) return rc;
  s.generation = (s.generation == 0 ? FirstGeneration() : s.generation) + 1;
  const bool written = WriteUnlocked(s);
  // The file may have changed even when the write reports failure.
  g_storeChanges.Note();
  if (!written) return ERROR_CANTWRITE;
  // What was written becomes the cached state, still under the exclusive
  // lock, so the next reader or writer of this process finds it by the
  // generation alone.
  long long writtenAt = plat::HostNowNs();
  std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
  g_cachePath = path;
  g_cacheRootGeneration = rootGeneration;
  g_cache = std::make_shared<const SpoolState>(std::move(s));
  RememberFile(path, writtenAt, 0);
  return ERROR_SUCCESS;
}

PrinterRecord* FindPrinter(SpoolState& s, std::u16string_view name) {
  for (auto& p : s.printers)
    if (WEqualI(p.name, name)) return &p;
  return nullptr;
}

const PrinterRecord* FindPrinter(const SpoolState& s, std::u16string_view name) {
  return FindPrinter(const_cast<SpoolState&>(s), name);
}

PrinterRecord* DataOwner(SpoolState& s, PrinterRecord& p) {
  if (p.target.empty()) return &p;
  PrinterRecord* t = FindPrinter(s, p.target);
  return t && t->target.empty() ? t : nullptr;
}

const PrinterRecord* DataOwner(const SpoolState& s, const PrinterRecord& p) {
  return DataOwner(const_cast<SpoolState&>(s), const_cast<PrinterRecord&>(p));
}

const DriverRecord* FindDriver(const SpoolState& s, std::u16string_view name) {
  for (const auto& d : s.drivers)
    if (WEqualI(d.name, name)) return &d;
  return nullptr;
}

const std::vector<BYTE>* FindUserDevmode(const PrinterRecord& p, std::u16string_view user) {
  for (const auto& u : p.userDevmodes)
    if (WEqualI(u.user, user)) return &u.devmode;
  return nullptr;
}

}  // namespace plat::spool

std::uint64_t plat::SpoolStoreGeneration() {
  const plat::spool::StateRef state = plat::spool::Snapshot();
  return state ? state->generation : 0;
}

plat::SpoolReadScope::SpoolReadScope() { plat::spool::t_storeScope.Enter(); }

plat::SpoolReadScope::~SpoolReadScope() { plat::spool::t_storeScope.Leave(); }

plat::SpoolReadPause::SpoolReadPause() : depth_(plat::spool::t_storeScope.Suspend()) {}

plat::SpoolReadPause::~SpoolReadPause() { plat::spool::t_storeScope.Resume(depth_); }
