// A settings context with items, a block, a rule stack and a relocated model
// image compiled from description text (the sample model for empty text).
#pragma once
#include <string>

#include "../item_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "image_text.h"

namespace kvdltest {

class ModelContext {
 public:
  explicit ModelContext(const std::string& text)
      : img_(text.empty() ? FlattenSample() : FlattenText(text)) {
    if (img_.end != 0) MdlRelocateImage(img_.data());
    ctx()->model = img_.end != 0 ? img_.data() : nullptr;
    RuleAllocStack(ctx());
  }
  ~ModelContext() { RuleFreeStack(ctx()); }
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;
  SettingsContext* ctx() { return items_.get(); }
  FlatImage& image() { return img_; }
  // The node of an item symbol, or of a control symbol whose node names no
  // item (a picture, a button).
  const ItemNode* Node(const char* symbol) {
    const SymbolRow* row = CtxFindSymbolByName(symbol);
    if (row->itemId == 0) return MdlFindNodeBySymbol(row->number, ctx());
    return MdlFindNodeSlot(row->itemId, ctx());
  }
  SettingsItem* item(std::uint16_t id) { return items_.item(id); }

 private:
  ItemContext items_;
  FlatImage img_;
};

}  // namespace kvdltest
