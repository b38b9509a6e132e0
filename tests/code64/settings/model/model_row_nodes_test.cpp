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
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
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
        CtxSetItemValue(ctx, item::wdmInputFreeSizeType, inputType);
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
// from the same item values: valueOf(handler row, item id) for every
// number item of the handler table.
template <typename ValueOf>
std::vector<BYTE> WalkedBlockOf(ModelContext& m, ValueOf valueOf) {
  SettingsContext* ctx = m.ctx();
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::uint16_t>(rows[i].itemId);
    const SettingsItem* item = CtxFindItem(ctx, id);
    if (item == nullptr) continue;
    const ValueKind kind = ItemTypeKind(item->type);
    if (IsTextKind(kind) || IsBufferKind(kind)) continue;
    CtxSetItemValue(ctx, id, valueOf(i, id));
  }
  CtxSetItemValue(ctx, 58, 1);  // duplex on: rules disable some papers
  DmValidateItemsByTable(ctx->block, ctx, DefModeMerge);
  RuleApplyAll(ctx);
  return std::vector<BYTE>(ctx->block, ctx->block + kSettingsBlockSize);
}

std::vector<BYTE> WalkedBlock(ModelContext& m, std::uint64_t value) {
  return WalkedBlockOf(m, [value](std::int32_t i, std::uint16_t) { return value + static_cast<std::uint64_t>(i % 3); });
}

// The sample's context, and a second one whose model image the process
// cache holds, so that its walks take their steps from the row table.
struct SearchedAndCached {
  ModelContext searched{""};
  ModelContext cached{""};
  SearchedAndCached() {
    // The cache takes over a copy of the image (its nodes stay those of the
    // relocated original, which outlives the test's walks).
    const std::size_t size = cached.image().words.size() * sizeof(std::uint64_t);
    void* copy = MemAllocZero(size);
    if (copy == nullptr) return;
    std::memcpy(copy, cached.ctx()->model, size);
    MdlCacheInsert(copy, u"C:\\row nodes test\\KX5500AA.KPD");
    cached.ctx()->model = copy;
  }
};

TEST(RowNodes, CachedImagesWalkAsTheSearch) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  SearchedAndCached both;
  ModelContext& searched = both.searched;
  ModelContext& cached = both.cached;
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

// Values at both edges of each number item's range, and 0 to 3 and the
// largest for every other item, answer as the search does: the walk passes
// over a value its fixed node's kind allows without checking it, and only
// over those; a check seam other than the model's is asked for every item.
TEST(RowNodes, CachedImagesWalkAsTheSearchAtTheEdgesOfEveryKind) {
  const SettingsSeams saved = CtxSeams();
  SearchedAndCached both;
  ASSERT_NE(MdlRowNodesOf(both.cached.ctx()), nullptr);
  const MdlRowNodes* table = MdlRowNodesOf(both.cached.ctx());
  // Each step's numeric range and kind, by item id.
  std::vector<std::pair<std::uint16_t, const MdlRowNodes::ValidationStep*>> steps;
  int ranged = 0, booleans = 0;
  for (const MdlRowNodes::ValidationStep& step : table->validation) {
    if (step.itemRow < 0) continue;
    steps.emplace_back(table->ids[static_cast<std::size_t>(step.itemRow)], &step);
    if (step.rangeRead) ++ranged;
    if (KindBase(step.kind) == KindWord(ModelKind::Boolean)) ++booleans;
  }
  ASSERT_GT(ranged, 0);
  ASSERT_GT(booleans, 0);
  auto stepOf = [&](std::uint16_t id) -> const MdlRowNodes::ValidationStep* {
    for (const auto& [stepId, step] : steps) {
      if (stepId == id) return step;
    }
    return nullptr;
  };
  for (int edge = 0; edge < 4; ++edge) {
    auto valueOf = [&](std::int32_t, std::uint16_t id) -> std::uint64_t {
      const MdlRowNodes::ValidationStep* step = stepOf(id);
      if (step != nullptr && step->rangeRead) {
        const std::int64_t edges[] = {step->range.minimum - 1LL, step->range.minimum, step->range.maximum,
                                      step->range.maximum + 1LL};
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(edges[edge]));
      }
      const std::uint64_t others[] = {0, 1, 2, 0xFFFFFFFF};
      return others[edge] + (edge == 2 && id % 2 == 0 ? 1 : 0);
    };
    DmInstallCheckSeams();
    EXPECT_EQ(WalkedBlockOf(both.cached, valueOf), WalkedBlockOf(both.searched, valueOf)) << "edge " << edge;
    // A seam that refuses every value resets every judged item, in both.
    CtxSeams().dmCheckItemValue = [](SettingsItem*, std::uint16_t, std::uint32_t, SettingsContext*, const void*) {
      return static_cast<int>(DmVerdictNotAllowed);
    };
    EXPECT_EQ(WalkedBlockOf(both.cached, valueOf), WalkedBlockOf(both.searched, valueOf))
        << "refusing seam, edge " << edge;
  }
  CtxSeams() = saved;
}

