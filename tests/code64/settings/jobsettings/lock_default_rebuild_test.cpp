// The rebuild of the administrator's lock-default copy: from the printer's
// default section, else from the printer data's copy checked against the
// model, stored back in both places under the driver mutex, the context's
// own settings untouched.
#include <cstring>
#include <future>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/presets.h"
#include "platform/sync/sync.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kCopies = 12,       // dmCopies: outside the re-validated ranges
  kMediaType = 54,    // kdmMediaType: inside them, judged by the model
  kLogging = 10275,   // kdmLogging: a device item
  kLockDefault = 10418,
};

// Seams around the job settings' own that count and watch the calls.
struct Watch {
  static inline int lockReads = 0;
  static inline int heldOnWrite = -1;  // 1: nobody else could take the mutex
  static inline SettingsSeams real{};
  // Whether another thread can take the driver mutex at once.
  static bool FreeForOthers() {
    return std::async(std::launch::async, [] {
             HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kDriverMutexName);
             if (h == nullptr) return true;
             const DWORD r = WaitForSingleObject(h, 0);
             if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
             CloseHandle(h);
             return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
           }).get();
  }
  static int Read(HANDLE printer, SettingsContext* ctx) {
    ++lockReads;
    return real.lockReadDefaultData(printer, ctx);
  }
  static int SaveSection(SettingsContext* ctx) {
    heldOnWrite = FreeForOthers() ? 0 : 1;
    return real.prsSaveDefaultSection(ctx);
  }
  static void Install() {
    JobInstallSeams();
    real = CtxSeams();
    lockReads = 0;
    heldOnWrite = -1;
    CtxSeams().lockReadDefaultData = Read;
    CtxSeams().prsSaveDefaultSection = SaveSection;
  }
};

class LockDefaultRebuildTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    ctx()->work->useMutex = 1;
    saved_ = CtxSeams();
    Watch::Install();
    Set(kLockDefault, 1);
  }
  void TearDown() override {
    FreeUndoLevels(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }

  SettingsSeams saved_{};

  std::vector<BYTE> Block() { return {ctx()->block, ctx()->block + kSettingsBlockSize}; }
  std::vector<std::uint64_t> ItemFlags() {
    std::vector<std::uint64_t> flags;
    for (int row = 0; row < ctx()->items->count; ++row) flags.push_back(ctx()->items->rows[row].flags);
    return flags;
  }
  std::uint64_t LockDefaultValue(std::uint16_t id) { return CtxGetLockDefaultItemValue(ctx(), id); }
  // The context's block with some values, stored as the printer data's copy.
  void StoreLockDefaultData(std::uint64_t copies, std::uint64_t media) {
    const std::vector<BYTE> before = Block();
    Set(kCopies, copies);
    Set(kMediaType, media);
    PutData(kLockDefaultValue, ctx()->block, kSettingsBlockSize);
    std::memcpy(ctx()->block, before.data(), before.size());
  }
  // The value of an item in the printer data's copy, read through the
  // lock-default copy's layout.
  std::uint64_t StoredValue(std::uint16_t id) {
    std::vector<BYTE> bytes;
    if (!Data(kLockDefaultValue, &bytes) || bytes.size() != kSettingsBlockSize) return ~0ull;
    std::vector<BYTE> copy(ctx()->work->lockDefault, ctx()->work->lockDefault + kSettingsBlockSize);
    std::memcpy(ctx()->work->lockDefault, bytes.data(), kSettingsBlockSize);
    const std::uint64_t value = CtxGetLockDefaultItemValue(ctx(), id);
    std::memcpy(ctx()->work->lockDefault, copy.data(), kSettingsBlockSize);
    return value;
  }
  const std::u16string kSection = u"Office.DefaultSection";
};

