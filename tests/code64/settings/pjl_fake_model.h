// A stand-in for the compiled model as the PJL layer reads it: nodes by item
// id and their choices, read through the model seams. Installed for the fixture's lifetime.
#pragma once
#include <map>

#include "code64/settings/context/library_seams.h"

namespace kvdltest {

class FakeModel {
 public:
  FakeModel() {
    saved_ = CtxSeams();
    Current() = this;
    CtxSeams().mdlFindItemNode = [](std::uint16_t item, SettingsContext*) -> const void* {
      auto& nodes = Current()->nodes;
      auto it = nodes.find(item);
      return it != nodes.end() ? &it->second : nullptr;
    };
    CtxSeams().mdlReadNode = [](const void* node, MdlNodeView* view) {
      *view = *static_cast<const MdlNodeView*>(node);
      return 1;
    };
    CtxSeams().mdlReadChoice = [](const void* choice, MdlNodeChoice* out) {
      *out = *static_cast<const MdlNodeChoice*>(choice);
      return 1;
    };
  }
  ~FakeModel() {
    CtxSeams() = saved_;
    Current() = nullptr;
  }
  FakeModel(const FakeModel&) = delete;
  FakeModel& operator=(const FakeModel&) = delete;

  // The first node of each item.
  std::map<std::uint16_t, MdlNodeView> nodes;

  static FakeModel*& Current() {
    static FakeModel* current = nullptr;
    return current;
  }

 private:
  SettingsSeams saved_;
};

}  // namespace kvdltest