// Values to try on an item: small ones, the colour profiles and the
// driver's own values, the edges of its range, its map's values and their
// neighbours, the node's value ids, and the largest.
std::vector<std::uint32_t> TriedValues(const SettingsItem& item, const MdlRowNodes::ValidationStep& step,
                                       const ItemNode* node) {
  std::vector<std::uint32_t> values = {0, 1, 2, 3, 63, 64, 160, 199, 200, 215, 216, 255, 256, 0xFFFF, 0xFFFFFFFF};
  if (step.rangeRead) {
    for (const std::int32_t d : {-1, 0, 1}) {
      values.push_back(static_cast<std::uint32_t>(step.range.minimum + d));
      values.push_back(static_cast<std::uint32_t>(step.range.maximum + d));
    }
  }
  if (item.side != nullptr && item.side->valueMap != nullptr) {
    for (const ValueMapPair* p = item.side->valueMap; p->id != 0; ++p) {
      values.push_back(p->value);
      values.push_back(p->value + 1);
    }
  }
  if (node != nullptr && DmIsChoiceKind(KindBase(step.kind))) {
    for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
      values.push_back(MdlChoiceValueId(c));
    }
  }
  return values;
}

std::vector<BYTE> BlockOf(SettingsContext* ctx) {
  return std::vector<BYTE>(ctx->block, ctx->block + kSettingsBlockSize);
}

// Writes a number to an item and tells whether its field holds it (a text
// or buffer field takes none: it reads as its address).
bool Holds(SettingsContext* ctx, SettingsItem* item, std::uint32_t value) {
  const ValueKind kind = ItemTypeKind(item->type);
  if (IsTextKind(kind) || IsBufferKind(kind)) return false;
  CtxWriteItemValue(ctx, item, value);
  return static_cast<std::uint32_t>(CtxReadItemValue(ctx, item)) == value;
}

