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
