// The calling thread's last-error value.
#pragma once
#include "platform/types.h"

extern "C" {
void SetLastError(DWORD code);
DWORD GetLastError();
}