// Every value a step's fixed set holds is one the check passes against the
// step's node in every state tried, asking no condition and changing
// nothing, so that the walk may pass over it unasked; a set that spares the
// read holds every value the item's field can hold. Values the field cannot
// hold are not tried.
TEST(RowNodes, FixedSetsHoldOnlyValuesTheCheckPassesUnchanged) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  for (const std::string& text : {std::string(), SecondModelText()}) {
    ModelContext m(text);
    SettingsContext* ctx = m.ctx();
    OwnedRowNodes built(MdlBuildRowNodes(ctx->model, ctx->items));
    ASSERT_NE(built.table, nullptr);
    int choicesHeld = 0, plainHeld = 0, unread = 0;
    for (const MdlRowNodes::ValidationStep& step : built.table->validation) {
      if (step.itemRow < 0) continue;
      SettingsItem* item = &ctx->items->rows[step.itemRow];
      const ItemNode* node = built.table->nodes[static_cast<std::size_t>(step.itemRow)];
      const auto id = static_cast<std::uint16_t>(item->id);
      // No fixed node, no set.
      if (step.kind == 0) {
        EXPECT_FALSE(DmFixedPassUnread(step.passes, item)) << id;
        EXPECT_FALSE(DmFixedPass(step.passes, item, 1)) << id;
        continue;
      }
      const bool noRead = DmFixedPassUnread(step.passes, item);
      unread += noRead ? 1 : 0;
      for (const std::uint32_t value : TriedValues(*item, step, node)) {
        if (!Holds(ctx, item, value)) continue;
        const bool held = DmFixedPass(step.passes, item, value);
        EXPECT_TRUE(held || !noRead) << id << " value " << value;
        if (!held) continue;
        (DmIsChoiceKind(KindBase(step.kind)) ? choicesHeld : plainHeld) += 1;
        for (const std::uint64_t orientation : {1, 2}) {
          for (const std::uint64_t duplex : {0, 1}) {
            CtxSetItemValue(ctx, 7, orientation);
            CtxSetItemValue(ctx, 58, duplex);
            const std::vector<BYTE> before = BlockOf(ctx);
            const int modified = ctx->work->modified;
            EXPECT_TRUE(DmCheckPassesKnownNode(item, step.kind, static_cast<std::int16_t>(id), value, ctx, node))
                << id << " value " << value << " orientation " << orientation << " duplex " << duplex;
            EXPECT_EQ(BlockOf(ctx), before) << id << " value " << value;
            EXPECT_EQ(ctx->work->modified, modified) << id << " value " << value;
          }
        }
      }
    }
    EXPECT_GT(choicesHeld, 0);
    // The second model describes no plain item of the table.
    if (text.empty()) {
      EXPECT_GT(plainHeld, 0);
      EXPECT_GT(unread, 0);
    }
  }
  CtxSeams() = saved;
}

// For each item with a fixed node, one value its set holds and one it does
// not (where there are such) walk alike by the row table and by the search.
TEST(RowNodes, CachedImagesWalkAsTheSearchForHeldAndOtherValuesOfEachItem) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  SearchedAndCached both;
  const MdlRowNodes* table = MdlRowNodesOf(both.cached.ctx());
  ASSERT_NE(table, nullptr);
  int walks = 0;
  for (const MdlRowNodes::ValidationStep& step : table->validation) {
    if (step.itemRow < 0 || step.kind == 0) continue;
    const SettingsItem& row = both.cached.ctx()->items->rows[step.itemRow];
    const auto id = static_cast<std::uint16_t>(row.id);
    bool triedHeld = false, triedOther = false;
    for (const std::uint32_t value : TriedValues(row, step, table->nodes[static_cast<std::size_t>(step.itemRow)])) {
      bool& tried = DmFixedPass(step.passes, &row, value) ? triedHeld : triedOther;
      if (tried) continue;
      // Both contexts take the same writes, held or not.
      const bool held = Holds(both.cached.ctx(), both.cached.item(id), value);
      if (!Holds(both.searched.ctx(), both.searched.item(id), value) || !held) continue;
      tried = true;
      for (ModelContext* m : {&both.cached, &both.searched}) {
        DmValidateItemsByTable(m->ctx()->block, m->ctx(), DefModeMerge);
      }
      ++walks;
      EXPECT_EQ(BlockOf(both.cached.ctx()), BlockOf(both.searched.ctx())) << id << " value " << value;
    }
  }
  EXPECT_GT(walks, 100);
  CtxSeams() = saved;
}

