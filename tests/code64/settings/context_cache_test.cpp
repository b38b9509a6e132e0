// The context cache: which released contexts are parked, which requests get
// them back, eviction and the 500 ms purge.
#include <thread>

#include "code64/settings/context/font_buffers.h"
#include "context_fixture.h"
#include "platform/sync/clock.h"

namespace kvdltest {
namespace {

// Build type 4 with the reuse flag: a light context that a later request may
// take from the cache.
constexpr std::uint16_t kLightReuse = CtxFlagReuse | kBuildTypeLight;
// Build type 2 with the reuse flag: a full context (settings block and model).
constexpr std::uint16_t kFullReuse = CtxFlagReuse | 2;

// Tests may end with contexts still parked: the fixture's TearDown purges the cache while the
// locks and the fake steps are still in place. FakeSteps::installs counts contexts built and
// removes counts contexts destroyed, which is how the tests tell reuse from rebuilding.
class ContextCacheTest : public ContextTest {};

TEST_F(ContextCacheTest, DevCapsContextReleasedWithType4IsReused) {
  SettingsContext* first = Create(kLightReuse, CallerKindDevCaps);
  ASSERT_NE(first, nullptr);
  CtxRelease(first, CtxReleaseDevCaps);
  EXPECT_EQ(Create(kLightReuse, CallerKindDevCaps), first);
  // The equal pointer alone would not prove reuse, since a freed address can be handed out again.
  EXPECT_EQ(FakeSteps::removes, 0);
  CtxRelease(first, CtxReleaseDestroy);
}

// Differs from the test above only in the release type, so it is the release type that picks the
// table a context is parked in, not the kind it was created for.
TEST_F(ContextCacheTest, DevCapsContextReleasedWithType0ParksInTheOtherTable) {
  SettingsContext* first = Create(kLightReuse, CallerKindDevCaps);
  ASSERT_NE(first, nullptr);
  CtxRelease(first, CtxReleaseNormal);
  SettingsContext* second = Create(kLightReuse, CallerKindDevCaps);
  EXPECT_NE(second, first);
  EXPECT_EQ(FakeSteps::removes, 0) << "the parked context stays parked";
  CtxRelease(second, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, ThirdParkedContextEvictsTheOldest) {
  SettingsContext* c[3];
  for (auto& ctx : c) ASSERT_NE(ctx = Create(kLightReuse, CallerKindUi), nullptr);
  for (auto* ctx : c) {
    CtxRelease(ctx, CtxReleaseNormal);
    // Gives the three contexts park ticks 1000, 1001 and 1002, so that the oldest is c[0] without
    // a tie. All stay far below the 500 ms limit.
    plat::AdvanceTestClock(1);
  }
  EXPECT_EQ(FakeSteps::removes, 1);
  // The two newest come back, the oldest is gone.
  SettingsContext* a = Create(kLightReuse, CallerKindUi);
  SettingsContext* b = Create(kLightReuse, CallerKindUi);
  SettingsContext* fresh = Create(kLightReuse, CallerKindUi);
  EXPECT_TRUE((a == c[1] && b == c[2]) || (a == c[2] && b == c[1]));
  // Three builds at the start and one for the request that found the table empty; the two reused
  // contexts are not installed again.
  EXPECT_EQ(FakeSteps::installs, 4);
  for (auto* ctx : {a, b, fresh}) CtxRelease(ctx, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, ContextParkedOver500MsAgoIsPurgedByAnyCreation) {
  SettingsContext* old = Create(kLightReuse, CallerKindDevCaps);
  ASSERT_NE(old, nullptr);
  CtxRelease(old, CtxReleaseDevCaps);
  plat::AdvanceTestClock(500);
  // Has neither the reuse flag nor the parked context's kind, so it can't take that context; it
  // shows that the purge runs in creations that reuse nothing.
  SettingsContext* other = Create(kBuildTypeLight, CallerKindExc);
  EXPECT_EQ(FakeSteps::removes, 0) << "500 ms is not yet too old";
  // The context was parked at tick 1000. At 1500 its age is 500 and it stays; at 1501 the age is
  // 501 and it goes, so the limit itself is still allowed.
  plat::AdvanceTestClock(1);
  SettingsContext* third = Create(kBuildTypeLight, CallerKindExc);
  EXPECT_EQ(FakeSteps::removes, 1);
  CtxRelease(other, CtxReleaseDestroy);
  CtxRelease(third, CtxReleaseDestroy);
}

// One row parks a context with the first flags, kind and release type, then asks with the second
// flags and kind. The reused column is the expected outcome of that single request.
struct ReuseCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::uint16_t parkFlags;
  std::uint32_t parkKind;
  std::uint16_t releaseType;
  std::uint16_t askFlags;
  std::uint32_t askKind;
  // Asks through a second handle opened on the same printer, so only the handle differs, not the
  // printer.
  bool otherHandle;
  bool reused;
};

class ReuseTable : public ContextTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ReuseTable, MatchesByFlagsKindAndHandle) {
  const ReuseCase& c = GetParam();
  HANDLE other = Open(kPrinter);
  ASSERT_NE(other, nullptr);
  SettingsContext* parked = Create(c.parkFlags, c.parkKind);
  ASSERT_NE(parked, nullptr);
  CtxRelease(parked, c.releaseType);
  HANDLE asked = c.otherHandle ? other : printer_;
  SettingsContext* got = Create(c.askFlags, c.askKind, asked);
  ASSERT_NE(got, nullptr);
  // A reused context was built once; a destroyed one's address may come back.
  EXPECT_EQ(FakeSteps::installs == 1, c.reused);
  if (c.reused) {
    EXPECT_EQ(got, parked);
  }
  // A reused context works with the request's handles, never a stale one.
  EXPECT_EQ(got->printer, asked);
  EXPECT_EQ(got->printer2, asked);
  // Destroyed, not parked, before the handle it may refer to is closed.
  CtxRelease(got, CtxReleaseDestroy);
  ClosePrinter(other);
}

// Rows mostly come in contrasting pairs. 0x1B00 accepts another handle where 0x0800 does not.
// 0x0801 asks for build type 1 and is given a parked type 2, yet a light context is not given to a
// full request. A context parked as 0x0004, without the reuse flag, can still be found. The
// graphics kind is stored in a changed form, so the lookup has to compare against that form.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseTable,
    ::testing::Values(
        ReuseCase{"FlagsZero", kFullReuse, CallerKindUi, 0, 0x0000, CallerKindUi, false, true},
        ReuseCase{"LightNeverServesFull", kLightReuse, CallerKindUi, 0, 0x0000, CallerKindUi, false, false},
        ReuseCase{"LightServesLight", 0x0004, CallerKindUi, 0, kLightReuse, CallerKindUi, false, true},
        ReuseCase{"Flags300NeverReuses", kFullReuse, CallerKindUi, 0, 0x0300, CallerKindUi, false, false},
        ReuseCase{"Flags1B00AnyHandle", kFullReuse, CallerKindUi, 0, 0x1B00, CallerKindUi, true, true},
        ReuseCase{"Flags800OtherHandle", kFullReuse, CallerKindUi, 0, 0x0800, CallerKindUi, true, false},
        ReuseCase{"FullBuildTypesNotCompared", kFullReuse, CallerKindUi, 0, 0x0801, CallerKindUi, false, true},
        ReuseCase{"OtherKind", kLightReuse, CallerKindUi, 0, kLightReuse, CallerKindExc, false, false},
        ReuseCase{"GraphicsKindStoredRemapped", kLightReuse, CallerKindGraphics, 0, kLightReuse,
                  CallerKindGraphics, false, true},
        ReuseCase{"ReleaseType1Destroys", kLightReuse, CallerKindUi, 1, kLightReuse, CallerKindUi, false, false},
        ReuseCase{"ReleaseType5Destroys", kLightReuse, CallerKindUi, 5, kLightReuse, CallerKindUi, false,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextCacheTest, NoUiDocumentRequestOfMode2NeedsAParkedMode2) {
  SettingsContext* parked = Create(kLightReuse, CallerKindDocNoUi);
  ASSERT_NE(parked, nullptr);
  CtxRelease(parked, CtxReleaseNormal);
  SettingsContext* got = Create(kLightReuse, CallerKindDocNoUi, nullptr, 2);
  EXPECT_NE(got, parked);
  // Written by hand so that the parked work area holds mode 2 whatever creation stored there. The
  // mode 0 context is still parked too, so the last request has to choose by mode.
  got->work->requestMode = 2;
  CtxRelease(got, CtxReleaseNormal);
  EXPECT_EQ(Create(kLightReuse, CallerKindDocNoUi, nullptr, 2), got);
  CtxRelease(got, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, ParkedContextServesOnlyTheUserThatMadeIt) {
  SettingsContext* parked = Create(kLightReuse, CallerKindUi);
  ASSERT_NE(parked, nullptr);
  CtxRelease(parked, CtxReleaseNormal);
  SettingsContext* other = nullptr;
  {
    // The user switch has to end with this block, because the final request must run as the user
    // that made the parked context.
    AsUser admin(u"admin");
    other = Create(kLightReuse, CallerKindUi);
  }
  EXPECT_NE(other, parked);
  EXPECT_EQ(Create(kLightReuse, CallerKindUi), parked);
  CtxRelease(other, CtxReleaseDestroy);
  CtxRelease(parked, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, OddJobBinderSettingIsDestroyedOnRelease) {
  // Needs a full build: a light context has no settings block to hold the item's value.
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  CtxSetItemValue(ctx, 704, 1);
  CtxRelease(ctx, CtxReleaseNormal);
  // A normal release would otherwise park the context and leave this count at zero.
  EXPECT_EQ(FakeSteps::removes, 1);
}

TEST_F(ContextCacheTest, TieOfParkTicksEvictsTheFirstSlot) {
  SettingsContext* c[3];
  for (auto& ctx : c) ASSERT_NE(ctx = Create(kLightReuse, CallerKindDevCaps), nullptr);
  // The clock stands still here, so all three share one park tick and age can't decide which one
  // is evicted.
  for (auto* ctx : c) CtxRelease(ctx, CtxReleaseDevCaps);
  EXPECT_EQ(FakeSteps::removes, 1);
  // Slot 1 now holds the third, slot 2 the second; the walk takes slot 1 first.
  EXPECT_EQ(Create(kLightReuse, CallerKindDevCaps), c[2]);
  EXPECT_EQ(Create(kLightReuse, CallerKindDevCaps), c[1]);
  for (auto* ctx : {c[1], c[2]}) CtxRelease(ctx, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, AgesSurviveTheTickCounterWrap) {
  // The tick starts at 4294967195. After 601 ms it has wrapped to 500, and the unsigned 32-bit
  // difference 500 - 4294967195 is again 601, above the limit.
  plat::SetTestClock(plat::kFileTimeUnixEpoch, 0xFFFFFFFFull - 100);
  SettingsContext* before = Create(kLightReuse, CallerKindUi);
  ASSERT_NE(before, nullptr);
  CtxRelease(before, CtxReleaseNormal);
  // 601 ms later the 32-bit counter has wrapped; the context is still too old.
  plat::AdvanceTestClock(601);
  SettingsContext* after = Create(kBuildTypeLight, CallerKindExc);
  EXPECT_EQ(FakeSteps::removes, 1);
  CtxRelease(after, CtxReleaseDestroy);
}

TEST_F(ContextCacheTest, PurgeAllDestroysBothTables) {
  SettingsContext* a = Create(kLightReuse, CallerKindDevCaps);
  SettingsContext* b = Create(kLightReuse, CallerKindUi);
  CtxRelease(a, CtxReleaseDevCaps);
  CtxRelease(b, CtxReleaseNormal);
  // Neither context has aged, so a purge with 0 keeps both, while a purge with 1 destroys them
  // whatever their age.
  CtxPurgeCache(0);
  EXPECT_EQ(FakeSteps::removes, 0);
  CtxPurgeCache(1);
  EXPECT_EQ(FakeSteps::removes, 2);
}

TEST_F(ContextCacheTest, TwoThreadsCreateAndReleaseConcurrently) {
  auto run = [this](std::uint32_t kind, std::uint16_t releaseType) {
    HANDLE h = Open(kPrinter);
    for (int i = 0; i < 200; ++i) {
      // Every third round asks for a full build and the others for a reusable light one, so both
      // sorts pass through the cache together.
      SettingsContext* ctx = Create(i % 3 == 0 ? 0 : kLightReuse, kind, h);
      if (ctx == nullptr) continue;
      CtxSetItemValue(ctx, 7, static_cast<std::uint64_t>(i));
      // Every fifth round destroys its context and the rest try to park it, which mixes eviction,
      // reuse and destruction across the threads.
      CtxRelease(ctx, i % 5 == 0 ? std::uint16_t{CtxReleaseDestroy} : releaseType);
    }
    ClosePrinter(h);
  };
  std::thread t1(run, CallerKindDevCaps, CtxReleaseDevCaps);
  std::thread t2(run, CallerKindUi, CtxReleaseNormal);
  // Shares its caller kind with t2 and its release type with t1, so it contends with both.
  std::thread t3(run, CallerKindUi, CtxReleaseDevCaps);
  t1.join();
  t2.join();
  t3.join();
  // Has to wait for the joins: a context still in use or parked later would escape this purge and
  // leave installs above removes.
  CtxPurgeCache(1);
  EXPECT_EQ(FakeSteps::installs.load(), FakeSteps::removes.load());
  EXPECT_EQ(FontBufCount(), 0u);
}

}  // namespace
}  // namespace kvdltest
