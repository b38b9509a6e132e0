// The interface an output filter plug-in hands out for version 256: a packed
// byte image of a 32-bit header (the version) and seven function pointers
// without gaps, so every pointer sits at an unaligned offset. It is read and
// written only with memcpy, never through a structure.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/types.h"

inline constexpr const char* kFilterGetInterface = "IKVDLGetInterface";
inline constexpr const char* kFilterDisposeInterface = "IKVDLDisposeInterface";
inline constexpr DWORD kFilterInterfaceVersion = 256;

enum class FilterSlot : std::size_t { Open, Close, StartDoc, EndDoc, StartPage, EndPage, Write, Count };
inline constexpr std::size_t kFilterTableBytes = 4 + static_cast<std::size_t>(FilterSlot::Count) * sizeof(void*);
static_assert(kFilterTableBytes == 60);
inline constexpr std::size_t FilterSlotOffset(FilterSlot slot) {
  return 4 + static_cast<std::size_t>(slot) * sizeof(void*);
}

// chain: the install paths of the filters in chain order (the first one's
// too), the output DLL's path, then a null entry; *output receives the
// filter's handle.
using PFN_FilterOpen = BOOL (*)(ULONG_PTR* output, char** chain);
using PFN_FilterStartDoc = void (*)(ULONG_PTR output, HANDLE printer, DWORD jobId);
using PFN_FilterCall = void (*)(ULONG_PTR output);  // close, end doc, start page
using PFN_FilterEndPage = BOOL (*)(ULONG_PTR output);
using PFN_FilterWrite = BOOL (*)(ULONG_PTR output, LPVOID bytes, DWORD count, LPDWORD written);
using PFN_IKVDLGetInterface = BOOL (*)(DWORD version, void** table);
using PFN_IKVDLDisposeInterface = void (*)(void* table);

template <typename Fn>
Fn ReadFilterSlot(const void* table, FilterSlot slot) {
  Fn fn;
  std::memcpy(&fn, static_cast<const BYTE*>(table) + FilterSlotOffset(slot), sizeof fn);
  return fn;
}

template <typename Fn>
void WriteFilterSlot(void* table, FilterSlot slot, Fn fn) {
  std::memcpy(static_cast<BYTE*>(table) + FilterSlotOffset(slot), &fn, sizeof fn);
}