// A set holds only for the item as the table was built for it: a value map
// put in its place, a field that is no longer a bit, a symbol gone, or a
// check seam other than the model's send the walk to the check (or the
// handler) as the search does.
TEST(RowNodes, FixedSetsHoldOnlyForTheItemAsBuilt) {
  // A map that offers nothing.
  static constexpr ValueMapPair kNothingOffered[] = {{1, kValueNotOffered, 0}, {2, kValueNotOffered, 0}, {0, 0, 0}};
  enum class Change { MapReplaced, FieldMadeByte, SymbolCleared, OtherSeam };
  struct Case {
    const char* what;
    Change change;
    std::uint16_t kind;  // of the item's node
    bool mapped;         // the item has a value map
    std::uint32_t value;
  };
  const Case cases[] = {
      {"choice, its map replaced", Change::MapReplaced, KindWord(ModelKind::PickOne), true, 1},
      {"choice, another check seam", Change::OtherSeam, KindWord(ModelKind::PickOne), true, 1},
      {"boolean, field made a byte holding 5", Change::FieldMadeByte, KindWord(ModelKind::Boolean), false, 5},
      {"boolean, field made a byte holding 1", Change::FieldMadeByte, KindWord(ModelKind::Boolean), false, 1},
      {"boolean, symbol cleared", Change::SymbolCleared, KindWord(ModelKind::Boolean), false, 1},
      {"boolean, another check seam", Change::OtherSeam, KindWord(ModelKind::Boolean), false, 0},
  };
  const SettingsSeams saved = CtxSeams();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DmInstallCheckSeams();
    SearchedAndCached both;
    const MdlRowNodes* table = MdlRowNodesOf(both.cached.ctx());
    ASSERT_NE(table, nullptr);
    // The first item of the kind whose set holds the value (a byte field
    // holding 5: 1), with a handler of the plain families (one that writes,
    // so that a symbol gone shows; the special ones, such as the preset
    // number's, keep refused values of their own) and a bit field for the
    // booleans.
    std::int32_t count = 0;
    const DefaultHandlerRow* handlers = CtxGetDefaultHandlerTable(&count);
    std::uint16_t id = 0;
    for (const MdlRowNodes::ValidationStep& step : table->validation) {
      const DefaultHandler handler = handlers[step.handlerRow].handler;
      const bool plainFamily = handler == DefAlwaysWrite || handler == DefKeepIfAllowed;
      if (step.itemRow < 0 || KindBase(step.kind) != c.kind || !plainFamily ||
          (c.change == Change::SymbolCleared && handler != DefAlwaysWrite)) {
        continue;
      }
      const SettingsItem& row = both.cached.ctx()->items->rows[step.itemRow];
      const std::uint32_t held = c.value > 1 ? 1 : c.value;
      if ((DmItemValueMap(&row) != nullptr) != c.mapped || !DmFixedPass(step.passes, &row, held)) continue;
      if (c.kind == KindWord(ModelKind::Boolean) && !IsBitKind(ItemTypeKind(row.type))) continue;
      id = static_cast<std::uint16_t>(row.id);
      break;
    }
    ASSERT_NE(id, 0);
    for (ModelContext* m : {&both.cached, &both.searched}) {
      SettingsItem* item = m->item(id);
      switch (c.change) {
        case Change::MapReplaced:
          item->side->valueMap = kNothingOffered;
          break;
        case Change::FieldMadeByte:
          item->type = MakeItemType(ItemTypePart(item->type), ValueKind::Unsigned8, 1);
          break;
        case Change::SymbolCleared:
          item->symbol = 0;
          break;
        case Change::OtherSeam:
          CtxSeams().dmCheckItemValue = [](SettingsItem*, std::uint16_t, std::uint32_t, SettingsContext*,
                                           const void*) { return static_cast<int>(DmVerdictNotAllowed); };
          break;
      }
      CtxWriteItemValue(m->ctx(), item, c.value);
      item->flags &= ~kItemFlagChangedMask;
    }
    for (ModelContext* m : {&both.cached, &both.searched}) {
      DmValidateItemsByTable(m->ctx()->block, m->ctx(), DefModeMerge);
    }
    EXPECT_EQ(BlockOf(both.cached.ctx()), BlockOf(both.searched.ctx())) << id;
    // Every change but a held bit value makes the walk write the item (its
    // default, by the repair or the handler).
    const bool kept = c.change == Change::FieldMadeByte && c.value == 1;
    EXPECT_EQ((both.cached.item(id)->flags & kItemFlagChangedMask) == 0, kept) << id;
    CtxSeams() = saved;
  }
}

// The orientation the judge of the tests below gives (1: the second list).
int g_judgedSecond = 0;
int JudgeAsSet(SettingsContext*) { return g_judgedSecond; }

