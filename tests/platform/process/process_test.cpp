// Programs of the machine: what a started program sees (identity, working
// directory, arguments), exit codes, files that are not programs, and waits
// on the test clock.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Launches a small helper program through CreateProcessW on a simulated machine and judges it by
// its exit code and the text file it leaves behind. SetUp copies the program to this path, Start
// launches it, a wait on the process handle must come before its output is read, and Close gives
// back both handles.
constexpr char16_t kProgram[] = u"C:\\Windows\\System32\\kvdltestprog.exe";

class ProcessTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(kvdltest::BinDir() + "/kvdltestprog", machine_.Host(kProgram));
  }
  void TearDown() override {
    // Identity, user and clock settings outlast a test body; resetting them here also covers a
    // test that a failed ASSERT cut short.
    plat::SetThreadIdentity(u"");
    plat::SetProcessUser(u"");
    plat::UseRealClock();
  }

  // Starts the test program hidden, as the installation does.
  static bool Start(const std::u16string& commandLine, LPCWSTR folder, PROCESS_INFORMATION& pi,
                    LPCWSTR program = kProgram) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Without this flag wShowWindow is ignored.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    // CreateProcessW takes a writable command line, so it gets a private copy of the const
    // argument.
    std::u16string line = commandLine;
    return CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &si, &pi) != FALSE;
  }

  // A successful start hands the caller two handles to close. The values stay in pi afterwards,
  // which the last test relies on.
  static void Close(PROCESS_INFORMATION& pi) {
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
  }

  // A file that cannot be opened reads as an empty string, so it shows up as a mismatch in the
  // caller's comparison.
  std::string Read(const std::u16string& winPath) {
    std::ifstream in(machine_.Host(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ProcessTest, RunsAsTheCallingIdentityInItsFolderAndReturnsItsExitCode) {
  plat::SetThreadIdentity(u"SYSTEM");
  PROCESS_INFORMATION pi{};
  // The third argument reaches the program's parser as a\\\"b: three backslashes before a quote
  // give one backslash and a literal quote, hence a\"b below. The first word is not reported as an
  // argument.
  ASSERT_TRUE(Start(u"kvdltestprog.exe \"two words\" a\\\\\\\"b exit 7", u"C:\\Windows\\System32", pi))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  // The thread handle is signalled with the process.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
  Close(pi);
  EXPECT_EQ(Read(u"C:\\Windows\\System32\\kvdlprog.txt"),
            "user=SYSTEM\ncwd=C:\\Windows\\System32\narg=two words\narg=a\\\"b\narg=exit\narg=7\n");
}

TEST_F(ProcessTest, EmptyCommandLineAndNoFolderRunInTheProgramsFolderAsTheProcessUser) {
  plat::SetProcessUser(u"user");
  // Nothing reads this file; copy_file creates no folders, so C:\_kvdl must exist before the copy.
  machine_.WriteFile(u"C:\\_kvdl\\keep.txt", "");
  std::filesystem::copy_file(kvdltest::BinDir() + "/kvdltestprog", machine_.Host(u"C:\\_kvdl\\prog.exe"));
  PROCESS_INFORMATION pi{};
  // The path's case differs from the copied file's, so the lookup has to ignore case.
  ASSERT_TRUE(Start(u"", nullptr, pi, u"C:\\_KVDL\\PROG.EXE")) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  // Starts at a value other than the expected 0, so a call that stores nothing is noticed.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  Close(pi);
  EXPECT_EQ(Read(u"C:\\_kvdl\\kvdlprog.txt"), "user=user\ncwd=C:\\_kvdl\n");
}

TEST_F(ProcessTest, WritesAFileInItsWorkingDirectory) {
  PROCESS_INFORMATION pi{};
  // The relative name out.txt resolves against the folder given here.
  ASSERT_TRUE(Start(u"p write out.txt hello", u"C:\\Windows", pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  Close(pi);
  EXPECT_EQ(Read(u"C:\\Windows\\out.txt"), "hello");
}

TEST_F(ProcessTest, RefusesWhatIsNotAProgram) {
  // A Unix host could run this text as a script; it must still be refused.
  machine_.WriteFile(u"C:\\Windows\\notes.txt", "#!/bin/sh\necho hi\n");
  struct Case {
    const char16_t* program;
    const char16_t* folder;
    DWORD error;
  } cases[] = {
      {u"C:\\Windows\\notes.txt", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Windows\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\Nowhere\\missing.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Windows", nullptr, ERROR_ACCESS_DENIED},
      {kProgram, u"C:\\Windows\\notes.txt", ERROR_DIRECTORY},
      {kProgram, u"C:\\Windows\\NoSuchFolder", ERROR_DIRECTORY},
      // A program name is never looked for on PATH or in the command line.
      {u"kvdltestprog.exe", nullptr, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION pi{};
    // Keeps one case's error from passing for the next one's.
    SetLastError(0);
    EXPECT_FALSE(Start(u"x", c.folder, pi, c.program)) << plat::ToUtf8(c.program);
    EXPECT_EQ(GetLastError(), c.error) << plat::ToUtf8(c.program);
  }
  PROCESS_INFORMATION pi{};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::u16string line = u"kvdltestprog.exe exit 3";
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProcessTest, TimedWaitOnTheTestClockRunsOutAtOnceAndTerminateEndsTheProgram) {
  plat::SetTestClock(0x01DA000000000000ull, 1000);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(Start(u"p hang", u"C:\\Windows", pi));
  ULONGLONG before = GetTickCount64();
  // The wait moves the test clock by its full timeout, so the tick difference is exactly 50.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount64() - before, 50u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 42));
  // Termination may finish after the call returns, so the exit code is read after this wait.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  // An ended program cannot be ended again.
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Close(pi);
  // pi still holds the closed handle's value, which must now be rejected.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
}

}  // namespace
