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

namespace {

TEST(Handles, TokensAreHandlesOfTheTable) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  plat::HandleKind kind{};
  ASSERT_TRUE(plat::HandleKindOf(token, kind));
  EXPECT_EQ(kind, plat::HandleKind::Token);
  // A handle of another kind is not taken for a token.
  HANDLE other = plat::NewHandle(plat::HandleKind::Event, nullptr, nullptr);
  BOOL member = FALSE;
  SID_IDENTIFIER_AUTHORITY world{{0, 0, 0, 0, 0, 1}};
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_FALSE(CheckTokenMembership(other, everyone, &member));
  EXPECT_TRUE(CheckTokenMembership(token, everyone, &member));
  EXPECT_TRUE(member);
  FreeSid(everyone);
  EXPECT_TRUE(CloseHandle(other));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(CloseTokenHandle(token));
}

}  // namespace
