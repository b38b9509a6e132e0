// The registry over hive files of the machine.
//
//   <machine>/registry/machine.hive          HKEY_LOCAL_MACHINE
//   <machine>/registry/users/<user>.hive     HKEY_CURRENT_USER of each user
//   <machine>/registry/.lock                 lock of every hive change
// The text form of a hive file is in registry_hive.h.
#include "platform/registry/registry.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/files/file_replace.h"
#include "platform/files/path_cache.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/registry/registry_hive.h"
#include "platform/registry/registry_scope.h"
#include "platform/sync/read_scope.h"
#include "platform/text/text.h"

namespace {

constexpr std::size_t kMaxValueNameChars = 16383;
constexpr std::size_t kMaxPathChars = 32767;

using plat::hive::Child;
using plat::hive::FindValue;
using plat::hive::Fold;
using plat::hive::RegKey;
using plat::hive::RegValue;

enum class Hive { kMachine, kUser };

// What a handle stands for: a hive (of a user), a key path in it, the rights.
struct KeyRef {
  Hive hive = Hive::kMachine;
  std::u16string user;
  std::vector<std::u16string> path;
  REGSAM granted = 0;
};

// An open key handle is the address of one of these, valid while it is in
// g_handles.
struct KeyHandle {
  KeyRef ref;
};

std::mutex g_mutex;  // guards the handle table and the hive cache
std::set<KeyHandle*> g_handles;

// The last version given to a cached tree (CachedHive::version). Guarded by
// g_mutex.
std::uint64_t g_treeVersions = 0;

struct CachedHive {
  plat::HostFileStamp stamp;
  bool racy = true;
  bool absent = false;  // the tree is the empty one of a hive without a file
  // The content watch (path_cache.h) given before the tree was read or
  // found current: while no notice touched the file since (nor made it),
  // the tree is the file's without a look at its stamp. 0: none.
  std::uint64_t token = 0;
  std::unique_ptr<RegKey> root;
  // Paths below the root, as opens of the predefined key spelled them, at
  // which the tree holds no key (empty: none), the oldest replaced first: an
  // open of one of them again answers without a walk while the tree stays
  // as it is. Cleared whenever the tree is read anew or changed. Worst case
  // kept: kMissingKeys paths (the few keys a driver looks for that a machine
  // may lack).
  static constexpr std::size_t kMissingKeys = 4;
  std::u16string missingKeys[kMissingKeys];
  std::size_t nextMissing = 0;
  // Names the tree as it stands: a number no other tree of this process
  // had, given whenever the tree is read anew or changed.
  std::uint64_t version = 0;
  // The tree was read anew or changed: the paths found missing in it go,
  // and it takes a new version.
  void Renewed() {
    for (auto& k : missingKeys) k.clear();
    version = ++g_treeVersions;
  }
  bool KnownMissing(LPCWSTR subKey) const;
};
std::map<std::string, CachedHive> g_hives;

// What this process has learnt of changes of any hive (a tree read anew, a
// write, a tree dropped), and the hives a thread's open read scopes have
// looked at: their cached entries, which stay in place until a change of
// the count (read_scope.h). Worst case kept: 4 looks (the machine's hive
// and the user's, with room).
plat::detail::ChangeCount g_hiveChanges;
thread_local plat::detail::ScopedLooks<const CachedHive*, bool, 4> t_hiveScope;

// Whether the thread's open scope looked at the hive with no change seen
// since. Caller holds g_mutex.
bool ScopeHolds(const CachedHive& hive) {
  return t_hiveScope.Find(&hive, g_hiveChanges.Now(), plat::MachineRootGeneration()) != nullptr;
}

// Notes a look at the hive in the thread's open scope. Caller holds g_mutex.
void KeepScopedLook(const CachedHive& hive) {
  t_hiveScope.Keep(&hive, true, g_hiveChanges.Now(), plat::MachineRootGeneration());
}

// User names are folded and escaped into a file name.
std::string MakeHivePath(Hive hive, const std::u16string& user) {
  std::string dir = plat::MachinePart("registry");
  if (hive == Hive::kMachine) return dir + "/machine.hive";
  // A user whose name gives no file stem has no hive: every open fails.
  std::string stem = plat::UserFileStem(user);
  if (stem.empty()) return {};
  return dir + "/users/" + stem + ".hive";
}

// The path of a hive, kept from the last call for the same hive and user
// while the machine root is the one it was made under (setting the root
// anew moves its generation on; the generation is read before the root, so
// a root set in between only makes the next call make the path again).
// Caller holds g_mutex.
struct KeptHivePath {
  std::uint64_t generation = 0;
  bool made = false;
  std::u16string user;
  std::string path;
};
KeptHivePath g_keptHivePaths[2];  // machine, user

const std::string& HivePath(Hive hive, const std::u16string& user) {
  KeptHivePath& kept = g_keptHivePaths[hive == Hive::kMachine ? 0 : 1];
  const std::uint64_t generation = plat::MachineRootGeneration();
  const bool sameUser = hive == Hive::kMachine || kept.user == user;
  if (!kept.made || kept.generation != generation || !sameUser) {
    kept.path = MakeHivePath(hive, user);
    kept.user = hive == Hive::kMachine ? std::u16string() : user;
    kept.generation = generation;
    kept.made = true;
  }
  return kept.path;
}

bool MakeDir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

// What an operation may do to its hive.
enum class HiveUse { kRead, kChange };

// The cached tree of the hive at path when a read may answer from it: the
// thread's read scope looked at it with no change seen since, or, within a
// stretch of reads, notices read once for the stretch vouch for it, else its
// file's stamp does (or the hive still has no file). Null when the hive must
// be read under its lock. Caller holds g_mutex.
CachedHive* CurrentTree(const std::string& path) {
  auto it = path.empty() ? g_hives.end() : g_hives.find(path);
  if (it == g_hives.end() || !it->second.root) return nullptr;
  CachedHive& cached = it->second;
  if (ScopeHolds(cached)) return &cached;
  const bool stretch = plat::detail::InStretch();
  if (stretch && plat::detail::ContentUnchanged(path, cached.token)) {
    KeepScopedLook(cached);
    return &cached;
  }
  // The watch comes before the stamp's look it keeps true.
  const std::uint64_t token = stretch ? plat::detail::ContentWatch(path) : 0;
  plat::HostFileStamp stamp;
  const bool exists = plat::StampHostFile(path, stamp);
  if (exists ? !cached.absent && !cached.racy && cached.stamp == stamp : cached.absent) {
    if (stretch) cached.token = token;
    KeepScopedLook(cached);
    return &cached;
  }
  return nullptr;
}

// WithHive's read of a hive under its lock, and its write; path receives
// the hive's file once known.
template <typename Op>
LSTATUS WithHiveLocked(const KeyRef& ref, Op& op, std::string& path) {
  std::string dir = plat::MachinePart("registry");
  if (!MakeDir(dir) || !MakeDir(dir + "/users")) return ERROR_ACCESS_DENIED;
  plat::HostLock lock(dir + "/.lock", false);
  if (!lock.locked()) return ERROR_ACCESS_DENIED;
  path = HivePath(ref.hive, ref.user);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  CachedHive& cached = g_hives[path];
  // The watch comes before the look and the read it keeps true.
  const std::uint64_t token = plat::detail::InStretch() ? plat::detail::ContentWatch(path) : 0;
  plat::HostFileStamp stamp;
  bool exists = plat::StampHostFile(path, stamp);
  cached.token = 0;
  if (!cached.root || cached.racy || !exists || !(cached.stamp == stamp)) {
    long long readAt = plat::HostNowNs();
    std::string bytes;
    DWORD err = 0;
    // A tree read anew is news of a change (or the first look).
    g_hiveChanges.Note();
    if (exists && !plat::ReadHostFile(path, bytes, err)) {
      g_hives.erase(path);
      return static_cast<LSTATUS>(err);
    }
    cached.root = plat::hive::ParseHive(bytes);
    cached.Renewed();
    cached.stamp = stamp;
    cached.racy = !exists || plat::StampIsRacy(stamp, readAt);
    cached.absent = !exists;
  }
  bool changed = false;
  LSTATUS rc = op(*cached.root, changed);
  if (!changed) {
    if (token != 0) cached.token = token;
    KeepScopedLook(cached);
    return rc;
  }
  // This process changes the hive: every scope looks again.
  g_hiveChanges.Note();
  cached.Renewed();
  long long writtenAt = plat::HostNowNs();
  DWORD err = 0;
  if (!plat::ReplaceHostFile(path, plat::hive::SerialiseHive(*cached.root), err)) {
    g_hives.erase(path);  // the tree holds a change the file does not
    return static_cast<LSTATUS>(err);
  }
  cached.absent = false;
  if (plat::StampHostFile(path, cached.stamp))
    cached.racy = plat::StampIsRacy(cached.stamp, writtenAt);
  else
    g_hives.erase(path);
  return rc;
}

// Runs an operation on the root of a hive, under the hive lock, and writes the
// hive back when the operation reports a change. Caller holds g_mutex.
// A read of a hive whose cached tree its file's stamp still vouches for (or
// that still has no file, as when the tree was read) needs neither the
// folders nor the lock: the file is only ever replaced whole, so the stamp
// names either the version the tree holds or another. Within the thread's
// read scope, a hive it looked at with no change seen since needs no stamp
// either (registry_scope.h).
//
// A tree that runs out of memory while it is read, changed or written may
// hold part of a change: it is dropped, to be read afresh from its file, and
// the operation answers ERROR_NOT_ENOUGH_MEMORY.
template <typename Op>
LSTATUS WithHive(const KeyRef& ref, Op op, HiveUse use = HiveUse::kChange) {
  if (use == HiveUse::kRead) {
    if (CachedHive* cached = CurrentTree(HivePath(ref.hive, ref.user))) {
      bool changed = false;
      return op(*cached->root, changed);
    }
  }
  std::string path;
  try {
    return WithHiveLocked(ref, op, path);
  } catch (const std::bad_alloc&) {
    if (!path.empty()) g_hives.erase(path);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

RegKey* Walk(RegKey& root, const std::vector<std::u16string>& path) {
  RegKey* k = &root;
  for (const auto& comp : path) {
    k = Child(*k, comp, false);
    if (!k) return nullptr;
  }
  return k;
}

// --- Handles and access. ---

REGSAM Allowed(Hive hive, const std::u16string& user) {
  if (hive == Hive::kUser || plat::IsAdmin(user)) return KEY_ALL_ACCESS;
  return KEY_READ;
}

// The rights a request gets, or false when it asks for one the caller lacks.
bool Grant(REGSAM requested, REGSAM allowed, REGSAM& granted) {
  requested &= ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (requested & MAXIMUM_ALLOWED) {
    granted = allowed;
    return true;
  }
  // Generic rights map onto the key rights.
  if (requested & GENERIC_READ) requested = (requested & ~GENERIC_READ) | KEY_READ;
  if (requested & GENERIC_WRITE) requested = (requested & ~GENERIC_WRITE) | KEY_WRITE;
  if (requested & GENERIC_EXECUTE) requested = (requested & ~GENERIC_EXECUTE) | KEY_EXECUTE;
  if (requested & GENERIC_ALL) requested = (requested & ~GENERIC_ALL) | KEY_ALL_ACCESS;
  if (requested & ~allowed) return false;
  granted = requested;
  return true;
}

// The predefined key a handle names, or 0. As on Windows only the low 32
// bits count, so the sign-extended form 64-bit callers pass
// (0xFFFFFFFF80000001) names the key too; an opened handle is the address of
// an aligned object and never matches.
std::uint32_t Low32(HKEY key) { return static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(key)); }
std::uint32_t Predefined(HKEY key) {
  std::uint32_t low = Low32(key);
  return low == Low32(HKEY_LOCAL_MACHINE) || low == Low32(HKEY_CURRENT_USER) ? low : 0;
}

// Resolves a handle (predefined or opened) to what it stands for: an opened
// handle's own record, valid while g_mutex stays held, or scratch filled for
// a predefined key. Null, with rc set, for a handle that is neither. Caller
// holds g_mutex.
const KeyRef* Resolve(HKEY key, KeyRef& scratch, LSTATUS& rc) {
  rc = ERROR_SUCCESS;
  if (std::uint32_t pre = Predefined(key)) {
    scratch.hive = pre == Low32(HKEY_LOCAL_MACHINE) ? Hive::kMachine : Hive::kUser;
    scratch.user = plat::CurrentUserName();
    scratch.path.clear();
    scratch.granted = Allowed(scratch.hive, scratch.user);
    return &scratch;
  }
  auto* h = reinterpret_cast<KeyHandle*>(key);
  if (!key || !g_handles.count(h)) {
    rc = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return &h->ref;
}

// Checks a subkey path and gives it without its trailing backslashes, so that
// TakeName can then split it without any check. An empty or null path names
// the key itself; a path starting with "\\" or holding an empty name between
// two others is refused, as is a name longer than a key name may be.
LSTATUS CheckPath(LPCWSTR subKey, std::u16string_view& out) {
  out = {};
  if (!subKey) return ERROR_SUCCESS;
  std::size_t len = plat::WLenMax(subKey, kMaxPathChars + 1);
  if (len > kMaxPathChars) return ERROR_INVALID_PARAMETER;
  std::u16string_view p(subKey, len);
  while (!p.empty() && p.back() == u'\\') p.remove_suffix(1);
  for (std::size_t pos = 0; pos < p.size();) {
    std::size_t bs = p.find(u'\\', pos);
    if (bs == std::u16string_view::npos) bs = p.size();
    if (bs == pos) return ERROR_BAD_PATHNAME;
    if (bs - pos > plat::hive::kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
    pos = bs + 1;
  }
  out = p;
  return ERROR_SUCCESS;
}

// The first name of a path CheckPath passed, taken off the path.
std::u16string_view TakeName(std::u16string_view& rest) {
  const std::size_t bs = rest.find(u'\\');
  const std::u16string_view name = rest.substr(0, bs);
  rest = bs == std::u16string_view::npos ? std::u16string_view{} : rest.substr(bs + 1);
  return name;
}

// A handle made before the key is opened or created, so that a key made
// for it is never left behind by a handle that cannot be had: its record
// and its row of the handle table, entered by Enter without allocating.
class PendingHandle {
 public:
  PendingHandle() : handle_(std::make_unique<KeyHandle>()) {
    std::set<KeyHandle*> staging{handle_.get()};
    row_ = staging.extract(staging.begin());
  }
  KeyRef& ref() { return handle_->ref; }
  // Caller holds g_mutex.
  HKEY Enter() {
    g_handles.insert(std::move(row_));
    return reinterpret_cast<HKEY>(handle_.release());
  }

 private:
  std::unique_ptr<KeyHandle> handle_;
  std::set<KeyHandle*>::node_type row_;
};

std::u16string ValueName(LPCWSTR name) {
  if (!name) return {};
  return std::u16string(name, plat::WLenMax(name, kMaxValueNameChars + 1));
}

// Runs an operation on the key a handle stands for, when the handle carries
// the right the operation needs: op(key, changed) under g_mutex and the hive
// lock, the hive written back when it reports a change.
template <typename Op>
LSTATUS OnKey(HKEY handle, REGSAM needed, Op op, HiveUse use = HiveUse::kChange) {
  std::lock_guard<std::mutex> guard(g_mutex);
  KeyRef scratch;
  LSTATUS rc = ERROR_SUCCESS;
  const KeyRef* found = Resolve(handle, scratch, rc);
  if (found == nullptr) return rc;
  const KeyRef& ref = *found;
  if (!(ref.granted & needed)) return ERROR_ACCESS_DENIED;
  return WithHive(
      ref,
      [&](RegKey& root, bool& changed) -> LSTATUS {
        RegKey* k = Walk(root, ref.path);
        if (!k) return ERROR_KEY_DELETED;
        return op(*k, changed);
      },
      use);
}

// Whether a caller's subkey text is exactly a nonempty text kept, ended
// there.
bool SameText(LPCWSTR subKey, const std::u16string& kept) {
  if (subKey == nullptr || kept.empty()) return false;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (subKey[i] != kept[i]) return false;
  return subKey[kept.size()] == 0;
}

bool CachedHive::KnownMissing(LPCWSTR subKey) const {
  for (const auto& kept : missingKeys)
    if (SameText(subKey, kept)) return true;
  return false;
}

// Opens a subkey of a handle, making the missing keys on the way when create
// is set. An open of a missing key reports it missing before any refusal of
// the rights asked for; a create is refused those rights before it makes
// anything.
LSTATUS OpenKey(HKEY key, LPCWSTR subKey, REGSAM access, bool create, PHKEY result, bool& created) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> guard(g_mutex);
  // An open of a path of the machine's hive found missing before, in the
  // tree a read would answer from now, is missing still: it fails before
  // the caller's identity and rights are worked out, as any open of a
  // missing key does. The text kept passed the path's check when it was
  // found missing. Only such a path costs the tree's look here; any other
  // open looks once, as it reads.
  const bool predefined = Predefined(key) != 0;
  if (!create && Predefined(key) == Low32(HKEY_LOCAL_MACHINE)) {
    static const std::u16string kNoUser;
    const std::string& path = HivePath(Hive::kMachine, kNoUser);
    auto it = path.empty() ? g_hives.end() : g_hives.find(path);
    if (it != g_hives.end() && it->second.root && it->second.KnownMissing(subKey) && CurrentTree(path) == &it->second)
      return ERROR_FILE_NOT_FOUND;
  }
  KeyRef scratch;
  LSTATUS rc = ERROR_SUCCESS;
  const KeyRef* found = Resolve(key, scratch, rc);
  if (found == nullptr) return rc;
  const KeyRef& ref = *found;
  std::u16string_view rel;
  if ((rc = CheckPath(subKey, rel)) != ERROR_SUCCESS) return rc;
  PendingHandle made;
  KeyRef target = ref;
  // A predefined key's record holds the caller's rights just worked out.
  REGSAM allowed = predefined ? ref.granted : Allowed(ref.hive, ref.user);
  bool granted = Grant(access, allowed, target.granted);
  if (create && !granted) return ERROR_ACCESS_DENIED;
  bool missing = false;
  rc = WithHive(ref, [&](RegKey& root, bool& changed) -> LSTATUS {
    RegKey* k = Walk(root, ref.path);
    if (!k) return ERROR_KEY_DELETED;
    target.path = ref.path;
    for (std::u16string_view rest = rel; !rest.empty();) {
      const std::u16string_view comp = TakeName(rest);
      RegKey* next = Child(*k, comp, false);
      if (!next) {
        if (!create) {
          missing = true;
          return ERROR_FILE_NOT_FOUND;
        }
        // Making a key needs the caller's right to create subkeys there; the
        // rights the parent handle was opened with do not count, as on
        // Windows.
        if (!(allowed & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        next = Child(*k, comp, true);
        created = changed = true;
      }
      k = next;
      target.path.push_back(k->name);
    }
    return ERROR_SUCCESS;
  }, create ? HiveUse::kChange : HiveUse::kRead);
  // The tree the walk found the path missing in is the hive's cached one
  // (a read changes nothing): the path is kept with it, as the caller spelled
  // it, when it ends where the check of the path ended it.
  if (missing && predefined && ref.hive == Hive::kMachine && subKey != nullptr && rel.size() == plat::WLen(subKey)) {
    auto it = g_hives.find(HivePath(ref.hive, ref.user));
    if (it != g_hives.end() && it->second.root) {
      CachedHive& tree = it->second;
      tree.missingKeys[tree.nextMissing].assign(rel);
      tree.nextMissing = (tree.nextMissing + 1) % CachedHive::kMissingKeys;
    }
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (!granted) return ERROR_ACCESS_DENIED;
  made.ref() = std::move(target);
  *result = made.Enter();
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    bool created = false;
    return OpenKey(key, subKey, access, false, result, created);
  });
}

extern "C" LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                                   LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    bool created = false;
    LSTATUS rc = OpenKey(key, subKey, access, true, result, created);
    if (rc == ERROR_SUCCESS && disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return rc;
  });
}

extern "C" LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    std::u16string vname = ValueName(name);
    return OnKey(key, KEY_QUERY_VALUE, [&](RegKey& k, bool&) -> LSTATUS {
      RegValue* v = FindValue(k, vname);
      if (!v) {
        if (cbData && !data) *cbData = 0;
        return ERROR_FILE_NOT_FOUND;
      }
      // The buffer's size is read before anything is written: type and cbData
      // may point at the same variable, which then ends holding the size.
      DWORD room = cbData ? *cbData : 0;
      DWORD size = static_cast<DWORD>(v->data.size());
      if (type) *type = v->type;
      if (!cbData) return ERROR_SUCCESS;
      *cbData = size;
      if (data && room < size) return ERROR_MORE_DATA;
      if (data) std::copy(v->data.begin(), v->data.end(), data);
      return ERROR_SUCCESS;
    }, HiveUse::kRead);
  });
}

