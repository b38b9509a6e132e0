/*
 * Each thread reads back only the code it last stored, initially 0.
 */
#include "platform/lasterror.h"

namespace {
thread_local DWORD t_lastError = 0;
}

extern "C" void SetLastError(DWORD code) { t_lastError = code; }
extern "C" DWORD GetLastError() { return t_lastError; }
