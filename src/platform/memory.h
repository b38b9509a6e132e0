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
}
