// The calling thread's last-error value.
#pragma once
#include "platform/types.h"

extern "C" {
void SetLastError(DWORD code);
DWORD GetLastError();
}

namespace plat {
// Sets the thread's last error and returns what the failing call answers:
// FALSE, or the given answer (null, INVALID_HANDLE_VALUE, ...).
inline BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}
template <typename T>
T FailWith(DWORD code, T answer) {
  SetLastError(code);
  return answer;
}
}  // namespace plat
