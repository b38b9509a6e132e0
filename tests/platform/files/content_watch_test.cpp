// Content watches on the path cache's notices: what makes a watched file
// count as changed, what a watch is refused for, and how a stretch of reads
// shares one read of the notices.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/files/path_cache.h"
#include "platform/profile/profile_scope.h"
#include "platform/registry/registry_scope.h"
#include "platform/spooler/spool_scope.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;
using plat::detail::ContentUnchanged;
using plat::detail::ContentWatch;

constexpr const char16_t* kFile = u"C:\\Data\\watched.ini";
constexpr const char16_t* kBeside = u"C:\\Data\\beside.ini";

void WriteHost(const std::string& host, const std::string& bytes, int flags = O_TRUNC) {
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | flags, 0644);
  ASSERT_GE(fd, 0) << host;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

class ContentWatchTest : public MachineTest {
 protected:
  void SetUp() override {
    machine_.WriteFile(kFile, "[s]\r\nk=1\r\n");
    machine_.WriteFile(kBeside, "[s]\r\nk=1\r\n");
    host_ = machine_.Host(kFile);
    beside_ = machine_.Host(kBeside);
    folder_ = host_.substr(0, host_.rfind('/'));
  }
  void TearDown() override { plat::SetLookupCachesEnabled(true); }
  std::string host_, beside_, folder_;
};

// Every change to the file, made behind the platform's back, by this
// process or another, makes it count as changed; a change to another file
// of its folder does not.
TEST_F(ContentWatchTest, AWatchedFileCountsAsChangedAfterAnyChangeToItOrItsWay) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool changed;
  };
  const std::string other = "[s]\r\nk=2\r\n";
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"written in place, same size", [&] { WriteHost(host_, other, 0); }, true},
      {"appended to", [&] { WriteHost(host_, "x", O_APPEND); }, true},
      {"cut", [&] { ASSERT_EQ(truncate(host_.c_str(), 3), 0); }, true},
      {"its mode changed", [&] { ASSERT_EQ(chmod(host_.c_str(), 0600), 0); }, true},
      {"its times set", [&] {
         const timespec times[2] = {{1, 0}, {1, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, host_.c_str(), times, 0), 0);
       }, true},
      {"replaced by a rename", [&] {
         WriteHost(folder_ + "/new.tmp", other);
         ASSERT_EQ(rename((folder_ + "/new.tmp").c_str(), host_.c_str()), 0);
       }, true},
      {"removed", [&] { ASSERT_EQ(unlink(host_.c_str()), 0); }, true},
      {"given a second name", [&] { ASSERT_EQ(link(host_.c_str(), (machine_.root() + "/second").c_str()), 0); }, true},
      {"its folder moved away and back", [&] {
         ASSERT_EQ(rename(folder_.c_str(), (folder_ + ".away").c_str()), 0);
         ASSERT_EQ(rename((folder_ + ".away").c_str(), folder_.c_str()), 0);
       }, true},
      {"written by another process", [&] {
         EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
           const int fd = open(host_.c_str(), O_WRONLY);
           const bool ok = fd >= 0 && write(fd, "[", 1) == 1;
           if (fd >= 0) close(fd);
           return ok;
         }));
       }, true},
      {"a file beside it written", [&] { WriteHost(beside_, other); }, false},
      {"a file beside it made and removed", [&] {
         WriteHost(folder_ + "/third.ini", other);
         ASSERT_EQ(unlink((folder_ + "/third.ini").c_str()), 0);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(machine_.root() + "/second");
    machine_.WriteFile(kFile, "[s]\r\nk=1\r\n");
    const std::uint64_t token = ContentWatch(host_);
    ASSERT_NE(token, 0u);
    EXPECT_TRUE(ContentUnchanged(host_, token));
    c.change();
    EXPECT_EQ(ContentUnchanged(host_, token), !c.changed);
    // A new watch after the change vouches for the file as it is now.
    if (std::filesystem::exists(host_)) {
      const std::uint64_t again = ContentWatch(host_);
      EXPECT_TRUE(ContentUnchanged(host_, again));
    }
  }
}

// A missing file's watch holds until a file of that name is made; a file
// that cannot be kept true by notices gets no watch.
TEST_F(ContentWatchTest, AMissingFileIsWatchedForItsMakingAndLinksAreNeverWatched) {
  const std::string missing = folder_ + "/later.ini";
  const std::uint64_t token = ContentWatch(missing);
  ASSERT_NE(token, 0u);
  WriteHost(folder_ + "/other.ini", "x");
  EXPECT_TRUE(ContentUnchanged(missing, token));
  WriteHost(missing, "x");
  EXPECT_FALSE(ContentUnchanged(missing, token));

  ASSERT_EQ(symlink(host_.c_str(), (folder_ + "/link.ini").c_str()), 0);
  struct Refused {
    const char* what;
    std::string host;
  };
  const Refused refused[] = {
      {"a link", folder_ + "/link.ini"},
      {"a folder that does not exist", folder_ + "/none/x.ini"},
      {"outside the machine folder", "/tmp/x.ini"},
      {"the machine folder's own name", machine_.root()},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ContentWatch(r.host), 0u);
    EXPECT_FALSE(ContentUnchanged(r.host, 0));
  }
  // A child of fork trusts none of its parent's watches.
  const std::uint64_t parents = ContentWatch(host_);
  ASSERT_TRUE(ContentUnchanged(host_, parents));
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) { return !ContentUnchanged(host_, parents); }));
  EXPECT_TRUE(ContentUnchanged(host_, parents));
  // With the lookup caches off nothing is watched and no watch vouches.
  const std::uint64_t before = ContentWatch(host_);
  plat::SetLookupCachesEnabled(false);
  EXPECT_EQ(ContentWatch(host_), 0u);
  EXPECT_FALSE(ContentUnchanged(host_, before));
}

