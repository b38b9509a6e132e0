// The text of the sample model description, and a settings context over its
// compiled model, for the model benchmarks.
#pragma once
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_readers.h"

namespace kvdlbench {

inline std::string SampleModelText() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Items, a zeroed block, a rule stack and the relocated sample model.
struct SampleContext {
  SettingsContext ctx{};
  std::vector<std::uint64_t> image;
  SampleContext() {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
    RuleAllocStack(&ctx);
    const std::string text = kvdlbench::SampleModelText();
    ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
    if (r == nullptr) return;
    const std::uint64_t size = MdlImageSize(r);
    image.assign((size + 7) / 8, 0);
    r->header.imageSize = static_cast<std::uint32_t>(size);
    if (MdlFlattenModel(image.data(), r) == 0) return;
    MdlRelocateImage(image.data());
    ctx.model = image.data();
  }
  // False, with the benchmark marked failed, when the model was not built.
  bool Ready(benchmark::State& state) const {
    if (ctx.model != nullptr) return true;
    state.SkipWithError("no sample model");
    return false;
  }
  ~SampleContext() {
    RuleFreeStack(&ctx);
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
};

}  // namespace kvdlbench
