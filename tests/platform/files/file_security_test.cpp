// File security: owners and DACLs set and read back, who may change them,
// what new objects inherit, descriptors refused, and damaged descriptors in
// the attribute table.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_internal.h"
#include "platform/files/file_security.h"
#include "platform/win32.h"
#include "platform/files/file_helpers.h"
#include "support/security_descriptor.h"
#include "support/test_machine.h"

namespace {

using kvdltest::Administrators;
using kvdltest::Descriptor;
using kvdltest::Everyone;
using kvdltest::MakeSid;
using kvdltest::Sid;
using kvdltest::System;

// The owner of an object as text, or "<error N>".
std::string OwnerOf(const char16_t* path) {
  // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and leave the
  // size in needed. Any other outcome is given back as error text, which no expected SID equals.
  DWORD needed = 0;
  if (GetFileSecurityW(path, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return "<error " + std::to_string(GetLastError()) + ">";
  std::vector<BYTE> buf(needed);
  if (!GetFileSecurityW(path, OWNER_SECURITY_INFORMATION, buf.data(), needed, &needed))
    return "<error " + std::to_string(GetLastError()) + ">";
  PSID owner = nullptr;
  BOOL defaulted = TRUE;
  EXPECT_TRUE(GetSecurityDescriptorOwner(buf.data(), &owner, &defaulted));
  // The owner pointer points into buf, so the text has to be made before buf goes out of scope.
  return plat::SidText(owner);
}

// The DACL of an object as "flags/mask/sid" lines ("none" without one).
std::string DaclOf(const char16_t* path) {
  // One fixed buffer replaces the size query used for owners. A descriptor that does not fit makes
  // the call fail and shows as an error text, not as a shortened list.
  std::vector<BYTE> buf(4096);
  DWORD needed = 0;
  if (!GetFileSecurityW(path, DACL_SECURITY_INFORMATION, buf.data(), 4096, &needed))
    return "<error " + std::to_string(GetLastError()) + ">";
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(buf.data(), &present, &acl, &defaulted));
  // A descriptor without a DACL gives "none", while a DACL with no entries gives an empty string,
  // so the two cases stay apart in a comparison.
  if (!present) return "none";
  std::string out;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    LPVOID p = nullptr;
    EXPECT_TRUE(GetAce(acl, i, &p));
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(p);
    char head[32];
    // Both numbers are hex without a prefix or leading zeros: an inherited entry (0x10) with
    // FILE_ALL_ACCESS for SYSTEM reads "10/1f01ff/S-1-5-18". The entry type is not part of the
    // text.
    std::snprintf(head, sizeof head, "%x/%x/", ace->Header.AceFlags, ace->Mask);
    // Lines keep the order of the ACL, so the expected strings in the tests check the order of
    // entries as well as their content.
    out += head + plat::SidText(&ace->SidStart) + "\n";
  }
  return out;
}

// Every test starts with C:\_kvdl\a.ini holding "x" and no descriptor set by the test. Tests
// switch the thread identity as they go, and TearDown clears it along with the process user, so
// that one test's identity does not reach the next.
class FileSecurityTest : public kvdltest::MachineTest {
 protected:
  // Put fails while the folder is missing, and MakeFolder then creates the folder and tries the
  // file again. Setup works whether or not the folder is already there.
  void SetUp() override { ASSERT_TRUE(filetest::Put(u"C:\\_kvdl\\a.ini", "x") || MakeFolder()); }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    plat::SetProcessUser(u"");
  }
  static bool MakeFolder() {
    return CreateDirectoryW(u"C:\\_kvdl", nullptr) && filetest::Put(u"C:\\_kvdl\\a.ini", "x");
  }
};

