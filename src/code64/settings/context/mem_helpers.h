// Zero-filled heap blocks from the global-memory allocator.
#pragma once
#include <cstddef>
#include <memory>

// A zero-filled block of n bytes, or null.
void* MemAllocZero(std::size_t n);
// The same without the zero fill, for a block the caller fills before
// anything reads it (a file read into it); freed with MemFree.
void* MemAllocUnzeroed(std::size_t n);
// Grows a block of MemAllocZero to n bytes, keeping its bytes and zero-
// filling the new ones; it may move. Null when it cannot: the block is then
// unchanged and still the caller's.
void* MemGrowZero(void* p, std::size_t n);
// Frees a block of MemAllocZero or MemAllocUnzeroed; null is ignored.
void MemFree(void* p);

// A block of MemAllocZero or MemAllocUnzeroed freed however its scope ends,
// also when a later allocation throws.
struct MemFreeBlock {
  void operator()(void* p) const { MemFree(p); }
};
template <typename T = unsigned char>
using MemBlock = std::unique_ptr<T, MemFreeBlock>;

// How many allocations have failed on the calling thread so far: a caller
// whose callees may swallow a failure compares it before and after.
unsigned MemFailedAllocations();

// Tests of out-of-memory paths: on the calling thread, the allocation after
// the next n succeeds no more (n < 0: never fail, the default).
void MemFailAllocationsAfter(int n);
