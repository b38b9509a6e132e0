// The clock and the calendar arithmetic of FILETIME and SYSTEMTIME.
#include "platform/sync/clock.h"

#include <sched.h>
#include <time.h>

#include <mutex>

#include "platform/lasterror.h"

namespace {

// Keeps one process-wide clock that is either the host's real time or a test value held in g_test,
// and converts between 100-ns counts and calendar fields. Readers take g_mutex, check the active
// flag and return either the stored value or a fresh clock_gettime reading. Calendar conversions
// split a count into whole days since 1601 and a remainder within the day, and FromSystemTime
// rebuilds the count the same way after checking the fields. Sleep takes part too: with the test
// clock active it moves both stored times and returns at once.
struct TestClock {
  bool active = false;
  ULONGLONG fileTime = 0;  // system time, 100-ns units since 1601
  ULONGLONG tickMs = 0;
};

// Guards g_test. It is not recursive, so a function holding it must not call another that locks
// it.
std::mutex g_mutex;
TestClock g_test;

constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerDay = 86400ull * 1000 * kTicksPerMs;
// The largest FILETIME FileTimeToSystemTime takes (a signed 64-bit value,
// in September 30828); SystemTimeToFileTime takes years up to 30827 only, as
// on Windows.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;
constexpr int kMaxYear = 30827;

ULONGLONG RealFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return plat::kFileTimeUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ull +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

ULONGLONG RealTickMs() {
  timespec ts{};
  // CLOCK_BOOTTIME also counts time the machine spent suspended, which CLOCK_MONOTONIC leaves out.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000ull;
}

ULONGLONG NowFileTime() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_test.active ? g_test.fileTime : RealFileTime();
}

// Days since 1601-01-01 of a proleptic Gregorian date, and back; 1601 starts
// a 400-year cycle, which keeps the arithmetic to whole cycles.
constexpr long long kDaysPer400 = 146097;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

long long DaysFromCivil(int year, int month, int day) {
  long long y = year - 1601;
  long long days = (y / 400) * kDaysPer400;
  y %= 400;
  // No y / 400 term is needed because y is below 400 here. For 1970-01-01, y is 369: 134685 + 92 -
  // 3 = 134774 days, which matches kFileTimeUnixEpoch.
  days += y * 365 + y / 4 - y / 100;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

void CivilFromDays(long long days, WORD& year, WORD& month, WORD& day) {
  long long y = 1601 + (days / kDaysPer400) * 400;
  days %= kDaysPer400;
  // Runs at most 400 times, since days is already less than one cycle. What remains is the
  // zero-based day within year y.
  while (true) {
    int len = IsLeap(static_cast<int>(y)) ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++y;
  }
  int m = 1;
  while (days >= DaysInMonth(static_cast<int>(y), m)) {
    days -= DaysInMonth(static_cast<int>(y), m);
    ++m;
  }
  year = static_cast<WORD>(y);
  month = static_cast<WORD>(m);
  day = static_cast<WORD>(days + 1);
}

void ToSystemTime(ULONGLONG ft, SYSTEMTIME& st) {
  long long days = static_cast<long long>(ft / kTicksPerDay);
  ULONGLONG rest = ft % kTicksPerDay;
  CivilFromDays(days, st.wYear, st.wMonth, st.wDay);
  // 1601-01-01 was a Monday (Sunday is 0).
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  // Drops anything below a millisecond, so a round trip through SYSTEMTIME can lose up to 9999
  // units.
  ULONGLONG ms = rest / kTicksPerMs;
  st.wHour = static_cast<WORD>(ms / 3600000);
  st.wMinute = static_cast<WORD>(ms / 60000 % 60);
  st.wSecond = static_cast<WORD>(ms / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
}

bool FromSystemTime(const SYSTEMTIME& st, ULONGLONG& ft) {
  // The month is checked before DaysInMonth uses it as an index, so the order of these tests
  // matters.
  if (st.wYear < 1601 || st.wYear > kMaxYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  ULONGLONG days = static_cast<ULONGLONG>(DaysFromCivil(st.wYear, st.wMonth, st.wDay));
  ULONGLONG ms = ((st.wHour * 60ull + st.wMinute) * 60ull + st.wSecond) * 1000ull + st.wMilliseconds;
  ft = days * kTicksPerDay + ms * kTicksPerMs;
  return true;
}

}  // namespace

namespace plat {

void SetTestClock(ULONGLONG utcNowFileTime, ULONGLONG tickMs) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test = TestClock{true, utcNowFileTime, tickMs};
}

bool SetTestClock(const SYSTEMTIME& utcNow, ULONGLONG tickMs) {
  ULONGLONG ft = 0;
  if (!FromSystemTime(utcNow, ft)) return false;
  // Called without g_mutex held, because this overload takes it itself.
  SetTestClock(ft, tickMs);
  return true;
}

void AdvanceTestClock(ULONGLONG ms) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_test.active) return;
  g_test.fileTime += ms * kTicksPerMs;
  g_test.tickMs += ms;
}

void UseRealClock() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test = TestClock{};
}

bool TestClockActive() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_test.active;
}

}  // namespace plat

extern "C" ULONGLONG GetTickCount64() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_test.active ? g_test.tickMs : RealTickMs();
}

// Keeps the low 32 bits: 4294967296 ms reads as 0. Unsigned differences stay right across one
// wrap.
extern "C" DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

extern "C" void GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft) *ft = plat::MakeFileTime(NowFileTime());
}

extern "C" void GetSystemTime(LPSYSTEMTIME st) {
  if (st) ToSystemTime(NowFileTime(), *st);
}

extern "C" void GetLocalTime(LPSYSTEMTIME st) { GetSystemTime(st); }

extern "C" BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // The null tests come first because FileTimeValue dereferences ft.
  if (!ft || !st || plat::FileTimeValue(*ft) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToSystemTime(plat::FileTimeValue(*ft), *st);
  return TRUE;
}

extern "C" BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  ULONGLONG value = 0;
  // Converts into a local, so *ft is untouched when the call fails.
  if (!st || !ft || !FromSystemTime(*st, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ft = plat::MakeFileTime(value);
  return TRUE;
}

extern "C" BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local = *ft;
  return TRUE;
}

extern "C" void Sleep(DWORD ms) {
  {
    // The lock ends with this block, so a real wait below doesn't hold up other clock users.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_test.active) {
      // kTicksPerMs is 64-bit, so the product can't overflow for any DWORD.
      g_test.fileTime += ms * kTicksPerMs;
      g_test.tickMs += ms;
      return;
    }
  }
  if (ms == 0) {
    sched_yield();
    return;
  }
  // 2500 ms becomes 2 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep writes the time left into ts, so the retry waits only
  // for the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