extern "C" LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    if (!data && cbData) return ERROR_NOACCESS;
    std::u16string vname = ValueName(name);
    if (vname.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    // The bytes as the caller sized them: text whose count leaves out its
    // terminating NUL is stored, and later read back, without one.
    std::string bytes(reinterpret_cast<const char*>(data), data ? cbData : 0);
    return OnKey(key, KEY_SET_VALUE, [&](RegKey& k, bool& changed) -> LSTATUS {
      RegValue* v = FindValue(k, vname);
      if (v && v->type == type && v->data == bytes) return ERROR_SUCCESS;
      if (!v) {
        k.values.push_back(RegValue{vname, type, {}});
        v = &k.values.back();
      }
      v->type = type;
      v->data = std::move(bytes);
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

extern "C" LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    std::u16string folded = Fold(ValueName(name));
    return OnKey(key, KEY_SET_VALUE, [&](RegKey& k, bool& changed) -> LSTATUS {
      for (auto it = k.values.begin(); it != k.values.end(); ++it) {
        if (Fold(it->name) == folded) {
          k.values.erase(it);
          changed = true;
          return ERROR_SUCCESS;
        }
      }
      return ERROR_FILE_NOT_FOUND;
    });
  });
}

extern "C" LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_mutex);
    KeyRef scratch;
    LSTATUS rc = ERROR_SUCCESS;
    const KeyRef* found = Resolve(key, scratch, rc);
    if (found == nullptr) return rc;
    const KeyRef& ref = *found;
    std::u16string_view rel;
    if ((rc = CheckPath(subKey, rel)) != ERROR_SUCCESS) return rc;
    if (rel.empty() && ref.path.empty()) return ERROR_ACCESS_DENIED;  // a hive root stays
    if (!(Allowed(ref.hive, ref.user) & DELETE)) return ERROR_ACCESS_DENIED;
    return WithHive(ref, [&](RegKey& root, bool& changed) -> LSTATUS {
      std::vector<std::u16string> full = ref.path;
      for (std::u16string_view rest = rel; !rest.empty();) full.emplace_back(TakeName(rest));
      std::vector<std::u16string> parentPath(full.begin(), full.end() - 1);
      RegKey* parent = Walk(root, parentPath);
      if (!parent) return Walk(root, ref.path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
      auto it = parent->children.find(Fold(full.back()));
      if (it == parent->children.end()) return ERROR_FILE_NOT_FOUND;
      if (!it->second->children.empty()) return ERROR_ACCESS_DENIED;
      parent->children.erase(it);
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

extern "C" LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD, LPWSTR keyClass,
                                 LPDWORD cchClass, PFILETIME lastWrite) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    if (!name || !cchName) return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_ENUMERATE_SUB_KEYS, [&](RegKey& k, bool&) -> LSTATUS {
      if (index >= k.children.size()) return ERROR_NO_MORE_ITEMS;
      auto it = k.children.begin();
      std::advance(it, index);
      const std::u16string& n = it->second->name;
      if (n.size() >= *cchName) return ERROR_MORE_DATA;
      plat::WCopy(name, *cchName, n);
      *cchName = static_cast<DWORD>(n.size());
      if (keyClass && cchClass && *cchClass) keyClass[0] = 0;
      if (cchClass) *cchClass = 0;
      if (lastWrite) *lastWrite = FILETIME{0, 0};
      return ERROR_SUCCESS;
    }, HiveUse::kRead);
  });
}

