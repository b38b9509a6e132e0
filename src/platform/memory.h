// Global memory: the allocator the driver's blocks come from.
#pragma once
#include "platform/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Local memory: fixed blocks from the same allocator, for buffers that a
// system call hands out and the caller frees with LocalFree.
inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Virtual memory: page-granular regions the caller places, for blocks that
// must lie below an address limit (page protections: platform/files/files.h).
inline constexpr ULONG MEM_COMMIT = 0x00001000;
inline constexpr ULONG MEM_RESERVE = 0x00002000;
inline constexpr ULONG MEM_RELEASE = 0x00008000;

// The extended parameter kinds of VirtualAlloc2 this stand-in knows.
enum MEM_EXTENDED_PARAMETER_TYPE : DWORD64 {
  MemExtendedParameterInvalidType = 0,
  MemExtendedParameterAddressRequirements = 1,
};
// Where a region may lie: null members leave that side free; the alignment
// must be 0 (page alignment).
struct MEM_ADDRESS_REQUIREMENTS {
  PVOID LowestStartingAddress;
  PVOID HighestEndingAddress;  // the last byte the region may use
  SIZE_T Alignment;
};
struct MEM_EXTENDED_PARAMETER {
  DWORD64 Type;  // MEM_EXTENDED_PARAMETER_TYPE in the low 8 bits
  union {
    DWORD64 ULong64;
    PVOID Pointer;
    SIZE_T Size;
    HANDLE Handle;
    ULONG ULong;
  };
};
static_assert(sizeof(MEM_EXTENDED_PARAMETER) == 16);

extern "C" {
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL mem);  // null on success, as on Windows
SIZE_T GlobalSize(HGLOBAL mem);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// Only fixed blocks: any flag other than LMEM_ZEROINIT is refused
// (ERROR_INVALID_PARAMETER).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL mem);  // null on success, as on Windows
// Zeroes memory that held a secret. A call into the platform library, so the
// compiler cannot drop it as a store to memory that is about to die.
PVOID SecureZeroMemory(PVOID ptr, SIZE_T bytes);

// A committed, zero-filled read-write region of the current process (process
// null or GetCurrentProcess()) at an address of the system's choice (base
// must be null), MEM_COMMIT | MEM_RESERVE. An address-requirements parameter
// keeps the whole region inside its bounds; a region that cannot be had there
// fails with ERROR_NOT_ENOUGH_MEMORY, a request this stand-in does not serve
// with ERROR_INVALID_PARAMETER. null on failure.
PVOID VirtualAlloc2(HANDLE process, PVOID base, SIZE_T bytes, ULONG allocationType, ULONG pageProtection,
                    MEM_EXTENDED_PARAMETER* parameters, ULONG parameterCount);
// Releases a whole region VirtualAlloc2 handed out: MEM_RELEASE with size 0
// and the region's start address; anything else fails with
// ERROR_INVALID_PARAMETER (ERROR_INVALID_ADDRESS for an address that starts
// no live region) and frees nothing.
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD freeType);
}

namespace plat {
// The regions of VirtualAlloc2 not yet released (leak checks of tests).
std::size_t LiveVirtualRegionCount();
}  // namespace plat
