// The driver mutex within a process and between processes, and the cache
// locks.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "code64/settings/context/env_locks.h"
#include "platform/sync/sync.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

using namespace std::chrono_literals;

class DriverMutexTest : public MachineTest {
 protected:
  void SetUp() override { EnvInitLocks(); }
  void TearDown() override { EnvDeleteLocks(); }

  // Whether another thread can take the mutex at once (and gives it back).
  static bool FreeForOthers() {
    return std::async(std::launch::async, [] {
             HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kDriverMutexName);
             if (h == nullptr) return true;  // nobody has it open
             DWORD r = WaitForSingleObject(h, 0);
             if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
             CloseHandle(h);
             return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
           }).get();
  }

  // A context whose work area says whether it uses the mutex.
  struct MutexContext {
    explicit MutexContext(bool useMutex) {
      work.useMutex = useMutex ? 1 : 0;
      ctx.work = &work;
    }
    SettingsWorkArea work{};
    SettingsContext ctx{};
  };
};

TEST_F(DriverMutexTest, ReentrantForItsThread) {
  EnvLockDriverMutex(nullptr);
  EnvLockDriverMutex(nullptr);
  EXPECT_FALSE(FreeForOthers());
  EnvUnlockDriverMutex(nullptr);
  EXPECT_FALSE(FreeForOthers());
  EnvUnlockDriverMutex(nullptr);
  EXPECT_TRUE(FreeForOthers());
}

TEST_F(DriverMutexTest, ContextWithoutMutexNeitherWaitsNorReleases) {
  MutexContext noMutex(false), withMutex(true);
  EnvLockDriverMutex(&withMutex.ctx);
  // Another thread with a no-mutex context goes on at once.
  auto other = std::async(std::launch::async, [&] {
    EnvLockDriverMutex(&noMutex.ctx);
    EnvUnlockDriverMutex(&noMutex.ctx);
    return true;
  });
  ASSERT_EQ(other.wait_for(2s), std::future_status::ready);
  // Its unlock on this thread releases nothing either.
  EnvUnlockDriverMutex(&noMutex.ctx);
  EXPECT_FALSE(FreeForOthers());
  EnvUnlockDriverMutex(&withMutex.ctx);
  EXPECT_TRUE(FreeForOthers());
}

TEST_F(DriverMutexTest, ConcurrentFirstUseSharesOneMutex) {
  std::atomic<int> inside{0}, most{0};
  auto worker = [&] {
    for (int i = 0; i < 50; ++i) {
      EnvLockDriverMutex(nullptr);
      int now = ++inside;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      --inside;
      EnvUnlockDriverMutex(nullptr);
    }
  };
  std::thread a(worker), b(worker), c(worker);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(most.load(), 1);
}

// Runs fn in a forked child; returns its pid.
template <typename Fn>
pid_t Spawn(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

int Join(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(DriverMutexTest, SerialisesTwoProcesses) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = Spawn([&] {
    EnvInitLocks();
    EnvLockDriverMutex(nullptr);
    char c = 'L';
    if (write(toParent[1], &c, 1) != 1) return 2;
    if (read(toChild[0], &c, 1) != 1) return 3;
    EnvUnlockDriverMutex(nullptr);
    EnvDeleteLocks();
    return 0;
  });
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);

  // The child holds it: this process waits until the child lets go.
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    EnvLockDriverMutex(nullptr);
    acquired = true;
    EnvUnlockDriverMutex(nullptr);
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(acquired.load());
  c = 'U';
  ASSERT_EQ(write(toChild[1], &c, 1), 1);
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(Join(pid), 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST_F(DriverMutexTest, AbandonedByAnEndedProcessCountsAsAcquired) {
  pid_t pid = Spawn([] {
    EnvInitLocks();
    EnvLockDriverMutex(nullptr);
    return 0;  // ends holding it
  });
  ASSERT_EQ(Join(pid), 0);
  auto lock = std::async(std::launch::async, [] {
    EnvLockDriverMutex(nullptr);
    EnvUnlockDriverMutex(nullptr);
    return true;
  });
  EXPECT_EQ(lock.wait_for(2s), std::future_status::ready);
}

TEST(CacheLocks, EnterCreatesAMissingLockAndIgnoresOtherNumbers) {
  EnvDeleteLocks();  // as before process attach: neither lock exists
  EnvEnterCacheLock(2);
  auto other = std::async(std::launch::async, [] {
    EnvEnterCacheLock(2);
    EnvLeaveCacheLock(2);
  });
  EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout);
  EnvLeaveCacheLock(2);
  other.get();
  EnvEnterCacheLock(3);
  EnvLeaveCacheLock(0);
  EnvDeleteLocks();
}

}  // namespace
}  // namespace kvdltest