// Within a stretch of reads (any store's read scope open) the notices are
// read once: a change made behind the platform's back after that read is
// seen once the stretch ends, or as soon as this process changes or learns
// of a change, maps a path for other than a read, or lifts its scopes for a
// wait. Outside a stretch every check reads them.
TEST_F(ContentWatchTest, AStretchOfReadsReadsTheNoticesOnceUntilAChangeIsNoted) {
  struct Case {
    const char* what;
    std::function<void(std::uint64_t token)> within;  // done within the stretch after the change
    bool seenWithin;
  };
  const Case cases[] = {
      {"nothing", [](std::uint64_t) {}, false},
      {"another thread's check, which reads the notices",
       [this](std::uint64_t token) {
         std::thread([&] { EXPECT_FALSE(ContentUnchanged(host_, token)); }).join();
       },
       true},
      {"a profile write of another file",
       [](std::uint64_t) { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"3", kBeside)); }, true},
      {"a registry write", [](std::uint64_t) {
         HKEY key = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Watch", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &key, nullptr), ERROR_SUCCESS);
         DWORD one = 1;
         EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
         RegCloseKey(key);
       }, true},
      {"a file opened for writing", [](std::uint64_t) {
         HANDLE f = CreateFileW(u"C:\\Data\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         ASSERT_NE(f, INVALID_HANDLE_VALUE);
         CloseHandle(f);
       }, true},
      {"the thread's spooler scope lifted", [](std::uint64_t) { plat::SpoolReadPause pause; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile(kFile, "[s]\r\nk=1\r\n");
    const std::uint64_t token = ContentWatch(host_);
    ASSERT_NE(token, 0u);
    {
      plat::SpoolReadScope outer;
      plat::ProfileReadScope inner;
      ASSERT_TRUE(ContentUnchanged(host_, token));
      WriteHost(host_, "[s]\r\nk=2\r\n", 0);
      EXPECT_TRUE(ContentUnchanged(host_, token));  // answered from the stretch's read
      c.within(token);
      EXPECT_EQ(ContentUnchanged(host_, token), !c.seenWithin);
    }
    EXPECT_FALSE(ContentUnchanged(host_, token));
  }
  // Outside a stretch the next check sees a change at once.
  const std::uint64_t token = ContentWatch(host_);
  ASSERT_TRUE(ContentUnchanged(host_, token));
  WriteHost(host_, "[s]\r\nk=4\r\n", 0);
  EXPECT_FALSE(ContentUnchanged(host_, token));
}

// A named mutex is the one wait a stretch may span: a take that waited for
// nothing, with nobody releasing the mutex since the stretch's look, goes
// on answering from that look; any other take ends the stretch's look and
// the looks its scopes hold, so a change its holder made is seen.
TEST_F(ContentWatchTest, AStretchGoesOnPastAMutexOnlyWhenNobodyHeldItSinceTheLook) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\StretchTest");
  ASSERT_NE(mutex, nullptr);
  auto holdBriefly = [] {
    std::thread([] {
      HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\StretchTest");
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
      ReleaseMutex(h);
      CloseHandle(h);
    }).join();
  };
  struct Case {
    const char* what;
    std::function<void()> beforeLook;
    std::function<DWORD()> take;  // after the look and a change behind the back
    DWORD taken;
    bool seen;
  };
  const Case cases[] = {
      {"nobody held it", [] {}, [&] { return WaitForSingleObject(mutex, INFINITE); }, WAIT_OBJECT_0, false},
      {"another thread held it before the look", holdBriefly,
       [&] { return WaitForSingleObject(mutex, INFINITE); }, WAIT_OBJECT_0, false},
      {"another thread held it after the look", [] {},
       [&] {
         holdBriefly();
         return WaitForSingleObject(mutex, INFINITE);
       },
       WAIT_OBJECT_0, true},
      {"another thread held it while this one waited", [] {},
       [&] {
         std::atomic<bool> taken{false};
         std::thread other([&] {
           HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\StretchTest");
           WaitForSingleObject(h, INFINITE);
           taken = true;
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
           ReleaseMutex(h);
           CloseHandle(h);
         });
         while (!taken) std::this_thread::yield();
         const DWORD rc = WaitForSingleObject(mutex, INFINITE);
         other.join();
         return rc;
       },
       WAIT_OBJECT_0, true},
      {"its owner ended holding it", [] {},
       [&] {
         EXPECT_TRUE(kvdltest::RunInChildren(1, [](int) {
           HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\StretchTest");
           return h != nullptr && WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0;
         }));
         return WaitForSingleObject(mutex, INFINITE);
       },
       WAIT_ABANDONED, true},
  };
  auto read = [] {
    WCHAR got[8] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", got, 8, kFile);
    return got[0];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile(kFile, "[s]\r\nk=1\r\n");
    ASSERT_EQ(read(), u'1');
    const std::uint64_t token = ContentWatch(host_);
    c.beforeLook();
    {
      plat::ProfileReadScope scope;
      ASSERT_TRUE(ContentUnchanged(host_, token));
      ASSERT_EQ(read(), u'1');
      WriteHost(host_, "[s]\r\nk=2\r\n", 0);
      EXPECT_EQ(c.take(), c.taken);
      EXPECT_EQ(ContentUnchanged(host_, token), !c.seen);
      EXPECT_EQ(read(), c.seen ? u'2' : u'1');
      ReleaseMutex(mutex);
    }
    EXPECT_EQ(read(), u'2');
  }
  CloseHandle(mutex);
}

}  // namespace
