// kvdlhost file show, run as a separate program on a test machine.
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Builds a hidden folder with its own owner and access list, a symbolic link and a hard link
// through the Win32 calls in the test process, then runs file show on them as a separate program.
// The output must match what was set up, and a missing path and a missing argument must give
// different exit codes.
class FileCommandTest : public kvdltest::MachineTest {
 protected:
  // The test body leaves its thread as SYSTEM, and a failed ASSERT returns from it early, so the
  // identity is reset here.
  void TearDown() override { plat::SetThreadIdentity(u""); }
};

TEST_F(FileCommandTest, ShowsAttributesOwnerAccessLinksAndTarget) {
  machine_.WriteFile(u"C:\\Windows\\win.ini", "x");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_kvdl", nullptr));
  // The folder gets an owner and an inheritable entry from SYSTEM.
  plat::SetThreadIdentity(u"SYSTEM");
  SID_IDENTIFIER_AUTHORITY world{{0, 0, 0, 0, 0, 1}}, nt{{0, 0, 0, 0, 0, 5}};
  PSID everyone = nullptr, admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
  BYTE aclBytes[256];
  auto* acl = reinterpret_cast<PACL>(aclBytes);
  ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 0x1301bf, everyone));
  // The descriptor only points at the owner SID and the list, so both must live until
  // SetFileSecurityW has run; the SIDs are freed after that.
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, admins, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_kvdl", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &sd));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_kvdl\\QX.ini", u"C:\\Windows\\win.ini", 0));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\_kvdl\\copy.ini", u"C:\\Windows\\win.ini", nullptr));
  FreeSid(everyone);
  FreeSid(admins);

  std::string out;
  ASSERT_EQ(Host("file show 'C:\\_kvdl'", out), 0) << out;
  // 0x12 is hidden (0x2) plus directory (0x10).
  EXPECT_EQ(out,
            "C:\\_kvdl\n"
            "  attributes: hidden directory (0x12)\n"
            "  owner: S-1-5-32-544 (Administrators)\n"
            "  access: 1 entry\n"
            "    allow 0x001301bf S-1-1-0 (Everyone) object-inherit container-inherit\n"
            "  links: 1\n");
  // The link itself is described, not its target: it reports 1 link, while win.ini has 2 through
  // copy.ini.
  ASSERT_EQ(Host("file show 'C:\\_kvdl\\QX.ini'", out), 0) << out;
  EXPECT_EQ(out,
            "C:\\_kvdl\\QX.ini\n"
            "  attributes: reparse-point (0x400)\n"
            "  owner: S-1-5-32-544 (Administrators)\n"
            "  access: no list (every access)\n"
            "  links: 1\n"
            "  target: C:\\Windows\\win.ini\n");
  ASSERT_EQ(Host("file show 'C:\\Windows\\win.ini'", out), 0) << out;
  EXPECT_NE(out.find("  links: 2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("target"), std::string::npos) << out;
  EXPECT_EQ(Host("file show 'C:\\_kvdl\\none.ini'", out), 1);
  EXPECT_NE(out.find("C:\\_kvdl\\none.ini: The system cannot find the file specified."), std::string::npos) << out;
  // A missing path gives 1, a missing argument 2.
  EXPECT_EQ(Host("file show", out), 2);
}

}  // namespace
