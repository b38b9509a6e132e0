// The programs of the driver-directory ini's "Expand File" section: which
// entries run, in which folder and as whom, which values are refused, and a
// program that never ends.
#include "code64/ui64/install/install_programs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

// Has no closing backslash, unlike driverDir_, because Runs adds its own.
constexpr char16_t kSystemDir[] = u"C:\\Windows\\System32";

class ExpandProgramsTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    driverDir_ = CtxGetDriverDir(ctx());
    ini_ = CtxGetDriverIniPath(ctx());
    ASSERT_FALSE(driverDir_.empty());
  }
  void TearDown() override {
    plat::UseRealClock();
    UiPrinterTest::TearDown();
  }

  // The test program at a Windows path (its folders made).
  void Place(const std::u16string& winPath) {
    std::filesystem::path host(machine_.Host(winPath));
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(BinDir() + "/kvdltestprog", host, std::filesystem::copy_options::overwrite_existing);
  }
  void Section(const std::string& lines) { machine_.WriteFile(ini_, "[Expand File]\r\n" + lines); }
  // The folder above one ending in a backslash, with its backslash.
  static std::u16string Parent(const std::u16string& dir) {
    return dir.substr(0, dir.rfind(u'\\', dir.size() - 2) + 1);
  }
  // A file that does not exist reads as an empty string, so comparing with "" means that nothing
  // ran in that folder.
  std::string Read(const std::u16string& winPath) {
    std::ifstream in(machine_.Host(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The programs that ran in a folder, one name a line.
  std::string Runs(const std::u16string& folder) { return Read(folder + u"\\kvdlruns.txt"); }

  std::u16string driverDir_;  // ends with a backslash
  std::u16string ini_;
};

TEST_F(ExpandProgramsTest, SystemListSkipsEmptyEntriesAndWorksInTheSystemDirectoryAsTheSpooler) {
  Place(driverDir_ + u"first.exe");
  Place(driverDir_ + u"second.exe");
  // The first of the two entries is empty. It is skipped without ending the list, and the count
  // covers it, so second.exe is still reached as number 2.
  Section("SystemDirfiles=2\r\nSystemDir1=\r\nSystemDir2=second.exe\r\n");
  AsUser spooler(u"SYSTEM");
  InstRunExpandPrograms(ctx());
  EXPECT_EQ(Runs(kSystemDir), "second.exe\n");
  EXPECT_EQ(Read(u"C:\\Windows\\System32\\kvdlprog.txt"), "user=SYSTEM\ncwd=C:\\Windows\\System32\n");
  EXPECT_EQ(Runs(driverDir_.substr(0, driverDir_.size() - 1)), "");
}

TEST_F(ExpandProgramsTest, DriverListWorksInTheDriverDirectoryAsTheCaller) {
  Place(driverDir_ + u"expand.exe");
  Section("SystemDirfiles=0\r\nDriverDirfiles=1\r\nDriverDir1=expand.exe\r\n");
  // The identity lasts until the end of the test, so the program is started under this user, and
  // the user line it writes must match.
  AsUser user(u"user");
  InstRunExpandPrograms(ctx());
  std::u16string folder = driverDir_.substr(0, driverDir_.size() - 1);
  EXPECT_EQ(Runs(folder), "expand.exe\n");
  EXPECT_EQ(Read(folder + u"\\kvdlprog.txt"), "user=user\ncwd=" + plat::ToUtf8(folder) + "\n");
  EXPECT_EQ(Runs(kSystemDir), "");
}

TEST_F(ExpandProgramsTest, BothListsRunInOrder) {
  Place(driverDir_ + u"a.exe");
  Place(driverDir_ + u"b.exe");
  Place(driverDir_ + u"c.exe");
  // The driver list stands first in the text, yet each program is found in the folder of its own
  // list. The order within the system list follows the entry numbers.
  Section("DriverDirfiles=1\r\nDriverDir1=c.exe\r\nSystemDirfiles=2\r\nSystemDir1=a.exe\r\nSystemDir2=b.exe\r\n");
  AsUser spooler(u"SYSTEM");
  InstRunExpandPrograms(ctx());
  EXPECT_EQ(Runs(kSystemDir), "a.exe\nb.exe\n");
  EXPECT_EQ(Runs(driverDir_.substr(0, driverDir_.size() - 1)), "c.exe\n");
}

TEST_F(ExpandProgramsTest, OnlyAPlainFileOfTheDriverDirectoryRuns) {
  // Each value would lead to a program that exists.
  std::u16string up1 = Parent(driverDir_), up2 = Parent(up1);
  Place(up1 + u"x.exe");
  Place(up2 + u"x.exe");
  Place(driverDir_ + u"sub\\x.exe");
  Place(u"C:\\Tools\\x.exe");
  Place(u"C:\\Tools\\y.exe");
  {
    // The links are made as the administrator in a scope of their own, so that this identity ends
    // before the programs are run as the spooler.
    AsUser admin(u"admin");
    ASSERT_TRUE(CreateSymbolicLinkW((driverDir_ + u"link.exe").c_str(), u"C:\\Tools\\x.exe", 0)) << GetLastError();
    ASSERT_TRUE(CreateHardLinkW((driverDir_ + u"hard.exe").c_str(), u"C:\\Tools\\y.exe", nullptr)) << GetLastError();
  }
  ASSERT_TRUE(CreateDirectoryW((driverDir_ + u"folder.exe").c_str(), nullptr));
  // Covers climbing out, subfolders with either slash, absolute and drive-relative paths, both
  // kinds of link, a folder, a missing file and characters not allowed in file names.
  const char* values[] = {"..\\..\\x.exe", "..\\x.exe", "sub\\x.exe", "sub/x.exe", "C:\\Tools\\x.exe", "C:x.exe",
                          "link.exe", "hard.exe", "folder.exe", "missing.exe", "x.exe|y", "x.exe*"};
  // The count is taken from the array, so an added value is listed as well. Entry numbers start at
  // 1.
  std::string lines = "DriverDirfiles=" + std::to_string(std::size(values)) + "\r\n";
  for (std::size_t i = 0; i < std::size(values); ++i)
    lines += "DriverDir" + std::to_string(i + 1) + "=" + values[i] + "\r\n";
  Section(lines);
  AsUser spooler(u"SYSTEM");
  InstRunExpandPrograms(ctx());
  for (const std::u16string& folder : {up1, up2, std::u16string(u"C:\\Tools\\")}) {
    SCOPED_TRACE(plat::ToUtf8(folder));
    EXPECT_EQ(Runs(folder.substr(0, folder.size() - 1)), "");
  }
  EXPECT_EQ(Runs(driverDir_ + u"sub"), "");
  EXPECT_EQ(Runs(driverDir_.substr(0, driverDir_.size() - 1)), "");
}

TEST_F(ExpandProgramsTest, AProgramThatNeverEndsIsEndedAfterTheBoundAndTheNextOneRuns) {
  Place(driverDir_ + u"hang.exe");
  Place(driverDir_ + u"after.exe");
  Section("DriverDirfiles=2\r\nDriverDir1=hang.exe\r\nDriverDir2=after.exe\r\n");
  std::u16string folder = driverDir_.substr(0, driverDir_.size() - 1);
  // Stops real time from counting, so the long bound can pass in one step and the test stays
  // quick.
  plat::SetTestClock(0x01DA000000000000ull, 1000);
  ULONGLONG before = GetTickCount64();
  // Once the first program runs (installation waits for it by then), the
  // whole bound passes at once; the second program's wait sees no more of it.
  std::atomic<bool> done{false};
  std::thread minutes([&] {
    // Watching done as well lets the thread finish if hang.exe never reports, since join would
    // otherwise wait forever.
    while (!done && Runs(folder).find("hang.exe") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A short real pause after the program's first sign of life gives the installation time to
    // begin its wait before the clock jumps.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) plat::AdvanceTestClock(kExpandProgramTimeoutMs);
  });
  {
    AsUser spooler(u"SYSTEM");
    InstRunExpandPrograms(ctx());
  }
  done = true;
  minutes.join();
  EXPECT_EQ(Runs(folder), "hang.exe\nafter.exe\n");
  // The tick count follows the test clock, so this shows that the jump took place and that
  // hang.exe did not simply end by itself before it.
  EXPECT_GE(GetTickCount64() - before, ULONGLONG{kExpandProgramTimeoutMs});
}

TEST_F(ExpandProgramsTest, NothingListedStartsNothing) {
  Place(driverDir_ + u"expand.exe");
  // The cases are an empty section, counts of 0 with an entry present, and a negative count. The
  // count decides, so the listed program must not start in either of the last two.
  for (const char* lines : {"", "SystemDirfiles=0\r\nDriverDirfiles=0\r\nDriverDir1=expand.exe\r\n",
                            "DriverDirfiles=-1\r\nDriverDir1=expand.exe\r\n"}) {
    SCOPED_TRACE(lines);
    Section(lines);
    InstRunExpandPrograms(ctx());
    EXPECT_EQ(Runs(driverDir_.substr(0, driverDir_.size() - 1)), "");
  }
}

}  // namespace
}  // namespace kvdltest
