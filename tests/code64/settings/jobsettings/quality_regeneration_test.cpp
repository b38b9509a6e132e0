// A quality set whose header does not match is regenerated from its shipped
// copy (the qsq file of its leaf in the settings folder). The copy loads the
// shipped file, which may not match either: that must end, whatever the
// shipped copy resolves to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kContrast = 139;  // kdmContrast, a quality item
constexpr std::uint32_t kQualitySave = QstFlagWrite | QstFlagQuality | QstFlagLangSection;

// The loads the settings-file copy asks for through the seam, counted; a
// redirect sends them to another file. Deeper loads than kMaxDepth are
// refused so that a fault shows as a count, not as a stack overflow.
struct NestedLoads {
  static constexpr int kMaxDepth = 4;
  static inline int calls = 0;
  static inline int depth = 0;
  static inline int deepest = 0;
  static inline std::u16string redirect;
  static int Load(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
    ++calls;
    if (depth >= kMaxDepth) return 0;
    ++depth;
    deepest = std::max(deepest, depth);
    const int result = QstLoadSettings(printer, redirect.empty() ? path : redirect.c_str(), flags, ctx);
    --depth;
    return result;
  }
};

class QualityRegeneration : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    CtxSeams().loadSettings = NestedLoads::Load;
    NestedLoads::calls = NestedLoads::depth = NestedLoads::deepest = 0;
    NestedLoads::redirect.clear();
    WCHAR shipped[260] = {};
    ASSERT_NE(QstMakeQsqPath(shipped, u"KX55FINE.QSD", 260, ctx()), 0);
    shipped_ = shipped;
  }
  void TearDown() override {
    FreeUndoLevels(ctx());
    JobSideFree(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  // A quality set of this driver, then made another machine's.
  void WriteForeign(const std::u16string& path) {
    machine_.WriteFile(path, "");
    ASSERT_EQ(QstTransferItems(printer_, path.c_str(), kQualitySave, ctx()), 1);
    ASSERT_TRUE(IniWriteString(u"Office", u"QstMachine", u"158", path.c_str()));
  }
  std::string FileText(const std::u16string& path) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::uint32_t Status() { return ctx()->work->lastIniError; }

  std::u16string shipped_;
  SettingsSeams saved_{};
};

// The sample's shipped quality set holds its items in language sections, as
// quality sets are imported: loaded as a quality set of the printer it does
// not match either.
TEST_F(QualityRegeneration, ShippedCopyThatDoesNotMatchEndsTheRegeneration) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/KX55FINE.QSQ", std::ios::binary);
  machine_.WriteFile(shipped_, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const std::string shipped = FileText(shipped_);
  ASSERT_FALSE(shipped.empty());
  // (It names a few quality items, not all: the load answers 0.)
  QstLoadSettings(printer_, shipped_.c_str(), QstFlagLangSection | QstFlagQuality, ctx());
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(Value(kContrast), 10u);

  const std::u16string user = u"C:\\_kvdl\\user\\KX55FINE.qsr";
  WriteForeign(user);
  Set(kContrast, 2);
  // The user's file is regenerated once; the shipped copy, loaded by that,
  // is not regenerated from itself and stays as it is.
  EXPECT_EQ(QstLoadSettings(printer_, user.c_str(), QstFlagQuality, ctx()), 1);
  EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::HeaderMismatch));
  EXPECT_EQ(NestedLoads::calls, 1);
  EXPECT_EQ(Value(kContrast), 2u);
  EXPECT_EQ(FileText(shipped_), shipped);

  // Loading the shipped copy itself as the printer's regenerates nothing.
  NestedLoads::calls = 0;
  QstLoadSettings(printer_, shipped_.c_str(), QstFlagQuality, ctx());
  EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::HeaderMismatch));
  EXPECT_EQ(NestedLoads::calls, 0);
  EXPECT_EQ(FileText(shipped_), shipped);
}

// A shipped copy that resolves to yet another foreign quality set (here: the
// loader hands the copy another file) starts no regeneration of its own while
// the first one runs.
TEST_F(QualityRegeneration, NoRegenerationStartsWhileOneRuns) {
  const std::u16string user = u"C:\\_kvdl\\user\\KX55FINE.qsr";
  const std::u16string other = u"C:\\_kvdl\\other\\KX55FINE.qsr";
  WriteForeign(shipped_);
  WriteForeign(user);
  WriteForeign(other);
  NestedLoads::redirect = other;
  EXPECT_EQ(QstLoadSettings(printer_, user.c_str(), QstFlagQuality, ctx()), 1);
  EXPECT_EQ(NestedLoads::deepest, 1);
  EXPECT_EQ(NestedLoads::calls, 1);
  // Afterwards the next load regenerates again.
  NestedLoads::redirect.clear();
  NestedLoads::calls = 0;
  WriteForeign(user);
  EXPECT_EQ(QstLoadSettings(printer_, user.c_str(), QstFlagQuality, ctx()), 1);
  EXPECT_EQ(NestedLoads::calls, 1);
}

}  // namespace
}  // namespace kvdltest
