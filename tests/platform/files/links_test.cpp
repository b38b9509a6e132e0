// Symbolic and hard links of the machine: how they read, what opening and
// deleting them reaches, and links that would lead out of the machine.
#include <unistd.h>

#include <string>

#include "platform/win32.h"
#include "platform/files/file_helpers.h"
#include "support/test_machine.h"

namespace {

// Makes symbolic and hard links in a test machine and checks them through ordinary file calls:
// attributes, find, open, link and delete. SetUp writes the ini file the links mostly lead to, and
// the links go into the folder that holds keep.txt. Info opens a path and returns what the handle
// says, so that two paths can be compared as files. The symbolic link tests set the thread's
// identity before their first link, because the right to create one depends on it.
class LinksTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    machine_.WriteFile(u"C:\\Windows\\win.ini", "[windows]\r\n");
    machine_.WriteFile(u"C:\\_kvdl\\keep.txt", "");
  }
  // The identity belongs to the thread and not to the fixture, so without this it would carry over
  // into the next test.
  void TearDown() override { plat::SetThreadIdentity(u""); }

  // The flags decide whether a link is followed or opened itself. A failed open is recorded and
  // gives a zeroed struct, so the calling test goes on.
  static BY_HANDLE_FILE_INFORMATION Info(const char16_t* path, DWORD flags) {
    BY_HANDLE_FILE_INFORMATION info{};
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    if (h == INVALID_HANDLE_VALUE) return info;
    EXPECT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    return info;
  }
};

TEST_F(LinksTest, SymbolicLinkReadsAsAReparsePointAndLeadsToItsTarget) {
  plat::SetThreadIdentity(u"SYSTEM");
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\QX.ini", u"C:\\Windows\\win.ini", 0)) << GetLastError();
  // Exact equality: none of the target's attributes are mixed into the link's own.
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\QX.ini"), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\win.ini"), FILE_ATTRIBUTE_NORMAL);
  WIN32_FIND_DATAW fd{};
  // Asked for in lower case although the link was made as QX.ini, so the lookup has to ignore
  // case.
  HANDLE find = FindFirstFileW(u"C:\\_kvdl\\qx.ini", &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
  FindClose(find);
  EXPECT_EQ(plat::SymbolicLinkTarget(u"C:\\_kvdl\\QX.ini"), u"C:\\Windows\\win.ini");

  // A plain open reaches the target, one with the flag the link itself.
  BY_HANDLE_FILE_INFORMATION target = Info(u"C:\\Windows\\win.ini", 0);
  BY_HANDLE_FILE_INFORMATION plain = Info(u"C:\\_kvdl\\QX.ini", 0);
  BY_HANDLE_FILE_INFORMATION link = Info(u"C:\\_kvdl\\QX.ini", FILE_FLAG_OPEN_REPARSE_POINT);
  // The file index identifies a file on its volume, so equal indexes mean that both opens reached
  // the same file.
  EXPECT_EQ(plain.nFileIndexLow, target.nFileIndexLow);
  EXPECT_EQ(plain.nFileSizeLow, 11u);
  EXPECT_NE(link.nFileIndexLow, target.nFileIndexLow);
  EXPECT_TRUE(link.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(filetest::Get(u"C:\\_kvdl\\QX.ini"), "[windows]\r\n");

  // Deleting the link leaves the target, even a read-only one.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Windows\\win.ini", FILE_ATTRIBUTE_READONLY));
  // DeleteFileW refuses a read-only file, so success shows that the link was not followed.
  EXPECT_TRUE(DeleteFileW(u"C:\\_kvdl\\QX.ini")) << GetLastError();
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\QX.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(filetest::Get(u"C:\\Windows\\win.ini"), "[windows]\r\n");
}

TEST_F(LinksTest, FolderLinksAndRelativeTargets) {
  plat::SetThreadIdentity(u"SYSTEM");
  // A relative target counts from the folder holding the link: C:\_kvdl and ..\Windows give
  // C:\Windows.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\win", u"..\\Windows", SYMBOLIC_LINK_FLAG_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\win"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(filetest::Get(u"C:\\_kvdl\\win\\win.ini"), "[windows]\r\n");
  // The folder behind the link is not empty, so this succeeds only if the link alone is removed.
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\_kvdl\\win"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\win.ini"), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LinksTest, RefusedLinks) {
  plat::SetThreadIdentity(u"user");
  // Without the privilege, unless developer mode's flag is given.
  EXPECT_FALSE(CreateSymbolicLinkW(u"C:\\_kvdl\\a", u"C:\\Windows\\win.ini", 0));
  EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
  // This link stays in place; the first row below needs it for ERROR_ALREADY_EXISTS.
  EXPECT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\a", u"C:\\Windows\\win.ini",
                                  SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  struct Case {
    const char16_t* link;
    const char16_t* target;
    DWORD error;
  } cases[] = {
      {u"C:\\_kvdl\\a", u"C:\\Windows\\win.ini", ERROR_ALREADY_EXISTS},
      {u"C:\\_kvdl\\b", u"..\\..\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},  // climbs above the drive
      {u"C:\\_kvdl\\c", u"\\\\.\\PhysicalDrive0", ERROR_INVALID_NAME},
      {u"C:\\Missing\\d", u"C:\\Windows\\win.ini", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Clears the code left by the row before, which could otherwise pass for this row's error.
    SetLastError(0);
    BOOLEAN made = CreateSymbolicLinkW(c.link, c.target, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    EXPECT_EQ(made != 0, c.error == ERROR_SUCCESS) << plat::ToUtf8(c.link);
    if (!made) {
      EXPECT_EQ(GetLastError(), c.error) << plat::ToUtf8(c.link);
    }
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\b"), INVALID_FILE_ATTRIBUTES);
  // A link placed from the host that leads out is still refused.
  ASSERT_EQ(symlink("/etc/hostname", machine_.Host(u"C:\\_kvdl\\out").c_str()), 0);
  // Error 5 is ERROR_ACCESS_DENIED. The link was made without CreateSymbolicLinkW, so it is the
  // opening of the path that has to refuse it.
  EXPECT_EQ(filetest::Get(u"C:\\_kvdl\\out"), "<error 5>");
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\out"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LinksTest, HardLinkCountsItsNames) {
  EXPECT_EQ(Info(u"C:\\Windows\\win.ini", 0).nNumberOfLinks, 1u);
  ASSERT_TRUE(CreateHardLinkW(u"C:\\_kvdl\\second.ini", u"C:\\Windows\\win.ini", nullptr)) << GetLastError();
  EXPECT_EQ(Info(u"C:\\Windows\\win.ini", 0).nNumberOfLinks, 2u);
  // Unlike a symbolic link, a second name carries no reparse bit: both names are equal.
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\second.ini"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(CreateHardLinkW(u"C:\\_kvdl\\second.ini", u"C:\\Windows\\win.ini", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateHardLinkW(u"C:\\_kvdl\\dir", u"C:\\Windows", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CreateHardLinkW(u"C:\\_kvdl\\x", u"C:\\Windows\\none.ini", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Removes one name only; the file lives on under the other and its count falls from 2 to 1.
  EXPECT_TRUE(DeleteFileW(u"C:\\_kvdl\\second.ini"));
  EXPECT_EQ(Info(u"C:\\Windows\\win.ini", 0).nNumberOfLinks, 1u);
}

}  // namespace
