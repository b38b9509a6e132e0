// A machine with one printer, fresh cache locks and empty context caches,
// and stand-ins for the creation steps that other parts of the library own
// (a fake model, a default block, counted module installs), so that contexts
// of every build type can be made.
#pragma once
#include <atomic>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "platform/spooler/spooler_fixture.h"

namespace kvdltest {

struct FakeSteps {
  static inline std::atomic<int> installs{0};
  static inline std::atomic<int> removes{0};
  static inline std::atomic<int> syncs{0};
  static inline std::atomic<bool> modelFails{false};
  static inline std::atomic<bool> blockFails{false};
  static inline const int kModel = 0;

  static const void* LoadModel(SettingsContext*) { return modelFails ? nullptr : &kModel; }
  static int AllocStack(SettingsContext* ctx) {
    ctx->work->evalStack = static_cast<std::int32_t*>(MemAllocZero(1024));
    ctx->work->evalTop = 0;
    return ctx->work->evalStack != nullptr ? 0 : -1;
  }
  static void FreeStack(SettingsContext* ctx) {
    MemFree(ctx->work->evalStack);
    ctx->work->evalStack = nullptr;
  }
  static BYTE* BuildBlock(SettingsContext*, int) {
    if (blockFails) return nullptr;
    auto* block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    if (block != nullptr) DmInitSectionOffsets(block);
    return block;
  }
  static int Sync(SettingsContext*) { return ++syncs, 1; }
  static void Install(SettingsContext*) { ++installs; }
  static void Remove(SettingsContext*) { ++removes; }

  static const CtxBuildSeams* Seams() {
    static const CtxBuildSeams seams{LoadModel, AllocStack, FreeStack, BuildBlock, Sync, Install, Remove,
                                     nullptr,   nullptr,    nullptr};
    return &seams;
  }
  static void Reset() {
    installs = removes = syncs = 0;
    modelFails = blockFails = false;
  }
};

class ContextTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    FakeSteps::Reset();
    CtxSetBuildSeams(FakeSteps::Seams());
    CtxSetLibraryHost(CtxLibraryHost::Api);
    EnvResetCachedAnswers();
    EnvInitLocks();
    // The cache reads the tick count; tests move it by hand.
    plat::SetTestClock(plat::kFileTimeUnixEpoch, 1000);
    printer_ = Open(kPrinter);
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    CtxPurgeCache(1);
    EnvDeleteLocks();
    CtxSetBuildSeams(nullptr);
    ClosePrinter(printer_);
    plat::UseRealClock();
  }

  SettingsContext* Create(std::uint16_t flags, std::uint32_t kind, HANDLE printer = nullptr,
                          std::int32_t requestMode = 0) {
    HANDLE h = printer != nullptr ? printer : printer_;
    return CtxCreate(h, h, nullptr, flags, static_cast<std::int32_t>(kind), requestMode, nullptr);
  }

  HANDLE printer_ = nullptr;
};

}  // namespace kvdltest
