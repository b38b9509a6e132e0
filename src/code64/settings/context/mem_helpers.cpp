// Zero-filled blocks from the global-memory allocator.
#include "code64/settings/context/mem_helpers.h"

#include "platform/memory.h"

namespace {
thread_local int t_allocationsLeft = -1;
thread_local unsigned t_failedAllocations = 0;
}

namespace {
// Runs one allocation through the failure plan and the failure count.
template <typename Allocate>
void* Counted(Allocate allocate) {
  if (t_allocationsLeft == 0) {
    ++t_failedAllocations;
    return nullptr;
  }
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  void* p = allocate();
  if (p == nullptr) ++t_failedAllocations;
  return p;
}
}  // namespace

void* MemAllocZero(std::size_t n) {
  return Counted([n] { return GlobalAlloc(GPTR, n); });
}

void* MemAllocUnzeroed(std::size_t n) {
  return Counted([n] { return GlobalAlloc(GMEM_FIXED, n); });
}

void* MemGrowZero(void* p, std::size_t n) {
  // The block may move (fixed blocks are their own handles).
  return Counted([p, n] { return GlobalReAlloc(p, n, GMEM_MOVEABLE | GMEM_ZEROINIT); });
}

unsigned MemFailedAllocations() { return t_failedAllocations; }

void MemFree(void* p) {
  if (p != nullptr) GlobalFree(p);
}

void MemFailAllocationsAfter(int n) { t_allocationsLeft = n; }
