// The file status scope: which size and time questions a handle answers from
// the status its open read, and which read the file again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "platform/files/file_helpers.h"
#include "platform/files/file_status_scope.h"
#include "platform/win32.h"
#include "support/test_machine.h"

using namespace filetest;

namespace {

constexpr const char16_t* kPath = u"C:\\status.bin";

class FileStatusScopeTest : public kvdltest::MachineTest {
 public:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(Put(kPath, "four"));
    // An open through the full mapping leaves the path in the path cache,
    // which the opens of the cases then take.
    ASSERT_EQ(Get(kPath), "four");
    host_ = machine_.Host(kPath);
    SetHostTime(1000000000);
    before_ = Status();
  }

  struct Answer {
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;
    bool operator==(const Answer&) const = default;
  };
  static ULONGLONG Value(const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; }
  // What a handle of the file answers: its size and its last-write time
  // asked alone, or asked with the other times when full is set.
  static Answer Ask(HANDLE h, bool full = false) {
    Answer a;
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    a.size = static_cast<ULONGLONG>(size.QuadPart);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), a.size);
    FILETIME creation{}, access{}, write{};
    EXPECT_TRUE(full ? GetFileTime(h, &creation, &access, &write) : GetFileTime(h, nullptr, nullptr, &write));
    a.lastWrite = Value(write);
    return a;
  }
  // The file as a fresh handle outside any scope sees it.
  Answer Status() {
    HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    Answer a = Ask(h);
    CloseHandle(h);
    return a;
  }
  void SetHostTime(time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host_.c_str(), times, 0), 0);
  }
  // A change another process makes: the file grows and takes a new time.
  void ChangeOutside() {
    const int fd = open(host_.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "more", 4), 4);
    close(fd);
    SetHostTime(1100000000);
  }

  std::string host_;
  Answer before_;
};

// Each case opens the file, lets another process change it and asks the
// handle; only a handle opened for reading and asked within the scope of
// its open, by its own thread, answers as the file was at the open: its size,
// and its last-write time when asked for that time alone.
TEST_F(FileStatusScopeTest, OnlyTheScopeOfTheOpenAnswersFromItsStatus) {
  struct Case {
    const char* name;
    std::function<Answer(FileStatusScopeTest&)> run;
    bool sizeAsOfOpen, timeAsOfOpen;
  } cases[] = {
      {"no scope",
       [](FileStatusScopeTest& t) {
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       false, false},
      {"opened and asked in one scope",
       [](FileStatusScopeTest& t) {
         plat::FileStatusScope scope;
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       true, true},
      {"asked after the scope ended",
       [](FileStatusScopeTest& t) {
         HANDLE h;
         {
           plat::FileStatusScope scope;
           h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
           t.ChangeOutside();
         }
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       false, false},
      {"opened before the scope",
       [](FileStatusScopeTest& t) {
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         plat::FileStatusScope scope;
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       false, false},
      {"asked in a later scope",
       [](FileStatusScopeTest& t) {
         std::optional<plat::FileStatusScope> scope(std::in_place);
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         scope.reset();
         scope.emplace();
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       false, false},
      {"asked by another thread",
       [](FileStatusScopeTest& t) {
         plat::FileStatusScope scope;
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         t.ChangeOutside();
         Answer a;
         std::thread([&] { a = Ask(h); }).join();
         CloseHandle(h);
         return a;
       },
       false, false},
      {"asked with the other times",
       [](FileStatusScopeTest& t) {
         plat::FileStatusScope scope;
         HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         t.ChangeOutside();
         Answer a = Ask(h, true);
         CloseHandle(h);
         return a;
       },
       true, false},
      {"opened for writing",
       [](FileStatusScopeTest& t) {
         plat::FileStatusScope scope;
         HANDLE h = Open(kPath, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       false, false},
      {"an inner scope ended",
       [](FileStatusScopeTest& t) {
         plat::FileStatusScope outer;
         HANDLE h;
         {
           plat::FileStatusScope inner;
           h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
         }
         t.ChangeOutside();
         Answer a = Ask(h);
         CloseHandle(h);
         return a;
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Put(kPath, "four"));
    SetHostTime(1000000000);
    ASSERT_EQ(Status(), before_);
    const Answer answer = c.run(*this);
    const Answer after = Status();
    ASSERT_NE(after, before_);
    ASSERT_EQ(after.size, before_.size + 4);
    EXPECT_EQ(answer.size, c.sizeAsOfOpen ? before_.size : after.size);
    EXPECT_EQ(answer.lastWrite, c.timeAsOfOpen ? before_.lastWrite : after.lastWrite);
  }
}

// Opens through the path cache also read its change notices, once per
// stretch of opens within one scope. Each case opens the file, then a file
// on a path the cache knows as missing is made, and that path is opened:
// a file made through the file calls (by any thread of this process) is
// found by the next open, within the scope or not; one made by another
// process is found by the next open outside the scope of the first, and in
// any case by an open after that scope. The open within the scope may
// answer either way then: the change raced with the stretch.
TEST_F(FileStatusScopeTest, AFileMadeAfterAnOpenIsFoundOnceTheProcessKnowsOfIt) {
  constexpr const char16_t* kLater = u"C:\\later.bin";
  const std::string later = machine_.Host(kLater);
  auto makeOutside = [&] {
    const int fd = open(later.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
  };
  auto openFirst = [] {
    HANDLE h = Open(kPath, GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  };
  auto found = [&] {
    HANDLE h = Open(kLater, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  enum class Then : std::uint8_t { kFound, kEither };
  struct Case {
    const char* name;
    std::function<bool()> run;  // whether the open after the change found the file
    Then then;
  } cases[] = {
      {"no scope",
       [&] {
         openFirst();
         makeOutside();
         return found();
       },
       Then::kFound},
      {"made by another process within the scope",
       [&] {
         plat::FileStatusScope scope;
         openFirst();
         makeOutside();
         return found();
       },
       Then::kEither},
      {"opened in a later scope",
       [&] {
         {
           plat::FileStatusScope scope;
           openFirst();
           makeOutside();
         }
         plat::FileStatusScope scope;
         return found();
       },
       Then::kFound},
      {"opened by another thread in its own scope",
       [&] {
         plat::FileStatusScope scope;
         openFirst();
         makeOutside();
         bool f = false;
         std::thread([&] {
           plat::FileStatusScope own;
           f = found();
         }).join();
         return f;
       },
       Then::kFound},
      {"made through the file calls within the scope",
       [&] {
         plat::FileStatusScope scope;
         openFirst();
         EXPECT_TRUE(Put(kLater, "new"));
         return found();
       },
       Then::kFound},
      {"made through the file calls by another thread",
       [&] {
         plat::FileStatusScope scope;
         openFirst();
         std::thread([&] { EXPECT_TRUE(Put(kLater, "new")); }).join();
         return found();
       },
       Then::kFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(later.c_str());
    // Twice: the full mapping finds the path missing and the cache keeps it
    // so; the second open answers from the cache.
    ASSERT_FALSE(found());
    ASSERT_FALSE(found());
    const bool inStretch = c.run();
    if (c.then == Then::kFound) {
      EXPECT_TRUE(inStretch);
    }
    EXPECT_TRUE(found());
  }
}

}  // namespace
