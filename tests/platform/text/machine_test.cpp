// The machine folder: Windows paths map inside it, without regard to case,
// and nothing escapes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

// Names that exist take the spelling on disk, so SYSTEM32 becomes System32; names that do not,
// such as New Folder, keep the caller's spelling. A drive becomes a lower-case folder under
// drives, and a UNC path goes under unc by server and share.
TEST_F(MachineTest, MapsDrivesAndUncWithoutRegardToCase) {
  std::string host;
  ASSERT_TRUE(plat::MapPath(u"c:\\windows\\SYSTEM32\\spool\\DRIVERS\\x64\\3", host));
  EXPECT_EQ(host, machine_.root() + "/drives/c/Windows/System32/spool/drivers/x64/3");
  ASSERT_TRUE(plat::MapPath(u"C:/Windows/System32/New Folder/x.ini", host));
  EXPECT_EQ(host, machine_.root() + "/drives/c/Windows/System32/New Folder/x.ini");
  ASSERT_TRUE(plat::MapPath(u"\\\\Server\\Share\\a.txt", host));
  EXPECT_EQ(host, machine_.root() + "/unc/Server/Share/a.txt");
  ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\.\\Temp\\..\\System32", host));
  EXPECT_EQ(host, machine_.root() + "/drives/c/Windows/System32");
  EXPECT_EQ(plat::UnmapPath(machine_.root() + "/drives/c/Windows/System32"), u"C:\\Windows\\System32");
}

struct Refused {
  const char16_t* path;
  DWORD error;
};

class MachineRefuses : public kvdltest::MachineTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(MachineRefuses, EscapingAndDevicePaths) {
  std::string host;
  SetLastError(0);
  EXPECT_FALSE(plat::MapPath(GetParam().path, host)) << host;
  EXPECT_EQ(GetLastError(), GetParam().error);
}

