// Machine facts as the driver asks for them: version, suites, users and
// administrators, locale.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>

#include "platform/files/file_replace.h"
#include "platform/text/display_facts.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

// The administrator test the driver makes: an access check of the thread's
// token against a descriptor that only Administrators may access.
bool AccessCheckSaysAdmin() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  // AccessCheck takes an impersonation token, so one is put on the thread first. The row with
  // process user root and thread identity alice expects a refusal, so an identity already on the
  // thread must survive this call.
  EXPECT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  alignas(8) BYTE sdBytes[SECURITY_DESCRIPTOR_MIN_LENGTH];
  // The list takes 32 of these 64 bytes: 8 for its header and 24 for the one entry, whose SID with
  // two subauthorities is 16 bytes long.
  alignas(8) BYTE aclBytes[64];
  InitializeSecurityDescriptor(sdBytes, SECURITY_DESCRIPTOR_REVISION);
  auto* acl = reinterpret_cast<PACL>(aclBytes);
  InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
  // The entry grants bits 1 and 2 (mask 3). The check below asks for bit 1, so a token with the
  // group passes and another finds no entry that lets it in.
  AddAccessAllowedAce(acl, ACL_REVISION, 3, admins);
  SetSecurityDescriptorDacl(sdBytes, TRUE, acl, FALSE);
  SetSecurityDescriptorOwner(sdBytes, admins, FALSE);
  SetSecurityDescriptorGroup(sdBytes, admins, FALSE);
  GENERIC_MAPPING mapping{1, 2, 0, 3};
  PRIVILEGE_SET ps;
  DWORD psLen = sizeof ps;
  ACCESS_MASK granted = 0;
  BOOL status = FALSE;
  // Two answers come back: the return value says whether the check could run, status whether
  // access was granted. A refusal is therefore a TRUE return with status FALSE.
  EXPECT_TRUE(AccessCheck(sdBytes, token, 1, &mapping, &ps, &psLen, &granted, &status));
  CloseTokenHandle(token);
  RevertToSelf();
  // The descriptor refers to this SID by pointer as owner and group, so it may be freed only once
  // the check is done.
  FreeSid(admins);
  return status != FALSE;
}

TEST_F(MachineTest, AdministratorsByUserAndImpersonation) {
  plat::MachineFacts f = plat::Facts();
  // The list says Root while the rows say root: names match without regard to case. SYSTEM is not
  // on the list and still counts as an administrator.
  f.admins = {u"Root"};
  ASSERT_TRUE(plat::SetFacts(f));
  struct Case {
    const char16_t* processUser;
    const char16_t* threadIdentity;
    bool admin;
  } cases[] = {{u"alice", u"", false}, {u"root", u"", true}, {u"alice", u"SYSTEM", true}, {u"root", u"alice", false}};
  for (const auto& c : cases) {
    plat::SetProcessUser(c.processUser);
    plat::SetThreadIdentity(c.threadIdentity);
    // This must come before AccessCheckSaysAdmin, which ends by dropping the thread's identity.
    // Asked afterwards, the last row would be judged as root instead of alice.
    EXPECT_EQ(plat::CurrentUserIsAdmin(), c.admin) << plat::ToUtf8(c.processUser);
    EXPECT_EQ(AccessCheckSaysAdmin(), c.admin) << plat::ToUtf8(c.processUser);
    // The check leaves the thread's identity as it found it... except that
    // RevertToSelf ends impersonation, as on Windows.
    plat::SetThreadIdentity(u"");
  }
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
}

TEST_F(MachineTest, UserNameTwoCallProtocol) {
  plat::SetProcessUser(u"alice");
  DWORD size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  // The size counts the terminator: five letters of alice and the NUL make 6. The variable keeps
  // that number and serves as the buffer size in the second call.
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR buf[6];
  EXPECT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"alice");
}

