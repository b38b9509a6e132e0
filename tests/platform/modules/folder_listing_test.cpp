// The kept folder listing of the module search: every change another
// process makes to the folder is seen at the next search. Module paths
// looked up within a stretch of reads keep the stretch's rules.
#include "platform/modules/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/spool_scope.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

// Runs change in a child process; true when it succeeded.
bool InAnotherProcess(const std::function<bool()>& change) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(change() ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST_F(MachineTest, AKeptFolderListingSeesEveryChangeOfTheFolder) {
  namespace fs = std::filesystem;
  const std::string dir = machine_.root() + "/listed";
  struct Case {
    const char* label;
    std::vector<std::string> before;  // names in the folder at first
    std::function<void(const std::string&)> change;
    std::string after;                // the name then found for "probe.dll" ("" none)
  };
  const std::vector<Case> cases = {
      {"a name made", {"other.dll"}, [](const std::string& d) { Touch(d + "/Probe.DLL"); }, "Probe.DLL"},
      {"the name removed", {"probe.dll"}, [](const std::string& d) { fs::remove(d + "/probe.dll"); }, ""},
      {"renamed into another case", {"probe.dll"},
       [](const std::string& d) { fs::rename(d + "/probe.dll", d + "/PROBE.dll"); }, "PROBE.dll"},
      {"the folder swapped for one holding it", {"other.dll"},
       [](const std::string& d) {
         fs::rename(d, d + "-old");
         fs::create_directory(d);
         Touch(d + "/probe.DLL");
       },
       "probe.DLL"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    fs::remove_all(dir);
    fs::remove_all(dir + "-old");
    fs::create_directory(dir);
    for (const auto& n : k.before) Touch(dir + "/" + n);
    // Old enough for its stamp to vouch for the listing, then searched
    // twice so the second search is answered from the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::string first = plat::detail::FindInListedFolder(dir, u"probe.dll");
    EXPECT_EQ(plat::detail::FindInListedFolder(dir, u"PROBE.DLL"), first);
    ASSERT_TRUE(InAnotherProcess([&] {
      k.change(dir);
      return true;
    }));
    EXPECT_EQ(plat::detail::FindInListedFolder(dir, u"probe.dll"), k.after.empty() ? "" : dir + "/" + k.after);
  }
  fs::remove_all(dir);
  fs::remove_all(dir + "-old");
}

// A module path found missing, made by another process afterwards, loads.
TEST_F(MachineTest, AModulePathFoundMissingLoadsOnceMade) {
  const std::u16string path = plat::DriverDirectory() + u"\\KvdlLater.dll";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
  }
  const std::string put = machine_.Host(plat::DriverDirectory()) + "/kvdllater.DLL";
  ASSERT_TRUE(InAnotherProcess([&] {
    std::error_code ec;
    std::filesystem::copy_file(kvdltest::BinDir() + "/stsdat64.dll", put, ec);
    return !ec;
  }));
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  FreeLibrary(module);
  std::filesystem::remove(put);
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
}

// The loader's lookups within a stretch of reads answer from the stretch's
// look at the notices, under its rules: a path found missing holds nothing,
// so a module another process makes meanwhile loads within the stretch, and
// a change made during the stretch is seen by the first load after it.
TEST_F(MachineTest, ModulePathsLookedUpWithinAStretchOfReadsSeeAnotherProcesssChanges) {
  namespace fs = std::filesystem;
  const std::u16string made = plat::DriverDirectory() + u"\\KvdlStretch.dll";
  const std::string madeHost = machine_.Host(plat::DriverDirectory()) + "/kvdlstretch.dll";
  const std::string renamedHost = machine_.Host(plat::DriverDirectory()) + "/KVDLSTRETCH.dll";
  struct Case {
    const char* label;
    bool loadsFirst;               // within the stretch, before the change
    std::function<bool()> change;  // in another process, within the stretch
    int loadsWithin;               // after the change within the stretch: 1, 0, -1 either
    bool loadsAfter;               // after the stretch
  };
  const std::vector<Case> cases = {
      {"a module made", false,
       [&] {
         std::error_code ec;
         fs::copy_file(kvdltest::BinDir() + "/stsdat64.dll", madeHost, ec);
         return !ec;
       },
       1, true},
      {"a module renamed into another case", true,
       [&] {
         std::error_code ec;
         fs::rename(madeHost, renamedHost, ec);
         return !ec;
       },
       -1, true},
      {"a module removed", true, [&] { return fs::remove(renamedHost); }, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      plat::SpoolReadScope stretch;
      HMODULE first = LoadLibraryW(made.c_str());
      EXPECT_EQ(first != nullptr, c.loadsFirst);
      if (first != nullptr) FreeLibrary(first);
      ASSERT_TRUE(InAnotherProcess(c.change));
      HMODULE within = LoadLibraryW(made.c_str());
      if (c.loadsWithin >= 0) {
        EXPECT_EQ(within != nullptr, c.loadsWithin == 1);
      }
      if (within != nullptr) FreeLibrary(within);
    }
    HMODULE after = LoadLibraryW(made.c_str());
    EXPECT_EQ(after != nullptr, c.loadsAfter);
    if (after != nullptr) FreeLibrary(after);
  }
}

// The read system calls the calling thread has made so far; the read of
// the count itself is counted only by the next one.
long ThreadReads() {
  char text[1024] = {};
  const int fd = open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  const char* at = n > 0 ? std::strstr(text, "syscr: ") : nullptr;
  return at != nullptr ? std::strtol(at + 7, nullptr, 10) : -1;
}

// Within a stretch of reads, a path found missing answers from the
// stretch's one look at the notices the first time it is read, with no read
// of them; read again, it looks again, so a file another process made since
// the look is found then. Module loads and opens for reading keep the rule
// alike.
TEST_F(MachineTest, PathsFoundMissingWithinAStretchLookAgainOnlyWhenReadAgain) {
  namespace fs = std::filesystem;
  const std::u16string dir = plat::DriverDirectory();
  const std::string hostDir = machine_.Host(dir);
  struct Case {
    const char* label;
    std::function<bool(const std::u16string&)> found;
  };
  const std::vector<Case> cases = {
      {"a module loaded",
       [](const std::u16string& path) {
         HMODULE module = LoadLibraryW(path.c_str());
         if (module != nullptr) FreeLibrary(module);
         return module != nullptr;
       }},
      {"a file opened for reading",
       [](const std::u16string& path) {
         HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
         return file != INVALID_HANDLE_VALUE;
       }},
  };
  ASSERT_GE(ThreadReads(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::u16string made = dir + u"\\KvdlMadeLater.dll", other = dir + u"\\KvdlNeverMade.dll";
    // Both found missing once before the stretch, so their entries are kept.
    EXPECT_FALSE(c.found(made));
    EXPECT_FALSE(c.found(other));
    {
      plat::SpoolReadScope stretch;
      EXPECT_FALSE(c.found(made));
      long before = ThreadReads();
      EXPECT_FALSE(c.found(other));
      EXPECT_EQ(ThreadReads() - before, 1) << "the first read of a second missing path read the notices";
      before = ThreadReads();
      EXPECT_FALSE(c.found(other));
      EXPECT_EQ(ThreadReads() - before, 2) << "a second read of a missing path did not read the notices";
      ASSERT_TRUE(InAnotherProcess([&] {
        std::error_code ec;
        fs::copy_file(kvdltest::BinDir() + "/stsdat64.dll", hostDir + "/kvdlmadelater.dll", ec);
        return !ec;
      }));
      EXPECT_TRUE(c.found(made));
    }
    fs::remove(hostDir + "/kvdlmadelater.dll");
    EXPECT_FALSE(c.found(made));
  }
}

}  // namespace
