// The handle table shared by every kind of kernel object.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

int g_closed = 0;
BOOL CountClose(void* object) {
  g_closed += *static_cast<int*>(object);
  return TRUE;
}

TEST(Handles, CloseDispatchesByKindOnce) {
  g_closed = 0;
  std::size_t before = plat::OpenHandleCount();
  int one = 1, ten = 10;
  HANDLE mutex = plat::NewHandle(plat::HandleKind::Mutex, CountClose, &one);
  HANDLE printer = plat::NewHandle(plat::HandleKind::Printer, CountClose, &ten);
  ASSERT_NE(mutex, nullptr);
  ASSERT_NE(mutex, INVALID_HANDLE_VALUE);
  ASSERT_NE(mutex, printer);
  EXPECT_EQ(plat::OpenHandleCount(), before + 2);

  // The object is found only under its own kind.
  EXPECT_EQ(plat::HandleObject(mutex, plat::HandleKind::Mutex), &one);
  SetLastError(0);
  EXPECT_EQ(plat::HandleObject(mutex, plat::HandleKind::File), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // CloseHandle refuses kinds with their own close call.
  EXPECT_FALSE(CloseHandle(printer));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(plat::CloseHandleOf(printer, plat::HandleKind::Mutex));
  EXPECT_TRUE(plat::CloseHandleOf(printer, plat::HandleKind::Printer));
  EXPECT_EQ(g_closed, 10);

  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_EQ(g_closed, 11);
  // A closed handle stays invalid; its value is not handed out again.
  EXPECT_FALSE(CloseHandle(mutex));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE next = plat::NewHandle(plat::HandleKind::Event, nullptr, nullptr);
  EXPECT_NE(next, mutex);
  EXPECT_TRUE(CloseHandle(next));
  EXPECT_EQ(g_closed, 11);
  EXPECT_EQ(plat::OpenHandleCount(), before);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

}  // namespace
