// The peak of heap bytes in use, for benchmarks whose target is memory per
// input byte, and the heap blocks taken, for those whose calls allocate
// nothing. Every block of the C heap passes through the functions below,
// which replace the C library's for the whole program (the driver's global
// memory and the standard containers both end there) and count the usable
// size of each block. Include in exactly one source file of a benchmark
// program; not for the sanitizer build, whose allocator is its own.
#pragma once
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
void __libc_free(void* p);
}

namespace kvdlbench {

inline std::atomic<std::int64_t> g_heapLive{0};
inline std::atomic<std::int64_t> g_heapPeak{0};
inline std::atomic<std::int64_t> g_heapBlocks{0};  // blocks handed out

inline void HeapCount(std::int64_t delta) {
  const std::int64_t live = g_heapLive.fetch_add(delta, std::memory_order_relaxed) + delta;
  std::int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
  while (live > peak && !g_heapPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}
inline std::int64_t HeapBytes(void* p) {
  if (p == nullptr) return 0;
  return static_cast<std::int64_t>(malloc_usable_size(p));
}
inline void* Taken(void* p) {
  if (p != nullptr) g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// Starts a measurement: the peak so far becomes the bytes in use now.
inline std::int64_t HeapPeakStart() {
  const std::int64_t live = g_heapLive.load(std::memory_order_relaxed);
  g_heapPeak.store(live, std::memory_order_relaxed);
  return live;
}
// Bytes in use at the highest point since HeapPeakStart, above its answer.
inline std::int64_t HeapPeakSince(std::int64_t start) { return g_heapPeak.load(std::memory_order_relaxed) - start; }

// Heap blocks taken per call over count calls of call(): what "allocates
// nothing per call" is checked with, after the timing.
template <typename Call>
double HeapBlocksPerCall(int count, Call call) {
  const std::int64_t before = g_heapBlocks.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) call();
  return static_cast<double>(g_heapBlocks.load(std::memory_order_relaxed) - before) / count;
}

}  // namespace kvdlbench

extern "C" {
void* malloc(std::size_t n) {
  void* p = kvdlbench::Taken(__libc_malloc(n));
  kvdlbench::HeapCount(kvdlbench::HeapBytes(p));
  return p;
}
void* calloc(std::size_t count, std::size_t n) {
  void* p = kvdlbench::Taken(__libc_calloc(count, n));
  kvdlbench::HeapCount(kvdlbench::HeapBytes(p));
  return p;
}
void* realloc(void* old, std::size_t n) {
  const std::int64_t before = kvdlbench::HeapBytes(old);
  void* p = __libc_realloc(old, n);
  if (p != old) kvdlbench::Taken(p);
  // A failed realloc keeps the old block; a size of 0 may free it.
  if (p != nullptr) kvdlbench::HeapCount(kvdlbench::HeapBytes(p) - before);
  else if (n == 0) kvdlbench::HeapCount(-before);
  return p;
}
void free(void* p) {
  kvdlbench::HeapCount(-kvdlbench::HeapBytes(p));
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
  void* p = kvdlbench::Taken(__libc_memalign(alignment, n));
  kvdlbench::HeapCount(kvdlbench::HeapBytes(p));
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