// Both lists' values of an item whose list follows the orientation, each
// with its neighbour, and the node's value ids.
std::vector<std::uint32_t> BothListsValues(const SettingsItem& item, const ItemNode* node) {
  std::vector<std::uint32_t> values;
  if (const ValueMapPair* map = DmItemValueMap(&item)) {
    const ValueMapPair* p = map;
    for (int list = 0; list < 2; ++list, ++p) {
      for (; p->id != 0; ++p) {
        values.push_back(p->value);
        values.push_back(p->value + 1);
      }
    }
  }
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    values.push_back(MdlChoiceValueId(c));
  }
  return values;
}

// The items whose list follows the orientation have a set that holds only
// while their switch is off: every value it holds passes the check against
// the step's node unchanged with the switch off, whichever list is active
// (by the orientation item and by the judge); no other item has one.
TEST(RowNodes, SwitchedOffSetsHoldOnlyValuesTheCheckPassesUnchanged) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  CtxSetOrientationJudge(JudgeAsSet);
  for (const std::string& text : {std::string(), SecondModelText()}) {
    ModelContext m(text);
    SettingsContext* ctx = m.ctx();
    OwnedRowNodes built(MdlBuildRowNodes(ctx->model, ctx->items));
    ASSERT_NE(built.table, nullptr);
    std::vector<std::uint16_t> switched;
    for (const MdlRowNodes::ValidationStep& step : built.table->validation) {
      if (step.itemRow < 0) continue;
      SettingsItem* item = &ctx->items->rows[step.itemRow];
      const ItemNode* node = built.table->nodes[static_cast<std::size_t>(step.itemRow)];
      const auto id = static_cast<std::uint16_t>(item->id);
      if (step.offSwitch == 0) {
        EXPECT_EQ(step.offPasses.low, 0u) << id;
        EXPECT_TRUE(step.offPasses.high.empty()) << id;
        continue;
      }
      EXPECT_TRUE(CtxListFollowsOrientation(id)) << id;
      switched.push_back(id);
      int held = 0;
      for (const std::uint32_t value : BothListsValues(*item, node)) {
        if (!Holds(ctx, item, value) || !DmFixedPass(step.offPasses, item, value)) continue;
        ++held;
        for (const std::uint64_t orientation : {1, 2}) {
          for (const int second : {0, 1}) {
            CtxSetItemValue(ctx, 7, orientation);
            CtxSetItemValue(ctx, step.offSwitch, 0);
            g_judgedSecond = second;
            const std::vector<BYTE> before = BlockOf(ctx);
            const int modified = ctx->work->modified;
            EXPECT_TRUE(DmCheckPassesKnownNode(item, step.kind, static_cast<std::int16_t>(id), value, ctx, node))
                << id << " value " << value << " orientation " << orientation << " judged " << second;
            EXPECT_EQ(BlockOf(ctx), before) << id << " value " << value;
            EXPECT_EQ(ctx->work->modified, modified) << id << " value " << value;
          }
        }
      }
      EXPECT_GT(held, 0) << id;
    }
    // The sample's N-up and duplex types; its punch and staple types map
    // every value to another value id in each orientation, so no value
    // passes in both lists.
    if (text.empty()) {
      std::sort(switched.begin(), switched.end());
      EXPECT_EQ(switched, (std::vector<std::uint16_t>{92, 94}));
    }
  }
  CtxSetOrientationJudge(nullptr);
  CtxSeams() = saved;
}