// Every source of the name (the thread's identity, the process user, the
// machine's user) through every buffer size: a name longer than a short
// string's inline room included, and a buffer too small left untouched.
TEST_F(MachineTest, UserNameOfEverySourceAndBufferSize) {
  plat::MachineFacts f = plat::Facts();
  f.user = u"machine-interactive-user";
  ASSERT_TRUE(plat::SetFacts(f));
  // The rows fix the precedence: a thread identity wins over the process user, and the machine's
  // user answers when neither is named.
  struct Case {
    const char16_t* processUser;
    const char16_t* threadIdentity;
    std::u16string want;
  } sources[] = {{u"", u"", u"machine-interactive-user"},
                 {u"alice", u"", u"alice"},
                 {u"a-process-user-of-many-letters", u"", u"a-process-user-of-many-letters"},
                 {u"alice", u"SYSTEM", u"SYSTEM"},
                 {u"", u"an-impersonated-caller-name", u"an-impersonated-caller-name"}};
  for (const auto& c : sources) {
    plat::SetProcessUser(c.processUser);
    plat::SetThreadIdentity(c.threadIdentity);
    const DWORD need = static_cast<DWORD>(c.want.size() + 1);
    // A null buffer makes the call a size query even when the count says 300. For alice need is 6,
    // so the rows around the limit pass 5, which fails, and 6, which fits.
    struct Size {
      bool buffer;
      DWORD chars;
    } sizes[] = {{false, 0}, {false, 300}, {true, 0}, {true, need - 1}, {true, need}, {true, 300}};
    for (const auto& z : sizes) {
      WCHAR buf[300];
      std::fill(std::begin(buf), std::end(buf), u'#');
      DWORD cch = z.chars;
      SetLastError(0);
      const bool fits = z.buffer && z.chars >= need;
      EXPECT_EQ(GetUserNameW(z.buffer ? buf : nullptr, &cch) != FALSE, fits) << plat::ToUtf8(c.want) << " " << z.chars;
      // The count comes back as need in both outcomes, terminator included, so a success with room
      // for 300 reports 6 for alice.
      EXPECT_EQ(cch, need);
      EXPECT_EQ(GetLastError(), fits ? 0u : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      if (fits) EXPECT_EQ(std::u16string(buf), c.want);
      else EXPECT_EQ(buf[0], u'#');
    }
    EXPECT_EQ(plat::CurrentUserName(), c.want);
  }
  EXPECT_FALSE(GetUserNameW(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  plat::SetThreadIdentity(u"");
}

TEST_F(MachineTest, VersionAndTerminalSuite) {
  struct Case {
    DWORD major, minor;
    bool server, ts;
    bool atLeastNt5, terminal;
  } cases[] = {{5, 1, false, false, true, false}, {4, 0, false, false, false, false}, {6, 1, true, true, true, true}};
  for (const auto& c : cases) {
    plat::MachineFacts f = plat::Facts();
    f.osMajor = c.major;
    f.osMinor = c.minor;
    f.server = c.server;
    f.terminalServer = c.ts;
    ASSERT_TRUE(plat::SetFacts(f));
    plat::ReloadFacts();  // as another process would read the file
    OSVERSIONINFOEXW v{};
    // The size field tells the call which structure it got. The longer form is needed here because
    // wProductType is not in the plain one.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
    EXPECT_EQ(v.dwMajorVersion, c.major);
    EXPECT_EQ(v.wProductType, c.server ? VER_NT_SERVER : VER_NT_WORKSTATION);

    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    // The major version alone is compared, as machine >= 5: 4.0 fails, 5.1 and 6.1 pass.
    want.dwMajorVersion = 5;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    EXPECT_EQ(VerifyVersionInfoW(&want, VER_MAJORVERSION, mask) != FALSE, c.atLeastNt5);
    // The same structure serves again; its major version 5 is ignored now because the type mask
    // names the suite alone. The condition mask is built anew from 0.
    want.wSuiteMask = VER_SUITE_TERMINAL;
    mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
    EXPECT_EQ(VerifyVersionInfoW(&want, VER_SUITENAME, mask) != FALSE, c.terminal);
  }
  OSVERSIONINFOW bad{};
  bad.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&bad));
}

TEST_F(MachineTest, LocaleCountryAndCodePage) {
  struct Case {
    LCID lcid;
    const char* country;
    const char* acp;
  } cases[] = {{0x0409, "1", "1252"}, {0x080A, "52", "1252"}, {0x0407, "49", "1252"},
               {0x0411, "81", "932"},  {0x0405, "420", "1250"}, {0x0804, "86", "936"}};
  for (const auto& c : cases) {
    plat::MachineFacts f = plat::Facts();
    f.userLcid = c.lcid;
    ASSERT_TRUE(plat::SetFacts(f));
    char buf[8];
    EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 7), 0);
    EXPECT_STREQ(buf, c.country);
    WCHAR wbuf[8];
    EXPECT_GT(GetLocaleInfoW(c.lcid, LOCALE_IDEFAULTANSICODEPAGE, wbuf, 8), 0);
    EXPECT_EQ(plat::ToUtf8(wbuf), c.acp);
  }
  char tiny[2];
  // 420 needs three digits and the terminator. Two characters are too few and give 0, while a null
  // buffer of size 0 asks for the size and gets 4.
  EXPECT_EQ(GetLocaleInfoA(0x0405, LOCALE_ICOUNTRY, tiny, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(0x0405, LOCALE_ICOUNTRY, nullptr, 0), 4);
}

}  // namespace

