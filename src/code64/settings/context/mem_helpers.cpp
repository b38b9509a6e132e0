// Zero-filled blocks from the global-memory allocator.
#include "code64/settings/context/mem_helpers.h"

#include "platform/memory.h"

namespace {
thread_local int t_allocationsLeft = -1;
thread_local unsigned t_failedAllocations = 0;
}

namespace {
void* Alloc(std::size_t n, UINT flags) {
  if (t_allocationsLeft == 0) {
    ++t_failedAllocations;
    return nullptr;
  }
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  void* p = GlobalAlloc(flags, n);
  if (p == nullptr) ++t_failedAllocations;
  return p;
}
}  // namespace

void* MemAllocZero(std::size_t n) { return Alloc(n, GPTR); }

void* MemAllocUnzeroed(std::size_t n) { return Alloc(n, GMEM_FIXED); }

unsigned MemFailedAllocations() { return t_failedAllocations; }

void MemFree(void* p) {
  if (p != nullptr) GlobalFree(p);
}

void MemFailAllocationsAfter(int n) { t_allocationsLeft = n; }