// The value is 1 | 2 = 3. On a subfolder that inherits such an entry, INHERITED_ACE (0x10) is
// added, which is the 13 in the expected texts.
constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// A plain user may name itself as owner but not Administrators. The same descriptor d is refused
// for "user" and accepted for SYSTEM, so the refusal depends on the caller and not on the
// descriptor's form.
TEST_F(FileSecurityTest, OwnerOtherThanOneselfNeedsAnAdministrator) {
  EXPECT_EQ(OwnerOf(u"C:\\_kvdl\\a.ini"), "S-1-5-32-544");  // nothing kept yet
  Descriptor d;
  d.Owner(Administrators());
  plat::SetThreadIdentity(u"user");
  EXPECT_FALSE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", OWNER_SECURITY_INFORMATION, &d.sd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_OWNER);
  Descriptor self;
  self.Owner(MakeSid(5, {21, 1000, 2000, 3000, 1001}));  // "user", the machine's first user
  EXPECT_TRUE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", OWNER_SECURITY_INFORMATION, &self.sd)) << GetLastError();
  EXPECT_EQ(OwnerOf(u"C:\\_kvdl\\a.ini"), "S-1-5-21-1000-2000-3000-1001");

  plat::SetThreadIdentity(u"SYSTEM");
  EXPECT_TRUE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", OWNER_SECURITY_INFORMATION, &d.sd)) << GetLastError();
  EXPECT_EQ(OwnerOf(u"C:\\_kvdl\\a.ini"), "S-1-5-32-544");
  // The contents are untouched and still readable by anyone.
  plat::SetThreadIdentity(u"user");
  EXPECT_EQ(filetest::Get(u"C:\\_kvdl\\a.ini"), "x");
}

TEST_F(FileSecurityTest, DaclChangesNeedTheOwnerOrAnAdministrator) {
  Descriptor d;
  d.Allow(0, FILE_ALL_ACCESS, Everyone());
  plat::SetThreadIdentity(u"user");
  // Owned by Administrators (nothing kept): "user" may not change it.
  EXPECT_FALSE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", DACL_SECURITY_INFORMATION, &d.sd));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The refused call must leave nothing behind, so the file still has no DACL.
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\a.ini"), "none");
  plat::SetThreadIdentity(u"admin");
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", DACL_SECURITY_INFORMATION, &d.sd));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\a.ini"), "0/1f01ff/S-1-1-0\n");
  // Only the DACL was named in the call, so the owner still reads as Administrators, as it did
  // with nothing kept.
  EXPECT_EQ(OwnerOf(u"C:\\_kvdl\\a.ini"), "S-1-5-32-544");
}

TEST_F(FileSecurityTest, NewObjectsInheritTheFoldersInheritableEntries) {
  Descriptor d;
  // The third mask is read 0x120089, write 0x120116 and execute 0x1200a0, together 0x1201bf, plus
  // 0x10000 (DELETE), which makes the 1301bf expected below. The fourth entry is for files
  // directly in the folder only.
  d.Allow(kInherit, FILE_ALL_ACCESS, Administrators())
      .Allow(kInherit, FILE_ALL_ACCESS, System())
      .Allow(kInherit, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | 0x00010000u, Everyone())
      .Allow(OBJECT_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE, FILE_GENERIC_READ, MakeSid(5, {32, 545}));
  plat::SetThreadIdentity(u"SYSTEM");
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl", DACL_SECURITY_INFORMATION, &d.sd)) << GetLastError();

  plat::SetThreadIdentity(u"user");
  ASSERT_TRUE(filetest::Put(u"C:\\_kvdl\\new.ini", "n"));
  // A file cannot pass entries on, so the inherit flags are dropped and only 0x10 remains. All
  // four entries apply, since each has OBJECT_INHERIT_ACE.
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\new.ini"),
            "10/1f01ff/S-1-5-32-544\n10/1f01ff/S-1-5-18\n10/1301bf/S-1-1-0\n10/120089/S-1-5-32-545\n");
  // A new file belongs to the identity that made it, unlike a.ini, which was made before any
  // identity was set.
  EXPECT_EQ(OwnerOf(u"C:\\_kvdl\\new.ini"), "S-1-5-21-1000-2000-3000-1001");
  // A folder passes the container entries on; the file-only entry that
  // stops propagating is not its own.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_kvdl\\sub", nullptr));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\sub"), "13/1f01ff/S-1-5-32-544\n13/1f01ff/S-1-5-18\n13/1301bf/S-1-1-0\n");
  ASSERT_TRUE(filetest::Put(u"C:\\_kvdl\\sub\\deep.ini", "n"));
  // The second level inherits from sub and not from _kvdl, so the entry for S-1-5-32-545 is gone
  // here although new.ini has it.
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\sub\\deep.ini"), "10/1f01ff/S-1-5-32-544\n10/1f01ff/S-1-5-18\n10/1301bf/S-1-1-0\n");

  // Security attributes come first, the inherited entries after them.
  Descriptor own;
  own.Allow(0, FILE_GENERIC_READ, MakeSid(5, {18}));
  SECURITY_ATTRIBUTES sa{sizeof sa, &own.sd, FALSE};
  HANDLE h = CreateFileW(u"C:\\_kvdl\\QX.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Flag 0 marks the entry given by the caller and 10 the inherited ones. SYSTEM appears twice
  // because entries for the same SID are not merged.
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\QX.ini"),
            "0/120089/S-1-5-18\n10/1f01ff/S-1-5-32-544\n10/1f01ff/S-1-5-18\n10/1301bf/S-1-1-0\n10/120089/S-1-5-32-545\n");
}

