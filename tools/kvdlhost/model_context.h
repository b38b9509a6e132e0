// A fresh settings context over a compiled model description, for the model
// commands: the item table, a zeroed settings block whose model items hold
// the model's defaults, the rule evaluator's stack and the relocated image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "code64/settings/context/settings_context.h"

namespace kvdlhost {

struct ModelContext {
  SettingsContext ctx{};
  std::vector<std::uint64_t> image;
  ModelContext();
  ~ModelContext();
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;
};

// Reads and compiles the description FILE (ReadModelFile's paths) into m.
// kOk, or kFailed after saying why.
int OpenModelContext(const std::string& file, ModelContext& m);

}  // namespace kvdlhost
