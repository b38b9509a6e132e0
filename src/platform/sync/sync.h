// Named mutexes shared between the processes of one machine folder, and
// critical sections inside one process.
#pragma once
#include "platform/handles.h"  // CloseHandle
#include "platform/security/security.h"
#include "platform/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Access rights of a mutex (SYNCHRONIZE is in security.h).
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

// A critical section: recursive for its owner, one process only. The lock
// itself lives in a block the initialisation allocates (LockSemaphore).
struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;       // -1 free, 0 owned
  LONG RecursionCount;  // entries of the owning thread
  HANDLE OwningThread;  // thread id of the owner, null when free
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {
// name: null for an unnamed mutex; "Global\" and "Local\" prefixes name the
// one namespace of the machine. A mutex that exists already is opened and the
// last error is ERROR_ALREADY_EXISTS; the initial-owner flag then is ignored.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no process of the machine has the
// mutex open.
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// WAIT_OBJECT_0 acquired; WAIT_ABANDONED acquired after the owner ended
// without releasing; WAIT_TIMEOUT; WAIT_FAILED for a handle that is neither a
// mutex nor a program (process and thread handles: process.h, WAIT_OBJECT_0
// once the program has ended). timeoutMs INFINITE waits for ever.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
// CloseHandle ends a mutex handle without releasing the mutex, as on Windows.
BOOL ReleaseMutex(HANDLE mutex);

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
}