TEST_F(FileSecurityTest, DescriptorsOfOtherFormsAreRefused) {
  // SYSTEM was allowed to set any owner or DACL in the tests above, so a refusal here comes from
  // the descriptor's form and not from missing rights.
  plat::SetThreadIdentity(u"SYSTEM");
  Descriptor stranger;
  stranger.Owner(MakeSid(5, {21, 9, 9, 9, 500}));
  Descriptor unknownUser;
  // The SID has the same machine part, 1000-2000-3000, as the known user 1001, so only its last
  // number makes it unknown.
  unknownUser.Allow(0, FILE_ALL_ACCESS, MakeSid(5, {21, 1000, 2000, 3000, 1099}));
  Descriptor badFlags;
  badFlags.Allow(0, FILE_ALL_ACCESS, Everyone());
  // The first entry lies directly behind the ACL header, so its flags can be overwritten in place
  // after Allow has built a valid entry.
  reinterpret_cast<ACE_HEADER*>(badFlags.acl.data() + sizeof(ACL))->AceFlags = 0x40;
  Descriptor badRevision;
  badRevision.Owner(Administrators());
  badRevision.sd.Revision = 7;
  // The last case reuses badFlags but asks for its owner, which was never set. There the missing
  // owner is under test, not the entry flags.
  struct Case {
    const char* name;
    Descriptor* d;
    SECURITY_INFORMATION info;
  } cases[] = {
      {"foreign owner", &stranger, OWNER_SECURITY_INFORMATION},
      {"user the machine does not have", &unknownUser, DACL_SECURITY_INFORMATION},
      {"entry flags", &badFlags, DACL_SECURITY_INFORMATION},
      {"revision", &badRevision, OWNER_SECURITY_INFORMATION},
      {"owner missing", &badFlags, OWNER_SECURITY_INFORMATION},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SetFileSecurityW(u"C:\\_kvdl\\a.ini", c.info, &c.d->sd)) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR) << c.name;
    SECURITY_ATTRIBUTES sa{sizeof sa, &c.d->sd, FALSE};
    // The DACL cases are also tried through security attributes at creation. A refused descriptor
    // must fail the whole call, so no folder may be left without the protection the caller asked
    // for.
    if (c.info == DACL_SECURITY_INFORMATION) {
      EXPECT_FALSE(CreateDirectoryW(u"C:\\_kvdl\\refused", &sa)) << c.name;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR) << c.name;
      EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\refused"), INVALID_FILE_ATTRIBUTES) << c.name;
    }
  }
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\a.ini"), "none");
}

