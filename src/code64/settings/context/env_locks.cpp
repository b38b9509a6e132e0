// The cache locks and the machine-wide driver mutex.
#include "code64/settings/context/env_locks.h"

#include <atomic>

#include "platform/security/security.h"
#include "platform/sync/sync.h"

namespace {

struct CacheLock {
  CRITICAL_SECTION cs;
  std::int32_t state;  // 0 not created, 1 created
};
CacheLock g_cacheLocks[2];

std::atomic<HANDLE> g_driverMutex{nullptr};

// Rights every process asks for: wait for the mutex and release it.
constexpr DWORD kMutexUseRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;

CacheLock* LockOf(int lock) { return lock == 1 || lock == 2 ? &g_cacheLocks[lock - 1] : nullptr; }

void CreateCacheLock(CacheLock* l) {
  l->state = InitializeCriticalSectionAndSpinCount(&l->cs, 4000) ? 1 : 0;
}

bool UsesMutex(const SettingsContext* ctx) {
  return ctx == nullptr || ctx->work == nullptr || ctx->work->useMutex != 0;
}

// The driver mutex handle, opened on first need. Two threads opening it at
// once both get a handle; the one that loses the exchange closes its own.
HANDLE DriverMutex() {
  HANDLE h = g_driverMutex.load(std::memory_order_acquire);
  if (h != nullptr) return h;
  HANDLE created = EnvCreateDriverMutex();
  if (created == nullptr) return nullptr;
  HANDLE expected = nullptr;
  if (g_driverMutex.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) return created;
  CloseHandle(created);
  return expected;
}

// Security identities of the mutex's access list, freed together.
struct MutexSids {
  PSID world = nullptr;
  PSID system = nullptr;
  PSID admins = nullptr;
  ~MutexSids() {
    if (world) FreeSid(world);
    if (system) FreeSid(system);
    if (admins) FreeSid(admins);
  }
};

}  // namespace

void EnvInitLocks() {
  CtxClearCache();
  CreateCacheLock(&g_cacheLocks[0]);
  CreateCacheLock(&g_cacheLocks[1]);
  g_driverMutex.store(nullptr, std::memory_order_release);
}

void EnvDeleteLocks() {
  for (CacheLock& l : g_cacheLocks) {
    if (l.state == 1) DeleteCriticalSection(&l.cs);
    l.state = 0;
  }
  // Cleared as well, so a late caller finds no stale handle.
  HANDLE h = g_driverMutex.exchange(nullptr, std::memory_order_acq_rel);
  if (h != nullptr) CloseHandle(h);
}

void EnvEnterCacheLock(int lock) {
  CacheLock* l = LockOf(lock);
  if (l == nullptr) return;
  if (l->state == 0) CreateCacheLock(l);
  if (l->state == 1) EnterCriticalSection(&l->cs);
}

void EnvLeaveCacheLock(int lock) {
  CacheLock* l = LockOf(lock);
  if (l != nullptr && l->state == 1) LeaveCriticalSection(&l->cs);
}

void EnvLockDriverMutex(SettingsContext* ctx) {
  if (!UsesMutex(ctx)) return;
  // An abandoned mutex counts as acquired; without a handle the caller goes
  // on unlocked.
  HANDLE h = DriverMutex();
  if (h != nullptr) WaitForSingleObject(h, INFINITE);
}

void EnvUnlockDriverMutex(SettingsContext* ctx) {
  if (!UsesMutex(ctx)) return;
  HANDLE h = g_driverMutex.load(std::memory_order_acquire);
  if (h != nullptr) ReleaseMutex(h);
}

HANDLE EnvCreateDriverMutex() {
  // A process of another user opens the mutex the first one created, asking
  // only to wait and release.
  HANDLE h = OpenMutexW(kMutexUseRights, FALSE, kDriverMutexName);
  if (h != nullptr) return h;

  // Everyone may wait and release; the system and administrators have full
  // access.
  MutexSids sids;
  SID_IDENTIFIER_AUTHORITY worldAuth = SECURITY_WORLD_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY ntAuth = SECURITY_NT_AUTHORITY;
  if (!AllocateAndInitializeSid(&worldAuth, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sids.world) ||
      !AllocateAndInitializeSid(&ntAuth, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sids.system) ||
      !AllocateAndInitializeSid(&ntAuth, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                0, 0, &sids.admins)) {
    return nullptr;
  }
  // ACL header plus three allowed entries, each at most a 12-byte entry head
  // and a SID of two sub-authorities (16 bytes).
  alignas(8) BYTE aclBuf[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + 16)] = {};
  auto* acl = reinterpret_cast<PACL>(aclBuf);
  SECURITY_DESCRIPTOR sd{};
  if (!InitializeAcl(acl, sizeof aclBuf, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kMutexUseRights, sids.world) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, sids.system) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, sids.admins) ||
      !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE)) {
    return nullptr;
  }
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), &sd, FALSE};
  return CreateMutexW(&sa, FALSE, kDriverMutexName);
}