// The error depends on the kind of refusal. Climbing above the drive gives ERROR_ACCESS_DENIED, as
// in the second row, one folder down and two up. A .. where the share name belongs gives
// ERROR_BAD_NETPATH. Paths without a full drive or share, device names (lpt1.txt too, despite its
// extension) and forbidden characters give ERROR_INVALID_NAME.
INSTANTIATE_TEST_SUITE_P(Paths, MachineRefuses,
                         ::testing::Values(Refused{u"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
                                           Refused{u"C:\\Windows\\..\\..\\x", ERROR_ACCESS_DENIED},
                                           Refused{u"\\\\server\\..\\x", ERROR_BAD_NETPATH},
                                           Refused{u"relative\\path", ERROR_INVALID_NAME},
                                           Refused{u"/etc/passwd", ERROR_INVALID_NAME},
                                           Refused{u"C:relative", ERROR_INVALID_NAME},
                                           Refused{u"\\\\.\\PhysicalDrive0", ERROR_INVALID_NAME},
                                           Refused{u"C:\\Windows\\CON", ERROR_INVALID_NAME},
                                           Refused{u"C:\\Windows\\lpt1.txt", ERROR_INVALID_NAME},
                                           Refused{u"C:\\a\\b<c", ERROR_INVALID_NAME}));

TEST_F(MachineTest, SymbolicLinkOutOfTheMachineIsRefused) {
  std::string inside = machine_.Host(u"C:\\Windows");
  ASSERT_EQ(symlink("/etc", (inside + "/escape").c_str()), 0);
  // The name begins with two dots but is an ordinary one, and the link stays inside the machine. A
  // check that took a leading .. for the parent folder would refuse it wrongly.
  ASSERT_EQ(symlink(inside.c_str(), (inside + "/..inside").c_str()), 0);
  std::string host;
  SetLastError(0);
  EXPECT_FALSE(plat::MapPath(u"C:\\Windows\\escape\\passwd", host));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(plat::MapPath(u"C:\\Windows\\..inside\\System32", host));
}

TEST_F(MachineTest, FoldersAndEnvironment) {
  WCHAR buf[MAX_PATH];
  // Success returns the length without the terminator: 3 for the drive and its backslash, 7 for
  // Windows, 1 for the separator and 8 for System32 make 19.
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
  EXPECT_EQ(GetSystemDirectoryW(buf, 5), 20u);  // too small: size needed with the NUL
  // Unlike the folder call, this one counts the terminator on success, hence the + 1. An unknown
  // name stays in the text with its percent signs.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%SystemRoot%\\x;%windir%;%UNKNOWN%;%ProgramFiles%", buf, MAX_PATH),
            std::u16string(u"C:\\Windows\\x;C:\\Windows;%UNKNOWN%;C:\\Program Files").size() + 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\x;C:\\Windows;%UNKNOWN%;C:\\Program Files");
  ASSERT_GT(GetEnvironmentVariableW(u"userprofile", buf, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user");
  plat::SetProcessUser(u"alice");
  ASSERT_GT(GetEnvironmentVariableW(u"USERPROFILE", buf, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\alice");
  EXPECT_EQ(GetEnvironmentVariableW(u"NOPE", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  // The narrow call follows the same protocol, for values of any length.
  const std::u16string big(40000, u'x');
  ASSERT_TRUE(SetEnvironmentVariableW(u"BIG", big.c_str()));
  EXPECT_EQ(GetEnvironmentVariableA("big", nullptr, 0), 40001u);
  // Has room for the terminator as character 40001, because the call writes 40000 letters and a
  // NUL but returns 40000. The comparison therefore adds a NUL to its own side.
  std::string narrow(40001, '\0');
  EXPECT_EQ(GetEnvironmentVariableA("BIG", narrow.data(), 40001), 40000u);
  EXPECT_EQ(narrow, std::string(40000, 'x') + '\0');
  EXPECT_EQ(GetEnvironmentVariableA("NOPE", narrow.data(), 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

// Where MapPath refuses to climb above the drive, this call stops at the root, and it takes a
// relative name from the root of C. The case of the drive letter and a closing backslash are kept.
TEST_F(MachineTest, FullPathNames) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"c:/a/b/../c.txt", u"c:\\a\\c.txt"},
               {u"C:\\a\\.\\b\\", u"C:\\a\\b\\"},
               {u"\\\\srv\\share\\x\\..\\y", u"\\\\srv\\share\\y"},
               {u"rel\\f.txt", u"C:\\rel\\f.txt"},
               {u"C:\\..\\..\\x\\.\\y", u"C:\\x\\y"}};  // ".." stops at the root
  for (const auto& c : cases) {
    WCHAR buf[MAX_PATH];
    WCHAR* file = nullptr;
    DWORD n = GetFullPathNameW(c.in, MAX_PATH, buf, &file);
    EXPECT_EQ(std::u16string(buf, n), std::u16string(c.out)) << plat::ToUtf8(c.in);
  }
}

TEST(LastError, IsPerThread) {
  SetLastError(5);
  DWORD other = 0;
  // The join comes before other is read, so the lambda has finished writing it. The 87 set there
  // must not reach this thread, which still sees 5.
  std::thread([&] {
    SetLastError(87);
    other = GetLastError();
  }).join();
  EXPECT_EQ(other, 87u);
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(GlobalMemory, ZeroInitMoveableAndRealloc) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<BYTE*>(fixed)[i], 0);
  // The block may move when it grows, so the returned handle replaces the old one. GMEM_ZEROINIT
  // applies to the added bytes, which is why byte 63 reads 0.
  fixed = GlobalReAlloc(fixed, 64, GMEM_ZEROINIT);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 64u);
  EXPECT_EQ(static_cast<BYTE*>(fixed)[63], 0);
  // A size no block can have fails and leaves the block as it was.
  for (SIZE_T huge : {~SIZE_T{0}, ~SIZE_T{0} - 16, SIZE_T{1} << 41}) {
    EXPECT_EQ(GlobalAlloc(GPTR, huge), nullptr);
    // The result is not stored in fixed: on failure it is null, and the old block still lives and
    // has to be freed.
    EXPECT_EQ(GlobalReAlloc(fixed, huge, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(fixed), 64u);
  }
  EXPECT_EQ(GlobalFree(fixed), nullptr);

  HGLOBAL moveable = GlobalAlloc(GHND, 8);
  auto* p = static_cast<BYTE*>(GlobalLock(moveable));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), moveable);
  p[0] = 7;
  // FALSE here means the lock count has reached zero, the expected end of one lock and one unlock,
  // not an error.
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GlobalSize(moveable), 8u);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// Creates the file or empties an existing one; the result is false when the open or the close
// fails. The folder must already exist.
bool Touch(const std::string& host) {
  std::FILE* f = std::fopen(host.c_str(), "w");
  return f && std::fclose(f) == 0;
}

// Two names that differ only in case: a repeated mapping gives what a fresh
// one gives, the exact spelling, whichever spelling was mapped first.
TEST_F(MachineTest, RepeatedMappingsKeepTheExactSpelling) {
  const std::string c = machine_.root() + "/drives/c";
  // Needs a host file system that tells case apart, as Foo and foo must be two folders.
  std::filesystem::create_directories(c + "/Foo");
  std::filesystem::create_directories(c + "/foo");
  ASSERT_TRUE(Touch(c + "/Foo/x") && Touch(c + "/foo/x"));
  std::string host;
  for (const char16_t* path : {u"C:\\Foo\\x", u"C:\\foo\\x", u"C:\\Foo\\x"}) {
    ASSERT_TRUE(plat::MapPath(path, host));
    EXPECT_EQ(host, c + (path[3] == u'F' ? "/Foo/x" : "/foo/x"));
  }
}

// Another process changes the machine folder between two mappings of a path:
// the second mapping answers as a fresh one would, never with a place the
// change made wrong or unsafe. The other process maps the path itself after
// its change and must get the same answer (a child started by fork shares
// none of its parent's means of noticing changes).
TEST_F(MachineTest, RepeatedMappingsFollowChangesByAnotherProcess) {
  const std::string c = machine_.root() + "/drives/c";
  // Lies beside the machine folder and has that folder's path as a prefix, so a comparison of bare
  // strings without the separator would take it for inside.
  const std::string outside = machine_.root() + "-outside";
  std::filesystem::create_directories(c + "/Data/Sub");
  std::filesystem::create_directories(outside);
  ASSERT_TRUE(Touch(c + "/Data/Sub/f.txt") && Touch(c + "/Data/g.txt") && Touch(c + "/Data/h.txt") &&
              Touch(outside + "/g.txt"));
  ASSERT_EQ(symlink("Windows", (c + "/In").c_str()), 0);  // a link inside the machine

  struct Case {
    const char* name;
    const char16_t* path;
    std::function<bool()> change;  // run in a child process
    const char* want;               // host path below drive C; null: refused
  };
  // The rows run in order and build on one another: the first makes SUB, the next two delete and
  // create a file in it, and a later one moves it out. Reordering them changes what they test.
  const Case cases[] = {
      {"folder renamed, made anew in another case", u"C:\\data\\sub\\F.TXT",
       [&] {
         return rename((c + "/Data/Sub").c_str(), (c + "/Data/Old").c_str()) == 0 &&
                mkdir((c + "/Data/SUB").c_str(), 0755) == 0 && Touch(c + "/Data/SUB/f.txt");
       },
       "/Data/SUB/f.txt"},
      {"file deleted", u"C:\\data\\sub\\F.TXT", [&] { return unlink((c + "/Data/SUB/f.txt").c_str()) == 0; },
       "/Data/SUB/F.TXT"},
      {"file created in another case", u"C:\\data\\sub\\F.TXT",
       [&] { return Touch(c + "/Data/SUB/f.Txt"); }, "/Data/SUB/f.Txt"},
      {"file created in the exact case of a name mapped before", u"C:\\data\\G.TXT",
       [&] { return Touch(c + "/Data/G.TXT"); }, "/Data/G.TXT"},
      {"file rewritten by renaming a new one over it", u"C:\\DATA\\H.txt",
       [&] { return Touch(c + "/Data/h.new") && rename((c + "/Data/h.new").c_str(), (c + "/Data/h.txt").c_str()) == 0; },
       "/Data/h.txt"},
      {"link out of the machine renamed over a file", u"C:\\DATA\\H.txt",
       [&] {
         return symlink((outside + "/g.txt").c_str(), (c + "/Data/h.new").c_str()) == 0 &&
                rename((c + "/Data/h.new").c_str(), (c + "/Data/h.txt").c_str()) == 0;
       },
       nullptr},
      {"folder swapped for a link out of the machine", u"C:\\Data\\SUB\\f.txt",
       [&] {
         // The moved folder still holds its file, so the path can be followed through the link; it
         // is refused for where it leads.
         return rename((c + "/Data/SUB").c_str(), (outside + "/SUB").c_str()) == 0 &&
                symlink((outside + "/SUB").c_str(), (c + "/Data/SUB").c_str()) == 0;
       },
       nullptr},
      {"file swapped for a link out of the machine", u"C:\\Data\\g.txt",
       [&] {
         return unlink((c + "/Data/g.txt").c_str()) == 0 &&
                symlink((outside + "/g.txt").c_str(), (c + "/Data/g.txt").c_str()) == 0;
       },
       nullptr},
      {"link inside the machine repointed out", u"C:\\In\\System32",
       [&] {
         return unlink((c + "/In").c_str()) == 0 && symlink(outside.c_str(), (c + "/In").c_str()) == 0 &&
                mkdir((outside + "/System32").c_str(), 0755) == 0;
       },
       nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::string host;
    plat::MapPath(k.path, host);  // a first mapping, remembered when the path exists
    // The change reaches the parent through the file system, as the child has its own memory; the
    // child's verdict comes back as the lambda's bool. A change that fails ends the test here
    // instead of letting the row pass.
    ASSERT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      std::string seen;
      if (!k.change()) return false;
      bool mapped = plat::MapPath(k.path, seen);
      return k.want ? mapped && seen == c + k.want : !mapped;
    }));
    SetLastError(0);
    bool ok = plat::MapPath(k.path, host);
    if (k.want) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(host, c + k.want);
    } else {
      EXPECT_FALSE(ok) << host;
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
  std::filesystem::remove_all(outside);
}

}  // namespace