TEST_F(FileSecurityTest, DamagedDescriptorTextIsRefused) {
  // In the text form "o=" is the owner and "d=" a comma-separated list of flags/mask/sid with hex
  // numbers, joined by a semicolon. A bare "d=" is valid and means a DACL without entries.
  // Formatting the parsed result must give back the same text.
  const char* good[] = {"o=S-1-5-32-544", "d=", "o=S-1-5-18;d=3/1f01ff/S-1-1-0,10/0/S-1-5-21-1000-2000-3000-1001"};
  for (const char* t : good) {
    plat::detail::FileDescriptor d;
    EXPECT_TRUE(plat::detail::ParseDescriptorText(t, d)) << t;
    EXPECT_EQ(plat::detail::FormatDescriptorText(d), t);
  }
  std::string tooMany = "d=";
  // The loop runs from 0 to 64 inclusive and so builds 65 entries, each valid alone. Only their
  // number makes the text bad.
  for (int i = 0; i <= 64; ++i) tooMany += (i ? ",0/1/" : "0/1/") + std::string("S-1-1-0");
  // Several texts sit just past a limit: 99999999999 does not fit in 32 bits, 281474976710656 is
  // 2^48 while a SID authority has 48 bits, 16 subauthorities exceed the 15 a SID may hold, and
  // the mask 123456789 has nine hex digits. Others repeat a part, cut it short or end in a stray
  // separator.
  const std::string bad[] = {"",
                             "o=",
                             "o=S-1-5-32-544;o=S-1-5-18",
                             "o=S-1-5-99999999999",
                             "o=S-1-281474976710656-1",
                             "o=S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16",
                             "d=3/1f01ff",
                             "d=20/1/S-1-1-0",
                             "d=1/123456789/S-1-1-0",
                             "d=1/x/S-1-1-0",
                             "d=1/1/S-1-1-0,",
                             "q=1",
                             "o=S-1-5-18;",
                             tooMany,
                             std::string(5000, 'o')};
  for (const std::string& t : bad) {
    plat::detail::FileDescriptor d;
    EXPECT_FALSE(plat::detail::ParseDescriptorText(t, d)) << t;
  }
  // A table row carrying a damaged descriptor is dropped whole.
  plat::detail::AttributeTable table;
  // The third column holds the creation time or "-", then optionally a bar and the descriptor. Row
  // b is well formed except for "o=bad", so its loss shows that the descriptor alone drops a row,
  // while the rows before and after it survive.
  plat::detail::ParseAttributeTable("1\t2\t-|o=S-1-5-18\tdrives/c/a\n2\t2\t-|o=bad\tdrives/c/b\n3\t2\tff\tdrives/c/c\n",
                                    table);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows["drives/c/a"].stored.descriptor, "o=S-1-5-18");
  EXPECT_TRUE(table.rows["drives/c/c"].stored.hasCreation);
  EXPECT_EQ(plat::detail::FormatAttributeTable(table), "1\t2\t-|o=S-1-5-18\tdrives/c/a\n3\t2\tff\tdrives/c/c\n");
}

// Copies and ini rewrites make new host files: a replaced file keeps its
// descriptor, a new one inherits from its folder.
TEST_F(FileSecurityTest, CopiesAndIniRewritesKeepOrInheritTheDescriptor) {
  plat::SetThreadIdentity(u"SYSTEM");
  Descriptor folder;
  folder.Allow(kInherit, 0x1301bf, Everyone());
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl", DACL_SECURITY_INFORMATION, &folder.sd));
  Descriptor own;
  own.Allow(0, FILE_ALL_ACCESS, System());

  // TRUE makes the copy fail if b.ini exists, so success proves that the file is new and its DACL
  // can only be inherited. The later copy passes FALSE to replace it.
  ASSERT_TRUE(CopyFileW(u"C:\\_kvdl\\a.ini", u"C:\\_kvdl\\b.ini", TRUE));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\b.ini"), "10/1301bf/S-1-1-0\n");
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl\\b.ini", DACL_SECURITY_INFORMATION, &own.sd));
  ASSERT_TRUE(CopyFileW(u"C:\\_kvdl\\a.ini", u"C:\\_kvdl\\b.ini", FALSE));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\b.ini"), "0/1f01ff/S-1-5-18\n");

  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"1", u"C:\\_kvdl\\QX.ini"));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\QX.ini"), "10/1301bf/S-1-1-0\n");
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl\\QX.ini", DACL_SECURITY_INFORMATION, &own.sd));
  // The value differs from the first write, so the file's content really has to change before its
  // DACL is compared.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"2", u"C:\\_kvdl\\QX.ini"));
  EXPECT_EQ(DaclOf(u"C:\\_kvdl\\QX.ini"), "0/1f01ff/S-1-5-18\n");
}

}  // namespace