namespace {

// The facts file check: a sound file, a missing one, and damaged lines, which
// the facts themselves skip (the defaults stand in for them).
TEST_F(MachineTest, FactsFileCheckNamesTheFirstDamagedLine) {
  // Starts at 99 so that the 0 below proves the call sets it for a sound file too.
  std::size_t badLine = 99;
  EXPECT_EQ(plat::CheckFactsFile(badLine), DWORD{ERROR_SUCCESS});
  EXPECT_EQ(badLine, 0u);

  struct Case {
    const char* text;
    // Counted from 1; 0 means the file is sound.
    std::size_t badLine;
  };
  // The first row is sound: a comment, a blank line, a carriage return and a hexadecimal number
  // pass. In the others one line fails, such as 99999999999, which does not fit in 32 bits, or a
  // display depth of 16.
  const Case cases[] = {
      {"# comment\n\nos.major=6\r\nlcid.user=0x0411\n", 0},
      {"os.major=6\nos.minor=x\n", 2},
      {"os.major=6\nacp=-1\n", 2},
      {"os.major=6\nuser=\n", 2},
      {"\x7f" "ELF\x02\x01\nos.major=6\n", 1},
      {"os.major=6\nos.build=99999999999\n", 2},
      {"os.major=6\nthemes=yes\n", 2},
      {"os.major=6\ndisplay.bits=16\n", 2},
  };
  const std::string path = machine_.root() + "/facts.ini";
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // ReloadFacts runs.
    std::ofstream(path, std::ios::trunc) << c.text;
    plat::ReloadFacts();
    EXPECT_EQ(plat::CheckFactsFile(badLine), c.badLine ? DWORD{ERROR_INVALID_DATA} : DWORD{ERROR_SUCCESS}) << c.text;
    EXPECT_EQ(badLine, c.badLine) << c.text;
    EXPECT_EQ(plat::Facts().osMajor, 6u) << c.text;  // the sound lines still count
  }
  std::remove(path.c_str());
  EXPECT_EQ(plat::CheckFactsFile(badLine), DWORD{ERROR_FILE_NOT_FOUND});
}

// The switches another process reads back from the file: visual styles and
// the display's depth.
TEST_F(MachineTest, DisplayFactsReadBackFromTheFile) {
  struct Case {
    const char* text;
    bool themes;
    DWORD displayBits;
  };
  // The last row has no themes line and a depth of 16, which is not accepted, so the defaults
  // show: no themes, 32 bits.
  const Case cases[] = {
      {"themes=1\ndisplay.bits=8\n", true, 8},
      {"themes=0\ndisplay.bits=32\n", false, 32},
      {"display.bits=16\n", false, 32},
  };
  const std::string path = machine_.root() + "/facts.ini";
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    plat::ReloadFacts();
    EXPECT_EQ(plat::Facts().themes, c.themes) << c.text;
    EXPECT_EQ(plat::Display().bits, c.displayBits) << c.text;
  }
  // Each setter keeps what the other wrote.
  ASSERT_TRUE(plat::SetDisplayFacts(plat::DisplayFacts{8}));
  // The facts are changed after the depth was stored. Were SetFacts to write the file without the
  // depth, the reload would bring back the default 32 instead of 8.
  plat::MachineFacts f = plat::Facts();
  f.themes = true;
  ASSERT_TRUE(plat::SetFacts(f));
  plat::ReloadFacts();
  EXPECT_TRUE(plat::Facts().themes);
  EXPECT_EQ(plat::Display().bits, 8u);
}

// A FIFO where a file is read is refused at once, not waited on.
TEST_F(MachineTest, WholeFileReadRefusesAFifoWithoutWaiting) {
  const std::string fifo = machine_.root() + "/pipe";
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string bytes;
  DWORD err = 0;
  EXPECT_FALSE(plat::ReadHostFile(fifo, bytes, err));
  EXPECT_EQ(err, DWORD{ERROR_ACCESS_DENIED});
}

}  // namespace
