// A settings context for the computed items: copied items, a zeroed block,
// a rule stack, its own driver constants (so a test can choose the machine
// id) and the dispatcher installed for the test's life.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "../item_context.h"
#include "code64/settings/model/computed_inputs.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace kvdltest {

// Settings items and paper codes the predicate tests set.
enum JudgeItem : std::uint16_t {
  kOrientation = 7,
  kSource = 13,
  kOutPaper = 46,
  kNupOn = 56,
  kNupType = 92,
  kMarkOn = 64,
  kCoverOn = 65,
  kChapterOn = 69,
  kMarkTray = 123,
  kCoverTray = 125,
  kBackCoverTray = 127,
  kPaperFreeSizeOrient = 343,
  kReverseCoverTray = 408,
  kChapterUseTray1 = 997,
  kChapterTray = 1003,
  kChapterUseTray8 = 1009,
  kFreeSize1Orient = 1121,
  kOptLct1 = 10018,
  kOptManual = 10021,
  kOptMulti = 10022,
  kTray1Orient = 10143,
  kTray2Orient = 10144,
  kLctOrient = 10168,
  kManualOrient = 10170,
  kMultiOrient = 10171,
  kTray1Paper = 10175,
  kTray2Paper = 10176,
  kTray3Paper = 10177,
  kTray4Paper = 10178,
  kTray5Paper = 10179,
  kTray6Paper = 10180,
  kTray7Paper = 10181,
  kLctPaper = 10200,
  kManualPaper = 10202,
  kMultiPaper = 10203,
  kTray1Lock = 10239,
};
constexpr std::uint16_t kLetter = 1, kA3 = 8, kA4 = 9, kA5 = 11, kA3Wide = 512;

class JudgeContext {
 public:
  JudgeContext() : previous_(RuleGetSources().computedItem) {
    SettingsContext* ctx = items_.get();
    ctx->constants = static_cast<DriverConstants*>(MemAllocZero(sizeof(DriverConstants)));
    std::memcpy(ctx->constants, CtxGetTemplateConstants(), sizeof(DriverConstants));
    RuleAllocStack(ctx);
    JudgeInstallComputedItems();
  }
  ~JudgeContext() {
    RuleGetSources().computedItem = previous_;
    CtxSetOrientationJudge(nullptr);
    RuleFreeStack(items_.get());
    MemFree(items_.get()->constants);
  }
  JudgeContext(const JudgeContext&) = delete;
  JudgeContext& operator=(const JudgeContext&) = delete;

  SettingsContext* get() { return items_.get(); }
  // Driver-constant slot 36 (the machine id the branches compare) and
  // kdmMachineID (the one the per-machine tables follow), both by default.
  void SetMachine(std::uint16_t id, bool alsoItem = true) {
    get()->constants->slot[DrvConstMachineId].number = id;
    if (alsoItem) Set(35, id);
  }
  void SetVariant(std::uint64_t flag) { get()->constants->slot[DrvConstDriverType].number = flag; }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(get(), id, value); }
  void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
    for (const auto& [id, value] : values) Set(id, value);
  }
  std::int32_t Ask(std::uint16_t id) { return JudgeComputedItem(get(), id); }

 private:
  ItemContext items_;
  std::int32_t (*previous_)(SettingsContext*, std::uint16_t);
};

}  // namespace kvdltest