// A folder whose DACL lets only administrators and SYSTEM change it and
// what it holds, as a system folder's does: every road that writes is
// refused to a plain user with ERROR_ACCESS_DENIED and leaves the object
// as it was; an administrator takes each road; reading stays open to all.
class ProtectedFolderTest : public FileSecurityTest {
 protected:
  // The DACL goes on the folder before KVDL.ini and sub are made, because entries are inherited at
  // creation. The identity is cleared at the end, and the test then picks its own.
  void SetUp() override {
    FileSecurityTest::SetUp();
    plat::SetThreadIdentity(u"admin");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\sys", nullptr));
    Descriptor d;
    d.Allow(kInherit, FILE_ALL_ACCESS, Administrators())
        .Allow(kInherit, FILE_ALL_ACCESS, System())
        .Allow(kInherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, kvdltest::Users());
    ASSERT_TRUE(SetFileSecurityW(u"C:\\sys", DACL_SECURITY_INFORMATION, &d.sd)) << GetLastError();
    ASSERT_TRUE(filetest::Put(u"C:\\sys\\KVDL.ini", "[P]\r\nK=1\r\n"));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\sys\\sub", nullptr));
    plat::SetThreadIdentity(u"");
  }
  // Reduces an open to success or failure so that it fits the table of roads. A failed open
  // returns at once, leaving CreateFileW's last error for the caller to check.
  static BOOL OpenAndClose(LPCWSTR path, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(h);
    return TRUE;
  }
};

