// Named mutexes and critical sections.
//
// A named mutex is a robust, recursive, process-shared pthread mutex in a
// small file under <machine>/mutex, mapped by every process that opens it.
// Robustness gives WAIT_ABANDONED when the owning thread or process ended
// while holding it; recursion and the owner check come from the recursive
// type. Every process that has the mutex open holds a shared flock on the
// file, so a process that finds no other holder knows the mutex no longer
// exists anywhere and may lay it out afresh.
//
// A mapping stays for the life of the process once made: an owned robust
// mutex is linked into its owner thread's robust list, and unmapping it would
// break that list.
//
// Each release stamps the mutex with the host's monotonic time, so a thread
// that takes it in a stretch of reads (read_scope.h) knows whether anyone
// held it since the stretch looked: only a take that waited for nothing,
// with no release since the look, lets the stretch go on answering from it.
#include "platform/sync/sync.h"
#include "platform/process/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/api_edge.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/security/security.h"
#include "platform/sync/read_scope.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

namespace {

constexpr std::uint32_t kSharedMagic = 0x4B4D5458;  // "KMTX", written last by the initialiser
constexpr std::size_t kMaxNameChars = MAX_PATH;

struct SharedMutex {
  std::uint32_t magic;
  std::uint32_t reserved;
  pthread_mutex_t mutex;
  // CLOCK_MONOTONIC nanoseconds of the last release by any holder (0: none
  // yet), stored before the unlock.
  std::int64_t lastReleaseNs;
};
constexpr std::size_t kMapSize = 4096;
static_assert(sizeof(SharedMutex) <= kMapSize);

// One mutex as this process sees it: mapped once, shared by its handles.
struct MutexObject {
  int fd = -1;  // the mutex file (-1 unnamed), kept open for its shared lock
  SharedMutex* shared = nullptr;
};

std::mutex g_tableMutex;
// Objects are never freed (see the file comment), and neither are their
// tables, so the objects stay reachable to the end of the process and a
// DLL's code running while the process's statics are destroyed at exit
// still finds them. Named ones are keyed by machine folder and file name.
std::map<std::string, MutexObject*>& NamedObjects() {
  static auto* table = new std::map<std::string, MutexObject*>;
  return *table;
}
std::vector<MutexObject*>& UnnamedObjects() {
  static auto* table = new std::vector<MutexObject*>;
  return *table;
}

bool InitShared(SharedMutex* s) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutex_init(&s->mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  if (ok) __atomic_store_n(&s->magic, kSharedMagic, __ATOMIC_RELEASE);
  return ok;
}

// The file name of a mutex name: a readable, escaped prefix and a hash of the
// whole name, so any name of up to 260 characters gives a name below NAME_MAX.
std::string FileKey(std::u16string_view name) {
  std::string utf8 = plat::ToUtf8(name);
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ull;
  std::string key;
  for (unsigned char c : utf8) {
    if (key.size() >= 96) break;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain) {
      key += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      key += hex;
    }
  }
  char tail[24];
  std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
  return key + tail;
}

// Strips the namespace prefix and checks the rest. Windows object names are
// case-sensitive; only the prefix is matched without regard to case.
bool NormaliseName(std::u16string_view in, std::u16string& out) {
  std::u16string_view n = in;
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
    if (n.size() >= prefix.size() && plat::WEqualI(n.substr(0, prefix.size()), prefix)) {
      n.remove_prefix(prefix.size());
      break;
    }
  }
  if (n.empty() || n.find(u'\\') != std::u16string_view::npos) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  out.assign(n);
  return true;
}

// Mutex handles are rows of the process handle table pointing at the
// object; closing one leaves the object (see the file comment).
HANDLE NewMutexHandle(MutexObject* obj) { return plat::NewHandle(plat::HandleKind::Mutex, nullptr, obj); }

MutexObject* FromHandle(HANDLE h) {
  return static_cast<MutexObject*>(plat::HandleObject(h, plat::HandleKind::Mutex));
}

enum class OpenMode { kCreate, kOpenExisting };

