// The row-to-node table kept with a loaded model image: every row answers
// as the search of the image does, on the sample model and on a second
// model; a table answers only the rows it was built for; and the merge's
// walks give the same settings with the table as with the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_row_nodes.h"
#include "model_context.h"

namespace {

using kvdltest::ModelContext;

// The second model's description without its line ends' CR (the test
// helper adds them back).
std::string SecondModelText() {
  std::string text = kvdltest::ReadSourceFile("models/KX5500AB.KPD");
  std::erase(text, '\r');
  return text;
}

struct OwnedRowNodes {
  explicit OwnedRowNodes(MdlRowNodes* t) : table(t) {}
  ~OwnedRowNodes() { delete table; }
  OwnedRowNodes(const OwnedRowNodes&) = delete;
  OwnedRowNodes& operator=(const OwnedRowNodes&) = delete;
  MdlRowNodes* table;
};

TEST(RowNodes, EveryRowAnswersAsTheSearchOfTheImage) {
  for (const std::string& text : {std::string(), SecondModelText()}) {
    ModelContext m(text);
    SettingsContext* ctx = m.ctx();
    ASSERT_NE(ctx->model, nullptr);
    OwnedRowNodes built(MdlBuildRowNodes(ctx->model, ctx->items));
    const MdlRowNodes* table = built.table;
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(MdlRowNodesFit(table, ctx->items));
    std::vector<std::int32_t> described;
    for (std::int32_t row = 0; row < ctx->items->count; ++row) {
      const auto id = static_cast<std::uint16_t>(ctx->items->rows[row].id);
      EXPECT_EQ(table->nodes[static_cast<std::size_t>(row)], MdlFindNodeSlot(id, ctx)) << id;
      if (MdlFindNodeSlot(id, ctx) != nullptr) described.push_back(row);
      // The custom-size items follow the input custom-size type: both of
      // its states, the context left as the search leaves it.
      // A row whose node carries a rule in either state is one the rule
      // walk visits.
      const bool walked = std::find(table->ruled.begin(), table->ruled.end(), row) != table->ruled.end();
      for (const std::uint64_t inputType : {0, 1}) {
        CtxSetItemValue(ctx, kMdlItemInputFreeSizeType, inputType);
        const ItemNode* node = MdlRowNode(table, row, ctx);
        EXPECT_EQ(node, MdlFindItemNode(id, ctx)) << id << " type " << inputType;
        if (node != nullptr && MdlNodeRule(node) != nullptr) {
          EXPECT_TRUE(walked) << id << " type " << inputType;
        }
      }
    }
    EXPECT_EQ(table->described, described);
    EXPECT_FALSE(described.empty());
    // The rule walk keeps the rows' order and never leaves the described rows.
    EXPECT_TRUE(std::is_sorted(table->ruled.begin(), table->ruled.end()));
    EXPECT_TRUE(std::includes(described.begin(), described.end(), table->ruled.begin(), table->ruled.end()));
    // The sample's rules are reached from its items' nodes.
    if (text.empty()) {
      EXPECT_FALSE(table->ruled.empty());
    }
  }
}

TEST(RowNodes, OnlyTheRowsTheTableWasBuiltForAreAnswered) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  OwnedRowNodes built(MdlBuildRowNodes(ctx->model, ctx->items));
  const ItemTable* items = ctx->items;
  // Another copy of the static table.
  ItemTable* copy = CtxCopyItemTable(CtxGetItemDefs());
  EXPECT_TRUE(MdlRowNodesFit(built.table, copy));
  CtxFreeItemTable(copy);
  // Rows of another source: equal ids fit, a changed id or count does not.
  std::vector<SettingsItem> rows(items->rows, items->rows + items->count);
  ItemTable other{items->count, rows.data(), nullptr};
  EXPECT_TRUE(MdlRowNodesFit(built.table, &other));
  rows[17].id = 1999;
  EXPECT_FALSE(MdlRowNodesFit(built.table, &other));
  rows[17].id = items->rows[17].id;
  other.count = static_cast<std::int16_t>(items->count - 1);
  EXPECT_FALSE(MdlRowNodesFit(built.table, &other));
  // An image the process cache does not hold has no table.
  EXPECT_EQ(MdlRowNodesOf(ctx), nullptr);
}

// The settings of a context after the validation walk and the rule walk,
// from the same item values.
std::vector<BYTE> WalkedBlock(ModelContext& m, std::uint64_t value) {
  SettingsContext* ctx = m.ctx();
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::uint16_t>(rows[i].itemId);
    const SettingsItem* item = CtxFindItem(ctx, id);
    if (item == nullptr) continue;
    const ValueKind kind = ItemTypeKind(item->type);
    if (IsTextKind(kind) || IsBufferKind(kind)) continue;
    CtxSetItemValue(ctx, id, value + static_cast<std::uint64_t>(i % 3));
  }
  CtxSetItemValue(ctx, 58, 1);  // duplex on: rules disable some papers
  DmValidateItemsByTable(ctx->block, ctx, DefModeMerge);
  RuleApplyAll(ctx);
  return std::vector<BYTE>(ctx->block, ctx->block + kSettingsBlockSize);
}

TEST(RowNodes, CachedImagesWalkAsTheSearch) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  ModelContext searched("");
  ModelContext cached("");
  // The cache takes over a copy of the image (its nodes stay those of the
  // relocated original, which outlives the test's walks).
  const std::size_t size = cached.image().words.size() * sizeof(std::uint64_t);
  void* copy = MemAllocZero(size);
  ASSERT_NE(copy, nullptr);
  std::memcpy(copy, cached.ctx()->model, size);
  MdlCacheInsert(copy, u"C:\\row nodes test\\KX5500AA.KPD");
  cached.ctx()->model = copy;
  ASSERT_EQ(MdlRowNodesOf(searched.ctx()), nullptr);
  ASSERT_NE(MdlRowNodesOf(cached.ctx()), nullptr);
  for (const std::uint64_t value : {0, 1, 2, 11, 999}) {
    EXPECT_EQ(WalkedBlock(cached, value), WalkedBlock(searched, value)) << value;
  }
  // The walk's steps are fixed per image, the items' symbols are not: an
  // item whose symbol is gone is the handler's or left alone, in both.
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  for (std::int32_t i = 0; i < count; i += 3) {
    for (ModelContext* m : {&cached, &searched}) {
      if (SettingsItem* item = CtxFindItem(m->ctx(), static_cast<std::uint16_t>(rows[i].itemId))) item->symbol = 0;
    }
  }
  for (const std::uint64_t value : {0, 2, 999}) {
    EXPECT_EQ(WalkedBlock(cached, value), WalkedBlock(searched, value)) << "symbols cleared, " << value;
  }
  CtxSeams() = saved;
}

}  // namespace
