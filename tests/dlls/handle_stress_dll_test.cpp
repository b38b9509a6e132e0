// The settings API's handles under threads, through the built kvdlexc.dll:
// threads that read, set, ask capabilities and collect and free the
// all-capabilities record on shared handles while others disable and
// enable them again (and free and get the Exc handles); and a record's
// pointer handed back a second time after another collect, which must be
// refused rather than free the new record. The sanitizer build stops at the
// first use of freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "support/exc_api.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

class HandleStressTest : public MachineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AddSampleOffice(machine_));
    ASSERT_TRUE(api_.Load());
  }
  KvdlApiHandle Enable() {
    const KvdlApiHandle h = api_.enable("Office");
    const KvdlInitRecord record{0, 16};
    if (h != 0) api_.init(h, &record);
    return h;
  }
  void* Record(std::int32_t address) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)); }

  ExcApi api_;
};

TEST_F(HandleStressTest, CallsOnSharedHandlesSurviveDisablesOnOtherThreads) {
  constexpr int kShared = 2;
  constexpr int kWorkers = 6;
  constexpr int kTogglers = 2;
  constexpr int kCallsPerWorker = 24;
  constexpr int kTogglesPerThread = 6;
  std::atomic<KvdlApiHandle> handles[kShared];
  std::atomic<ExcHandle*> excHandles[kShared];
  for (int i = 0; i < kShared; ++i) {
    handles[i] = Enable();
    excHandles[i] = api_.excGet("Office");
    ASSERT_NE(handles[i].load(), 0u);
    ASSERT_NE(excHandles[i].load(), nullptr);
  }
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      for (int n = 0; n < kCallsPerWorker; ++n) {
        const KvdlApiHandle h = handles[(w + n) % kShared].load();
        ExcRecord copies(1);
        std::int32_t rc = -1;
        switch ((w + n) % 5) {
          case 0:
            rc = api_.get(h, 9, copies.data(), 1);
            break;
          case 1:
            if (api_.get(h, 9, copies.data(), 1) > 0) rc = api_.set(h, 9, copies.data(), nullptr, 0);
            break;
          case 2:
            rc = api_.caps(h, 2, nullptr);
            break;
          case 3: {
            const std::int32_t all = api_.caps(h, kKvdlCapsCollectAll, nullptr);
            rc = all != 0 ? api_.caps(h, kKvdlCapsFreeAll, Record(all)) : -1;
            break;
          }
          case 4: {
            char buffer[256];
            std::int32_t needed = 0;
            rc = api_.values(excHandles[(w + n) % kShared].load(), "APLPAGELAYOUT", 0, sizeof buffer, buffer, &needed);
            break;
          }
        }
        if (rc >= 0) ++answered;
      }
    });
  }
  for (int t = 0; t < kTogglers; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kTogglesPerThread; ++n) {
        const int k = (t + n) % kShared;
        api_.disable(handles[k].exchange(Enable()));
        api_.excFree(excHandles[k].exchange(api_.excGet("Office")));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_GT(answered.load(), 0);
  for (int i = 0; i < kShared; ++i) {
    // The handles left are whole: a call on each answers.
    ExcRecord copies(1);
    EXPECT_GT(api_.get(handles[i], 9, copies.data(), 1), 0);
    EXPECT_EQ(api_.disable(handles[i]), 1);
    api_.excFree(excHandles[i]);
  }
}

// A record freed once and handed back again after another collect is
// refused, and the later record stays the application's.
TEST_F(HandleStressTest, AStaleRecordHandedBackIsRefused) {
  const KvdlApiHandle h = Enable();
  ASSERT_NE(h, 0u);
  api_.h = h;
  const std::int32_t first = api_.caps(h, kKvdlCapsCollectAll, nullptr);
  ASSERT_NE(first, 0);
  EXPECT_EQ(api_.caps(h, kKvdlCapsFreeAll, Record(first)), 1);
  const std::int32_t second = api_.caps(h, kKvdlCapsCollectAll, nullptr);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(api_.caps(h, kKvdlCapsFreeAll, Record(first)), -1) << "the stale pointer";
  // The later record is whole and still frees once.
  std::int32_t bitmapSlot = 0;
  std::memcpy(&bitmapSlot, Record(second), sizeof bitmapSlot);
  EXPECT_NE(bitmapSlot, 0);
  EXPECT_EQ(api_.caps(h, kKvdlCapsFreeAll, Record(second)), 1);
  EXPECT_EQ(api_.caps(h, kKvdlCapsFreeAll, Record(second)), -1);
}

}  // namespace
}  // namespace kvdltest
