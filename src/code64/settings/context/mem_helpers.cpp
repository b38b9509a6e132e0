// Zero-filled blocks from the global-memory allocator.
#include "code64/settings/context/mem_helpers.h"

#include "platform/memory.h"

namespace {
thread_local int t_allocationsLeft = -1;
}

void* MemAllocZero(std::size_t n) {
  if (t_allocationsLeft == 0) return nullptr;
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  return GlobalAlloc(GPTR, n);
}

void MemFree(void* p) {
  if (p != nullptr) GlobalFree(p);
}

void MemFailAllocationsAfter(int n) { t_allocationsLeft = n; }