// Maps the mutex file of a name in this process. Sets existed to whether the
// mutex was open anywhere on the machine before. Caller holds g_tableMutex.
MutexObject* MapNamed(const std::string& key, OpenMode mode, bool& existed) {
  std::string mapKey = plat::MachineRoot() + "/" + key;
  std::map<std::string, MutexObject*>& named = NamedObjects();
  auto it = named.find(mapKey);
  if (it != named.end()) {
    // This process holds the file's shared lock, so the mutex still exists.
    existed = true;
    return it->second;
  }
  // The object and the table's row are made before the file opens, so
  // nothing after the open can run out of memory and leave it open.
  auto made = std::make_unique<MutexObject>();
  std::map<std::string, MutexObject*> staging;
  staging.emplace(mapKey, nullptr);
  auto row = staging.extract(staging.begin());
  auto enter = [&](int fileFd, SharedMutex* s) {
    made->fd = fileFd;
    made->shared = s;
    row.mapped() = made.release();
    return named.insert(std::move(row)).position->second;
  };
  std::string dir = plat::MachinePart("mutex");
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string path = dir + "/" + key;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (mode == OpenMode::kCreate ? O_CREAT : 0), 0644);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Up to a few rounds: an initialiser that dies half-way leaves the magic unset.
  for (int round = 0; round < 100; ++round) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // No process has the mutex open: it does not exist any more.
      if (mode == OpenMode::kOpenExisting) {
        flock(fd, LOCK_UN);
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      bool ok = ftruncate(fd, kMapSize) == 0;
      void* p = ok ? mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
      if (p == MAP_FAILED) {
        flock(fd, LOCK_UN);
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      auto* s = static_cast<SharedMutex*>(p);
      std::memset(s, 0, sizeof *s);
      if (!InitShared(s)) {
        munmap(p, kMapSize);
        flock(fd, LOCK_UN);
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      // Downgrade to the shared lock every holder keeps.
      flock(fd, LOCK_SH);
      existed = false;
      return enter(fd, s);
    }
    // Others hold it: wait for a running initialiser, then join.
    if (flock(fd, LOCK_SH) != 0) break;
    struct stat st;
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= kMapSize) {
      void* p = mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) {
        auto* s = static_cast<SharedMutex*>(p);
        if (__atomic_load_n(&s->magic, __ATOMIC_ACQUIRE) == kSharedMagic) {
          existed = true;
          return enter(fd, s);
        }
        munmap(p, kMapSize);
      }
    }
    flock(fd, LOCK_UN);
    usleep(1000);
  }
  close(fd);
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

MutexObject* MakeUnnamed() {
  // The object and the table's room come first: nothing after the mapping
  // can run out of memory and leave it behind.
  auto made = std::make_unique<MutexObject>();
  UnnamedObjects().reserve(UnnamedObjects().size() + 1);
  void* p = mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* s = static_cast<SharedMutex*>(p);
  if (!InitShared(s)) {
    munmap(p, kMapSize);
    return nullptr;
  }
  made->shared = s;
  UnnamedObjects().push_back(made.get());
  return made.release();
}

DWORD Acquire(SharedMutex* s, DWORD timeoutMs) {
  // A take that finds the mutex free waits for nothing: a stretch of reads
  // may go on past it if nobody released the mutex since the stretch looked
  // (an owner that ended holding it counts as a wait). Any other take waits.
  int rc = pthread_mutex_trylock(&s->mutex);
  if (rc == 0 || rc == EOWNERDEAD) {
    plat::detail::StretchAfterLock(rc != 0, __atomic_load_n(&s->lastReleaseNs, __ATOMIC_ACQUIRE));
  } else if (rc == EBUSY && timeoutMs != 0) {
    if (timeoutMs == INFINITE) {
      rc = pthread_mutex_lock(&s->mutex);
    } else {
      timespec until;
      clock_gettime(CLOCK_MONOTONIC, &until);
      until.tv_sec += static_cast<time_t>(timeoutMs / 1000);
      until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
      if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
      }
      rc = pthread_mutex_clocklock(&s->mutex, CLOCK_MONOTONIC, &until);
    }
    if (rc == 0 || rc == EOWNERDEAD) plat::detail::StretchAfterLock(true, 0);
  }
  switch (rc) {
    case 0:
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The previous owner ended while holding it; we own it now.
      pthread_mutex_consistent(&s->mutex);
      return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    case EAGAIN:
      SetLastError(ERROR_TOO_MANY_POSTS);
      return WAIT_FAILED;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
  }
}