// Each value of those items, held or not, walks by the row table as by the
// search with the switch off and on, in both orientations, and with the
// item's map replaced by one that offers nothing.
TEST(RowNodes, CachedImagesWalkAsTheSearchForSwitchedItemsInEveryState) {
  static constexpr ValueMapPair kNothingOffered[] = {{1, kValueNotOffered, 0}, {0, 0, 0},
                                                     {1, kValueNotOffered, 0}, {0, 0, 0}};
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  CtxSetOrientationJudge(JudgeAsSet);
  int walks = 0, heldWalks = 0;
  for (const bool replaced : {false, true}) {
    SearchedAndCached both;
    const MdlRowNodes* table = MdlRowNodesOf(both.cached.ctx());
    ASSERT_NE(table, nullptr);
    for (const MdlRowNodes::ValidationStep& step : table->validation) {
      if (step.itemRow < 0 || step.offSwitch == 0) continue;
      const SettingsItem& row = both.cached.ctx()->items->rows[step.itemRow];
      const auto id = static_cast<std::uint16_t>(row.id);
      const std::vector<std::uint32_t> values =
          BothListsValues(row, table->nodes[static_cast<std::size_t>(step.itemRow)]);
      if (replaced) {
        for (ModelContext* m : {&both.cached, &both.searched}) m->item(id)->side->valueMap = kNothingOffered;
      }
      for (const std::uint32_t value : values) {
        for (const std::uint64_t switchValue : {0, 1}) {
          for (const int second : {0, 1}) {
            g_judgedSecond = second;
            const bool held = DmFixedPass(step.offPasses, both.cached.item(id), value) && switchValue == 0;
            bool written = true;
            for (ModelContext* m : {&both.cached, &both.searched}) {
              CtxSetItemValue(m->ctx(), 7, second != 0 ? 2 : 1);
              CtxSetItemValue(m->ctx(), step.offSwitch, switchValue);
              written = Holds(m->ctx(), m->item(id), value) && written;
            }
            if (!written) continue;
            for (ModelContext* m : {&both.cached, &both.searched}) {
              DmValidateItemsByTable(m->ctx()->block, m->ctx(), DefModeMerge);
            }
            ++walks;
            heldWalks += held ? 1 : 0;
            EXPECT_EQ(BlockOf(both.cached.ctx()), BlockOf(both.searched.ctx()))
                << id << " value " << value << " switch " << switchValue << " second " << second
                << (replaced ? " map replaced" : "");
          }
        }
      }
    }
  }
  EXPECT_GT(walks, 100);
  EXPECT_GT(heldWalks, 10);
  CtxSetOrientationJudge(nullptr);
  CtxSeams() = saved;
}

