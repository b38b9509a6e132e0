// The edge of every exported function of the driver's DLLs (and of the hook
// table and callbacks they hand out): the callers are C programs, the
// spooler and the graphics engine, and an exception that left a function
// would end their process. The body runs inside a guard; an exception (in
// practice memory that ran out) becomes the function's failure value, with
// the thread's last error saying why. Whatever the body held is released by
// its own scopes on the way out.
#pragma once
#include <new>
#include <type_traits>

#include "platform/lasterror.h"
#include "platform/types.h"

// Called in a handler: the thread's last error for the exception being
// handled (memory that ran out, or anything else).
inline void KvdlNoteException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_FUNCTION);
  }
}

// The failure value when the body throws.
template <typename R, typename Body>
R KvdlGuardExport(R failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    KvdlNoteException();
  }
  return failure;
}

// A function without a result: the failure shows only in the last error.
template <typename Body>
void KvdlGuardExportVoid(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    KvdlNoteException();
  }
}
