#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sync/fork_fresh.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

constexpr const char16_t* kName = u"Global\\KvdlMutexTse";

class MutexTest : public MachineTest {
 protected:
  // Runs fn in a forked child and returns its exit code (-1 when it did not exit).
  template <typename Fn>
  static pid_t Spawn(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    return pid;
  }
  static int Join(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(MutexTest, RecursiveForTheOwnerAndRefusesOtherReleasers) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);

  // Another thread can neither take it nor release it.
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }).join();

  // A second handle names the same mutex.
  HANDLE again = CreateMutexW(nullptr, TRUE, u"Global\\KvdlMutexTse");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Local\\KvdlMutexTse");
  ASSERT_NE(opened, nullptr);

  EXPECT_TRUE(ReleaseMutex(opened));
  EXPECT_TRUE(ReleaseMutex(h));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(again));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0); ReleaseMutex(again); }).join();

  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(h));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST_F(MutexTest, OpenOfAnUnknownNameFails) {
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\NoSuchMutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\a\\b"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
}

TEST_F(MutexTest, WorksBetweenProcesses) {
  HANDLE h = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(h, nullptr);
  int toChild[2];
  int toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  // The child finds the mutex taken and says so; only then does the parent
  // let go (a fixed pause raced with a slow child on a loaded machine), and
  // the child's second wait gets the mutex.
  pid_t pid = Spawn([&] {
    close(toChild[1]);
    close(toParent[0]);
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, kName);
    if (!m) return 10;
    if (WaitForSingleObject(m, 30) != WAIT_TIMEOUT) return 11;
    if (write(toParent[1], "t", 1) != 1) return 15;
    char c;
    if (read(toChild[0], &c, 1) != 1) return 12;
    if (WaitForSingleObject(m, 5000) != WAIT_OBJECT_0) return 13;
    if (!ReleaseMutex(m)) return 14;
    return 0;
  });
  ASSERT_GT(pid, 0);
  close(toChild[0]);
  close(toParent[1]);
  char seen = 0;
  EXPECT_EQ(read(toParent[0], &seen, 1), 1);
  close(toParent[0]);
  EXPECT_TRUE(ReleaseMutex(h));
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  close(toChild[1]);
  EXPECT_EQ(Join(pid), 0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ReleaseMutex(h);
  CloseHandle(h);
}

TEST_F(MutexTest, AbandonedByAProcessCountsAsAcquired) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  // The child takes the mutex twice and ends without releasing it.
  pid_t pid = Spawn([] {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, kName);
    if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 1;
    return WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0 ? 0 : 2;
  });
  ASSERT_EQ(Join(pid), 0);
  EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_ABANDONED);
  // Now owned once by this thread, and sound again after the release.
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexTest, AbandonedByAThread) {
  HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(h, nullptr);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST(CriticalSectionTest, ExcludesOtherThreadsAndNests) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);
      long seen = counter;
      counter = seen + 1;
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(cs.RecursionCount, 0);
  DeleteCriticalSection(&cs);
}

// The thread id is asked for once per thread: another thread keeps its own,
// and the one thread of a forked child has the child's id, so a critical
// section the child enters is owned by it and a stray leave is still refused.
TEST(CriticalSectionTest, OwnerIsTheCallingThreadAlsoInAForkedChild) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, static_cast<DWORD>(gettid()));
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, mine);
  EXPECT_NE(other, 0u);

  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0));
  pid_t pid = fork();
  if (pid == 0) {
    if (GetCurrentThreadId() != static_cast<DWORD>(getpid())) _exit(1);
    EnterCriticalSection(&cs);
    if (cs.OwningThread != reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(getpid()))) _exit(2);
    LeaveCriticalSection(&cs);
    _exit(cs.RecursionCount == 0 && cs.OwningThread == nullptr ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  DeleteCriticalSection(&cs);
}

// A per-process state kept by ForkFreshState; Tag makes each row's state its
// own, so that a row's first use comes where the row says.
template <int Tag>
struct ForkProbe {
  int notifyFd = -1;
};

// Every thread of a process is given the one state; a child of fork is given
// a state of its own from its first ask on (its parent's may have been left
// half changed, its lock held by a thread the child lacks), with the
// parent's instance closed in the child only; the parent keeps its state.
// Child exit codes: 1 the parent's state, 2 another state on a later ask,
// 3 another state in another thread, 4 the parent's instance still open,
// 5 the state made in the child not fresh.
template <int Tag>
void CheckForkFreshState(bool usedBeforeFork, bool holdsInstance) {
  using Probe = ForkProbe<Tag>;
  Probe* before = nullptr;
  int instance = -1;
  if (usedBeforeFork) {
    before = &plat::detail::ForkFreshState<Probe>();
    Probe* fromThread = nullptr;
    std::thread([&] { fromThread = &plat::detail::ForkFreshState<Probe>(); }).join();
    EXPECT_EQ(fromThread, before);
    EXPECT_EQ(&plat::detail::ForkFreshState<Probe>(), before);
    if (holdsInstance) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      close(ends[1]);
      instance = ends[0];
      before->notifyFd = instance;
    }
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Probe* mine = &plat::detail::ForkFreshState<Probe>();
    if (before != nullptr && mine == before) _exit(1);
    if (&plat::detail::ForkFreshState<Probe>() != mine) _exit(2);
    Probe* fromThread = nullptr;
    std::thread([&] { fromThread = &plat::detail::ForkFreshState<Probe>(); }).join();
    if (fromThread != mine) _exit(3);
    if (instance >= 0 && fcntl(instance, F_GETFD) != -1) _exit(4);
    _exit(mine->notifyFd == -1 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  if (usedBeforeFork) {
    EXPECT_EQ(&plat::detail::ForkFreshState<Probe>(), before);
  }
  if (instance >= 0) {
    EXPECT_NE(fcntl(instance, F_GETFD), -1) << "the parent's instance was closed";
    close(instance);
  }
}

TEST(ForkFreshStateTest, OneStatePerProcessAndAFreshOneInEachChild) {
  const struct {
    const char* label;
    void (*check)();
  } rows[] = {
      {"first asked for in the child", [] { CheckForkFreshState<0>(false, false); }},
      {"asked for before the fork, no instance held", [] { CheckForkFreshState<1>(true, false); }},
      {"asked for before the fork, holding an instance", [] { CheckForkFreshState<2>(true, true); }},
      {"a second fork after the first", [] { CheckForkFreshState<2>(true, true); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    row.check();
  }
}

}  // namespace
