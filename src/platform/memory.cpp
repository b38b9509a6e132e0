// Every global block carries a small header in front of the caller's bytes,
// so GlobalSize answers and GlobalFree can tell a block of ours from a stray
// pointer. A fixed block's handle is its data pointer, as on Windows; a
// moveable block's handle is the header's address with the low bit set, so the
// two kinds never look alike. Virtual regions are mappings of their own,
// recorded with their length so that only a whole region is released.
#include "platform/memory.h"
#include "platform/files/files.h"
#include "platform/gdi/allocation_fault.h"
#include "platform/gdi/fault_plan.h"

#include <sodium.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/lasterror.h"

namespace {

constexpr std::uint32_t kMagic = 0x4B474D42;  // "KGMB"
// Largest block: far beyond any real request, and small enough that the
// header added to it never wraps.
constexpr SIZE_T kMaxBlockBytes = SIZE_T{1} << 40;

struct alignas(16) BlockHeader {
  std::uint32_t magic;
  std::uint32_t flags;
  std::size_t size;
  std::uint32_t locks;
};

BlockHeader* HeaderOf(HGLOBAL mem) {
  auto bits = reinterpret_cast<std::uintptr_t>(mem);
  if (bits < sizeof(BlockHeader)) return nullptr;
  BlockHeader* h = (bits & 1) ? reinterpret_cast<BlockHeader*>(bits - 1)
                              : reinterpret_cast<BlockHeader*>(bits - sizeof(BlockHeader));
  if (reinterpret_cast<std::uintptr_t>(h) % alignof(BlockHeader) != 0) return nullptr;
  if (h->magic != kMagic || ((h->flags & GMEM_MOVEABLE) != 0) != ((bits & 1) != 0)) return nullptr;
  return h;
}

void* DataOf(BlockHeader* h) { return reinterpret_cast<char*>(h) + sizeof(BlockHeader); }

HGLOBAL HandleOf(BlockHeader* h) {
  if (h->flags & GMEM_MOVEABLE) return reinterpret_cast<HGLOBAL>(reinterpret_cast<std::uintptr_t>(h) | 1);
  return DataOf(h);
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > kMaxBlockBytes || plat::FaultHits(plat::FaultPoint::GlobalAlloc, bytes) ||
      plat::AllocationFaultHits()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = std::malloc(sizeof(BlockHeader) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(raw);
  h->magic = kMagic;
  h->flags = flags & (GMEM_MOVEABLE | GMEM_ZEROINIT);
  h->size = bytes;
  h->locks = 0;
  if (flags & GMEM_ZEROINIT) std::memset(DataOf(h), 0, bytes);
  return HandleOf(h);
}

extern "C" HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (bytes > kMaxBlockBytes || plat::AllocationFaultHits()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::size_t old = h->size;
  std::uint32_t keep = h->flags;
  auto* moved = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + bytes));
  if (!moved) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  moved->size = bytes;
  moved->flags = keep;
  if ((flags & GMEM_ZEROINIT) && bytes > old) std::memset(static_cast<char*>(DataOf(moved)) + old, 0, bytes - old);
  return HandleOf(moved);
}

extern "C" HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  h->magic = 0;
  std::free(h);
  return nullptr;
}

extern "C" SIZE_T GlobalSize(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return h->size;
}

extern "C" LPVOID GlobalLock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (h->flags & GMEM_MOVEABLE) ++h->locks;
  return DataOf(h);
}

extern "C" BOOL GlobalUnlock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (h->locks > 0) --h->locks;
  SetLastError(NO_ERROR);
  return h->locks > 0 ? TRUE : FALSE;
}

extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~LMEM_ZEROINIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return GlobalAlloc(GMEM_FIXED | (flags & LMEM_ZEROINIT), bytes);
}

extern "C" HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }

extern "C" PVOID SecureZeroMemory(PVOID ptr, SIZE_T bytes) {
  // A wipe the compiler may not drop as a dead store.
  if (ptr && bytes > 0) sodium_memzero(ptr, bytes);
  return ptr;
}

namespace {

// The live regions of VirtualAlloc2 by start address, with their mapped
// length: VirtualFree releases only a whole region it handed out.
struct VirtualRegionTable {
  std::mutex lock;
  std::map<std::uintptr_t, std::size_t> bytes;
};
VirtualRegionTable& VirtualRegions() {
  static VirtualRegionTable table;
  return table;
}

const HANDLE kThisProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// The address bounds a request asks for; false for a parameter kind or
// value this stand-in does not serve.
bool ReadAddressBounds(const MEM_EXTENDED_PARAMETER* parameters, ULONG count, std::uintptr_t& lowest,
                       std::uintptr_t& highest) {
  lowest = 0;
  highest = UINTPTR_MAX;
  if (count != 0 && parameters == nullptr) return false;
  for (ULONG i = 0; i < count; ++i) {
    if ((parameters[i].Type & 0xFF) != MemExtendedParameterAddressRequirements) return false;
    const auto* r = static_cast<const MEM_ADDRESS_REQUIREMENTS*>(parameters[i].Pointer);
    if (r == nullptr || r->Alignment != 0) return false;
    lowest = reinterpret_cast<std::uintptr_t>(r->LowestStartingAddress);
    if (r->HighestEndingAddress != nullptr) highest = reinterpret_cast<std::uintptr_t>(r->HighestEndingAddress);
    if (lowest > highest) return false;
  }
  return true;
}

}  // namespace

extern "C" PVOID VirtualAlloc2(HANDLE process, PVOID base, SIZE_T bytes, ULONG allocationType, ULONG pageProtection,
                               MEM_EXTENDED_PARAMETER* parameters, ULONG parameterCount) {
  std::uintptr_t lowest = 0, highest = 0;
  if ((process != nullptr && process != kThisProcess) || base != nullptr || bytes == 0 ||
      bytes > kMaxBlockBytes || allocationType != (MEM_COMMIT | MEM_RESERVE) || pageProtection != PAGE_READWRITE ||
      !ReadAddressBounds(parameters, parameterCount, lowest, highest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (plat::AllocationFaultHits()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t length = (bytes + page - 1) / page * page;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_32BIT)
  // The kernel's low window (the first 2 GB) meets any limit at or above it.
  if (highest < UINTPTR_MAX && highest >= 0x7FFFFFFFu) flags |= MAP_32BIT;
#endif
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  if (start < lowest || start + (length - 1) > highest) {
    munmap(p, length);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  VirtualRegionTable& t = VirtualRegions();
  std::lock_guard<std::mutex> hold(t.lock);
  t.bytes[start] = length;
  return p;
}

extern "C" BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD freeType) {
  if (address == nullptr || bytes != 0 || freeType != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  VirtualRegionTable& t = VirtualRegions();
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.bytes.find(reinterpret_cast<std::uintptr_t>(address));
    if (it == t.bytes.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    t.bytes.erase(it);
  }
  munmap(address, length);
  return TRUE;
}

namespace plat {
std::size_t LiveVirtualRegionCount() {
  VirtualRegionTable& t = VirtualRegions();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.bytes.size();
}
}  // namespace plat
