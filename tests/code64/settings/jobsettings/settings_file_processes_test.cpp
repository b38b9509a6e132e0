// Settings files between processes: the driver mutex a plain load holds
// while it runs, nested saves included, and saves cut off by a killed
// process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "platform/sync/sync.h"
#include "platform/text/text.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

constexpr const WCHAR* kFile = u"C:\\_kvdl\\user.qst";
constexpr const WCHAR* kDeviceFile = u"C:\\_kvdl\\QX44L759.txt";

enum : std::uint16_t {
  kPaperSize = 8,
  kCopies = 12,
  kWaterMark = 60,
  kWmId = 118,
  kUseUserMacro = 176,
  kUserPrintMacro = 179,
};
// The first custom paper size.
constexpr std::uint64_t kCustomPaper = 384;

// How a wait on the driver mutex with timeout 0 ends in another process (a
// forked child, which gives back what it got).
DWORD OtherProcessTriesDriverMutex() {
  const pid_t pid = fork();
  if (pid == 0) {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, kDriverMutexName);
    if (h == nullptr) _exit(3);
    const DWORD r = WaitForSingleObject(h, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
    _exit(r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : r == WAIT_ABANDONED ? 2 : 3);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return WAIT_FAILED;
  constexpr DWORD kAnswers[] = {WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED, WAIT_FAILED};
  return kAnswers[std::min(WEXITSTATUS(status), 3)];
}

// A feature module that, after every file transfer, lets another process
// try the driver mutex; after the transfer of a plain load it stores the
// current custom size, stamp and quality set, each a save of its own inside
// the load.
struct MutexProbe {
  struct Seen {
    std::uint64_t flags;
    DWORD otherWait;
  };
  static inline std::vector<Seen> seen;
  static inline bool storing = false;
  static std::uint32_t OnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
    if (code != UcfEvFileTransferred || payload == nullptr) return 0;
    const std::uint64_t flags = static_cast<UcfFileTransferredEvent*>(payload)->flags;
    seen.push_back({flags, OtherProcessTriesDriverMutex()});
    if (flags == QstFlagRead && !storing) {
      storing = true;
      PrsSaveFreeSize(ctx, CtxGetPaperFreeSizeSlot(ctx));
      PrsSaveStamp(ctx, PrsCurrentStampIndex(ctx));
      PrsSaveQualityIndex(ctx, PrsCurrentQualityIndex(ctx));
      storing = false;
    }
    return 0;
  }
};

class SettingsFileProcesses : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
    ctx()->work->useMutex = 1;
    plat::WCopy(ctx()->work->driverName, kDriverNameChars, u"KX5500");
    ASSERT_EQ(JobSideCreate(ctx()), 1);
  }
  void TearDown() override {
    // The merge after a plain load tries quality sets on the undo stack.
    FreeUndoLevels(ctx());
    UcfRemoveModules(ctx());
    UcfSetModuleTable(nullptr, 0);
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  // The settings side's modules with the probe in the row that has no
  // handlers of its own.
  void InstallProbe() {
    UcfSetModuleTable(nullptr, 0);
    std::int32_t n = 0;
    const UcfModule* base = GetUcfModuleTable(&n);
    ASSERT_EQ(n, kUcfModuleCount);
    std::copy(base, base + n, rows_.begin());
    ASSERT_EQ(rows_[UcfRowPresets].onEvent, nullptr);
    rows_[UcfRowPresets].onEvent = MutexProbe::OnEvent;
    UcfSetModuleTable(rows_.data(), kUcfModuleCount);
    UcfInstallModules(ctx());
    MutexProbe::seen.clear();
  }
  std::string FileText(const std::u16string& path = kFile) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  SettingsSeams saved_{};
  std::array<UcfModule, kUcfModuleCount> rows_{};
};

TEST_F(SettingsFileProcesses, PlainLoadHoldsTheDriverMutexThroughItsNestedSaves) {
  // A file with a custom paper size, a stamp and a quality set: each is
  // saved again while the load holds the mutex.
  Set(kPaperSize, kCustomPaper);
  Set(kWaterMark, 1);
  Set(kWmId, 0);
  Set(kUseUserMacro, 1);
  Set(kUserPrintMacro, 32);
  WCHAR quality[kStoredKeyChars] = {};
  PrsFormatQualityKey(quality, 0);
  PutIni(CtxGetPrinterName(ctx()), quality, u"C:\\_kvdl\\fine.qsr");
  // (Written under the printer's name, which the load then keeps: the
  // quality set is listed in the printer's section.)
  ASSERT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 1);

  InstallProbe();
  alarm(60);  // a deadlock ends the run instead of hanging it
  const int loaded = QstLoadSettings(printer_, kFile, 0, ctx());
  alarm(0);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(ctx()->work->lastIniError, 0u);
  ASSERT_FALSE(MutexProbe::seen.empty());
  EXPECT_EQ(MutexProbe::seen.front().flags, QstFlagRead);
  const auto saves = std::count_if(MutexProbe::seen.begin(), MutexProbe::seen.end(),
                                   [](const MutexProbe::Seen& s) { return (s.flags & QstFlagWrite) != 0; });
  EXPECT_GE(saves, 3);
  for (const MutexProbe::Seen& s : MutexProbe::seen)
    EXPECT_EQ(s.otherWait, WAIT_TIMEOUT) << "transfer with flags 0x" << std::hex << s.flags;
  // Given back whole once the load returns.
  EXPECT_EQ(OtherProcessTriesDriverMutex(), WAIT_OBJECT_0);
}

TEST_F(SettingsFileProcesses, ProcessKilledWhileSavingLeavesTheOldOrTheNewFile) {
  // The two whole files the saver alternates between.
  Set(kCopies, 3);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  const std::string three = FileText();
  const std::string device = FileText(kDeviceFile);
  Set(kCopies, 4);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  const std::string four = FileText();
  ASSERT_NE(three, four);
  ASSERT_EQ(FileText(kDeviceFile), device);

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = fork();
    if (pid == 0) {
      for (std::uint64_t i = 0;; ++i) {
        Set(kCopies, 3 + (i & 1));
        if (QstSaveSettings(printer_, kFile, 0, ctx()) != 1) _exit(1);
      }
    }
    ASSERT_GT(pid, 0);
    // Killed once it has rewritten the file a few times: most likely in the
    // middle of the next save.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string last = FileText();
    int changes = 0;
    int status = 0;
    while (changes < 3 && std::chrono::steady_clock::now() < until && waitpid(pid, &status, WNOHANG) == 0) {
      std::string now = FileText();
      if (now != last) {
        ++changes;
        last.swap(now);
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(changes, 3);
    const std::string left = FileText();
    EXPECT_TRUE(left == three || left == four) << left.size() << " bytes left";
    EXPECT_EQ(FileText(kDeviceFile), device);
  }
  // The killed saver's mutex (abandoned: acquired all the same) and file
  // locks were given up with it.
  const DWORD wait = OtherProcessTriesDriverMutex();
  EXPECT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) << wait;
  Set(kCopies, 3);
  EXPECT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(FileText(), three);
}

}  // namespace
}  // namespace kvdltest