TEST_F(LockDefaultRebuildTest, DefaultSectionWinsAndPrinterDataIsNeverRead) {
  // The administrator's defaults: 5 copies in the default section, 77 in an
  // older printer-data copy.
  Set(kCopies, 5);
  Set(kLogging, 4);
  ASSERT_EQ(PrsSaveDefaultSection(ctx()), 1);
  StoreLockDefaultData(77, 260);
  Set(kCopies, 9);
  Set(kLogging, 1);
  ctx()->work->modified = 0;
  const std::vector<BYTE> before = Block();
  const std::vector<std::uint64_t> flags = ItemFlags();
  const std::uint32_t changeFlags = ctx()->work->changeFlags;

  EXPECT_EQ(CtxRebuildLockDefault(ctx()), 1);
  EXPECT_EQ(Watch::lockReads, 0);
  EXPECT_EQ(LockDefaultValue(kCopies), 5u);
  EXPECT_EQ(LockDefaultValue(kLogging), 4u);
  EXPECT_EQ(StoredValue(kCopies), 5u);
  EXPECT_EQ(Ini(kSection, u"dmCopies"), u"5");
  // The context's settings, change flags and changed marks are as before.
  EXPECT_EQ(Block(), before);
  EXPECT_EQ(ItemFlags(), flags);
  EXPECT_EQ(ctx()->work->changeFlags, changeFlags);
  EXPECT_EQ(ctx()->work->modified, 0);
  EXPECT_EQ(Value(kCopies), 9u);
}

TEST_F(LockDefaultRebuildTest, WithoutSectionThePrinterDataCopyIsCheckedAndStoredInBoth) {
  // A media type the model does not offer in the printer data's copy.
  StoreLockDefaultData(77, 9999);
  Set(kCopies, 9);
  const std::vector<BYTE> before = Block();

  EXPECT_EQ(CtxRebuildLockDefault(ctx()), 1);
  EXPECT_EQ(Watch::lockReads, 1);
  EXPECT_EQ(LockDefaultValue(kCopies), 77u);
  EXPECT_NE(LockDefaultValue(kMediaType), 9999u);
  EXPECT_EQ(StoredValue(kMediaType), LockDefaultValue(kMediaType));
  // The default section now exists: a second rebuild takes it.
  EXPECT_EQ(Ini(kSection, u"dmCopies"), u"77");
  EXPECT_EQ(Block(), before);
  Watch::lockReads = 0;
  EXPECT_EQ(CtxRebuildLockDefault(ctx()), 1);
  EXPECT_EQ(Watch::lockReads, 0);
  EXPECT_EQ(LockDefaultValue(kCopies), 77u);
}

// A printer with neither store takes the context's settings as its
// defaults, not an empty block.
TEST_F(LockDefaultRebuildTest, NeitherStoreKeepsTheContextsSettings) {
  DropData(kLockDefaultValue);
  std::memset(ctx()->work->lockDefault, 0, kSettingsBlockSize);
  Set(kCopies, 3);
  const std::vector<BYTE> before = Block();
  EXPECT_EQ(CtxRebuildLockDefault(ctx()), 1);
  EXPECT_EQ(LockDefaultValue(kCopies), 3u);
  EXPECT_EQ(StoredValue(kCopies), 3u);
  EXPECT_EQ(Ini(kSection, u"dmCopies"), u"3");
  EXPECT_EQ(Block(), before);
}

TEST_F(LockDefaultRebuildTest, RewritesTheSettingsIniUnderTheDriverMutex) {
  ASSERT_TRUE(Watch::FreeForOthers());
  EXPECT_EQ(CtxRebuildLockDefault(ctx()), 1);
  EXPECT_EQ(Watch::heldOnWrite, 1);
  EXPECT_TRUE(Watch::FreeForOthers());
}

TEST_F(LockDefaultRebuildTest, RevalidatesOnlyTheRangeAsked) {
  Set(kMediaType, 9999);
  CtxRevalidateItemRange(ctx(), 55, 696);
  EXPECT_EQ(Value(kMediaType), 9999u);
  CtxRevalidateItemRange(ctx(), 35, 696);
  EXPECT_NE(Value(kMediaType), 9999u);
  // Ids without an item are skipped.
  CtxRevalidateItemRange(ctx(), 60000, 60010);
}

}  // namespace
}  // namespace kvdltest
