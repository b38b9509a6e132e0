// The function tables of the job-control stand-in, as it hands them out.
#pragma once
#include <cstdint>
#include <new>

#include "platform/types.h"

// A table's entry answers in codes, as the C library it stands in for does:
// memory that runs out inside a call (the journal line, a session record) is
// ERROR_NOT_ENOUGH_MEMORY, never an exception thrown into the driver.
template <auto Fn>
struct JcNoThrow;
template <typename... Args, DWORD (*Fn)(Args...)>
struct JcNoThrow<Fn> {
  static DWORD Call(Args... args) noexcept {
    try {
      return Fn(args...);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
};

inline constexpr DWORD kJcJobVersion = 517;
inline constexpr DWORD kJcTransformVersion = 642;

struct JcJobTable {
  DWORD (*open)(const WCHAR* printerName, std::uint64_t* session);
  DWORD (*close)(std::uint64_t session);
  DWORD (*get)(std::uint64_t session, DWORD attribute, DWORD kind, void* buffer, DWORD size, DWORD* needed);
  DWORD (*set)(std::uint64_t session, DWORD attribute, DWORD kind, const void* buffer, DWORD size);
  DWORD (*notify)(std::uint64_t session, DWORD fieldId);
  DWORD (*request)(std::uint64_t session, DWORD code, const void* languageRecord);
  DWORD (*bracket)(std::uint64_t session, DWORD first, DWORD second);
  DWORD (*query)(std::uint64_t session, DWORD property, DWORD one, DWORD four, void* buffer, DWORD size,
                 DWORD* needed);
  DWORD (*flags)(std::uint64_t session, DWORD attribute, DWORD* flags);
};

// Interface 642, slots in order:
//  0 open(mode 1, 2 or 4, out handle)                                  0
//  1 close(handle)                                                     0
//  2 setParameter(handle, 256, const WCHAR* const texts[2], 16)        0 (the key of mode 2)
//  3 transform(handle, input bytes, input length, output or null, in/out length)
//        null output: 0 with the length; too small: 122 with the length;
//        else the output bytes (no terminator) and their length.
struct JcTransformTable {
  DWORD (*open)(DWORD mode, std::uint64_t* handle);
  DWORD (*close)(std::uint64_t handle);
  DWORD (*setParameter)(std::uint64_t handle, DWORD id, const void* value, DWORD size);
  DWORD (*transform)(std::uint64_t handle, const void* input, DWORD inputLength, void* output, DWORD* outputLength);
};

const JcTransformTable* JcGetTransformTable();