HANDLE CreateOrOpen(LPCWSTR name, OpenMode mode, bool initialOwner) {
  bool named = name && *name;
  if (!named && mode == OpenMode::kOpenExisting) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MutexObject* obj = nullptr;
  bool existed = false;
  HANDLE h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (named) {
      std::size_t len = plat::WLenMax(name, kMaxNameChars + 1);
      if (len > kMaxNameChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
      }
      std::u16string n;
      if (!NormaliseName(std::u16string_view(name, len), n)) return nullptr;
      obj = MapNamed(FileKey(n), mode, existed);
    } else {
      obj = MakeUnnamed();
      if (!obj) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (!obj) return nullptr;
    h = NewMutexHandle(obj);  // a handle it cannot make leaves the object, as a closed one does
    if (!h) return nullptr;
  }
  if (initialOwner && !existed) Acquire(obj->shared, INFINITE);
  SetLastError(existed && mode == OpenMode::kCreate ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

extern "C" HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return plat::ApiEdge<HANDLE>(nullptr, [&] { return CreateOrOpen(name, OpenMode::kCreate, initialOwner != FALSE); });
}

extern "C" HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::ApiEdge<HANDLE>(nullptr, [&] { return CreateOrOpen(name, OpenMode::kOpenExisting, false); });
}

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  // Programs are waited on until they end.
  if (plat::detail::IsProcessHandle(handle)) return plat::detail::WaitForProcess(handle, timeoutMs);
  MutexObject* obj = FromHandle(handle);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return Acquire(obj->shared, timeoutMs);
}

extern "C" BOOL ReleaseMutex(HANDLE mutex) {
  MutexObject* obj = FromHandle(mutex);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  __atomic_store_n(&obj->shared->lastReleaseNs, plat::detail::MonotonicNs(), __ATOMIC_RELEASE);
  if (pthread_mutex_unlock(&obj->shared->mutex) != 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}


// Critical sections: a recursive pthread mutex allocated at initialisation,
// with a bounded spin of try-locks before blocking.
namespace {

pthread_mutex_t* CsLock(LPCRITICAL_SECTION cs) { return static_cast<pthread_mutex_t*>(cs->LockSemaphore); }

HANDLE ThreadTag() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())); }

}  // namespace

extern "C" BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* m = new (std::nothrow) pthread_mutex_t;
  pthread_mutexattr_t attr;
  if (!m || pthread_mutexattr_init(&attr) != 0) {
    delete m;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    delete m;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  cs->DebugInfo = nullptr;
  cs->LockCount = -1;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->LockSemaphore = m;
  cs->SpinCount = spinCount & 0x00FFFFFFu;
  return TRUE;
}

extern "C" void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_t* m = CsLock(cs);
  bool locked = false;
  for (ULONG_PTR i = 0; i < cs->SpinCount && !locked; ++i) locked = pthread_mutex_trylock(m) == 0;
  if (!locked) pthread_mutex_lock(m);
  cs->OwningThread = ThreadTag();
  cs->LockCount = 0;
  ++cs->RecursionCount;
}

extern "C" void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_t* m = CsLock(cs);
  // Only the owner may leave; a stray leave is ignored rather than corrupting the lock.
  if (cs->OwningThread != ThreadTag() || cs->RecursionCount <= 0) return;
  if (--cs->RecursionCount == 0) {
    cs->OwningThread = nullptr;
    cs->LockCount = -1;
  }
  pthread_mutex_unlock(m);
}

extern "C" void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->LockSemaphore) return;
  pthread_mutex_t* m = CsLock(cs);
  pthread_mutex_destroy(m);
  delete m;
  cs->LockSemaphore = nullptr;
}
