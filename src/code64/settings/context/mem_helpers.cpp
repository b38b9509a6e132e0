// Zero-filled blocks from the global-memory allocator.
#include "code64/settings/context/mem_helpers.h"

#include "platform/memory.h"

namespace {
thread_local int t_allocationsLeft = -1;
thread_local unsigned t_failedAllocations = 0;
}

void* MemAllocZero(std::size_t n) {
  if (t_allocationsLeft == 0) {
    ++t_failedAllocations;
    return nullptr;
  }
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  void* p = GlobalAlloc(GPTR, n);
  if (p == nullptr) ++t_failedAllocations;
  return p;
}

unsigned MemFailedAllocations() { return t_failedAllocations; }

void MemFree(void* p) {
  if (p != nullptr) GlobalFree(p);
}

void MemFailAllocationsAfter(int n) { t_allocationsLeft = n; }
