// Calendar conversions and the test clock.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32.h"

namespace {

struct CalendarCase {
  SYSTEMTIME st;  // wDayOfWeek as FileTimeToSystemTime gives it
  ULONGLONG fileTime;
};

// Values worked out independently of the code under test.
const CalendarCase kCalendar[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
    {{1900, 3, 4, 1, 0, 0, 0, 0}, 94405824000000000ull},  // 1900 is not a leap year
    {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
    {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},  // 2000 is
    {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ull},
    {{9999, 12, 5, 31, 23, 59, 59, 999}, 2650467743999990000ull},
    {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
};

// The SYSTEMTIME fields in declaration order are year, month, day of week,
// day; the table lists them that way.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
         a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

std::string Show(const SYSTEMTIME& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u (%u) %02u:%02u:%02u.%03u", s.wYear, s.wMonth, s.wDay,
                s.wDayOfWeek, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds);
  return buf;
}

TEST(Clock, ConvertsKnownDatesBothWays) {
  for (const auto& c : kCalendar) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Show(c.st);
    EXPECT_EQ(plat::FileTimeValue(ft), c.fileTime) << Show(c.st);
    SYSTEMTIME back{};
    FILETIME in = plat::MakeFileTime(c.fileTime);
    ASSERT_TRUE(FileTimeToSystemTime(&in, &back));
    EXPECT_TRUE(SameTime(back, c.st)) << Show(back) << " vs " << Show(c.st);
  }
}

TEST(Clock, RoundTripsEveryFewDaysAcrossTheRange) {
  // A step of 997 days and 7 hours and some milliseconds walks over leap days,
  // century years and every weekday.
  const ULONGLONG step = ((997ull * 24 + 7) * 3600 * 1000 + 123) * 10000;
  for (ULONGLONG v = 0; v < 0x7FFF35F4F06C58F0ull; v += step) {
    FILETIME ft = plat::MakeFileTime(v), back{};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back)) << Show(st);
    ASSERT_EQ(plat::FileTimeValue(back), v) << Show(st);
  }
}

TEST(Clock, RefusesFieldsOutOfRange) {
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
      {2024, 0, 0, 1, 0, 0, 0, 0},   {1900, 2, 0, 29, 0, 0, 0, 0},  {2023, 4, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0},  {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Show(st);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  FILETIME tooLate = plat::MakeFileTime(0x8000000000000000ull);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Clock, TestClockIsSetAdvancedAndSleptThrough) {
  const SYSTEMTIME start{2026, 12, 1, 14, 8, 0, 0, 0};
  ASSERT_TRUE(plat::SetTestClock(start, 1000));
  SYSTEMTIME now{}, local{};
  GetSystemTime(&now);
  GetLocalTime(&local);
  EXPECT_TRUE(SameTime(now, start)) << Show(now);
  EXPECT_TRUE(SameTime(local, start)) << Show(local);
  EXPECT_EQ(GetTickCount(), 1000u);

  plat::AdvanceTestClock(1500);
  // An hour of Sleep passes at once under the test clock.
  Sleep(3600 * 1000);
  EXPECT_EQ(GetTickCount64(), 1000u + 1500u + 3600000u);
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  EXPECT_EQ(plat::FileTimeValue(ft), 134417088000000000ull + (1500ull + 3600000ull) * 10000);
  FILETIME localFt{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &localFt));
  EXPECT_EQ(plat::FileTimeValue(localFt), plat::FileTimeValue(ft));
  GetSystemTime(&now);
  EXPECT_EQ(now.wHour, 9);
  EXPECT_EQ(now.wSecond, 1);
  EXPECT_EQ(now.wMilliseconds, 500);

  // The 32-bit tick count wraps as on Windows; the 64-bit one does not.
  plat::SetTestClock(134417088000000000ull, 0xFFFFFFFFull - 5);
  plat::AdvanceTestClock(10);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  plat::UseRealClock();
  EXPECT_FALSE(plat::TestClockActive());
}

TEST(Clock, RealClockFollowsTheHost) {
  plat::UseRealClock();
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  long long hostSeconds = static_cast<long long>(std::time(nullptr));
  long long ours = static_cast<long long>((plat::FileTimeValue(ft) - plat::kFileTimeUnixEpoch) / 10000000ull);
  EXPECT_LE(std::llabs(ours - hostSeconds), 2);
  ULONGLONG t0 = GetTickCount64();
  Sleep(20);
  ULONGLONG t1 = GetTickCount64();
  EXPECT_GE(t1 - t0, 19u);
  plat::AdvanceTestClock(100000);  // no effect on the real clock
  EXPECT_LT(GetTickCount64() - t1, 50000u);
}

}  // namespace
