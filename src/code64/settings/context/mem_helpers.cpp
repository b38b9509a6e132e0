// Zero-filled blocks from the global-memory allocator.
#include "code64/settings/context/mem_helpers.h"

#include "platform/memory.h"

void* MemAllocZero(std::size_t n) { return GlobalAlloc(GPTR, n); }

void MemFree(void* p) {
  if (p != nullptr) GlobalFree(p);
}