// The values of an item's allowed-value rows with their neighbours, and
// values no list holds.
std::vector<std::uint32_t> AllowedAndNearValues(std::int16_t id) {
  std::vector<std::uint32_t> values = {0, 1, 2, 63, 64, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (const AllowedValueRow* r = TblGetAllowedValues(); r->itemId != 0; ++r) {
    if (r->itemId != id) continue;
    for (std::uint32_t i = 0; i < r->count; ++i) {
      for (const std::int32_t d : {-1, 0, 1}) values.push_back(static_cast<std::uint32_t>(r->values[i] + d));
    }
  }
  return values;
}

// What a handler may change besides the block: the item's flags and the
// context's modified flag and change flags.
struct Marks {
  std::vector<BYTE> block;
  std::uint64_t flags;
  std::int32_t modified;
  std::uint32_t changeFlags;
  bool operator==(const Marks&) const = default;
};
Marks MarksOf(SettingsContext* ctx, const SettingsItem* item) {
  return {BlockOf(ctx), item != nullptr ? item->flags : 0, ctx->work->modified,
          static_cast<std::uint32_t>(ctx->work->changeFlags)};
}
// Clears the marks a write leaves, so that a write the walk makes shows.
void ClearMarks(SettingsContext* ctx, SettingsItem* item) {
  item->flags &= ~kItemFlagChangedMask;
  ctx->work->modified = 0;
  ctx->work->changeFlags = 0;
}

// A step's kept set holds exactly the values its keep-if-allowed handler's
// test allows, among the item's listed values, their neighbours and values
// no list holds; its handler keeps each of them in a merge with nothing
// written or marked. Every other handler's set is empty.
TEST(RowNodes, HandlerKeptSetsHoldOnlyValuesTheHandlerKeepsUnchanged) {
  for (const std::string& text : {std::string(), SecondModelText()}) {
    ModelContext m(text);
    SettingsContext* ctx = m.ctx();
    OwnedRowNodes built(MdlBuildRowNodes(ctx->model, ctx->items));
    ASSERT_NE(built.table, nullptr);
    int keptRows = 0, keptCalls = 0;
    for (const MdlRowNodes::ValidationStep& step : built.table->validation) {
      const DefaultHandlerRow& row = built.table->handlers[step.handlerRow];
      const auto id = static_cast<std::uint16_t>(row.itemId);
      SettingsItem* item = step.itemRow >= 0 ? &ctx->items->rows[step.itemRow] : nullptr;
      if (row.handler != DefKeepIfAllowed) {
        EXPECT_TRUE(MdlKeptPasses(built.table, step).low == 0 && MdlKeptPasses(built.table, step).high.empty()) << id;
        continue;
      }
      const DmFixedPasses& keptSet = MdlKeptPasses(built.table, step);
      keptRows += keptSet.low != 0 || !keptSet.high.empty() ? 1 : 0;
      for (const std::uint32_t value : AllowedAndNearValues(static_cast<std::int16_t>(id))) {
        const bool kept = DmFixedPass(keptSet, item, value);
        EXPECT_EQ(kept, TblIsValueAllowed(static_cast<std::int16_t>(id), static_cast<std::int32_t>(value)) != 0)
            << id << " value " << value;
        if (!kept || item == nullptr || !Holds(ctx, item, value)) continue;
        ClearMarks(ctx, item);
        const Marks before = MarksOf(ctx, item);
        EXPECT_EQ(row.handler(id, static_cast<std::int32_t>(value), item, row.defaultArg, DefModeMerge, ctx), 1)
            << id << " value " << value;
        EXPECT_TRUE(MarksOf(ctx, item) == before) << id << " value " << value;
        ++keptCalls;
      }
    }
    EXPECT_GT(keptRows, 10);
    EXPECT_GT(keptCalls, 10);
  }
}

// For each item a keep-if-allowed handler judges, a value it keeps that
// differs from the default and a value it does not keep walk alike by the
// row table and by the search, in a merge and after driver defaults (where
// the handler writes the default whatever the value): the same settings,
// item flags, modified flag and change flags.
TEST(RowNodes, CachedImagesWalkAsTheSearchForKeptAndOtherValuesOfHandlerItems) {
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  SearchedAndCached both;
  const MdlRowNodes* table = MdlRowNodesOf(both.cached.ctx());
  ASSERT_NE(table, nullptr);
  int walks = 0, keptWalks = 0;
  for (const MdlRowNodes::ValidationStep& step : table->validation) {
    if (step.itemRow < 0 || (MdlKeptPasses(table, step).low == 0 && MdlKeptPasses(table, step).high.empty())) continue;
    const DefaultHandlerRow& row = table->handlers[step.handlerRow];
    const auto id = static_cast<std::uint16_t>(row.itemId);
    const SettingsItem* item = &both.cached.ctx()->items->rows[step.itemRow];
    std::uint32_t kept = 0, other = 0;
    bool haveKept = false, haveOther = false;
    for (const std::uint32_t value : AllowedAndNearValues(static_cast<std::int16_t>(id))) {
      if (DmFixedPass(MdlKeptPasses(table, step), item, value)) {
        if (!haveKept && value != row.defaultArg) kept = value, haveKept = true;
      } else if (!haveOther && value != row.defaultArg) {
        other = value, haveOther = true;
      }
    }
    for (const auto& [value, tried] : {std::pair{kept, haveKept}, std::pair{other, haveOther}}) {
      if (!tried) continue;
      for (const std::int32_t mode : {DefModeMerge, DefModeDriverDefaults}) {
        const bool held = Holds(both.cached.ctx(), both.cached.item(id), value);
        if (!Holds(both.searched.ctx(), both.searched.item(id), value) || !held) continue;
        for (ModelContext* m : {&both.cached, &both.searched}) {
          ClearMarks(m->ctx(), m->item(id));
          DmValidateItemsByTable(m->ctx()->block, m->ctx(), mode);
        }
        ++walks;
        keptWalks += value == kept && mode == DefModeMerge ? 1 : 0;
        EXPECT_TRUE(MarksOf(both.cached.ctx(), both.cached.item(id)) ==
                    MarksOf(both.searched.ctx(), both.searched.item(id)))
            << id << " value " << value << " mode " << mode;
      }
    }
  }
  EXPECT_GT(keptWalks, 5);
  EXPECT_GT(walks, 20);
  CtxSeams() = saved;
}

}  // namespace
