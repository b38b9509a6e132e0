// The kernel-object handle table of the process. Every HANDLE the platform
// hands out (files, mappings, find searches, mutexes, printers, ...) is a row
// here: its kind, the object behind it and the function that releases the
// object. CloseHandle and the kind-specific close calls (FindClose,
// ClosePrinter, ...) end a row and run its close function.
#pragma once
#include "platform/types.h"

namespace plat {

// What a handle refers to. Kinds that Windows closes with CloseHandle say so
// in HandleClosable; the others have their own close call.
enum class HandleKind : DWORD {
  File = 1,
  FileMapping,
  FindFile,
  Mutex,
  Event,
  Semaphore,
  Thread,
  Process,
  Token,
  Printer,
  ClientToken,  // RevertToPrinterSelf's token: the identity to return to
};

// Whether CloseHandle may close a handle of this kind (a find search or a
// printer has its own close call and CloseHandle refuses it, as on Windows).
bool HandleClosable(HandleKind kind);

// Releases the object of a handle when its row ends; returns FALSE with the
// last error set when the release failed (the row ends anyway).
using HandleCloseFn = BOOL (*)(void* object);

// Adds a row that takes over object and returns its handle (never
// INVALID_HANDLE_VALUE; values are not reused within a process, so a stale
// handle stays invalid). The row owns the object from this call on: closeFn
// releases it when the row ends, or at once when the table cannot take the
// row for want of memory, and the answer is then null with
// ERROR_NOT_ENOUGH_MEMORY. So a caller hands over a made object in the call
// (`NewHandle(kind, fn, made.release())`) and keeps nothing to undo. A null
// closeFn leaves the object to outlive its rows (the named mutexes).
HANDLE NewHandle(HandleKind kind, HandleCloseFn closeFn, void* object) noexcept;

// The object of a handle of the given kind, or null with ERROR_INVALID_HANDLE
// when the handle is unknown or of another kind. The object stays valid until
// the handle is closed; closing a handle while another thread uses it is the
// caller's fault, as on Windows.
void* HandleObject(HANDLE h, HandleKind kind);

// Whether a handle is open, and its kind.
bool HandleKindOf(HANDLE h, HandleKind& kind);

// Ends the row of a handle of the given kind and runs its close function
// (FindClose, ClosePrinter and similar calls are built on this). FALSE with
// ERROR_INVALID_HANDLE when the handle is unknown or of another kind.
BOOL CloseHandleOf(HANDLE h, HandleKind kind);

// Number of open handles (leak checks in tests).
std::size_t OpenHandleCount();

}  // namespace plat

extern "C" {
// Closes a handle of any kind that HandleClosable allows.
BOOL CloseHandle(HANDLE h);
}
