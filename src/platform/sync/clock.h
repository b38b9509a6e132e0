// Time: the tick count, the system and local time, file-time conversions and
// Sleep. Everything reads one clock: real time, or a test clock that a test
// sets and advances (Sleep then advances it instead of waiting). Local time
// is UTC on this machine.
#pragma once
#include "platform/types.h"

extern "C" {
// Milliseconds since the machine started; GetTickCount wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The current time as calendar fields (UTC, and local = UTC) or as a FILETIME
// (100-ns intervals since 1 January 1601 UTC).
void GetSystemTime(LPSYSTEMTIME st);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
// Conversions; fail with ERROR_INVALID_PARAMETER for a time outside the
// FILETIME range (years 1601 to 30827) or a field out of range. wDayOfWeek is
// filled by FileTimeToSystemTime and ignored by SystemTimeToFileTime.
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
// Waits ms milliseconds (0 yields the processor); under the test clock it
// advances the clock instead.
void Sleep(DWORD ms);
}

namespace plat {

// 100-ns intervals between 1601-01-01 and 1970-01-01 (the Unix epoch).
inline constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ull;

inline ULONGLONG FileTimeValue(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME MakeFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Switches this process to the test clock: the system time is utcNow (a
// FILETIME value, or calendar fields) and the tick count tickMs. It stands
// still until advanced. A SYSTEMTIME that SystemTimeToFileTime refuses leaves
// the clock as it was and returns false.
void SetTestClock(ULONGLONG utcNowFileTime, ULONGLONG tickMs = 0);
bool SetTestClock(const SYSTEMTIME& utcNow, ULONGLONG tickMs = 0);
// Moves the test clock (system time and tick count) forward; no effect on
// the real clock.
void AdvanceTestClock(ULONGLONG ms);
// Back to real time.
void UseRealClock();
bool TestClockActive();

}  // namespace plat
