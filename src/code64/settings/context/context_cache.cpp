// The context cache: released contexts parked for 500 ms in two tables of two
// slots (device-capability contexts, all others), handed back whole to a
// later matching creation.
#include <cstring>

#include "code64/settings/context/context_internal.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "platform/sync/clock.h"

namespace {

constexpr int kTables = 2;  // index 0: device capabilities (lock 1), 1: all others (lock 2)
constexpr int kSlots = 2;
constexpr DWORD kParkMs = 500;

struct CacheSlot {
  SettingsContext* ctx;
  DWORD tick;  // the millisecond tick at which it was parked
};
CacheSlot g_cache[kTables][kSlots];

// The system's 32-bit millisecond counter.
DWORD TickCount() { return GetTickCount(); }

int LockOfTable(int table) { return table + 1; }

bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

bool Matches(const SettingsContext* c, HANDLE printer, std::uint16_t flags, std::uint32_t kind,
             std::int32_t requestMode, const WCHAR* name, const WCHAR* user) {
  const SettingsWorkArea* w = c->work;
  if (w == nullptr) return false;
  if (!(flags & CtxFlagAnyHandle) && c->printer != printer) return false;
  if (flags != 0 && !(flags & CtxFlagReuse)) return false;
  if (w->callerKind != kind) return false;
  // A light context has no settings block and no model: it never serves a
  // request that needs them (build types among the full ones are not
  // compared, since all of them have both).
  bool wantsFull = (flags & CtxFlagBuildTypeMask) < kBuildTypeLight;
  if (wantsFull && w->buildType >= kBuildTypeLight) return false;
  if (!SameText(w->printerName, name)) return false;
  if (kind == CallerKindDocNoUi && requestMode == 2 && w->requestMode != 2) return false;
  // Job and authentication data of one user never reach another's request.
  return SameText(w->creatorUser, user);
}

}  // namespace

SettingsContext* CtxCacheLookup(HANDLE printer, HANDLE printer2, std::uint16_t flags, std::uint32_t kind,
                                std::int32_t requestMode, const PRINTER_INFO_2W* info) {
  CtxPurgeCache(0);
  // The printer name is the key; without one there is no lookup.
  WCHAR* fetchedName = nullptr;
  const WCHAR* name = info != nullptr ? info->pPrinterName : nullptr;
  if (name == nullptr) name = fetchedName = PrnGetPrinterName(printer);
  if (name == nullptr) return nullptr;
  WCHAR user[kUserNameChars];
  CtxCurrentUser(user);

  int table = kind == CallerKindDevCaps ? 0 : 1;
  SettingsContext* found = nullptr;
  EnvEnterCacheLock(LockOfTable(table));
  for (CacheSlot& slot : g_cache[table]) {
    if (slot.ctx != nullptr && Matches(slot.ctx, printer, flags, kind, requestMode, name, user)) {
      found = slot.ctx;
      slot = CacheSlot{};
      break;
    }
  }
  EnvLeaveCacheLock(LockOfTable(table));
  MemFree(fetchedName);
  // The context serves this request's handles; the ones it was made with may
  // be closed by now. What belonged to the job or user it served last stays
  // behind: the new request starts without it, as a new context would.
  if (found != nullptr) {
    found->printer = printer;
    found->printer2 = printer2;
    JcForgetPerJobItems(found);
  }
  return found;
}

void CtxRelease(SettingsContext* ctx, std::uint16_t releaseType) {
  if (ctx == nullptr) return;
  if ((releaseType != CtxReleaseNormal && releaseType != CtxReleaseDevCaps) ||
      (CtxGetItemValue(ctx, item::kdmRidIzedir) & 1) != 0) {
    CtxDestroy(ctx, releaseType);
    return;
  }
  // The table follows the release type, not the caller kind.
  int table = releaseType == CtxReleaseDevCaps ? 0 : 1;
  SettingsContext* evicted = nullptr;
  EnvEnterCacheLock(LockOfTable(table));
  DWORD now = TickCount();
  CacheSlot* target = nullptr;
  for (CacheSlot& slot : g_cache[table]) {
    if (slot.ctx == nullptr) {
      target = &slot;
      break;
    }
  }
  if (target == nullptr) {
    // Both taken: the one parked longest goes (the first on a tie). Ages are
    // unsigned differences, so the tick counter's wrap does not invert them.
    target = &g_cache[table][0];
    for (CacheSlot& slot : g_cache[table]) {
      if (static_cast<DWORD>(now - slot.tick) > static_cast<DWORD>(now - target->tick)) target = &slot;
    }
    evicted = target->ctx;
  }
  *target = CacheSlot{ctx, now};
  EnvLeaveCacheLock(LockOfTable(table));
  CtxDestroy(evicted, CtxReleaseDestroy);
}

void CtxClose(SettingsContext* ctx) { CtxRelease(ctx, CtxReleaseNormal); }

void CtxPurgeCache(std::int32_t all) {
  DWORD now = TickCount();
  SettingsContext* taken[kTables * kSlots] = {};
  int n = 0;
  // One lock at a time; the contexts are destroyed after both are left.
  for (int table = 0; table < kTables; ++table) {
    EnvEnterCacheLock(LockOfTable(table));
    for (CacheSlot& slot : g_cache[table]) {
      if (slot.ctx != nullptr && (all != 0 || static_cast<DWORD>(now - slot.tick) > kParkMs)) {
        taken[n++] = slot.ctx;
        slot = CacheSlot{};
      }
    }
    EnvLeaveCacheLock(LockOfTable(table));
  }
  for (int i = 0; i < n; ++i) CtxDestroy(taken[i], CtxReleaseDestroy);
}

void CtxClearCache() { std::memset(g_cache, 0, sizeof g_cache); }