extern "C" LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD, LPDWORD type,
                                 LPBYTE data, LPDWORD cbData) {
  return plat::ApiEdgeStatus<LSTATUS>([&]() -> LSTATUS {
    if (!name || !cchName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_QUERY_VALUE, [&](RegKey& k, bool&) -> LSTATUS {
      if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
      const RegValue& v = k.values[index];
      // Sizes are read before anything is written, so aliased size and type
      // pointers end holding what was written last.
      DWORD room = cbData ? *cbData : 0;
      DWORD size = static_cast<DWORD>(v.data.size());
      if (v.name.size() >= *cchName) {
        // Name too small: the type and the data size needed, no name.
        if (type) *type = v.type;
        if (cbData) *cbData = size;
        return ERROR_MORE_DATA;
      }
      plat::WCopy(name, *cchName, v.name);
      *cchName = static_cast<DWORD>(v.name.size());
      if (type) *type = v.type;
      if (cbData) *cbData = size;
      // Data too small: the name, its length, the type and the size needed.
      if (data && room < size) return ERROR_MORE_DATA;
      if (data) std::copy(v.data.begin(), v.data.end(), data);
      return ERROR_SUCCESS;
    }, HiveUse::kRead);
  });
}

extern "C" LSTATUS RegCloseKey(HKEY key) {
  if (Predefined(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(g_mutex);
  auto* h = reinterpret_cast<KeyHandle*>(key);
  if (!key || !g_handles.count(h)) return ERROR_INVALID_HANDLE;
  g_handles.erase(h);
  delete h;
  return ERROR_SUCCESS;
}

std::uint64_t plat::RegistryMachineTreeVersion() {
  static const std::u16string kNoUser;
  std::lock_guard<std::mutex> guard(g_mutex);
  const CachedHive* tree = CurrentTree(HivePath(Hive::kMachine, kNoUser));
  return tree != nullptr ? tree->version : 0;
}

plat::RegistryReadScope::RegistryReadScope() { t_hiveScope.Enter(); }

plat::RegistryReadScope::~RegistryReadScope() { t_hiveScope.Leave(); }
