// The job settings' record is made and freed with each context once the
// job settings' seams are installed.
#include "code64/settings/context/library_seams.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "../context_fixture.h"

namespace kvdltest {
namespace {

class JobSideTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    saved_ = CtxSeams();
    JobInstallSeams();
  }
  void TearDown() override {
    ContextTest::TearDown();
    CtxSeams() = saved_;
  }
  SettingsSeams saved_{};
};

TEST_F(JobSideTest, MadeAndFreedWithTheContext) {
  EXPECT_NE(CtxSeams().syncSaveArea, nullptr);
  for (std::uint16_t flags : {kBuildTypeLight, static_cast<std::uint16_t>(CtxFlagNoMutex)}) {
    SettingsContext* ctx = Create(flags, CallerKindExc);
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(JobSideOf(ctx), nullptr);
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}

// A second create (a tool that makes sure the record is there) keeps the
// context's record and its preset snapshots instead of leaking them.
TEST_F(JobSideTest, CreateKeepsAnExistingRecord) {
  SettingsContext* ctx = Create(kBuildTypeLight, CallerKindExc);
  ASSERT_NE(ctx, nullptr);
  JobSide* side = JobSideOf(ctx);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(JobSideCreate(ctx), 1);
  EXPECT_EQ(JobSideOf(ctx), side);
  CtxRelease(ctx, CtxReleaseDestroy);
}

}  // namespace
}  // namespace kvdltest