TEST_F(ProtectedFolderTest, OnlyAnAdministratorChangesWhatItHolds) {
  // Each road, and what puts the folder back after an administrator took it.
  struct Road {
    const char* name;
    // These are plain function pointers, so the lambdas capture nothing and every path is spelled
    // out in the table.
    BOOL (*take)();
    // Null where no later road depends on the change. "copy in" must be undone, for instance,
    // because "move in" uses the same target name without permission to replace it.
    BOOL (*undo)();
  };
  // The order matters for the administrator's pass: read-only is taken off again before "copy
  // over" writes the same file, and "delete" comes last because earlier roads need KVDL.ini.
  const Road roads[] = {
      {"open for writing", [] { return OpenAndClose(u"C:\\sys\\KVDL.ini", GENERIC_WRITE, OPEN_EXISTING); }, nullptr},
      {"truncate", [] { return OpenAndClose(u"C:\\sys\\KVDL.ini", GENERIC_WRITE, TRUNCATE_EXISTING); }, nullptr},
      {"open for its times", [] { return OpenAndClose(u"C:\\sys\\KVDL.ini", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING); },
       nullptr},
      {"create a file", [] { return OpenAndClose(u"C:\\sys\\new.dll", GENERIC_WRITE, CREATE_NEW); }, nullptr},
      {"ini value", [] { return WritePrivateProfileStringW(u"P", u"K", u"0", u"C:\\sys\\KVDL.ini"); }, nullptr},
      {"ini file made", [] { return WritePrivateProfileStringW(u"P", u"K", u"0", u"C:\\sys\\new.ini"); }, nullptr},
      {"attributes", [] { return SetFileAttributesW(u"C:\\sys\\KVDL.ini", FILE_ATTRIBUTE_READONLY); },
       [] { return SetFileAttributesW(u"C:\\sys\\KVDL.ini", 0); }},
      {"copy over", [] { return CopyFileW(u"C:\\_kvdl\\a.ini", u"C:\\sys\\KVDL.ini", FALSE); }, nullptr},
      {"copy in", [] { return CopyFileW(u"C:\\_kvdl\\a.ini", u"C:\\sys\\a.ini", TRUE); },
       [] { return DeleteFileW(u"C:\\sys\\a.ini"); }},
      {"move in", [] { return MoveFileExW(u"C:\\_kvdl\\a.ini", u"C:\\sys\\a.ini", 0); },
       [] { return MoveFileExW(u"C:\\sys\\a.ini", u"C:\\_kvdl\\a.ini", 0); }},
      {"move out", [] { return MoveFileExW(u"C:\\sys\\KVDL.ini", u"C:\\_kvdl\\KVDL.ini", 0); },
       [] { return MoveFileExW(u"C:\\_kvdl\\KVDL.ini", u"C:\\sys\\KVDL.ini", 0); }},
      {"folder made", [] { return CreateDirectoryW(u"C:\\sys\\new", nullptr); }, nullptr},
      {"folder removed", [] { return RemoveDirectoryW(u"C:\\sys\\sub"); }, nullptr},
      {"delete", [] { return DeleteFileW(u"C:\\sys\\KVDL.ini"); }, nullptr},
  };
  // The user's pass runs before the administrator's, while everything is still as SetUp left it.
  // Each round checks every object that some road could touch, so damage shows under the road that
  // caused it.
  for (const Road& r : roads) {
    SCOPED_TRACE(r.name);
    plat::SetThreadIdentity(u"user");
    // Clears the error left by the previous round, so ERROR_ACCESS_DENIED must come from this
    // road.
    SetLastError(0);
    EXPECT_FALSE(r.take());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(filetest::Get(u"C:\\sys\\KVDL.ini"), "[P]\r\nK=1\r\n");
    EXPECT_EQ(GetFileAttributesW(u"C:\\sys\\KVDL.ini") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(GetFileAttributesW(u"C:\\sys\\new.dll"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\sys\\new.ini"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\sys\\a.ini"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"C:\\sys\\sub"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\sys\\new"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"C:\\_kvdl\\a.ini"), INVALID_FILE_ATTRIBUTES);
  }
  // Reading is open to the user.
  WCHAR value[8] = {};
  // The count leaves out the terminating null, so the one-character value "1" gives 1.
  EXPECT_EQ(GetPrivateProfileStringW(u"P", u"K", u"", value, 8, u"C:\\sys\\KVDL.ini"), 1u);
  EXPECT_TRUE(OpenAndClose(u"C:\\sys\\KVDL.ini", GENERIC_READ, OPEN_EXISTING));
  // An administrator takes every road, in this order.
  plat::SetThreadIdentity(u"admin");
  for (const Road& r : roads) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(r.take()) << GetLastError();
    if (r.undo != nullptr) {
      EXPECT_TRUE(r.undo()) << GetLastError();
    }
  }
}

// A read-only file is not rewritten through the profile functions, whoever
// the host's own user is (the superuser may write any host file).
TEST_F(FileSecurityTest, AReadOnlyIniIsNotRewritten) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\a.ini", FILE_ATTRIBUTE_READONLY));
  // SYSTEM and "admin" are refused too, so the read-only attribute holds regardless of the rights
  // that let them change owners and DACLs in other tests.
  for (const char16_t* user : {u"user", u"admin", u"SYSTEM"}) {
    plat::SetThreadIdentity(user);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"1", u"C:\\_kvdl\\a.ini")) << plat::Narrow(user);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(filetest::Get(u"C:\\_kvdl\\a.ini"), "x");
  }
  plat::SetThreadIdentity(u"");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\a.ini", 0));
}
